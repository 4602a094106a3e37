// While the box is busy, input waits: keys, typed text and commands are held and carried out in order
// once it is done, and a note over the box says what is going on.
#include <Qsci/qsciscintillabase.h>

#include <QLabel>
#include <algorithm>

#include "base/ui/Dpi.h"
#include "base/ui/QtText.h"
#include "views/CodeEditBox.h"
#include "views/CodeEditWidget.h"

// ---- input held while the box is busy -------------------------------------------------------------

void CodeEditBox::CodeEditHoldInput(const Text& note, bool clicks) {
    if (holds_++ == 0) clicksPlaceCaret_ = clicks;
    if (!note.empty() || holds_ == 1) CodeEditSetBusyNote(note);
}

void CodeEditBox::CodeEditReleaseInput() {
    if (holds_ == 0 || --holds_ > 0) return;
    clicksPlaceCaret_ = false;
    CodeEditSetBusyNote(Text());
    CarryOutHeldInput();
}

void CodeEditBox::CodeEditSetBusyNote(const Text& note) {
    busyNote_ = note;
    ShowBusyNote();
}

void CodeEditBox::ShowBusyNote() {
    // The note at the caret's row gives way to the busy note, and comes back after it.
    PlaceCaretNote();
    QsciScintillaBase* e = Editor();
    const bool show = e && holds_ > 0 && !busyNote_.empty();
    if (!show) {
        if (busyLabel_ && busyLabel_->parent() == e) busyLabel_->hide();
        return;
    }
    if (!busyLabel_ || busyLabel_->parent() != e) {
        busyLabel_ = new QLabel(e);
        busyLabel_->setTextFormat(Qt::PlainText);
        busyLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
        busyLabel_->setStyleSheet(QStringLiteral("QLabel { background: #FFF8DC; color: #804000; border: 1px solid #C0A060; padding: 3px 6px; }"));
    }
    busyLabel_->setText(ToQString(busyNote_));
    busyLabel_->adjustSize();
    // At the top right of the text area, clear of the vertical scroll bar.
    const QRect area = e->viewport()->geometry();
    const int32_t margin = ScaleDesignValue(6);
    busyLabel_->move(std::max(area.left(), area.right() - busyLabel_->width() - margin), area.top() + margin);
    busyLabel_->show();
    busyLabel_->raise();
}

void CodeEditBox::ForgetHeldInput() {
    holds_ = 0;
    held_.clear();
    pasting_ = false;
    clicksPlaceCaret_ = false;
}

void CodeEditBox::Hold(std::function<void()> action) {
    held_.push_back(std::move(action));
}

void CodeEditBox::CodeEditWhenIdle(std::function<void()> action) {
    if (holds_ > 0 || carryingOut_ || !held_.empty()) {
        Hold(std::move(action));
        return;
    }
    action();
}

void CodeEditBox::CarryOutHeldInput() {
    // One at a time, in order, while the box is not busy again: a held paste can make it busy, and
    // what follows it waits for that paste.
    if (carryingOut_) return;
    carryingOut_ = true;
    while (!held_.empty() && holds_ == 0) {
        std::function<void()> action = std::move(held_.front());
        held_.pop_front();
        action();
    }
    carryingOut_ = false;
}

std::optional<QPoint> CodeEditBox::CaretNoticePoint() const {
    using S = QsciScintillaBase;
    QsciScintillaBase* e = Editor();
    if (!e || !e->isVisible()) return std::nullopt;
    const intptr_t caret = CodeEditCaret();
    const intptr_t line = SendScintilla(S::SCI_LINEFROMPOSITION, uintptr_t(caret));
    QPoint at(int(SendScintilla(S::SCI_POINTXFROMPOSITION, 0, caret)),
              int(SendScintilla(S::SCI_POINTYFROMPOSITION, 0, caret) + SendScintilla(S::SCI_TEXTHEIGHT, uintptr_t(line))));
    // A caret scrolled out of sight: the notice goes to the text area's top left instead.
    if (!e->viewport()->rect().contains(at)) at = QPoint(0, 0);
    return e->viewport()->mapToGlobal(at);
}

std::vector<CodeEditBox*> CodeEditBox::BoxesIn(QWidget* window) {
    std::vector<CodeEditBox*> boxes;
    if (!window) return boxes;
    for (QsciScintillaBase* e : window->findChildren<QsciScintillaBase*>())
        if (auto* w = dynamic_cast<CodeEditWidget*>(e); w && w->owner_) boxes.push_back(w->owner_);
    return boxes;
}
