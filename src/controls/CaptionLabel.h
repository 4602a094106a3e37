// rg_VarnixBiaoQian13: the caption that heads a group of controls: one line of text in a font and
// colour, after an optional coloured bar, with horizontal lines under and/or above it and an optional
// vertical line (dotted from the bar, or solid at the right edge). It draws on a hidden paint box and
// copies the finished picture onto the visible one; nothing is drawn before it was first shown.
#pragma once

#include <cstdint>

#include "base/core/Events.h"
#include "base/ui/PaintBox.h"
#include "controls/ControlFrame.h"

class rg_VarnixBiaoQian13 : public ControlFrame<rg_VarnixBiaoQian13> {
  public:
    static constexpr int32_t kDesignWidth = 468;
    static constexpr int32_t kDesignHeight = 306;

    rg_VarnixBiaoQian13() = default;
    rg_VarnixBiaoQian13(const rg_VarnixBiaoQian13& other) = default;
    rg_VarnixBiaoQian13& operator=(const rg_VarnixBiaoQian13& other) = default;
    ~rg_VarnixBiaoQian13() override { events_.Detach(); }

    int32_t Reserved = 0;
    PaintBox DrawingBox;
    PaintBox VisibleBox;
    int32_t LineMode = 0;  // 0 a line under the text, 1 at the top, 2 both, other values none
    Text ToolTip;
    int32_t Colour = 0xBC1D41;  // bar and horizontal lines; text and vertical line where those are -2
    int32_t TextColour = -2;
    Text Caption = u"Varnix标签";
    int32_t BarWidth = 0;  // > 0 pixels; -1 no bar; else a fifth of the font height
    Text FontText;
    int32_t Ready = 0;
    int32_t LineColour = 0xC0C0C0;
    int32_t FontHeight = 0;
    int32_t VerticalLine = -1;  // -1 none, 0 dotted from the bar, 1 or more solid at the right edge
    int32_t TopLineFitsText = 0;
    // > 0: pixels at the right end that the text keeps clear of (controls lie over them); a longer
    // text ends in "…" before them.
    int32_t TextRightMargin = 0;

    // Events; the sender is the label, coordinates are its client coordinates.
    EventBinding<rg_VarnixBiaoQian13&, int32_t, int32_t> Clicked;
    EventBinding<rg_VarnixBiaoQian13&, int32_t, int32_t, int32_t> MouseMoved;  // x, y, modifier bits

    // Once the window exists a caption is reduced to its first line that holds text after removing
    // HTML tags and trimming; before, it is kept whole.
    void SetCaption(const Text& text);
    Text GetCaption() const { return Caption; }
    void SetFontText(const Text& fontText);
    void SetToolTip(const Text& text);
    // Sets TextRightMargin and redraws when it changed.
    void SetTextRightMargin(int32_t pixels);
    void Redraw();
    void ConnectClicked(const EventTargetRef& receiver,
                        std::function<int(rg_VarnixBiaoQian13&, int32_t, int32_t)> handler);

    void InitChildren() override;
    void BindEvents() override;

    ZT_OBJECT(rg_VarnixMingLingJi_ChuangKouZuJian, rg_VarnixBiaoQian13, Reserved, DrawingBox, VisibleBox,
              LineMode, ToolTip, Colour, TextColour, Caption, BarWidth, FontText, Ready, LineColour,
              FontHeight, VerticalLine, TopLineFitsText, TextRightMargin)

  private:
    EventTargetRef events_;
};
