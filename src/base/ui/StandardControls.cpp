#include "base/ui/StandardControls.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>

#include "base/ui/QtText.h"

// ---- EditBox -----------------------------------------------------------------------------------------

QWidget* EditBox::MakeWindow(QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setReadOnly(readOnly_);
    QObject::connect(edit, &QLineEdit::textChanged, edit, [this, edit] {
        // Only while this object still owns the field.
        if (Window() == edit) TextChanged.Fire(*this);
    });
    return edit;
}

Text EditBox::ControlGetText() const {
    if (auto* edit = qobject_cast<QLineEdit*>(Window())) return TextFromQString(edit->text());
    return Control::ControlGetText();
}

void EditBox::ControlSetText(const Text& text) {
    Control::ControlSetText(text);
    if (auto* edit = qobject_cast<QLineEdit*>(Window())) edit->setText(ToQString(text));
}

void EditBox::EditSetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    if (auto* edit = qobject_cast<QLineEdit*>(Window())) edit->setReadOnly(readOnly);
}

void EditBox::EditSelectAll() {
    if (auto* edit = qobject_cast<QLineEdit*>(Window())) edit->selectAll();
}

// ---- Label -------------------------------------------------------------------------------------------

QWidget* Label::MakeWindow(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

Text Label::ControlGetText() const {
    if (auto* label = qobject_cast<QLabel*>(Window())) return TextFromQString(label->text());
    return Control::ControlGetText();
}

void Label::ControlSetText(const Text& text) {
    Control::ControlSetText(text);
    if (auto* label = qobject_cast<QLabel*>(Window())) label->setText(ToQString(text));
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
