// Cleaning the HTML and the line layout of an article, in place: removing tags (with or without their
// content), removing tag attributes, rebuilding a text line by line, and a one-line plain summary.
//
// The tag operations build their result from the unchanged text. A "<" opens a tag only when an ASCII
// letter, "/" and a letter, "!" or "?" follows it, so in «a < b <i>x</i>» the "<" of "a < b" is text.
// A tag ends at its first ">" outside a quoted attribute value (a quote counts only where a value
// starts, right after "=" and optional blanks), so markup inside a quoted value is part of its tag and
// a "<" never closed («<ann@y.org cut») takes nothing beyond the first ">". A "<" without a ">" after
// it is text. Tags are never turned into line breaks.
#pragma once

#include <cstdint>

#include "base/core/Text.h"

// Removes, first, the elements named in removeWithContentList together with their content (each
// name finds "<" + name as a prefix, so "head" also finds <header>, up to the next "</" + name + ">";
// a start without an end tag ends the search for that name). Then it removes tags, keeping their
// content: those named in removeList; with an empty removeList those not named in keepList; with both
// empty every tag. A removeList of "-1" removes no tag by name. Lists are ","-separated lower-case
// names (a tag's name is its text from "<" to the first blank or ">", with "/" removed). Each run of
// touching removed pieces becomes one replacement.
void RemoveHtmlTags(Text& text, const Text& removeList, const Text& keepList, const Text& removeWithContentList,
                    const Text& replacement);

// Removes attributes from the tags named in the "|"-separated tagList (with an empty list, from every
// tag but comments; end tags never): the attributes in removeList, or with an empty removeList those
// not in keepList (all of them when it is empty too). Attribute names compare exactly, case included.
// Text outside tags is unchanged.
void FilterHtmlTagAttributes(Text& text, const Text& removeList, const Text& keepList, const Text& tagList);

// Rebuilds the text line by line (the line break is detected: CR LF when the text holds one, else
// CR, else LF; a break at the very end opens no further line).
//   blankLineMode: 0 keep every line, joined by CR LF; 1 drop blank lines, joined by CR LF; 2 (or any
//     other value) drop blank lines, joined by CR LF CR LF.
//   trimMode: 0 none, 1 leading, 2 trailing, 3 both ends, 4 every blank (code units 0-32, U+00A0,
//     U+3000); other values none.
//   indentKind: 0 none, 1 TAB, 2 space, 3 U+3000, 4 (or above) "&nbsp;", repeated indentCount times.
//   prefix and suffix wrap every line that holds a unit other than 0-32 and U+3000 and that passes
//   the "|"-separated include list (holds one of its keywords) and exclude list (holds none); an
//   empty list passes every line. Keywords compare without ASCII case.
void FormatTextLines(Text& text, int32_t blankLineMode, int32_t trimMode, int32_t indentKind, int32_t indentCount,
                     const Text& prefix, const Text& suffix, const Text& includeList, const Text& excludeList);

// One line of plain text of at most length units: script, head, style and object elements go with
// their content, every other tag goes, lines are trimmed and blank ones dropped, then the line breaks
// go. A length of 0 or less gives an empty text.
void MakeTextSummary(Text& text, int32_t length);

// The first line of the text that is not empty after trimming (code units 0-32, U+00A0, U+3000) and
// removing its HTML tags (each tag goes whole, its content stays), trimmed; empty when there is none.
// Lines break at CR LF when the text holds one, else at CR, else at LF.
Text FirstPlainTextLine(const Text& text);
