// The editor widget: what the user does with the editor goes to its box first. Pasting goes through
// the box, so that an overlong pasted line keeps its rest aside as a set text does; while the box is
// busy, input waits until it is done; while its text holds a line shown in part, the box lets the
// editor make the changes that reach no hidden rest and refuses the others before the editor sees
// them (the editor, read-only then, refuses anything else that comes another way); undo and redo are
// the box's; Ctrl with the wheel zooms. Also the editor's reports to assistive tools, made only while
// one listens.
#include "views/CodeEditWidget.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

#include "base/ui/QtText.h"
#include "base/ui/Utf8TextData.h"
#include "views/CodeEditBox.h"
#include "views/CodeEditKeys.h"

CodeEditWidget::~CodeEditWidget() {
    if (owner_) owner_->ForgetHeldInput();
}

void CodeEditWidget::Replay(const std::shared_ptr<QEvent>& event) {
    QCoreApplication::sendEvent(this, event.get());
}

bool CodeEditWidget::CopySelection() {
    if (!owner_ || SendScintilla(SCI_GETSELECTIONS) != 1 || SendScintilla(SCI_SELECTIONISRECTANGLE) != 0) return false;
    const intptr_t from = SendScintilla(SCI_GETSELECTIONSTART), to = SendScintilla(SCI_GETSELECTIONEND);
    if (from >= to) return false;
    QApplication::clipboard()->setMimeData(new Utf8TextData(owner_->TextBytesIn(from, to)));
    return true;
}

void CodeEditWidget::keyPressEvent(QKeyEvent* e) {
    if (HoldEvent(e)) return;
    LayOutAnew();
    if (!owner_) {
        QsciScintillaBase::keyPressEvent(e);
        return;
    }
    const CodeEditKey* key = CodeEditKeyOf(*e);
    const uint32_t command = key ? key->command : 0;
    const KeyEffect effect = CodeEditKeyEffect(command);
    if (e->matches(QKeySequence::Paste) || effect == KeyEffect::Paste) {
        owner_->CodeEditCommand(4);
        e->accept();
        return;
    }
    if (e->matches(QKeySequence::Copy) || command == SCI_COPY) {
        owner_->CodeEditCommand(3);
        e->accept();
        return;
    }
    if (effect == KeyEffect::Undo || effect == KeyEffect::Redo) {
        if (effect == KeyEffect::Undo)
            owner_->CodeEditUndo();
        else
            owner_->CodeEditRedo();
        e->accept();
        return;
    }
    // A key of the number pad with a binding of its own (the editor would run its twin's).
    if (key && key->keypad) {
        SendScintilla(command);
        e->accept();
        return;
    }
    const bool types = CodeEditKeyTypes(*e);
    // The editor types a key's text only when its first code unit is a character: a character
    // outside the Basic Multilingual Plane (an emoji a keyboard layout or a tool types) goes in as an
    // input method's text does.
    const bool typedHere = types && e->text()[0].isSurrogate();
    const auto act = [&] {
        if (!typedHere) {
            QsciScintillaBase::keyPressEvent(e);
            return;
        }
        QInputMethodEvent typed;
        typed.setCommitString(e->text());
        QsciScintillaBase::inputMethodEvent(&typed);
        e->accept();
    };
    // Keys that leave the text as it is, and every key of a box without rests, go to the editor.
    if (owner_->rests_.empty() || owner_->readOnly_ || (effect == KeyEffect::None && !types)) {
        act();
        return;
    }
    // A text with a line shown in part: the change goes through where it reaches no hidden rest (or
    // replaces the whole text), else it is refused whole.
    owner_->RunEdit(act, [&] {
        return types ? owner_->ReachOfTyping(intptr_t(e->text().toUcs4().size())) : owner_->ReachOfCommand(command);
    });
    e->accept();
}

void CodeEditWidget::inputMethodEvent(QInputMethodEvent* e) {
    if (HoldEvent(e)) return;
    LayOutAnew();
    if (!owner_ || owner_->rests_.empty() || owner_->readOnly_) {
        QsciScintillaBase::inputMethodEvent(e);
        return;
    }
    // An input method's text, or the end of one being composed, goes through where it reaches no
    // hidden rest (or replaces the whole text), else it is refused whole.
    const QString text = e->commitString().isEmpty() ? e->preeditString() : e->commitString();
    owner_->RunEdit([&] { QsciScintillaBase::inputMethodEvent(e); },
                    [&] { return owner_->ReachOfTyping(intptr_t(text.toUcs4().size())); });
    e->accept();
}

void CodeEditWidget::wheelEvent(QWheelEvent* e) {
    // Ctrl with the wheel zooms, a step for each notch (a fine wheel's steps add up to one).
    if (!(e->modifiers() & Qt::ControlModifier)) {
        QsciScintillaBase::wheelEvent(e);
        return;
    }
    zoomWheel_ += e->angleDelta().y();
    for (; zoomWheel_ >= 120; zoomWheel_ -= 120) SendScintilla(SCI_ZOOMIN);
    for (; zoomWheel_ <= -120; zoomWheel_ += 120) SendScintilla(SCI_ZOOMOUT);
    e->accept();
}

void CodeEditWidget::mousePressEvent(QMouseEvent* e) {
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

void CodeEditWidget::mouseMoveEvent(QMouseEvent* e) {
    if (!IgnoredWhileBusy(e)) QsciScintillaBase::mouseMoveEvent(e);
}

void CodeEditWidget::mouseReleaseEvent(QMouseEvent* e) {
    if (!IgnoredWhileBusy(e)) QsciScintillaBase::mouseReleaseEvent(e);
}

void CodeEditWidget::mouseDoubleClickEvent(QMouseEvent* e) {
    if (!IgnoredWhileBusy(e)) QsciScintillaBase::mouseDoubleClickEvent(e);
}

void CodeEditWidget::contextMenuEvent(QContextMenuEvent* e) {
    if (owner_ && owner_->ContextMenuRequested.Fire(*owner_, e->pos().x(), e->pos().y()) != 0) {
        e->accept();
        return;
    }
    QsciScintillaBase::contextMenuEvent(e);
}

void CodeEditWidget::dragEnterEvent(QDragEnterEvent* e) {
    // Nothing is dropped into a busy box.
    if (owner_ && owner_->CodeEditHoldsInput()) {
        e->ignore();
        return;
    }
    if (TakesFiles(e->mimeData())) {
        e->acceptProposedAction();
        return;
    }
    // The editor takes no drop while it is read-only. A text with a line shown in part takes text
    // from elsewhere as a paste at the drop point; text dragged within it (a move would cut what it
    // takes out of its line) it refuses as it refuses a key, and says why once as the drag comes in
    // (no drop follows a refused drag).
    QsciScintillaBase::dragEnterEvent(e);
    if (owner_ && !e->isAccepted() && !owner_->rests_.empty() && !owner_->readOnly_ && e->mimeData() &&
        e->mimeData()->hasText()) {
        if (e->source() != this)
            e->acceptProposedAction();
        else
            owner_->RefuseEdit(viewport()->mapToGlobal(e->position().toPoint()) + QPoint(0, 16));
    }
}

void CodeEditWidget::dragMoveEvent(QDragMoveEvent* e) {
    if (TakesFiles(e->mimeData())) {
        e->acceptProposedAction();
        return;
    }
    QsciScintillaBase::dragMoveEvent(e);
    if (owner_ && !e->isAccepted() && !owner_->rests_.empty() && !owner_->readOnly_ && e->source() != this &&
        e->mimeData() && e->mimeData()->hasText())
        e->acceptProposedAction();
}

void CodeEditWidget::dropEvent(QDropEvent* e) {
    if (TakesFiles(e->mimeData())) {
        TextArray paths;
        for (const QUrl& url : e->mimeData()->urls())
            if (url.isLocalFile()) paths.push_back(TextFromQString(url.toLocalFile()));
        e->acceptProposedAction();
        if (owner_ && !paths.empty()) owner_->FilesDropped.Fire(*owner_, paths);
        return;
    }
    if (!owner_ || !e->mimeData() || !e->mimeData()->hasText() || owner_->CodeEditIsReadOnly() ||
        (!owner_->rests_.empty() && e->source() == this)) {
        QsciScintillaBase::dropEvent(e);
        return;
    }
    // A text dropped from another program goes in as a paste does, read as a paste's text is (the
    // toolkit would hold the window until it all came, with no way to stop), copied from the other
    // program (never moved: a read that fails or is stopped loses nothing there).
    if (!e->source()) {
        QDragLeaveEvent leave;
        QsciScintillaBase::dragLeaveEvent(&leave);
        e->setDropAction(Qt::CopyAction);
        e->accept();
        const intptr_t at = SendScintilla(SCI_POSITIONFROMPOINT, uintptr_t(e->position().x()), long(e->position().y()));
        owner_->PasteFromClipboard(false, nullptr, false, at, false, e->mimeData());
        return;
    }
    Text text = owner_->WithBoxLineBreaks(TextFromQString(e->mimeData()->text()));
    // Text from another control goes in as a paste does, at the drop point, once the drop has ended
    // (its overlong lines keep their rest aside, a large one goes in slice by slice).
    if (e->source() != this) {
        QDragLeaveEvent leave;
        QsciScintillaBase::dragLeaveEvent(&leave);
        e->acceptProposedAction();
        const intptr_t at =
            SendScintilla(SCI_POSITIONFROMPOINT, uintptr_t(e->position().x()), long(e->position().y()));
        QTimer::singleShot(0, this, [this, at, text = std::move(text)]() mutable {
            if (!owner_) return;
            owner_->SendScintilla(SCI_SETEMPTYSELECTION, uintptr_t(std::min<intptr_t>(at, owner_->SendScintilla(SCI_GETLENGTH))));
            owner_->PasteText(std::move(text));
        });
        return;
    }
    // Text moved or copied within the box is refused as a paste is when the box would grow past its
    // limits; the refusal is told once the drop has ended.
    if (const CodeEditBox::Length past = owner_->LengthPastLimits(text, 0, 0)) {
        QDragLeaveEvent leave;
        QsciScintillaBase::dragLeaveEvent(&leave);
        e->ignore();
        owner_->ReportRefusalLater(past);
        return;
    }
    QsciScintillaBase::dropEvent(e);
}

QMimeData* CodeEditWidget::toMimeData(const QByteArray& text, bool rectangular) const {
    // A stream's text is held as the editor's UTF-8 and converted only when a program asks for it
    // (Utf8TextData); a rectangle's goes as the editor marks it.
    std::string whole;
    if (owner_) whole = owner_->WithRests(std::string_view(text.constData(), size_t(text.size())));
    if (rectangular)
        return whole.empty() ? QsciScintillaBase::toMimeData(text, true)
                             : QsciScintillaBase::toMimeData(QByteArray(whole.data(), qsizetype(whole.size())), true);
    return whole.empty() ? new Utf8TextData(text) : new Utf8TextData(std::move(whole));
}

void CodeEditWidget::resizeEvent(QResizeEvent* e) {
    QsciScintillaBase::resizeEvent(e);
    if (!owner_) return;
    owner_->ShowBusyNote();
    owner_->PlaceCaretNote();
}

bool CodeEditWidget::HoldEvent(QEvent* e) {
    if (!owner_ || !owner_->CodeEditHoldsInput()) return false;
    std::shared_ptr<QEvent> copy(e->clone());
    owner_->Hold([w = QPointer<CodeEditWidget>(this), copy] {
        if (w) w->Replay(copy);
    });
    e->accept();
    return true;
}

bool CodeEditWidget::ClickPlacesCaret(const QMouseEvent* e) const {
    return owner_->clicksPlaceCaret_ && owner_->held_.empty() && (e->buttons() | e->button()) == Qt::LeftButton;
}

bool CodeEditWidget::IgnoredWhileBusy(QMouseEvent* e) {
    if (!owner_ || !owner_->CodeEditHoldsInput() || ClickPlacesCaret(e)) return false;
    e->accept();
    return true;
}

bool CodeEditWidget::TakesFiles(const QMimeData* data) const {
    if (!owner_ || !owner_->acceptFiles_ || !data || !data->hasUrls()) return false;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) return true;
    return false;
}

// ---- reports for assistive tools -----------------------------------------------------------------

// The editor library reports every insertion and deletion, and every update of the view, to
// assistive tools with the character offset of the change or of the caret, counted from the start of
// the text each time: over a second per report in a text of 100 MB, so a key typed at its end held
// the window for seconds. Nobody reads these reports unless an assistive tool listens. Until one
// does, the editor reports no insertion or deletion (the box's own checks take the reports made
// before a change, which count nothing), and the editor's accessible object is a plain one that the
// library does not update.
namespace {

bool assistiveToolListening = false;

QAccessibleInterface* PlainEditorAccessible(const QString&, QObject* object) {
    if (assistiveToolListening || !dynamic_cast<CodeEditWidget*>(object)) return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::EditableText);
}

// Follows whether an assistive tool listens, and sets every editor's reports to match.
class AssistiveToolObserver : public QAccessible::ActivationObserver {
  public:
    void accessibilityActiveChanged(bool active) override {
        if (active == assistiveToolListening) return;
        assistiveToolListening = active;
        for (QWidget* w : QApplication::allWidgets()) {
            auto* editor = dynamic_cast<CodeEditWidget*>(w);
            if (!editor) continue;
            if (editor->owner_) editor->owner_->SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK,
                                                              uintptr_t(CodeEditBox::ChangeReportMask()));
            // The accessible object made for the other state goes; the next one asked for fits.
            if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(editor))
                QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
        }
    }
};

// Once, after the editor library has installed its own factory (it does so as its first editor is
// made): a factory installed later is asked first.
}  // namespace

bool AssistiveToolListening() {
    return assistiveToolListening;
}

void FollowAssistiveTools() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    assistiveToolListening = QAccessible::isActive();
    QAccessible::installFactory(PlainEditorAccessible);
    static AssistiveToolObserver observer;
    QAccessible::installActivationObserver(&observer);
}
