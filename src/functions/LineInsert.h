// Line insertion: puts a text at the head and/or the end of chosen lines, with numbering, acrostic
// and keyword placeholders whose counters can run on from one article to the next.
#pragma once

#include <cstdint>

#include "base/core/Text.h"
#include "engine/FunctionSettings.h"

// A whole number in Chinese numerals: lower-case digits 零一二…九 with 十百千万亿, or (financial)
// 零壹贰…玖 with 拾佰仟万亿. Every non-zero digit carries its place unit (10 is 一十), a run of
// inner zeros is one 零, zeros at the end are not written. 0 is 零; a negative number gets "负".
Text FormatChineseNumber(int64_t n, bool financial);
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
