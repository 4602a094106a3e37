// Numbers as display texts, the estimated height of wrapped text, and random numbers over ranges
// wider than one draw of the 15-bit generator.
#pragma once

#include <cstdint>

#include "base/core/Containers.h"
#include "base/core/Text.h"

// "1" or "0".
Text BoolToDigitText(bool value);
// The decimal text of n with leading zeros up to width digits; never cut.
Text FormatIntZeroPadded(int32_t n, int32_t width);
// A whole number in Chinese numerals: lower-case digits 零一二…九 with 十百千万亿, or (financial)
// 零壹贰…玖 with 拾佰仟万亿. Every non-zero digit carries its place unit (10 is 一十), a run of
// inner zeros is one 零, zeros at the end are not written. 0 is 零; a negative number gets "负".
Text FormatChineseNumber(int64_t n, bool financial);
// The duration in the largest fitting unit with at most two decimals: "999 毫秒", "1.5 秒", "1.08 分".
// Months count 30 days, years 12 months.
Text FormatDurationText(int64_t milliseconds);
// The height in pixels of text wrapped at width, lines split at CR LF, line lengths counted in ANSI
// bytes (a Chinese character counts 2). charSize holds one character's width and one line's height
// (nullptr: 6 x 12). A width narrower than one character counts one character per line.
int32_t EstimateWrappedTextHeight(TextView text, int32_t width, const Size* charSize = nullptr);
// p = the largest power of ten not above the integer square root of a (1 below 10), q = a / p.
void FactorRangeByPowerOfTen(int32_t a, int32_t& p, int32_t& q);
// A random integer between 0 and n inclusive (n and 0 for a negative n). Not uniform over wide
// ranges: spans above 30,000 are drawn as products of smaller draws.
int32_t RandomIntUpTo(int32_t n);
