// The dedupe-and-sort function's item operations.
#pragma once

#include <cstdint>

#include "base/core/Containers.h"
#include "base/core/Text.h"

class rg_QuChongPaiXuGongNeng;

// Rewrites content from its items, separated by separator. The separator is normalised in place:
// empty, "换行" and the typed characters \r\n mean CR LF (read as whatever line break the content
// uses), \r means CR, \n means LF. kind 0 keeps the first item of each key; 1 keeps only the items
// whose key occurs once; 2 keeps one item per key that occurs more than once, at the place of its
// second occurrence; other kinds act as 0. The key is the whole item, or with a sub-separator the
// subIndex-th piece (from 1; empty when there is no such piece). trim trims each item of code units
// 0-32 and U+3000 before comparing and writing it; dropEmpty drops empty items. The remaining items
// are joined by the separator; count (when given) is increased once per item written.
void DedupeTextItems(Text& content, Text& separator, int32_t kind, const Text& subSeparator, int32_t subIndex,
                     bool trim, bool dropEmpty, IntBox* count = nullptr);

// Sorts items by a key of each (ascending, or with ascending false the reverse of the ascending
// order). Key kinds: 0 TextCodeFraction of the item; 1 its leading decimal number; 4
// ExtractNumbersFromText with numberIndex; 5 its UTF-8 byte count; 6 its length in code units; 8
// TextCodeFraction of its toneless pinyin. Kinds 0 and 8 break ties of their key by the whole texts in
// code-point order (kind 8: the pinyin, then the item); equal keys of the numeric kinds keep their
// input order in both directions. Other kinds leave the items as they are.
void SortLinesByKey(TextList& items, bool ascending, int32_t keyKind, int32_t numberIndex);
// Appends the item's key to intKeys (kinds 5 and 6) or to doubleKeys (kinds 0, 1, 4 and 8).
void ComputeSortKey(const Text& item, int32_t keyKind, int32_t numberIndex, IntArray& intKeys,
                    DoubleArray& doubleKeys);
// The sum over the code units c1..cn of ci / Bi^i, Bi = 256 for a unit below 256, else 65536.
double TextCodeFraction(TextView text);
// Number index of the runs of 0-9 and "." (from 1; negative counts from the last); the sum of all of
// them for 0 or an index beyond the count.
double ExtractNumbersFromText(TextView text, int32_t index);

// The function's work on prepared settings (去重类型 and SortKeyKind as the preparation leaves them):
// dedupes the items of content, then sorts the pieces between the characters of 排序分隔符 (trimmed,
// empty ones dropped) and joins them with the whole separator.
void DedupeAndSortItems(rg_QuChongPaiXuGongNeng& settings, Text& content);
