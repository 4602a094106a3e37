#include "functions/DedupeSort.h"

#include <gtest/gtest.h>

#include "engine/FakeEngineHost.h"

namespace {

struct DedupeCase {
    const char* content;
    const char* separator;
    int32_t kind;
    const char* subSeparator;
    int32_t subIndex;
    bool trim, dropEmpty;
    const char* expected;
    int32_t written;
};

TEST(DedupeTextItems, KindsKeysAndFlags) {
    const DedupeCase cases[] = {
        {"a\r\nb\r\na\r\n", "", 0, "", 0, false, false, "a\r\nb", 2},
        {"a\r\nb\r\na\r\n", "", 2, "", 0, false, false, "a", 1},
        {"a\r\nb\r\na\r\n", "", 1, "", 0, false, false, "b", 1},
        {"x\r\ny\r\nx\r\ny\r\nx", "", 2, "", 0, false, false, "x\r\ny", 2},
        {"a\nb\na", "", 0, "", 0, false, false, "a\r\nb", 2},  // LF content, written back with CR LF
        {"a\nb\na", "\\n", 0, "", 0, false, false, "a\nb", 2},
        {"a\rb\ra", "\\r", 0, "", 0, false, false, "a\rb", 2},
        {"a\r\nb\r\na", "换行", 0, "", 0, false, false, "a\r\nb", 2},
        {"a,1\r\nb,1\r\nc,2", "", 0, ",", 2, false, false, "a,1\r\nc,2", 2},
        {"a\r\nb\r\nc,1", "", 0, ",", 2, false, false, "a\r\nc,1", 2},  // no second piece: the empty key
        {" a\r\na", "", 0, "", 0, true, false, "a", 1},
        {" a\r\na", "", 0, "", 0, false, false, " a\r\na", 2},
        {"a\r\n\r\nb\r\n\r\nc", "", 0, "", 0, false, true, "a\r\nb\r\nc", 3},
        {"a\r\n\r\nb\r\n\r\nc", "", 0, "", 0, false, false, "a\r\n\r\nb\r\nc", 4},
        {"人民,经济,人民", ",", 0, "", 0, false, false, "人民,经济", 2},
        {"b,a,b,c,a", ",", 1, "", 0, false, false, "c", 1},
        {"b,a,b,c,a", ",", 9, "", 0, false, false, "b,a,c", 3},  // an unknown kind removes repeats
        {"", "", 0, "", 0, false, false, "", 0},
    };
    for (const DedupeCase& c : cases) {
        Text content = ToText(c.content), separator = ToText(c.separator);
        IntBox written{10};
        DedupeTextItems(content, separator, c.kind, ToText(c.subSeparator), c.subIndex, c.trim, c.dropEmpty,
                        &written);
        EXPECT_EQ(ToUtf8(content), c.expected) << c.content << " kind " << c.kind;
        EXPECT_EQ(written.value, 10 + c.written) << c.content << " kind " << c.kind;
    }
}

TEST(DedupeTextItems, SeparatorIsNormalisedInPlace) {
    const std::pair<const char*, const char*> cases[] = {{"", "\r\n"},  {"换行", "\r\n"}, {"\\r\\n", "\r\n"},
                                                         {"\\r", "\r"}, {"\\n", "\n"},    {"|", "|"}};
    for (const auto& [in, out] : cases) {
        Text content = u"x", separator = ToText(in);
        DedupeTextItems(content, separator, 0, u"", 0, false, false);
        EXPECT_EQ(ToUtf8(separator), out) << in;
    }
}

TEST(SortKeys, CodeFractionsAndNumbersInText) {
    EXPECT_EQ(TextCodeFraction(u""), 0.0);
    EXPECT_EQ(TextCodeFraction(u"a"), 97.0 / 256);
    EXPECT_EQ(TextCodeFraction(u"ab"), 97.0 / 256 + 98.0 / 65536);
    EXPECT_EQ(TextCodeFraction(u"中a"), 0x4E2D / 65536.0 + 97.0 / 65536);
    // Only the first units count: a long tail never changes the key.
    EXPECT_EQ(TextCodeFraction(u"abcdefgh" + Text(5000, u'z')), TextCodeFraction(u"abcdefgh" + Text(5000, u'a')));
    EXPECT_LT(TextCodeFraction(u"10"), TextCodeFraction(u"9"));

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
        SortLinesByKey(items, c.ascending, c.kind, c.index);
        EXPECT_EQ(items, c.expected) << "kind " << c.kind;
    }
}

TEST(DedupeSortFunction, DedupesThenSortsThroughTheWorker) {
    struct Case {
        int32_t dedupe, sort, direction;
        const char16_t* separator;
        const char16_t* content;
        const char16_t* expected;
    };
    const Case cases[] = {
        {1, 0, 1, u"", u"a\r\nb\r\na\r\n", u"a\r\nb"},
        {2, 0, 1, u"", u"x\r\ny\r\nx\r\ny\r\nx", u"x\r\ny"},  // "提取重复"
        {3, 0, 1, u"", u"a\r\nb\r\na", u"b"},                    // "提取非重复"
        {0, 5, 1, u"", u" 10 \r\n\r\n9\n100", u"9\r\n10\r\n100"},  // any sort trims and drops empties
        {1, 3, 0, u"", u"b\r\na\r\nb\r\nc", u"c\r\nb\r\na"},
        {0, 2, 1, u",", u"ccc,a, bb,", u"a,bb,ccc"},
    };
    for (const Case& c : cases) {
        FakeEngineHost host;
        RunEngine engine(host);
        host.shownType = kDedupeSortType;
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
