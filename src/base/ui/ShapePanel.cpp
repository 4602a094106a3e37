/*
 * Paints a panel's background and frame line through a widget that keeps its own copies of the
 * panel's settings. The setters store a value and call ApplyLook, which hands the settings to the
 * widget and asks for a repaint; before the window exists they only store, and OnWindowCreated
 * applies them.
 */
#include "base/ui/ShapePanel.h"

#include <QPainter>
#include <QWidget>

namespace {

QColor FromColourRef(int32_t c) {
    // Red is the low byte: 0x336699 gives red 153, green 102, blue 51.
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

class ShapeWidget : public QWidget {
  public:
    explicit ShapeWidget(QWidget* parent) : QWidget(parent) {}
    int32_t back = -1, frame = 1, frameColour = 0xC0C0C0;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (back >= 0) p.fillRect(rect(), FromColourRef(back));
        if (frame) {
            p.setPen(FromColourRef(frameColour));
            // A one-pixel pen draws the right and bottom lines just outside the rectangle, where
            // the widget would cut them off.
            p.drawRect(rect().adjusted(0, 0, -1, -1));
        }
    }
};

}  // namespace

QWidget* ShapePanel::MakeWindow(QWidget* parent) {
    return new ShapeWidget(parent);
}

void ShapePanel::OnWindowCreated() {
    ApplyLook();
    LayoutContainer::OnWindowCreated();
}

void ShapePanel::SetBackColour(int32_t colour) {
    BackColour = colour;
    ApplyLook();
}

void ShapePanel::SetFrameLine(bool on) {
    FrameLine = on ? 1 : 0;
    ApplyLook();
}

void ShapePanel::ApplyLook() {
    if (auto* w = dynamic_cast<ShapeWidget*>(Window())) {
        w->back = BackColour;
        w->frame = FrameLine;
        w->frameColour = FrameColour;
        w->setAutoFillBackground(false);
        w->update();
    }
}
