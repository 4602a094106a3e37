// Pastes into the box: from the clipboard or the program, at once or, for a large text, piece by
// piece while messages are handled, made ready beforehand in parts (its line breaks set, its UTF-8
// made, its lines counted) so that its UTF-16 text goes before the editor makes its room; a large
// paste is one undo step all the same (see CodeEditUndo.cpp).
#include <Qsci/qsciscintillabase.h>

#include <QDateTime>
#include <QPointer>
#include <algorithm>
#include <cstring>

#include "base/core/Charset.h"
#include "base/core/LargeBuffer.h"
#include "base/core/MessagePump.h"
#include "base/ui/PasteText.h"
#include "text/ArticleLimit.h"
#include "text/TextHelpers.h"
#include "views/CodeEditBox.h"

// Follows the lines of a pasted text's UTF-8 as its pieces are made: the bytes of its first line and
// of its last, whether a line between them is overlong, and what the document holds of it (a line
// past the shown bytes keeps only its start and its mark; see LineRestSplitter).
class CodeEditBox::PastedLines {
  public:
    explicit PastedLines(Pasted& pasted) : pasted_(pasted) {}
    void Add(std::string_view utf8) {
        size_t at = 0;
        // The next CR and LF, each searched again only once passed.
        size_t nextCr = Find(utf8, '\r', 0), nextLf = Find(utf8, '\n', 0);
        for (;;) {
            if (nextCr < at) nextCr = Find(utf8, '\r', at);
            if (nextLf < at) nextLf = Find(utf8, '\n', at);
            const size_t end = std::min(nextCr, nextLf);
            if (end == utf8.size()) break;
            line_ += end - at;
            EndLine();
            at = end + 1;
        }
        line_ += utf8.size() - at;
    }
    // Once every piece is added (and counted in pasted.bytes).
    void Finish() {
        pasted_.lastLine = line_;
        Hold(line_);
        pasted_.held = pasted_.bytes - hidden_;
    }

  private:
    static size_t Find(std::string_view utf8, char c, size_t from) {
        const void* p = std::memchr(utf8.data() + from, c, utf8.size() - from);
        return p ? size_t(static_cast<const char*>(p) - utf8.data()) : utf8.size();
    }
    void EndLine() {
        if (pasted_.firstLine == std::string::npos)
            pasted_.firstLine = line_;
        else if (line_ > size_t(kShownLineBytes))
            pasted_.overlongInside = true;
        Hold(line_);
        line_ = 0;
    }
    void Hold(size_t line) {
        const size_t kept = size_t(kShownLineBytes) + 4;
        if (line > kept) hidden_ += line - kept;
    }

    Pasted& pasted_;
    size_t line_ = 0, hidden_ = 0;
};

void CodeEditBox::ReplaceWithPastedText(Text text) {
    if (!Editor()) return;
    if (holds_ > 0) {
        Hold([this, text = std::move(text)]() mutable { ReplaceWithPastedText(std::move(text)); });
        return;
    }
    InsertPasted(std::move(text), 0, SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
}

void CodeEditBox::PasteText(Text text) {
    using S = QsciScintillaBase;
    if (!Editor()) return;
    if (holds_ > 0) {
        Hold([this, text = std::move(text)]() mutable { PasteText(std::move(text)); });
        return;
    }
    InsertPasted(std::move(text), SendScintilla(S::SCI_GETSELECTIONSTART), SendScintilla(S::SCI_GETSELECTIONEND));
}

void CodeEditBox::PasteFromClipboard(bool replaceAll, QWidget* noticeNear, bool selection, intptr_t at,
                                     bool asGiven, const QMimeData* dropped) {
    using S = QsciScintillaBase;
    if (!Editor()) return;
    if (holds_ > 0) {
        if (dropped) return;  // the drop's data goes with it
        const QPointer<QWidget> near = noticeNear;
        Hold([this, replaceAll, near, selection, at, asGiven] {
            PasteFromClipboard(replaceAll, near, selection, at, asGiven);
        });
        return;
    }
    if (CodeEditIsReadOnly()) return;
    // A text with a line shown in part takes a paste only in place of all of it: nothing is read.
    if (!replaceAll && !CodeEditTakesEdit(at >= 0 ? at : SendScintilla(S::SCI_GETSELECTIONSTART),
                                          at >= 0 ? at : SendScintilla(S::SCI_GETSELECTIONEND))) {
        RefuseEdit();
        return;
    }
    const QPointer<QsciScintillaBase> editor = Editor();
    const std::optional<QPoint> caret = noticeNear ? std::nullopt : CaretNoticePoint();
    // A large text takes a while to come: the box is busy meanwhile, and the read's note over it
    // says how much has come (with 取消).
    pasting_ = true;
    stopWork_ = false;
    CodeEditHoldInput(Text());
    const uint64_t mostUnits = unitLimit_ > 0 ? unitLimit_ : ArticleUnitLimit();
    std::optional<Text> text =
        dropped ? DroppedText(noticeNear ? noticeNear : editor.data(), dropped, true, caret, mostUnits, editor.data())
                : TextToPaste(
                      noticeNear ? noticeNear : editor.data(), selection,
                      [this, editor](uint64_t) { return editor && !stopWork_; }, caret, mostUnits, editor.data());
    if (!editor) return;
    if (text && !stopWork_) {
        intptr_t from = SendScintilla(S::SCI_GETSELECTIONSTART), to = SendScintilla(S::SCI_GETSELECTIONEND);
        if (replaceAll) {
            from = 0;
            to = SendScintilla(S::SCI_GETLENGTH);
        } else if (at >= 0) {
            from = to = std::min<intptr_t>(at, SendScintilla(S::SCI_GETLENGTH));
            SendScintilla(S::SCI_SETEMPTYSELECTION, uintptr_t(from));
        }
        InsertPasted(std::move(*text), from, to, asGiven);
        if (!editor) return;
    }
    pasting_ = false;
    CodeEditReleaseInput();
}

void CodeEditBox::InsertPasted(Text text, intptr_t from, intptr_t to, bool asGiven, bool pasted) {
    using S = QsciScintillaBase;
    const QPointer<QsciScintillaBase> editor = Editor();
    if (!editor || CodeEditIsReadOnly()) return;
    if (pasted && !CodeEditTakesEdit(from, to)) {
        RefuseEdit();
        return;
    }
    const int32_t mode = CodeEditGetEolMode();
    const TextView lineBreak = asGiven ? TextView() : mode == 1 ? u"\r" : mode == 2 ? u"\n" : u"\r\n";
    // A text that may go in slice by slice (UTF-8 takes at most three bytes per UTF-16 code unit)
    // holds input from the start: it is made ready in parts, while messages are handled.
    const bool large = text.size() > kPastedAtOnceBytes / 3;
    const bool holding = holds_ > 0 || !large;
    const auto release = [&] {
        if (!holding) CodeEditReleaseInput();
    };
    if (!holding) CodeEditHoldInput(Text());
    // Memory made ready for the editor's room and not taken goes back however the paste ends.
    struct ForgetPrepared {
        ~ForgetPrepared() { ForgetPreparedBuffers(); }
    } forgetPrepared;
    std::optional<Pasted> prepared = PreparePasted(std::move(text), lineBreak, large, size_t(MostBytes()));
    if (!editor) return;
    // The program set a text meanwhile, or one with a line shown in part came in.
    if (!prepared || (pasted && !CodeEditTakesEdit(from, to))) {
        release();
        return;
    }
    Pasted& counts = *prepared;
    if (large) {
        const intptr_t length = SendScintilla(S::SCI_GETLENGTH);
        from = std::clamp<intptr_t>(from, 0, length);
        to = std::clamp<intptr_t>(to, from, length);
    }
    const size_t utf8Length = counts.bytes;
    if (const Length past = LengthPastLimits(int64_t(counts.units), int64_t(utf8Length), from, to)) {
        release();
        TextRefused.Fire(*this, past.units, past.bytes);
        return;
    }
    // A line the paste makes longer than kShownLineBytes (with what stands before it and after it on
    // its line) keeps its rest aside: every line the paste touches is then put in again, whole. A
    // mark on the line bounds that: what the editor shows of the line starts after the mark before
    // the paste and ends at the mark after it, and only that part goes in again (the mark's rest
    // stays as it is). A paste between the CR and the LF of a line break (a deletion can leave the
    // caret there) ends its line where it ends: the CR goes in again with the text before it, the LF
    // stays.
    const intptr_t lineFrom = rests_.StretchStart(
        SendScintilla(S::SCI_POSITIONFROMLINE, uintptr_t(SendScintilla(S::SCI_LINEFROMPOSITION, uintptr_t(from)))), from);
    const intptr_t lineTo = rests_.StretchEnd(
        to, std::max(to, SendScintilla(S::SCI_GETLINEENDPOSITION, uintptr_t(SendScintilla(S::SCI_LINEFROMPOSITION, uintptr_t(to))))));
    const int64_t head = from - lineFrom, tail = lineTo - to;
    const auto longerThan = [](size_t bytes, int64_t most) { return most < 0 || int64_t(bytes) > most; };
    const bool aside = counts.firstLine == std::string::npos
                           ? longerThan(utf8Length, kShownLineBytes - head - tail)
                           : counts.overlongInside || longerThan(counts.firstLine, kShownLineBytes - head) ||
                                 longerThan(counts.lastLine, kShownLineBytes - tail);
    // What stands before and after on the lines, rests included: it goes through the split again.
    std::string headBytes, tailBytes;
    if (aside) {
        headBytes = TextBytesIn(lineFrom, from);
        tailBytes = TextBytesIn(to, lineTo);
        from = lineFrom;
        to = lineTo;
    }
    const size_t inserted = headBytes.size() + utf8Length + tailBytes.size();
    ApplyWrapFor(SendScintilla(S::SCI_GETLENGTH) - (to - from) + intptr_t(inserted));
    // Where the caret goes: after the pasted text, or after the mark of the rest it ends in.
    intptr_t caret = from;
    if (inserted <= kPastedAtOnceBytes) {
        // At once, one undo step; the target replacement moves neither the caret nor the view.
        std::string utf8 = std::move(headBytes);
        utf8.reserve(inserted);
        for (const std::string& piece : counts.pieces) utf8 += piece;
        LineRestSplitter splitter;
        if (aside) splitter.Split(utf8);
        caret = from + intptr_t(aside ? splitter.Written() : intptr_t(utf8.size()));
        if (aside) {
            std::string end = tailBytes;
            splitter.Split(end);
            utf8 += end;
            splitter.Finish();
        }
        const OwnChange own(*this);
        SendScintilla(S::SCI_BEGINUNDOACTION);
        ReplaceOwn(from, to, utf8, std::move(splitter.rests), true);
        SendScintilla(S::SCI_ENDUNDOACTION);
        PlaceCaretAfterChange(caret);
        if (pasted) TextPasted.Fire(*this, int64_t(counts.units));
        release();
        return;
    }
    // Piece by piece, while messages are handled; input waits. The editor gets its room once, rather
    // than growing its buffer (a copy of it) again and again. Its undo history gets a mark in place
    // of the texts (see SlicedEdit).
    // The editor's room: what the document will hold (overlong lines keep only their start).
    const size_t room = aside ? std::min(inserted, counts.held + headBytes.size() + tailBytes.size()) : inserted;
    if (!PrepareRoom(room)) {
        release();
        return;
    }
    const OwnChange own(*this);
    const WrapHold wrapHold(*this, std::max(SendScintilla(S::SCI_GETLENGTH),
                                            SendScintilla(S::SCI_GETLENGTH) - (to - from) + intptr_t(inserted)));
    SlicedEdit edit;
    edit.from = from;
    edit.kept = {DocumentBytesIn(from, to)};
    edit.keptRests = ReplaceOwn(from, to, std::string_view(), {}, false);
    SendScintilla(S::SCI_ALLOCATE, uintptr_t(SendScintilla(S::SCI_GETLENGTH)) + room + 1 + TypingRoom(room));
    ForgetPreparedBuffers();
    // A new step: the editor's redo history ends here.
    rests_.EndRedo();
    ForgetUndoneEdits();
    const uint64_t sets = textSets_;
    // The text is not drawn meanwhile: a line that grows by megabytes would be laid out again at
    // every round of messages. The note says how far the paste has come.
    editor->viewport()->setUpdatesEnabled(false);
    LineRestSplitter splitter;
    intptr_t end = from;
    // Puts `utf8` in at the end of what went in so far, its overlong lines' rests aside.
    const auto put = [&](std::string& utf8) {
        if (aside) splitter.Split(utf8);
        ReplaceOwn(end, end, utf8, {}, false);
        end += intptr_t(utf8.size());
        for (LineRest& r : splitter.rests) r.at += from;
        rests_.Adopt(splitter.rests);
    };
    if (!headBytes.empty()) put(headBytes);
    size_t done = 0;
    int64_t lastPump = 0, shownPercent = -1;
    bool ended = false;
    for (size_t i = 0; i < counts.pieces.size(); ++i) {
        done += counts.pieces[i].size();
        put(counts.pieces[i]);
        // Each piece's memory goes once the editor holds it.
        std::string().swap(counts.pieces[i]);
        // Messages are handled every 50 ms, and whenever the note has a new percentage to show.
        const int64_t now = QDateTime::currentMSecsSinceEpoch();
        const int64_t percent = kPreparedPercent + int64_t(done * (100 - kPreparedPercent) / utf8Length);
        if (i + 1 < counts.pieces.size() && (now - lastPump >= 50 || percent != shownPercent)) {
            shownPercent = percent;
            CodeEditSetBusyNote(u"正在粘贴…… " + IntToText(percent) + u"%");
            ShowRestNotes();
            ProcessPendingMessages();
            lastPump = QDateTime::currentMSecsSinceEpoch();
            // The box went, or the program set a text of its own meanwhile: the paste ends there.
            if (!editor) return;
            if (textSets_ != sets) {
                ended = true;
                break;
            }
        }
    }
    editor->viewport()->setUpdatesEnabled(true);
    if (ended) {
        // The history holds the new text's step after a part of the paste it does not know.
        SendScintilla(S::SCI_EMPTYUNDOBUFFER);
        slicedEdits_.clear();
        rests_.ForgetHistory();
        caret = CodeEditCaret();
    } else {
        caret = from + (aside ? splitter.Written() : end - from);
        if (!tailBytes.empty()) put(tailBytes);
        splitter.Finish();
        for (LineRest& r : splitter.rests) r.at += from;
        rests_.Adopt(splitter.rests);
        edit.length = end - from;
        const intptr_t token = nextEditToken_++;
        slicedEdits_.emplace(token, std::move(edit));
        SendScintilla(S::SCI_ADDUNDOACTION, uintptr_t(token), 0);
    }
    PlaceCaretAfterChange(caret);
    if (pasted) TextPasted.Fire(*this, int64_t(counts.units));
    // The pieces' memory, free now, goes back to the system.
    ReleaseSpareMemory();
    release();
}

std::optional<CodeEditBox::Pasted> CodeEditBox::PreparePasted(Text&& text, TextView lineBreak, bool pump,
                                                              size_t mostBytes) {
    const QPointer<QsciScintillaBase> editor = Editor();
    const uint64_t sets = textSets_;
    const size_t n = text.size();
    Pasted pasted;
    PastedLines lines(pasted);
    Text part;  // a part with its line breaks set, where one of them changes
    std::string converted;
    int64_t lastPump = 0;
    for (size_t done = 0; done < n;) {
        size_t cut = std::min(n, done + kPreparedUnits);
        if (cut < n && text[cut - 1] >= 0xD800 && text[cut - 1] <= 0xDBFF) --cut;
        // The whole text is looked at: a CR LF split between two parts is no lone line break.
        TextView ready = TextView(text).substr(done, cut - done);
        if (!lineBreak.empty() && FindLoneLineBreak(text, done, cut) < cut) {
            part.clear();
            AppendWithLineBreaks(text, done, cut, lineBreak, part);
            ready = part;
        }
        // Pieces of kSliceUnits units at most, each in memory of its exact size: the conversion
        // reserves three bytes a unit, which a piece held until it goes in would keep.
        for (size_t at = 0; at < ready.size();) {
            size_t end = std::min(ready.size(), at + kSliceUnits);
            if (end < ready.size() && ready[end - 1] >= 0xD800 && ready[end - 1] <= 0xDBFF) --end;
            Utf16Reader source(ready.substr(at, end - at));
            converted.clear();
            EncodeUtf8(source, converted);
            at = end;
            pasted.bytes += converted.size();
            lines.Add(converted);
            // Past the bound the text is only counted: the paste is refused.
            if (pasted.bytes <= mostBytes)
                pasted.pieces.emplace_back(converted);
            else if (!pasted.pieces.empty())
                std::vector<std::string>().swap(pasted.pieces);
        }
        pasted.units += ready.size();
        done = cut;
        if (pump && done < n && QDateTime::currentMSecsSinceEpoch() - lastPump >= 50) {
            CodeEditSetBusyNote(u"正在粘贴…… " + IntToText(int64_t(done * (kPreparedPercent / 2) / n)) + u"%");
            ProcessPendingMessages();
            lastPump = QDateTime::currentMSecsSinceEpoch();
            if (!editor || textSets_ != sets) return std::nullopt;
        }
    }
    lines.Finish();
    // The UTF-16 text goes before the editor makes its room.
    Text().swap(text);
    return pasted;
}

bool CodeEditBox::PrepareRoom(size_t room) {
    using S = QsciScintillaBase;
    if (room <= kPastedAtOnceBytes) return true;
    const QPointer<QsciScintillaBase> editor = Editor();
    const uint64_t sets = textSets_;
    const size_t total = size_t(SendScintilla(S::SCI_GETLENGTH)) + room + 1 + TypingRoom(room);
    const int buffers = HasStyles() ? 2 : 1;
    const size_t parts = size_t(buffers) * (total / kPreparedMemoryStep + 1);
    size_t part = 0;
    bool gone = false;
    int64_t lastPump = QDateTime::currentMSecsSinceEpoch();
    PrepareNextLargeBuffers(total, buffers, [&] {
        ++part;
        if (QDateTime::currentMSecsSinceEpoch() - lastPump < 50) return true;
        const int64_t half = kPreparedPercent / 2;
        CodeEditSetBusyNote(u"正在粘贴…… " + IntToText(half + int64_t(std::min(part, parts) * size_t(half) / parts)) + u"%");
        ProcessPendingMessages();
        lastPump = QDateTime::currentMSecsSinceEpoch();
        gone = !editor || textSets_ != sets;
        return !gone;
    });
    return !gone;
}
