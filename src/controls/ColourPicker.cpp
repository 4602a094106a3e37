/*
 * Converts colours between number, text and grid cell forms and works out where the picker window
 * goes. The functions keep no state. SwapRedBlue is the link between colour values, with red in
 * the low byte, and the RGB order of the decimal and hexadecimal texts.
 */
#include "controls/ColourPicker.h"

#include <algorithm>

#include "controls/ControlHelpers.h"
#include "text/TextHelpers.h"

namespace colour_picker {

int32_t SwapRedBlue(int32_t colour) {
    // Unsigned, so that the right shift brings in no sign bits. 0x112233 becomes 0x332211.
    const uint32_t c = uint32_t(colour);
    return int32_t(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
}

int32_t ColourFromRgbNumbers(int32_t red, int32_t green, int32_t blue) {
    return (red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16);
}

Text DecimalTextOf(int32_t colour) {
    return IntToText(SwapRedBlue(colour));
}

int32_t ColourFromDecimalText(TextView text) {
    return SwapRedBlue(TextToInt(text));
}

int32_t ResolveStartColour(int32_t colour, int32_t buttonFace) {
    if (colour == -1) return 0xFFFFFF;
    if (uint32_t(colour) == 0xFF000000u) return buttonFace;
    return colour;
}

Text RgbClipText(const Text& red, const Text& green, const Text& blue) {
    return u"RGB (" + red + u"," + green + u"," + blue + u")";
}

Text EslClipText(const Text& hue, const Text& saturation, const Text& luminance) {
    return u"ESL (" + hue + u"," + saturation + u"," + luminance + u")";
}

bool ParseColourTriple(TextView clip, std::array<int32_t, 3>& numbers) {
    const Text inner = ExtractTextBetween(clip, u"(", u")", nullptr);
    TextList pieces = TextSplitChars(inner, u",", true, true);
    // Text without usable parentheses, such as "1,2,3", is split as a whole.
    if (pieces.empty()) pieces = TextSplitChars(clip, u",", true, true);
    // On failure the caller's numbers stay untouched.
    if (pieces.size() != 3) return false;
    for (size_t i = 0; i < 3; ++i) numbers[i] = TextToInt(pieces[i]);
    return true;
}

Text ConstantFromDecimalField(TextView text) {
    return IntToText(ColourFromDecimalText(text));
}

Text ConstantFromHexField(const Text& text) {
    Text hex = ColourToHexText(SwapRedBlue(HexTextToColour(text)));
    TextReplace(hex, u"#", u"0x");
    return hex;
}

Text StatusText(bool pinned, int32_t gridSaturation) {
    Text status = u"当前颜色 ";
    status += pinned ? u"(已钉.同色右击解钉.不同色右击再钉)" : u"(右击下面色格可钉住数值不动)";
    if (gridSaturation != kFullSaturation) status += u" 饱和度" + IntToText(gridSaturation);
    return status;
}

std::array<int32_t, 3> GridCellHsl(int32_t row, int32_t column, int32_t gridSaturation) {
    const int32_t hue = row * 240 / 29;
    // Luminance rises to 240 along the diagonals and then falls again: row + column 40 gives 331,
    // which becomes 480 - 331 = 149, and the last cell (58) gives 0.
    const int32_t lum0 = (row + column) * 240 / 29;
    return {hue, gridSaturation, lum0 <= 240 ? lum0 : 480 - lum0};
}

int32_t GridCellColour(int32_t row, int32_t column, int32_t gridSaturation) {
    const auto hsl = GridCellHsl(row, column, gridSaturation);
    return Hsl240ToColour(hsl[0], hsl[1], hsl[2]);
}

PlacedPoint PlaceBeside(const std::array<int32_t, 4>& anchor, int32_t width, int32_t height,
                        const std::array<int32_t, 4>& area) {
    const auto [aLeft, aTop, aRight, aBottom] = area;
    const auto [left, top, right, bottom] = anchor;
    PlacedPoint p;
    // The roomier side is chosen first: with 500 pixels above and 300 below, the picker's bottom
    // edge meets the anchor's top.
    p.y = (top - aTop > aBottom - bottom) ? top - height : bottom;
    p.x = (right - aLeft > aRight - left) ? right - width : left;
    p.x = std::max(aLeft, p.x);
    // The left and top edges win when the picker is larger than the area.
    if (p.x + width > aRight) p.x = std::max(aLeft, aRight - width);
    p.y = std::max(aTop, p.y);
    if (p.y + height > aBottom) p.y = std::max(aTop, aBottom - height);
    return p;
}

}  // namespace colour_picker
