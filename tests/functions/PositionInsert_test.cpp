/*
 * Checks how an insertion is chosen and where it lands in an article's content or title.
 * PreparePositionInsert readies a settings object once, then ApplyPositionInsert changes content
 * and title in place for one article after another. The settings object carries the random cycle
 * and the place in the sequence between those calls, so it has to be the same object for a whole
 * run of articles. The line helpers and the splitting of source lists are also called directly,
 * without settings.
 */
#include "functions/PositionInsert.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "base/core/Random.h"
#include "support/TempFolder.h"

namespace {

// Leaves 数据来源 at its default, which the callers rely on to have 固定内容 inserted.
rg_WeiChaGongNeng Fixed(const Text& insertion, int32_t position) {
    rg_WeiChaGongNeng s;
    s.固定内容 = insertion;
    s.插入位置 = position;
    return s;
}

// Prepares anew on each call, so it suits single-article cases; tests that follow state across
// articles prepare once and call ApplyPositionInsert themselves.
void Apply(rg_WeiChaGongNeng& s, Text& content, Text& title) {
    PreparePositionInsert(s);
    ApplyPositionInsert(s, content, title);
}

}  // namespace

// The thirteen positions with a fixed insertion "I", on content "abc" (or as the case says) and
// title "T".
TEST(PositionInsertFunction, Positions) {
    struct Case {
        const char* name;
        int32_t position;
        Text content;
        std::string content2, title2;
        // Used by the position 12 cases. It names a gap between units, counted from 1, and a
        // negative value n stands for gap length + 2 + n: for "abc", -3 gives 3 + 2 - 3 = 2,
        // between "a" and "b". A gap outside 1 to 4 changes nothing there.
        int32_t place = 0;
        Text locator = u"";
        // With 0 the first match gets the insertion and keeps its own spelling ("Ab" stays); with
        // 1 all matches do, and they are rewritten in the locator's spelling.
        int32_t every = 0;
    } cases[] = {
        {"head", 0, u"abc", "Iabc", "T"},
        {"tail", 1, u"abc", "abcI", "T"},
        {"first line", 2, u"abc", "I\r\nabc", "T"},
        {"last line", 3, u"abc", "abc\r\nI", "T"},
        {"before the title", 5, u"abc", "abc", "IT"},
        {"after the title", 6, u"abc", "abc", "TI"},
        {"replaces the title", 8, u"abc", "abc", "I"},
        {"position 1: the start", 12, u"abc", "Iabc", "T", 1},
        {"position 4: the end", 12, u"abc", "abcI", "T", 4},
        {"position 5: nothing", 12, u"abc", "abc", "T", 5},
        {"position 0: nothing", 12, u"abc", "abc", "T", 0},
        {"position -1: the end", 12, u"abc", "abcI", "T", -1},
        {"position -3: after the first unit", 12, u"abc", "aIbc", "T", -3},
        {"position -4: the start", 12, u"abc", "Iabc", "T", -4},
        {"position -5: nothing", 12, u"abc", "abc", "T", -5},
        {"before the first locator, case ignored", 10, u"xAbab", "xIAbab", "T", 0, u"ab"},
        {"after the first locator", 11, u"xabab", "xabIab", "T", 0, u"ab"},
        {"no locator occurrence", 10, u"xyz", "xyz", "T", 0, u"ab"},
        {"after every 的", 11, u"我的书的页", "我的I书的I页", "T", 0, u"的", 1},
        {"before every occurrence, written as the locator", 10, u"aBxab", "IabxIab", "T", 0, u"ab", 1},
        {"every occurrence of an empty locator: nothing", 10, u"abc", "abc", "T", 0, u"", 1},
    };
    for (const Case& c : cases) {
        rg_WeiChaGongNeng s = Fixed(u"I", c.position);
        s.定位位置 = c.place;
        s.定位字符 = c.locator;
        s.全部字符 = c.every;
        // The title is the same in all cases, so a content position that also touched the title
        // would show up.
        Text content = c.content, title = u"T";
        Apply(s, content, title);
        EXPECT_EQ(ToUtf8(content), c.content2) << c.name;
        EXPECT_EQ(ToUtf8(title), c.title2) << c.name;
    }
}

TEST(PositionInsertFunction, RandomTitlePlaces) {
    SeedRandomForTests(4);
    int after = 0;
    const int runs = 2200;
    std::set<std::string> places;
    for (int i = 0; i < runs; ++i) {
        rg_WeiChaGongNeng s = Fixed(u"I", 7);
        Text content = u"c", title = u"T";
        Apply(s, content, title);
        // Position 7 puts the insertion before or after the title; the comparison adds 1 for
        // "after".
        after += title == u"TI";
        rg_WeiChaGongNeng r = Fixed(u"I", 9);
        Text t2 = u"ab";
        Apply(r, content, t2);
        places.insert(ToUtf8(t2));
    }
    // 2200 * 6 / 11 = 1200 runs are expected to insert after the title, give or take 110.
    EXPECT_NEAR(after, runs * 6 / 11, runs / 20);
    // "ab" has three gaps; equal sets mean that all of them were drawn and that nothing else came
    // out.
    EXPECT_EQ(places, (std::set<std::string>{"Iab", "aIb", "abI"}));
    rg_WeiChaGongNeng empty = Fixed(u"I", 9);
    Text content = u"c", title;
    Apply(empty, content, title);
    EXPECT_EQ(title, u"I");
}

TEST(PositionInsertFunction, LineOperations) {
    struct Case {
        const char* name;
        Text text;
        int32_t n, nonEmpty, kind;
        std::string expected;
    } cases[] = {
        {"line 1, end, before CR LF", u"a\r\nb", 1, 0, 1, "aI\r\nb"},
        {"line 1, end, before LF", u"a\nb", 1, 0, 1, "aI\nb"},
        {"line 2, head", u"a\r\nb", 2, 0, 0, "a\r\nIb"},
        {"-1 on a text ending in CR LF: the empty last line", u"a\r\nb\r\n", -1, 0, 1, "a\r\nb\r\nI"},
        {"new line before the second non-empty line", u"a\r\n\r\nb", 2, 1, 2, "a\r\n\r\nI\r\nb"},
        {"-1 non-empty: the last line with text", u"a\r\nb\r\n\r\n", -1, 1, 0, "a\r\nIb\r\n\r\n"},
        {"too few lines: no change", u"a", 3, 0, 0, "a"},
        {"line 0: no change", u"a", 0, 0, 0, "a"},
    };
    for (const Case& c : cases) {
        Text text = c.text;
        InsertAtLine(text, u"I", c.n, c.nonEmpty != 0, c.kind);
        EXPECT_EQ(ToUtf8(text), c.expected) << c.name;
    }
    // Five lines, three of them with text: the final CR LF opens an empty fifth line, which is
    // what -1 finds unless blank lines are skipped. The result is trimmed, and an empty result can
    // mean an empty line as well as a number out of range.
    const Text content = u" first \r\n\r\nsecond\r\nthird\r\n";
    struct Line {
        int32_t n;
        bool nonEmpty;
        std::string expected;
    } lines[] = {{1, false, "first"}, {2, false, ""},      {2, true, "second"}, {-1, false, ""},
                 {-1, true, "third"}, {-4, true, ""},      {0, false, ""},      {9, false, ""}};
    for (const Line& l : lines) EXPECT_EQ(ToUtf8(GetLineByNumber(content, l.n, l.nonEmpty)), l.expected) << l.n;
    // Without an array the first matching line is returned, trimmed, and letter case does not
    // matter.
    EXPECT_EQ(ToUtf8(GetLinesWithKeywords(u"x\r\n Cat one \r\ndog\r\ncat two", u"CAT|dog")), "Cat one");
    TextArray found;
    // Given an array, the function collects the matches there and returns an empty text. The blank
    // keyword between the bars does not make "x" match.
    EXPECT_EQ(GetLinesWithKeywords(u"x\r\n Cat one \r\ndog\r\ncat two", u"CAT| |dog", &found), u"");
    // Matches come in the order of the article, not of the keywords.
    EXPECT_EQ(found, (TextArray{u"Cat one", u"dog", u"cat two"}));
    EXPECT_EQ(GetLinesWithKeywords(u"x", u""), u"");
}

TEST(PositionInsertFunction, SourceFormats) {
    struct Case {
        // The format is a phrase with the separators or markers inside it, and "\\n" in it stands
        // for a line break. Between two markers the item keeps the markers, and a pair with
        // nothing inside is dropped. "先找尾" finds the tail first and goes back to the nearest head,
        // so "<p>a<p>b</p>" gives "<p>b</p>" and not the whole text.
        Text list, format;
        TextArray items;
    } cases[] = {
        {u"a|b,c\r\nd", u"使用|,\\n等隔开", {u"a", u"b", u"c", u"d"}},
        {u"a|b\r\nc", u"使用\\n隔开", {u"a|b", u"c"}},
        {u"a;b; ;c", u"使用;隔开", {u"a", u"b", u"c"}},
        {u" a \r\n\r\nb\n", u"一行一个", {u"a", u"b"}},
        {u"x<P class=\"k\">one</p>y", u"<p和</p>之间", {u"<P class=\"k\">one</p>"}},
        {u"<P>one</P><p></p>", u"<p>和</p>之间", {u"<P>one</P>"}},
        {u"<p>a<p>b</p>", u"<p>和</p>之间先找尾", {u"<p>b</p>"}},
        {u"<p>a<p>b</p>", u"<p>和</p>之间", {u"<p>a<p>b</p>"}},
    };
    for (const Case& c : cases) {
        TextArray items;
        PreparePositionInsertSource(c.list, items, c.format);
        EXPECT_EQ(items, c.items) << ToUtf8(c.format);
    }
    TempFolder folder;
    const Text path = folder.Join("list.txt");
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before it is read below.
    std::ofstream(ToUtf8(path)) << "甲\n乙\n";
    TextArray items;
    // A list that is the path of a file is replaced by the file's content; with an empty format
    // that is split by lines.
    PreparePositionInsertSource(path, items, u"");
    EXPECT_EQ(items, (TextArray{u"甲", u"乙"}));
}

// Random items without repeats inside a cycle, sequences continued from article to article, the
// notices for empty lists, lines of the article and the placeholders of fixed content.
TEST(PositionInsertFunction, DataSources) {
    SeedRandomForTests(9);
    rg_WeiChaGongNeng r;
    r.数据来源 = 1;
    r.随机内容 = u"A\r\nB\r\nC\r\nD";
    r.随机数量 = u"3-5";
    PreparePositionInsert(r);
    TextArray drawn;
    for (int article = 0; article < 3; ++article) {
        Text content = u"x", title;
        ApplyPositionInsert(r, content, title);
        const TextList got = TextSplit(content, u"\r\n");
        EXPECT_GE(got.size(), 4u);  // 3 to 5 items and the article
        EXPECT_LE(got.size(), 6u);
        // The items stand on lines of their own ahead of the article, so the last piece is the
        // article's "x" and is left out.
        drawn.insert(drawn.end(), got.begin(), got.end() - 1);
    }
    // The first article may take just three items; the fourth draw then comes from the second
    // article and must still be the one not used yet.
    EXPECT_EQ(std::set<Text>(drawn.begin(), drawn.begin() + 4).size(), 4u);

    rg_WeiChaGongNeng seq;
    seq.数据来源 = 2;
    seq.顺序内容 = u"A\r\nB\r\nC";
    seq.顺序数量 = u"2";
    seq.插入位置 = 0;
    PreparePositionInsert(seq);
    Text content, title;
    ApplyPositionInsert(seq, content, title);
    EXPECT_EQ(ToUtf8(content), "A\r\nB");
    // Only the content is reset. The settings keep their place in the list, so the second article
    // goes on with "C" and wraps round to "A".
    content.clear();
    ApplyPositionInsert(seq, content, title);
    EXPECT_EQ(ToUtf8(content), "C\r\nA");

    struct Case {
        const char* name;
        int32_t source;
        Text fixed;
        int32_t line = 0;
        // The joiner phrase also chooses between one line and all matching lines.
        Text keywords = u"", joiner = u"";
        std::string expected;
    } cases[] = {
        {"no random items: notice", 1, u"", 0, u"", u"", "【没有提供随机内容】"},
        {"no sequential items: notice", 2, u"", 0, u"", u"", "【没有提供顺序内容】"},
        {"fixed [标题]", 0, u"[标题]", 0, u"", u"", "T"},
        {"fixed [字数] of the 15-unit content", 0, u"[字数]", 0, u"", u"", "15"},
        {"line -1 of content ending in CR LF: empty", 3, u"", -1, u"", u"", ""},
        {"line 2", 3, u"", 2, u"", u"", "dog [标题]"},
        {"first keyword line", 5, u"", 0, u"dog|cat", u"提取一行", "cat"},
        {"all keyword lines joined by |", 5, u"", 0, u"dog|cat", u"提取所有行使用|隔开", "cat|dog [标题]"},
        {"all keyword lines one a line", 5, u"", 0, u"dog|cat", u"提取所有行使用\\n隔开", "cat\r\ndog [标题]"},
        {"unknown source, as none: nothing is inserted, the title stays", 9, u"x", 0, u"", u"", "T"},
    };
    for (const Case& c : cases) {
        rg_WeiChaGongNeng s;
        s.数据来源 = c.source;
        s.固定内容 = c.fixed;
        s.某行号 = c.line;
        s.关键词 = c.keywords;
        s.关键词行间隔符 = c.joiner;
        s.插入位置 = 8;  // the title shows the insertion
        // The body is 3 + 2 + 8 + 2 = 15 units long. Its "[标题]" shows that lines taken from the
        // article are inserted without expanding placeholders, unlike fixed content.
        Text body = u"cat\r\ndog [标题]\r\n", head = u"T";
        Apply(s, body, head);
        EXPECT_EQ(ToUtf8(head), c.expected) << c.name;
    }
}
