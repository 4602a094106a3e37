// The dedupe-and-sort function's item operations.
#pragma once

#include <cstdint>

#include "base/core/Containers.h"
#include "base/core/Text.h"

class rg_QuChongPaiXuGongNeng;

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
