// Overlong lines in view: the caret does not blink while a line is shown in part, and a caret placed
// after a change does not have the editor lay out the whole of a line made long by editing.
#include <Qsci/qsciscintillabase.h>

#include <algorithm>

#include "views/CodeEditBox.h"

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
