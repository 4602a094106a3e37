// Helpers the custom-drawn controls share: text measurement with a cache, DPI scaling, window
// rectangles, and colour arithmetic on the 0-240 hue, saturation and luminance scale.
#pragma once

#include <cstdint>

#include "base/core/Containers.h"
#include "base/core/PlatformHooks.h"
#include "base/core/Text.h"

class Control;
class PaintBox;
class QWidget;

// The sample the controls measure to learn their line height.
inline constexpr char16_t kMeasureSample[] = u"中aA文";

// Text measurement. The font text is the cache key (the caller has applied the same font text to the
// box); a pair of font text and text is measured once and then answered from the cache, even when the
// box's font has changed since. The box measures in its font also before it has a widget.
// MeasureTextWidth replaces an empty font text, in the caller's variable, by the default font text;
// MeasureTextHeight keeps an empty font text as a key of its own.
int32_t MeasureTextWidth(const PaintBox& box, const Text& text, Text& fontText);
int32_t MeasureTextHeight(const PaintBox& box, const Text& text, const Text& fontText);
// Splits a non-empty text at CR LF into lines (else measures the lines already there), appends each
// line's width and height (an empty line measured as "中"), sets totalHeight to the heights plus
// lineGap between lines, and returns the widest line's width (0 for no lines).
int32_t MeasureTextLines(const PaintBox& box, const Text& fontText, TextArray& lines, IntArray& widths,
                         IntArray& heights, int32_t& totalHeight, int32_t lineGap, const Text& text);
// Empties the measurement cache.
void ClearTextMeasureCache();

// n x the DPI factor (at least 1), truncated toward zero.
int32_t ScaleByDpi(int32_t n);

// The widget's whole-window or client rectangle in screen coordinates; relative to the parent's
// rectangle of the same kind when asked and the widget has a parent. Empty for no widget.
Rect GetWindowRectangle(const QWidget* window, bool wholeWindow, bool relativeToParent);
Rect RectFromWinRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
// Moves the control unless it already has that place and size.
void MoveControlIfChanged(Control& control, int32_t left, int32_t top, int32_t width, int32_t height);

// Moves both boxes to cover the owner's client area; false (nothing moved) while that area is empty.
bool CoverClientArea(const Control& owner, Control& first, Control& second);

// The cursor's place on the screen and the left mouse button, through the window layer's hooks (tests
// set their own); without them the cursor is at 0, 0 and no button is down.
ScreenPoint CursorScreenPosition();
bool IsLeftMouseButtonDown();

// Colour (red in the low byte) to hue, saturation, luminance, each 0-240 and truncated.
IntArray ColourToHsl240(int32_t colour);
int32_t Hsl240ToColour(double hue, double saturation, double luminance);
// A colour that stands out against the given one: hue + 60, saturation + 40, luminance - 90, each
// wrapped back into range.
int32_t ContrastColourHsl240(double hue, double saturation, double luminance);
// "#RRGGBB" in upper case; empty for -1. The top byte is ignored.
Text ColourToHexText(int32_t colour);
