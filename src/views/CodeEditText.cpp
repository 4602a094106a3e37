// The box's text: reading it whole, as a range or in pieces, with the rests kept aside given back
// where their marks stand (also in what a copy takes); the box's own changes of it, which keep the
// rests (LineRests) in step; and the lock that leaves every change of a text with rests to the box
// (see kRestMark).
#include <Qsci/qsciscintillabase.h>

#include <algorithm>
#include <cstring>

#include "base/core/Charset.h"
#include "base/ui/ModalServices.h"
#include "views/CodeEditBox.h"

using S = QsciScintillaBase;

const char16_t CodeEditBox::kPartEditRefused[] =
    u"这一行太长，框中只显示了它的开头，“…”处隐藏着其余的内容；这个改动会切进或删掉隐藏的部分，没有做。\n"
    u"可以在显示的部分和行末输入、删除或粘贴，也可以全选后整段替换，或撤销；\n"
    u"要改隐藏的内容，请在别的编辑器里改好后再粘贴进来。";

intptr_t CodeEditBox::CodeEditCaret() const {
    using S = QsciScintillaBase;
    return SendScintilla(S::SCI_GETSELECTIONNCARET, uintptr_t(SendScintilla(S::SCI_GETMAINSELECTION)));
}

Text CodeEditBox::CodeEditGetText() const {
    if (!Editor()) return Text();
    const intptr_t length = SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    return CodeEditGetTextRange(0, length);
}

Utf16LePieces CodeEditBox::CodeEditTextPieces() const {
    Utf16LePieces pieces;
    pieces.empty = SendScintilla(S::SCI_GETLENGTH) == 0;
    pieces.each = [this](const std::function<bool(std::string_view)>& take) {
        // Each range read in place: the editor closes its gap only where a range spans it, which
        // moves at most a range's bytes (the whole-text pointer would move all behind the gap).
        const auto documentRange = [this](size_t from, size_t size) {
            const char* p = reinterpret_cast<const char*>(SendScintilla(S::SCI_GETRANGEPOINTER, from, intptr_t(size)));
            return p ? std::string_view(p, size) : std::string_view();
        };
        const size_t length = size_t(SendScintilla(S::SCI_GETLENGTH));
        if (rests_.empty()) {
            DecodeUtf8InPieces(length, documentRange, take);
            return;
        }
        // The text as parts in order: the document's between the marks, and the rests in their place.
        struct Part {
            size_t start;        // in the text
            size_t at;           // in the document, for a part of it
            const LineRest* rest;    // or the rest
            size_t size;
        };
        std::vector<Part> parts;
        size_t start = 0, at = 0;
        for (const LineRest& r : rests_.Live()) {
            if (size_t(r.at) > at) parts.push_back({start, at, nullptr, size_t(r.at) - at});
            start += size_t(r.at) - at;
            parts.push_back({start, 0, &r, r.bytes.size()});
            start += r.bytes.size();
            at = size_t(r.at) + 1;
        }
        if (length > at) parts.push_back({start, at, nullptr, length - at});
        const size_t total = start + (length > at ? length - at : 0);
        std::string joined;  // a range that spans two parts
        const auto range = [&](size_t from, size_t size) {
            auto part = std::upper_bound(parts.begin(), parts.end(), from,
                                         [](size_t f, const Part& p) { return f < p.start; });
            if (part == parts.begin()) return std::string_view();
            --part;
            const auto view = [&](const Part& p, size_t offset, size_t n) {
                return p.rest ? std::string_view(p.rest->bytes).substr(offset, n) : documentRange(p.at + offset, n);
            };
            if (from + size <= part->start + part->size) return view(*part, from - part->start, size);
            joined.clear();
            for (; part != parts.end() && joined.size() < size; ++part) {
                const size_t offset = from + joined.size() - part->start;
                joined += view(*part, offset, std::min(part->size - offset, size - joined.size()));
            }
            return std::string_view(joined);
        };
        DecodeUtf8InPieces(total, range, take);
    };
    return pieces;
}


std::string CodeEditBox::DocumentBytesIn(intptr_t from, intptr_t to) const {
    if (to <= from) return std::string();
    const char* p = reinterpret_cast<const char*>(SendScintilla(S::SCI_GETRANGEPOINTER, uintptr_t(from), to - from));
    return p ? std::string(p, size_t(to - from)) : std::string();
}

std::string CodeEditBox::TextBytesIn(intptr_t from, intptr_t to) const {
    std::string out;
    if (to <= from) return out;
    out.reserve(size_t(to - from + rests_.ExtraIn(from, to).bytes));
    const auto append = [&](intptr_t a, intptr_t b) {
        if (b <= a) return;
        const char* p = reinterpret_cast<const char*>(SendScintilla(S::SCI_GETRANGEPOINTER, uintptr_t(a), b - a));
        if (p) out.append(p, size_t(b - a));
    };
    intptr_t at = from;
    for (const LineRest& r : rests_.Live()) {
        if (r.at < from || r.at >= to) continue;
        append(at, r.at);
        out += r.bytes;
        at = r.at + 1;
    }
    append(at, to);
    return out;
}

std::vector<LineRest> CodeEditBox::ReplaceOwn(intptr_t from, intptr_t to, std::string_view bytes,
                                              std::vector<LineRest> rests, bool recorded) {
    const OwnChange own(*this);
    const intptr_t readOnly = SendScintilla(S::SCI_GETREADONLY);
    SendScintilla(S::SCI_SETREADONLY, 0);
    if (!recorded) CollectUndo(false);
    // A recorded change is a new step of the editor's history even where its reports are off.
    if (recorded) ForgetUndoneEdits();
    std::vector<LineRest> gone = rests_.Replace(from, to, intptr_t(bytes.size()), std::move(rests), recorded);
    // The editor's reports of this change leave the rests alone: they were kept above.
    ownRests_ = true;
    ownInsertion_ = true;
    SendScintilla(S::SCI_SETTARGETRANGE, uintptr_t(from), to);
    // The editor takes no null text, not even an empty one.
    SendScintilla(S::SCI_REPLACETARGET, bytes.size(), reinterpret_cast<intptr_t>(bytes.empty() ? "" : bytes.data()));
    ownInsertion_ = false;
    ownRests_ = false;
    if (!recorded) CollectUndo(true);
    SendScintilla(S::SCI_SETREADONLY, uintptr_t(readOnly));
    return gone;
}

std::string CodeEditBox::WithRests(std::string_view copied) const {
    if (rests_.empty() || !HoldsRestMark(copied)) return std::string();
    const size_t marks = size_t(std::count(copied.begin(), copied.end(), kRestMark));
    // The rests of the marks in the ranges given, in order.
    const auto restsIn = [this](std::vector<std::pair<intptr_t, intptr_t>> ranges) {
        std::sort(ranges.begin(), ranges.end());
        std::vector<const LineRest*> found;
        for (const auto& [from, to] : ranges)
            for (const LineRest& r : rests_.Live())
                if (r.at >= from && r.at < to) found.push_back(&r);
        return found;
    };
    // The editor copies the selection (a rectangle's ranges one after another), or the lines it spans.
    std::vector<std::pair<intptr_t, intptr_t>> ranges;
    const intptr_t count = SendScintilla(S::SCI_GETSELECTIONS);
    for (intptr_t i = 0; i < count; ++i)
        ranges.emplace_back(SendScintilla(S::SCI_GETSELECTIONNSTART, uintptr_t(i)), SendScintilla(S::SCI_GETSELECTIONNEND, uintptr_t(i)));
    std::vector<const LineRest*> found = restsIn(ranges);
    if (found.size() != marks && !ranges.empty()) {
        const intptr_t first = SendScintilla(S::SCI_LINEFROMPOSITION, uintptr_t(std::min_element(ranges.begin(), ranges.end())->first));
        intptr_t last = 0;
        for (const auto& range : ranges) last = std::max(last, range.second);
        last = SendScintilla(S::SCI_LINEFROMPOSITION, uintptr_t(last));
        found = restsIn({{SendScintilla(S::SCI_POSITIONFROMLINE, uintptr_t(first)),
                          SendScintilla(S::SCI_GETLINEENDPOSITION, uintptr_t(last)) + 1}});
    }
    if (found.size() != marks) return std::string();
    std::string out;
    size_t at = 0, k = 0;
    for (size_t mark = copied.find(kRestMark); mark != std::string_view::npos; mark = copied.find(kRestMark, at)) {
        out.append(copied.substr(at, mark - at));
        out += found[k++]->bytes;
        at = mark + 1;
    }
    out.append(copied.substr(at));
    return out;
}

// ---- the lock -------------------------------------------------------------------------------------

CodeEditBox::OwnChange::OwnChange(CodeEditBox& box) : box_(box), editor_(box.Editor()) {
    if (box.ownDepth_++ == 0 && editor_) {
        box.ClearRestNotes();
        box.SendScintilla(S::SCI_SETREADONLY, 0);
    }
}

CodeEditBox::OwnChange::~OwnChange() {
    // The box may have gone with its editor.
    if (!editor_) return;
    if (--box_.ownDepth_ > 0) return;
    box_.ClearRestNotes();
    box_.ShowRestNotes();
    box_.ApplyLock();
}

void CodeEditBox::ApplyLock() {
    if (!Editor()) return;
    const bool locked = readOnly_ || replaying_ || (ownDepth_ == 0 && !rests_.empty());
    SendScintilla(S::SCI_SETREADONLY, locked ? 1 : 0);
}

bool CodeEditBox::CodeEditTakesEdit(intptr_t from, intptr_t to) const {
    if (!Editor() || readOnly_) return false;
    Reach reach;
    reach.ranges.emplace_back(from, to);
    return TakesChange(reach);
}

void CodeEditBox::RefuseEdit(std::optional<QPoint> at) const {
    ShowNotice(kPartEditRefused, nullptr, at ? at : CaretNoticePoint());
}

Text CodeEditBox::CodeEditGetTextRange(intptr_t start, intptr_t end) const {
    QsciScintillaBase* e = Editor();
    if (!e || end <= start) return Text();
    // The document's own buffer: no copy through a message's buffer.
    const intptr_t length = SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    start = std::clamp<intptr_t>(start, 0, length);
    end = std::clamp<intptr_t>(end, start, length);
    if (const LineRests::Extra extra = rests_.ExtraIn(start, end); extra.rests > 0) {
        // Decoded part by part (a rest, or the document's text between marks), without a whole UTF-8
        // copy; every part starts and ends between characters. The room is the decoders' most.
        Text out;
        out.reserve(size_t(end - start + extra.bytes));
        const auto decode = [&](std::string_view part) {
            Utf16Writer writer(out);
            DecodeUtf8(part, writer);
        };
        const auto document = [&](intptr_t a, intptr_t b) {
            if (b <= a) return;
            const char* p = reinterpret_cast<const char*>(
                SendScintilla(QsciScintillaBase::SCI_GETRANGEPOINTER, uintptr_t(a), b - a));
            if (p) decode(std::string_view(p, size_t(b - a)));
        };
        intptr_t at = start;
        for (const LineRest& r : rests_.Live()) {
            if (r.at < start || r.at >= end) continue;
            document(at, r.at);
            decode(r.bytes);
            at = r.at + 1;
        }
        document(at, end);
        return out;
    }
    const char* p = static_cast<const char*>(
        e->SendScintillaPtrResult(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
    if (!p) return Text();
    return ToText(std::string_view(p + start, size_t(end - start)));
}
