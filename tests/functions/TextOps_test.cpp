/*
 * Runs the text helpers through tables of input and expected output, then checks the random ones
 * by their properties. Helpers that change a Text in place get a fresh copy for each row, so no
 * row sees the result of another. A random result has no single right answer, so those tests check
 * length, allowed characters and the set of lines instead, and the shuffle test seeds the
 * generator first to be repeatable.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "base/core/Random.h"
#include "engine/GlobalTables.h"
#include "functions/TextOps.h"
#include "text/FileNames.h"

TEST(TextOps, Trimming) {
    struct Case {
        const char16_t* text;
        int mode;
        const char16_t* expected;
    } cases[] = {
        {u"\u3000\u00A0\tword\r\n", 0, u"word"},
        {u"\u3000\u00A0\tword\r\n", 1, u"word\r\n"},
        {u"\u3000\u00A0\tword\r\n", 2, u"\u3000\u00A0\tword"},
        {u"two\u3000 words", 3, u"twowords"},
        {u"   ", 0, u""}, {u"   ", 1, u""}, {u"   ", 2, u""}, {u"   ", 3, u""},
        {u" x ", 4, u" x "},
        {u"\u2003x\u2003", 0, u"\u2003x\u2003"},  // an em space is no blank here
    };
    for (const auto& c : cases) {
        Text t = c.text;
        TrimWhitespace(t, c.mode);
        EXPECT_EQ(t, c.expected) << c.mode << " " << ToUtf8(c.text);
    }
    const Text source = u" a ";
    EXPECT_EQ(CopyTrimmed(source), u"a");
    EXPECT_EQ(source, u" a ");
}

TEST(TextOps, DropTrailingCharIfMatch) {
    // The result is 1 when a character was removed. An empty character matches whatever comes last
    // ("abc" becomes "ab"), while a two-character one matches nothing, even where the text ends
    // with it.
    struct Case {
        const char16_t *text, *character, *expected;
        int32_t result;
    } cases[] = {
        {u"data.items.", u".", u"data.items", 1}, {u"data.items.", u",", u"data.items.", 0},
        {u"abc", u"", u"ab", 1},                  {u"", u"", u"", 0},
        {u"a..", u"..", u"a..", 0},               {u"", u".", u"", 0},
    };
    for (const auto& c : cases) {
        Text t = c.text;
        EXPECT_EQ(DropTrailingCharIfMatch(t, c.character), c.result) << ToUtf8(c.text);
        EXPECT_EQ(t, c.expected);
    }
}

TEST(TextOps, SanitizeFileName) {
    struct Case {
        Text title, expected;
    } cases[] = {
        {u"a/b:c?d", u"a\uFF0Fb\uFF1Ac\uFF1Fd"},
        {u"\\*|<>\"", u"\uFF3C\uFF0A\uFF5C\uFF1C\uFF1E\uFF02"},
        {u"line\r\nbreak\tand\x01\x1F", u"linebreakand"},
        {u" .dots and blanks stay. ", u" .dots and blanks stay. "},
        {Text(250, u'x'), Text(200, u'x')},
    };
    for (auto& c : cases) {
        Text t = c.title;
        SanitizeFileName(t);
        EXPECT_EQ(t, c.expected) << ToUtf8(c.title);
    }
    // Chinese titles: at most 255 UTF-8 bytes, the extension kept whole.
    Text chinese(150, u'中');
    // 150 characters of three bytes make 450 bytes. The byte limit cuts before the 200-character
    // one does: 85 * 3 is exactly 255.
    SanitizeFileName(chinese);
    EXPECT_EQ(chinese, Text(85, u'中'));
    // The extension takes 4 of the 255 bytes. 83 * 3 + 4 is 253, and one more character would make
    // 256.
    Text withExtension = Text(150, u'中') + u".txt";
    SanitizeFileName(withExtension);
    EXPECT_EQ(withExtension, Text(83, u'中') + u".txt");
    // A pair is never cut in half.
    Text pairs;
    for (int i = 0; i < 70; ++i) pairs += u"😀";
    SanitizeFileName(pairs);
    // Each pair is four bytes in UTF-8, so a remainder would betray a split one.
    EXPECT_EQ(ToUtf8(pairs).size() % 4, 0u);
    EXPECT_LE(ToUtf8(pairs).size(), 255u);
}

// A line that holds nothing but tags and blanks counts as empty and is passed over. A lone \r ends
// a line too.
TEST(TextOps, FirstPlainTextLine) {
    EXPECT_EQ(FirstPlainTextLine(TextView(u"\r\n<p></p>\n<p> 词 </p>\r\nnext")), u"词");
    EXPECT_EQ(FirstPlainTextLine(TextView(u"<p>\r\n</p><br>")), u"");
    EXPECT_EQ(FirstPlainTextLine(TextView(u"\r首行\r次行")), u"首行");
}

TEST(TextOps, ShuffleLines) {
    SeedRandomForTests(3);
    std::multiset<Text> seen;
    for (int round = 0; round < 20; ++round) {
        Text t = u"one\r\n\r\ntwo\nthree\r\n";
        ShuffleLines(t);
        EXPECT_EQ(t.find(u"\r\n\r\n"), Text::npos);
        EXPECT_FALSE(t.ends_with(u"\r\n"));
        TextList lines = TextSplit(t, u"\r\n");
        // Sorting takes the random order out of the comparison, so it proves that no line was lost
        // or doubled.
        std::sort(lines.begin(), lines.end());
        EXPECT_EQ(lines, (TextList{u"one", u"three", u"two"}));
        seen.insert(t);
    }
    EXPECT_GT(std::set<Text>(seen.begin(), seen.end()).size(), 1u);  // not always the same order
}

TEST(TextOps, RandomTexts) {
    const Text& common = CommonCharacterList();
    ASSERT_EQ(common.size(), 2500u);
    for (int round = 0; round < 50; ++round) {
        const Text t = RandomTextFromCharList(3, 6);
        EXPECT_GE(t.size(), 3u);
        EXPECT_LE(t.size(), 6u);
        for (char16_t c : t) EXPECT_NE(common.find(c), Text::npos);
    }
    EXPECT_EQ(RandomTextFromCharList(0, 0), u"");

    // The first two arguments bound the length and the others switch character classes on. With
    // all of them off the result is empty, whatever length was asked for.
    const Text digits = RandomCharClassText(4, 4, 1, 0, 0, 0, 0, 0);
    ASSERT_EQ(digits.size(), 4u);
    for (char16_t c : digits) EXPECT_TRUE(c >= u'0' && c <= u'9');
    EXPECT_EQ(RandomCharClassText(4, 4, 0, 0, 0, 0, 0, 0), u"");
    const Text mixed = RandomCharClassText(200, 200, 0, 1, 0, 0, 0, 1);
    std::set<char16_t> kinds;
    for (char16_t c : mixed) {
        const bool lower = c >= u'a' && c <= u'z', fullUpper = c >= 0xFF21 && c <= 0xFF3A;
        EXPECT_TRUE(lower || fullUpper);
        kinds.insert(lower ? 1 : 2);
    }
    EXPECT_EQ(kinds.size(), 2u);
}
