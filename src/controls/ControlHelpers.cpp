/*
 * Measures text for the custom-drawn controls and does the geometry, colour and input sums they
 * share. The measuring functions meet in Measure, which asks the paint box on a miss and keeps the
 * answer in one static cache until ClearTextMeasureCache empties it. The colour functions convert
 * to the 0-240 scale and back; they and the remaining helpers keep no state.
 */
#include "controls/ControlHelpers.h"

#include <QWidget>
#include <cmath>
#include <map>
#include <vector>

#include "base/ui/Dpi.h"
#include "base/ui/Control.h"
#include "base/ui/Fonts.h"
#include "base/ui/PaintBox.h"
#include "controls/FontText.h"
#include "text/TextHelpers.h"

namespace {

// Font text -> cache number; per number one map of widths and one of heights, keyed by the hash of the
// measured text's code units.
struct TextMeasureCache {
    TextToIntMap fonts;
    std::vector<std::map<int64_t, int32_t>> widths;
    std::vector<std::map<int64_t, int32_t>> heights;
};

TextMeasureCache& MeasureCache() {
    static TextMeasureCache cache;
    return cache;
}

// The font text serves as a key and is not applied to the box: on a miss the box measures in
// whatever font it has.
int32_t Measure(const PaintBox& box, const Text& text, const Text& fontText, bool width) {
    TextMeasureCache& cache = MeasureCache();
    // The same font text has other pixel sizes at another DPI factor: the fonts' dpi is part of the key.
    const Text fontKey = fontText + u'@' + IntToText(FontLogPixelsY());
    // A new font gets the current length of widths as its number, so both vectors must grow
    // together for that number to index them.
    auto [font, added] = cache.fonts.emplace(fontKey, int32_t(cache.widths.size()));
    if (added) {
        cache.widths.emplace_back();
        cache.heights.emplace_back();
    }
    const size_t n = size_t(font->second);
    const int64_t key = HashBytes64(
        std::string_view(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t)));
    auto& asked = width ? cache.widths[n] : cache.heights[n];
    if (auto hit = asked.find(key); hit != asked.end()) return hit->second;
    // A height alone is the font's line height: the text is not shaped for it.
    const Size size = box.CanvasMeasureText(text, width);
    // A width request yields the height too and fills both maps. A height request stores no width,
    // since a later width request would take it for a measured one.
    if (width) cache.widths[n][key] = size.width;
    cache.heights[n][key] = size.height;
    return width ? size.width : size.height;
}

}  // namespace

int32_t MeasureTextWidth(const PaintBox& box, const Text& text, Text& fontText) {
    if (fontText.empty()) fontText = kDefaultFontText;
    return Measure(box, text, fontText, true);
}

int32_t MeasureTextHeight(const PaintBox& box, const Text& text, const Text& fontText) {
    return Measure(box, text, fontText, false);
}

int32_t MeasureTextLines(const PaintBox& box, const Text& fontText, TextArray& lines, IntArray& widths,
                         IntArray& heights, int32_t& totalHeight, int32_t lineGap, const Text& text) {
    // A non-empty text replaces the caller's lines, but widths and heights are appended to: pass
    // them in empty if index i is to match line i.
    if (!text.empty()) lines = TextSplit(text, u"\r\n");
    totalHeight = 0;
    int32_t widest = 0;
    Text font = fontText;
    for (size_t i = 0; i < lines.size(); ++i) {
        const Text& line = lines[i].empty() ? Text(u"中") : lines[i];
        // Width goes first: it swaps an empty font for the default, so the height is looked up
        // under the same key, where this call has already stored it.
        const int32_t w = MeasureTextWidth(box, line, font);
        const int32_t h = MeasureTextHeight(box, line, font);
        widths.push_back(w);
        heights.push_back(h);
        widest = std::max(widest, w);
        if (i > 0) totalHeight += lineGap;
        totalHeight += h;
    }
    return widest;
}

void ClearTextMeasureCache() {
    MeasureCache() = TextMeasureCache();
}

int32_t ScaleByDpi(int32_t n) {
    return int32_t(n * std::max(1.0, DpiFactor()));
}

Rect GetWindowRectangle(const QWidget* window, bool wholeWindow, bool relativeToParent) {
    if (!window) return {};
    // Right and bottom lie one past the last pixel. The frame counts for a top-level window; a
    // child widget gives its client rectangle either way.
    auto rectOf = [wholeWindow](const QWidget* w) {
        QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
        if (wholeWindow && w->isWindow()) r = w->frameGeometry();
        return Rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    };
    Rect r = rectOf(window);
    if (relativeToParent && window->parentWidget()) {
        const Rect p = rectOf(window->parentWidget());
        r = {r.left - p.left, r.top - p.top, r.right - p.left, r.bottom - p.top};
    }
    return r;
}

Rect RectFromWinRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return {left, top, right, bottom};
}

void MoveControlIfChanged(Control& control, int32_t left, int32_t top, int32_t width, int32_t height) {
    if (left == control.ControlGetLeft() && top == control.ControlGetTop() &&
        width == control.ControlGetWidth() && height == control.ControlGetHeight())
        return;
    control.ControlMove(left, top, width, height);
}

IntArray ColourToHsl240(int32_t colour) {
    const uint32_t c = uint32_t(colour);
    const double r = (c & 0xFF) / 255.0, g = ((c >> 8) & 0xFF) / 255.0, b = ((c >> 16) & 0xFF) / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const double l = (mx + mn) * 0.5, d = mx - mn;
    double h = 0, s = 0;
    // For a grey, d is 0: hue and saturation stay 0 and nothing is divided by it. Pure blue
    // 0xFF0000 gives l 0.5, s 1 and h 4 + 1 - 1 = 4, returned as 160, 240, 120.
    if (std::fabs(d) >= 1e-6) {
        s = l <= 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
        if (r == mx)
            h = (mx - b) / d - (mx - g) / d;
        else if (g == mx)
            h = 2 + (mx - r) / d - (mx - b) / d;
        else
            h = 4 + (mx - g) / d - (mx - r) / d;
        if (h < 0) h += 6;
    }
    return {int32_t(h * 40), int32_t(s * 240), int32_t(l * 240)};
}

// q is the strongest channel, p the weakest, and t the middle one's distance from p or q. Hue 20,
// saturation 240, luminance 120 gives q 1, p 0 and t 0.5 in sector 0: red 255, green 127, blue 0,
// so 0x007FFF.
int32_t Hsl240ToColour(double hue, double saturation, double luminance) {
    const double l = luminance / 240, s = saturation / 240;
    const double q = l <= 0.5 ? l * (s + 1) : s + l - s * l;
    double r = l, g = l, b = l;
    if (q > 0) {
        const double p = 2 * l - q;
        const double f = hue / 240 * 6;
        const int sector = int(f);
        const double t = ((q - p) / q) * q * (f - sector);
        switch (sector) {
            case 0:
                r = q, g = p + t, b = p;
                break;
            case 1:
                r = q - t, g = q, b = p;
                break;
            case 2:
                r = p, g = q, b = p + t;
                break;
            case 3:
                r = p, g = q - t, b = q;
                break;
            case 4:
                r = p + t, g = p, b = q;
                break;
            case 5:
                r = q, g = p, b = q - t;
                break;
            default:  // hue 240 and above, or below -40: a grey of the luminance
                break;
        }
    }
    // The mask keeps a value outside 0 to 1 from spilling into the neighbouring channels.
    auto byte = [](double v) { return uint32_t(int32_t(v * 255)) & 0xFF; };
    return int32_t(byte(r) | byte(g) << 8 | byte(b) << 16);
}

// For example, hue 200, saturation 220 and luminance 60 become 20, 20 and 210.
int32_t ContrastColourHsl240(double hue, double saturation, double luminance) {
    hue = hue + 60 > 240 ? hue - 180 : hue + 60;
    saturation = saturation + 40 > 240 ? saturation - 200 : saturation + 40;
    luminance = luminance - 90 < 0 ? luminance + 150 : luminance - 90;
    return Hsl240ToColour(hue, saturation, luminance);
}

Text ColourToHexText(int32_t colour) {
    if (colour == -1) return {};
    static const char16_t digits[] = u"0123456789ABCDEF";
    Text out = u"#";
    // Red sits in the low byte, so walking up from shift 0 writes red, green, blue: 0x0000FF
    // becomes #FF0000.
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t byte = (uint32_t(colour) >> shift) & 0xFF;
        out += digits[byte >> 4];
        out += digits[byte & 0xF];
    }
    return out;
}

ScreenPoint CursorScreenPosition() {
    const auto hooks = CurrentPlatformHooks();
    return hooks->cursorPosition ? hooks->cursorPosition() : ScreenPoint{};
}

bool IsLeftMouseButtonDown() {
    const auto hooks = CurrentPlatformHooks();
    return hooks->mouseButtons && (hooks->mouseButtons() & kMouseLeft) != 0;
}

bool CoverClientArea(const Control& owner, Control& first, Control& second) {
    const int32_t w = owner.ControlClientWidth(), h = owner.ControlClientHeight();
    if (w == 0 || h == 0) return false;
    first.ControlMove(0, 0, w, h);
    second.ControlMove(0, 0, w, h);
    return true;
}
