// Line insertion: puts a text at the head and/or the end of chosen lines, with numbering, acrostic
// and keyword placeholders whose counters can run on from one article to the next.
#pragma once

#include <cstdint>

#include "base/core/Text.h"
#include "engine/FunctionSettings.h"
#include "text/NumberText.h"

// 1 a, 26 z, 27 aa, 702 zz, 703 aaa; empty below 1.
Text FormatLetterNumber(int64_t n);

// Placeholder bits, in the order in which they are replaced.
enum : int32_t {
    kLineNumberDecimal = 1,
    kLineNumberLetters = 2,
    kLineNumberChinese = 4,
    kLineNumberFinancial = 8,
    kLineNumberRoman = 16,
    kLineAcrostic = 32,
    kLineKeyword = 64,
};

void PrepareLineInsert(rg_HangChaGongNeng& settings);
void ApplyLineInsert(rg_HangChaGongNeng& settings, Text& content);
