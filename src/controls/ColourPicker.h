// The colour picker: its text forms (the field texts, the clipboard texts, pasted texts, the status
// line and the colour of each grid cell) as plain functions, and the picker window. Colours have red
// in the low byte; the decimal field holds the RGB number (red x 65536 + green x 256 + blue), i.e. the
// colour with red and blue exchanged.
#pragma once

#include <array>
#include <cstdint>

#include "base/core/Text.h"
#include "base/ui/LayoutContainer.h"
#include "base/ui/PaintBox.h"
#include "base/ui/StandardControls.h"
#include "controls/ScrollBar.h"
#include "controls/StepEditBox.h"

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

// ---- the picker window ---------------------------------------------------------------------------

// rg_VarnixYanSeXuanZeChuangKouLei: the frameless colour picker window. It shows the colour as red,
// green and blue, as hue, saturation and luminance (0-240), as #RRGGBB and as the decimal RGB number,
// all editable, above a 30 x 30 grid of colours with a saturation slider. Moving over the grid makes
// the cell under the mouse current; a left click chooses it, Enter in a field or a click on the status
// line chooses the colour shown, and the window going inactive closes it without a choice. A right
// click on the grid pins the current colour; labels paste (left click) and copy (right click) colour
// texts, a double click on the hexadecimal or decimal field copies a colour constant.
class rg_VarnixYanSeXuanZeChuangKouLei : public Object<rg_VarnixYanSeXuanZeChuangKouLei, Form> {
  public:
    static constexpr int32_t kDesignWidth = 797;
    static constexpr int32_t kDesignHeight = 490;
    // SetColour: the colour comes from the HSL array.
    static constexpr int32_t kFromHsl = int32_t(0x80000000u);
    // SetColour: the field group being edited, which is not written.
    enum SkipGroup : int32_t { kSkipNone = 0, kSkipRgb = 1, kSkipDecimal = 2, kSkipHex = 3, kSkipHsl = 4 };

    rg_VarnixYanSeXuanZeChuangKouLei();
    rg_VarnixYanSeXuanZeChuangKouLei(const rg_VarnixYanSeXuanZeChuangKouLei& other);
    rg_VarnixYanSeXuanZeChuangKouLei& operator=(const rg_VarnixYanSeXuanZeChuangKouLei& other);
    ~rg_VarnixYanSeXuanZeChuangKouLei() override;

    int32_t ChosenColour = -1;
    StepEditBox RedField;
    PaintBox GridCanvas;  // hidden: the grid is drawn here and copied to GridBox
    EditBox HexField, DecimalField;
    Label DecimalLabel, RgbLabel;
    StepEditBox BlueField, GreenField;
    PaintBox GridBox;
    StepEditBox HueField, LuminanceField, SaturationField;
    Label StatusLine, EslLabel, HexLabel;
    rg_VarnixGunDongTiao1 SaturationSlider;
    Timer StatusTimer;
    PaintBox SpareBox;
    int32_t HoveredRow = -1, HoveredColumn = -1;
    int32_t LastHoveredRow = -1, LastHoveredColumn = -1;
    IntArray CurrentHsl, HoverHsl;
    int32_t Gap = 0;
    int32_t Updating = 0;
    int32_t Pinned = 0;
    int32_t GridSaturation = colour_picker::kFullSaturation;
    // The status text a temporary message covers (the status timer's own text).
    Text StatusTimerText;

    int32_t DesignWidth() const override;
    int32_t DesignHeight() const override;
    void InitChildren() override;
    void BindEvents() override;

    // Shows the picker beside the anchor (on its screen; centred on the main screen without one),
    // waits until it closes and returns the chosen colour, or -1 when closed without a choice. The
    // wait also ends when the anchor is destroyed (then -1) or this picker goes away.
    int32_t PickColourNear(QWidget* anchor, int32_t startColour);

    // Makes a colour current and writes every field except the group being edited. kFromHsl takes the
    // colour from hsl; otherwise hsl (when given) receives the colour's HSL. -1 stands for white,
    // 0xFF000000 for the button face.
    void SetColour(IntArray* hsl, int32_t colour, int32_t skip);
    // Hit test at grid coordinates and redraw of the cells concerned; (-1, -1) redraws the grid.
    void HoverAt(int32_t x, int32_t y);
    void OnFieldEdited(const EditBox& field);
    void OnResized();
    void OnSaturationChanged(int32_t position);
    // A left click on the grid chooses the hovered cell; Enter or the status line the decimal field.
    void ChooseHoveredCell();
    void FinishWithDecimalField();
    // Right click on the grid.
    void PinAt(int32_t x, int32_t y);

    void ShowStatusText();
    void ShowTemporaryStatus(const Text& text);
    void OnStatusTimerTick();
    void ParsePastedColourText(const Label& label);
    void CopyColourText(const Label& label);
    void CopyColourConstant(const EditBox& field);

    // The grid pictures kept per window size (width in the low 16 bits).
    static size_t CachedGridCount();
    static bool HasCachedGrid(int32_t width, int32_t height);

    ZT_OBJECT(rg_VarnixMingLingJi_ChuangKouZuJian, rg_VarnixYanSeXuanZeChuangKouLei, ChosenColour, RedField,
              GridCanvas, HexField, DecimalField, DecimalLabel, RgbLabel, BlueField, GreenField, GridBox, HueField,
              LuminanceField, SaturationField, StatusLine, EslLabel, HexLabel, SaturationSlider, StatusTimer,
              SpareBox, HoveredRow, HoveredColumn, LastHoveredRow, LastHoveredColumn, CurrentHsl, HoverHsl, Gap,
              Updating, Pinned, GridSaturation, StatusTimerText)

  protected:
    bool HandleWindowEvent(QEvent* event) override;

  private:
    void ResetPickState();
    // Closes the window (later, not inside the event being handled); the wait then ends.
    void CloseWindow();
    int32_t CacheKey() const;
    // One pass over the 900 cells: every cell, or (previous given) only the previous and hovered ones.
    void DrawCells(int32_t previousRow, int32_t previousColumn);
    void FinishDrawing();
    std::array<EditBox*, 8> Fields();
    std::array<Label*, 5> Labels();
    void SetClipboard(const Text& text);
    Text ClipboardText() const;

    int32_t cacheKey_ = 0;
    EventTargetRef events_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// A picker made for the one pick: what the combo box's colour mode calls (SetComboColourPicker).
int32_t PickColourNear(QWidget* anchor, int32_t startColour);
