// Pastes into the box: from the clipboard or the program, at once or, for a large text, slice by
// slice while messages are handled, its line breaks set and its bytes counted in parts beforehand;
// a large paste is one undo step all the same (see CodeEditUndo.cpp).
#include <Qsci/qsciscintillabase.h>

#include <QDateTime>
#include <QPointer>
#include <algorithm>

#include "base/core/Charset.h"
#include "base/core/LargeBuffer.h"
#include "base/core/MessagePump.h"
#include "base/ui/PasteText.h"
#include "text/ArticleLimit.h"
#include "text/TextHelpers.h"
#include "views/CodeEditBox.h"

namespace {

// Whether a line of the text takes more than `bytes` bytes in UTF-8.
bool HasLineLongerThan(TextView text, int64_t bytes) {
    int64_t line = 0;
    for (const char16_t c : text) {
        if (c == u'\r' || c == u'\n') {
            line = 0;
            continue;
        }
        line += c < 0x80 ? 1 : c < 0x800 || (c >= 0xD800 && c <= 0xDFFF) ? 2 : 3;
        if (line > bytes) return true;
    }
    return false;
}

}  // namespace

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

void CodeEditBox::InsertPasted(Text text, intptr_t from, intptr_t to, bool asGiven) {
    using S = QsciScintillaBase;
    const QPointer<QsciScintillaBase> editor = Editor();
    if (!editor || CodeEditIsReadOnly()) return;
    const int32_t mode = CodeEditGetEolMode();
    const TextView lineBreak = asGiven ? TextView() : mode == 1 ? u"\r" : mode == 2 ? u"\n" : u"\r\n";
    // A text that may go in slice by slice (UTF-8 takes at most three bytes per UTF-16 code unit)
    // holds input from the start: its line breaks are set and its bytes counted in parts, while
    // messages are handled.
    // A document without styles cannot hide the rest of an overlong line: such a text goes in slice
    // by slice too, which keeps the rests aside.
    const bool restsAside = !HasStyles() && HasLineLongerThan(text, kShownLineBytes);
    const bool large = text.size() > kPastedAtOnceBytes / 3 || restsAside;
    const bool holding = holds_ > 0 || !large;
    const auto release = [&] {
        if (!holding) CodeEditReleaseInput();
    };
    if (!holding) CodeEditHoldInput(Text());
    // Memory made ready for the editor's room and not taken goes back however the paste ends.
    struct ForgetPrepared {
        ~ForgetPrepared() { ForgetPreparedBuffers(); }
    } forgetPrepared;
    size_t utf8Length = 0;
    if (large) {
        const std::optional<size_t> counted = PreparePasted(text, lineBreak);
        if (!editor) return;
        if (!counted) {
            release();
            return;
        }
        utf8Length = *counted;
        const intptr_t length = SendScintilla(S::SCI_GETLENGTH);
        from = std::clamp<intptr_t>(from, 0, length);
        to = std::clamp<intptr_t>(to, from, length);
    } else {
        if (!lineBreak.empty()) NormalizeLineBreaks(text, lineBreak);
        utf8Length = Utf8Length(text);
    }
    if (const Length past = LengthPastLimits(text, from, to, int64_t(utf8Length))) {
        release();
        TextRefused.Fire(*this, past.units, past.bytes);
        return;
    }
    ApplyWrapFor(SendScintilla(S::SCI_GETLENGTH) - (to - from) + intptr_t(utf8Length));
    if (utf8Length <= kPastedAtOnceBytes && !restsAside) {
        // The target replacement takes the text with its length and moves neither the caret nor the
        // view: the new lines are guarded before the caret goes after them.
        SendScintilla(S::SCI_BEGINUNDOACTION);
        const Utf8Text utf8 = ToUtf8(text);
        SendScintilla(S::SCI_SETTARGETRANGE, uintptr_t(from), to);
        ownInsertion_ = true;
        SendScintilla(S::SCI_REPLACETARGET, uintptr_t(utf8.size()), reinterpret_cast<intptr_t>(utf8.data()));
        ownInsertion_ = false;
        GuardInsertedLines();
        PlaceCaretAfterChange(from + intptr_t(utf8.size()));
        SendScintilla(S::SCI_ENDUNDOACTION);
        TextPasted.Fire(*this, int64_t(text.size()));
        release();
        return;
    }
    // Slice by slice, each converted on its own, while messages are handled; input waits. The
    // editor gets its room once, rather than growing its buffer (a copy of it) again and again. Its
    // undo history gets a mark in place of the texts (see SlicedEdit).
    const WrapHold wrapHold(*this, std::max(SendScintilla(S::SCI_GETLENGTH),
                                            SendScintilla(S::SCI_GETLENGTH) - (to - from) + intptr_t(utf8Length)));
    SlicedEdit edit;
    edit.from = from;
    edit.removed = TextBytesIn(from, to);
    edit.removedLength = to - from;
    CollectUndo(false);
    SendScintilla(S::SCI_DELETERANGE, uintptr_t(from), to - from);
    SendScintilla(S::SCI_ALLOCATE, uintptr_t(SendScintilla(S::SCI_GETLENGTH)) + utf8Length + 1 + TypingRoom(utf8Length));
    ForgetPreparedBuffers();
    CollectUndo(true);
    const uint64_t sets = textSets_;
    // The text is not drawn meanwhile: a line that grows by megabytes would be laid out again at
    // every round of messages. The note says how far the paste has come.
    editor->viewport()->setUpdatesEnabled(false);
    // The lines' hidden parts are noted as they come, and kept aside slice by slice.
    collectingHidden_ = true;
    hiddenStarts_.clear();
    struct StopCollecting {
        CodeEditBox& box;
        const QPointer<QsciScintillaBase>& editor;
        ~StopCollecting() {
            if (editor) box.collectingHidden_ = false;  // else the box may have gone with it
        }
    } stopCollecting{*this, editor};
    intptr_t end = from;
    size_t done = 0;
    int64_t lastPump = 0, shownPercent = -1;
    bool ended = false;
    while (done < text.size()) {
        size_t cut = std::min(text.size(), done + kSliceUnits);
        if (cut < text.size() && text[cut - 1] >= 0xD800 && text[cut - 1] <= 0xDBFF) --cut;
        const Utf8Text utf8 = ToUtf8(TextView(text).substr(done, cut - done));
        SendScintilla(S::SCI_SETTARGETRANGE, uintptr_t(end), end);
        CollectUndo(false);
        ownInsertion_ = true;  // the whole text was checked above
        SendScintilla(S::SCI_REPLACETARGET, uintptr_t(utf8.size()), reinterpret_cast<intptr_t>(utf8.data()));
        ownInsertion_ = false;
        CollectUndo(true);
        // Each slice's lines are looked at as they come, rather than the whole text at the end, and
        // their hidden parts are kept aside.
        GuardInsertedLines();
        end = MoveHiddenPartsAside(end, end + intptr_t(utf8.size()));
        done = cut;
        // Messages are handled every 50 ms, and whenever the note has a new percentage to show.
        const int64_t now = QDateTime::currentMSecsSinceEpoch();
        const int64_t percent = kPreparedPercent + int64_t(done * (100 - kPreparedPercent) / text.size());
        if (done < text.size() && (now - lastPump >= 50 || percent != shownPercent)) {
            shownPercent = percent;
            CodeEditSetBusyNote(u"正在粘贴…… " + IntToText(percent) + u"%");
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
        ForgetRests(false);
    } else {
        edit.insertedLength = end - from;
        const intptr_t token = nextEditToken_++;
        slicedEdits_.emplace(token, std::move(edit));
        SendScintilla(S::SCI_ADDUNDOACTION, uintptr_t(token), 0);
    }
    // The last line goes on into the text after the paste.
    pendingFrom_ = pendingTo_ = end;
    GuardInsertedLines();
    PlaceCaretAfterChange(end);
    TextPasted.Fire(*this, int64_t(text.size()));
    release();
}

std::optional<size_t> CodeEditBox::PreparePasted(Text& text, TextView lineBreak) {
    const QPointer<QsciScintillaBase> editor = Editor();
    const uint64_t sets = textSets_;
    const size_t n = text.size();
    Text changed;  // the text with its line breaks set, once one of them changes
    bool changing = false;
    size_t bytes = 0, counted = 0;  // the UTF-8 bytes of the result's first `counted` units
    int64_t lastPump = 0;
    for (size_t done = 0; done < n;) {
        size_t cut = std::min(n, done + kPreparedUnits);
        if (cut < n && text[cut - 1] >= 0xD800 && text[cut - 1] <= 0xDBFF) --cut;
        if (changing) {
            AppendWithLineBreaks(text, done, cut, lineBreak, changed);
        } else if (!lineBreak.empty()) {
            if (const size_t lone = FindLoneLineBreak(text, done, cut); lone < cut) {
                changing = true;
                changed.reserve(n + n / 16);
                changed.append(text, 0, lone);
                AppendWithLineBreaks(text, lone, cut, lineBreak, changed);
            }
        }
        const TextView result = changing ? TextView(changed) : TextView(text).substr(0, cut);
        bytes += Utf8Length(result.substr(counted));
        counted = result.size();
        done = cut;
        if (done < n && QDateTime::currentMSecsSinceEpoch() - lastPump >= 50) {
            CodeEditSetBusyNote(u"正在粘贴…… " + IntToText(int64_t(done * (kPreparedPercent / 2) / n)) + u"%");
            ProcessPendingMessages();
            lastPump = QDateTime::currentMSecsSinceEpoch();
            if (!editor || textSets_ != sets) return std::nullopt;
        }
    }
    if (changing) text.swap(changed);
    // The editor zero-fills its room for the whole text in one call, two buffers (the text and its
    // styles), and their page faults would hold the window most of a second: their memory is made
    // ready here instead, a piece at a time, while messages are handled and the note moves.
    if (bytes > kPastedAtOnceBytes) {
        using S = QsciScintillaBase;
        const size_t room = size_t(SendScintilla(S::SCI_GETLENGTH)) + bytes + 1 + TypingRoom(bytes);
        const int buffers = (SendScintilla(S::SCI_GETDOCUMENTOPTIONS) & S::SC_DOCUMENTOPTION_STYLES_NONE) ? 1 : 2;
        const size_t parts = size_t(buffers) * (room / kPreparedMemoryStep + 1);
        size_t part = 0;
        bool gone = false;
        PrepareNextLargeBuffers(room, buffers, [&] {
            ++part;
            if (QDateTime::currentMSecsSinceEpoch() - lastPump < 50) return true;
            const int64_t half = kPreparedPercent / 2;
            CodeEditSetBusyNote(u"正在粘贴…… " + IntToText(half + int64_t(std::min(part, parts) * size_t(half) / parts)) + u"%");
            ProcessPendingMessages();
            lastPump = QDateTime::currentMSecsSinceEpoch();
            gone = !editor || textSets_ != sets;
            return !gone;
        });
        if (gone) return std::nullopt;
    }
    return bytes;
}
