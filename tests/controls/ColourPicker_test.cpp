/*
 * Tests the colour picker's free functions with tables of inputs and expected results, without
 * opening a window. They cover conversion between a colour number and its field texts, reading of
 * pasted text, the status line, the grid's colours and the window's position. A colour number
 * keeps red in its low byte, while the hexadecimal and decimal fields put red first, so many rows
 * show the same colour with its bytes in both orders.
 */
#include "controls/ColourPicker.h"

#include <gtest/gtest.h>

#include "controls/ControlHelpers.h"

namespace {

using namespace colour_picker;

TEST(ColourPickerText, FieldForms) {
    // Typing 300 into the red field uses its low byte.
    EXPECT_EQ(ColourFromRgbNumbers(300, 0, 0) & 0xFF, 44);
    EXPECT_EQ(ColourFromRgbNumbers(255, 0, 0), 0x0000FF);
    // Each number keeps its low byte: -1 gives red 0xFF, 256 gives green 0x00 and 1 gives blue
    // 0x01, hence 0x0100FF.
    EXPECT_EQ(ColourFromRgbNumbers(-1, 256, 1), 0x0100FF);

    // The two field texts are in red-first order and the two constants are the colour number
    // itself. For 0xDB8417 red is 0x17, green 0x84 and blue 0xDB, so the field shows #1784DB.
    const struct {
        int32_t colour;
        const char16_t* hex;
        const char16_t* decimal;
        const char16_t* hexConstant;
        const char16_t* decimalConstant;
    } cases[] = {
        {0x0000FF, u"#FF0000", u"16711680", u"0x0000FF", u"255"},  // pure red
        {0xFF0000, u"#0000FF", u"255", u"0xFF0000", u"16711680"},  // pure blue
        {0x808080, u"#808080", u"8421504", u"0x808080", u"8421504"},
        {0x00DB8417, u"#1784DB", u"1541339", u"0xDB8417", u"14386199"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ColourToHexText(c.colour), c.hex);
        EXPECT_EQ(DecimalTextOf(c.colour), c.decimal);
        EXPECT_EQ(ColourFromDecimalText(c.decimal), c.colour);
        EXPECT_EQ(ConstantFromHexField(c.hex), c.hexConstant);
        EXPECT_EQ(ConstantFromDecimalField(c.decimal), c.decimalConstant);
    }
}

// Leading spaces and a plus sign are skipped and reading stops at the first other character. "12
// 34" therefore reads 12, which is blue 0x0C in red-first order, or 0x0C0000; a text without
// digits reads 0.
TEST(ColourPickerText, DecimalReadingOfBadTexts) {
    const struct {
        const char16_t* text;
        int32_t colour;
    } cases[] = {
        {u"", 0}, {u"abc", 0}, {u"  255x", 0xFF0000}, {u"+255", 0xFF0000}, {u"12 34", 0x0C0000},
    };
    for (const auto& c : cases) EXPECT_EQ(ColourFromDecimalText(c.text), c.colour) << int(c.colour);
}

TEST(ColourPickerText, StartColours) {
    EXPECT_EQ(ResolveStartColour(-1, 0xF0F0F0), 0xFFFFFF);
    // This value selects the second argument, unlike -1, which gives white whatever that argument
    // is.
    EXPECT_EQ(ResolveStartColour(int32_t(0xFF000000u), 0xF0F0F0), 0xF0F0F0);
    EXPECT_EQ(ResolveStartColour(0x123456, 0xF0F0F0), 0x123456);
}

TEST(ColourPickerText, PastedTriples) {
    const struct {
        const char16_t* clip;
        bool ok;
        std::array<int32_t, 3> numbers;
    } cases[] = {
        {u"RGB (128,128,128)", true, {128, 128, 128}},
        {u"128,128,128", true, {128, 128, 128}},
        {u"RGB (128, 128, 128)", true, {128, 128, 128}},
        {u"(1,2,3", true, {0, 2, 3}},  // no closing bracket: the whole text is split, "(1" reads 0
        {u"ESL (160,240,120)", true, {160, 240, 120}},
        {u"RGB (128,128)", false, {}},
        {u"1,2,3,4", false, {}},
        {u"", false, {}},
        {u"x,y,z", true, {0, 0, 0}},  // texts that are not numbers read as 0
    };
    for (const auto& c : cases) {
        // No row expects -7, so numbers that were not written cannot pass for a parsed result.
        std::array<int32_t, 3> got{-7, -7, -7};
        EXPECT_EQ(ParseColourTriple(c.clip, got), c.ok);
        if (c.ok) {
            EXPECT_EQ(got, c.numbers);
        }
    }
    EXPECT_EQ(RgbClipText(u"255", u"0", u"0"), u"RGB (255,0,0)");
    EXPECT_EQ(EslClipText(u"128", u"240", u"120"), u"ESL (128,240,120)");
}

TEST(ColourPickerText, StatusLine) {
    EXPECT_EQ(StatusText(false, 240), u"当前颜色 (右击下面色格可钉住数值不动)");
    EXPECT_EQ(StatusText(true, 240), u"当前颜色 (已钉.同色右击解钉.不同色右击再钉)");
    // A saturation other than 240 is appended to the text; slider position 101 corresponds to 241
    // - 101 = 140.
    EXPECT_EQ(StatusText(false, 241 - 101), u"当前颜色 (右击下面色格可钉住数值不动) 饱和度140");
}

TEST(ColourPickerText, GridRamps) {
    // Row 29 is a grey ramp from white to black; row 0 runs from black to white.
    EXPECT_EQ(GridCellColour(29, 0, 240), 0xFFFFFF);
    EXPECT_EQ(GridCellColour(29, 29, 240), 0x000000);
    EXPECT_EQ(GridCellColour(0, 0, 240), 0x000000);
    EXPECT_EQ(GridCellColour(0, 29, 240), 0xFFFFFF);
    for (int32_t c = 0; c < kGridSize; ++c) {
        const int32_t grey = GridCellColour(29, c, 240);
        EXPECT_EQ(grey & 0xFF, (grey >> 8) & 0xFF) << c;
        EXPECT_EQ(grey & 0xFF, (grey >> 16) & 0xFF) << c;
    }
    // The middle number is the saturation passed in; the other two come from the cell's position.
    EXPECT_EQ(GridCellHsl(10, 5, 140), (std::array<int32_t, 3>{82, 140, 124}));
}

TEST(ColourPickerText, PlacementStaysInTheArea) {
    const std::array<int32_t, 4> area{0, 0, 1600, 1000};
    // Anchors are left, top, right, bottom. In the second row only 70 pixels remain below 930, so
    // the window goes above at 900 - 490 = 410; in the third, aligning right edges gives 1600 -
    // 797 = 803.
    const struct {
        std::array<int32_t, 4> anchor;
        int32_t x, y;
    } cases[] = {
        {{100, 100, 300, 130}, 100, 130},     // below, left-aligned
        {{100, 900, 300, 930}, 100, 410},     // more room above: above the anchor
        {{1400, 100, 1600, 130}, 803, 130},   // right edge: right edges aligned
        {{-50, 980, 10, 1100}, 0, 490},       // partly off screen: clamped
        {{0, 0, 1600, 1000}, 0, 510},         // anchor as large as the area: bottom edge
    };
    for (const auto& c : cases) {
        const auto p = PlaceBeside(c.anchor, 797, 490, area);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
        EXPECT_GE(p.x, 0);
        EXPECT_LE(p.x + 797, 1600);
        EXPECT_GE(p.y, 0);
        EXPECT_LE(p.y + 490, 1000);
    }
}

}  // namespace
