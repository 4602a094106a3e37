/*
 * Checks text replacement at two levels: the search and replace routines called directly on a
 * string, and a replace entry run over an article with its settings filled in. For the second
 * level most tests write a row of settings, which RunReplace copies into a new FunctionRun,
 * applies to the content and hands back for comparison. Tests that need several entries, the
 * reported problems or a setting the row lacks build their FunctionRun themselves. No run is
 * shared between rows, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <random>

#include "functions/ReplaceFunction.h"
#include "support/FunctionRun.h"
#include "support/TempFolder.h"
#include "base/core/Files.h"

namespace {

// Rows are filled by position, so a new field must go in at the same place in every table; the
// three flags in a row such as "1, 0, 0" read fillEmpty, fast, ignoreCase. The strings are
// borrowed pointers: text passed with c_str() must outlive the row and stay unchanged.
struct ReplaceCase {
    const char* name;
    int32_t engine;
    const char16_t* find;
    const char16_t* replacement;
    const char16_t* separator;
    const char16_t* count;
    int32_t fillEmpty, fast, ignoreCase;
    const char16_t* content;
    const char16_t* expected;
};

Text RunReplace(const ReplaceCase& c, const Text& title = u"标题") {
    FunctionRun run;
    auto& s = run.Add(kReplaceType).replaceSettings;
    s.替换引擎 = c.engine;
    s.欲替换 = c.find;
    s.替换成 = c.replacement;
    s.分隔符号 = c.separator;
    s.替换次数 = c.count;
    s.空组用首组 = c.fillEmpty;
    s.极速模式 = c.fast;
    s.忽略大小写 = c.ignoreCase;
    // Apply rewrites both arguments in place, hence the copies. The title's result is dropped, so
    // a row can test how the title is used but not what becomes of it.
    Text content = c.content, t = title;
    run.Apply(content, t);
    return content;
}

}  // namespace

// A count of -1 or 0 sets no limit. In "aaa" the finds of "aa" start at 0 and 1, giving "XX"; with
// count 1 the text resumes after the first hit, giving "Xa".
TEST(ReplaceTextFast, OverlapsCountsAndCase) {
    struct Case {
        const char16_t *text, *find, *replacement;
        bool ignoreCase;
        int32_t count;
        const char16_t* expected;
    } cases[] = {
        {u"aaa", u"aa", u"X", false, -1, u"XX"},  // the second hit overlaps: replacement again, no text
        {u"aaa", u"aa", u"X", false, 1, u"Xa"},
        {u"aaaa", u"aa", u"", false, 0, u""},  // an overlapping run goes as a whole
        {u"ababab", u"ab", u"x", false, 2, u"xxab"},
        {u"AbaB", u"ab", u"-", true, -1, u"--"},
        {u"AbaB", u"ab", u"-", false, -1, u"AbaB"},
        {u"中文中文", u"文", u"字", false, -1, u"中字中字"},
        {u"abc", u"", u"x", false, -1, u"abc"},
        {u"ab", u"abc", u"x", false, -1, u"ab"},
    };
    for (const auto& c : cases) {
        Text t = c.text;
        ReplaceTextFast(t, c.find, c.replacement, c.ignoreCase, c.count);
        EXPECT_EQ(t, c.expected) << ToUtf8(c.text) << " / " << ToUtf8(c.find);
    }
}

TEST(ReplaceTextFast, FindsWhatAPlainSearchFinds) {
    // The vectorised search against a plain one, at every alignment and near the end of the text.
    std::mt19937 random(5);
    Text text;
    // Five symbols keep hits and near misses frequent: a given two-unit needle starts at about one
    // position in 25. The fixed seed makes a failure repeatable.
    for (int i = 0; i < 3000; ++i) text += char16_t(u"abAB中"[random() % 5]);
    for (const Text needle : {Text(u"a"), Text(u"ab"), Text(u"aB中"), Text(u"中中中"), Text(u"BbAa")}) {
        // The step 7 is odd, so the starts pass through every offset within a block of 8 or 16
        // units. The last start, 2996, leaves just 4 units to search.
        for (size_t from = 0; from < text.size(); from += 7) {
            const size_t plain = text.find(needle, from);
            // The result is a position in the whole text, not counted from the start offset, and
            // -1 stands for no hit.
            EXPECT_EQ(FindTextFast(text, needle, from, false), plain == Text::npos ? -1 : int64_t(plain));
            // Lowering ASCII letters swaps one unit for one, so a position found in the folded
            // text is also valid in the original.
            Text lower = AsciiLowerText(text), lowerNeedle = AsciiLowerText(needle);
            const size_t folded = lower.find(lowerNeedle, from);
            EXPECT_EQ(FindTextFast(text, needle, from, true), folded == Text::npos ? -1 : int64_t(folded));
        }
    }
}

TEST(ReplaceTextFast, EachItemWorksOnTheResultOfTheOnesBefore) {
    // The text goes "xaabby", "xaby", "xy", "". The repeated "ab" is therefore not redundant, and
    // "XY" matches because case is ignored.
    Text t = u"xaabby";
    // Deleting "ab" joins "a" and "b" into a new "ab", which the next item finds; so do "x" and "y".
    ReplaceTextFastEach(t, {u"zz", u"ab", u"ab", u"XY"}, u"", true, -1);
    EXPECT_EQ(t, u"");
}

TEST(ReplaceFunction, PairsAndWholeText) {
    // Without fast mode each pair works on the previous pair's result: a to b, then b to c, turns
    // "a" into "c", while fast mode stops at "b". The count holds for each pair separately, so
    // "aaabbb" with 2 becomes "11abbb" and then "11a22b".
    const ReplaceCase cases[] = {
        {"pairs, empty item takes the first", 0, u"a|b|c", u"x||z", u"|", u"全部", 1, 0, 0, u"abc", u"xxz"},
        {"pairs, empty item deletes", 0, u"a|b|c", u"x||z", u"|", u"全部", 0, 0, 0, u"abc", u"xz"},
        {"pairs, missing replacements delete", 0, u"a|b|c", u"x", u"|", u"全部", 0, 0, 0, u"abc", u"x"},
        {"no separator: whole text", 0, u"a|b", u"Q", u"没有", u"全部", 0, 0, 0, u"a|b a", u"Q a"},
        {"line pairs", 0, u"a\r\nb", u"1\r\n2", u"\\n", u"全部", 0, 0, 0, u"ab", u"12"},
        {"count per pair", 0, u"a|b", u"1|2", u"|", u"替换2次", 0, 0, 0, u"aaabbb", u"11a22b"},
        {"sequential pairs", 0, u"a|b", u"b|c", u"|", u"全部", 0, 0, 0, u"a", u"c"},
        {"fast pairs", 0, u"a|b", u"b|c", u"|", u"全部", 0, 1, 0, u"a", u"b"},
        {"ignore case", 0, u"ab", u"-", u"", u"全部", 0, 0, 1, u"AB ab", u"- -"},
        {"engine 5 ignores the separator", 5, u"a|b", u"-", u"|", u"全部", 0, 0, 0, u"a|b", u"-"},
        {"count 2", 5, u"a", u"b", u"", u"替换2次", 0, 0, 0, u"aaaa", u"bbaa"},
        {"count 0 is all", 5, u"a", u"b", u"", u"0", 0, 0, 0, u"aaaa", u"bbbb"},
        {"count -3 is all", 5, u"a", u"b", u"", u"-3", 0, 0, 0, u"aaaa", u"bbbb"},
        {"empty find", 5, u"", u"b", u"", u"全部", 0, 0, 0, u"aa", u"aa"},
        {"title in replacement", 0, u"x", u"[标题]", u"|", u"全部", 0, 0, 0, u"x", u"题目"},
        {"title in replacement, fast", 0, u"x", u"[标题]", u"|", u"全部", 0, 1, 0, u"x", u"题目"},
        {"title in find", 0, u"[标题]", u"T", u"|", u"全部", 0, 0, 0, u"题目!", u"T!"},
        {"title in find, fast: literal", 0, u"[标题]", u"T", u"|", u"全部", 0, 1, 0, u"题目!", u"题目!"},
        {"engine 5: title literal", 5, u"x", u"[标题]", u"", u"全部", 0, 0, 0, u"x", u"[标题]"},
        {"unknown engine", 10, u"a", u"b", u"", u"全部", 0, 0, 0, u"a", u"a"},
    };
    // The title differs from the placeholder's own wording, so a substituted title cannot be
    // mistaken for a placeholder left as it was.
    for (const auto& c : cases) EXPECT_EQ(RunReplace(c, u"题目"), c.expected) << c.name;
}

TEST(ReplaceFunction, FilterEngines) {
    // Engine 7 takes the break before the keyword's line when no break follows it. Engine 9 keeps
    // the lines in article order, not keyword order, and leaves an empty article when nothing
    // hits. Where engine 6 draws a word, its list holds one, so the result is fixed.
    const ReplaceCase cases[] = {
        {"7 deletes the line and its break", 7, u"key", u"", u"", u"", 0, 0, 0, u"x\r\nkey line\r\ny", u"x\r\ny"},
        {"7 on the last line", 7, u"key", u"", u"", u"", 0, 0, 0, u"x\r\nkey", u"x"},
        {"8 replaces the line", 8, u"key", u"R", u"", u"", 0, 0, 0, u"x\r\nkey line\r\ny", u"x\r\nR\r\ny"},
        {"9 keeps keyword lines", 9, u"k1\r\nk2", u"", u"", u"", 0, 0, 0, u"a k2\r\nb\r\nk1 c", u"a k2\r\nk1 c"},
        {"9 without a hit", 9, u"zz", u"", u"", u"", 0, 0, 0, u"a\r\nb", u""},
        {"6 random word", 6, u"猫\r\n狗", u"宠物", u"", u"", 0, 0, 0, u"猫和狗", u"宠物和宠物"},
        {"6 without words deletes", 6, u"猫", u"", u"", u"", 0, 0, 0, u"猫和狗", u"和狗"},
        {"keywords are case-sensitive", 6, u"Key", u"R", u"", u"", 0, 0, 1, u"key Key", u"key R"},
    };
    for (const auto& c : cases) EXPECT_EQ(RunReplace(c), c.expected) << c.name;

    // Engine 1: the template and the target of the settings; "[原词]" is the keyword.
    FunctionRun run;
    auto& s = run.Add(kReplaceType).replaceSettings;
    s.替换引擎 = 1;
    s.欲替换 = u"甲|乙";
    s.分隔符号 = u"|";
    s.替换组合 = u"【[原词]】";
    EXPECT_EQ(run.Apply(u"甲丙乙"), u"【甲】丙【乙】");
    // A new run, because a second entry in the first one would also receive that entry's template
    // output.
    FunctionRun empty;
    auto& e = empty.Add(kReplaceType).replaceSettings;
    e.替换引擎 = 1;
    e.欲替换 = u"甲";
    e.替换成 = u"X";
    e.分隔符号 = u"没有";  // one keyword a line
    EXPECT_EQ(empty.Apply(u"甲乙"), u"X乙");  // an empty template draws a replacement word
}

TEST(ReplaceFunction, RegularExpressionsAndWildcards) {
    // Over "abcabc" a longest match for "a*c" would give a single X; two show that the match ends
    // at the nearest c.
    const ReplaceCase cases[] = {
        {"wildcard: shortest run", 4, u"a*c", u"X", u"", u"", 0, 0, 0, u"abcabc", u"XX"},
        {"wildcard: ? is one unit or none", 4, u"a?c", u"X", u"", u"", 0, 0, 0, u"ac abc", u"X X"},
        {"wildcard: regex characters literal", 4, u"(1+1)", u"2", u"", u"", 0, 0, 0, u"(1+1)=2", u"2=2"},
        {"wildcard ignores case on request", 4, u"A*", u"-", u"", u"", 0, 0, 1, u"ab", u"-b"},
        {"regex with groups and a count", 3, u"(\\d+)", u"<$1>", u"", u"替换1次", 0, 0, 0, u"a1b22", u"a<1>b22"},
        {"regex lookbehind", 3, u"(?<=x)y", u"Z", u"", u"", 0, 0, 0, u"xy y", u"xZ y"},
    };
    for (const auto& c : cases) EXPECT_EQ(RunReplace(c), c.expected) << c.name;

    // Engine 3: "^" at line starts only with 匹配多行; engine 2: all matches only with 全局匹配.
    for (int32_t multiline : {0, 1}) {
        FunctionRun run;
        auto& s = run.Add(kReplaceType).replaceSettings;
        s.替换引擎 = 3;
        s.欲替换 = u"^a";
        s.替换成 = u"b";
        s.匹配多行 = multiline;
        EXPECT_EQ(run.Apply(u"a\r\na"), multiline ? u"b\r\nb" : u"b\r\na");
    }
    for (int32_t global : {0, 1}) {
        FunctionRun run;
        auto& s = run.Add(kReplaceType).replaceSettings;
        s.替换引擎 = 2;
        s.欲替换 = u"(A)(\\d)";
        s.替换成 = u"$2$1";
        s.全局匹配 = global;
        // Needed for "a1" to match the capital A in the pattern. The groups return the letters as
        // the article has them, so it becomes "1a", not "1A".
        s.忽略大小写 = 1;
        EXPECT_EQ(run.Apply(u"a1 A2"), global ? u"1a 2A" : u"1a A2");
    }
}

TEST(ReplaceFunction, BadPatternsLeaveTheTextAndAreReported) {
    // A group of patterns with one that does not compile: the good ones still apply.
    FunctionRun run;
    // The entries run in this order over one article: "a" gives "-bc", the two broken patterns
    // change nothing and report one problem each, and the wildcard "c" gives "-b-".
    const std::pair<int32_t, const char16_t*> patterns[] = {{3, u"a"}, {3, u"("}, {2, u"[z"}, {4, u"c"}};
    for (auto [engine, pattern] : patterns) {
        auto& s = run.Add(kReplaceType).replaceSettings;
        s.替换引擎 = engine;
        s.欲替换 = pattern;
        s.替换成 = u"-";
    }
    EXPECT_EQ(run.Apply(u"abc"), u"-b-");
    // Must stop the test on failure, since the next check reads the first element.
    ASSERT_EQ(run.host.runProblems.size(), 2u);
    // Searching backwards from position 0 can match only there, so this tests for a prefix.
    EXPECT_EQ(run.host.runProblems[0].rfind(u"替换：", 0), 0u);

    // Catastrophic backtracking hits the match limit: the article stays whole.
    FunctionRun limit;
    auto& s = limit.Add(kReplaceType).replaceSettings;
    s.替换引擎 = 3;
    s.欲替换 = u"(a+)+$";
    // The closing b stops "$" from matching after the run of a's, which leaves the nested repeats
    // a vast number of ways to split it.
    const Text article = Text(40000, u'a') + u"b";
    EXPECT_EQ(limit.Apply(article), article);
    EXPECT_EQ(limit.host.runProblems.size(), 1u);
}

TEST(ReplaceFunction, LargeAndMalformedPairLists) {
    // 100,000 pairs: each word becomes its numbered replacement.
    Text finds, replacements;
    // The semicolon ends each word, so "w7;" cannot match inside "w70;". No replacement contains a
    // w, so later pairs find nothing in earlier results and both modes must agree. The numbers end
    // at 99999, which leaves "w100000;" untouched.
    for (int i = 0; i < 100000; ++i) {
        finds += (i ? u"|" : u"") + (u"w" + IntToText(i) + u";");
        replacements += (i ? u"|" : u"") + (u"<" + IntToText(i) + u">");
    }
    for (int32_t fast : {0, 1}) {
        ReplaceCase c{"100000 pairs", 0, finds.c_str(), replacements.c_str(), u"|", u"", 0, fast, 0,
                      u"w7; w99999; w100000;", u"<7> <99999> w100000;"};
        EXPECT_EQ(RunReplace(c), c.expected) << fast;
    }
    // A separator the lists do not hold: each list is one item.
    const ReplaceCase noSeparator{"", 0, u"a=b", u"c=d", u",", u"", 0, 0, 0, u"a=b,a", u"c=d,a"};
    EXPECT_EQ(RunReplace(noSeparator), noSeparator.expected);
}

TEST(ReplaceFunction, ListsFromFiles) {
    TempFolder folder;
    const Text finds = folder.Join("finds.txt"), replacements = folder.Join("replacements.txt");
    ASSERT_TRUE(WriteFileAtomically(finds, ByteBuffer("\xE7\x8C\xAB\r\n\xE7\x8B\x97")));  // 猫, 狗 (UTF-8)
    // The literal is split because "A" would otherwise be read as another hex digit of the escape
    // before it. The length is given since the data contains zero bytes: 2 for the mark and 8 for
    // four units.
    ASSERT_TRUE(WriteFileAtomically(replacements, ByteBuffer("\xFF\xFE" "A\0\r\0\n\0B\0", 10)));  // UTF-16LE
    const ReplaceCase pairs{"", 0, finds.c_str(), replacements.c_str(), u"\\n", u"", 0, 0, 0, u"猫狗", u"AB"};
    EXPECT_EQ(RunReplace(pairs), u"AB");
    const ReplaceCase filter{"", 6, finds.c_str(), replacements.c_str(), u"", u"", 0, 0, 0, u"猫", u""};
    // Either line of the file may be drawn, so the row's expected field stays empty and is not
    // compared.
    const Text drawn = RunReplace(filter);
    EXPECT_TRUE(drawn == u"A" || drawn == u"B") << ToUtf8(drawn);
    // A relative name is text, not a file.
    const ReplaceCase relative{"", 5, u"finds.txt", u"x", u"", u"", 0, 0, 0, u"finds.txt", u"x"};
    EXPECT_EQ(RunReplace(relative), u"x");
}
