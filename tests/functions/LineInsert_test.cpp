#include "functions/LineInsert.h"

#include <gtest/gtest.h>

namespace {

Text Lines(rg_HangChaGongNeng& s, const Text& content) {
    Text out = content;
    ApplyLineInsert(s, out);
    return out;
}

rg_HangChaGongNeng Head(const Text& head) {
    rg_HangChaGongNeng s;
    s.行首内容 = head;
    PrepareLineInsert(s);
    return s;
}

}  // namespace

TEST(LineInsertNumbers, LettersAndChineseNumerals) {
    struct Case {
        int64_t n;
        const char *letters, *lower, *financial;
    } cases[] = {
        {1, "a", "一", "壹"},
        {10, "j", "一十", "壹拾"},
        {11, "k", "一十一", "壹拾壹"},
        {20, "t", "二十", "贰拾"},
        {26, "z", "二十六", "贰拾陆"},
        {27, "aa", "二十七", "贰拾柒"},
        {52, "az", "五十二", "伍拾贰"},
        {53, "ba", "五十三", "伍拾叁"},
        {101, "cw", "一百零一", "壹佰零壹"},
        {105, "da", "一百零五", "壹佰零伍"},
        {110, "df", "一百一十", "壹佰壹拾"},
        {702, "zz", "七百零二", "柒佰零贰"},
        {703, "aaa", "七百零三", "柒佰零叁"},
        {1010, "alv", "一千零一十", "壹仟零壹拾"},
        {10000, "ntp", "一万", "壹万"},
        {100000, "eqxd", "一十万", "壹拾万"},
        {100001, "eqxe", "一十万零一", "壹拾万零壹"},
        {10010000, "uwmqz", "一千零一万", "壹仟零壹万"},
        {100000000, "hjunyv", "一亿", "壹亿"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToUtf8(FormatLetterNumber(c.n)), c.letters) << c.n;
        EXPECT_EQ(ToUtf8(FormatChineseNumber(c.n, false)), c.lower) << c.n;
        EXPECT_EQ(ToUtf8(FormatChineseNumber(c.n, true)), c.financial) << c.n;
    }
}

// Every numbering placeholder on 14 chosen lines: Roman numerals wrap after Ⅻ, the acrostic after
// its last character.
TEST(LineInsertFunction, NumberingOnChosenLines) {
    rg_HangChaGongNeng s;
    s.行首内容 = u"#数字编号#.#字母编号#.#简体编号#.#繁体编号#.#罗马编号#.#藏头# ";
    s.藏头 = u"春夏秋冬";
    PrepareLineInsert(s);
    Text content;
    for (int i = 0; i < 14; ++i) content += (i ? u"\n" : u"") + Text(u"x");
    const TextList lines = TextSplit(Lines(s, content), u"\r\n");
    const char* expected[] = {"1.a.一.壹.Ⅰ.春 x",     "2.b.二.贰.Ⅱ.夏 x",     "3.c.三.叁.Ⅲ.秋 x",
                              "4.d.四.肆.Ⅳ.冬 x",     "5.e.五.伍.Ⅴ.春 x",     "6.f.六.陆.Ⅵ.夏 x",
                              "7.g.七.柒.Ⅶ.秋 x",     "8.h.八.捌.Ⅷ.冬 x",     "9.i.九.玖.Ⅸ.春 x",
                              "10.j.一十.壹拾.Ⅹ.夏 x", "11.k.一十一.壹拾壹.Ⅺ.秋 x", "12.l.一十二.壹拾贰.Ⅻ.冬 x",
                              "13.m.一十三.壹拾叁.Ⅰ.春 x", "14.n.一十四.壹拾肆.Ⅱ.夏 x"};
    ASSERT_EQ(lines.size(), 14u);
    for (size_t i = 0; i < 14; ++i) EXPECT_EQ(ToUtf8(lines[i]), expected[i]) << i;
}

// Line choice and layout: LF becomes CR LF, a leading empty line that stays empty is dropped, a
// final line break opens a line that gets the texts, and the filters.
TEST(LineInsertFunction, ChosenLines) {
    struct Case {
        const char* name;
        Text content;
        int32_t nonEmpty, firstOnly;
        Text contains, excludes;
        bool useContains, useExcludes;
        std::string expected;
    } cases[] = {
        {"LF lines come out CR LF", u"a\nb", 0, 0, u"", u"", false, false, "<a>\r\n<b>"},
        {"final line break: a last empty line", u"a\r\n", 0, 0, u"", u"", false, false, "<a>\r\n<>"},
        {"non-empty only", u"a\r\n\r\n \r\nb", 1, 0, u"", u"", false, false, "<a>\r\n\r\n \r\n<b>"},
        {"empty content is one line", u"", 0, 0, u"", u"", false, false, "<>"},
        {"a leading empty line that stays empty is dropped", u"\r\na", 0, 1, u"", u"", false, false, "<>\r\na"},
        {"first line only, skipping an empty one", u"\r\na\r\nb", 1, 1, u"", u"", false, false, "<a>\r\nb"},
        {"first line of spaces counts, so no line gets texts", u"  \r\na", 1, 1, u"", u"", false, false,
         "  \r\na"},
        {"lines containing a word", u"cat\r\ndog\r\nbird", 0, 0, u"o|ir", u"", true, false,
         "cat\r\n<dog>\r\n<bird>"},
        {"lines without a word", u"cat\r\ndog", 0, 0, u"", u"o", false, true, "<cat>\r\ndog"},
        {"contains with an empty list: no line", u"cat\r\ndog", 0, 0, u"", u"", true, false, "cat\r\ndog"},
    };
    for (const Case& c : cases) {
        rg_HangChaGongNeng s;
        s.行首内容 = u"<";
        s.行尾内容 = u">";
        s.仅限非空行 = c.nonEmpty;
        s.仅插第一行 = c.firstOnly;
        s.行包含 = c.useContains;
        s.包含内容 = c.contains;
        s.行不含 = c.useExcludes;
        s.不含内容 = c.excludes;
        PrepareLineInsert(s);
        EXPECT_EQ(ToUtf8(Lines(s, c.content)), c.expected) << c.name;
    }
    // The empty-line case above relies on the leading empty line being dropped: check it plainly.
    rg_HangChaGongNeng plain = Head(u"");
    EXPECT_EQ(ToUtf8(Lines(plain, u"\r\na")), "a");
}

// Counters and keywords run on through a batch unless reset per article.
TEST(LineInsertFunction, SequencesAcrossArticles) {
    rg_HangChaGongNeng s = Head(u"#数字编号# ");
    EXPECT_EQ(ToUtf8(Lines(s, u"a\r\nb")), "1 a\r\n2 b");
    EXPECT_EQ(ToUtf8(Lines(s, u"c")), "3 c");
    s.编号每篇重置 = 1;
    EXPECT_EQ(ToUtf8(Lines(s, u"d")), "1 d");

    // One keyword per article, shared by every line of it.
    rg_HangChaGongNeng k;
    k.行首内容 = u"#关键词#:";
    k.行尾内容 = u"/#关键词#";
    k.关键词 = u"A\r\nB\r\nC";
    PrepareLineInsert(k);
    EXPECT_EQ(ToUtf8(Lines(k, u"x\r\ny")), "A:x/A\r\nA:y/A");
    EXPECT_EQ(ToUtf8(Lines(k, u"z")), "B:z/B");
    // A new keyword for every placeholder.
    rg_HangChaGongNeng each;
    each.行首内容 = u"#关键词##关键词#:";
    each.关键词 = u"A\r\nB\r\nC";
    each.关键词每次更换 = 1;
    PrepareLineInsert(each);
    EXPECT_EQ(ToUtf8(Lines(each, u"x\r\ny")), "AB:x\r\nCA:y");
    // Without keywords, or an empty acrostic, the placeholders stay.
    rg_HangChaGongNeng bare = Head(u"#关键词##藏头#");
    EXPECT_EQ(ToUtf8(Lines(bare, u"x")), "#关键词##藏头#x");
}
