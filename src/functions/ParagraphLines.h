// The line operations of the paragraph function. Lines are read with the line break the text uses
// (CR LF when it holds one, else CR, else LF; a break at the very end opens no further line), and a
// text rebuilt from its lines joins them with CR LF and ends without one. A line is blank when only
// code units 0-32, U+00A0 and U+3000 remain. Lengths are in UTF-16 code units.
#pragma once

#include <cstdint>

#include "base/core/Containers.h"
#include "base/core/Text.h"

// Leaves out line number (1 the first; -1 the last, counted over the pieces between CR LFs only, and
// leaving the text exactly as it was when there is no such line). nonBlankOnly counts only
// non-blank lines. A number of 0 or beyond the end deletes nothing but still rebuilds the text.
void DeleteLineByNumber(Text& text, int32_t number, bool nonBlankOnly);
// Keeps the lines that contain one of the words (keepContaining) or none of them (not
// keepContaining). An empty word occurs in every line; other words are compared case-sensitively.
void DeleteLinesByWords(Text& text, const TextArray& words, bool keepContaining);
// Deletes the lines whose length is greater than (comparison 0 or below), less than (1), equal to (2)
// or different from (3 or above) length; trimEnds measures and writes back each line trimmed.
void DeleteLinesByLength(Text& text, int32_t length, int32_t comparison, bool trimEnds);
// Cuts left code units from the start and right from the end of every line; a line that is not
// longer than the cut becomes empty and stays.
void DeleteLineEdgeChars(Text& text, int32_t left, int32_t right);
// Cuts off the last HTML paragraph, else the text after the last line-break tag, else the last
// non-blank line. A "</div>" cut off without its "<div" is put back.
void DeleteLastParagraph(Text& text);
// Shuffles the non-blank pieces between the symbols ("|"-separated; backslash-n stands for CR LF and
// is rewritten so in symbols; empty or CR LF: CR and LF each). Separators and blank pieces stay.
void ShuffleBySymbols(Text& text, Text& symbols);

// The words of a "|"-separated list: trimmed, empty ones dropped; after a leading "$1$" every piece
// as it stands, empty ones included.
TextArray SplitLineWordList(const Text& list);
