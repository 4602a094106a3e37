// rg_VarnixAnNiu1: the custom-drawn button of every window and settings page; in check mode (the
// check box) it draws a square or round mark before its caption.
//
// It draws its whole picture into a hidden paint box and copies the finished picture onto a visible
// one that covers it, which takes the focus, the keys and the tool tip. Nothing is drawn before the
// first shown event; every change of a drawn field is followed by Redraw (owners that write fields
// directly call it themselves).
//
// A left click toggles `Checked` (on every button, in check mode or not) and raises CheckChanging,
// whose handler may answer 1 to undo the toggle and cancel the click; then a radio-style member of an
// option group becomes the group's one checked member, and Clicked follows, at the button-down. State
// 3 (disabled) blocks every state change and every event but focus and KeyPressed.
#pragma once

#include <QImage>
#include <array>
#include <cstdint>

#include "base/core/Events.h"
#include "base/ui/PaintBox.h"
#include "base/ui/Pictures.h"
#include "base/ui/StandardControls.h"
#include "controls/ControlFrame.h"

class rg_VarnixXuanZhongKuangChanXuanLei1;

class rg_VarnixAnNiu1 : public ControlFrame<rg_VarnixAnNiu1> {
  public:
    static constexpr int32_t kDesignWidth = 500;
    static constexpr int32_t kDesignHeight = 350;

    // States, which are also the looks and the index of the per-state fields.
    static constexpr int32_t kNormal = 0;
    static constexpr int32_t kHover = 1;
    static constexpr int32_t kPressed = 2;
    static constexpr int32_t kDisabled = 3;

    // How long after a press the button-up of a focused button counts as a click of its own.
    static constexpr int64_t kSecondClickMs = 500;
    static constexpr int32_t kHoverTickMs = 50;

    rg_VarnixAnNiu1() = default;
    rg_VarnixAnNiu1(const rg_VarnixAnNiu1& other) = default;
    rg_VarnixAnNiu1& operator=(const rg_VarnixAnNiu1& other) = default;
    ~rg_VarnixAnNiu1() override { events_.Detach(); }

    int32_t NoTabStop = 0;
    int32_t CheckMode = 0;
    int32_t ProgressColour = 0xFFFFFF;
    PaintBox CanvasBox;  // hidden; its Name holds the caption
    Timer HoverTimer;
    PaintBox DisplayBox;
    int32_t State = kNormal;
    Text ToolTip;
    int32_t Centred = 1;
    Text FontText;
    int32_t MultiLine = 0;
    int32_t RadioStyle = 0;
    int32_t CheckStyle = 0;  // 0 no mark, 1 as high as the control less the gap, 2 as high as the caption
    int32_t Checked = 0;
    int32_t Spare = 0;
    int32_t HoverImageMode = 0;   // a missing hover picture: 1-3 rotated 90/180/270, 4 median, 5 smoothed
    int32_t HoverBrightness = 0;  // non-zero: a missing hover picture is the normal one this much brighter
    int32_t DrawingEnabled = 1;
    int32_t Progress = 0;  // percent
    int32_t PictureDrawWidth = 0;
    int32_t PictureDrawHeight = 0;
    int32_t IsShown = 0;
    int32_t PressFlag = 0;
    rg_VarnixXuanZhongKuangChanXuanLei1* Group = nullptr;  // not owned
    int32_t Focused = 0;
    int64_t PressTime = 0;
    int32_t TrackX = 0, TrackY = 0, TrackScreenX = 0, TrackScreenY = 0;
    int32_t HoverDelay = 0;   // ms; above 0 MouseEntered waits until the cursor rests
    int64_t HoverStart = -1;  // 0 not started, -1 MouseEntered already raised
    int32_t LastPlace = 0;    // x in the low 16 bits, y in the high 16 bits
    int32_t MouseInside = 0;
    int32_t FullImage = 0;
    int32_t Gap = 5;     // 96-dpi units
    int32_t Margin = 5;  // 96-dpi units
    int32_t CentreLines = 1;
    int32_t TransparentColour = 0;
    int32_t ParentBackground = -1;
    int32_t PictureHeight = 0;  // 96-dpi units; 0 in either: render at the line height
    int32_t PictureWidth = 0;
    int32_t PictureColour = 0;
    int32_t LineHeight = 0;
    ByteBuffer SourceNormal, SourceHover, SourcePressed, SourceDisabled;
    QImage PictureNormal, PictureHover, PicturePressed, PictureDisabled;
    int32_t TextNormal = 0, TextHover = 0x0000FF, TextPressed = -2, TextDisabled = 0xC0C0C0;
    int32_t BackNormal = 0xECECEC, BackHover = 0xFBF1E5, BackPressed = 0xFBF1E5, BackDisabled = -2;
    int32_t BorderNormal = 0xC0C0C0, BorderHover = 0xDB8417, BorderPressed = -2, BorderDisabled = -2;

    // Events; the sender is the button.
    EventBinding<rg_VarnixAnNiu1&, int32_t, int32_t, int32_t> MouseMoved;  // x, y, modifier bits
    EventBinding<rg_VarnixAnNiu1&> Clicked, DoubleClicked, RightClicked, MouseEntered, MouseLeft;
    // Raised during a left click after Checked was toggled: 1 undoes the toggle and cancels the click.
    EventBinding<rg_VarnixAnNiu1&> CheckChanging;
    EventBinding<rg_VarnixAnNiu1&, int32_t, int32_t> KeyPressed;  // key code, modifier bits

    // The per-state fields by state.
    std::array<ByteBuffer*, 4> Sources() {
        return {&SourceNormal, &SourceHover, &SourcePressed, &SourceDisabled};
    }
    std::array<QImage*, 4> Pictures() {
        return {&PictureNormal, &PictureHover, &PicturePressed, &PictureDisabled};
    }
    std::array<int32_t, 4> TextColours() const { return {TextNormal, TextHover, TextPressed, TextDisabled}; }
    std::array<int32_t, 4> BackColours() const { return {BackNormal, BackHover, BackPressed, BackDisabled}; }
    std::array<int32_t, 4> BorderColours() const {
        return {BorderNormal, BorderHover, BorderPressed, BorderDisabled};
    }

    void SetCaption(const Text& text);
    Text GetCaption() const { return CanvasBox.Name; }
    void SetToolTip(const Text& text);
    Text GetToolTip() const { return ToolTip; }
    // Before the window exists only the text is kept; it is applied at creation.
    void SetFontText(const Text& fontText);
    void SetFontTextDuplicate(const Text& fontText) { SetFontText(fontText); }
    void ApplyFontText(const Text& fontText, bool noRedraw, bool forceReload);
    // Renders source into *target (callers pass one of the state's source and picture fields): at the
    // picture size when both are set (DPI-scaled, in the picture colour when it is not 0), else at
    // line height x line height. Nothing is rendered before the window exists.
    void SetImageFromData(ByteBuffer& source, QImage& target, bool noRedraw);
    void ReloadStateImages(bool noRedraw);
    void SetImageFromResource(int32_t resourceId);
    void SetThemeColour(int32_t colour);
    void DeriveStateColours(int32_t colour);
    void UseWhiteBackground();
    // No event.
    void SetChecked(int32_t checked);
    // Sets the picture width (and the height when it is 0) and renders the state pictures again.
    void SetPictureWidth(int32_t width);
    void Redraw();
    // The round or square mark of check mode at x, y, size x size pixels.
    void DrawCheckMark(int32_t x, int32_t y, int32_t size, int32_t checkedValue, bool hover);

    // Handler and receiver for the events; an empty handler unbinds.
    void ConnectClicked(const EventTargetRef& receiver, std::function<int(rg_VarnixAnNiu1&)> handler);
    void ConnectPressed(const EventTargetRef& receiver, std::function<int(rg_VarnixAnNiu1&)> handler);
    void ConnectMouseEntered(const EventTargetRef& receiver, std::function<int(rg_VarnixAnNiu1&)> handler);
    void ConnectMouseLeft(const EventTargetRef& receiver, std::function<int(rg_VarnixAnNiu1&)> handler);

    // The reactions to the window's messages (x = -1: the press look only, no click).
    void OnClick(int32_t x);
    void OnButtonUp(int32_t x);
    void OnRightDown();
    void OnRightUp();
    void OnDoubleClick();
    void OnMouseMove(int32_t x, int32_t y, int32_t modifiers);
    void OnHoverTimer();

    void InitChildren() override;
    void BindEvents() override;

    ZT_OBJECT(rg_VarnixMingLingJi_ChuangKouZuJian, rg_VarnixAnNiu1, NoTabStop, CheckMode, ProgressColour,
              CanvasBox, HoverTimer, DisplayBox, State, ToolTip, Centred, FontText, MultiLine, RadioStyle,
              CheckStyle, Checked, Spare, HoverImageMode, HoverBrightness, DrawingEnabled, Progress,
              PictureDrawWidth, PictureDrawHeight, IsShown, PressFlag, Group, Focused, PressTime, TrackX,
              TrackY, TrackScreenX, TrackScreenY, HoverDelay, HoverStart, LastPlace, MouseInside, FullImage,
              Gap, Margin, CentreLines, TransparentColour, ParentBackground, PictureHeight, PictureWidth,
              PictureColour, LineHeight, SourceNormal, SourceHover, SourcePressed, SourceDisabled,
              PictureNormal, PictureHover, PicturePressed, PictureDisabled, TextNormal, TextHover,
              TextPressed, TextDisabled, BackNormal, BackHover, BackPressed, BackDisabled, BorderNormal,
              BorderHover, BorderPressed, BorderDisabled)

  protected:
    EventTargetRef events_;

  private:
    void OnCreated();
    void OnResized();
    bool Disabled() const { return State == kDisabled; }
    // The hover picture, derived from the normal one the first time it is missing.
    const QImage& HoverPicture();
    int32_t ResolveColour(int32_t colour, int32_t normal, int32_t groupDefault) const;
};

// Forgets the rendered round check marks (tests that change the DPI factor or the resources).
void ClearRoundCheckMarks();
