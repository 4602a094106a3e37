/*
 * Pins the contents of the shared constant tables: character lists, search patterns, fixed texts
 * and two expression objects. Character lists are checked by size, both ends and uniqueness,
 * patterns by what they find in short samples, and texts by exact value or selected lines. An edit
 * to a table that shifts, drops or repeats a character therefore fails here.
 */
#include "engine/GlobalTables.h"

#include <gtest/gtest.h>

#include <set>

#include "base/core/RegexEngine.h"

namespace {

TEST(GlobalTables, CharacterTablesHaveTheirSizesAndNoRepeats) {
    struct Case {
        const char* name;
        const Text& text;
        size_t units;
        char16_t first, last;
    };
    const Case cases[] = {
        {"common characters", CommonCharacterList(), 2500, u'一', u'罐'},
        {"numerals", NumeralChars(), 32, u'0', u'Ⅻ'},
        {"number symbols", NumberSymbolChars(), 60, u'⒈', u'⒇'},
        {"dotted", DottedNumberChars(), 20, u'⒈', u'⒛'},
        {"parenthesized", ParenthesizedNumberChars(), 20, u'⑴', u'⒇'},
        {"parenthesized ideographs", ParenthesizedIdeographChars(), 10, u'㈠', u'㈩'},
        {"circled", CircledNumberChars(), 10, u'①', u'⑩'},
        {"roman", RomanNumeralChars(), 12, u'Ⅰ', u'Ⅻ'},
        {"sentence punctuation", SentencePunctuationChars(), 9, u'?', u'。'},
        {"symbols", CommonSymbolChars(), 42, u'~', u'】'},
    };
    for (const auto& c : cases) {
        // Stops the test on a wrong size, so front() and back() are not reached on an empty table.
        ASSERT_EQ(c.text.size(), c.units) << c.name;
        EXPECT_EQ(c.text.front(), c.first) << c.name;
        EXPECT_EQ(c.text.back(), c.last) << c.name;
        // A set drops repeats, so its size equals the table's only when each character occurs
        // once.
        EXPECT_EQ(std::set<char16_t>(c.text.begin(), c.text.end()).size(), c.units) << c.name;
    }
    EXPECT_TRUE(TextStartsWith(CommonCharacterList(), u"一乙二十丁厂七卜人入八九几儿了力乃刀又三于干"));
    // The bounds are the CJK Unified Ideographs block; the assertion ends the test at the first
    // character outside it.
    for (char16_t c : CommonCharacterList()) ASSERT_TRUE(c >= 0x4E00 && c <= 0x9FFF);
    EXPECT_EQ(CommonSymbolChars().substr(14, 3), u">`-");  // the grave accent and the double quote sit inside
    EXPECT_EQ(CommonSymbolChars().substr(30, 3), u"：\"“");
}

TEST(GlobalTables, PatternsCompileAndFindWhatTheyAreFor) {
    EXPECT_EQ(ParagraphNumberPattern().size(), 276u);
    struct Case {
        const Text& pattern;
        Text text;
        Text expected;  // the first match; empty: none
    };
    const Case cases[] = {
        // The match starts after the CR, so the blanks before the number take the LF.
        {ParagraphNumberPattern(), u"正文\r\n（三）、 第三段", u"\n（三）、 "},
        {ParagraphNumberPattern(), u"<p>12. 段落", u"12. "},
        {ParagraphNumberPattern(), u"正文12. 不在行首", u""},
        {WebAddressPattern(), u"见 http://a.cn/x 和", u"http://a.cn/x"},
        {WebAddressPattern(), u"<a href=\"http://a.cn\">", u""},
        {BareWebAddressPattern(), u"去www.a.cn看", u"www.a.cn"},
        {PhoneNumberPattern(), u"电话13800138000", u"13800138000"},
        {EmailAddressPattern(), u"写信 a.b@c.com 吧", u"a.b@c.com"},
        {VisibleTextStripPattern(), u"<script>x</script>", u"<script>x</script>"},
    };
    for (const auto& c : cases) {
        // Each row compiles its pattern in an engine of its own, so no state passes between rows
        // and the shared expression objects are not touched.
        RegexEngine regex;
        ASSERT_TRUE(regex.Compile(c.pattern, RegexEngine::kMultiline)) << ToUtf8(regex.Error());
        TextArray found;
        regex.FindAllGroups(c.text, found);
        // found[0] is the whole text of the first match. No match is turned into an empty text, so
        // rows that expect none use the same comparison.
        EXPECT_EQ(found.empty() ? Text() : found[0], c.expected) << ToUtf8(c.text);
    }
}

TEST(GlobalTables, TextsAndUncompiledExpressions) {
    EXPECT_EQ(LineHeightSampleText(), u"测aA高");
    EXPECT_EQ(DefaultGroupName(), u"默认组");
    EXPECT_EQ(DefaultPreviewTitle(), u"这是测试标题，用于预览使用，ABC123!");
    const TextList lines = TextSplit(PlaceholderHelpText(), u"\r\n");
    // Must hold before the indexed reads below, which go up to lines[17].
    ASSERT_EQ(lines.size(), 18u);
    EXPECT_EQ(lines[0], u"【可引用项目列表】");
    EXPECT_EQ(lines[1], u"");
    EXPECT_EQ(lines[13], u"--------------------------------");
    EXPECT_TRUE(TextEndsWith(lines[17], u"以增加搜索引擎认可度。"));
    // The accessors hand out expressions that are not yet compiled; they are separate objects, so
    // compiling one leaves the other as it was.
    EXPECT_EQ(VisibleTextStripRegex().created, 0);
    EXPECT_EQ(NonBlankCharRegex().created, 0);
    EXPECT_NE(&VisibleTextStripRegex(), &NonBlankCharRegex());
}

}  // namespace
