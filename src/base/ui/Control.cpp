#include "base/ui/Control.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QWheelEvent>
#include <vector>

#include "base/core/MessageBox.h"
#include "base/ui/Fonts.h"
#include "base/ui/QtText.h"
#include "base/ui/WidgetDeletion.h"

namespace {
const char* const kIdProperty = "zt_control_id";

// The widgets whose events are being handed to their objects right now, innermost last (UI thread
// only). The list lives outside the filters: a handler may destroy an ancestor of the widget, and with
// it the widget's filter, so nothing of a filter may be touched once its handler has run.
std::vector<QPointer<QObject>>& WidgetsInEvent() {
    static std::vector<QPointer<QObject>> widgets;
    return widgets;
}

// Whether w, or a widget inside it, is in the middle of an event.
bool EventUnderway(const QObject* w) {
    for (const QPointer<QObject>& p : WidgetsInEvent())
        for (const QObject* o = p.data(); o; o = o->parent())
            if (o == w) return true;
    return false;
}

// Widgets whose deferred deletion came while an event of theirs, or of a widget inside them, was
// being delivered (a handler that pumps messages runs the deletion of a window closed meanwhile):
// they are deleted once those events are over.
std::vector<QPointer<QObject>>& DeletionsHeld() {
    static std::vector<QPointer<QObject>> widgets;
    return widgets;
}

// Asks again for the deletion of each held widget that no event is being delivered to any more. The
// deletion runs at the next turn of an event loop outside the events that were underway.
void ReleaseHeldDeletions() {
    std::vector<QPointer<QObject>>& held = DeletionsHeld();
    for (size_t i = 0; i < held.size();) {
        QObject* o = held[i].data();
        if (o && EventUnderway(o)) {
            ++i;
            continue;
        }
        held.erase(held.begin() + std::ptrdiff_t(i));
        if (o) o->deleteLater();
    }
}

}  // namespace

// Sits on a control's widget and hands its events to the object that made it. While an event is
// being handled the object may destroy the widget or one of its ancestors; those widgets are then
// deleted once the event is over.
class ControlEventFilter : public QObject {
  public:
    ControlEventFilter(Control* owner, QWidget* window) : QObject(window), owner_(owner) {
        window->installEventFilter(this);
    }
    // The widget deletes its children as it goes: the object learns that its widget is going.
    ~ControlEventFilter() override {
        if (Control* o = owner_) {
            owner_ = nullptr;
            o->filter_ = nullptr;
            o->OnWindowDestroyed();
        }
    }

    // The object goes away (or lets go of the widget): no further events reach it.
    void Release() { owner_ = nullptr; }
    Control* Owner() const { return owner_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != parent()) return false;
        // Deleting the widget under an event being delivered to it or to a widget inside it would
        // leave that delivery with freed widgets: the deletion waits (also once the object let go).
        if (event->type() == QEvent::DeferredDelete && EventUnderway(watched)) {
            DeletionsHeld().emplace_back(watched);
            return true;
        }
        if (!owner_) return false;
        struct InEvent {
            explicit InEvent(QObject* w) { WidgetsInEvent().emplace_back(w); }
            ~InEvent() {
                WidgetsInEvent().pop_back();
                if (!DeletionsHeld().empty()) ReleaseHeldDeletions();
            }
        } inEvent(watched);
        return owner_->HandleWindowEvent(event);
    }

  private:
    Control* owner_;
};

int32_t VirtualKeyFromQtKey(int key) {
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z)) return key;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 0x70 + (key - Qt::Key_F1);
    switch (key) {
        case Qt::Key_Backspace:
            return 0x08;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return 0x09;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return 0x0D;
        case Qt::Key_Shift:
            return 0x10;
        case Qt::Key_Control:
            return 0x11;
        case Qt::Key_Alt:
            return 0x12;
        case Qt::Key_Pause:
            return 0x13;
        case Qt::Key_CapsLock:
            return 0x14;
        case Qt::Key_Escape:
            return 0x1B;
        case Qt::Key_Space:
            return 0x20;
        case Qt::Key_PageUp:
            return 0x21;
        case Qt::Key_PageDown:
            return 0x22;
        case Qt::Key_End:
            return 0x23;
        case Qt::Key_Home:
            return 0x24;
        case Qt::Key_Left:
            return 0x25;
        case Qt::Key_Up:
            return 0x26;
        case Qt::Key_Right:
            return 0x27;
        case Qt::Key_Down:
            return 0x28;
        case Qt::Key_Insert:
            return 0x2D;
        case Qt::Key_Delete:
            return 0x2E;
        case Qt::Key_Menu:
            return 0x5D;
        default:
            return 0;
    }
}

int32_t ModifierBits(Qt::KeyboardModifiers modifiers) {
    return (modifiers & Qt::ControlModifier ? kModifierCtrl : 0) |
           (modifiers & Qt::AltModifier ? kModifierAlt : 0) |
           (modifiers & Qt::ShiftModifier ? kModifierShift : 0);
}

Control::Control(const Control& other)
    : Object<Control>(other),
      Name(other.Name),
      window_(other.window_),
      fontText_(other.fontText_),
      tooltip_(other.tooltip_),
      text_(other.text_),
      enabled_(other.enabled_),
      visible_(other.visible_) {}

Control& Control::operator=(const Control& other) {
    if (this == &other) return *this;
    // Taking another object's widget: the widget this object made goes. An object without a widget
    // (a fresh one, as a reset to defaults assigns) leaves this object's widget alone.
    if (other.window_ && window_ != other.window_) {
        ControlDestroy();
        window_ = other.window_;
    }
    ObjectBase::operator=(other);
    Name = other.Name;
    fontText_ = other.fontText_;
    tooltip_ = other.tooltip_;
    text_ = other.text_;
    enabled_ = other.enabled_;
    visible_ = other.visible_;
    return *this;
}

Control::~Control() {
    ControlDestroy();
}

bool Control::ControlCreate(Control& parent, int32_t x, int32_t y, int32_t width, int32_t height,
                            int32_t id) {
    if (!parent.HasWindow()) return false;
    return ControlCreate(parent.Window(), x, y, width, height, id);
}

bool Control::ControlCreate(QWidget* parent, int32_t x, int32_t y, int32_t width, int32_t height,
                            int32_t id) {
    if (HasWindow()) return false;
    QWidget* w = MakeWindow(parent);
    if (!w) return false;
    window_ = w;
    ownsWindow_ = true;
    filter_ = new ControlEventFilter(this, w);
    w->setProperty(kIdProperty, id);
    w->setMouseTracking(true);
    // Mouse input belongs to the window under the mouse, as with native child windows: an event the
    // widget leaves alone does not go on to its parent.
    w->setAttribute(Qt::WA_NoMousePropagation);
    w->setGeometry(x, y, std::max(0, width), std::max(0, height));
    if (!tooltip_.empty()) w->setToolTip(ToQString(tooltip_));
    if (!text_.empty()) ControlSetText(text_);
    ApplyFont();
    w->setEnabled(enabled_);
    OnWindowCreated();
    // A child appears with its parent unless it was hidden; a top-level window waits until shown.
    if (parent && HasWindow()) window_->setVisible(visible_);
    return HasWindow();
}

void Control::ControlDestroy() {
    QWidget* w = window_.data();
    const bool owned = ownsWindow_;
    ownsWindow_ = false;
    ControlEventFilter* filter = filter_;
    filter_ = nullptr;
    window_.clear();
    if (!w || !owned) return;
    const bool inEvent = EventUnderway(w);
    if (filter) filter->Release();
    OnWindowDestroyed();
    if (inEvent) {
        // Deleting a widget while its own event or one of a widget inside it is being delivered is
        // unsafe: hide it now, delete it once the event is over.
        w->hide();
        w->deleteLater();
    } else {
        delete w;
    }
}

void DeleteWidgetAfterItsEvents(QWidget* w) {
    if (!w) return;
    if (EventUnderway(w)) {
        w->hide();
        w->deleteLater();
    } else {
        delete w;
    }
}

bool IsControlWindow(const QWidget* w) {
    return w && w->property(kIdProperty).isValid();
}

int32_t Control::ControlId() const {
    return HasWindow() ? window_->property(kIdProperty).toInt() : 0;
}

namespace {

// Qt holds back the move and resize events of a hidden widget until it is shown; the controls expect
// them when the change happens, as a visible widget gets them.
// The move's handlers may destroy the widget: it is looked at again before the resize.
void SendHeldGeometryEvents(const QPointer<QWidget>& w, const QRect& old) {
    if (!w || w->isVisible()) return;
    if (w->pos() != old.topLeft() && w->testAttribute(Qt::WA_PendingMoveEvent)) {
        w->setAttribute(Qt::WA_PendingMoveEvent, false);
        QMoveEvent e(w->pos(), old.topLeft());
        QCoreApplication::sendEvent(w, &e);
    }
    if (w && w->size() != old.size() && w->testAttribute(Qt::WA_PendingResizeEvent)) {
        w->setAttribute(Qt::WA_PendingResizeEvent, false);
        QResizeEvent e(w->size(), old.size());
        QCoreApplication::sendEvent(w, &e);
    }
}

}  // namespace

void Control::ControlMove(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!HasWindow()) return;
    const QRect g = window_->geometry();
    const QPointer<QWidget> w = window_;
    const int32_t nx = x == kKeepPosition ? window_->x() : x;
    const int32_t ny = y == kKeepPosition ? window_->y() : y;
    const int32_t nw = width == -1 ? g.width() : std::max(0, width);
    const int32_t nh = height == -1 ? g.height() : std::max(0, height);
    if (window_->isWindow()) {
        window_->move(nx, ny);
        // A window of fixed size keeps a fixed size: the new one.
        if (window_->minimumSize() == window_->maximumSize())
            window_->setFixedSize(nw, nh);
        else
            window_->resize(nw, nh);
    } else {
        window_->setGeometry(nx, ny, nw, nh);
    }
    SendHeldGeometryEvents(w, g);
}

int32_t Control::ControlGetLeft() const {
    return HasWindow() ? window_->x() : 0;
}
int32_t Control::ControlGetTop() const {
    return HasWindow() ? window_->y() : 0;
}
int32_t Control::ControlGetWidth() const {
    return HasWindow() ? window_->width() : 0;
}
int32_t Control::ControlGetHeight() const {
    return HasWindow() ? window_->height() : 0;
}
void Control::ControlSetHeight(int32_t height) {
    if (!HasWindow()) return;
    const QRect old = window_->geometry();
    const QPointer<QWidget> w = window_;
    window_->resize(window_->width(), std::max(0, height));
    SendHeldGeometryEvents(w, old);
}
// A widget's client area is all of it (a top-level window's frame is the window manager's).
int32_t Control::ControlClientWidth() const {
    return HasWindow() ? window_->width() : 0;
}
int32_t Control::ControlClientHeight() const {
    return HasWindow() ? window_->height() : 0;
}

Text Control::ControlGetText() const {
    return HasWindow() ? TextFromQString(window_->windowTitle()) : text_;
}

void Control::ControlSetText(const Text& text) {
    text_ = text;
    if (HasWindow()) window_->setWindowTitle(ToQString(text));
}

void Control::ControlSetFont(const Text& fontText) {
    fontText_ = fontText;
    ApplyFont();
}

void Control::ApplyFont() {
    if (!HasWindow() || fontText_.empty()) return;
    int32_t angle = 0;
    const QFont font = ControlFontFromText(fontText_, &angle);
    window_->setFont(font);
    OnFontApplied(font, angle);
}

void Control::ControlSetTooltip(const Text& tip) {
    tooltip_ = tip;
    if (HasWindow()) window_->setToolTip(ToQString(tip));
}

void Control::ControlSetEnabled(bool enabled) {
    enabled_ = enabled;
    if (HasWindow()) window_->setEnabled(enabled);
}

bool Control::ControlIsEnabled() const {
    return HasWindow() ? window_->isEnabled() : enabled_;
}

void Control::ControlSetVisible(bool visible) {
    visible_ = visible;
    if (HasWindow()) window_->setVisible(visible);
}

bool Control::ControlIsVisible() const {
    return HasWindow() && window_->isVisible();
}

void Control::ControlSetFocus() {
    if (HasWindow()) window_->setFocus(Qt::OtherFocusReason);
}

int32_t Control::ControlMessageBox(const Text& text, int32_t typeFlags, const Text& caption) const {
    return ShowMessageBox(text, typeFlags, caption, HasWindow() ? window_->window() : nullptr);
}

int32_t Control::RaiseMenuCommand(int32_t id) {
    return MenuCommand.Fire(*this, id);
}

QWidget* Control::MakeWindow(QWidget* parent) {
    return new QWidget(parent);
}

bool Control::HandleWindowEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove: {
            auto* e = static_cast<QMouseEvent*>(event);
            const int32_t x = int32_t(e->position().x()), y = int32_t(e->position().y());
            const int32_t mods = ModifierBits(e->modifiers());
            const bool left = e->button() == Qt::LeftButton, right = e->button() == Qt::RightButton;
            EventBinding<Control&, int32_t, int32_t, int32_t>* binding = nullptr;
            if (event->type() == QEvent::MouseMove)
                binding = &MouseMove;
            else if (event->type() == QEvent::MouseButtonPress)
                binding = left ? &LeftDown : right ? &RightDown : nullptr;
            else if (event->type() == QEvent::MouseButtonRelease)
                binding = left ? &LeftUp : right ? &RightUp : nullptr;
            else
                binding = left ? &LeftDoubleClick : right ? &RightDown : nullptr;
            return binding && binding->Fire(*this, x, y, mods) != 0;
        }
        case QEvent::Wheel: {
            auto* e = static_cast<QWheelEvent*>(event);
            // Small steps (fine wheels, touch pads) add up to whole notches of 120.
            wheelRest_ += e->angleDelta().y();
            const int32_t notches = wheelRest_ / 120;
            if (notches == 0) return false;
            wheelRest_ -= notches * 120;
            return Wheel.Fire(*this, notches, ModifierBits(e->modifiers())) != 0;
        }
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* e = static_cast<QKeyEvent*>(event);
            const int32_t key = VirtualKeyFromQtKey(e->key());
            auto& binding = event->type() == QEvent::KeyPress ? KeyDown : KeyUp;
            if (binding.Fire(*this, key, ModifierBits(e->modifiers())) != 0) return true;
            if (!window_) return true;  // the handler destroyed the widget: the key ends here
            // Keys belong to the focused window alone: they do not go on to the parent's window
            // (Tab and Shift+Tab still move the focus).
            const bool navigation = e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab;
            return !WidgetTakesKeys() && !navigation && !window_->isWindow();
        }
        case QEvent::FocusIn:
            FocusGained.Fire(*this);
            return false;
        case QEvent::FocusOut:
            FocusLost.Fire(*this);
            return false;
        default:
            return false;
    }
}

void StreamWrite(BinaryStream& s, const QPointer<QWidget>&) {
    s.WriteInt32(0);
}

void StreamRead(BinaryStream& s, QPointer<QWidget>&) {
    s.ReadInt32();
}
