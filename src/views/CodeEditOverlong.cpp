// Lines shown in part: each rest's mark shows as a short grey sign with a note under its line, the
// line's first row is marked in the margin, and while the caret is on such a line with its note out
// of sight a note at the caret's row says so (a wrapped line of 64 KB runs over hundreds of rows).
// The view shows the note whole when the caret comes to its line, the caret does not blink while
// there is one, and a caret placed after a change does not have the editor lay out the whole of a line
// made long by editing.
#include <Qsci/qsciscintillabase.h>

#include <QLabel>
#include <algorithm>

#include "base/core/Text.h"
#include "base/ui/QtText.h"
#include "views/CodeEditBox.h"

using S = QsciScintillaBase;

namespace {

// The notes of a line shown in part: under it, and at the caret's row.
constexpr char16_t kLineNote[] = u"（这一行太长，只显示开头；“…”处隐藏的其余内容完整保留）\n"
                                 u"（可以在显示的部分和行末输入、删除、粘贴；隐藏的部分请在别的编辑器里改好后再粘贴进来）";
constexpr char16_t kCaretNote[] = u"这一行太长，只显示开头；“…”处隐藏的其余内容完整保留";

}  // namespace

void CodeEditBox::ClearRestNotes() {
    QsciScintillaBase* e = Editor();
    if (e)
        for (const intptr_t line : notedLines_) {
            e->SendScintilla(S::SCI_ANNOTATIONSETTEXT, static_cast<unsigned long>(line), static_cast<const char*>(nullptr));
            SendScintilla(S::SCI_MARKERDELETE, uintptr_t(line), kCutLineMarker);
        }
    if (e && !notedLines_.empty()) DropLineLayouts();
    ForgetRestNotes();
}

void CodeEditBox::DropLineLayouts() {
    // The editor keeps the layouts it made of a noted line and may take parts of them it never
    // filled for the line's later text: a rectangle's carets then land by garbage columns. Switching
    // its layout cache off and on again drops them all; visible lines are laid out again whole.
    const intptr_t level = SendScintilla(S::SCI_GETLAYOUTCACHE);
    SendScintilla(S::SCI_SETLAYOUTCACHE, uintptr_t(level == S::SC_CACHE_NONE ? S::SC_CACHE_CARET : S::SC_CACHE_NONE));
    SendScintilla(S::SCI_SETLAYOUTCACHE, uintptr_t(level));
}

void CodeEditBox::ForgetRestNotes() {
    notedLines_.clear();
    notedRests_ = 0;
}

void CodeEditBox::ShowRestNotes() {
    QsciScintillaBase* e = Editor();
    if (!e) return;
    if (rests_.empty()) {
        RestoreCaretBlink();
        return;
    }
    const std::vector<LineRest>& live = rests_.Live();
    if (notedRests_ >= live.size()) return;
    // The note's look: the text's face and size, grey.
    char face[256] = {};
    if (SendScintilla(S::SCI_STYLEGETFONT, 0, 0) < intptr_t(sizeof face)) e->SendScintilla(S::SCI_STYLEGETFONT, 0UL, face);
    e->SendScintilla(S::SCI_STYLESETFONT, static_cast<uintptr_t>(kNoteStyle), face);
    SendScintilla(S::SCI_STYLESETSIZE, kNoteStyle, SendScintilla(S::SCI_STYLEGETSIZE, 0));
    SendScintilla(S::SCI_STYLESETFORE, kNoteStyle, 0x808080);
    SendScintilla(S::SCI_ANNOTATIONSETVISIBLE, S::ANNOTATION_STANDARD);
    // The margin's mark: a red bar at the left of the line number's cell (a mark over the whole cell
    // hides the number).
    SendScintilla(S::SCI_MARKERDEFINE, kCutLineMarker, S::SC_MARK_LEFTRECT);
    SendScintilla(S::SCI_MARKERSETBACK, kCutLineMarker, 0x0000E0);
    SendScintilla(S::SCI_MARKERSETFORE, kCutLineMarker, 0x0000E0);
    // Every blink of the caret redraws its line; a line shown in part is still as long as its start.
    StopCaretBlink();
    const Utf8Text note = ToUtf8(kLineNote);
    for (; notedRests_ < live.size(); ++notedRests_) {
        const intptr_t at = live[notedRests_].at;
        ShowRestMark(at);
        const intptr_t line = SendScintilla(S::SCI_LINEFROMPOSITION, uintptr_t(at));
        if (!notedLines_.empty() && notedLines_.back() == line) continue;
        e->SendScintilla(S::SCI_ANNOTATIONSETTEXT, static_cast<uintptr_t>(line), note.c_str());
        SendScintilla(S::SCI_ANNOTATIONSETSTYLE, uintptr_t(line), kNoteStyle);
        SendScintilla(S::SCI_MARKERADD, uintptr_t(line), kCutLineMarker);
        notedLines_.push_back(line);
    }
    DropLineLayouts();
}

bool CodeEditBox::HasStyles() const {
    return (SendScintilla(S::SCI_GETDOCUMENTOPTIONS) & S::SC_DOCUMENTOPTION_STYLES_NONE) == 0;
}

void CodeEditBox::ShowRestMark(intptr_t at) {
    if (HasStyles()) {
        SendScintilla(S::SCI_STARTSTYLING, uintptr_t(at));
        SendScintilla(S::SCI_SETSTYLING, 1, kNoteStyle);
        return;
    }
    SendScintilla(S::SCI_SETINDICATORCURRENT, kMarkIndicator);
    SendScintilla(S::SCI_INDICATORFILLRANGE, uintptr_t(at), 1);
}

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

void CodeEditBox::PlaceCaretAfterChange(intptr_t position) {
    using S = QsciScintillaBase;
    const intptr_t line = SendScintilla(S::SCI_LINEFROMPOSITION, uintptr_t(position));
    if (position - SendScintilla(S::SCI_POSITIONFROMLINE, uintptr_t(line)) <= kShownLineBytes) {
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

void CodeEditBox::ShowCaretLinesNote() {
    if (notedLines_.empty()) return;
    const intptr_t caret = CodeEditCaret();
    const intptr_t line = SendScintilla(S::SCI_LINEFROMPOSITION, uintptr_t(caret));
    const intptr_t noteLines = SendScintilla(S::SCI_ANNOTATIONGETLINES, uintptr_t(line));
    if (noteLines == 0) return;
    // Display lines: the line's first, the caret's, and the one after its note.
    const intptr_t first = SendScintilla(S::SCI_VISIBLEFROMDOCLINE, uintptr_t(line));
    const intptr_t height = std::max<intptr_t>(1, SendScintilla(S::SCI_TEXTHEIGHT, uintptr_t(line)));
    const intptr_t lineStart = SendScintilla(S::SCI_POSITIONFROMLINE, uintptr_t(line));
    const intptr_t caretShown =
        first + (SendScintilla(S::SCI_POINTYFROMPOSITION, 0, caret) - SendScintilla(S::SCI_POINTYFROMPOSITION, 0, lineStart)) / height;
    const intptr_t after = first + SendScintilla(S::SCI_WRAPCOUNT, uintptr_t(line)) + noteLines;
    const intptr_t top = SendScintilla(S::SCI_GETFIRSTVISIBLELINE), shown = SendScintilla(S::SCI_LINESONSCREEN);
    // Only a caret in sight takes its note along, never out of sight itself.
    if (caretShown < top || caretShown >= top + shown || after <= top + shown) return;
    SendScintilla(S::SCI_SETFIRSTVISIBLELINE, uintptr_t(std::min(after - shown, caretShown)));
}

void CodeEditBox::PlaceCaretNote() {
    QsciScintillaBase* e = Editor();
    if (!e) return;
    // On a line shown in part, in sight, with the note under the line out of sight.
    bool show = false;
    intptr_t caret = 0, line = 0;
    if (!notedLines_.empty() && holds_ == 0) {
        caret = CodeEditCaret();
        line = SendScintilla(S::SCI_LINEFROMPOSITION, uintptr_t(caret));
        if (SendScintilla(S::SCI_MARKERGET, uintptr_t(line)) & (1 << kCutLineMarker)) {
            const intptr_t top = SendScintilla(S::SCI_GETFIRSTVISIBLELINE), rows = SendScintilla(S::SCI_LINESONSCREEN);
            const intptr_t noteRow = SendScintilla(S::SCI_VISIBLEFROMDOCLINE, uintptr_t(line)) +
                                     SendScintilla(S::SCI_WRAPCOUNT, uintptr_t(line));
            // The row past the last whole one shows at least the note's top.
            show = noteRow < top || noteRow > top + rows;
        }
    }
    const QRect area = e->viewport()->rect();
    const int height = int(SendScintilla(S::SCI_TEXTHEIGHT, uintptr_t(line)));
    const QPoint at(int(SendScintilla(S::SCI_POINTXFROMPOSITION, 0, caret)),
                    int(SendScintilla(S::SCI_POINTYFROMPOSITION, 0, caret)));
    show = show && area.contains(at);
    if (!show) {
        if (caretNote_) caretNote_->hide();
        return;
    }
    if (!caretNote_ || caretNote_->parent() != e->viewport()) {
        caretNote_ = new QLabel(ToQString(kCaretNote), e->viewport());
        caretNote_->setTextFormat(Qt::PlainText);
        caretNote_->setAttribute(Qt::WA_TransparentForMouseEvents);
        caretNote_->setStyleSheet(QStringLiteral("QLabel { background: #FFF8DC; color: #606060; border: 1px solid #C0C0C0; padding: 1px 4px; }"));
        caretNote_->adjustSize();
    }
    // Under the caret's row, or over it at the bottom of the box; within the box's width.
    const int x = std::max(0, std::min(at.x(), area.width() - caretNote_->width()));
    const int below = at.y() + height;
    caretNote_->move(x, below + caretNote_->height() <= area.height() ? below : std::max(0, at.y() - caretNote_->height()));
    caretNote_->show();
    caretNote_->raise();
}
