// Control: a window control as a plain object of the object model.
//
// The object is embedded by value in its owner and holds a guarded pointer to the widget that
// ControlCreate makes. Copies share that widget (and see it vanish when it is destroyed); only the
// object that created it destroys it, when it is destroyed itself or asked to. Assigning an object that
// has a widget shares that one; assigning one without (a reset) keeps the widget. The widget reports its
// mouse, key, wheel and focus events to that object's bindings; the sender of every event is the
// object. A handler that returns non-zero for a mouse or key event marks it handled, so the widget's
// own handling of it is skipped.
//
// Operations on a control without a widget do nothing and answer 0 or an empty text; the font text,
// tool tip, text, enabled and visible states set before creation are applied when it is created.
#pragma once

#include <QPointer>
#include <QWidget>
#include <cstdint>

#include "base/core/Events.h"
#include "base/core/ObjectBase.h"
#include "base/core/Text.h"

// Modifier bits in the values of mouse and key events.
constexpr int32_t kModifierCtrl = 0x2000;
constexpr int32_t kModifierAlt = 0x4000;
constexpr int32_t kModifierShift = 0x8000;

// ControlMove: a coordinate of this value, or a size of -1, stays as it is.
constexpr int32_t kKeepPosition = int32_t(0x80000000u);

// The virtual-key code of a Qt key (letters and digits as their upper-case ASCII codes, F1 = 0x70,
// Return 0x0D, Delete 0x2E, the arrows 0x25-0x28 …); 0 for keys without one.
int32_t VirtualKeyFromQtKey(int qtKey);
int32_t ModifierBits(Qt::KeyboardModifiers modifiers);

class ControlEventFilter;

class Control : public Object<Control> {
  public:
    Control() = default;
    Control(const Control& other);
    Control& operator=(const Control& other);
    ~Control() override;

    Text Name;

    // Mouse: x, y inside the control, modifier bits.
    EventBinding<Control&, int32_t, int32_t, int32_t> LeftDown, LeftUp, LeftDoubleClick, RightDown, RightUp,
        MouseMove;
    // Wheel: whole notches (positive away from the user), modifier bits.
    EventBinding<Control&, int32_t, int32_t> Wheel;
    // Keys: virtual-key code, modifier bits.
    EventBinding<Control&, int32_t, int32_t> KeyDown, KeyUp;
    EventBinding<Control&> FocusGained, FocusLost;
    // A menu command for this window (the item's id); the handler's result is the command's.
    EventBinding<Control&, int32_t> MenuCommand;

    // Creates the widget as a child of parent (a top-level window when parent is null) at x, y with
    // width x height pixels and the given id. False when it already has one.
    bool ControlCreate(QWidget* parent, int32_t x, int32_t y, int32_t width, int32_t height, int32_t id);
    bool ControlCreate(Control& parent, int32_t x, int32_t y, int32_t width, int32_t height, int32_t id);
    // Destroys the widget when this object made it.
    void ControlDestroy();

    QWidget* Window() const { return window_.data(); }
    bool HasWindow() const { return !window_.isNull(); }
    int32_t ControlId() const;

    void ControlMove(int32_t x, int32_t y, int32_t width = -1, int32_t height = -1);
    int32_t ControlGetLeft() const;
    int32_t ControlGetTop() const;
    int32_t ControlGetWidth() const;
    int32_t ControlGetHeight() const;
    void ControlSetHeight(int32_t height);
    int32_t ControlClientWidth() const;
    int32_t ControlClientHeight() const;

    virtual Text ControlGetText() const;
    virtual void ControlSetText(const Text& text);
    // A font text (see Fonts.h); kept and applied again whenever the widget is created.
    void ControlSetFont(const Text& fontText);
    const Text& ControlFontText() const { return fontText_; }
    void ControlSetTooltip(const Text& tip);
    void ControlSetEnabled(bool enabled);
    bool ControlIsEnabled() const;
    void ControlSetVisible(bool visible);
    bool ControlIsVisible() const;
    void ControlSetFocus();
    // A message box owned by this control's window; the pressed button.
    int32_t ControlMessageBox(const Text& text, int32_t typeFlags, const Text& caption) const;

    // Raises MenuCommand (the menus call this for the window that popped them up).
    int32_t RaiseMenuCommand(int32_t id);

    ZT_OBJECT(, Control, window_, Name)

  protected:
    // The widget of this kind of control.
    virtual QWidget* MakeWindow(QWidget* parent);
    // After the widget exists and has its place, font and states.
    virtual void OnWindowCreated() {}
    // The font (from the font text) reached the widget.
    virtual void OnFontApplied(const QFont& font, int32_t angle) {}
    // Every event of the widget; true stops the widget's own handling. The base turns mouse, wheel,
    // key and focus events into the events above.
    virtual bool HandleWindowEvent(QEvent* event);
    // The widget is being destroyed (by this object, its Qt parent or a close).
    virtual void OnWindowDestroyed() {}
    // True for widgets that handle keys themselves (edit fields).
    virtual bool WidgetTakesKeys() const { return false; }

  private:
    friend class ControlEventFilter;
    void ApplyFont();

    QPointer<QWidget> window_;
    bool ownsWindow_ = false;  // never copied: only the creator destroys the widget
    ControlEventFilter* filter_ = nullptr;
    // States given before the widget exists, applied at creation (and kept by copies).
    Text fontText_;
    Text tooltip_;
    Text text_;
    bool enabled_ = true;
    bool visible_ = true;
    int32_t wheelRest_ = 0;
};

// The window placeholder in a control's stream form: 4 bytes of 0, nothing restored.
void StreamWrite(BinaryStream& s, const QPointer<QWidget>& window);
void StreamRead(BinaryStream& s, QPointer<QWidget>& window);

// Whether the widget is one that a control made (not an inner part of the toolkit's own widgets).
bool IsControlWindow(const QWidget* w);
