/*
 * Tests the helper functions used by the custom-drawn controls: colour conversion, DPI scaling,
 * text measuring and window geometry. Colour and scaling cases are plain tables run through one
 * loop. The measuring tests share a cache that outlives a single test, so they empty it first; a
 * paint box then supplies the font, and the font text together with the measured text is the key
 * of a result. The geometry test places a child in a parent window and compares rectangles and
 * move events.
 */
#include "controls/ControlHelpers.h"

#include <gtest/gtest.h>

#include "base/ui/LayoutContainer.h"
#include "base/ui/PaintBox.h"
#include "controls/FontText.h"
#include "support/ScopedDpi.h"

namespace {

// Colours are 0x00BBGGRR, and hue, saturation and lightness each run to 240. The results are
// truncated: 0x00DB8417 is red 23, green 132, blue 219, so lightness is (219 + 23) / 510 * 240 =
// 113.9 and reads 113, and saturation is 196 / 242 * 240 = 194.4 and reads 194.
TEST(ControlHelpers, ColourConversions) {
    const struct {
        int32_t colour;
        const char16_t* hex;
        int32_t h, s, l;
    } cases[] = {
        {0xFFFFFF, u"#FFFFFF", 0, 0, 240},
        {0x0000FF, u"#FF0000", 0, 240, 120},  // pure red: red is the low byte
        {0x00FF00, u"#00FF00", 80, 240, 120},
        {0xFF0000, u"#0000FF", 160, 240, 120},
        {0x000000, u"#000000", 0, 0, 0},
        {0x808080, u"#808080", 0, 0, 120},
        {0x00DB8417, u"#1784DB", 137, 194, 113},
        {int32_t(0xFF000000u), u"#000000", 0, 0, 0},  // the top byte is ignored
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ColourToHexText(c.colour), c.hex) << std::hex << c.colour;
        EXPECT_EQ(ColourToHsl240(c.colour), (IntArray{c.h, c.s, c.l})) << std::hex << c.colour;
    }
    // -1 has to be told apart before the top byte is dropped, otherwise it would come out as
    // #FFFFFF.
    EXPECT_EQ(ColourToHexText(-1), u"");

    // Hue 240 does not wrap to 0: it gives a grey of the given lightness, 120 / 240 * 255 = 127.5,
    // cut to 0x7F, where hue 0 gives pure red.
    const struct {
        double h, s, l;
        int32_t colour;
    } back[] = {
        {0, 240, 120, 0x0000FF},   {80, 240, 120, 0x00FF00}, {160, 240, 120, 0xFF0000},
        {40, 240, 120, 0x00FFFF},  {0, 0, 240, 0xFFFFFF},    {0, 0, 0, 0x000000},
        {240, 240, 120, 0x7F7F7F},  // hue 240: grey
        {-50, 240, 120, 0x7F7F7F},  // below -40 too
    };
    for (const auto& b : back)
        EXPECT_EQ(Hsl240ToColour(b.h, b.s, b.l), b.colour) << b.h << " " << b.s << " " << b.l;

    // The contrast of hue 180 lands on hue 240, a grey; other hues wrap round.
    const int32_t grey = ContrastColourHsl240(180, 100, 100);
    // Comparing the three bytes with one another proves a grey without fixing how light it is.
    EXPECT_EQ(grey & 0xFF, (grey >> 8) & 0xFF);
    EXPECT_EQ(grey & 0xFF, (grey >> 16) & 0xFF);
    // The hue moves on by 60: 200 + 60 = 260 wraps to 20, while 180 + 60 = 240 above stays where
    // it is.
    EXPECT_EQ(ContrastColourHsl240(200, 220, 60), Hsl240ToColour(20, 20, 210));
}

// The fraction is cut towards zero: 5 * 1.5 = 7.5 gives 7, and -7.5 gives -7, not -8. A factor
// below 1 does not shrink the value, so 0.5 leaves 5 as it is.
TEST(ControlHelpers, ScaleByDpiTruncates) {
    const struct {
        double factor;
        int32_t n, scaled;
    } cases[] = {{1.0, 5, 5}, {1.25, 5, 6}, {1.5, 5, 7}, {2.0, 5, 10}, {0.5, 5, 5}, {1.5, -5, -7}};
    for (const auto& c : cases) {
        ScopedDpiFactor dpi(c.factor);
        EXPECT_EQ(ScaleByDpi(c.n), c.scaled) << c.factor;
    }
}

TEST(ControlHelpers, MeasurementsAreCachedPerFontTextAndText) {
    ClearTextMeasureCache();
    LayoutContainer parent;
    ASSERT_TRUE(parent.ControlCreate(static_cast<QWidget*>(nullptr), 0, 0, 200, 100, 0));
    PaintBox box;
    box.ControlSetFont(kDefaultFontText);
    ASSERT_TRUE(box.ControlCreate(parent, 0, 0, 100, 50, 101));

    // An empty font text becomes the default one in the caller's variable.
    Text font;
    const int32_t w = MeasureTextWidth(box, kMeasureSample, font);
    EXPECT_EQ(font, kDefaultFontText);
    EXPECT_EQ(w, box.CanvasMeasureText(kMeasureSample).width);
    EXPECT_GT(w, 0);

    // The cache answers even after the box's font changed; another key measures anew.
    box.ControlSetFont(u"微软雅黑, 28, 0, 0, 0, 0, 0");
    EXPECT_EQ(MeasureTextWidth(box, kMeasureSample, font), w);
    Text big = u"微软雅黑, 28, 0, 0, 0, 0, 0";
    EXPECT_GT(MeasureTextWidth(box, kMeasureSample, big), w);
    // MeasureTextHeight keeps an empty font text as a key of its own.
    EXPECT_EQ(MeasureTextHeight(box, kMeasureSample, u""), box.CanvasMeasureText(kMeasureSample).height);
    // A height measured first leaves the width to be measured when it is asked for.
    Text heightFirst = u"微软雅黑, 20, 0, 0, 0, 0, 0";
    // The box gets the same font as the key, because a result measured in another font would stay
    // in the cache under this key.
    box.ControlSetFont(heightFirst);
    EXPECT_EQ(MeasureTextHeight(box, u"高度在先", heightFirst), box.CanvasMeasureText(u"高度在先").height);
    EXPECT_EQ(MeasureTextWidth(box, u"高度在先", heightFirst), box.CanvasMeasureText(u"高度在先").width);
    // Rules out that the width comparison above passed as 0 against 0.
    EXPECT_GT(box.CanvasMeasureText(u"高度在先").width, 0);

    // Without a widget the box still measures in its font (no 0 x 0 kept for ever).
    PaintBox unborn;
    unborn.ControlSetFont(kDefaultFontText);
    Text key = u"微软雅黑, 11, 0, 0, 0, 0, 0 unborn";
    const int32_t early = MeasureTextWidth(unborn, u"预览原文", key);
    EXPECT_GT(early, 0);
    ASSERT_TRUE(unborn.ControlCreate(parent, 0, 0, 100, 50, 102));
    EXPECT_EQ(unborn.CanvasMeasureText(u"预览原文").width, early);
}

TEST(ControlHelpers, MeasureTextLines) {
    ClearTextMeasureCache();
    PaintBox box;
    box.ControlSetFont(kDefaultFontText);
    Text font = kDefaultFontText;
    TextArray lines;
    IntArray widths, heights;
    // Starts at -1 so that a total which was never written cannot pass for a real one.
    int32_t total = -1;
    const int32_t widest =
        MeasureTextLines(box, font, lines, widths, heights, total, 3, u"ab\r\n\r\n预览结果");
    EXPECT_EQ(lines, (TextArray{u"ab", u"", u"预览结果"}));
    ASSERT_EQ(widths.size(), 3u);
    EXPECT_EQ(widths[1], MeasureTextWidth(box, u"中", font)) << "an empty line is measured as 中";
    EXPECT_EQ(widest, std::max({widths[0], widths[1], widths[2]}));
    // The line gap of 3 lies between lines, not after the last: three lines have two gaps.
    EXPECT_EQ(total, heights[0] + heights[1] + heights[2] + 2 * 3);

    // An empty text measures the lines already there; widths and heights are appended.
    lines = {u"x"};
    EXPECT_EQ(MeasureTextLines(box, font, lines, widths, heights, total, 3, u""),
              MeasureTextWidth(box, u"x", font));
    EXPECT_EQ(widths.size(), 4u);
    // The total covers the lines of this call alone, although the arrays still hold the three
    // earlier entries; one line has no gap.
    EXPECT_EQ(total, heights[3]);
    lines.clear();
    EXPECT_EQ(MeasureTextLines(box, font, lines, widths, heights, total, 3, u""), 0);
    EXPECT_EQ(total, 0);
}

TEST(ControlHelpers, WindowRectanglesAndMoves) {
    LayoutContainer parent;
    ASSERT_TRUE(parent.ControlCreate(static_cast<QWidget*>(nullptr), 40, 30, 300, 200, 0));
    LayoutContainer child;
    ASSERT_TRUE(child.ControlCreate(parent, 10, 20, 30, 40, 101));
    // The last argument selects coordinates relative to the parent. Right and bottom are
    // positions, not sizes: 10 + 30 = 40 and 20 + 40 = 60.
    EXPECT_EQ(GetWindowRectangle(child.Window(), false, true), (Rect{10, 20, 40, 60}));
    const Rect screen = GetWindowRectangle(child.Window(), false, false);
    const Rect parentScreen = GetWindowRectangle(parent.Window(), false, false);
    // The test compares two screen positions, so it does not depend on where the window system
    // puts the parent.
    EXPECT_EQ(screen.left - parentScreen.left, 10);
    EXPECT_EQ(screen.Width(), 30);
    EXPECT_EQ(GetWindowRectangle(nullptr, true, true), Rect{});
    EXPECT_EQ(RectFromWinRect(1, 2, 3, 4), (Rect{1, 2, 3, 4}));

    int moves = 0;
    EventTargetRef receiver;
    child.Moved.Bind(receiver, [&](LayoutContainer&, int32_t, int32_t) { return ++moves; });
    // These are the bounds the child already has, so no move may be reported; one pixel to the
    // right is then enough for exactly one.
    MoveControlIfChanged(child, 10, 20, 30, 40);
    EXPECT_EQ(moves, 0);
    MoveControlIfChanged(child, 11, 20, 30, 40);
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(child.ControlGetLeft(), 11);
}

}  // namespace
