/*
 * Runs short articles through the text-deleting function and compares what is left. Each case
 * fills the settings through a callback; Delete adds them to a FunctionRun as one kDeleteType
 * entry and applies the run to the text. Every call in these tests gets its own run, so no
 * settings carry over. The last test hands in its runs to read the problems they recorded.
 */
#include <gtest/gtest.h>

#include <functional>

#include "support/FunctionRun.h"

namespace {

using Configure = std::function<void(rg_ShanChuGongNeng&)>;

// Uses the caller's run when keep is given, so its host can be inspected afterwards, and a local
// one otherwise. Each call adds an entry, so pass a new run each time.
Text Delete(const Configure& setup, const Text& content, FunctionRun* keep = nullptr) {
    FunctionRun local;
    FunctionRun& run = keep ? *keep : local;
    setup(run.Add(kDeleteType).deleteSettings);
    return run.Apply(content);
}

}  // namespace

TEST(DeleteFunction, FixedPatterns) {
    struct Case {
        const char* name;
        Configure setup;
        const char16_t* content;
        const char16_t* expected;
    } cases[] = {
        {"web addresses in running text", [](auto& s) { s.删文本网址 = 1; },
         u"见 https://a.b/c?d=1 和 www.x.cn/y，完", u"见  和 完"},
        {"web addresses after a quote, = or / stay", [](auto& s) { s.删文本网址 = 1; },
         u"<a href=\"http://a.b\">x</a> src='www.c.d' =http://e.f /www.g.h", u"<a href=\"http://a.b\">x</a> src='www.c.d' =http://e.f /www.g.h"},
        {"links keep their text", [](auto& s) { s.删超链接 = 1; }, u"<a href=\"x\">link</a>", u"link"},
        {"e-mail", [](auto& s) { s.删邮箱 = 1; }, u"写信给 a.b-c@x-y.com.cn 吧", u"写信给  吧"},
        {"phones", [](auto& s) { s.删电话号码 = 1; }, u"010-12345678,0755-1234567,+8613812345678,13812345678",
         u",,,"},
        {"digits and runs", [](auto& s) { s.删数字 = 1; s.删连续数字 = 1; s.连续数字 = 3; }, u"a12345b1", u"ab"},
        {"runs alone", [](auto& s) { s.删连续数字 = 1; s.连续数字 = 3; }, u"12345", u"45"},
        {"letters and Chinese", [](auto& s) { s.删字母 = 1; s.删汉字 = 1; }, u"ab中文12，", u"12，"},
        {"punctuation", [](auto& s) { s.删常见标点 = 1; }, u"a?？!！;；,，。b.", u"ab."},
        {"symbols", [](auto& s) { s.删常见符号 = 1; },
         u"x~@#￥%…&$|*^_+<>`-=—（）()｛｝{}[]:：\"“”《》'\\/、【】y", u"xy"},
        {"not digit, letter or Chinese", [](auto& s) { s.删非数母汉 = 1; s.其它保留字符 = u"，"; },
         u"a，b！c\r\nd e", u"a，bc\r\nde"},
        {"kept characters are literal", [](auto& s) { s.删非数母汉 = 1; s.其它保留字符 = u"]^-\\"; },
         u"a]^-\\!b", u"a]^-\\b"},
        {"single characters", [](auto& s) { s.删指定单字 = 1; s.指定单字 = u"的了"; }, u"我的书了吗", u"我书吗"},
        {"single characters with line breaks", [](auto& s) { s.删指定单字 = 1; s.指定单字 = u"的\\n"; },
         u"我的\r\n书", u"我书"},
    };
    for (const auto& c : cases) EXPECT_EQ(Delete(c.setup, c.content), c.expected) << c.name;
}

TEST(DeleteFunction, GivenTexts) {
    struct Case {
        const char* name;
        // By line, a cut stays inside its line. Types 1 and 3 measure from the last match, 2 and 4
        // from the first, so a-b-c leaves c, -c, a and a- in that order. The dot is literal: y.
        // matches in by.2 but not in by2.
        int32_t type, byLine;
        // Items are separated by |. By line, an empty alternative would match at the start of
        // every line, and type 2 would then delete whole lines.
        const char16_t* items;
        const char16_t* content;
        const char16_t* expected;
    } cases[] = {
        {"itself, ASCII case ignored", 0, 0, u"ab|CD", u"AB ab cd CD Ab", u"    "},
        {"itself, by line has no effect", 0, 1, u"ab", u"xab", u"x"},
        {"with what precedes", 1, 0, u"1", u"x1x2", u"x2"},
        {"with what follows", 2, 0, u"1", u"x1x2", u"x"},
        {"what precedes", 3, 0, u"1", u"x1x2", u"1x2"},
        {"what follows", 4, 0, u"1", u"x1x2", u"x1"},
        {"not found", 2, 0, u"9", u"x1x2", u"x1x2"},
        {"items in order", 2, 0, u"2|1", u"x1x2", u"x"},
        {"by line: through the last", 1, 1, u"-", u"a-b-c\r\nd", u"c\r\nd"},
        {"by line: from the first", 2, 1, u"-", u"a-b-c\r\nd", u"a\r\nd"},
        {"by line: before the last", 3, 1, u"-", u"a-b-c\r\nd", u"-c\r\nd"},
        {"by line: after the first", 4, 1, u"-", u"a-b-c\r\nd", u"a-\r\nd"},
        {"by line: alternation, case ignored", 2, 1, u"X|y.", u"ax1\r\nby.2\r\nby2", u"a\r\nb\r\nby2"},
        {"by line: empty alternatives are left out", 2, 1, u"|b||", u"ab\r\ncd", u"a\r\ncd"},
    };
    for (const auto& c : cases) {
        // Holds c by reference, which works because Delete calls it within the same pass of the
        // loop.
        const Configure setup = [&](rg_ShanChuGongNeng& s) {
            s.删指定内容 = 1;
            s.指定内容类型 = c.type;
            s.逐行删除 = c.byLine;
            s.指定内容 = c.items;
        };
        EXPECT_EQ(Delete(setup, c.content), c.expected) << c.name;
    }
}

TEST(DeleteFunction, BetweenMarkers) {
    struct Case {
        // Modes 0 and 1 replace what is between the markers, 1 taking the markers too. Modes 2 and
        // 3 keep just the pieces, joined by CR LF; the trailing break in mode 2 comes from the
        // empty second piece.
        int32_t mode, rightFirst;
        const char16_t* content;
        const char16_t* expected;
    } cases[] = {
        {0, 0, u"a[b]c[]d", u"a[*]c[*]d"},
        {1, 0, u"a[b]c[]d", u"a*c*d"},
        {2, 0, u"a[b]c[]d", u"b\r\n"},
        {3, 0, u"a[b]c[]d", u"[b]\r\n[]"},
        {0, 0, u"no markers", u"no markers"},
        {2, 0, u"no markers", u""},
        {1, 1, u"[a[b]c", u"[a*c"},  // the right marker first pairs with the nearest left one
    };
    for (const auto& c : cases) {
        const Configure setup = [&](rg_ShanChuGongNeng& s) {
            s.删之间内容 = 1;
            s.之间模式 = c.mode;
            s.左边内容 = u"[";
            s.右边内容 = u"]";
            s.先找右边 = c.rightFirst;
            s.替换内容 = u"*";
        };
        EXPECT_EQ(Delete(setup, c.content), c.expected) << c.mode << " " << ToUtf8(c.content);
    }
    // An empty marker switches the step off.
    EXPECT_EQ(Delete([](auto& s) { s.删之间内容 = 1; s.之间模式 = 2; s.左边内容 = u"["; }, u"a[b]"), u"a[b]");
}

TEST(DeleteFunction, PatternsThatCannotWorkLeaveTheTextAndAreReported) {
    // An empty character list would make "[]+", an empty list of texts "()": neither empties the article.
    FunctionRun run;
    // The digit still goes, so one step that cannot work does not stop the others.
    EXPECT_EQ(Delete([](auto& s) { s.删指定单字 = 1; s.删数字 = 1; }, u"a1\r\nb", &run), u"a\r\nb");
    EXPECT_EQ(run.host.runProblems.size(), 1u);
    FunctionRun lines;
    EXPECT_EQ(Delete([](auto& s) { s.删指定内容 = 1; s.指定内容类型 = 2; s.逐行删除 = 1; s.指定内容 = u"|"; },
                     u"a\r\nb", &lines),
              u"a\r\nb");
    EXPECT_EQ(lines.host.runProblems.size(), 1u);
}
