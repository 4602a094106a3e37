#include "functions/KeywordInsert.h"

#include <gtest/gtest.h>

#include <regex>

#include "base/core/Random.h"

namespace {

rg_VarnixWenBenShuZuLei Keywords(const Text& lines) {
    rg_VarnixWenBenShuZuLei list;
    list.LoadSplitAtAnyChar(lines, u"\r\n");
    return list;
}

// Every keyword K<n> written as K, so that cases whose order is drawn compare by place only.
std::string WithoutNumbers(const Text& t) {
    return std::regex_replace(ToUtf8(t), std::regex("K[0-9]"), "K");
}

Text Insert(const Text& content, int32_t count, const KeywordPlacement& where, TextArray* picked = nullptr) {
    rg_VarnixWenBenShuZuLei list = Keywords(u"K1\nK2\nK3\nK4");
    TextArray drawn;
    Text out = content;
    InsertKeywordsIntoContent(out, list, picked ? *picked : drawn, count, count, true, true, nullptr, where);
    return out;
}

Text TenLines() {
    Text t;
    for (int i = 0; i < 10; ++i) t += (i ? u"\r\n" : u"") + (u"l" + IntToText(i));
    return t;
}

}  // namespace

// Where the keywords go, by mode, for the modes whose places do not depend on the random source
// (the locator cases compare places only: which keyword lands where is drawn).
TEST(KeywordInsertEngine, PositionsByMode) {
    struct Case {
        const char* name;
        int32_t mode, o, count;
        Text content, symbols;
        int32_t side;
        std::string expected;
        bool placesOnly;
    } cases[] = {
        {"head keeps the order drawn", kInsertHead, 0, 3, u"abc", u"", 0, "K1K2K3abc", false},
        {"tail", kInsertTail, 0, 2, u"abc", u"", 0, "abcK1K2", false},
        {"each its own first line", kInsertFirstLine, 0, 2, u"abc", u"", 0, "K1\r\nK2\r\nabc", false},
        {"each its own last line", kInsertLastLine, 0, 2, u"abc", u"", 0, "abc\r\nK1\r\nK2", false},
        {"every 2 units: L/o+1 insertions, the last clamped", kInsertEveryN, 2, 3, u"abcde", u"", 0,
         "abK1cdK2eK3", false},
        {"every n limited by the keywords drawn", kInsertEveryN, 1, 2, u"abcdef", u"", 0, "aK1bK2cdef", false},
        {"interval 0: the head", kInsertEveryN, 0, 2, u"abcd", u"", 0, "K1K2abcd", false},
        {"interval -1: the middle", kInsertEveryN, -1, 1, u"abcd", u"", 0, "abK1cd", false},
        {"50 per cent of the characters", kInsertCharShare, 50, 1, u"abcd", u"", 0, "abK1cd", false},
        {"50 per cent of 10 lines: start of line 5", kInsertLineShare, 50, 1, TenLines(), u"", 0,
         "l0\r\nl1\r\nl2\r\nl3\r\nK1l4\r\nl5\r\nl6\r\nl7\r\nl8\r\nl9", false},
        {"5 per cent of 10 lines: k = 0, the head", kInsertLineShare, 5, 1, TenLines(), u"", 0,
         "K1l0\r\nl1\r\nl2\r\nl3\r\nl4\r\nl5\r\nl6\r\nl7\r\nl8\r\nl9", false},
        {"after the first paragraph end, case ignored", kInsertAfterFirstParagraph, 0, 1, u"<P>a</P><p>b</p>",
         u"", 0, "<P>a</P>K1<p>b</p>", false},
        {"after the first <br />", kInsertAfterFirstParagraph, 0, 1, u"a<br />b", u"", 0, "a<br />K1b", false},
        {"no paragraph end: the tail", kInsertAfterFirstParagraph, 0, 1, u"ab", u"", 0, "abK1", false},
        {"before each symbol", kInsertAtSymbols, 0, 2, u"a，b。c", u"，|。", 0, "aK，bK。c", true},
        {"after each line break (\\n)", kInsertAtSymbols, 0, 2, u"a\r\nb\r\nc", u"\\n", 1, "a\r\nKb\r\nKc", true},
        {"fewer symbols than keywords: one insertion each", kInsertAtSymbols, 0, 3, u"a，b", u"，", 1, "a，Kb",
         true},
        {"overlapping symbol occurrences all count", kInsertAtSymbols, 0, 2, u"aaa", u"aa", 0, "KaKaa", true},
        {"no symbol found: every keyword at the head", kInsertAtSymbols, 0, 2, u"abc", u"，", 0, "K1K2abc", false},
    };
    for (const Case& c : cases) {
        SeedRandomForTests(7);
        KeywordPlacement where;
        where.mode = c.mode;
        where.o = c.o;
        where.symbols = c.symbols;
        where.side = c.side;
        const Text out = Insert(c.content, c.count, where);
        EXPECT_EQ(c.placesOnly ? WithoutNumbers(out) : ToUtf8(out), c.expected) << c.name;
    }
}

// Side 2 puts each keyword before or after its symbol, both happening over a few seeds.
TEST(KeywordInsertEngine, EitherSideOfSymbols) {
    bool before = false, after = false;
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        SeedRandomForTests(seed);
        KeywordPlacement where;
        where.mode = kInsertAtSymbols;
        where.symbols = u"，";
        where.side = 2;
        const std::string out = WithoutNumbers(Insert(u"a，b", 1, where));
        ASSERT_TRUE(out == "aK，b" || out == "a，Kb") << out;
        (out == "aK，b" ? before : after) = true;
    }
    EXPECT_TRUE(before && after);
}

// Random places: every place of the content once before any repeats.
TEST(KeywordInsertEngine, RandomPlacesDoNotRepeat) {
    for (uint32_t seed = 1; seed <= 10; ++seed) {
        SeedRandomForTests(seed);
        rg_VarnixWenBenShuZuLei list = Keywords(u"K1\nK2\nK3\nK4\nK5\nK6");
        TextArray picked;
        Text out = u"abcd";
        KeywordPlacement where;
        InsertKeywordsIntoContent(out, list, picked, 5, 5, true, true, nullptr, where);
        EXPECT_EQ(WithoutNumbers(out), "KaKbKcKdK") << seed;
    }
}

// Random places never fall inside a tag with avoid-HTML, and a keyword inside an English word moves
// to the next space with a space in front of it.
TEST(KeywordInsertEngine, AvoidHtmlAndWords) {
    Text page;
    for (int i = 0; i < 50; ++i) page += u"<a href=\"/x?q=1\" class=\"k\">link</a>中文内容<br/>";
    for (uint32_t seed = 1; seed <= 5; ++seed) {
        SeedRandomForTests(seed);
        KeywordPlacement where;
        where.mode = kInsertRandom;
        where.avoidHtml = true;
        Text out = Insert(page, 40, where);
        // Every keyword stands outside tags: between a ">" (or the start) and the next "<".
        bool inTag = false;
        int32_t found = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            if (out[i] == u'<') inTag = true;
            if (out[i] == u'>') inTag = false;
            if (out[i] == u'K' && i + 1 < out.size() && out[i + 1] >= u'1' && out[i + 1] <= u'4') {
                EXPECT_FALSE(inTag) << "seed " << seed << " at " << i;
                ++found;
            }
        }
        EXPECT_EQ(found, 40);
        EXPECT_EQ(std::regex_replace(ToUtf8(out), std::regex("K[0-9]"), ""), ToUtf8(page));
    }
    for (uint32_t seed = 1; seed <= 5; ++seed) {
        SeedRandomForTests(seed);
        KeywordPlacement where;
        where.mode = kInsertRandom;
        where.avoidWords = true;
        const std::string out = ToUtf8(Insert(u"hello world again and again", 4, where));
        const std::string body = "hello world again and again";
        for (size_t at = out.find('K'); at != std::string::npos; at = out.find('K', at + 1)) {
            const bool atEnd = at + 2 == out.size();
            EXPECT_TRUE(atEnd || (at > 0 && out[at - 1] == ' ' && out[at + 2] == ' ')) << out;
        }
    }
}

// Templates: "*" the keyword, "**" the title, "[标题]" the title too; a trailing "|" is an empty
// template that sometimes inserts nothing.
TEST(KeywordInsertEngine, Templates) {
    SeedRandomForTests(3);
    KeywordPlacement where;
    where.mode = kInsertHead;
    where.title = u"T";
    where.templates = u"<b>*</b>(**)";
    EXPECT_EQ(ToUtf8(Insert(u"x", 1, where)), "<b>K1</b>(T)x");
    where.templates = u"about [标题]";
    EXPECT_EQ(ToUtf8(Insert(u"x", 1, where)), "about Tx");
    where.templates = u"[*]|";
    bool empty = false, full = false;
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        SeedRandomForTests(seed);
        const Text out = Insert(u"x", 1, where);
        (out == u"x" ? empty : full) = true;
        EXPECT_TRUE(out == u"x" || out == u"[K1]x") << ToUtf8(out);
    }
    EXPECT_TRUE(empty && full);
}

// Nothing is drawn for an empty content; all drawn keywords are handed back even when fewer fit.
TEST(KeywordInsertEngine, PickedKeywords) {
    KeywordPlacement where;
    where.mode = kInsertAtSymbols;
    where.symbols = u"，";
    TextArray picked{u"untouched"};
    EXPECT_EQ(Insert(u"", 3, where, &picked), u"");
    EXPECT_EQ(picked, TextArray{u"untouched"});
    Insert(u"a，b", 3, where, &picked);
    EXPECT_EQ(picked, (TextArray{u"K1", u"K2", u"K3"}));

    rg_VarnixWenBenShuZuLei empty;
    PickInsertionKeywords(empty, picked, 3, 3, true, false);
    EXPECT_TRUE(picked.empty());
    rg_VarnixWenBenShuZuLei list = Keywords(u"A\nB");
    PickInsertionKeywords(list, picked, 3, 3, false, true);
    EXPECT_EQ(picked, (TextArray{u"A", u"A", u"A"}));
    Mutex lock;
    PickInsertionKeywords(list, picked, 3, 3, true, true, &lock);
    EXPECT_EQ(picked, (TextArray{u"B", u"A", u"B"}));  // the reading position carries on
}

namespace {

rg_CiChaGongNeng KeywordSettings(const Text& keywords) {
    rg_CiChaGongNeng s;
    s.关键词列表 = keywords;
    s.顺序调用 = 1;
    s.每次换词 = 1;
    return s;
}

}  // namespace

TEST(KeywordInsertFunction, CountAndIntervalTexts) {
    struct Case {
        Text text;
        int32_t min, max;
    } counts[] = {
        {u"3", 3, 3}, {u"1-5", 1, 5}, {u"-5", 5, 5}, {u"", 1, 1}, {u"其它自己改", 1, 1}, {u"0次代表插入全部关键词", 0, 0},
        {u"-", 0, 0}, {u",", 0, 0},   {u"10-3", 10, 3},
    };
    for (const Case& c : counts) {
        rg_CiChaGongNeng s = KeywordSettings(u"");
        s.插入的次数 = c.text;
        PrepareKeywordInsert(s);
        EXPECT_EQ(s.InsertCountMin, c.min) << ToUtf8(c.text);
        EXPECT_EQ(s.InsertCountMax, c.max) << ToUtf8(c.text);
    }
    struct Interval {
        Text text;
        int32_t low, high;
    } intervals[] = {{u"100-50", 100, 50}, {u"-2", -2, 0}, {u"", -1, 0}, {u"-1、在中间位置插入", -1, 0}, {u"300", 300, 300}};
    for (const Interval& c : intervals) {
        rg_CiChaGongNeng s = KeywordSettings(u"");
        s.每隔字数 = c.text;
        PrepareKeywordInsert(s);
        EXPECT_EQ(s.IntervalLow, c.low) << ToUtf8(c.text);
        EXPECT_EQ(s.IntervalHigh, c.high) << ToUtf8(c.text);
    }
}

// The title modes with two keywords and the separator "-"; "没有" joins without separators.
TEST(KeywordInsertFunction, TitleModes) {
    struct Case {
        int32_t mode;
        Text separators;
        std::string expected;
    } cases[] = {
        {2, u"-", "K1-K2-T"}, {3, u"-", "T-K1-K2"}, {5, u"-", "K1-K2"}, {2, u"没有", "K1K2T"}, {0, u"-", "T"},
    };
    for (const Case& c : cases) {
        rg_CiChaGongNeng s = KeywordSettings(u"K1\nK2\nK3");
        s.插入的次数 = u"2";
        s.插入到标题 = c.mode;
        s.标题间隔符 = c.separators;
        PrepareKeywordInsert(s);
        Text content = u"body", title = u"T";
        ApplyKeywordInsert(s, content, title);
        EXPECT_EQ(ToUtf8(title), c.expected) << c.mode;
        EXPECT_EQ(content, u"body");
    }
    // Random place in the title: the keyword lands inside, never after the last unit.
    SeedRandomForTests(5);
    rg_CiChaGongNeng s = KeywordSettings(u"K");
    s.插入到标题 = 1;
    PrepareKeywordInsert(s);
    Text content = u"body", title = u"ab";
    ApplyKeywordInsert(s, content, title);
    EXPECT_TRUE(title == u"Kab" || title == u"aKb") << ToUtf8(title);
    // Before or after: after for 6 of the 11 draws.
    SeedRandomForTests(11);
    int after = 0;
    const int runs = 2200;
    for (int i = 0; i < runs; ++i) {
        rg_CiChaGongNeng t = KeywordSettings(u"K");
        t.插入到标题 = 4;
        PrepareKeywordInsert(t);
        Text body = u"b", head = u"T";
        ApplyKeywordInsert(t, body, head);
        after += head == u"TK";
    }
    EXPECT_NEAR(after, runs * 6 / 11, runs / 20);
}

TEST(KeywordInsertFunction, ArticleCases) {
    // Content mode with one keyword for the title: the title gets only the first keyword drawn.
    rg_CiChaGongNeng s = KeywordSettings(u"K1\nK2\nK3");
    s.插入的次数 = u"2";
    s.插入到正文 = 4;  // head
    s.插入到标题 = 3;
    s.标题仅插一次 = 1;
    s.标题插入首行 = 1;
    s.关键词再组合 = u"<#关键词#>";
    PrepareKeywordInsert(s);
    Text content = u"body", title = u"T";
    ApplyKeywordInsert(s, content, title);
    EXPECT_EQ(ToUtf8(title), "TK1");
    EXPECT_EQ(ToUtf8(content), "TK1\r\n<K1><K2>body");
    // The next article continues the list order.
    content = u"body";
    title = u"T";
    ApplyKeywordInsert(s, content, title);
    EXPECT_EQ(ToUtf8(content), "TK3\r\n<K3><K1>body");

    // "0" takes every keyword; without a new keyword each time, the first one that many times.
    rg_CiChaGongNeng all = KeywordSettings(u"A\nB\nC");
    all.插入的次数 = u"0";
    all.每次换词 = 0;
    all.插入到正文 = 5;  // tail
    PrepareKeywordInsert(all);
    content = u"x";
    ApplyKeywordInsert(all, content, title);
    EXPECT_EQ(content, u"xAAA");

    // An empty keyword list changes nothing but the title line; an empty content leaves the title.
    rg_CiChaGongNeng none = KeywordSettings(u"");
    none.插入到正文 = 1;
    none.插入到标题 = 2;
    none.标题插入首行 = 1;
    PrepareKeywordInsert(none);
    content = u"x";
    title = u"T";
    ApplyKeywordInsert(none, content, title);
    EXPECT_EQ(content, u"T\r\nx");
    rg_CiChaGongNeng emptyBody = KeywordSettings(u"K");
    emptyBody.插入到正文 = 4;
    emptyBody.插入到标题 = 2;
    PrepareKeywordInsert(emptyBody);
    content.clear();
    title = u"T";
    ApplyKeywordInsert(emptyBody, content, title);
    EXPECT_EQ(title, u"T");
    EXPECT_EQ(content, u"");
}

// Keywords from the article's own title by segmentation: the list is rebuilt per article.
TEST(KeywordInsertFunction, KeywordsFromTitle) {
    rg_CiChaGongNeng s;
    s.取词自 = 1;
    s.插入的次数 = u"1";
    s.顺序调用 = 1;
    s.插入到标题 = 3;
    PrepareKeywordInsert(s);
    Text content = u"正文", title = u"中华人民共和国";
    ApplyKeywordInsert(s, content, title);
    EXPECT_GT(title.size(), Text(u"中华人民共和国").size());
    EXPECT_TRUE(TextStartsWith(title, u"中华人民共和国"));
}
