#include "text/TextItems.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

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

// Thousands of distinct items, so that the table of marks grows several times while it is filled:
// every kind agrees with a plain model, and the marks set in the first pass survive the growth.
TEST(DedupeTextItems, ManyDistinctItemsAgreeWithAModel) {
    std::mt19937 random(7);
    std::vector<std::string> items;
    for (int i = 0; i < 30000; ++i) {
        const unsigned r = random() % 8000;
        items.push_back(r % 10 == 0 ? std::string() : "项" + std::to_string(r));  // some empty lines
    }
    std::string joined;
    std::map<std::string, int> counts;
    for (const std::string& item : items) {
        joined += item + "\r\n";
        if (!item.empty()) ++counts[item];
    }
    for (int32_t kind : {0, 1, 2}) {
        // 0: each item at its first place; 1: the items that occur once; 2: the repeated ones, each
        // at its second place.
        std::string expected;
        std::map<std::string, int> seen;
        for (const std::string& item : items) {
            if (item.empty()) continue;
            const int at = ++seen[item];
            if ((kind == 0 && at == 1) || (kind == 1 && counts[item] == 1) || (kind == 2 && at == 2))
                expected += (expected.empty() ? "" : "\r\n") + item;
        }
        Text content = ToText(joined), separator;
        DedupeTextItems(content, separator, kind, u"", 0, false, true);
        EXPECT_EQ(ToUtf8(content), expected) << "kind " << kind;
    }
}

TEST(TextItems, TrimmedItemDropsBlanksAtBothEnds) {
    EXPECT_EQ(TrimmedItem(u" \t\u3000a b\u3000\r\n"), u"a b");
    EXPECT_EQ(TrimmedItem(u"\u3000 "), u"");
    EXPECT_EQ(TrimmedItem(u"\u00a0a"), u"\u00a0a");  // a no-break space is not a blank here
}

}  // namespace
