/*
 * Turns numbers and durations into display text, estimates the height of wrapped text, and draws
 * random integers over ranges wider than one generator call covers. The functions share no
 * changing state of their own, so they need no order of calls. RandomIntUpTo shifts its range to
 * start at 0 and hands the span to RandomUpToSpan, which splits a wide span with Factor.
 * FactorRangeByPowerOfTen gives callers the same split, and Factor relies on IntegerSqrt being
 * exact.
 */
#include "text/NumberText.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "base/core/Charset.h"
#include "base/core/Random.h"

namespace {

// One draw of the generator covers at most this span.
constexpr int64_t kSingleDrawSpan = 30000;

int64_t IntegerSqrt(int64_t a) {
    if (a <= 0) return 0;
    // A double holds 53 bits, so the root of a large a can come out slightly off; the two loops
    // move it to the exact floor.
    auto r = int64_t(std::sqrt(double(a)));
    while (r * r > a) --r;
    while ((r + 1) * (r + 1) <= a) ++r;
    return r;
}

// For 45,678 the root is 213, so p is 100 and q is 456. The division drops the remainder, 78 here,
// which the caller has to account for. Zero gives p = 1, q = 0.
void Factor(int64_t a, int64_t& p, int64_t& q) {
    const int64_t root = IntegerSqrt(a);
    p = 1;
    while (p * 10 <= root) p *= 10;
    q = a / p;
}

// Each draw is at most its factor, so the product stays within covered, and a separate draw adds
// the remainder. 45,678 gives 100 x 456 = 45,600 plus a draw of 0 to 78, so the span itself can be
// reached but not exceeded.
int64_t RandomUpToSpan(int64_t span) {
    if (span <= kSingleDrawSpan) return RandomInRange(0, int32_t(span));
    // Factor the span into powers of ten and a last quotient, each coverable by one draw.
    std::vector<int64_t> factors;
    int64_t p, q;
    Factor(span, p, q);
    factors.push_back(p);
    while (q > kSingleDrawSpan) {
        // The first parameter is taken by value, so q can be input and output of the same call. A
        // span of 2^31 needs this second split: 10,000 and 214,748, then 100 and 2,147.
        Factor(q, p, q);
        factors.push_back(p);
    }
    factors.push_back(q);
    int64_t product = 1, covered = 1;
    bool anyNonZero = false;
    for (int64_t g : factors) {
        covered *= g;
        const int64_t r = RandomInRange(0, int32_t(g));
        // A zero draw is left out of the product, as it would wipe out the other draws: 0 and 7
        // give 7. Only when all draws are zero is the part 0.
        if (r != 0) {
            product *= r;
            anyNonZero = true;
        }
    }
    const int64_t part = anyNonZero ? product : 0;
    const int64_t rest = span - covered;
    int64_t restDraw = 0;
    if (rest > 0) restDraw = rest <= kSingleDrawSpan ? RandomInRange(0, int32_t(rest)) : RandomUpToSpan(rest);
    return part + restDraw;
}

}  // namespace

Text BoolToDigitText(bool value) {
    return value ? u"1" : u"0";
}

Text FormatIntZeroPadded(int32_t n, int32_t width) {
    Text digits = IntToText(n);
    const int32_t d = int32_t(digits.size()) - (n < 0 ? 1 : 0);
    if (width > d) digits.insert(0, size_t(width - d), u'0');
    return digits;
}

Text FormatDurationText(int64_t milliseconds) {
    double d = double(milliseconds);
    const char* unit = " 毫秒";
    // The unit is chosen before the number is rounded, so 59,999 ms reads "60 秒".
    struct Step {
        double divisor;
        double limit;
        const char* unit;
    } static const steps[] = {
        {1000, 60, " 秒"}, {60, 60, " 分"}, {60, 24, " 小时"},
        {24, 30, " 天"},   {30, 12, " 月"}, {12, 0, " 年"},
    };
    if (d >= 1000) {
        for (const Step& s : steps) {
            d /= s.divisor;
            unit = s.unit;
            // The limit is how many of this unit make the next larger one. 90,000 ms becomes 90
            // seconds, which is not below 60, then 1.5 minutes, where the loop stops. The limit 0
            // marks years as the last unit.
            if (s.limit == 0 || d < s.limit) break;
        }
    }
    char number[64];
    if (std::fabs(d) < 0.000001) {
        std::snprintf(number, sizeof number, "0");
    } else {
        // Two decimals, halves away from zero; the small bias keeps 1.005 from reading 1.00.
        const double rounded = std::copysign(std::floor((std::fabs(d) + 0.000001) * 100 + 0.5) / 100, d);
        // The G format drops trailing zeros, so 1.50 is written as 1.5 and 2.00 as 2.
        std::snprintf(number, sizeof number, "%.15G", rounded);
    }
    return ToText(std::string(number) + unit);
}

int32_t EstimateWrappedTextHeight(TextView text, int32_t width, const Size* charSize) {
    const int32_t charWidth = charSize ? charSize->width : 6;
    const int32_t lineHeight = charSize ? charSize->height : 12;
    if (text.empty()) return 0;
    const int64_t perLine = charWidth > 0 ? std::max<int64_t>(1, width / charWidth) : 1;
    TextList pieces = TextSplit(text, u"\r\n");
    // A text that ends with a line break also counts that break as a short line of its own.
    if (TextEndsWith(text, u"\r\n")) pieces.push_back(u"\r\n");
    int64_t lines = 0;
    for (const Text& piece : pieces) {
        const int64_t bytes = int64_t(TextToAnsi(piece).size());
        // Rounds up, so a partly filled line counts whole, and an empty piece still takes one
        // line. At width 60 with the default size, 10 bytes fit a line: 25 bytes make 3 lines, 36
        // pixels.
        lines += bytes == 0 ? 1 : (bytes + perLine - 1) / perLine;
    }
    return int32_t(std::min<int64_t>(lines * lineHeight, INT32_MAX));
}

void FactorRangeByPowerOfTen(int32_t a, int32_t& p, int32_t& q) {
    int64_t pp, qq;
    Factor(a, pp, qq);
    p = int32_t(pp);
    q = int32_t(qq);
}

int32_t RandomIntUpTo(int32_t n) {
    // Worked out in 64 bits because the span of the lowest int32_t, 2^31, does not fit in 32. For
    // -5, lo is -5 and the draw of 0 to 5 lands in -5 to 0.
    const int64_t lo = std::min<int64_t>(n, 0), hi = std::max<int64_t>(n, 0);
    return int32_t(lo + RandomUpToSpan(hi - lo));
}

Text FormatChineseNumber(int64_t n, bool financial) {
    static const char16_t* const kDigits[2] = {u"零一二三四五六七八九", u"零壹贰叁肆伍陆柒捌玖"};
    // Index 0 only fills the place of the ones digit, which has no unit; the place > 0 test below
    // keeps that NUL out of the text.
    static const char16_t* const kUnits[2] = {u"\0十百千", u"\0拾佰仟"};
    static const char16_t* const kGroups[] = {u"", u"万", u"亿", u"万亿", u"亿亿"};
    const int f = financial ? 1 : 0;
    if (n == 0) return Text(1, kDigits[f][0]);
    Text out;
    // Negating as unsigned also gives the right magnitude for the lowest int64_t, which has no
    // positive counterpart.
    uint64_t value = n < 0 ? uint64_t(0) - uint64_t(n) : uint64_t(n);
    if (n < 0) out = u"负";
    const std::string digits = std::to_string(value);
    const int32_t len = int32_t(digits.size());
    bool zeroPending = false, wrote = false, groupHasDigit = false;
    for (int32_t i = 0; i < len; ++i) {
        const int d = digits[size_t(i)] - '0';
        const int32_t pos = len - 1 - i, place = pos % 4, group = pos / 4;
        if (d != 0) {
            // A zero is written only once a later non-zero digit turns up, which merges runs and
            // drops zeros at the end: 10050 gives 一万零五十.
            if (zeroPending && wrote) out += kDigits[f][0];
            zeroPending = false;
            out += kDigits[f][d];
            if (place > 0) out += kUnits[f][place];
            wrote = groupHasDigit = true;
        } else {
            zeroPending = true;
        }
        // The group name follows the last digit of its four, even if that digit is 0 (100000 is
        // 一十万). A group of zeros alone gets no name: 100000005 is 一亿零五, without 万.
        if (place == 0 && group > 0 && groupHasDigit) {
            out += kGroups[group];
            groupHasDigit = false;
        }
    }
    return out;
}
