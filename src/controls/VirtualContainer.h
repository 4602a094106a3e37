// rg_VarnixXuNiRongQiLei: a box without a window of its own around a few controls of a window. It
// records each component's design place, size and font text and the bounding box of them all; given a
// new width it spreads the components over that width in proportion to their design layout, tops and
// heights unchanged. An optional frame control can be kept around the box.
#pragma once

#include <cstdint>
#include <vector>

#include "base/core/Events.h"
#include "base/ui/Control.h"

// A place and size; left and top kUnset and width and height -1 mean unset.
class rg_VarnixZuJianWeiZhiLei : public Object<rg_VarnixZuJianWeiZhiLei> {
  public:
    static constexpr bool kValueEquality = true;
    static constexpr int32_t kUnset = int32_t(0x80000000u);

    int32_t Left = kUnset;
    int32_t Top = kUnset;
    int32_t Width = -1;
    int32_t Height = -1;

    // All four unset, as the container's boxes start.
    static rg_VarnixZuJianWeiZhiLei AllUnset() {
        rg_VarnixZuJianWeiZhiLei r;
        r.Width = r.Height = kUnset;
        return r;
    }

    ZT_OBJECT(rg_VarnixMingLingJi_ChangYongJiChengLei, rg_VarnixZuJianWeiZhiLei, Left, Top, Width, Height)
};

class rg_VarnixXuNiRongQiLei : public Object<rg_VarnixXuNiRongQiLei> {
  public:
    static constexpr int32_t kUnset = rg_VarnixZuJianWeiZhiLei::kUnset;

    std::vector<Control*> Components;  // not owned
    rg_VarnixZuJianWeiZhiLei BoundingBox = rg_VarnixZuJianWeiZhiLei::AllUnset();
    ObjectArray<rg_VarnixZuJianWeiZhiLei> Positions;  // design place and size of each component
    rg_VarnixZuJianWeiZhiLei DesignBox = rg_VarnixZuJianWeiZhiLei::AllUnset();
    TextArray FontTexts;
    int32_t RightEdge = kUnset;
    int32_t BottomEdge = kUnset;
    int32_t FrameLeft = 0, FrameTop = 0, FrameRight = 0, FrameBottom = 0;
    Control* FrameControl = nullptr;  // not owned
    int32_t SuppressResized = 0;      // the next ResizeTo clears it and raises nothing
    int32_t Reserved1 = 0;
    int32_t ScaleComponents = 0;
    int32_t Reserved2 = 0;

    EventBinding<rg_VarnixXuNiRongQiLei&> Resized;

    // Registers a control; an empty font text is taken from the control's font.
    void AddComponent(Control& control, const Text& fontText);
    // The design box becomes the bounding box; the frame control is placed around it.
    void CaptureDesignBox();
    // New width of the box (-1 keeps it); the second argument is not used.
    void ResizeTo(int32_t width, int32_t unused = 0);

    ZT_OBJECT(rg_VarnixMingLingJi_ChuangKouZuJian, rg_VarnixXuNiRongQiLei, Components, BoundingBox, Positions,
              DesignBox, FontTexts, RightEdge, BottomEdge, FrameLeft, FrameTop, FrameRight, FrameBottom,
              FrameControl, SuppressResized, Reserved1, ScaleComponents, Reserved2)

  private:
    void PlaceFrame();
};

// The font text of a control's font: the one it was given, else the font its window has; empty
// without either.
Text FontTextOfControl(const Control& control);
