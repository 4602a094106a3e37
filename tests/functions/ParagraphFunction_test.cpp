/*
 * Checks line and paragraph editing on two levels: first the free functions, which change the Text
 * they are given, then similar steps through RunEngine, steered by a settings struct. The
 * paragraph counter lives in that struct and survives between Apply calls. Word lists and the
 * number format are set before PrepareParagraphFunction runs; the last test uses neither and goes
 * straight to Apply.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "base/core/Random.h"
#include "engine/FakeEngineHost.h"
#include "functions/ParagraphLines.h"

namespace {

TEST(ParagraphLines, DeleteLineByNumber) {
    struct Case {
        const char16_t* content;
        int32_t number;
        bool nonBlankOnly;
        const char16_t* expected;
    };
    // Numbers count from 1 at the start and from -1 at the end; with nonBlankOnly, blank lines are
    // not counted, so 2 hits b rather than the empty line. Negative numbers take CR LF as the only
    // line end, so three letters joined by bare LF are one line and -1 removes them all.
    const Case cases[] = {
        {u"a\r\n\r\nb\r\nc", 2, true, u"a\r\n\r\nc"},
        {u"a\r\n\r\nb\r\nc", 2, false, u"a\r\nb\r\nc"},
        {u"a\nb\n", 0, false, u"a\r\nb"},  // nothing deleted, but rebuilt
        {u"a\rb", 9, false, u"a\r\nb"},
        {u"a\r\nb\r\n", -1, false, u"a\r\nb"},
        {u"a\r\nb\r\n", -1, true, u"a\r\n"},
        {u"a\nb\nc", -1, false, u""},  // one line between CR LFs
        {u"a\nb\r\n", -3, false, u"a\nb\r\n"},  // no such line: untouched, LF included
        {u"\u3000\r\n x\r\n", -1, true, u"\u3000\r\n"},
        {u"", 1, false, u""},
    };
    for (const Case& c : cases) {
        Text text = c.content;
        DeleteLineByNumber(text, c.number, c.nonBlankOnly);
        EXPECT_EQ(text, c.expected) << ToUtf8(c.content) << " " << c.number;
    }
}

TEST(ParagraphLines, WordListsAndLineFilters) {
    struct WordCase {
        const char16_t* list;
        TextList words;
    };
    // Without the $1$ prefix words are trimmed and empty ones dropped; with it they are taken as
    // written, so a leading space and an empty last word survive.
    const WordCase lists[] = {
        {u"$1$ a|b", {u" a", u"b"}}, {u" a | b ", {u"a", u"b"}}, {u"$1$a|", {u"a", u""}},
        {u"$1$", {}},                {u"||", {}},                  {u"中国|行省|联邦州", {u"中国", u"行省", u"联邦州"}},
    };
    for (const auto& c : lists) EXPECT_EQ(SplitLineWordList(c.list), c.words) << ToUtf8(c.list);

    const Text text = u"中国人\r\n\r\nAB\r\n其他";
    struct Case {
        TextList words;
        bool keep;
        const char16_t* expected;
    };
    const Case cases[] = {
        {{u"中国"}, false, u"\r\nAB\r\n其他"},
        {{u"中国"}, true, u"中国人"},
        {{u"ab"}, false, u"中国人\r\n\r\nAB\r\n其他"},  // case-sensitive
        {{u"a", u""}, false, u""},                     // an empty word is in every line
        {{}, true, u""},                               // no word: nothing contains one
    };
    for (const Case& c : cases) {
        Text t = text;
        DeleteLinesByWords(t, c.words, c.keep);
        EXPECT_EQ(t, c.expected);
    }

    struct LengthCase {
        int32_t length, comparison;
        bool trim;
        const char16_t* expected;
    };
    const Text lines = u"  ab  \r\nabcd\r\nabc";
    // Against length 3, comparison 0 deletes longer lines, 1 shorter, 2 equal and 3 unequal ones;
    // -5 acts like 0 and 9 like 3. Trimming comes before measuring and stays in the result: the
    // first line drops from 6 characters to 2.
    const LengthCase lengths[] = {
        {3, 0, true, u"ab\r\nabc"},  {3, -5, false, u"abc"},      {3, 1, true, u"abcd\r\nabc"},
        {3, 2, true, u"ab\r\nabcd"}, {3, 3, false, u"abc"},       {3, 9, true, u"abc"},
    };
    for (const LengthCase& c : lengths) {
        Text t = lines;
        DeleteLinesByLength(t, c.length, c.comparison, c.trim);
        EXPECT_EQ(t, c.expected) << c.comparison;
    }

    Text edges = u"abcde\r\nab\r\n\r\nxyz";
    // Takes 2 characters from the front and 1 from the back, so abcde leaves cd. Lines of 3 or
    // fewer become empty but keep their place.
    DeleteLineEdgeChars(edges, 2, 1);
    EXPECT_EQ(edges, u"cd\r\n\r\n\r\n");
    edges = u"abc\nde";
    DeleteLineEdgeChars(edges, 0, -1);
    EXPECT_EQ(edges, u"abc\r\nde");
}

TEST(ParagraphLines, DeleteLastParagraph) {
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"<p>a</p><p>b</p>", u"<p>a</p>"},
        {u"<p>a</p>x<br>y", u"<p>a</p>x"},
        {u"<P>a<BR>b</P>", u""},  // the break lies inside the last paragraph
        {u"a<br>b<br>", u"a<br>b"},
        {u"a<br />b", u"a"},
        {u"a\r\nb\r\n\r\n", u"a"},
        {u"a\nb\n \n", u"a"},
        {u"a\rb", u"a"},
        {u"abc", u"abc"},
        {u"\r\n\r\n", u"\r\n\r\n"},
        {u"<div><p>a</p><p>b</p></div>", u"<div><p>a</p></div>"},
        {u"<div><p>a</p><div><p>b</p></div></div>", u"<div><p>a</p><div></div>"},
        {u"", u""},
    };
    for (const auto& [in, out] : cases) {
        Text t = in;
        DeleteLastParagraph(t);
        EXPECT_EQ(t, out) << ToUtf8(in);
    }
}

TEST(ParagraphLines, ShuffleBySymbolsKeepsSeparatorsAndBlankPieces) {
    SeedRandomForTests(3);
    std::set<Text> seen;
    for (int i = 0; i < 30; ++i) {
        Text text = u"A。B！C", symbols = u"。|！";
        ShuffleBySymbols(text, symbols);
        ASSERT_EQ(text.size(), 5u);
        // Pieces trade places while separators keep theirs; with one-letter pieces the marks sit
        // at 1 and 3 whatever the order.
        EXPECT_EQ(text[1], u'。');
        EXPECT_EQ(text[3], u'！');
        Text letters = {text[0], text[2], text[4]};
        std::sort(letters.begin(), letters.end());
        EXPECT_EQ(letters, u"ABC");
        seen.insert(text);

        Text lines = u"x\r\n\r\ny\r\nz", none;
        ShuffleBySymbols(lines, none);
        TextList parts = TextSplit(lines, u"\r\n");
        ASSERT_EQ(parts.size(), 4u);
        EXPECT_EQ(parts[1], u"");
        std::sort(parts.begin(), parts.end());
        EXPECT_EQ(parts, (TextList{u"", u"x", u"y", u"z"}));
    }
    EXPECT_GT(seen.size(), 2u);
    // Backslash-n is rewritten in the symbols; empty items (bars in a row, at the ends) are passed over.
    Text text = u"a,b\r\nc", symbols = u"|,||\\n|";
    ShuffleBySymbols(text, symbols);
    EXPECT_EQ(symbols, u"|,||\r\n|");
    EXPECT_EQ(text.size(), 6u);
    EXPECT_EQ(text.substr(1, 1), u",");
    EXPECT_EQ(text.substr(3, 2), u"\r\n");
}

struct ParagraphRun {
    FakeEngineHost host;
    RunEngine engine{host};
    rg_DuanLaGongNeng settings;
    Text Apply(Text content) {
        engine.ApplyParagraphFunction(settings, content);
        return content;
    }
};

TEST(ParagraphFunction, StepsRunInOrderOnWhatTheEarlierOnesLeft) {
    ParagraphRun r;
    auto& s = r.settings;
    // The 广告 line goes first, 无关 goes for holding neither 段 nor 标题, then 三、尾段 as the last
    // paragraph. Only then are the two remaining lines numbered 1 and 2 in place of their old
    // numbers. The h2 line, whose tag is in both tag lists, gets no number or indent.
    s.删除行包含 = 1;
    s.行包含 = u"广告";
    s.删除行不含 = 1;
    s.行不含 = u"$1$段|标题";
    s.删除最后段落 = 1;
    s.重置段落序号 = s.删除行头空白 = s.删除行序再添加 = s.添加行头缩进 = 1;
    s.忽略标签 = s.归零标签 = u"h2|h3";
    r.engine.PrepareParagraphFunction(s);
    EXPECT_EQ(s.ContainWordList, TextList{u"广告"});
    EXPECT_EQ(s.ExcludeWordList, (TextList{u"段", u"标题"}));
    EXPECT_EQ(r.Apply(u"<h2>标题</h2>\r\n1、第一段\r\n广告一段\r\n无关\r\n二、第二段\r\n三、尾段"),
              u"<h2>标题</h2>\r\n　　1.第一段\r\n　　2.第二段");
    // The counter holds the next number to give out; 4 would mean the last paragraph was numbered
    // before its deletion.
    EXPECT_EQ(s.NumberCounter.value, 3);
}

TEST(ParagraphFunction, CounterCarriesAcrossArticlesUnlessResetPerArticle) {
    for (int32_t perArticle : {0, 1}) {
        ParagraphRun r;
        auto& s = r.settings;
        s.重置段落序号 = s.删除行头空白 = s.删除行序再添加 = 1;
        s.自定义序号格式 = 1;
        s.序号格式 = u"[数字]、";
        s.序号每篇重置 = perArticle;
        r.engine.PrepareParagraphFunction(s);
        EXPECT_EQ(r.Apply(u"1.甲\r\n2.乙"), u"1、甲\r\n2、乙");
        EXPECT_EQ(r.Apply(u"<p>丙</p><p>丁</p>"), perArticle ? u"<p>1、丙</p>\r\n<p>2、丁</p>" : u"<p>3、丙</p>\r\n<p>4、丁</p>");
        // Two articles of two lines leave 5 as the next number; with the reset per article the
        // stored counter ends at 0.
        EXPECT_EQ(s.NumberCounter.value, perArticle ? 0 : 5);
    }
}

TEST(ParagraphFunction, ExtractionSwapsItsBoundsAndSymbolShuffleKeepsTags) {
    SeedRandomForTests(11);
    ParagraphRun r;
    auto& s = r.settings;
    s.摘取段落 = 1;
    s.摘取类型 = 1;
    s.段落数1 = 5;
    s.段落数2 = 2;
    Text ten;
    for (int i = 0; i < 10; ++i) ten += u"<p>" + IntToText(i) + u"</p>";
    std::set<size_t> sizes;
    for (int i = 0; i < 40; ++i) {
        // Extracted paragraphs come back joined by CR LF, so the number of parts is the number of
        // paragraphs kept.
        const size_t n = TextSplit(r.Apply(ten), u"\r\n").size();
        EXPECT_GE(n, 2u);
        EXPECT_LE(n, 5u);
        sizes.insert(n);
    }
    EXPECT_EQ(sizes.size(), 4u);
    EXPECT_EQ(s.段落数1, 2);
    EXPECT_EQ(s.段落数2, 5);

    ParagraphRun q;
    q.settings.按符号打乱 = 1;
    q.settings.打乱符号 = u"。";
    std::set<Text> results;
    for (int i = 0; i < 30; ++i) results.insert(q.Apply(u"<b>A</b>。C。"));
    // Set equality demands that both orders turn up and no other; the b tags travel with A.
    EXPECT_EQ(results, (std::set<Text>{u"<b>A</b>。C。", u"C。<b>A</b>。"}));
}

}  // namespace
