// LayoutContainer: a control that holds child controls; Form: a top-level window.
//
// Creating a container's widget runs InitChildren and then raises Created. A container reports its
// widget's resizes, moves, showing, hiding and destruction. Children made with CreateChild get the
// ids 101, 102, … in creation order, at design positions and sizes scaled by the DPI factor.
#pragma once

#include <cstdint>
#include <memory>

#include "base/ui/Control.h"

class LayoutContainer : public Object<LayoutContainer, Control> {
  public:
    static constexpr int32_t kFirstChildId = 101;

    EventBinding<LayoutContainer&> Created, Destroyed, Shown, Hidden;
    EventBinding<LayoutContainer&, int32_t, int32_t> Resized;  // new width, height
    EventBinding<LayoutContainer&, int32_t, int32_t> Moved;    // new left, top

    void ContainerSetMargins(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // Option bits for the container window; kept, with no effect of their own here.
    void ContainerSetOption(int32_t bits) { option_ = bits; }
    int32_t ContainerOption() const { return option_; }

    // The design size in 96-dpi units times the DPI factor, plus 0.5, truncated (0 by default).
    virtual int32_t DesignWidth() const { return 0; }
    virtual int32_t DesignHeight() const { return 0; }
    // Builds the children; runs when the widget is created, before Created.
    virtual void InitChildren() {}
    // Where CreateChild puts the children: the container's own widget, unless a derived container
    // keeps them in a part of it (a scrolled area).
    virtual QWidget* ChildArea() { return Window(); }
    // Binds the events the class handles.
    virtual void BindEvents() {}

    // The first steps of a control's InitChildren: option 0x8000, margins of 3 x the DPI factor, then
    // BindEvents.
    void PrepareChildren();
    // Creates child at a design position and size (each x the DPI factor + 0.5, truncated) with the
    // next child id.
    bool CreateChild(Control& child, int32_t x, int32_t y, int32_t width, int32_t height);
    int32_t NextChildId() const { return nextChildId_; }
    // Takes the next child id for a child without a window of its own (a timer), so that the later
    // children keep the ids of the design.
    int32_t TakeChildId() { return nextChildId_++; }

    ZT_OBJECT(, LayoutContainer)

  protected:
    void OnWindowCreated() override;
    bool HandleWindowEvent(QEvent* event) override;
    void OnWindowDestroyed() override;

  private:
    int32_t option_ = 0;
    int32_t nextChildId_ = kFirstChildId;
};

// Border styles of a form.
constexpr int32_t kBorderNone = 0;
constexpr int32_t kBorderResizable = 1;
constexpr int32_t kBorderFixedDialog = 2;
constexpr int32_t kBorderToolResizable = 3;
constexpr int32_t kBorderToolFixed = 4;
constexpr int32_t kBorderClientEdgeResizable = 5;
constexpr int32_t kBorderClientEdgeFixed = 6;

class Form : public Object<Form, LayoutContainer> {
  public:

    // Closing from the title bar, the system menu or FormClose asks first: a handler result of 1
    // keeps the form open.
    EventBinding<Form&> CloseRequest;

    // Creates the top-level window at x, y with width x height pixels (owner: the window it stays in
    // front of, or null). A closed form's window is destroyed; FormCreate makes a new one.
    bool FormCreate(QWidget* owner, int32_t x, int32_t y, int32_t width, int32_t height);
    void FormSetBorderStyle(int32_t style);
    int32_t FormBorderStyle() const { return borderStyle_; }
    void FormSetTopMost(bool topMost);
    void FormShow();
    // Shows the form modally and returns when it has closed: the result given to FormEndModal, else 0.
    // 0 at once when the form is already being shown modally or cannot be created.
    int32_t FormShowModal(QWidget* owner = nullptr);
    // Closes the form (the close request is asked); a modal run returns result.
    void FormEndModal(int32_t result);
    // Asks to close; true when the form closed.
    bool FormClose();
    bool FormIsModal() const { return modalDepth_ > 0; }

    ZT_OBJECT(, Form, borderStyle_)

  protected:
    QWidget* MakeWindow(QWidget* parent) override;
    bool HandleWindowEvent(QEvent* event) override;

  private:
    void ApplyBorderStyle();

    int32_t borderStyle_ = kBorderFixedDialog;
    bool topMost_ = false;
    int32_t modalResult_ = 0;
    int32_t modalDepth_ = 0;
    // False once this form is destroyed: a modal run checks it after its loop, since the form can go
    // with its owner while it is shown. Each form has its own; copies get a fresh one.
    struct Liveness {
        std::shared_ptr<bool> alive = std::make_shared<bool>(true);
        Liveness() = default;
        Liveness(const Liveness&) {}
        Liveness& operator=(const Liveness&) { return *this; }
        ~Liveness() { *alive = false; }
    } liveness_;
};
