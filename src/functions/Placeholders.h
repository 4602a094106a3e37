// The placeholders of a text that the position insertion is about to insert: the title and short
// title, plainly or encoded ("[标题]", "[短标题URL编码_UTF8]", …), the top words of title or content
// ("[标题分词3]", "[内容分词]"), a plain summary of the content ("[内容摘要150]") and its character
// counts ("[字数]", "[非空字数]").
#pragma once

#include "base/core/Text.h"

// The title cut at the first of "（", "/", "(", "，", "," or a space (pieces trimmed, empty ones
// skipped); empty when nothing remains.
Text ShortTitle(const Text& title);

// The 26 title forms. Names are collected before any replacement, so a name that only a
// replacement brings in is left as it is.
void ExpandTitlePlaceholders(Text& text, const Text& title);
// "[标题分词N]" and "[内容分词N]": the top N words joined by "," (N absent 5, 0 or less every word).
void ExpandSegmentPlaceholders(Text& text, const Text& title, const Text& content);
// "[内容摘要N]" (N absent or 0: 130; negative: empty), "[字数]" and "[非空字数]" (UTF-16 units; the
// latter without space, TAB, LF, VT, FF and CR).
void ExpandSummaryPlaceholders(Text& text, const Text& content);
