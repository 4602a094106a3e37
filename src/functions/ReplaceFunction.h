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
// One position index of the text serves the items up to the first that changes it; the later items
// search the changed text directly. So a list never builds more than one index.
void ReplaceTextFastEach(Text& text, const TextArray& finds, TextView replacement, bool ignoreCase, int32_t count);
