// The list text of the combo boxes: one row a line (CR LF), up to five fields a row (text, value,
// image index, extra, state) split at the field separator ("|" unless a first line "{参数分隔符}…"
// sets another). Plain functions over texts, so that owners can build and check list texts without
// a window.
#pragma once

#include <cstdint>
#include <vector>

#include "base/core/Containers.h"
#include "base/core/ObjectBase.h"
#include "base/core/Text.h"

// The marker of a header line that sets the field separator.
inline constexpr char16_t kListSeparatorMarker[] = u"{参数分隔符}";
// The text of a separator row.
inline constexpr char16_t kSeparatorRowText[] = u"[-]";
// Stands for "|" in a row's text.
inline constexpr char16_t kEscapedBar[] = u"{124}";

// rg_VarnixXiangMu: one row of a combo box.
class rg_VarnixXiangMu : public Object<rg_VarnixXiangMu> {
  public:
    static constexpr bool kValueEquality = true;

    Text ItemText;           // exactly "[-]": a separator row
    int32_t Value = 0;       // colour mode: the row's colour (-2 current, -1 none); else the owner's
    int32_t ImageIndex = 0;  // in the combo box's picture group; -1 none
    int32_t Extra = 0;       // carried, never read by the combo box; -1 when the list text leaves it empty
    int32_t State = 0;       // 0 normal, 1 disabled (grey), 2 and above the text colour; non-zero: not choosable

    bool IsSeparator() const { return ItemText == kSeparatorRowText; }

    ZT_OBJECT(rg_VarnixMingLingJi_ChuangKouZuJian, rg_VarnixXiangMu, ItemText, Value, ImageIndex, Extra, State)
};

using ComboRows = ObjectArray<rg_VarnixXiangMu>;

// A text with line feeds only, read as alternating text and value lines: each pair joined by the
// separator, the pairs by CR LF; an odd last line is dropped. Every CR and every LF cuts a line.
Text JoinLinePairs(TextView text, TextView separator);

// True when the list text holds no CR LF but at least one LF (SetListText then joins its line pairs).
bool NeedsLinePairJoin(TextView text);

// Parses a list text into rows (replacing them). A header line sets separator (kept otherwise).
// emptyImageOption 0 reads an empty image field as -1, any other value as 0. Never fails.
void ParseListText(TextView listText, Text& separator, int32_t emptyImageOption, ComboRows& rows);

// The header line that makes the rest of a list text use the separator (no line break).
Text ListTextHeader(TextView separator);
// One line of a list text with "|" in the row text written as "{124}" (no line break).
Text ListTextLine(TextView itemText, int32_t value, int32_t imageIndex, int32_t extra, int32_t state,
                  TextView separator = u"|");

// The index of the category text in the list, appended when missing; 0 for an empty category text.
int32_t CategoryIndex(TextArray& categories, const Text& category);

// The first separator row, or -1.
int32_t FindSeparatorRow(const ComboRows& rows);

// Numbering: separator rows are not numbered. The indexes of the separator rows in order, from which
// the numbered count and the number of a row follow without a pass over all rows.
std::vector<int32_t> SeparatorRowIndexes(const ComboRows& rows);
// The 1-based number of the first numbered row at or after index (rows before it that are not
// separators, plus 1).
int32_t RowNumberFrom(const std::vector<int32_t>& separators, int32_t index);
// "n." with "0"s in front up to the digits of numberedCount when zeroPad; empty for n <= 0.
Text NumberPrefix(int32_t number, int32_t numberedCount, bool zeroPad);
