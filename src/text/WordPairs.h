// Replacement of a whole list of (find text, replacement) pairs in one text. "[标题]" in a replacement
// stands for the article's title.
#pragma once

#include <cstdint>

#include "base/core/Containers.h"

// text: in and out. findList/replaceList are split at separator (untrimmed, empty pieces kept) only
// when finds/replacements are null; replacements built here are cut or padded to the finds' count.
// count: sequential, at most count per pair (negative all, 0 none); fast, count > 0 per-pair limit,
// -2 only the earliest hit of the first pair that occurs, anything else all.
// fillEmpty: an empty replacement takes replacements[0] (the array is changed).
// output: null, the result replaces text; otherwise the result goes to output (sequential: output
// becomes it; fast: it is appended).
// exclusions: "|"-separated find texts that are not applied.
// fast: all hits of all pairs are found in the unchanged text and each part is replaced at most once;
// otherwise pairs run one after the other, each on what the earlier ones produced.
void ReplaceByWordPairs(Text& text, const Text& findList, const Text& replaceList, bool ignoreCase,
                        int32_t count, const Text& separator, bool fillEmpty, Text* output, TextArray* finds,
                        TextArray* replacements, const Text* title, bool fast, const Text& exclusions);

// Rebuilds text from hits (start, length, pair index): overlapping hits are resolved so that the
// longer wins (of equal ones the earlier); each hit becomes replacements[tag] ("[标题]" replaced by a
// non-null title), or nothing when replacements is empty.
void ApplyPairReplacements(Text& text, Text* output, const TextArray& replacements, IntArray& starts,
                           IntArray& lengths, IntArray& tags, const Text* title, bool clearRanges);
