#include "functions/Paragraphs.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/core/Random.h"

namespace {

Text Paragraphs(Text content, int32_t mode, int32_t paragraphNumber = 1, int32_t percentage = 50, int32_t count = 3,
         int32_t start = 0) {
    Text format;
    ProcessParagraphs(content, mode, percentage, count, start, true, true, format, nullptr, paragraphNumber, u"h2|h3",
                      u"h2|h3");
    return content;
}

TextList Split(const Text& text) {
    return TextSplit(text, u"\r\n");
}

TEST(ProcessParagraphs, UnitsKeepTheirPlacesAroundHtmlParagraphs) {
    struct Case {
        const char16_t* content;
        int32_t mode, number;
        const char16_t* expected;
    };
    const Case cases[] = {
        // Text beside paragraphs becomes units of its own, in place; "y" (unit 3) goes.
        {u"x<p>a</p>y\r\n\r\n<P>b</P>z", kDeleteOneParagraph, 3, u"x\r\n<p>a</p>\r\n<P>b</P>\r\nz"},
        // A blank line goes, blanks inside a line stay; leaving out the last unit ends on CR LF.
        {u"a\r\n\r\n b \r\nc", kDeleteOneParagraph, -1, u"a\r\n b \r\n"},
        // Line-break tags end lines and are written in lower case.
        {u"a<br>b<BR />c", kDeleteOneParagraph, 0, u"a<br>\r\nb<br />\r\nc"},
        // A line with an upper-case "<BR>" beside paragraphs is found in its place, not dropped.
        {u"<p>a</p>\r\nx<BR>y\r\n<p>b</p>", kDeleteOneParagraph, 0, u"<p>a</p>\r\nx<br>\r\ny\r\n<p>b</p>"},
        {u"<p>a</p>\r\nx<BR>y\r\n<p>b</p>", kDeleteOneParagraph, 1, u"x<br>\r\ny\r\n<p>b</p>"},
        // Numbers beyond either end leave everything in; LF-only text is read by its own break.
        {u"a\nb\nc", kDeleteOneParagraph, 4, u"a\r\nb\r\nc"},
        {u"a\nb\nc", kDeleteOneParagraph, -4, u"a\r\nb\r\nc"},
        {u"a\nb\nc", kDeleteOneParagraph, -3, u"b\r\nc"},
        // "<p" also starts other tags beginning with p; the same line repeated is placed twice.
        {u"<pre>code</p>\r\nsame\r\n<p>m</p>\r\nsame", kDeleteOneParagraph, 0,
         u"<pre>code</p>\r\nsame\r\n<p>m</p>\r\nsame"},
        // Nothing but blank lines, or nothing at all, becomes empty.
        {u"\r\n \r\n\u3000\r\n", kDeleteOneParagraph, 0, u""},
        {u"", kKeepParagraphCount, 0, u""},
        {u" \r\n\t", kShuffleParagraphs, 0, u""},
        {u" \r\n\t", kRenumberParagraphs, 0, u""},
    };
    for (const Case& c : cases) EXPECT_EQ(Paragraphs(c.content, c.mode, c.number), c.expected) << ToUtf8(c.content);
}

TEST(ProcessParagraphs, ShuffleWritesEveryUnitOnce) {
    SeedRandomForTests(7);
    const Text content = u"<p>一</p>\r\n二\r\n<P>三</P>四<br>五\r\n\r\n六";
    TextList expected = {u"<p>一</p>", u"二", u"<P>三</P>", u"四<br>", u"五", u"六"};
    std::sort(expected.begin(), expected.end());
    bool moved = false;
    for (int i = 0; i < 20; ++i) {
        TextList units = Split(Paragraphs(content, kShuffleParagraphs));
        moved = moved || units.front() != u"<p>一</p>";
        std::sort(units.begin(), units.end());
        EXPECT_EQ(units, expected);
    }
    EXPECT_TRUE(moved);
}

TEST(ProcessParagraphs, KeptRunCountsOnlyUnitsWithVisibleText) {
    const Text five = u"<p><img src=x></p><p>a</p><p> </p><p>b</p><p>c</p>";
    EXPECT_EQ(Paragraphs(five, kKeepParagraphCount, 1, 50, 2, 0), u"<p><img src=x></p>\r\n<p>a</p>\r\n<p> </p>\r\n<p>b</p>");
    Text ten;
    for (int i = 0; i < 10; ++i) ten += u"l" + IntToText(i) + u"\r\n";
    struct Case {
        int32_t mode, percentage, count, start;
        const char16_t* expected;
    };
    const Case cases[] = {
        {kKeepParagraphCount, 0, 3, 1, u"l4\r\nl5\r\nl6"},  // 10/2 - 3/2
        {kKeepParagraphCount, 0, 3, 2, u"l7\r\nl8\r\nl9"},
        {kKeepParagraphCount, 0, 20, 2, u"l0\r\nl1\r\nl2\r\nl3\r\nl4\r\nl5\r\nl6\r\nl7\r\nl8\r\nl9"},
        {kKeepParagraphCount, 0, 0, 0, u"l0"},  // at least one
        {kKeepParagraphCount, 0, 2, 9, u"l0\r\nl1"},
        {kKeepParagraphPercentage, 25, 0, 0, u"l0\r\nl1"},  // 2.5 -> 2
        {kKeepParagraphPercentage, 1, 0, 2, u"l9"},         // 0.1 -> 1
        {17, 0, 2, 0, u"l0\r\nl1"},                         // an unknown mode keeps a count
    };
    for (const Case& c : cases)
        EXPECT_EQ(Paragraphs(ten, c.mode, 1, c.percentage, c.count, c.start), c.expected) << c.mode << " " << c.start;
    EXPECT_EQ(Paragraphs(u"only", kKeepParagraphPercentage, 1, 50, 0, 0), u"only");
    for (int i = 0; i < 20; ++i) {
        const TextList run = Split(Paragraphs(ten, kKeepParagraphCount, 1, 0, 4, 3));
        ASSERT_EQ(run.size(), 4u);
        const int first = run[0][1] - u'0';
        for (int k = 0; k < 4; ++k) EXPECT_EQ(run[size_t(k)], u"l" + IntToText(first + k));
    }
}

TEST(ProcessParagraphs, VisibleText) {
    const std::pair<const char16_t*, bool> cases[] = {
        {u"<p> &nbsp; </p>", true},  {u"<p>\u3000 <br></p>", false}, {u"<script>x()</script><p></p>", false},
        {u"<input value=1></input>", false}, {u"<b>字</b>", true},  {u"", false}, {u"<img src=x>", false},
    };
    for (const auto& [text, visible] : cases) EXPECT_EQ(HasVisibleText(text), visible) << ToUtf8(text);
}

TEST(ParagraphNumbering, FormatsAndChineseNumbers) {
    const std::pair<int64_t, const char16_t*> chinese[] = {
        {1, u"一"},          {10, u"一十"},         {15, u"一十五"},        {20, u"二十"},
        {100, u"一百"},      {101, u"一百零一"},    {110, u"一百一十"},     {1010, u"一千零一十"},
        {10000, u"一万"},    {100001, u"一十万零一"}, {100010000, u"一亿零一万"}, {1000001, u"一百万零一"},
    };
    for (const auto& [n, text] : chinese) EXPECT_EQ(FormatChineseNumber(n), text) << n;
    struct Case {
        const char16_t* format;
        int32_t n;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"[数字].", 12, u"12."},           {u"第[中文数字]章", 11, u"第一十一章"}, {u"[点号数字]", 21, u"⒈"},
        {u"[括号数字]", 20, u"⒇"},         {u"[括号中文数字]", 3, u"㈢"},      {u"[圆圈数字]", 11, u"①"},
        {u"[罗马数字]", 12, u"Ⅻ"},         {u"[罗马数字]", 13, u"Ⅰ"},         {u"[数字]-[数字]", 1, u"1-[数字]"},
        {u"[圆圈数字][数字]", 2, u"[圆圈数字]2"}, {u"#", 5, u"#"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatParagraphNumber(c.format, c.n), c.expected) << ToUtf8(c.format);
}

Text Number(Text content, const Text& format = u"[数字].", bool renumber = true, bool deleteBlanks = true,
            IntBox* counter = nullptr, const Text& ignore = u"h2|h3", const Text& reset = u"h2|h3") {
    Text f = format;
    ProcessParagraphs(content, renumber ? kRenumberParagraphs : kDeleteParagraphNumbers, 50, 3, 0, deleteBlanks, true,
                      f, counter, 1, ignore, reset);
    return content;
}

TEST(ParagraphNumbering, NumbersAreFoundDeletedAndRenewed) {
    struct Case {
        const char16_t* content;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"1.第一段\r\n2、第二段\r\n(3)第三段", u"　　1.第一段\r\n　　2.第二段\r\n　　3.第三段"},
        {u"第四段", u"　　1.第四段"},
        {u"<p>1、内容</p>", u"<p>　　1.内容</p>"},
        {u"<p>内容</p>", u"<p>　　1.内容</p>"},
        {u"<p><img src=a.jpg>文字</p>", u"<p><img src=a.jpg><br />　　1.文字</p>"},
        {u"<h2>标题</h2>\r\n<p>正文</p>", u"<h2>标题</h2>\r\n<p>　　1.正文</p>"},
        {u"<p><br></p>\r\n<p>正文</p>", u"<p><br></p>\r\n<p>　　1.正文</p>"},
        {u"<p>&nbsp;&nbsp;1.内容</p>", u"<p>&nbsp;&nbsp;　　1.内容</p>"},
        {u"<p>&NBSP;二、内容</p>", u"<p>&nbsp;　　1.内容</p>"},
        {u"3.5亿元", u"　　1.5亿元"},
        {u"2023年", u"　　1.2023年"},
        {u"【四】标题\r\n⑤、项目\r\n(6) 。其后", u"　　1.标题\r\n　　2.项目\r\n　　3.。其后"},
        {u"⑤项目", u"　　1.⑤项目"},  // a symbol needs a full stop or brackets to be taken
        {u"百.数\r\n x ", u"　　1.百.数\r\n　　2.x"},  // "百" alone is no numeral to keep
    };
    for (const Case& c : cases) EXPECT_EQ(Number(c.content), c.expected) << ToUtf8(c.content);
    // Deleting only: the blanks around the number go with deleteBlanks, stay without it.
    EXPECT_EQ(Number(u"　　1. 第一段", u"", false, true), u"第一段");
    EXPECT_EQ(Number(u"　　1. 第一段", u"", false, false), u"　　 第一段");
    EXPECT_EQ(Number(u"<p> 内容 </p>", u"", false, true), u"<p>内容</p>");
    // An empty format is the default one, written back into the caller's text.
    Text format;
    Text content = u"甲\r\n乙";
    ProcessParagraphs(content, kRenumberParagraphs, 50, 3, 0, true, false, format, nullptr, 1, u"", u"");
    EXPECT_EQ(content, u"1.甲\r\n2.乙");
    EXPECT_EQ(format, u"[数字].");
}

TEST(ParagraphNumbering, FormatsCountersIgnoreAndResetTags) {
    Text eleven;
    for (int i = 0; i < 11; ++i) eleven += u"段\r\n";
    const TextList chapters = Split(Number(eleven, u"第[中文数字]章"));
    EXPECT_EQ(chapters[0], u"　　第一章段");
    EXPECT_EQ(chapters[9], u"　　第一十章段");
    EXPECT_EQ(chapters[10], u"　　第一十一章段");
    EXPECT_EQ(Split(Number(eleven, u"#"))[4], u"　　#段");

    // The counter carries on from where the previous article left it.
    IntBox counter;
    EXPECT_EQ(Number(u"a\r\nb", u"[数字].", true, true, &counter), u"　　1.a\r\n　　2.b");
    EXPECT_EQ(counter.value, 3);
    EXPECT_EQ(Number(u"<h2>c</h2>\r\nd", u"[数字].", true, true, &counter), u"<h2>c</h2>\r\n　　1.d");
    EXPECT_EQ(counter.value, 2);  // the reset tag set it to 1, "d" took that number
    counter.value = 7;
    EXPECT_EQ(Number(u"e", u"[数字].", true, true, &counter, u"", u""), u"　　7.e");

    // A reset tag that is not also ignored: that paragraph keeps the number formed before, the next
    // one gets 2.
    EXPECT_EQ(Number(u"一段\r\n<p><strong>重置</strong>二段</p>\r\n三段", u"[数字].", true, true, nullptr, u"h2|h3",
                     u"strong"),
              u"　　1.一段\r\n<p><strong>　　2.重置</strong>二段</p>\r\n　　2.三段");
    // Ignored paragraphs keep their text, case of the tag aside, and use up no number.
    EXPECT_EQ(Number(u"<H3>1.小标题</H3>\r\n正文\r\n<h2>x</h2>\r\n正文", u"[数字].", true, true, nullptr, u" h2 | h3 |",
                     u""),
              u"<H3>1.小标题</H3>\r\n　　1.正文\r\n<h2>x</h2>\r\n　　2.正文");
}

}  // namespace
