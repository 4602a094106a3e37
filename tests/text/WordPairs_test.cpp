#include "text/WordPairs.h"

#include <gtest/gtest.h>

#include <optional>

#include "base/core/MessagePump.h"
#include "base/core/PlatformHooks.h"

namespace {

struct Case {
    Text finds, replacements;  // "|"-separated
    Text text;
    Text sequential, fast;  // expected results of the two strategies
    int32_t count = -1;
    std::optional<Text> title = std::nullopt;
    bool fillEmpty = false;
    Text exclusions = {};
    bool ignoreCase = false;
};

TEST(WordPairs, BothStrategies) {
    const Case cases[] = {
        {u"ab|b", u"X|Y", u"abc", u"Xc", u"Xc"},
        {u"b|ab", u"Y|X", u"abc", u"aYc", u"Xc"},  // fast: the hit b lies inside the hit ab
        {u"a|b", u"b|c", u"a", u"c", u"b"},        // fast never sees what it produced
        {u"aa", u"R", u"aaa", u"Ra", u"Ra"},       // fast: equally long overlapping hits, the first stays
        {u"a", u"X", u"aaa", u"Xaa", u"Xaa", 1},
        {u"z|a", u"1|2", u"aaa", u"222", u"2aa", -2},  // fast: only the first hit of the first pair found
        {u"a", u"2", u"aaa", u"aaa", u"222", 0},
        {u"a|b", u"X", u"ab", u"X", u"X"},                            // padded with empty replacements
        {u"a|b", u"X", u"ab", u"XX", u"XX", -1, std::nullopt, true},  // fillEmpty takes the first
        {u"a", u"[标题]!", u"a", u"T!", u"T!", -1, u"T"},
        {u"a", u"[标题]!", u"a", u"!", u"[标题]!"},           // no title
        {u"[标题]", u"!", u"xTx", u"x!x", u"xTx", -1, u"T"},  // finds get the title only sequentially
        {u"a|c", u"X|Y", u"abc", u"abY", u"abY", -1, std::nullopt, false, u"b| a "},  // excluded pair
        {u"ab", u"X", u"AB aB", u"X X", u"X X", -1, std::nullopt, false, u"", true},
        {u"|b", u"X|Y", u"ab", u"aY", u"aY"},  // an empty find text replaces nothing
    };
    for (const Case& c : cases) {
        for (bool fast : {false, true}) {
            Text text = c.text;
            ReplaceByWordPairs(text, c.finds, c.replacements, c.ignoreCase, c.count, u"|", c.fillEmpty,
                               nullptr, nullptr, nullptr, c.title ? &*c.title : nullptr, fast, c.exclusions);
            EXPECT_EQ(text, fast ? c.fast : c.sequential)
                << (fast ? "fast " : "sequential ") << ToUtf8(c.finds) << " -> " << ToUtf8(c.replacements)
                << " over " << ToUtf8(c.text) << " count " << c.count;
        }
    }
}

TEST(WordPairs, CallerArraysAndOutput) {
    TextArray finds{u"a", u"b"};
    TextArray replacements{u"1", u""};
    Text text = u"ab";
    Text output = u">";
    ReplaceByWordPairs(text, u"", u"", false, -1, u"|", true, &output, &finds, &replacements, nullptr, true,
                       u"");
    EXPECT_EQ(text, u"ab");
    EXPECT_EQ(output, u">11");         // fast appends to output
    EXPECT_EQ(replacements[1], u"1");  // fillEmpty changed the caller's array

    output = u">";
    ReplaceByWordPairs(text, u"", u"", false, -1, u"|", false, &output, &finds, &replacements, nullptr, false,
                       u"");
    EXPECT_EQ(output, u"11");  // sequential starts from a copy of the text

    // A caller's replacement array shorter than its finds: pairs without a replacement delete.
    TextArray shortReplacements{u"X"};
    text = u"ab";
    ReplaceByWordPairs(text, u"", u"", false, -1, u"|", false, nullptr, &finds, &shortReplacements, nullptr,
                       true, u"");
    EXPECT_EQ(text, u"X");
    TextArray none;
    text = u"abc";
    ReplaceByWordPairs(text, u"", u"", false, -1, u"|", false, nullptr, &finds, &none, nullptr, true, u"");
    EXPECT_EQ(text, u"c");
}

TEST(WordPairs, ApplyPairReplacementsClearsRangesOnRequest) {
    Text text = u"abcd";
    IntArray starts{2, 0}, lengths{2, 2}, tags{1, 0};
    const Text title = u"T";
    ApplyPairReplacements(text, nullptr, {u"[标题]", u"Y"}, starts, lengths, tags, &title, true);
    EXPECT_EQ(text, u"TY");
    EXPECT_TRUE(starts.empty() && lengths.empty() && tags.empty());
}

TEST(WordPairs, PumpsMessagesBeforeEveryPair) {
    int pumps = 0;
    ScopedPlatformHooks hooks([&](PlatformHooks& h) { h.pumpMessages = [&] { ++pumps; }; });
    for (bool fast : {false, true}) {
        Text text = u"abc";
        ReplaceByWordPairs(text, u"a|b|c", u"1|2|3", false, -1, u"|", false, nullptr, nullptr, nullptr,
                           nullptr, fast, u"");
        EXPECT_EQ(text, u"123");
    }
    EXPECT_EQ(pumps, 6);
}

}  // namespace
