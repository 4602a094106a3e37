/*
 * Pins down helpers that turn numbers into text, estimate the height of wrapped text, split a
 * number into two factors and draw a bounded random number. Tables of inputs and wanted results
 * carry the rules, edge values included, and a failing row is named by its input.
 */
#include "text/NumberText.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "base/core/Random.h"

TEST(NumberText, DigitsAndPadding) {
    EXPECT_EQ(BoolToDigitText(true), u"1");
    EXPECT_EQ(BoolToDigitText(false), u"0");
    struct Case {
        int32_t n, width;
        Text want;
    } cases[] = {{7, 2, u"07"}, {2024, 4, u"2024"}, {12345, 2, u"12345"}, {0, 2, u"00"}, {5, 0, u"5"}};
    // The width is a minimum: 12345 at width 2 keeps all its digits.
    for (const auto& c : cases) EXPECT_EQ(FormatIntZeroPadded(c.n, c.width), c.want) << c.n;
}

TEST(NumberText, DurationTexts) {
    struct Case {
        int64_t ms;
        // A month counts as 30 days and a year as 12 such months, 360 days. 65000 ms is 1.0833
        // minutes, shown with two decimals as 1.08, and trailing zeros are dropped.
        const char* want;
    } cases[] = {
        {0, "0 毫秒"},           {999, "999 毫秒"},     {1000, "1 秒"},
        {1500, "1.5 秒"},        {59999, "60 秒"},  // the unit is chosen before rounding
        {65000, "1.08 分"},      {3600000, "1 小时"},   {5400000, "1.5 小时"},
        {86400000, "1 天"},      {2592000000, "1 月"},  {31104000000, "1 年"},
        {311040000000, "10 年"}, {1005, "1.01 秒"},      // halves round away from zero
        {1234, "1.23 秒"},       {-1500, "-1500 毫秒"},  // only durations of a second or more change unit
    };
    for (const auto& c : cases) EXPECT_EQ(ToUtf8(FormatDurationText(c.ms)), c.want) << c.ms;
}

TEST(NumberText, WrappedHeight) {
    const Size big{10, 20}, zeroWidth{0, 10};
    struct Case {
        Text text;
        int32_t width;
        // With null the wanted heights follow from characters 6 wide and 12 high: width 60 holds
        // 10, so 11 characters need two lines, 24. With the 10 by 20 size, width 20 holds two, so
        // "abc" needs 40.
        const Size* size;
        int32_t want;
    } cases[] = {
        {u"abc", 60, nullptr, 12},
        {u"abc\r\n", 60, nullptr, 36},  // the line, the empty piece and the break itself
        {u"", 60, nullptr, 0},
        {u"abcdefghijk", 60, nullptr, 24},   // 11 characters at 10 a line
        {u"中文中文中文", 60, nullptr, 24},  // 12 ANSI bytes
        {u"a\r\n\r\nb", 60, nullptr, 36},
        {u"abc", 20, &big, 40},
        {u"abc", 3, nullptr, 36},  // narrower than one character: one character a line
        {u"abc", 60, &zeroWidth, 30},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EstimateWrappedTextHeight(c.text, c.width, c.size), c.want)
            << ToUtf8(c.text) << " " << c.width;
}

TEST(NumberText, FactorRange) {
    struct Case {
        int32_t a, p, q;
    } cases[] = {{1000000, 1000, 1000}, {50000, 100, 500},       {99, 1, 99}, {0, 1, 0},
                 {100, 10, 10},         {INT_MAX, 10000, 214748}};
    // In the rows above zero, p is the largest power of ten whose square does not exceed a, and q
    // is a / p rounded down: 50000 gives 100, as 1000 squared is too large, and then 500.
    for (const auto& c : cases) {
        int32_t p = -1, q = -1;
        FactorRangeByPowerOfTen(c.a, p, q);
        EXPECT_EQ(p, c.p) << c.a;
        EXPECT_EQ(q, c.q) << c.a;
    }
}

TEST(NumberText, RandomIntUpToStaysInRange) {
    SeedRandomForTests(11);
    EXPECT_EQ(RandomIntUpTo(0), 0);
    struct Case {
        // A negative bound gives a range from n up to 0. INT_MIN is listed because its negation
        // does not fit in int32_t.
        int32_t n;
        int32_t lo, hi;
    } cases[] = {{-5, -5, 0},           {7, 0, 7},
                 {30000, 0, 30000},     {30001, 0, 30001},
                 {1000000, 0, 1000000}, {123456789, 0, 123456789},
                 {INT_MAX, 0, INT_MAX}, {INT_MIN, INT_MIN, 0}};
    for (const auto& c : cases) {
        std::set<int32_t> seen;
        for (int i = 0; i < 300; ++i) {
            const int32_t v = RandomIntUpTo(c.n);
            ASSERT_GE(v, c.lo) << c.n;
            ASSERT_LE(v, c.hi) << c.n;
            seen.insert(v);
        }
        // Staying in range is not enough: a function that returned 0 every time would pass the two
        // checks above.
        EXPECT_GT(seen.size(), 1u) << c.n;
    }
}
