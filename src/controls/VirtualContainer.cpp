/*
 * Lays out a group of controls by proportion from places recorded once. AddComponent stores each
 * control's place and grows BoundingBox, CaptureDesignBox copies that box as the reference, and
 * ResizeTo then scales from the recorded places, so rounding does not build up over repeated
 * resizes. Components, FontTexts and Positions are filled together and share one index.
 */
#include "controls/VirtualContainer.h"

#include <QWidget>
#include <cmath>

#include "base/ui/Fonts.h"
#include "base/ui/QtText.h"
#include "controls/ControlHelpers.h"
#include "controls/FontText.h"

Text FontTextOfControl(const Control& control) {
    if (!control.ControlFontText().empty()) return control.ControlFontText();
    const QWidget* w = control.Window();
    if (!w) return {};
    const QFont font = w->font();
    rg_VarnixZiTiLei1 record;
    record.Face = TextFromQString(font.family());
    // Qt gives a pixel size of -1 for a font set in points, so both kinds become pixels first,
    // then points: at 96 pixels an inch, 16 pixels are stored as 12.
    const double pixels =
        font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * FontLogPixelsY() / 72.0;
    record.Size = int32_t(std::lround(pixels * 72.0 / FontLogPixelsY()));
    record.Bold = font.bold() ? 1 : 0;
    record.Italic = font.italic() ? 1 : 0;
    record.Underline = font.underline() ? 1 : 0;
    record.Strikeout = font.strikeOut() ? 1 : 0;
    return record.ToFontText();
}

void rg_VarnixXuNiRongQiLei::AddComponent(Control& control, const Text& fontText) {
    Components.push_back(&control);
    FontTexts.push_back(fontText.empty() ? FontTextOfControl(control) : fontText);
    const Rect window = GetWindowRectangle(control.Window(), true, false);
    const int32_t left = control.ControlGetLeft(), top = control.ControlGetTop();
    const int32_t width = window.Width(), height = window.Height();
    rg_VarnixZuJianWeiZhiLei& box = BoundingBox;
    // kUnset is the lowest int32_t, so without its own test no left could ever be smaller.
    if (box.Left == kUnset || left < box.Left) box.Left = left;
    if (RightEdge == kUnset || left + width > RightEdge) RightEdge = left + width;
    // Needs the edges updated just above: controls at 10 (width 50) and 100 (width 30) give right
    // edge 130 and width 120.
    if (box.Width == kUnset || RightEdge - box.Left > box.Width) box.Width = RightEdge - box.Left;
    if (box.Top == kUnset || top < box.Top) box.Top = top;
    if (BottomEdge == kUnset || top + height > BottomEdge) BottomEdge = top + height;
    if (box.Height == kUnset || BottomEdge - box.Top > box.Height) box.Height = BottomEdge - box.Top;
    rg_VarnixZuJianWeiZhiLei place;
    place.Left = left;
    place.Top = top;
    place.Width = width;
    place.Height = height;
    Positions.Add(place);
}

void rg_VarnixXuNiRongQiLei::PlaceFrame() {
    if (!FrameControl) return;
    const rg_VarnixZuJianWeiZhiLei& box = BoundingBox;
    // The four offsets count from the box's edges: FrameLeft -4 and FrameRight 4 around a box 100
    // wide give a frame 108 wide.
    FrameControl->ControlMove(box.Left + FrameLeft, box.Top + FrameTop, FrameRight + box.Width - FrameLeft,
                              FrameBottom + box.Height - FrameTop);
}

void rg_VarnixXuNiRongQiLei::CaptureDesignBox() {
    // Call after the last AddComponent and before a resize, since Positions keep the original
    // places.
    DesignBox = BoundingBox;
    PlaceFrame();
}

void rg_VarnixXuNiRongQiLei::ResizeTo(int32_t width, int32_t) {
    // Inverse of PlaceFrame's width: a frame width of 108 with offsets -4 and 4 gives a box of
    // 100.
    if (width != -1) BoundingBox.Width = width + FrameLeft - FrameRight;
    PlaceFrame();
    // Without a design width there is nothing to scale by.
    const bool designed = DesignBox.Left != kUnset && DesignBox.Width > 0;
    if (width != -1 && ScaleComponents && designed) {
        const double factor = double(BoundingBox.Width) / double(DesignBox.Width);
        for (size_t i = 0; i < Components.size() && int32_t(i) < Positions.Count(); ++i) {
            const rg_VarnixZuJianWeiZhiLei& design = Positions[int32_t(i)];
            // Scales the distance from the box's left edge, which stays put: box left 10, factor
            // 1.5, a control at 60 goes to 85.
            const int32_t left =
                int32_t(std::trunc((design.Left - DesignBox.Left) * factor + DesignBox.Left));
            const int32_t newWidth = int32_t(std::trunc(design.Width * factor));
            if (Components[i]) Components[i]->ControlMove(left, kKeepPosition, newWidth, -1);
        }
    }
    if (SuppressResized) {
        SuppressResized = 0;
        return;
    }
    Resized.Fire(*this);
}
