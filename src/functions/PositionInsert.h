// Position insertion: builds one insertion text from a data source (fixed text, random or
// sequential items of a list, a line of the article, the lines holding keywords) and puts it into
// the article at one of thirteen positions (head, tail, first or last line, a numbered line, around
// or instead of the title, beside a locator text, at a character position).
#pragma once

#include <cstdint>

#include "base/core/Containers.h"
#include "base/core/Text.h"
#include "engine/FunctionSettings.h"

// Fills items from a list text (or the file it names) by a format: "使用…隔开" cuts at a separator
// string, "使用…等隔开" at any of a set of characters, "<p和</p>之间" (and "…之间先找尾", tail
// first) takes every marked piece with its markers, anything else one item a line. Items are trimmed
// and empty ones dropped.
void PreparePositionInsertSource(const Text& listText, TextArray& items, const Text& format);

// Line n of a text (from 1; negative from the end), trimmed; with nonEmptyOnly blank lines do not
// count. Empty when there is no such line.
Text GetLineByNumber(const Text& text, int32_t n, bool nonEmptyOnly);
// The first trimmed line that holds any of the "|"-separated keywords (ASCII case ignored); with
// lines given, every such line goes there and the result is empty.
Text GetLinesWithKeywords(const Text& text, const Text& keywords, TextArray* lines = nullptr);
// Inserts at line n (from 1; negative from the end, counting the pieces between CR LF): kind 0 at
// the line's start, 1 at its end, 2 as a new line before it. No such line: no change.
void InsertAtLine(Text& text, const Text& insertion, int32_t n, bool nonEmptyOnly, int32_t kind);

void PreparePositionInsert(rg_WeiChaGongNeng& settings);
void ApplyPositionInsert(rg_WeiChaGongNeng& settings, Text& content, Text& title);
