// Items of a text cut at a separator: trimming one, and keeping each item once.
#pragma once

#include <cstdint>

#include "base/core/Containers.h"
#include "base/core/Text.h"

// The item without the code units 0-32 and U+3000 at either end.
TextView TrimmedItem(TextView item);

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
