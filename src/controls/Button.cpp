/*
 * Builds the button from its two paint boxes, turns their mouse, focus and timer messages into
 * state changes, and raises the button's events. Input runs from the bindings in BindEvents to the
 * reaction methods, which change State and Checked before they raise an event, so handlers see the
 * new values. The first mouse move starts a polling timer that finds out when the cursor has left
 * and helps to count the hover delay. Fonts and picture sources set before the window exists wait
 * in their fields until creation measures the line height and renders them.
 */
#include "controls/Button.h"

#include "controls/CheckBox.h"
#include "controls/ControlHelpers.h"
#include "controls/FontText.h"
#include "controls/IconCache.h"
#include "services/Clocks.h"

void rg_VarnixAnNiu1::InitChildren() {
    PrepareChildren();
    CanvasBox.ControlSetVisible(false);
    CreateChild(CanvasBox, 58, 13, 256, 134);
    CanvasBox.ControlSetFont(kDefaultFontText);
    // The hover timer is child 102 of the button's design; it has no window here, so only its id is
    // taken and the display keeps the id 103.
    TakeChildId();
    CreateChild(DisplayBox, 173, 198, 298, 115);
    if (!ToolTip.empty()) DisplayBox.ControlSetTooltip(ToolTip);
}

void rg_VarnixAnNiu1::BindEvents() {
    // The comma runs the void reaction first and then answers 0 to the event.
    Created.Bind(events_, [this](LayoutContainer&) { return OnCreated(), 0; });
    Resized.Bind(events_, [this](LayoutContainer&, int32_t, int32_t) { return OnResized(), 0; });
    Shown.Bind(events_, [this](LayoutContainer&) {
        if (!IsShown) {
            IsShown = 1;
            Redraw();
        }
        return 0;
    });
    // The handlers hold this, so the bindings must not outlive the button; the destructor detaches
    // events_ for that reason.
    for (PaintBox* box : {&CanvasBox, &DisplayBox}) {
        box->LeftDown.Bind(events_, [this](Control&, int32_t x, int32_t, int32_t) { return OnClick(x), 0; });
        box->LeftUp.Bind(events_, [this](Control&, int32_t x, int32_t, int32_t) { return OnButtonUp(x), 0; });
        box->LeftDoubleClick.Bind(events_,
                                  [this](Control&, int32_t, int32_t, int32_t) { return OnDoubleClick(), 0; });
        box->RightDown.Bind(events_,
                            [this](Control&, int32_t, int32_t, int32_t) { return OnRightDown(), 0; });
        box->RightUp.Bind(events_, [this](Control&, int32_t, int32_t, int32_t) { return OnRightUp(), 0; });
        box->MouseMove.Bind(events_, [this](Control&, int32_t x, int32_t y, int32_t modifiers) {
            return OnMouseMove(x, y, modifiers), 0;
        });
        // Focus and keys count only from the display box.
        box->FocusGained.Bind(events_, [this](Control& sender) {
            if (&sender == &DisplayBox) Focused = 1;
            return 0;
        });
        box->FocusLost.Bind(events_, [this](Control& sender) {
            if (&sender == &DisplayBox) Focused = 0;
            return 0;
        });
        box->KeyDown.Bind(events_, [this](Control& sender, int32_t key, int32_t modifiers) {
            if (&sender == &DisplayBox) KeyPressed.Fire(*this, key, modifiers);
            return 0;
        });
    }
    HoverTimer.Tick.Bind(events_, [this](Timer&) { return OnHoverTimer(), 0; });
}

void rg_VarnixAnNiu1::OnCreated() {
    if (!FontText.empty()) CanvasBox.ControlSetFont(FontText);
    // The font must be set before measuring, and the height measured before the pictures are
    // rendered, because pictures without a full size of their own take LineHeight.
    LineHeight = MeasureTextHeight(CanvasBox, kMeasureSample, FontText);
    ReloadStateImages(true);
    DisplayBox.PaintBoxSetTabStop(NoTabStop == 0);
}

void rg_VarnixAnNiu1::OnResized() {
    if (CoverClientArea(*this, CanvasBox, DisplayBox)) Redraw();
}

void rg_VarnixAnNiu1::SetCaption(const Text& text) {
    CanvasBox.Name = text;
    MultiLine = text.find(u'\n') != Text::npos ? 1 : 0;
    Redraw();
}

void rg_VarnixAnNiu1::SetToolTip(const Text& text) {
    DisplayBox.ControlSetTooltip(text);
    ToolTip = text;
}

// An empty text acts differently by moment: before the window exists it clears FontText,
// afterwards the current font stays and the button is only measured and drawn again.
void rg_VarnixAnNiu1::SetFontText(const Text& fontText) {
    if (HasWindow())
        ApplyFontText(fontText, false, false);
    else
        FontText = fontText;
}

void rg_VarnixAnNiu1::ApplyFontText(const Text& fontText, bool noRedraw, bool forceReload) {
    if (!fontText.empty()) {
        CanvasBox.ControlSetFont(fontText);
        FontText = fontText;
    }
    LineHeight = MeasureTextHeight(CanvasBox, kMeasureSample, FontText);
    // Pictures rendered at the line height go stale when the font changes; with both picture sizes
    // set they don't depend on it, so only forceReload renders them again.
    if (PictureWidth == 0 || PictureHeight == 0 || forceReload) ReloadStateImages(true);
    if (!noRedraw) Redraw();
}

void rg_VarnixAnNiu1::SetImageFromData(ByteBuffer& source, QImage& target, bool noRedraw) {
    TransparentColour = 0;
    if (HasWindow()) {
        ByteBuffer image;
        // One size alone is not enough: width 16 with height 0 still renders at LineHeight.
        if (PictureWidth != 0 && PictureHeight != 0)
            image = RenderSvgIconCached(0, source, PictureWidth, PictureHeight, PictureColour != 0, false,
                                        PictureColour);
        else
            image = RenderSvgIconCached(0, source, LineHeight, LineHeight, PictureColour != 0, true,
                                        PictureColour);
        target = BitmapFromImageBytes(image);
    }
    if (!noRedraw) Redraw();
}

void rg_VarnixAnNiu1::ReloadStateImages(bool noRedraw) {
    // Both arrays list the states in the same order, so index i pairs a source with its picture.
    // An empty source leaves its picture untouched.
    const auto sources = Sources();
    const auto pictures = Pictures();
    for (size_t i = 0; i < sources.size(); ++i)
        if (!sources[i]->empty()) SetImageFromData(*sources[i], *pictures[i], true);
    if (!noRedraw) Redraw();
}

void rg_VarnixAnNiu1::SetImageFromResource(int32_t resourceId) {
    // Only the picture is set, so a later ReloadStateImages replaces it when SourceNormal holds
    // data.
    PictureNormal = CachedResourceBitmap(resourceId);
    Redraw();
}

void rg_VarnixAnNiu1::SetThemeColour(int32_t colour) {
    DeriveStateColours(colour);
    Redraw();
}

// Keeps the colour's first two HSL parts and replaces the third, with 229 for the background and
// 180 for the progress colour. It does not redraw; that is left to the caller.
void rg_VarnixAnNiu1::DeriveStateColours(int32_t colour) {
    const IntArray hsl = ColourToHsl240(colour);
    const int32_t light = Hsl240ToColour(hsl[0], hsl[1], 229);
    const int32_t medium = Hsl240ToColour(hsl[0], hsl[1], 180);
    BackNormal = light;
    // The caption is looked at only now: a later SetCaption does not derive the hover colour
    // again.
    BackHover = GetCaption().empty() ? 0xFFFFFF : light;
    BorderNormal = BorderHover = TextNormal = colour;
    ProgressColour = medium;
    if (CheckMode) BackPressed = 0xFFFFFF;
}

void rg_VarnixAnNiu1::UseWhiteBackground() {
    BackNormal = BackHover = BackPressed = BackDisabled = 0xFFFFFF;
    BorderNormal = BorderHover = BorderPressed = BorderDisabled = 0xFFFFFF;
    Redraw();
}

void rg_VarnixAnNiu1::SetChecked(int32_t checked) {
    if (checked == Checked) return;
    Checked = checked;
    Redraw();
}

void rg_VarnixAnNiu1::SetPictureWidth(int32_t width) {
    PictureWidth = width;
    // The height follows only while it is 0: from 0 x 0, width 16 gives 16 x 16, and then width 24
    // gives 24 x 16.
    if (PictureHeight == 0) PictureHeight = width;
    if (HasWindow()) ReloadStateImages(true);
    Redraw();
}

void rg_VarnixAnNiu1::ConnectClicked(const EventTargetRef& receiver,
                                     std::function<int(rg_VarnixAnNiu1&)> handler) {
    Clicked.Bind(receiver, std::move(handler));
}

void rg_VarnixAnNiu1::ConnectPressed(const EventTargetRef& receiver,
                                     std::function<int(rg_VarnixAnNiu1&)> handler) {
    // RightClicked is raised when the right button is released, not when it goes down.
    RightClicked.Bind(receiver, std::move(handler));
}

void rg_VarnixAnNiu1::ConnectMouseEntered(const EventTargetRef& receiver,
                                          std::function<int(rg_VarnixAnNiu1&)> handler) {
    MouseEntered.Bind(receiver, std::move(handler));
}

void rg_VarnixAnNiu1::ConnectMouseLeft(const EventTargetRef& receiver,
                                       std::function<int(rg_VarnixAnNiu1&)> handler) {
    MouseLeft.Bind(receiver, std::move(handler));
}

void rg_VarnixAnNiu1::OnClick(int32_t x) {
    PressTime = rg_VarnixShiJianCeLiangLei::NowTick();
    // Tells OnButtonUp that this press was already handled, so the release does not count as
    // another click.
    PressFlag = 1;
    if (!Disabled()) State = kPressed;
    if (x != -1 && !Disabled()) {
        Checked = Checked ? 0 : 1;
        if (CheckChanging.Fire(*this) == 1) {
            Checked = Checked ? 0 : 1;
            State = kNormal;
            Redraw();
            return;
        }
    }
    Redraw();
    // Disabled is asked again because a CheckChanging handler may have changed State.
    if (x == -1 || Disabled()) return;
    // The group is updated first, so a Clicked handler already finds the new selection.
    if (RadioStyle && Group) {
        Group->SelectButton(this);
        Group->SelectionChanged.Fire(*Group, *this, Group->IndexOf(this));
    }
    Clicked.Fire(*this);
}

void rg_VarnixAnNiu1::OnButtonUp(int32_t x) {
    // The second click of a fast double click arrives as a double-click message without its own
    // button-down: its button-up makes it a click.
    if (PressFlag == 0 && rg_VarnixShiJianCeLiangLei::NowTick() - PressTime < kSecondClickMs && Focused)
        OnClick(x);
    // Must follow OnClick, which sets the flag again.
    PressFlag = 0;
    if (!Disabled()) State = kHover;
    Redraw();
}

void rg_VarnixAnNiu1::OnRightDown() {
    PressTime = rg_VarnixShiJianCeLiangLei::NowTick();
    PressFlag = 1;
    if (!Disabled()) State = kPressed;
    Redraw();
}

void rg_VarnixAnNiu1::OnRightUp() {
    OnButtonUp(-1);
    if (!Disabled()) RightClicked.Fire(*this);
}

void rg_VarnixAnNiu1::OnDoubleClick() {
    if (!Disabled()) DoubleClicked.Fire(*this);
}

void rg_VarnixAnNiu1::OnMouseMove(int32_t x, int32_t y, int32_t modifiers) {
    if (Disabled()) return;
    // Interval 0 means no tracking is running. The client and screen positions are stored as a
    // pair, from which OnHoverTimer later works out the client position.
    if (HoverTimer.TimerInterval() == 0) {
        TrackX = x;
        TrackY = y;
        const ScreenPoint cursor = CursorScreenPosition();
        TrackScreenX = cursor.x;
        TrackScreenY = cursor.y;
        HoverTimer.TimerSetInterval(kHoverTickMs);
    }
    MouseInside = 1;
    if (State == kNormal) {
        State = kHover;
        Redraw();
        if (HoverDelay <= 0)
            MouseEntered.Fire(*this);
        else
            HoverStart = 0;
    } else if (HoverDelay > 0 && HoverStart >= 0) {
        // Packs the position into one number to compare: x 3, y 2 gives 0x00020003. A changed
        // place restarts the delay.
        const int32_t place = int32_t((uint32_t(x) & 0xFFFF) | (uint32_t(y) << 16));
        const int64_t now = rg_VarnixShiJianCeLiangLei::NowTick();
        if (HoverStart == 0 || place != LastPlace) {
            LastPlace = place;
            HoverStart = now;
        }
        if (HoverStart > 0 && now - HoverStart > HoverDelay) {
            // Keeps the event from being raised again until the cursor has left and come back.
            HoverStart = -1;
            MouseEntered.Fire(*this);
        }
    }
    MouseMoved.Fire(*this, x, y, modifiers);
}

void rg_VarnixAnNiu1::OnHoverTimer() {
    const ScreenPoint cursor = CursorScreenPosition();
    // With TrackX 10 taken at screen x 510, a cursor now at 530 is at client x 30.
    const int32_t x = TrackX + (cursor.x - TrackScreenX);
    const int32_t y = TrackY + (cursor.y - TrackScreenY);
    if (x >= 0 && x <= CanvasBox.ControlClientWidth() && y >= 0 && y <= CanvasBox.ControlClientHeight()) {
        // A pointer at rest sends no moves: the hover delay is also counted here.
        if (HoverDelay > 0 && HoverStart >= 0 && !Disabled()) {
            const int64_t now = rg_VarnixShiJianCeLiangLei::NowTick();
            if (HoverStart == 0) {
                HoverStart = now;
            } else if (now - HoverStart > HoverDelay) {
                HoverStart = -1;
                MouseEntered.Fire(*this);
            }
        }
        return;
    }
    // Stopping the timer lets the next move start tracking from a new pair of positions.
    HoverTimer.TimerSetInterval(0);
    // A button disabled while hovered keeps its state and raises no MouseLeft.
    if (Disabled()) return;
    MouseInside = 0;
    State = kNormal;
    Redraw();
    // Drops a delay still being counted; MouseLeft follows even when MouseEntered was not yet
    // raised.
    HoverStart = -1;
    MouseLeft.Fire(*this);
}
