// CodeEditWidget: the editor widget of a CodeEditBox (QScintilla's QsciScintillaBase), which hands
// the box what the user does with it: keys and input methods (held while the box is busy), clicks,
// the right-click menu, drags and drops, and the text a copy or a drag takes. Only the box's files
// include this header.
#pragma once

#include <Qsci/qsciscintillabase.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QUrl>
#include <memory>

#include "base/ui/QtText.h"
#include "base/ui/Utf8TextData.h"
#include "views/CodeEditBox.h"

// The editor widget: reports right clicks and file drops to its control.
class CodeEditWidget : public QsciScintillaBase {
  public:
    CodeEditWidget(QWidget* parent, CodeEditBox* owner) : QsciScintillaBase(parent), owner_(owner) {}
    // Whatever the box held for this editor goes with it.
    ~CodeEditWidget() override {
        if (owner_) owner_->ForgetHeldInput();
    }
    CodeEditBox* owner_;

    // Carries out a held event as if it came now (the box is no longer busy then).
    void Replay(const std::shared_ptr<QEvent>& event) { QCoreApplication::sendEvent(this, event.get()); }

    // Copies the selection, the rests kept aside within it included, to the clipboard as the
    // editor's bytes (Utf8TextData): one copy of them, where the editor's own copy makes several and
    // converts them all. False for a selection of several parts or a rectangle (the editor copies
    // those itself) and an empty one.
    bool CopySelection() {
        if (!owner_ || SendScintilla(SCI_GETSELECTIONS) != 1 || SendScintilla(SCI_SELECTIONISRECTANGLE) != 0)
            return false;
        const intptr_t from = SendScintilla(SCI_GETSELECTIONSTART), to = SendScintilla(SCI_GETSELECTIONEND);
        if (from >= to) return false;
        QApplication::clipboard()->setMimeData(new Utf8TextData(owner_->TextBytesIn(from, to)));
        return true;
    }

  protected:
    // Pasting goes through the box, so that an overlong pasted line shows only its start as a set
    // text does, before the editor lays the line out to show the caret after it. While the box is
    // busy, keys wait until it is done.
    void keyPressEvent(QKeyEvent* e) override {
        if (HoldEvent(e)) return;
        if (owner_ && e->matches(QKeySequence::Paste)) {
            owner_->CodeEditCommand(4);
            e->accept();
            return;
        }
        if (owner_ && e->matches(QKeySequence::Copy)) {
            owner_->CodeEditCommand(3);
            e->accept();
            return;
        }
        QsciScintillaBase::keyPressEvent(e);
    }
    void inputMethodEvent(QInputMethodEvent* e) override {
        if (HoldEvent(e)) return;
        QsciScintillaBase::inputMethodEvent(e);
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (IgnoredWhileBusy(e)) {
            // A busy box takes the focus, so that the keys that follow wait in it.
            setFocus(Qt::MouseFocusReason);
            return;
        }
        QClipboard* clipboard = QApplication::clipboard();
        if (owner_ && e->button() == Qt::MiddleButton && clipboard->supportsSelection()) {
            if (!owner_->CodeEditIsReadOnly()) {
                const intptr_t at = owner_->SendScintilla(SCI_POSITIONFROMPOINT, uintptr_t(e->position().x()),
                                                          intptr_t(e->position().y()));
                owner_->PasteFromClipboard(false, nullptr, true, at);
            }
            e->accept();
            return;
        }
        QsciScintillaBase::mousePressEvent(e);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (!IgnoredWhileBusy(e)) QsciScintillaBase::mouseMoveEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (!IgnoredWhileBusy(e)) QsciScintillaBase::mouseReleaseEvent(e);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (!IgnoredWhileBusy(e)) QsciScintillaBase::mouseDoubleClickEvent(e);
    }
    void contextMenuEvent(QContextMenuEvent* e) override {
        if (owner_ && owner_->ContextMenuRequested.Fire(*owner_, e->pos().x(), e->pos().y()) != 0) {
            e->accept();
            return;
        }
        QsciScintillaBase::contextMenuEvent(e);
    }
    void dragEnterEvent(QDragEnterEvent* e) override {
        // Nothing is dropped into a busy box.
        if (owner_ && owner_->CodeEditHoldsInput()) {
            e->ignore();
            return;
        }
        if (TakesFiles(e->mimeData())) {
            e->acceptProposedAction();
            return;
        }
        QsciScintillaBase::dragEnterEvent(e);
    }
    void dragMoveEvent(QDragMoveEvent* e) override {
        if (TakesFiles(e->mimeData())) {
            e->acceptProposedAction();
            return;
        }
        QsciScintillaBase::dragMoveEvent(e);
    }
    void dropEvent(QDropEvent* e) override {
        if (!TakesFiles(e->mimeData())) {
            // A text dropped from another program goes in as a paste does, read as a paste's text is
            // (the toolkit would hold the window until it all came, with no way to stop), copied from
            // the other program (never moved: a read that fails or is stopped loses nothing there).
            if (owner_ && !e->source() && e->mimeData() && e->mimeData()->hasText()) {
                QDragLeaveEvent leave;
                QsciScintillaBase::dragLeaveEvent(&leave);
                e->setDropAction(Qt::CopyAction);
                e->accept();
                const intptr_t at = owner_->SendScintilla(SCI_POSITIONFROMPOINT, uintptr_t(e->position().x()),
                                                          intptr_t(e->position().y()));
                owner_->PasteFromClipboard(false, nullptr, false, at, false, e->mimeData());
                return;
            }
            // Dropped text is refused as a paste is when the box would grow past its limits; the
            // refusal is told once the drop has ended.
            if (owner_ && e->mimeData() && e->mimeData()->hasText()) {
                const Text text = owner_->WithBoxLineBreaks(TextFromQString(e->mimeData()->text()));
                if (const CodeEditBox::Length past = owner_->LengthPastLimits(text, 0, 0)) {
                    QDragLeaveEvent leave;
                    QsciScintillaBase::dragLeaveEvent(&leave);
                    e->ignore();
                    owner_->ReportRefusalLater(past);
                    return;
                }
            }
            QsciScintillaBase::dropEvent(e);
            return;
        }
        TextArray paths;
        for (const QUrl& url : e->mimeData()->urls())
            if (url.isLocalFile()) paths.push_back(TextFromQString(url.toLocalFile()));
        e->acceptProposedAction();
        if (owner_ && !paths.empty()) owner_->FilesDropped.Fire(*owner_, paths);
    }

    // A copied or dragged selection carries the rests kept aside within it. Its text is held as the
    // editor's UTF-8 and converted only when a program asks for it (Utf8TextData).
    QMimeData* toMimeData(const QByteArray& text, bool rectangular) const override {
        if (rectangular) return QsciScintillaBase::toMimeData(text, rectangular);
        if (owner_ && !owner_->rests_.empty() && owner_->SendScintilla(SCI_GETSELECTIONS) == 1) {
            const intptr_t from = owner_->SendScintilla(SCI_GETSELECTIONSTART);
            const intptr_t to = owner_->SendScintilla(SCI_GETSELECTIONEND);
            if (owner_->RestsExtraIn(from, to).bytes > 0) return new Utf8TextData(owner_->TextBytesIn(from, to));
        }
        return new Utf8TextData(text);
    }

    void resizeEvent(QResizeEvent* e) override {
        QsciScintillaBase::resizeEvent(e);
        if (owner_) owner_->ShowBusyNote();
    }

  private:
    // Keeps the event for later while the box is busy; true when kept.
    bool HoldEvent(QEvent* e) {
        if (!owner_ || !owner_->CodeEditHoldsInput()) return false;
        std::shared_ptr<QEvent> copy(e->clone());
        owner_->Hold([w = QPointer<CodeEditWidget>(this), copy] {
            if (w) w->Replay(copy);
        });
        e->accept();
        return true;
    }
    // While a saved text loads (it only grows at its end), a left click places the caret as usual,
    // until a key waits: the click would otherwise come before that key.
    bool ClickPlacesCaret(const QMouseEvent* e) const {
        return owner_->clicksPlaceCaret_ && owner_->held_.empty() &&
               (e->buttons() | e->button()) == Qt::LeftButton;
    }
    // A mouse event the busy box takes no action on (accepted, so that it goes no further).
    bool IgnoredWhileBusy(QMouseEvent* e) {
        if (!owner_ || !owner_->CodeEditHoldsInput() || ClickPlacesCaret(e)) return false;
        e->accept();
        return true;
    }
    bool TakesFiles(const QMimeData* data) const {
        if (!owner_ || !owner_->acceptFiles_ || !data || !data->hasUrls()) return false;
        for (const QUrl& url : data->urls())
            if (url.isLocalFile()) return true;
        return false;
    }
};

// Whether an assistive tool listens: the editor then reports every change to it (see CodeEditWidget.cpp).
bool AssistiveToolListening();
// Follows whether an assistive tool listens, from the first editor on.
void FollowAssistiveTools();
