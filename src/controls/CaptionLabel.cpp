/*
 * Draws a heading line off screen and shows the finished picture. The setters store their value
 * and call Redraw, which does nothing until the window exists and the first Shown event has set
 * Ready. FontHeight is measured when the window is created or the font changes, and the bar, line
 * height and text position all follow from it. Mouse events of the two paint boxes are passed on
 * as the label's own events.
 */
#include "controls/CaptionLabel.h"

#include "controls/ControlHelpers.h"
#include "controls/FontText.h"
#include "text/HtmlText.h"

void rg_VarnixBiaoQian13::InitChildren() {
    PrepareChildren();
    DrawingBox.ControlSetVisible(false);
    CreateChild(DrawingBox, 0, 0, 120, 100);
    DrawingBox.ControlSetFont(kDefaultFontText);
    CreateChild(VisibleBox, 346, 197, 120, 100);
    // A tooltip stored before the children existed is applied here.
    if (!ToolTip.empty()) VisibleBox.ControlSetTooltip(ToolTip);
}

// The handlers capture this and are bound through events_, which the destructor detaches.
void rg_VarnixBiaoQian13::BindEvents() {
    Created.Bind(events_, [this](LayoutContainer&) {
        if (!FontText.empty()) DrawingBox.ControlSetFont(FontText);
        // SetFontText does not measure without a window, so the height is taken here for a font
        // set earlier.
        FontHeight = MeasureTextHeight(DrawingBox, kMeasureSample, FontText);
        return 0;
    });
    Resized.Bind(events_, [this](LayoutContainer&, int32_t, int32_t) {
        if (CoverClientArea(*this, DrawingBox, VisibleBox)) Redraw();
        return 0;
    });
    Shown.Bind(events_, [this](LayoutContainer&) {
        if (!Ready) {
            // Ready must be set before the call, or Redraw would return at once.
            Ready = 1;
            Redraw();
        }
        return 0;
    });
    for (PaintBox* box : {&DrawingBox, &VisibleBox}) {
        box->LeftDown.Bind(events_, [this](Control&, int32_t x, int32_t y, int32_t) {
            Clicked.Fire(*this, x, y);
            return 0;
        });
        box->MouseMove.Bind(events_, [this](Control& sender, int32_t x, int32_t y, int32_t modifiers) {
            // Clicks from both boxes are passed on, but moves only from the visible one.
            if (&sender == &VisibleBox) MouseMoved.Fire(*this, x, y, modifiers);
            return 0;
        });
    }
}

void rg_VarnixBiaoQian13::SetCaption(const Text& text) {
    Caption = text;
    // The stored caption itself is replaced, so GetCaption then returns the reduced line.
    if (HasWindow()) Caption = FirstPlainTextLine(Caption);
    Redraw();
}

void rg_VarnixBiaoQian13::SetFontText(const Text& fontText) {
    FontText = fontText;
    if (HasWindow()) {
        DrawingBox.ControlSetFont(FontText);
        // The height must be renewed before Redraw, which lays everything out from it.
        FontHeight = MeasureTextHeight(DrawingBox, kMeasureSample, FontText);
    }
    Redraw();
}

void rg_VarnixBiaoQian13::SetToolTip(const Text& text) {
    ToolTip = text;
    VisibleBox.ControlSetTooltip(text);
}

void rg_VarnixBiaoQian13::ConnectClicked(const EventTargetRef& receiver,
                                         std::function<int(rg_VarnixBiaoQian13&, int32_t, int32_t)> handler) {
    Clicked.Bind(receiver, std::move(handler));
}

void rg_VarnixBiaoQian13::SetTextRightMargin(int32_t pixels) {
    if (pixels == TextRightMargin) return;
    TextRightMargin = pixels;
    Redraw();
}

namespace {

// The text, or its longest beginning followed by "…", that the box draws within `width` pixels.
Text CaptionWithin(const PaintBox& box, const Text& text, int32_t width) {
    // Binary search over the length of the beginning, with the "…" included in each measurement.
    // For ten characters of which four fit, the lengths tried are 5, 2, 3 and 4. If no beginning
    // fits, the "…" alone is returned, even when it is too wide.
    const auto fits = [&](const Text& t) { return box.CanvasMeasureText(t).width <= width; };
    if (fits(text)) return text;
    // text[0, low) + "…" is drawn (nothing shorter is tried); no beginning longer than high fits.
    size_t low = 0, high = text.size();
    while (low < high) {
        // Rounding up keeps mid above low, so setting low to mid always makes progress and the
        // loop ends.
        size_t mid = (low + high + 1) / 2;
        // A pair of surrogates is kept whole.
        if (mid < text.size() && (text[mid] & 0xFC00) == 0xDC00) {
            if (mid - 1 > low)
                --mid;
            else if (mid + 1 <= high)
                ++mid;
            else
                break;
        }
        if (fits(text.substr(0, mid) + u"…"))
            low = mid;
        else
            high = mid - 1;
    }
    return text.substr(0, low) + u"…";
}

}  // namespace

void rg_VarnixBiaoQian13::Redraw() {
    if (!Ready || !HasWindow()) return;
    PaintBox& box = DrawingBox;
    const int32_t fh = FontHeight;
    // A font height of 20 gives a fifth of 4, a line height of 24 and a text top of 2.
    const int32_t fifth = int32_t(fh * 0.2);
    const int32_t w = box.ControlClientWidth(), h = box.ControlClientHeight();
    box.CanvasClear();
    const int32_t lineHeight = fh + fifth;
    Canvas* canvas = box.GetCanvas();
    // Pen and brush are set only where they differ from the box's current ones.
    if (canvas && canvas->PenStyle() != kPenSolid) box.CanvasSetPenStyle(kPenSolid);
    if (canvas && canvas->BrushColour() != Colour) box.CanvasSetBrushColour(Colour);
    if (canvas && canvas->BrushStyle() != kBrushSolid) box.CanvasSetBrushStyle(kBrushSolid);
    // Only -1 removes the bar; 0 and other negative widths give the fifth. The text starts a fifth
    // after the bar in any case.
    const int32_t bar = BarWidth > 0 ? BarWidth : BarWidth == -1 ? 0 : fifth;
    box.CanvasSetPenColour(Colour);
    if (BarWidth != -1) box.CanvasRectangle(0, 0, bar, lineHeight);
    if (LineMode == 0 || LineMode == 2) box.CanvasDrawLine(0, lineHeight, w, lineHeight);
    if (LineMode == 1 || LineMode == 2) {
        if (TopLineFitsText) {
            const int32_t textWidth = MeasureTextWidth(box, Caption, FontText);
            box.CanvasDrawLine(0, 0, textWidth + bar + fifth, 0);
        } else {
            box.CanvasDrawLine(0, 0, w, 0);
        }
    }
    box.CanvasSetTextColour(TextColour == -2 ? Colour : TextColour);
    // The text's own start is taken off as well: width 300, margin 60, bar 4 and fifth 4 leave 232
    // pixels.
    const Text shown = TextRightMargin > 0 ? CaptionWithin(box, Caption, w - TextRightMargin - bar - fifth) : Caption;
    box.CanvasDrawText(bar + fifth, int32_t((lineHeight - fh) * 0.5), shown, kTextTransparent);
    if (VerticalLine >= 0) {
        box.CanvasSetPenColour(LineColour == -2 ? Colour : LineColour);
        if (VerticalLine == 0) {
            box.CanvasSetPenStyle(kPenDot);
            // The dotted line starts below the heading, a further 30 percent of the line height
            // down: at 24 that is 24 + 7 = 31.
            box.CanvasDrawLine(bar / 2, lineHeight + int32_t(lineHeight * 0.3), bar / 2, h);
        } else {
            box.CanvasSetPenStyle(kPenSolid);
            box.CanvasDrawLine(w - 1, lineHeight, w - 1, h);
        }
    }
    box.CanvasCopyTo(VisibleBox);
}
