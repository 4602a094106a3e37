// How a button draws itself: colours per state with their fall-backs, the picture per state, the
// progress bar, the check mark, and the layout of picture (or mark) and caption.
#include <algorithm>
#include <vector>

#include "base/ui/BitmapEffects.h"
#include "base/ui/Dpi.h"
#include "controls/Button.h"
#include "controls/ControlHelpers.h"
#include "controls/IconCache.h"

namespace {

// The round marks: resources 528 (unchecked), 529 (unchecked, hover), 530 (checked), 531 (checked,
// hover), rendered once per size. Entry 0 of the table means not rendered; else entry - 1 is the place
// of the size's first mark in the list.
constexpr int32_t kRoundMarkSizes = 1000;
constexpr int32_t kFirstRoundMark = 528;

// A size's four marks lie together in resource order. The table holds positions in the list, so
// the two members must be reset together.
struct RoundCheckMarks {
    std::vector<QImage> marks;
    std::vector<int32_t> table = std::vector<int32_t>(kRoundMarkSizes, 0);
};

RoundCheckMarks& Marks() {
    static RoundCheckMarks marks;
    return marks;
}

QImage RenderRoundMark(int32_t which, int32_t size) {
    return BitmapFromImageBytes(RenderSvgResourceIcon(kFirstRoundMark + which, size, size, true));
}

// Expects which from 0 to 3. If 16 is the first size asked for, its entry becomes 1 and its marks
// take places 0 to 3; size 20 then gets entry 5, and its mark 2 is found at 5 - 1 + 2 = 6.
QImage RoundMark(int32_t which, int32_t size) {
    // Marks of 1000 pixels and more are outside the table: they are rendered each time (the icon cache
    // still keeps their bytes).
    if (size < 0 || size >= kRoundMarkSizes) return RenderRoundMark(which, size);
    RoundCheckMarks& m = Marks();
    if (m.table[size_t(size)] == 0) {
        // The entry is taken before the marks are appended, while the list's length is still the
        // place of the first one.
        m.table[size_t(size)] = int32_t(m.marks.size()) + 1;
        for (int32_t i = 0; i < 4; ++i) m.marks.push_back(RenderRoundMark(i, size));
    }
    return m.marks[size_t(m.table[size_t(size)] - 1 + which)];
}

constexpr int32_t kDefaultBackground = 0xECECEC;
constexpr int32_t kDefaultText = 0;

}  // namespace

// An emptied table makes the next draw of each size render its marks again.
void ClearRoundCheckMarks() {
    Marks() = RoundCheckMarks{};
}

// The order of the steps matters. -2 means not set and falls through to the normal colour, then to
// the default: with hover and normal background both -2 the result is 0xECECEC. The button face is
// replaced by the parent's background before -1 is tested, so a parent background of -1 ends as
// the button face.
int32_t rg_VarnixAnNiu1::ResolveColour(int32_t colour, int32_t normal, int32_t groupDefault) const {
    if (colour == -2) colour = normal;
    if (colour == -2) colour = groupDefault;
    if (colour == kButtonFaceColour) colour = ParentBackground;
    if (colour == -1) colour = kButtonFaceColour;
    return colour;
}

// Makes the hover picture on first need and keeps it in PictureHover. Later changes to the normal
// picture, brightness or mode show only once PictureHover is null again. Brightness wins over the
// mode; modes 1 to 3 turn by 90, 180 or 270 degrees. An unknown mode leaves it null, and Redraw
// then takes the normal picture.
const QImage& rg_VarnixAnNiu1::HoverPicture() {
    if (PictureHover.isNull() && !PictureNormal.isNull()) {
        if (HoverBrightness != 0) {
            PictureHover = EnhancedBitmapBrightness(PictureNormal, HoverBrightness);
        } else {
            switch (HoverImageMode) {
                case 1:
                case 2:
                case 3:
                    PictureHover = EnhancedBitmapRotate(PictureNormal, HoverImageMode * 90);
                    break;
                case 4:
                    PictureHover = EnhancedBitmapMedian(PictureNormal);
                    break;
                case 5:
                    PictureHover = EnhancedBitmapSmooth(PictureNormal);
                    break;
                default:
                    break;
            }
        }
    }
    return PictureHover;
}

// Draws the whole button on CanvasBox and copies it to DisplayBox as the last step, on the early
// return too. Later parts lie over earlier ones: background, border, progress, mark or picture,
// caption.
void rg_VarnixAnNiu1::Redraw() {
    if (!IsShown || !DrawingEnabled || !CanvasBox.HasWindow()) return;
    PaintBox& canvas = CanvasBox;
    int32_t look = State;
    // A checked button looks pressed at rest and under the mouse; the other states keep their own
    // look.
    if (CheckMode && Checked && (State == kNormal || State == kHover)) look = kPressed;
    // The clamp keeps the index inside the four entries per state, whatever State holds.
    const size_t l = size_t(std::clamp(look, 0, 3));
    const bool markMode = CheckMode && CheckStyle != 0;

    canvas.CanvasClear();
    const int32_t background = ResolveColour(BackColours()[l], BackNormal, kDefaultBackground);
    canvas.CanvasSetBackColour(background);
    // While progress is shown, the caption keeps the normal text colour in every state.
    const int32_t textColour =
        ResolveColour(Progress > 0 ? TextNormal : TextColours()[l], TextNormal, kDefaultText);
    canvas.CanvasSetTextColour(textColour);

    // The look's picture; an empty one falls back to the normal picture.
    QImage picture;
    if (!markMode) {
        picture = look == kHover ? HoverPicture() : *Pictures()[l];
        if (picture.isNull() || picture.width() == 0) picture = PictureNormal;
    }
    const int32_t pictureWidth = markMode ? 0 : PictureDrawWidth != 0 ? PictureDrawWidth : picture.width();
    // The transparent colour travels as a negative draw mode. 0 means a plain copy, so colour
    // value 0 cannot be made transparent.
    const int32_t transparentMode = TransparentColour != 0 ? -TransparentColour : kBitmapCopy;
    const int32_t cw = canvas.ControlClientWidth(), ch = canvas.ControlClientHeight();

    if (FullImage && !markMode) {
        // The picture stretched over the whole button and nothing else.
        if (!picture.isNull()) canvas.CanvasDrawBitmap(picture, 0, 0, cw, ch, transparentMode);
        canvas.CanvasCopyTo(DisplayBox);
        return;
    }

    // With no border colour set at all, the border takes the text colour.
    canvas.CanvasSetPenColour(ResolveColour(BorderColours()[l], BorderNormal, textColour));
    // A hollow brush keeps the border rectangle from painting over the background.
    canvas.CanvasSetBrushStyle(kBrushHollow);
    canvas.CanvasRectangle(0, 0, ControlClientWidth(), ControlClientHeight());

    if (Progress > 0) {
        canvas.CanvasSetBrushColour(ProgressColour);
        canvas.CanvasSetBrushStyle(kBrushSolid);
        // The bar stays inside the one-pixel border. At width 202 and progress 50 its right edge
        // is 1 + 50 * 200 / 100 = 101; multiplying before dividing keeps the integer result exact
        // to the pixel.
        canvas.CanvasFillRect(1, 1, 1 + Progress * (ControlClientWidth() - 2) / 100,
                              ControlClientHeight() - 1);
    }

    const Text caption = GetCaption();
    TextArray lines;
    IntArray widths, heights;
    int32_t textWidth = 0, textHeight = 0;
    if (MultiLine) {
        textWidth =
            MeasureTextLines(canvas, FontText, lines, widths, heights, textHeight, ScaleByDpi(1), caption);
    } else {
        textWidth = MeasureTextWidth(canvas, caption, FontText);
        textHeight = MeasureTextHeight(canvas, caption, FontText);
    }

    // From here w is the width reserved before the caption. Mark style 1 follows the button's
    // height, style 2 the text height, or LineHeight when the caption has none; 0 means neither
    // mark nor picture.
    int32_t w = pictureWidth;
    if (CheckMode && CheckStyle == 1)
        w = ch - ScaleByDpi(Gap);
    else if (CheckMode && CheckStyle == 2)
        w = textHeight != 0 ? textHeight : LineHeight;
    else if (markMode)
        w = 0;

    const int32_t margin = ScaleByDpi(Margin), gap = ScaleByDpi(Gap);
    int32_t x = 0;
    if (w != 0) {
        if (Centred) {
            const int32_t g = textWidth != 0 ? gap : 0;
            // Mark or picture, gap and caption are centred as one block. With cw 200, gap 4, text
            // 60 and w 16 the block starts at 60 and the caption at 80. The margin is the lower
            // limit when the content is too wide.
            x = std::max((cw - g - textWidth - w) / 2, margin);
        } else {
            x = margin;
        }
        if (markMode) {
            // State is passed, not look, because a checked button's look is already pressed and
            // would hide the hover.
            DrawCheckMark(x, (ch - w) / 2, w, Checked != 0 ? 1 : 0, State == kHover);
        } else if (!picture.isNull()) {
            const int32_t h = PictureDrawHeight != 0 ? PictureDrawHeight : picture.height();
            canvas.CanvasDrawBitmap(picture, x, (ch - h) / 2, PictureDrawWidth != 0 ? PictureDrawWidth : -1,
                                    PictureDrawHeight != 0 ? PictureDrawHeight : -1, transparentMode);
        }
    }

    if (textWidth != 0) {
        int32_t tx = margin;
        if (w != 0)
            tx = x + w + gap;
        else if (Centred)
            tx = std::max((cw - textWidth) / 2, margin);
        int32_t ty = (ch - textHeight) / 2;
        if (!MultiLine) {
            canvas.CanvasDrawText(tx, ty, caption, kTextTransparent);
        } else {
            const int32_t step = int32_t(std::max(1.0, DpiFactor()));
            for (int32_t i = 0; i < int32_t(lines.size()); ++i) {
                // Each line is centred within the measured text width, not within the button.
                const int32_t d = CentreLines ? (textWidth - widths[size_t(i)]) / 2 : 0;
                canvas.CanvasDrawText(tx + d, ty, lines[size_t(i)], kTextTransparent);
                ty += heights[size_t(i)] + step;
            }
        }
    }
    canvas.CanvasCopyTo(DisplayBox);
}

// Draws the mark in a square of the given size. Values above 2 draw nothing; 1 gives a filled
// inner square, 2 a triangle, while the radio style treats every non-zero value as checked.
void rg_VarnixAnNiu1::DrawCheckMark(int32_t x, int32_t y, int32_t size, int32_t checkedValue, bool hover) {
    if (checkedValue > 2) return;
    PaintBox& canvas = CanvasBox;
    canvas.CanvasSetBrushStyle(kBrushSolid);
    canvas.CanvasSetPenColour(hover ? 0x6666FF : 0xAD9EB1);
    canvas.CanvasSetBrushColour(0xFFFFFF);
    if (RadioStyle) {
        const int32_t which = (checkedValue != 0 ? 2 : 0) + (hover ? 1 : 0);
        canvas.CanvasDrawBitmap(RoundMark(which, size), x, y, -1, -1, kBitmapCopy);
        return;
    }
    canvas.CanvasRectangle(x, y, x + size, y + size);
    // The inset is two pixels times the whole part of the DPI factor, at least 2: a mark of 16 at
    // factor 1 has its inner square from 2 to 14.
    const int32_t e = 2 * int32_t(std::max(1.0, DpiFactor()));
    const Canvas* c = canvas.GetCanvas();
    const int32_t back = c ? c->BackColour() : kButtonFaceColour;
    if (checkedValue == 1) {
        // The inner shape is outlined in the canvas background colour, which sets it off from the
        // white box.
        canvas.CanvasSetPenColour(back);
        canvas.CanvasSetBrushColour(0x6666FF);
        canvas.CanvasRectangle(x + e, y + e, x + size - e, y + size - e);
    } else if (checkedValue == 2) {
        canvas.CanvasSetPenColour(back);
        canvas.CanvasSetBrushColour(0x0000FF);
        canvas.CanvasPolygon(
            {{x + e, y + e - 1}, {x + e, y + size - e - 1}, {x + size - e, y + size - e - 1}});
    }
}
