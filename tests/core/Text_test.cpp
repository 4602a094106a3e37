#include "base/core/Text.h"

#include <gtest/gtest.h>

#include <string>

TEST(Text, Utf8RoundTripAndInvalidBytes) {
    Text t = u"中文 a\U0001F600";
    EXPECT_EQ(ToText(ToUtf8(t)), t);
    EXPECT_EQ(ToText("\xff"
                     "a"),
              u"\uFFFDa");
    EXPECT_EQ(ToText("\xe4\xb8"), u"\uFFFD\uFFFD");                // truncated sequence
    EXPECT_EQ(ToUtf8(Text(1, char16_t(0xD800))), "\xEF\xBF\xBD");  // lone surrogate

    // Runs of three-byte characters, broken by sequences that are not valid ones.
    const struct {
        std::string utf8;
        Text text;
    } cases[] = {
        {"\xe4\xb8\xad\xe6\x96\x87", u"中文"},
        {"\xe4\xb8\xad\xe0\x80\x80\xe6\x96\x87", u"中\uFFFD文"},  // overlong
        {"\xe4\xb8\xad\xed\xa0\x80\xe6\x96\x87", u"中\uFFFD文"},  // a surrogate half
        {"\xe4\xb8\xad\xe4\xb8", u"中\uFFFD\uFFFD"},                 // cut off at the end
        {"\xe4\xb8\xad\xe4" "a\xe6\x96\x87", u"中\uFFFDa文"},
        {"\xe4\xb8\xad\xf0\x9f\x98\x80\xe6\x96\x87", u"中\U0001F600文"},
    };
    for (const auto& c : cases) EXPECT_EQ(ToText(c.utf8), c.text) << c.utf8;
    // Long runs across the decoder's steps (64 KB), with a stray byte between them.
    std::string longUtf8;
    Text longText;
    for (int i = 0; i < 40'000; ++i) longUtf8 += "\xe4\xb8\xad", longText += u'中';
    longUtf8 += "\xff", longText += u'\uFFFD';
    for (int i = 0; i < 40'000; ++i) longUtf8 += "\xe6\x96\x87", longText += u'文';
    EXPECT_EQ(ToText(longUtf8), longText);
}

// Long runs of three-byte characters are decoded and encoded several at a time; a sequence (or
// unit) of any other kind at any place in such a run comes out as it does on its own, and so do the
// characters around it.
TEST(Text, Utf8RunsAroundOtherCharacters) {
    const std::string pieces[] = {
        "\xe0\xa0\x80", "\xed\x9f\xbf", "\xee\x80\x80", "\xef\xbf\xbf",  // U+0800, U+D7FF, U+E000, U+FFFF
        "\xe0\x80\x80", "\xe0\x9f\xbf",                        // overlong
        "\xed\xa0\x80", "\xed\xbf\xbf",                        // surrogate halves
        "\xe4\xb8", "\xe4\xb8" "A", "\xe4\x41\x80", "\x80", "\xff",  // cut off, broken, stray
        "a", "\n", "\xc3\xa9", "\xf0\x9f\x98\x80",
    };
    for (const std::string& piece : pieces) {
        for (int before = 0; before < 18; ++before) {
            std::string utf8;
            for (int i = 0; i < before; ++i) utf8 += "\xe4\xb8\xad";
            utf8 += piece;
            for (int i = 0; i < 12; ++i) utf8 += "\xe6\x96\x87";
            const Text expected = Text(size_t(before), u'中') + ToText(piece) + Text(12, u'文');
            EXPECT_EQ(ToText(utf8), expected) << before << " before " << piece;
        }
    }
    // The same for the encoding of runs of units that take three bytes.
    const Text units[] = {u"\u0800", u"\uD7FF", u"\uE000", u"\uFFFF", u"\u07FF", u"a", u"\n",
                          u"\U0001F600", Text(1, char16_t(0xD800)), Text(1, char16_t(0xDFFF))};
    for (const Text& unit : units) {
        for (int before = 0; before < 20; ++before) {
            const Text text = Text(size_t(before), u'中') + unit + Text(12, u'文');
            Utf8Text expected;
            for (int i = 0; i < before; ++i) expected += "\xe4\xb8\xad";
            expected += ToUtf8(unit);
            for (int i = 0; i < 12; ++i) expected += "\xe6\x96\x87";
            EXPECT_EQ(ToUtf8(text), expected) << before << " before " << ToUtf8(unit);
        }
    }
}

TEST(Text, ReplaceCases) {
    struct Case {
        Text in, find, repl;
        int32_t start, count;
        bool ignoreCase;
        Text out;
        int32_t made;
    } cases[] = {
        {u"aaa", u"a", u"aa", 0, -1, false, u"aaaaaa", 3},  // continues after each insertion
        {u"abcabc", u"b", u"", 0, 1, false, u"acabc", 1},
        {u"abcabc", u"b", u"X", 2, -1, false, u"abcaXc", 1},
        {u"abc", u"", u"X", 0, -1, false, u"abc", 0},   // empty search text
        {u"abc", u"a", u"X", 3, -1, false, u"abc", 0},  // start at the end
        {u"abc", u"a", u"X", 0, 0, false, u"abc", 0},   // count 0
        {u"AbAB", u"ab", u"x", 0, -1, true, u"xx", 2},
        {u"ÄÄ", u"ä", u"x", 0, -1, true, u"ÄÄ", 0},  // only ASCII letters fold
    };
    for (const auto& c : cases) {
        Text t = c.in;
        EXPECT_EQ(TextReplace(t, c.find, c.repl, c.start, c.count, c.ignoreCase), c.made) << ToUtf8(c.in);
        EXPECT_EQ(t, c.out) << ToUtf8(c.in);
    }
    // The search text and the replacement may be pieces of the text itself, which is rewritten in place.
    Text t = u"xyabxyab";
    EXPECT_EQ(TextReplace(t, TextView(t).substr(2, 2), TextView(t).substr(1, 1)), 2);
    EXPECT_EQ(t, u"xyyxyy");
    t = u"abcabc";
    EXPECT_EQ(TextReplace(t, TextView(t).substr(0, 1), TextView(t).substr(0, 3)), 2);
    EXPECT_EQ(t, u"abcbcabcbc");
}

TEST(Text, SplitCases) {
    struct Case {
        Text in, delim;
        bool trim, dropEmpty;
        TextList out;
    } cases[] = {
        {u"a,b,", u",", false, false, {u"a", u"b", u""}},  // trailing delimiter: empty last piece
        {u"a,b,", u",", false, true, {u"a", u"b"}},
        {u" a ,\u3000b\u3000", u",", true, false, {u"a", u"b"}},
        {u"abc", u"", false, false, {u"abc"}},  // empty delimiter: one piece
        {u"", u",", false, false, {u""}},
        {u"", u",", false, true, {}},
        {u"x--y-z", u"--", false, false, {u"x", u"y-z"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextSplit(c.in, c.delim, c.trim, c.dropEmpty), c.out) << ToUtf8(c.in);
    EXPECT_EQ(TextSplitChars(u"x--y-z", u"-", false, true), (TextList{u"x", u"y", u"z"}));
    EXPECT_EQ(TextSplitChars(u"a\r\nb", u"\r\n", false, false), (TextList{u"a", u"", u"b"}));
}

TEST(Text, MidClampsBothEnds) {
    EXPECT_EQ(TextMid(u"abcdef", 2, 2), u"cd");
    EXPECT_EQ(TextMid(u"abcdef", -2, 4), u"ab");
    EXPECT_EQ(TextMid(u"abcdef", 4, 100), u"ef");
    EXPECT_EQ(TextMid(u"abcdef", 7, 1), u"");
    EXPECT_EQ(TextMid(u"abcdef", 3, -1), u"");
    EXPECT_EQ(TextMid(u"abcdef", 1, INT64_MAX), u"bcdef");
    // Extreme arguments: the end is start + count without overflow.
    const struct {
        int64_t start, count;
        const char16_t* expected;
    } extremes[] = {
        {INT64_MIN, -1, u""},       {INT64_MIN, INT64_MAX, u""}, {INT64_MIN + 3, INT64_MAX, u"ab"},
        {1, INT64_MIN, u""},        {INT64_MAX, INT64_MAX, u""}, {INT64_MAX, INT64_MIN, u""},
        {-1, INT64_MAX, u"abcdef"}, {INT64_MIN, INT64_MIN, u""}, {0, INT64_MAX, u"abcdef"},
    };
    for (const auto& c : extremes)
        EXPECT_EQ(TextMid(u"abcdef", c.start, c.count), c.expected) << c.start << " " << c.count;
    EXPECT_EQ(TextLeft(u"abc", INT64_MIN), u"");
    EXPECT_EQ(TextRight(u"abc", INT64_MAX), u"abc");
}

TEST(Text, FindAndTrim) {
    EXPECT_EQ(TextFind(u"Hello World", u"world", 0, true), 6);
    EXPECT_EQ(TextFind(u"Hello World", u"world", 0, false), -1);
    EXPECT_EQ(TextFind(u"abc", u"c", 5), -1);
    EXPECT_EQ(TextFindLast(u"abcabc", u"bc"), 4);
    EXPECT_EQ(TextFindLast(u"abcabc", u"bc", 3), 1);
    Text t = u"\u3000 a b\u00A0\t";
    TrimWhitespace(t, 0);
    EXPECT_EQ(t, u"a b");
    EXPECT_EQ(TrimmedCopy(u" a b ", 1), u"a b ");
    EXPECT_EQ(TrimmedCopy(u" a b ", 2), u" a b");
    EXPECT_EQ(TrimmedCopy(u" a b ", 3), u"ab");
}

// CR LF wins wherever it stands, even after a lone CR; a lone CR wins over LF.
TEST(Text, LineBreakOfText) {
    const struct {
        const char16_t* text;
        const char16_t* expected;
    } cases[] = {
        {u"", u"\n"},         {u"a\nb", u"\n"},      {u"a\rb", u"\r"},       {u"a\r\nb", u"\r\n"},
        {u"a\rb\nc\r\n", u"\r\n"}, {u"a\nb\r", u"\r"}, {u"\n\r", u"\r"},     {u"\r", u"\r"},
    };
    for (const auto& c : cases) EXPECT_EQ(LineBreakOf(c.text), TextView(c.expected)) << ToUtf8(c.text);
}

TEST(Text, NumberParsing) {
    EXPECT_EQ(TextToInt(u"12abc"), 12);
    EXPECT_EQ(TextToInt(u"abc"), 0);
    EXPECT_EQ(TextToInt(u"  -42"), -42);
    EXPECT_EQ(TextToInt(u"99999999999"), INT32_MAX);
    EXPECT_EQ(TextToInt(u"-99999999999"), INT32_MIN);
    EXPECT_EQ(TextToInt64(u"9223372036854775807"), INT64_MAX);
    EXPECT_EQ(TextToInt64(u"-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(IntToText(-5), u"-5");
}
