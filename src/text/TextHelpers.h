// Free helpers over plain texts: extraction between markers, joining, keyword-list tests, counting,
// line-break normalising, number parsing out of settings texts, a fixed byte hash and random picks.
// Positions are UTF-16 code units from 0; an absent text is -1 unless a function says otherwise.
#pragma once

#include <cstdint>

#include "base/core/Containers.h"
#include "base/core/PlatformHooks.h"
#include "base/core/Text.h"
#include "text/ByteHashes.h"

// ---- extraction and search ----------------------------------------------------------------------

// The text between the first left marker at or after the box's position and the next right marker.
// rightFirst finds the right marker first and pairs it with the nearest left marker that ends at
// least one unit before it (adjacent markers are never paired that way), failing when that left
// marker lies before the start. An empty left marker means the text start, an empty right marker the
// text end. The result runs from just after the left marker + startOffset to the right marker +
// endOffset (clamped to the text). On success the box receives the position after the right marker
// and positions (when given) the left marker's position; on failure the box receives -2 and the
// result is empty. A negative box value searches from the text start. A null box starts at 0.
Text ExtractTextBetween(TextView text, TextView left, TextView right, IntBox* position,
                        bool rightFirst = false, bool ignoreCase = false, int32_t startOffset = 0,
                        int32_t endOffset = 0, IntArray* positions = nullptr);

// Where one text between markers lies: its left marker's position, and the piece as a range.
struct MarkedSpan {
    int32_t left = 0;
    int32_t start = 0;
    int32_t length = 0;
};

// The ranges ExtractAllTextsBetween would copy out, empty pieces included, without copying them.
void FindAllSpansBetween(std::vector<MarkedSpan>& spans, TextView text, TextView left, TextView right,
                         IntBox* position = nullptr, bool rightFirst = false, bool ignoreCase = false,
                         int32_t startOffset = 0, int32_t endOffset = 0);

// Every text between the markers, from the box's position (null box: from 0; negative: nothing), in
// order. Empty results are dropped unless keepEmpty; keepMarkers wraps each item in its markers.
// positions receives the left marker's position of every success, dropped empty results included.
// Pumps messages before each extraction. The box ends at -2. A search that would hand out the same
// piece again (an empty left marker searched forward) stops instead.
void ExtractAllTextsBetween(TextArray& result, TextView text, TextView left, TextView right,
                            IntBox* position = nullptr, bool rightFirst = false, bool ignoreCase = false,
                            int32_t startOffset = 0, int32_t endOffset = 0, IntArray* positions = nullptr,
                            bool keepEmpty = false, bool keepMarkers = false);

// Non-overlapping, case-sensitive occurrences of search in text. An empty search text counts 0.
int32_t CountOccurrences(TextView text, TextView search);

// Tests text against a keyword list split at every character of separators (pieces trimmed, empty
// ones dropped), each keyword optionally combined with every suffix of the "|"-separated suffix
// list. Modes: 0 any keyword occurs in the text, 1 every keyword occurs, 2 the text equals a
// keyword. ASCII letters compare without case. In modes other than 2 the box receives the position
// of the last keyword tested (-1 when absent); matched receives the last keyword that matched.
bool MatchKeywordList(TextView text, TextView keywordList, int32_t mode = 0, TextView suffixList = {},
                      TextView separators = u"|", IntBox* position = nullptr, Text* matched = nullptr);

// ---- building and changing texts ---------------------------------------------------------------

// Joins items. separatorChoices (when not empty) replaces the separator by a random choice for every
// item; fileNameOnly takes each item's file name without extension; trimItems trims each item.
// With separatorAlways every item but the first gets a separator; otherwise only a non-empty item
// after a non-empty result does. Prefix and suffix wrap every item, empty ones too.
Text JoinTextArray(const TextArray& items, TextView separator, bool separatorAlways = false,
                   bool fileNameOnly = false, bool trimItems = false, const TextArray& separatorChoices = {},
                   TextView prefix = {}, TextView suffix = {});

// A copy of text with at most count (negative: all) case-sensitive replacements from start.
Text ReplaceTextCopy(TextView text, TextView search, TextView replacement, int32_t start = 0,
                     int32_t count = -1);

// Replaces every CR not followed by LF and every LF not preceded by CR by lineBreak; CR LF stays.
void NormalizeLineBreaks(Text& text, TextView lineBreak = u"\r\n");
// The same in parts: the first lone CR or lone LF in [from, to) (to when none), and text's units
// in [from, to) appended to out with each lone CR or LF as lineBreak. A unit's neighbours are looked
// at in the whole text, so parts taken one after another give what the whole text gives.
size_t FindLoneLineBreak(TextView text, size_t from, size_t to);
void AppendWithLineBreaks(TextView text, size_t from, size_t to, TextView lineBreak, Text& out);

// Keeps only 0-9 "," "-" and ".".
void KeepNumericCharsInPlace(Text& text);
Text KeepNumericChars(TextView text);

// ---- numbers, hashing and random picks --------------------------------------------------------

// "4-7" -> 4, 7; "5" -> 5, 0; "1-2-3" -> 1, 2, 3. At least two values.
void ParseDashSeparatedInts(TextView text, IntArray& values);
// "10-3" -> 3, 10 (ordered); one number -> min = max; nothing -> 0, 0. The text is reduced to
// 0-9 , - . first.
void ParseNumberRange(TextView text, int32_t& min, int32_t& max, TextView separators = u"-");

// A colour value (red in the low byte) from hexadecimal text: the digits after the first "#", or
// the last six characters when there is no "#".
int32_t HexTextToColour(const Text& text);

// A random item; empty text for an empty array.
Text PickRandomText(const TextArray& items);
// An item drawn by the non-repeating picker (rg_VarnixSuiJiShuBuChongFuLei), so successive calls hand
// out every item once per shuffle; empty text for an empty array.
template <class Picker>
Text PickRandomTextNoRepeat(const TextArray& items, Picker& picker) {
    if (items.empty()) return {};
    const int32_t i = picker.Next(0, int32_t(items.size()) - 1);
    return (i >= 0 && size_t(i) < items.size()) ? items[size_t(i)] : Text();
}

// Packs two 16-bit values into one message parameter.
int32_t MakeLongFromLowWords(int32_t low, int32_t high);

// ---- window operations (answered by the window layer's platform hooks) ------------------------
// Without a window layer a dialog is always cancelled and windows have no text.

// The text of a native window.
Text GetWindowTextString(NativeWindowHandle window);

// The default extension taken from a dialog filter's first pattern ("ini配置文件|*.ini" -> "ini");
// "txt" when there is none or it is "*".
Text FileDialogDefaultExtension(TextView filter);

// Shows the open or save dialog. Confirmed: path and the last dialog path become the chosen path,
// true. Cancelled: the last dialog path is emptied, false.
bool ShowFileDialog(NativeWindowHandle owner, Text& path, TextView filter, TextView title, bool save);
Text GetLastDialogPath();
