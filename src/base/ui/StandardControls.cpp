#include "base/ui/StandardControls.h"

#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QTextDocument>
#include <QTimer>
#include <QValidator>
#include <algorithm>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>

#include "base/core/PlatformHooks.h"
#include "base/ui/PasteText.h"
#include "base/ui/QtText.h"
#include "text/FileNames.h"

// ---- EditBox -----------------------------------------------------------------------------------------

namespace {

// Keeps a one-line field's line breaks as the program's texts have them: a lone CR or LF, as text
// pasted or dropped from other programs carries it, becomes CR LF, as a multi-line box reads it. It
// sees every change (typing, pasting, dropping, text set by the program), and accepts every text.
class CrLfLineBreaks : public QValidator {
  public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override {
        if (!input.contains(QLatin1Char('\r')) && !input.contains(QLatin1Char('\n'))) return Acceptable;
        QString normalised;
        normalised.reserve(input.size() + 8);
        int caret = pos;
        for (qsizetype i = 0; i < input.size(); ++i) {
            const QChar c = input.at(i);
            const bool pair = c == QLatin1Char('\r') && i + 1 < input.size() && input.at(i + 1) == QLatin1Char('\n');
            if (pair) {
                normalised += QStringLiteral("\r\n");
                ++i;
            } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
                normalised += QStringLiteral("\r\n");
                if (i < pos) ++caret;  // one more unit before the caret
            } else {
                normalised += c;
            }
        }
        input = normalised;
        pos = caret;
        return Acceptable;
    }
};

// Holds a name while the field shows its form in messages (ShownName). Every change of the field's
// text (typing, deleting, undoing) is an edit of that form, carried into the name; the field then
// shows the new name's form. Text the program sets comes through Hold, and a paste through Paste.
class ShownNameForm : public QValidator {
  public:
    using QValidator::QValidator;
    const Text& Name() const { return name_; }
    // The name the program sets; returns what the field is to show.
    QString Hold(const Text& name) {
        name_ = name;
        shown_ = ShownName(name);
        return ToQString(shown_);
    }
    // The piece of the name that the field's selection shows: what a copy takes.
    Text SelectedName(const QLineEdit& edit) const {
        const size_t from = size_t(std::max(edit.selectionStart(), 0));
        return NamePartShownAt(name_, from, from + size_t(edit.selectedText().size()));
    }
    // Puts text from elsewhere in place of the selection (or at the caret), character for character,
    // through the field's own insert so that an undo can take it back.
    void Paste(QLineEdit& edit, const Text& text) {
        const size_t from = size_t(edit.hasSelectedText() ? edit.selectionStart() : edit.cursorPosition());
        const size_t to = from + size_t(edit.selectedText().size());
        size_t caret = 0;
        pasted_ = NameFromShownPaste(name_, from, to, text, &caret);
        pastedCaret_ = int(caret);
        edit.insert(ToQString(text));
        pasted_.reset();
    }
    State validate(QString& input, int& pos) const override {
        if (pasted_) {
            name_ = *std::exchange(pasted_, std::nullopt);
            shown_ = ShownName(name_);
            if (TextFromQString(input) != shown_) {
                input = ToQString(shown_);
                pos = pastedCaret_;
            }
            return Acceptable;
        }
        const Text edited = TextFromQString(input);
        if (edited == shown_) return Acceptable;
        size_t caret = size_t(std::max(pos, 0));
        name_ = NameFromShownEdit(name_, edited, &caret);
        shown_ = ShownName(name_);
        if (shown_ != edited) {
            input = ToQString(shown_);
            pos = int(caret);
        }
        return Acceptable;
    }

  private:
    mutable Text name_, shown_;
    mutable std::optional<Text> pasted_;
    int pastedCaret_ = 0;
};

ShownNameForm* NameFormOf(const QLineEdit* edit) {
    // The field owns its validator but hands it out as const.
    return edit ? dynamic_cast<ShownNameForm*>(const_cast<QValidator*>(edit->validator())) : nullptr;
}

void PutOnClipboard(const Text& text, QClipboard::Mode mode = QClipboard::Clipboard) {
    const auto hooks = CurrentPlatformHooks();
    if (mode == QClipboard::Clipboard && hooks && hooks->setClipboardText) {
        hooks->setClipboardText(text);
    } else if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->setText(ToQString(text), mode);
    }
}

// The edit fields take a paste from the program's clipboard reading: a clipboard without text leaves
// the field and its selection as they were, and a notice under the field says why, where Qt's own
// paste would put an empty text in place of the selection.
template <class Field>
class PasteGuardedField : public Field {
  public:
    using Field::Field;

  protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (ShownNameForm* form = NameForm()) {
            // A box that shows a name copies the name itself, never its shown form.
            if (e->matches(QKeySequence::Copy) || e->matches(QKeySequence::Cut)) {
                e->accept();
                CopyName(*form, e->matches(QKeySequence::Cut));
                return;
            }
        }
        if (!e->matches(QKeySequence::Paste) || this->isReadOnly()) {
            Field::keyPressEvent(e);
            if constexpr (std::is_same_v<Field, QLineEdit>) KeepSelectionExact();
            return;
        }
        e->accept();
        Paste();
    }
    // The toolkit's menu, but for its paste item: the toolkit reads the clipboard's whole text (with
    // no bound on its size or time) merely to enable that item, and pastes through its own reading.
    // Here the item is enabled when text is offered, unread, and pastes as Ctrl+V does; a box that
    // shows a name copies and cuts the name itself.
    void contextMenuEvent(QContextMenuEvent* e) override {
        constexpr bool line = std::is_same_v<Field, QLineEdit>;
        const char* context = line ? "QLineEdit" : "QWidgetTextControl";
        auto* menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        const bool writable = !this->isReadOnly(), selected = HasSelection();
        const auto add = [&](const char* caption, QKeySequence::StandardKey key, bool enabled, auto act) {
            QAction* action = menu->addAction(QCoreApplication::translate(context, caption) + QLatin1Char('\t') +
                                              QKeySequence(key).toString(QKeySequence::NativeText));
            action->setEnabled(enabled);
            QObject::connect(action, &QAction::triggered, this, act);
        };
        if constexpr (line) {
            add("&Undo", QKeySequence::Undo, writable && this->isUndoAvailable(), [this] { this->undo(); });
            add("&Redo", QKeySequence::Redo, writable && this->isRedoAvailable(), [this] { this->redo(); });
        } else {
            QTextDocument* document = this->document();
            add("&Undo", QKeySequence::Undo, writable && document->isUndoAvailable(), [this] { this->undo(); });
            add("&Redo", QKeySequence::Redo, writable && document->isRedoAvailable(), [this] { this->redo(); });
        }
        menu->addSeparator();
        add("Cu&t", QKeySequence::Cut, writable && selected, [this] { CopyOrCut(true); });
        add("&Copy", QKeySequence::Copy, selected, [this] { CopyOrCut(false); });
        // After the menu has gone: a large text is waited for while messages are handled.
        add("&Paste", QKeySequence::Paste, writable && ClipboardOffersText(this),
            [this] { QMetaObject::invokeMethod(this, [this] { Paste(); }, Qt::QueuedConnection); });
        add("Delete", QKeySequence::Delete, writable && selected, [this] {
            if constexpr (line)
                this->del();
            else
                this->textCursor().removeSelectedText();
        });
        menu->addSeparator();
        add("Select All", QKeySequence::SelectAll, !IsEmpty(), [this] { this->selectAll(); });
        menu->popup(e->globalPos());
        e->accept();
    }
    // A middle click pastes the primary selection as any paste does (the toolkit's own paste would
    // hold the window until another program's selection came, however large, with no way to stop).
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::MiddleButton && PastesSelection()) {
            e->accept();
            if (this->isReadOnly()) return;
            PlaceCaretAt(e->position().toPoint());
            if (std::optional<Text> text = TextToPaste(this, true, {}, e->globalPosition().toPoint())) Insert(*text);
            return;
        }
        Field::mousePressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::MiddleButton && PastesSelection()) {
            e->accept();
            return;
        }
        Field::mouseReleaseEvent(e);
        if constexpr (std::is_same_v<Field, QLineEdit>) KeepSelectionExact();
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        Field::mouseDoubleClickEvent(e);
        if constexpr (std::is_same_v<Field, QLineEdit>) KeepSelectionExact();
    }
    // Dropped text is pasted where it falls; a text from another program is read as a paste's is
    // (DroppedText: the toolkit's own read would hold the window), and copied, never moved. A drag
    // within a field that shows no name moves its text as the toolkit does.
    void dropEvent(QDropEvent* e) override {
        const QMimeData* data = e->mimeData();
        if (!data || !data->hasText() || this->isReadOnly() || (!NameForm() && e->source())) {
            Field::dropEvent(e);
            return;
        }
        e->setDropAction(Qt::CopyAction);
        e->accept();
        PlaceCaretAt(e->position().toPoint());
        const QPoint at = this->mapToGlobal(e->position().toPoint());
        if (std::optional<Text> text = DroppedText(this, data, !e->source(), at, kLineBoxPasteUnits)) Insert(*text);
        this->setFocus(Qt::MouseFocusReason);
    }

  private:
    void Paste() {
        if (this->isReadOnly()) return;
        if (std::optional<Text> text = TextToPaste(this)) Insert(*text);
    }
    bool PastesSelection() const {
        const QClipboard* clipboard = QGuiApplication::clipboard();
        return clipboard && clipboard->supportsSelection() && (NameForm() || !this->isReadOnly());
    }
    // The caret at a point of the field (of its viewport for a text field), nothing selected.
    void PlaceCaretAt(QPoint at) {
        if constexpr (std::is_same_v<Field, QLineEdit>) {
            this->deselect();
            this->setCursorPosition(this->cursorPositionAt(at));
        } else {
            this->setTextCursor(this->cursorForPosition(at));
        }
    }
    void CopyOrCut(bool cut) {
        if (ShownNameForm* form = NameForm())
            CopyName(*form, cut);
        else if (cut)
            this->cut();
        else
            this->copy();
    }
    bool HasSelection() const {
        if constexpr (std::is_same_v<Field, QLineEdit>)
            return this->hasSelectedText();
        else
            return this->textCursor().hasSelection();
    }
    bool IsEmpty() const {
        if constexpr (std::is_same_v<Field, QLineEdit>)
            return this->text().isEmpty();
        else
            return this->document()->isEmpty();
    }
    ShownNameForm* NameForm() const {
        if constexpr (std::is_same_v<Field, QLineEdit>)
            return NameFormOf(this);
        else
            return nullptr;
    }
    void CopyName(ShownNameForm& form, bool cut) {
        if constexpr (std::is_same_v<Field, QLineEdit>) {
            if (!this->hasSelectedText() || this->echoMode() != QLineEdit::Normal) return;
            PutOnClipboard(form.SelectedName(*this));
            if (cut && !this->isReadOnly()) this->del();
        }
    }
    // On a desktop with a primary selection, what the field selects goes there as the name's part,
    // in place of the shown text the field itself put there.
    void KeepSelectionExact() {
        if constexpr (std::is_same_v<Field, QLineEdit>) {
            const ShownNameForm* form = NameForm();
            QClipboard* clipboard = QGuiApplication::clipboard();
            if (form && clipboard && clipboard->supportsSelection() && this->hasSelectedText() &&
                this->echoMode() == QLineEdit::Normal)
                PutOnClipboard(form->SelectedName(*this), QClipboard::Selection);
        }
    }
    void Insert(const Text& text) {
        if constexpr (std::is_same_v<Field, QLineEdit>) {
            if (ShownNameForm* form = NameForm())
                form->Paste(*this, text);
            else
                this->insert(ToQString(text));
        } else {
            this->insertPlainText(ToQString(text));
        }
    }
};

// A one-line field's validator: a name's form, or the program's line breaks.
QValidator* NewTextForm(bool holdsName, QLineEdit* edit) {
    if (holdsName) return new ShownNameForm(edit);
    return new CrLfLineBreaks(edit);
}

}  // namespace

QWidget* EditBox::MakeWindow(QWidget* parent) {
    if (multiLine_) {
        auto* edit = new PasteGuardedField<QPlainTextEdit>(parent);
        edit->setReadOnly(readOnly_);
        edit->setPlaceholderText(ToQString(cueText_));
        edit->setVerticalScrollBarPolicy(verticalScrollBar_ ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        edit->setTabChangesFocus(true);
        QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [this, edit] { OnWidgetTextChanged(edit); });
        return edit;
    }
    auto* edit = new PasteGuardedField<QLineEdit>(parent);
    // The field's own limit (32767) would cut long lists short.
    edit->setMaxLength(std::numeric_limits<int>::max());
    edit->setReadOnly(readOnly_);
    edit->setPlaceholderText(ToQString(cueText_));
    if (centred_) edit->setAlignment(Qt::AlignCenter);
    edit->setValidator(NewTextForm(holdsName_, edit));
    QObject::connect(edit, &QLineEdit::textChanged, edit, [this, edit] { OnWidgetTextChanged(edit); });
    return edit;
}

void EditBox::OnWidgetTextChanged(const QWidget* edit) {
    // Only while this object still owns the field.
    if (Window() != edit) return;
    const bool edited = !settingText_;
    const QPointer<const QWidget> alive = edit;
    TextChanged.Fire(*this);
    if (edited && alive && Window() == edit) TextEdited.Fire(*this);
}

Text EditBox::ControlGetText() const {
    if (auto* edit = qobject_cast<QLineEdit*>(Window())) {
        if (const ShownNameForm* form = NameFormOf(edit)) return form->Name();
        return TextFromQString(edit->text());
    }
    if (auto* edit = qobject_cast<QPlainTextEdit*>(Window())) {
        // The widget keeps LF line ends; the program's texts use CR LF.
        QString text = edit->toPlainText();
        text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        return TextFromQString(text);
    }
    return Control::ControlGetText();
}

void EditBox::ControlSetText(const Text& text) {
    Control::ControlSetText(text);
    const QScopedValueRollback<bool> quiet(settingText_, true);
    if (auto* edit = qobject_cast<QLineEdit*>(Window())) {
        ShownNameForm* form = NameFormOf(edit);
        edit->setText(form ? form->Hold(text) : ToQString(text));
        // A text too long for the box shows its beginning, not its end.
        edit->setCursorPosition(0);
    }
    if (auto* edit = qobject_cast<QPlainTextEdit*>(Window())) {
        QString plain = ToQString(text);
        plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        plain.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        edit->setPlainText(plain);
    }
}

void EditBox::EditSetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    if (auto* edit = qobject_cast<QLineEdit*>(Window())) edit->setReadOnly(readOnly);
    if (auto* edit = qobject_cast<QPlainTextEdit*>(Window())) edit->setReadOnly(readOnly);
}

void EditBox::EditSelectAll() {
    if (auto* edit = qobject_cast<QLineEdit*>(Window())) edit->selectAll();
    if (auto* edit = qobject_cast<QPlainTextEdit*>(Window())) edit->selectAll();
}

void EditBox::EditSetHoldsName(bool holds) {
    auto* edit = qobject_cast<QLineEdit*>(Window());
    if (!edit || holds == holdsName_) {
        holdsName_ = holds;
        return;
    }
    const Text text = ControlGetText();
    holdsName_ = holds;
    const QValidator* old = edit->validator();
    edit->setValidator(NewTextForm(holds, edit));
    delete old;
    // The text is set again, as the new form takes text.
    ControlSetText(text);
}

void EditBox::EditSetCentred(bool centred) {
    centred_ = centred;
    if (auto* edit = qobject_cast<QLineEdit*>(Window()))
        edit->setAlignment(centred ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
}

void EditBox::EditSetCueText(const Text& cue) {
    cueText_ = cue;
    if (auto* edit = qobject_cast<QLineEdit*>(Window())) edit->setPlaceholderText(ToQString(cue));
    if (auto* edit = qobject_cast<QPlainTextEdit*>(Window())) edit->setPlaceholderText(ToQString(cue));
}

void EditBox::EditReplaceSelection(const Text& text) {
    const QScopedValueRollback<bool> quiet(settingText_, true);
    if (auto* edit = qobject_cast<QLineEdit*>(Window())) edit->insert(ToQString(text));
    if (auto* edit = qobject_cast<QPlainTextEdit*>(Window())) {
        QString plain = ToQString(text);
        plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        edit->insertPlainText(plain);
    }
}

// ---- Label -------------------------------------------------------------------------------------------

QWidget* Label::MakeWindow(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

void Label::OnWindowCreated() {
    ApplyLook();
}

namespace {
QColor QColourFromBgr(int32_t colour) {
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}
}  // namespace

void Label::LabelSetColours(int32_t text, int32_t background) {
    textColour_ = text;
    backColour_ = background;
    ApplyLook();
}

void Label::LabelSetWordWrap(bool wrap) {
    wordWrap_ = wrap;
    ApplyLook();
}

void Label::ApplyLook() {
    auto* label = qobject_cast<QLabel*>(Window());
    if (!label) return;
    QPalette p = label->palette();
    if (textColour_ != -1) p.setColor(QPalette::WindowText, QColourFromBgr(textColour_));
    if (backColour_ != -1) p.setColor(QPalette::Window, QColourFromBgr(backColour_));
    label->setAutoFillBackground(backColour_ != -1);
    label->setPalette(p);
    label->setWordWrap(wordWrap_);
    label->update();
}

Text Label::ControlGetText() const {
    if (auto* label = qobject_cast<QLabel*>(Window())) return TextFromQString(label->text());
    return Control::ControlGetText();
}

void Label::ControlSetText(const Text& text) {
    Control::ControlSetText(text);
    if (auto* label = qobject_cast<QLabel*>(Window())) label->setText(ToQString(text));
}

// ---- CheckBox ----------------------------------------------------------------------------------------

QWidget* CheckBox::MakeWindow(QWidget* parent) {
    auto* box = new QCheckBox(parent);
    QObject::connect(box, &QCheckBox::clicked, box, [this, box] {
        if (Window() == box) Clicked.Fire(*this);
    });
    return box;
}

Text CheckBox::ControlGetText() const {
    if (auto* box = qobject_cast<QCheckBox*>(Window())) return TextFromQString(box->text());
    return Control::ControlGetText();
}

void CheckBox::ControlSetText(const Text& text) {
    Control::ControlSetText(text);
    if (auto* box = qobject_cast<QCheckBox*>(Window())) box->setText(ToQString(text));
}

void CheckBox::CheckBoxSetChecked(bool checked) {
    if (auto* box = qobject_cast<QCheckBox*>(Window())) box->setChecked(checked);
}

int32_t CheckBox::CheckBoxGetChecked() const {
    auto* box = qobject_cast<QCheckBox*>(Window());
    return box && box->isChecked() ? 1 : 0;
}

// ---- RadioButton -------------------------------------------------------------------------------------

QWidget* RadioButton::MakeWindow(QWidget* parent) {
    // Qt's auto-exclusive radio buttons already form one choice per parent widget.
    auto* radio = new QRadioButton(parent);
    QObject::connect(radio, &QRadioButton::clicked, radio, [this, radio] {
        if (Window() == radio) Clicked.Fire(*this);
    });
    return radio;
}

Text RadioButton::ControlGetText() const {
    if (auto* radio = qobject_cast<QRadioButton*>(Window())) return TextFromQString(radio->text());
    return Control::ControlGetText();
}

void RadioButton::ControlSetText(const Text& text) {
    Control::ControlSetText(text);
    if (auto* radio = qobject_cast<QRadioButton*>(Window())) radio->setText(ToQString(text));
}

void RadioButton::RadioSetChecked(bool checked) {
    auto* radio = qobject_cast<QRadioButton*>(Window());
    if (!radio) return;
    if (checked) {
        radio->setChecked(true);
    } else if (radio->isChecked()) {
        // An auto-exclusive button refuses to uncheck itself; let go of the exclusivity for the step.
        radio->setAutoExclusive(false);
        radio->setChecked(false);
        radio->setAutoExclusive(true);
    }
}

int32_t RadioButton::RadioGetChecked() const {
    auto* radio = qobject_cast<QRadioButton*>(Window());
    return radio && radio->isChecked() ? 1 : 0;
}

// ---- ShapeBox ----------------------------------------------------------------------------------------

namespace {
class ShapeFrame : public QFrame {
  public:
    explicit ShapeFrame(QWidget* parent) : QFrame(parent) { setFrameShape(QFrame::NoFrame); }
    int32_t background = -1;
    int32_t line = 0;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (background != -1) p.fillRect(rect(), QColourFromBgr(background));
        p.setPen(QColourFromBgr(line));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};
}  // namespace

QWidget* ShapeBox::MakeWindow(QWidget* parent) {
    auto* w = new ShapeFrame(parent);
    w->background = background_;
    w->line = line_;
    return w;
}

void ShapeBox::ShapeSetColours(int32_t background, int32_t line) {
    background_ = background;
    line_ = line;
    if (auto* w = static_cast<ShapeFrame*>(Window())) {
        w->background = background;
        w->line = line;
        w->update();
    }
}

// ---- PictureBox --------------------------------------------------------------------------------------

namespace {
class PictureWidget : public QWidget {
  public:
    explicit PictureWidget(QWidget* parent) : QWidget(parent) {}
    QImage image;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.drawImage(0, 0, image);
    }
};
}  // namespace

QWidget* PictureBox::MakeWindow(QWidget* parent) {
    auto* w = new PictureWidget(parent);
    w->image = image_;
    return w;
}

void PictureBox::PictureBoxSetImage(const QImage& image) {
    image_ = image;
    if (auto* w = static_cast<PictureWidget*>(Window())) {
        w->image = image;
        w->update();
    }
}

// ---- Timer -------------------------------------------------------------------------------------------

Timer::Timer(const Timer& other) : Object<Timer>(other) {
    TimerSetInterval(other.interval_);
}

Timer& Timer::operator=(const Timer& other) {
    if (this != &other) {
        ObjectBase::operator=(other);
        TimerSetInterval(other.interval_);
    }
    return *this;
}

Timer::Timer() = default;
Timer::~Timer() = default;

void Timer::TimerSetInterval(int32_t milliseconds) {
    interval_ = std::max(0, milliseconds);
    if (interval_ == 0) {
        if (timer_) timer_->stop();
        return;
    }
    if (!timer_) {
        timer_ = std::make_unique<QTimer>();
        QObject::connect(timer_.get(), &QTimer::timeout, [this] { Tick.Fire(*this); });
    }
    timer_->start(interval_);
}
