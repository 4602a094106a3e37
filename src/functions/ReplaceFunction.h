// The one-text replacement that the replace, delete and paragraph-numbering functions share.
#pragma once

#include <cstdint>

#include "base/core/Containers.h"
#include "base/core/Text.h"

// Replaces the occurrences of find in text by replacement. Occurrences are searched one unit after
// the start of the previous one, so overlapping occurrences all count: each adds the replacement
// and no text of its own («aaa», «aa» -> «X» gives «XX»). count below 1: all; else at most count
// occurrences. ignoreCase folds ASCII letters only. An empty find changes nothing. Returns the
// number of occurrences replaced.
int32_t ReplaceTextFast(Text& text, TextView find, TextView replacement, bool ignoreCase, int32_t count);

// ReplaceTextFast for every item of finds in list order, each on the result of the items before it.
// The position index of the text is built once and kept while items change nothing, so a long list
// costs one index per text it changes rather than one per item.
void ReplaceTextFastEach(Text& text, const TextArray& finds, TextView replacement, bool ignoreCase, int32_t count);

// The first position at or after from where needle occurs (ASCII case folded when ignoreCase), or
// -1. An empty needle is never found.
int64_t FindTextFast(TextView text, TextView needle, size_t from, bool ignoreCase);
