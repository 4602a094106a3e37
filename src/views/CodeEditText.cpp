// Reading the box's text, whole, as a range or in pieces, with the rests kept aside given back where
// their marks stand; the rests themselves: how a text is split into what the editor holds and what
// goes aside, and how the rests follow the editor's changes, their undo and redo.
#include <Qsci/qsciscintillabase.h>

#include <algorithm>
#include <cstring>

#include "base/core/Charset.h"
#include "views/CodeEditBox.h"

Text CodeEditBox::CodeEditGetText() const {
    if (!Editor()) return Text();
    const intptr_t length = SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    return CodeEditGetTextRange(0, length);
}

Utf16LePieces CodeEditBox::CodeEditTextPieces() const {
    using S = QsciScintillaBase;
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
            const Rest* rest;    // or the rest
            size_t size;
        };
        std::vector<Part> parts;
        size_t start = 0, at = 0;
        for (const Rest& r : rests_) {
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

namespace {

// The UTF-16 code units of valid UTF-8: one a character, two for those of four bytes.
int64_t Utf16Units(std::string_view utf8) {
    int64_t units = 0;
    for (const char c : utf8) units += int64_t((uint8_t(c) & 0xC0) != 0x80) + int64_t(uint8_t(c) >= 0xF0);
    return units;
}

}  // namespace

void CodeEditBox::RestSplitter::Split(std::string& slice) {
    const size_t n = slice.size();
    size_t read = 0, write = 0, markAt = std::string::npos;
    const auto find = [&](char c) {
        const void* p = std::memchr(slice.data() + read, c, n - read);
        return p ? size_t(static_cast<const char*>(p) - slice.data()) : n;
    };
    // The next CR and LF, each searched again only once passed.
    size_t nextCr = find('\r'), nextLf = find('\n');
    while (read < n) {
        if (nextCr < read) nextCr = find('\r');
        if (nextLf < read) nextLf = find('\n');
        const size_t lineEnd = std::min(nextCr, nextLf);
        if (!hiding_) {
            // The shown part ends at the first character that starts kShownLineBytes into the line.
            size_t cut = read + size_t(std::min<int64_t>(std::max<int64_t>(kShownLineBytes - lineBytes_, 0),
                                                         int64_t(lineEnd - read)));
            while (cut < lineEnd && (uint8_t(slice[cut]) & 0xC0) == 0x80) ++cut;
            if (write < read) std::memmove(slice.data() + write, slice.data() + read, cut - read);
            write += cut - read;
            written_ += intptr_t(cut - read);
            lineBytes_ += int64_t(cut - read);
            read = cut;
            if (read < lineEnd) {
                hiding_ = true;
                rest_ = Rest();
                rest_.at = written_++;
                markAt = write++;
            }
        }
        if (hiding_ && read < lineEnd) {
            const std::string_view part(slice.data() + read, lineEnd - read);
            rest_.bytes += part;
            rest_.units += Utf16Units(part);
            read = lineEnd;
        }
        // The mark goes in once the bytes it may overwrite are aside.
        if (markAt != std::string::npos) slice[markAt] = kRestMark;
        markAt = std::string::npos;
        if (read < n) {  // a line break
            if (hiding_) rests.push_back(std::move(rest_));
            hiding_ = false;
            lineBytes_ = 0;
            slice[write++] = slice[read++];
            ++written_;
        }
    }
    slice.resize(write);
}

void CodeEditBox::RestSplitter::Finish() {
    if (hiding_) rests.push_back(std::move(rest_));
    hiding_ = false;
}

CodeEditBox::RestExtra CodeEditBox::RestsExtraIn(intptr_t from, intptr_t to) const {
    RestExtra extra;
    for (const Rest& r : rests_)
        if (r.at >= from && r.at < to) {
            extra.bytes += int64_t(r.bytes.size()) - 1;
            extra.units += r.units - 1;
        }
    return extra;
}

std::string CodeEditBox::TextBytesIn(intptr_t from, intptr_t to) const {
    using S = QsciScintillaBase;
    std::string out;
    if (to <= from) return out;
    out.reserve(size_t(to - from + RestsExtraIn(from, to).bytes));
    const auto append = [&](intptr_t a, intptr_t b) {
        if (b <= a) return;
        const char* p = reinterpret_cast<const char*>(SendScintilla(S::SCI_GETRANGEPOINTER, uintptr_t(a), b - a));
        if (p) out.append(p, size_t(b - a));
    };
    intptr_t at = from;
    for (const Rest& r : rests_) {
        if (r.at < from || r.at >= to) continue;
        append(at, r.at);
        out += r.bytes;
        at = r.at + 1;
    }
    append(at, to);
    return out;
}

void CodeEditBox::NoteRestsBeforeInsert(intptr_t position, intptr_t length, int type) {
    using S = QsciScintillaBase;
    if (rests_.empty() && restsForUndo_.empty() && restsForRedo_.empty()) return;
    for (Rest& r : rests_)
        if (r.at >= position) r.at += length;
    const bool undo = (type & S::SC_PERFORMED_UNDO) != 0, redo = (type & S::SC_PERFORMED_REDO) != 0;
    if (!undo && !redo) {
        // A new recorded change: the editor's redo history ends here.
        if (SendScintilla(S::SCI_GETUNDOCOLLECTION) != 0) restsForRedo_.clear();
        return;
    }
    // Text that the history brings back, where a deletion it undoes (or an insertion it redoes) took
    // marks: they get their rests again.
    auto& kept = undo ? restsForUndo_ : restsForRedo_;
    if (kept.empty() || kept.back().position != position || kept.back().length != length) return;
    RestGroup group = std::move(kept.back());
    kept.pop_back();
    for (Rest& r : group.rests) {
        r.at += position;
        rests_.insert(std::upper_bound(rests_.begin(), rests_.end(), r.at,
                                       [](intptr_t a, const Rest& x) { return a < x.at; }),
                      std::move(r));
    }
}

void CodeEditBox::NoteRestsBeforeDelete(intptr_t position, intptr_t length, int type) {
    using S = QsciScintillaBase;
    const bool undo = (type & S::SC_PERFORMED_UNDO) != 0, redo = (type & S::SC_PERFORMED_REDO) != 0;
    const bool recorded = undo || redo || SendScintilla(S::SCI_GETUNDOCOLLECTION) != 0;
    if (!undo && !redo && recorded && !restsForRedo_.empty()) restsForRedo_.clear();
    if (rests_.empty()) return;
    RestGroup gone{position, length, {}};
    for (auto it = rests_.begin(); it != rests_.end();) {
        if (it->at >= position + length) {
            it->at -= length;
            ++it;
        } else if (it->at >= position) {
            gone.rests.push_back(std::move(*it));
            gone.rests.back().at -= position;
            it = rests_.erase(it);
        } else {
            ++it;
        }
    }
    // A change the box makes without the history (its own slices) keeps what it removes itself.
    if (gone.rests.empty() || !recorded) return;
    (undo ? restsForRedo_ : restsForUndo_).push_back(std::move(gone));
}

intptr_t CodeEditBox::MoveHiddenPartsAside(intptr_t from, intptr_t to) {
    using S = QsciScintillaBase;
    if (hiddenStarts_.empty()) return to;
    std::vector<intptr_t> starts;
    starts.swap(hiddenStarts_);
    // From the last to the first, so that the positions before each stay as they were noted.
    std::sort(starts.begin(), starts.end(), std::greater<>());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    // A box that replays an undo is read-only but for its own changes.
    const intptr_t readOnly = SendScintilla(S::SCI_GETREADONLY);
    SendScintilla(S::SCI_SETREADONLY, 0);
    for (const intptr_t start : starts) {
        if (start >= to) continue;
        const intptr_t line = SendScintilla(S::SCI_LINEFROMPOSITION, uintptr_t(start));
        const intptr_t cutFrom = std::max(start, from);
        const intptr_t cutTo = std::min(SendScintilla(S::SCI_GETLINEENDPOSITION, uintptr_t(line)), to);
        if (cutTo <= cutFrom) continue;
        Rest r;
        r.bytes = TextBytesIn(cutFrom, cutTo);
        r.at = cutFrom;
        r.units = Utf16Units(r.bytes);
        // Right after the mark of a rest (the same line's, a slice before): the rest grows.
        const size_t before = size_t(std::find_if(rests_.begin(), rests_.end(), [&](const Rest& x) { return x.at == cutFrom - 1; }) -
                                     rests_.begin());
        if (before < rests_.size()) {
            CollectUndo(false);
            SendScintilla(S::SCI_DELETERANGE, uintptr_t(cutFrom), cutTo - cutFrom);
            CollectUndo(true);
            rests_[before].bytes += r.bytes;
            rests_[before].units += r.units;
            to -= cutTo - cutFrom;
            continue;
        }
        if (cutTo - cutFrom < 2) continue;  // a mark in place of one byte saves nothing
        CollectUndo(false);
        ownInsertion_ = true;
        SendScintilla(S::SCI_DELETERANGE, uintptr_t(cutFrom), cutTo - cutFrom);
        SendScintilla(S::SCI_SETTARGETRANGE, uintptr_t(cutFrom), cutFrom);
        SendScintillaText(S::SCI_REPLACETARGET, 1, &kRestMark);
        ownInsertion_ = false;
        CollectUndo(true);
        if (char(SendScintilla(S::SCI_GETCHARAT, uintptr_t(cutFrom))) != kRestMark) break;  // not taken: kept as it was
        // The mark shows (as a short sign): a hidden one could be neither deleted nor typed over.
        ShowRestMark(cutFrom);
        rests_.insert(std::upper_bound(rests_.begin(), rests_.end(), r.at,
                                       [](intptr_t a, const Rest& x) { return a < x.at; }),
                      std::move(r));
        to -= cutTo - cutFrom - 1;
    }
    SendScintilla(S::SCI_SETREADONLY, uintptr_t(readOnly));
    return to;
}

void CodeEditBox::ForgetRests(bool live) {
    if (live) rests_.clear();
    restsForUndo_.clear();
    restsForRedo_.clear();
}

Text CodeEditBox::CodeEditGetTextRange(intptr_t start, intptr_t end) const {
    QsciScintillaBase* e = Editor();
    if (!e || end <= start) return Text();
    // The document's own buffer: no copy through a message's buffer.
    const intptr_t length = SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    start = std::clamp<intptr_t>(start, 0, length);
    end = std::clamp<intptr_t>(end, start, length);
    if (const RestExtra extra = RestsExtraIn(start, end); extra.bytes > 0) {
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
        for (const Rest& r : rests_) {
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
