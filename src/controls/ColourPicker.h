// The colour picker's text forms: the field texts, the clipboard texts, pasted texts, the status line
// and the colour of each grid cell. Colours have red in the low byte; the decimal field holds the RGB
// number (red x 65536 + green x 256 + blue), i.e. the colour with red and blue exchanged.
#pragma once

#include <array>
#include <cstdint>

#include "base/core/Text.h"

namespace colour_picker {

inline constexpr int32_t kGridSize = 30;
inline constexpr int32_t kFullSaturation = 240;

// The colour with its red and blue bytes exchanged (the top byte dropped).
int32_t SwapRedBlue(int32_t colour);
// The colour the red, green and blue fields give: the low byte of each number.
int32_t ColourFromRgbNumbers(int32_t red, int32_t green, int32_t blue);
// The decimal field's text for a colour, and the colour a decimal field text gives (decimal reading:
// blanks skipped, a sign, digits up to the first non-digit, 0 when there are none).
Text DecimalTextOf(int32_t colour);
int32_t ColourFromDecimalText(TextView text);
// -1 stands for white and 0xFF000000 for the given button-face colour; others are kept.
int32_t ResolveStartColour(int32_t colour, int32_t buttonFace);

// "RGB (r,g,b)" and "ESL (e,s,l)" from the field texts as they stand.
Text RgbClipText(const Text& red, const Text& green, const Text& blue);
Text EslClipText(const Text& hue, const Text& saturation, const Text& luminance);
// Three numbers from a pasted text: the part between the first "(" and the next ")" (or the whole
// text), split at ",", pieces trimmed, empty pieces dropped; false unless there are exactly three.
bool ParseColourTriple(TextView clip, std::array<int32_t, 3>& numbers);

// The colour constant a double click on a field copies: from the decimal field the colour value in
// decimal, from the hexadecimal field "0x" and the blue, green and red bytes.
Text ConstantFromDecimalField(TextView text);
Text ConstantFromHexField(const Text& text);

// "当前颜色 " with the pinning hint, and the grid saturation when it is not full.
Text StatusText(bool pinned, int32_t gridSaturation);

// Hue, saturation and luminance (0-240) of the grid cell in row and column, and its colour.
std::array<int32_t, 3> GridCellHsl(int32_t row, int32_t column, int32_t gridSaturation);
int32_t GridCellColour(int32_t row, int32_t column, int32_t gridSaturation);

// Where a picker of width x height goes beside the anchor rectangle (left, top, right, bottom) inside
// the area (left, top, right, bottom): above the anchor when there is more room above, right-aligned
// when the anchor's right edge is farther from the area's left than its left edge from the right;
// clamped into the area.
struct PlacedPoint {
    int32_t x = 0;
    int32_t y = 0;
};
PlacedPoint PlaceBeside(const std::array<int32_t, 4>& anchor, int32_t width, int32_t height,
                        const std::array<int32_t, 4>& area);

}  // namespace colour_picker
