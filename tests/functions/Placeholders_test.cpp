/*
 * Runs the expanders for title, word-segment and summary placeholders on short texts and checks
 * what they leave behind. An expander takes the text by reference and rewrites it in place,
 * drawing on the title or article content passed beside it. Bracketed names that do not match
 * exactly, such as "[Title]", stay in the text.
 */
#include "functions/Placeholders.h"

#include <gtest/gtest.h>

TEST(TitlePlaceholders, FormsAndCollection) {
    struct Case {
        Text text, title;
        std::string expected;
    } cases[] = {
        {u"[标题]|[短标题]", u"Hello World (2024)", "Hello World (2024)|Hello"},
        {u"<[短标题]>", u"（/(，, ", "<>"},
        {u"[短标题URL编码_UTF8]", u"  ，中文 x", "%E4%B8%AD%E6%96%87"},
        {u"[标题URL编码_UTF8]", u"a b&c=1", "a%20b%26c%3D1"},
        {u"[标题URL编码_ANSI]", u"中", "%D6%D0"},
        {u"[标题BASE64编码_UTF8]", u"中文", "5Lit5paH"},
        {u"[标题BASE64编码_ANSI]", u"中文", "1tDOxA=="},
        {u"[标题BASE64编码_UTF16LE]", u"ab", "YQBiAA=="},
        {u"[标题BASE64编码_UTF16BE]", u"ab", "AGEAYg=="},
        {u"[标题UCS2编码]", u"AB", "AB"},
        {u"[标题UCS2编码2]", u"AB", "\\u0041\\u0042"},
        {u"[标题UCS2编码]", u"中\"", "\\u4E2D\\\""},
        {u"[标题转义符编码_16进制]", u"a中\t", "a&#x4E2D;&#x0009;"},
        {u"[标题转义符编码2_16进制]", u"a", "&#x0061;"},
        {u"[标题转义符编码_10进制]", u"中", "&#20013;"},
        {u"[标题转义符编码_10进制]", u"plain", "plain"},
        {u"[标题转义符编码2_10进制]", u"a", "&#97;"},
        {u"[标题][标题]", u"T", "TT"},
        {u"[note [标题]", u"T", "[note [标题]"},
        {u"[ 标题]|[标题 ]|[Title]", u"T", "[ 标题]|[标题 ]|[Title]"},
        {u"no brackets", u"T", "no brackets"},
        // A title holding a placeholder name still waiting in the list is replaced there too.
        {u"[标题]+[短标题]", u"[短标题]x", "[短标题]xx+[短标题]x"},
    };
    for (const Case& c : cases) {
        Text text = c.text;
        ExpandTitlePlaceholders(text, c.title);
        EXPECT_EQ(ToUtf8(text), c.expected) << ToUtf8(c.text) << " / " << ToUtf8(c.title);
    }
}

TEST(SegmentAndSummaryPlaceholders, Cases) {
    const Text title = u"中华人民共和国成立";
    Text words;
    Text text = u"[标题分词]|[标题分词0]|[标题分词-1]|[标题分词x]|[标题分词1]";
    ExpandSegmentPlaceholders(text, title, u"");
    const TextList parts = TextSplit(text, u"|");
    // Stops the test if a part is missing, because parts[4] is read below.
    ASSERT_EQ(parts.size(), 5u);
    EXPECT_FALSE(parts[0].empty());
    // Without a number the placeholder gives at most five words, joined by commas.
    EXPECT_LE(TextSplit(parts[0], u",").size(), 5u);
    EXPECT_EQ(parts[1], parts[2]);  // 0 and -1: every word
    EXPECT_EQ(parts[1], parts[3]);  // x reads as 0
    EXPECT_EQ(TextSplit(parts[4], u",").size(), 1u);
    Text none = u"[标题分词]";
    // No word comes out of "xyz", so the placeholder is replaced by nothing instead of staying in
    // the text.
    ExpandSegmentPlaceholders(none, u"xyz", u"");
    EXPECT_EQ(none, u"");

    // Its raw length is 10 + 2 + 32 + 2 + 12 = 58 units, the figure expected for "[字数]": tags,
    // script and line breaks count there, while the summaries hold paragraph text alone.
    const Text content = u"<p>第一段</p>\r\n<script>var hidden = 1;</script>\r\n<p> 第二段 </p>";
    struct Case {
        Text text;
        std::string expected;
    } cases[] = {
        {u"[内容摘要]", "第一段第二段"},
        {u"[内容摘要0]", "第一段第二段"},
        {u"[内容摘要-5]", ""},
        {u"[内容摘要2]/[内容摘要4]", "第一/第一段第"},
        {u"[字数]", "58"},
        {u"nothing here", "nothing here"},
    };
    for (const Case& c : cases) {
        Text t = c.text;
        ExpandSummaryPlaceholders(t, content);
        EXPECT_EQ(ToUtf8(t), c.expected) << ToUtf8(c.text);
    }
    Text count = u"[字数]/[非空字数]";
    ExpandSummaryPlaceholders(count, u"<p>a</p>");
    EXPECT_EQ(ToUtf8(count), "8/8");
    count = u"[非空字数]";
    // Nine units less the space, the tab, CR and LF leave five.
    ExpandSummaryPlaceholders(count, u"a b\tc\r\nd\u3000");
    EXPECT_EQ(ToUtf8(count), "5");  // U+3000 is not "\s"
    Text summary = u"[内容摘要150]";
    // Longer than the limit, so that the 150 in the placeholder decides the length.
    Text longContent(400, u'字');
    ExpandSummaryPlaceholders(summary, longContent);
    EXPECT_EQ(summary.size(), 150u);
}
