#include "text/KeywordIndex.h"

#include <gtest/gtest.h>

#include <climits>

#include <random>

TEST(KeywordIndex, FindFromCases) {
    struct Case {
        Text text;
        bool ignoreCase;
        Text keyword;
        int32_t start;
        int32_t expected;
    } cases[] = {
        {u"aaa", false, u"aa", 0, 0},
        {u"aaa", false, u"aa", 1, 1},
        {u"aaa", false, u"aa", 2, -1},
        {u"aaa", false, u"aa", -5, 0},    // negative start counts as 0
        {u"abc", false, u"abx", 0, -1},   // a unit the text lacks
        {u"abc", false, u"abcd", 0, -1},  // longer than the text
        {u"abc", false, u"", 0, -1},      // empty keyword
        {u"", false, u"a", 0, -1},        // empty text
        {u"abcab", false, u"a", 4, -1},   // start beyond the last "a"
        {u"abxbc", false, u"bc", 0, 3},   // first candidate fails on c, search restarts
        {u"AbC", true, u"abc", 0, 0},
        {u"AbC", true, u"ABC", 0, 0},
        {u"AbC", true, u"aBc", 0, 0},
        {u"AbC", false, u"abc", 0, -1},
        {u"AbC", false, u"AbC", 0, 0},
        {u"ÀÉ", true, u"àé", 0, -1},  // only A-Z fold
        {u"中文中文字", false, u"中文字", 0, 2},
        {u"x😀y😀z", false, u"😀z", 0, 4},
        // starts near the int32 maximum
        {u"abcab", false, u"a", INT32_MAX, -1},
        {u"abcab", false, u"ab", INT32_MAX - 1, -1},
        {u"abcab", false, u"b", INT32_MAX - 1, -1},
        {u"abcab", false, u"abc", INT32_MAX - 1, -1},  // the rarest unit "c" is not the first
        {u"abcab", false, u"bc", INT32_MAX, -1},
        {u"abcab", false, u"ab", 3, 3},
        {u"abcab", false, u"ab", 4, -1},
    };
    for (const Case& c : cases) {
        rg_VarnixKuaiSuXinZhaoWenBenLei index;
        index.BuildIndex(c.text, c.ignoreCase);
        EXPECT_EQ(index.FindFrom(c.keyword, c.start), c.expected)
            << ToUtf8(c.text) << " / " << ToUtf8(c.keyword) << " from " << c.start;
    }

    rg_VarnixKuaiSuXinZhaoWenBenLei empty;
    EXPECT_EQ(empty.FindFrom(u"a", 0), -1);
}

TEST(KeywordIndex, ReindexingLeavesNoTraceOfTheFirstText) {
    rg_VarnixKuaiSuXinZhaoWenBenLei index;
    index.BuildIndex(u"hello world", false);
    EXPECT_EQ(index.FindFrom(u"world", 0), 6);
    index.BuildIndex(u"ABC", true);
    EXPECT_EQ(index.FindFrom(u"w", 0), -1);
    EXPECT_EQ(index.FindFrom(u"o", 0), -1);
    EXPECT_EQ(index.FindFrom(u"bc", 0), 1);
    EXPECT_EQ(index.length, 3);
    EXPECT_EQ(index.lists.size(), 4u);  // placeholder + a, b, c
}

TEST(KeywordIndex, AgreesWithPlainSearchOnEveryOccurrence) {
    // Small alphabet, so keywords overlap and candidates fail often.
    std::mt19937 rng(7);
    const Text alphabet = u"abAB中文";
    Text text;
    for (int i = 0; i < 3000; ++i) text += alphabet[rng() % alphabet.size()];
    for (bool ignoreCase : {false, true}) {
        rg_VarnixKuaiSuXinZhaoWenBenLei index;
        index.BuildIndex(text, ignoreCase);
        for (int k = 0; k < 200; ++k) {
            Text keyword;
            for (size_t n = 1 + rng() % 5; n > 0; --n) keyword += alphabet[rng() % alphabet.size()];
            for (int32_t from = 0;;) {
                const int32_t p = TextFind(text, keyword, from, ignoreCase);
                ASSERT_EQ(index.FindFrom(keyword, from), p) << ToUtf8(keyword) << " from " << from;
                if (p < 0) break;
                from = p + 1;
            }
        }
    }
}

TEST(KeywordIndex, StreamRoundTripAndDamagedStream) {
    rg_VarnixKuaiSuXinZhaoWenBenLei index;
    index.BuildIndex(u"abcabc中", true);
    BinaryStream out;
    ASSERT_TRUE(index.WriteTo(out));
    // length, flag, table, list count, placeholder, a b c (two positions each), 中
    EXPECT_EQ(out.Buffer().size(), 8u + 262144u + 4u + 4u + 3 * (4u + 8u) + (4u + 4u));

    BinaryStream in(out.Buffer());
    rg_VarnixKuaiSuXinZhaoWenBenLei copy;
    ASSERT_TRUE(copy.ReadFrom(in));
    EXPECT_EQ(copy.FindFrom(u"CA", 0), 2);
    EXPECT_EQ(copy.FindFrom(u"中", 0), 6);

    // A table entry pointing past the lists must not reach a search.
    ByteBuffer bad = out.Buffer();
    bad[8 + 4 * 'z'] = 100;
    BinaryStream badIn(bad);
    EXPECT_FALSE(copy.ReadFrom(badIn));
    EXPECT_EQ(copy.FindFrom(u"z", 0), -1);
    // A length that the lists do not account for (here: far too large) is refused.
    bad = out.Buffer();
    bad[3] = 0x7F;
    BinaryStream hugeIn(bad);
    EXPECT_FALSE(copy.ReadFrom(hugeIn));
    // A short stream likewise.
    BinaryStream shortIn(out.Buffer().substr(0, 1000));
    EXPECT_FALSE(copy.ReadFrom(shortIn));
    // A refused stream changes nothing: the index read before still answers.
    EXPECT_EQ(copy.length, 7);
    EXPECT_EQ(copy.FindFrom(u"CA", 0), 2);
}
