// Overlong lines show their start only, with a note under them; inserted lines are looked at for them,
// and the caret is placed after a change without laying out the whole of such a line.
#include <Qsci/qsciscintillabase.h>

#include <QTimer>
#include <algorithm>
#include <cstring>

#include "base/core/Charset.h"
#include "views/CodeEditBox.h"
#include "views/CodeEditWidget.h"

void CodeEditBox::StopCaretBlink() {
    if (caretPeriod_ >= 0) return;
    caretPeriod_ = SendScintilla(QsciScintillaBase::SCI_GETCARETPERIOD);
    SendScintilla(QsciScintillaBase::SCI_SETCARETPERIOD, 0);
}

void CodeEditBox::RestoreCaretBlink() {
    if (caretPeriod_ < 0) return;
    SendScintilla(QsciScintillaBase::SCI_SETCARETPERIOD, uintptr_t(caretPeriod_));
    caretPeriod_ = -1;
}

void CodeEditBox::NoteInsertion(intptr_t position, intptr_t length) {
    const bool wasPending = pendingFrom_ >= 0;
    if (!wasPending) {
        pendingFrom_ = position;
        pendingTo_ = position + length;
    } else {
        // Later insertions before the noted range move it.
        if (position <= pendingFrom_) {
            pendingFrom_ = position;
            pendingTo_ += length;
        } else {
            pendingTo_ = std::max(pendingTo_ + (position <= pendingTo_ ? length : 0), position + length);
        }
    }
    if (!wasPending && Editor())
        QTimer::singleShot(0, Editor(), [this, w = Editor()] {
            if (static_cast<CodeEditWidget*>(w)->owner_ == this) GuardInsertedLines();
        });
}

void CodeEditBox::GuardInsertedLines() {
    using S = QsciScintillaBase;
    QsciScintillaBase* e = Editor();
    const intptr_t length = SendScintilla(S::SCI_GETLENGTH);
    const intptr_t from = std::clamp<intptr_t>(pendingFrom_, 0, length), to = std::clamp<intptr_t>(pendingTo_, 0, length);
    const bool pending = pendingFrom_ >= 0;
    pendingFrom_ = pendingTo_ = -1;
    if (!e || !pending) return;
    intptr_t firstLine = SendScintilla(S::SCI_LINEFROMPOSITION, uintptr_t(from));
    const intptr_t lastLine = SendScintilla(S::SCI_LINEFROMPOSITION, uintptr_t(to));
    intptr_t start = SendScintilla(S::SCI_POSITIONFROMLINE, uintptr_t(firstLine));
    const intptr_t end = SendScintilla(S::SCI_GETLINEENDPOSITION, uintptr_t(lastLine));
    // Text inserted into the hidden rest of an overlong line (a large paste's slices, one
    // after another) leaves the line's shown start and note as they are: only the line from the
    // insertion on is hidden, rather than the whole line styled and looked at again at every slice.
    // The text before the insertion is hidden already where both its ends are.
    if (from - start > kShownLineBytes && SendScintilla(S::SCI_ANNOTATIONGETLINES, uintptr_t(firstLine)) > 0 &&
        SendScintilla(S::SCI_GETSTYLEAT, uintptr_t(from - 1)) == kHiddenStyle) {
        intptr_t hideFrom = start + kShownLineBytes;
        while (hideFrom < from && (SendScintilla(S::SCI_GETCHARAT, uintptr_t(hideFrom)) & 0xC0) == 0x80) ++hideFrom;
        if (hideFrom < from && SendScintilla(S::SCI_GETSTYLEAT, uintptr_t(hideFrom)) == kHiddenStyle) {
            const intptr_t firstEnd = SendScintilla(S::SCI_GETLINEENDPOSITION, uintptr_t(firstLine));
            SendScintilla(S::SCI_STARTSTYLING, uintptr_t(from));
            SendScintilla(S::SCI_SETSTYLING, uintptr_t(firstEnd - from), kHiddenStyle);
            if (lastLine == firstLine) return;
            start = SendScintilla(S::SCI_POSITIONFROMLINE, uintptr_t(++firstLine));
        }
    }
    // The lines' old note and hidden parts go (lines the insertion made are new and have no note;
    // an old note stays with the first line), then the lines are looked at as a set text's are.
    e->SendScintilla(S::SCI_ANNOTATIONSETTEXT, static_cast<unsigned long>(firstLine), static_cast<const char*>(nullptr));
    SendScintilla(S::SCI_STARTSTYLING, uintptr_t(start));
    SendScintilla(S::SCI_SETSTYLING, uintptr_t(end - start), 0);
    if (!HasStyles()) {
        SendScintilla(S::SCI_SETINDICATORCURRENT, kMarkIndicator);
        SendScintilla(S::SCI_INDICATORCLEARRANGE, uintptr_t(start), end - start);
    }
    if (end - start <= kShownLineBytes) return;
    // The lines' own range: the editor's gap, after the insertion, moves to their start at most
    // rather than to the end of the text.
    const char* p = reinterpret_cast<const char*>(SendScintilla(S::SCI_GETRANGEPOINTER, uintptr_t(start), end - start));
    // Hidden parts after the insertion lie in text that was there before: only the inserted text's are noted.
    hiddenBefore_ = to;
    if (p) ShowOverlongLinesInPart(std::string_view(p, size_t(end - start)), firstLine, start);
}

void CodeEditBox::PlaceCaretAfterChange(intptr_t position) {
    using S = QsciScintillaBase;
    const intptr_t line = SendScintilla(S::SCI_LINEFROMPOSITION, uintptr_t(position));
    const uintptr_t before = uintptr_t(position > 0 ? position - 1 : 0);
    if (position - SendScintilla(S::SCI_POSITIONFROMLINE, uintptr_t(line)) <= kShownLineBytes ||
        (SendScintilla(S::SCI_GETSTYLEAT, before) != kHiddenStyle &&
         char(SendScintilla(S::SCI_GETCHARAT, before)) != kRestMark)) {
        SendScintilla(S::SCI_GOTOPOS, uintptr_t(position));
        return;
    }
    // To scroll sideways to the caret the editor would measure where it lies, laying out the whole
    // line (about 0.3 s for 25 MB): the caret is only placed, and the line is brought into view from
    // its start.
    SendScintilla(S::SCI_SETEMPTYSELECTION, uintptr_t(position));
    SendScintilla(S::SCI_SETXOFFSET, 0);
    const intptr_t shown = SendScintilla(S::SCI_VISIBLEFROMDOCLINE, uintptr_t(line));
    const intptr_t top = SendScintilla(S::SCI_GETFIRSTVISIBLELINE), rows = SendScintilla(S::SCI_LINESONSCREEN);
    if (shown < top || shown >= top + std::max<intptr_t>(rows, 1))
        SendScintilla(S::SCI_SETFIRSTVISIBLELINE, uintptr_t(std::max<intptr_t>(0, shown - rows / 2)));
}

void CodeEditBox::ShowOverlongLinesInPart(std::string_view utf8, intptr_t firstLine, intptr_t firstPosition) {
    using S = QsciScintillaBase;
    QsciScintillaBase* e = Editor();
    if (!e) return;
    // The editor measures every character of a line before it draws any of it, a few seconds per
    // megabyte: a line of many megabytes would hold the window for minutes. Such a line shows its
    // first part; the rest stays in the text, in a style that is not drawn (and so not measured),
    // and a note under the line says so.
    bool styled = false;
    size_t start = 0;
    intptr_t line = firstLine;
    // The next CR and the next LF, each searched again only once passed (one fast scan per byte
    // value instead of a test against both at every byte).
    const auto find = [&](char c, size_t from) {
        const void* p = std::memchr(utf8.data() + from, c, utf8.size() - from);
        return p ? size_t(static_cast<const char*>(p) - utf8.data()) : std::string_view::npos;
    };
    size_t nextCr = find('\r', 0), nextLf = find('\n', 0);
    const auto next = [&](char c, size_t& at) {
        if (at != std::string_view::npos && at < start) at = find(c, start);
        return at;
    };
    while (start <= utf8.size()) {
        size_t end = std::min(next('\r', nextCr), next('\n', nextLf));
        if (end == std::string_view::npos) end = utf8.size();
        // The first byte not shown: the start of a character (UTF-8 continuation bytes skipped).
        size_t hideFrom = std::min(end, start + size_t(kShownLineBytes));
        while (hideFrom < end && (static_cast<unsigned char>(utf8[hideFrom]) & 0xC0) == 0x80) ++hideFrom;
        if (hideFrom < end) {
            if (!styled) {
                SendScintilla(S::SCI_STYLESETVISIBLE, kHiddenStyle, 0);
                const intptr_t size = SendScintilla(S::SCI_STYLEGETSIZE, 0);
                char face[256] = {};
                if (SendScintilla(S::SCI_STYLEGETFONT, 0, 0) < intptr_t(sizeof face))
                    e->SendScintilla(S::SCI_STYLEGETFONT, 0UL, face);
                e->SendScintilla(S::SCI_STYLESETFONT, static_cast<uintptr_t>(kNoteStyle), face);
                SendScintilla(S::SCI_STYLESETSIZE, kNoteStyle, size);
                SendScintilla(S::SCI_STYLESETFORE, kNoteStyle, 0x808080);
                SendScintilla(S::SCI_ANNOTATIONSETVISIBLE, S::ANNOTATION_STANDARD);
                StopCaretBlink();
                styled = true;
            }
            SendScintilla(S::SCI_STARTSTYLING, uintptr_t(firstPosition) + hideFrom);
            SendScintilla(S::SCI_SETSTYLING, end - hideFrom, kHiddenStyle);
            if (collectingHidden_ && firstPosition + intptr_t(hideFrom) < hiddenBefore_)
                hiddenStarts_.push_back(firstPosition + intptr_t(hideFrom));
            // The marks of rests kept aside show, as the line's start does.
            for (const Rest& r : rests_)
                if (r.at >= firstPosition + intptr_t(hideFrom) && r.at < firstPosition + intptr_t(end))
                    ShowRestMark(r.at);
            const Utf8Text note = ToUtf8(u"（这一行太长，只显示了开头部分；其余内容仍完整保留在框中）");
            e->SendScintilla(S::SCI_ANNOTATIONSETTEXT, static_cast<uintptr_t>(line), note.c_str());
            SendScintilla(S::SCI_ANNOTATIONSETSTYLE, line, kNoteStyle);
        }
        if (end >= utf8.size()) break;
        start = end + (utf8[end] == '\r' && end + 1 < utf8.size() && utf8[end + 1] == '\n' ? 2 : 1);
        ++line;
    }
}

bool CodeEditBox::HasStyles() const {
    return (SendScintilla(QsciScintillaBase::SCI_GETDOCUMENTOPTIONS) & QsciScintillaBase::SC_DOCUMENTOPTION_STYLES_NONE) == 0;
}

void CodeEditBox::ShowRestMark(intptr_t at) {
    using S = QsciScintillaBase;
    if (HasStyles()) {
        SendScintilla(S::SCI_STARTSTYLING, uintptr_t(at));
        SendScintilla(S::SCI_SETSTYLING, 1, kNoteStyle);
        return;
    }
    SendScintilla(S::SCI_SETINDICATORCURRENT, kMarkIndicator);
    SendScintilla(S::SCI_INDICATORFILLRANGE, uintptr_t(at), 1);
}
