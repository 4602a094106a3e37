// ShapePanel: a frame container that lays out its children and reports its resizes: a background
// colour and an optional frame line around the child controls it holds.
#pragma once

#include <cstdint>

#include "base/ui/LayoutContainer.h"

class ShapePanel : public Object<ShapePanel, LayoutContainer> {
  public:
    int32_t BackColour = -1;  // -1: the parent's background (red in the low byte otherwise)
    int32_t FrameLine = 1;    // 0: no frame line
    int32_t FrameColour = 0xC0C0C0;

    void SetBackColour(int32_t colour);
    void SetFrameLine(bool on);

    ZT_OBJECT(, ShapePanel, BackColour, FrameLine, FrameColour)

  protected:
    QWidget* MakeWindow(QWidget* parent) override;
    void OnWindowCreated() override;

  private:
    void ApplyLook();
};
