// The paragraph engine: cuts an article into paragraph units (HTML paragraphs and the lines of the
// text around them) and writes it anew from them: shuffled, a run of them kept, one left out, or with
// the number at the head of each paragraph deleted or renewed.
#pragma once

#include <cstdint>

#include "base/core/Containers.h"
#include "base/core/Text.h"

enum ParagraphMode : int32_t {
    kShuffleParagraphs = 0,
    kKeepParagraphPercentage = 1,
    kKeepParagraphCount = 2,
    kDeleteParagraphNumbers = 3,
    kRenumberParagraphs = 4,
    kDeleteOneParagraph = 5,
};

// Rewrites content from its units, joined by CR LF; text outside every unit (blank lines, blanks
// between paragraphs) is dropped, and a content without units becomes empty.
//   A unit is an HTML paragraph, from "<p" (ASCII case-insensitive) to the end of the next "</p>",
//   or a non-blank line of the rest, which also ends after every "<br>" and "<br />" (written in
//   lower case). Outside mode 0 the lines keep their places between the paragraphs.
//   Modes (any other value acts as 2):
//   0 all units in a random order;
//   1, 2 a run of units from startPosition (0 head, 1 middle, 2 tail, 3 random, other: head) up to
//     the k-th unit with visible text, k = percentage of the units (mode 1) or count (mode 2), at
//     least 1; units without visible text go along uncounted;
//   3 each unit's leading number deleted; 4 deleted and a new one put in its place, formed from
//     numberFormat (an empty one becomes "[数字]." in the caller's text) and counted on from counter
//     (null: from 1; the counter keeps the number the next paragraph would get). deleteBlanks drops
//     the blanks around the number and at the ends of the text, addIndent puts "　　" before the new
//     number. In mode 4 a paragraph holding a closing tag named in ignoreTags ("h2|h3") is left as it
//     is, and one named in resetTags starts the count again at 1 after its own number;
//   5 every unit but number paragraphNumber (1 the first, -1 the last; 0 or beyond either end: none).
// Modes 3 and 4 pump messages while they look for numbers.
void ProcessParagraphs(Text& content, int32_t mode, int32_t percentage, int32_t count, int32_t startPosition,
                       bool deleteBlanks, bool addIndent, Text& numberFormat, IntBox* counter,
                       int32_t paragraphNumber, const Text& ignoreTags, const Text& resetTags);

// Whether some code unit of chars occurs in text (false for empty chars).
bool ContainsAnyChar(TextView text, TextView chars);

// A whole number of at least 1 in lower-case Chinese numerals (FormatChineseNumber(value, false)):
// 10 "一十", 101 "一百零一", 1010 "一千零一十", 100000 "一十万". 0 or less gives "零".
Text FormatChineseNumber(int64_t value);

// numberFormat with its first number token (tried in the order [数字], [中文数字], [点号数字],
// [括号数字], [括号中文数字], [圆圈数字], [罗马数字]) replaced, at its first occurrence only, by n in
// that token's form; the symbol forms start again after 20, 10 or 12. A format without a token is
// returned as it is.
Text FormatParagraphNumber(const Text& numberFormat, int32_t n);

// Whether a text shows anything once code, script, style, object, select, button and input elements,
// every other tag and all blanks are taken out.
bool HasVisibleText(const Text& text);
