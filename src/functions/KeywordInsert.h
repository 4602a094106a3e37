// Keyword insertion: draws keywords for an article and places them into the content at positions
// chosen by a mode (at random, beside locator symbols, every n characters, at the head or tail, as
// lines, at a share of the characters or lines), into the title, and optionally puts the title in
// front of the content.
#pragma once

#include <cstdint>

#include "base/core/Containers.h"
#include "base/core/Sync.h"
#include "base/core/Text.h"
#include "engine/FunctionSettings.h"

// Content insertion modes (the page's choice minus 1).
enum : int32_t {
    kInsertRandom = 0,
    kInsertAtSymbols = 1,
    kInsertEveryN = 2,
    kInsertHead = 3,
    kInsertTail = 4,
    kInsertFirstLine = 5,
    kInsertLastLine = 6,
    kInsertCharShare = 7,
    kInsertLineShare = 8,
    kInsertAfterFirstParagraph = 9,
};

// Where and how the keywords go into the content.
struct KeywordPlacement {
    int32_t mode = kInsertRandom;
    int32_t o = 0;            // every-n interval (n > 0, 0 head, -1 middle, -k a 1/(k+1) share) or percentage
    Text symbols;             // "|"-separated locator symbols; a backslash and n stand for CR LF
    int32_t side = 0;         // beside a symbol: 0 before, 1 after, 2 either at random
    bool avoidWords = false;  // never split an English word (modes 0, 2, 7)
    bool avoidHtml = false;   // never insert inside a tag (modes 0, 2, 7)
    Text templates;           // "|"-separated; "*" the keyword, "**" the title
    Text title;
};

// Draws between countA and countB (either order, at least 1) keywords into picked: each a new one
// when newEachTime, else the first one repeated; in list order (wrapping) or at random without
// repeats. lock, when given, is held while drawing.
void PickInsertionKeywords(rg_VarnixWenBenShuZuLei& list, TextArray& picked, int32_t countA, int32_t countB,
                           bool newEachTime, bool inOrder, Mutex* lock = nullptr);

// Places the keywords into content. Positions are computed against the content as it was at the
// call and the result is built in one pass. picked receives every keyword drawn (untouched when the
// content is empty or the count is below 1).
void InsertKeywordsIntoContent(Text& content, rg_VarnixWenBenShuZuLei& list, TextArray& picked, int32_t countA,
                               int32_t countB, bool newEachTime, bool inOrder, Mutex* lock,
                               const KeywordPlacement& where);

// Once per run: the count and interval ranges, the keyword list, the title separators; the
// templates' long placeholder names become "*" and "**".
void PrepareKeywordInsert(rg_CiChaGongNeng& settings);
// Per article: content and title edited in place.
void ApplyKeywordInsert(rg_CiChaGongNeng& settings, Text& content, Text& title);
