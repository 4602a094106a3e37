// The numbering pass of the paragraph engine: deletes the number at the head of each paragraph unit
// ("1.", "二、", "(3)", "【四】", "⑤") and, when renumbering, writes a new one in its place.
#pragma once

#include "base/core/Containers.h"
#include "base/core/Text.h"

struct NumberingOptions {
    bool renumber = false;  // write new numbers (else only delete the old ones)
    bool deleteBlanks = false;
    bool addIndent = false;
    IntBox* counter = nullptr;  // the number the next paragraph gets (0: start at 1); kept up to date
    Text numberFormat;          // with a number token, see FormatParagraphNumber
    Text ignoreTags, resetTags; // tag names separated by "|"
};

// Appends the units to content, CR LF between them, each with its number deleted or renewed.
// The units are expected with "&nbsp;" hidden (HideNonBreakingSpaces), so that it counts as a tag.
void NumberParagraphUnits(Text& content, const TextList& units, const NumberingOptions& options);

// "&nbsp;" (any case) becomes "<nbsp>", and back.
void HideNonBreakingSpaces(Text& text);
void RestoreNonBreakingSpaces(Text& text);
