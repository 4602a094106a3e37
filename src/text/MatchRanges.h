// Match range resolution: hits collected as (start, length[, tag]) in parallel arrays become an
// ordered list that a rebuild can walk left to right: sorted by start, one range per start (the
// longest), then overlaps merged or decided by length according to a mode. Works in place.
#pragma once

#include <cstdint>

#include "base/core/Containers.h"

// touchingIsSeparate: 0 lets a range that starts exactly at the current range's end count as
// overlapping it. mode: -1 no overlap resolution; 0 merge; 1 the longer wins, equal lengths both
// stay; 2 the longer wins, equal lengths the later stays; 3 the longer wins, equal lengths the
// earlier stays. tags (may be nullptr) travel with their ranges. The count is taken from starts;
// lengths and tags must hold at least as many entries.
void ResolveMatchRanges(IntArray& starts, IntArray& lengths, int32_t touchingIsSeparate, int32_t mode,
                        IntArray* tags);

// The same by the plain steps: shell sort, one range per start, compaction, overlaps. Quadratic on
// some orders; ResolveMatchRanges takes it only where the order of equal ranges can matter.
void ResolveMatchRangesStepByStep(IntArray& starts, IntArray& lengths, int32_t touchingIsSeparate,
                                  int32_t mode, IntArray* tags);

// The steps on their own. The sort is a shell sort with the gaps n/2, n/4, ... 1; its order of
// equal starts decides which of several equally long ranges at one start survives.
void SortRangesByStart(IntArray& starts, IntArray& lengths, IntArray* tags);
// Keeps the first count entries whose start is not -1 (removedCount of them are marked).
void CompactRangeArrays(int32_t count, int32_t removedCount, IntArray& starts, IntArray& lengths,
                        IntArray* tags);
// Resolves overlaps of ranges sorted by start (mode as above) and drops the losers.
void ResolveOverlappingRanges(IntArray& starts, IntArray& lengths, int32_t touchingIsSeparate, int32_t mode,
                              IntArray* tags);
