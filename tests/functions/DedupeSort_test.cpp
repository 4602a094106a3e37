/*
 * Checks sorting from the inside out: first the numbers computed from a text, then the sorter that
 * orders a list by such keys, then the engine step that splits a text, dedupes, sorts and joins it
 * again. The lower two levels are called directly; the last goes through a fake host that supplies
 * the settings. Ties matter throughout, because items with equal numeric keys must keep their
 * input order in both directions.
 */
#include "functions/DedupeSort.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/FakeEngineHost.h"

namespace {

TEST(SortKeys, CodeFractionsAndNumbersInText) {
    EXPECT_EQ(TextCodeFraction(u""), 0.0);
    // A unit below 256 in first place is divided by 256, in second place by 65536. These sums are
    // exact in a double, so plain equality works.
    EXPECT_EQ(TextCodeFraction(u"a"), 97.0 / 256);
    EXPECT_EQ(TextCodeFraction(u"ab"), 97.0 / 256 + 98.0 / 65536);
    EXPECT_EQ(TextCodeFraction(u"中a"), 0x4E2D / 65536.0 + 97.0 / 65536);
    // Only the first units count: a long tail never changes the key.
    EXPECT_EQ(TextCodeFraction(u"abcdefgh" + Text(5000, u'z')), TextCodeFraction(u"abcdefgh" + Text(5000, u'a')));
    // Text order, not numeric: 49/256 + 48/65536 is about 0.192, below 57/256, about 0.223.
    EXPECT_LT(TextCodeFraction(u"10"), TextCodeFraction(u"9"));

    // A positive index counts numbers from the front and a negative one from the back. Index 0
    // gives the sum, and so does an index past either end: "a1b5" holds two numbers, so 3 and -3
    // both give 1 + 5 = 6. A hyphen is no sign here, and a text without digits gives 0.
    const std::tuple<const char16_t*, int32_t, double> numbers[] = {
        {u"a1b5", 2, 5}, {u"a1b5", 0, 6}, {u"a1b5", -1, 5}, {u"a1b5", -2, 1}, {u"a1b5", -3, 6}, {u"a1b5", 3, 6},
        {u"v1.5-2.25", 2, 2.25}, {u"1.2.3x", 1, 1.2}, {u"none", 1, 0}, {u"x.y", 1, 0},
    };
    for (const auto& [text, index, value] : numbers)
        EXPECT_EQ(ExtractNumbersFromText(text, index), value) << ToUtf8(text) << " " << index;
}

TEST(SortLinesByKey, KeyKindsAndDirections) {
    struct Case {
        TextList items;
        int32_t kind, index;
        bool ascending;
        TextList expected;
    };
    // Kind 1 reads a leading number, so " -2.5e1x" is -25 and sorts before "abc", which counts as
    // 0. In the emoji row, comparing code units would put 0xD83D before 0xFF01; by code point,
    // U+FF01 comes first.
    const Case cases[] = {
        {{u"10", u"9", u"100"}, 1, 0, true, {u"9", u"10", u"100"}},
        {{u"10", u"9", u"100"}, 0, 0, true, {u"10", u"100", u"9"}},
        {{u"10", u"9", u"100"}, 1, 0, false, {u"100", u"10", u"9"}},
        {{u" -2.5e1x", u"3", u"abc"}, 1, 0, true, {u" -2.5e1x", u"abc", u"3"}},
        {{u"a1b5", u"a2b3"}, 4, 2, true, {u"a2b3", u"a1b5"}},
        {{u"a1b5", u"a2b3"}, 4, 0, true, {u"a2b3", u"a1b5"}},
        {{u"中", u"ab"}, 5, 0, true, {u"ab", u"中"}},
        {{u"中", u"ab"}, 6, 0, true, {u"中", u"ab"}},
        {{u"北京", u"上海", u"安徽", u"Zoo"}, 8, 0, true, {u"Zoo", u"安徽", u"北京", u"上海"}},
        // Equal numbers keep their input order in both directions.
        {{u"b1", u"a1", u"c0", u"d1"}, 6, 0, true, {u"b1", u"a1", u"c0", u"d1"}},
        {{u"b1", u"a1", u"c0", u"d1"}, 6, 0, false, {u"b1", u"a1", u"c0", u"d1"}},
        {{u"aa", u"b", u"cc", u"d"}, 6, 0, true, {u"b", u"d", u"aa", u"cc"}},
        {{u"aa", u"b", u"cc", u"d"}, 6, 0, false, {u"aa", u"cc", u"b", u"d"}},
        {{u"b1", u"a1", u"c0", u"d1"}, 4, 0, true, {u"c0", u"b1", u"a1", u"d1"}},
        {{u"b1", u"a1", u"c0", u"d1"}, 4, 0, false, {u"b1", u"a1", u"d1", u"c0"}},
        // Texts that share their first units (equal keys) are ordered by the whole text, in code points.
        {{u"abcdefghz", u"abcdefgha", u"abcdefgh"}, 0, 0, true, {u"abcdefgh", u"abcdefgha", u"abcdefghz"}},
        {{u"abcdefgha", u"abcdefghz", u"abcdefgh"}, 0, 0, false, {u"abcdefghz", u"abcdefgha", u"abcdefgh"}},
        {{u"abcdefgh\U0001F600", u"abcdefgh\uFF01"}, 0, 0, true, {u"abcdefgh\uFF01", u"abcdefgh\U0001F600"}},
        // The pinyin, then the line.
        {{u"北京大学xz", u"北京大学xa"}, 8, 0, true, {u"北京大学xa", u"北京大学xz"}},
        {{u"背景", u"北京", u"Beijing"}, 8, 0, true, {u"Beijing", u"北京", u"背景"}},
        {{u"nan", u"2", u"1"}, 1, 0, true, {u"1", u"2", u"nan"}},
        {{u"x", u"y"}, 7, 0, false, {u"x", u"y"}},  // no such key: nothing moves
        {{}, 0, 0, true, {}},
    };
    for (const Case& c : cases) {
        TextList items = c.items;
        // The direction comes before kind and index here, unlike in the struct.
        SortLinesByKey(items, c.ascending, c.kind, c.index);
        EXPECT_EQ(items, c.expected) << "kind " << c.kind;
    }
}

// Lengths over several key bytes, many of them equal: the order a stable sort gives, both ways.
TEST(SortLinesByKey, LengthsSortStablyAtAnyScale) {
    uint32_t seed = 12345;
    // Unsigned arithmetic wraps, so the sequence is the same on every run. The shift drops the low
    // bits, which repeat quickly in such a generator.
    auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    TextList items;
    for (int i = 0; i < 3000; ++i) {
        // About three quarters of the items share the lengths 0 to 4, giving many ties; the rest
        // reach 69999, which needs a third byte.
        const size_t length = next() % 4 == 0 ? next() % 70000 : next() % 5;
        items.push_back(Text(length, char16_t(u'a' + i % 26)));
    }
    for (const bool ascending : {true, false}) {
        TextList expected = items, sorted = items;
        // Descending swaps the operands instead of reversing the result, which would also reverse
        // the ties.
        std::stable_sort(expected.begin(), expected.end(), [&](const Text& a, const Text& b) {
            return ascending ? a.size() < b.size() : b.size() < a.size();
        });
        SortLinesByKey(sorted, ascending, 6, 0);
        EXPECT_TRUE(sorted == expected) << (ascending ? "ascending" : "descending");
    }
}

TEST(DedupeSortFunction, DedupesThenSortsThroughTheWorker) {
    struct Case {
        int32_t dedupe, sort, direction;
        const char16_t* separator;
        const char16_t* content;
        const char16_t* expected;
    };
    // An empty separator splits at line breaks, a lone \n included, and joins with \r\n. In the
    // fourth-kind-of-mix row {1, 3, 0}, b,a,b,c is first deduped to b,a,c and then sorted
    // downwards to c,b,a.
    const Case cases[] = {
        {1, 0, 1, u"", u"a\r\nb\r\na\r\n", u"a\r\nb"},
        {2, 0, 1, u"", u"x\r\ny\r\nx\r\ny\r\nx", u"x\r\ny"},  // "提取重复"
        {3, 0, 1, u"", u"a\r\nb\r\na", u"b"},                    // "提取非重复"
        {0, 5, 1, u"", u" 10 \r\n\r\n9\n100", u"9\r\n10\r\n100"},  // any sort trims and drops empties
        {1, 3, 0, u"", u"b\r\na\r\nb\r\nc", u"c\r\nb\r\na"},
        {0, 2, 1, u",", u"ccc,a, bb,", u"a,bb,ccc"},
        // None (a stored choice outside the options) leaves the items as they are.
        {-1, 0, 1, u"", u"b\r\na\r\nb", u"b\r\na\r\nb"},
        {0, -1, 1, u"", u" b \r\n\r\na", u" b \r\n\r\na"},
        {-1, -1, 1, u"", u"b\r\na\r\nb", u"b\r\na\r\nb"},
    };
    for (const Case& c : cases) {
        FakeEngineHost host;
        RunEngine engine(host);
        host.shownType = kDedupeSortType;
        // Must stay a reference: the engine gets its settings from the host's page, so changes to
        // a copy would not reach it.
        auto& s = host.pages[kDedupeSortType].dedupeSortSettings;
        s.去重类型 = c.dedupe;
        s.排序类型 = c.sort;
        s.排序方向 = c.direction;
        s.排序分隔符 = c.separator;
        ASSERT_TRUE(engine.PreviewText(c.content, false, false));
        EXPECT_EQ(engine.contentText, c.expected) << ToUtf8(c.content);
    }
}

}  // namespace
