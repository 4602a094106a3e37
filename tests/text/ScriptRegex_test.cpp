#include "text/ScriptRegex.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>

TEST(ScriptRegex, WildcardToRegex) {
    const std::pair<Text, Text> cases[] = {
        {u"", u""},
        {u"*", u"[\\s\\S]*?"},
        {u"?", u"[\\s\\S]?"},
        {u"a\\b", u"a\\\\b"},
        {u"[x]", u"\\[x\\]"},
        {u"a|b", u"a|b"},
        {u"a*b?c.txt", u"a[\\s\\S]*?b[\\s\\S]?c\\.txt"},
        {u"^$+{}=()-\"", u"\\^\\$\\+\\{\\}\\=\\(\\)\\-\\\""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(WildcardToRegex(in), out) << ToUtf8(in);

    // The result matches as a wildcard should.
    rg_VarnixZhengZeBiaoDaShiLei re;
    ASSERT_EQ(re.Create(WildcardToRegex(u"a*c"), true, true, true), 1);
    EXPECT_EQ(re.Replace(u"abcabc", u"X"), u"XX");
    ASSERT_EQ(re.Create(WildcardToRegex(u"(1+1)?"), true, true, true), 1);
    EXPECT_EQ(re.Replace(u"x(1+1)=2", u"Y"), u"xY2");  // "?" took the "="
}

TEST(ScriptRegex, EscapeRegexSpecialChars) {
    struct Case {
        Text in;
        int32_t keep;
        Text out;
    } cases[] = {
        {u"1+1=2?", 0, u"1\\+1\\=2\\?"},
        {u"(x)", 0, u"\\(x\\)"},
        {u"(x)", 1, u"\\(x\\)"},
        {u"a|b(c)", 0, u"a\\|b\\(c\\)"},
        {u"a|b(c)", 1, u"a|b\\(c\\)"},
        {u"\\^$+.{}[]=-\"?*", 0, u"\\\\\\^\\$\\+\\.\\{\\}\\[\\]\\=\\-\\\"\\?\\*"},
        {u"/,#&<>中", 0, u"/,#&<>中"},
    };
    for (const Case& c : cases) EXPECT_EQ(EscapeRegexSpecialChars(c.in, c.keep), c.out) << ToUtf8(c.in);

    // Every escaped text matches itself literally.
    const Text literal = u"a.b*c?(d)[e]{2}|f\\g$^+=-\"";
    rg_VarnixZhengZeBiaoDaShiLei re;
    ASSERT_EQ(re.Create(EscapeRegexSpecialChars(literal, 0), false, false, true), 1);
    EXPECT_EQ(re.Replace(u"<" + literal + u">", u"X"), u"<X>");
}

TEST(ScriptRegex, ExecuteGivesValuesFirstIndexesAndSubMatches) {
    rg_VarnixZhengZeBiaoDaShiLei re;
    EXPECT_EQ(re.GetMatchCount(), 0);
    IntBox pos{99};
    EXPECT_EQ(re.GetMatch(0, &pos), u"");
    EXPECT_EQ(pos.value, 0);

    ASSERT_EQ(re.Create(u"(\\d+)-(\\d+)?", false, false, true), 1);
    // Surrogate pairs before the matches: first indexes count code units.
    EXPECT_EQ(re.Execute(u"😀12-34 中5-"), 2);
    EXPECT_EQ(re.GetMatch(0, &pos), u"12-34");
    EXPECT_EQ(pos.value, 2);
    EXPECT_EQ(re.GetSubMatch(0, 0), u"12");
    EXPECT_EQ(re.GetSubMatch(0, 1), u"34");
    EXPECT_EQ(re.GetMatch(1, &pos), u"5-");
    EXPECT_EQ(pos.value, 9);
    EXPECT_EQ(re.GetSubMatch(1, 1), u"");  // group that took no part
    EXPECT_EQ(re.GetSubMatch(1, 2), u"");  // no such group
    EXPECT_EQ(re.GetMatch(2, &pos), u"");
    EXPECT_EQ(pos.value, 0);
    EXPECT_EQ(re.GetMatch(0), u"12-34");  // no position box

    // Global off: one match only. A second Create changes the pattern.
    ASSERT_EQ(re.Create(u"[a-z]", true, false, false), 1);
    EXPECT_EQ(re.Execute(u"xAy"), 1);
    EXPECT_EQ(re.GetMatch(0), u"x");
    ASSERT_EQ(re.Create(u"[A-Z]", false, false, true), 1);
    EXPECT_EQ(re.Execute(u"xAyB"), 2);
    EXPECT_EQ(re.GetMatch(1), u"B");

    // A search that finds nothing drops the previous matches.
    EXPECT_EQ(re.Execute(u"none"), 0);
    EXPECT_EQ(re.GetMatchCount(), 0);
    EXPECT_EQ(re.GetMatch(0), u"");
}

TEST(ScriptRegex, ReplaceHonoursGlobalAndTemplate) {
    rg_VarnixZhengZeBiaoDaShiLei re;
    ASSERT_EQ(re.Create(u"(\\w+)@(\\w+)", false, false, false), 1);
    EXPECT_EQ(re.Replace(u"a@b c@d", u"$2@$1"), u"b@a c@d");
    ASSERT_EQ(re.Create(u"(\\w+)@(\\w+)", false, false, true), 1);
    EXPECT_EQ(re.Replace(u"a@b c@d", u"$2@$1"), u"b@a d@c");
    EXPECT_EQ(re.Replace(u"a@b", u"[$&|$`|$'|$$]"), u"[a@b|||$]");
    // Multiline: ^ at every line start.
    ASSERT_EQ(re.Create(u"^", false, true, true), 1);
    EXPECT_EQ(re.Replace(u"a\r\nb", u"> "), u"> a\r\n> b");
}

TEST(ScriptRegex, FailuresLeaveTheTextUnchanged) {
    rg_VarnixZhengZeBiaoDaShiLei re;
    // Before any Create.
    EXPECT_EQ(re.Replace(u"abc", u"x"), u"abc");
    EXPECT_EQ(re.Execute(u"abc"), 0);

    // A pattern that does not compile.
    EXPECT_EQ(re.Create(u"a(b", false, false, true), 0);
    EXPECT_EQ(re.created, 0);
    EXPECT_FALSE(re.GetError().empty());
    EXPECT_EQ(re.Replace(u"article", u""), u"article");

    // A pattern that backtracks without end: bounded, text unchanged, error kept.
    const Text manyA(10000, u'a');
    ASSERT_EQ(re.Create(u"(a+)+b", false, false, true), 1);
    EXPECT_EQ(re.Replace(manyA, u""), manyA);
    ASSERT_EQ(re.Create(u"(a+)+$", false, false, true), 1);
    EXPECT_EQ(re.Execute(u"ab"), 0);
    ASSERT_EQ(re.Execute(u"xa"), 1);
    const Text subject = manyA + u"!";
    EXPECT_EQ(re.Replace(subject, u""), subject);
    EXPECT_FALSE(re.GetError().empty());
    EXPECT_EQ(re.Execute(subject), 0);
    EXPECT_EQ(re.GetMatchCount(), 0);
}

TEST(ScriptRegex, CopiesStreamAndReset) {
    rg_VarnixZhengZeBiaoDaShiLei re;
    ASSERT_EQ(re.Create(u"b", false, false, true), 1);
    re.tag = 5;
    auto copy = re.CloneAs();
    EXPECT_EQ(copy->created, 1);
    EXPECT_EQ(copy->tag, 5);
    EXPECT_EQ(copy->Replace(u"abc", u"X"), u"aXc");
    // A copy's new pattern leaves the source alone.
    ASSERT_EQ(copy->Create(u"c", false, false, true), 1);
    EXPECT_EQ(re.Replace(u"abc", u"X"), u"aXc");
    EXPECT_FALSE(copy->Equals(re));  // identity equality
    EXPECT_TRUE(re.Equals(re));

    // The stream form is the created flag alone; a read object has no pattern to use.
    BinaryStream out;
    ASSERT_TRUE(re.WriteTo(out));
    EXPECT_EQ(out.Buffer(), ByteBuffer("\x01\x00\x00\x00", 4));
    BinaryStream in(out.Buffer());
    rg_VarnixZhengZeBiaoDaShiLei read;
    ASSERT_TRUE(read.ReadFrom(in));
    EXPECT_EQ(read.created, 0);
    EXPECT_EQ(read.Replace(u"abc", u"X"), u"abc");

    re.ResetToDefaults();
    EXPECT_EQ(re.created, 0);
    EXPECT_EQ(re.Replace(u"abc", u"X"), u"abc");
}

TEST(ScriptRegex, CharacterReader) {
    rg_VarnixWenBenQuChanZiLei reader;
    reader.LoadText(u"a中😀");
    EXPECT_EQ(reader.count, 4);
    ASSERT_EQ(reader.characters.size(), 4u);
    EXPECT_EQ(reader.characters[1], u'中');

    BinaryStream out;
    ASSERT_TRUE(reader.WriteTo(out));
    EXPECT_EQ(out.Buffer().size(), 4u + 8u + 4u);
    BinaryStream in(out.Buffer());
    rg_VarnixWenBenQuChanZiLei copy;
    ASSERT_TRUE(copy.ReadFrom(in));
    EXPECT_EQ(copy.characters, reader.characters);
    EXPECT_EQ(copy.count, 4);

    // A count beyond the units is refused.
    ByteBuffer bad = out.Buffer();
    bad[bad.size() - 4] = 9;
    BinaryStream badIn(bad);
    EXPECT_FALSE(copy.ReadFrom(badIn));
    EXPECT_EQ(copy.count, 4);  // a refused stream changes nothing
    EXPECT_EQ(copy.characters, reader.characters);
}

// A pattern of literal alternatives takes a path of its own; it must replace exactly as the regex
// engine does (the same pattern inside a group goes through the engine): first alternative in
// pattern order at the leftmost position, prefixes and overlaps included, Global on and off.
TEST(ScriptRegex, LiteralAlternativesReplaceAsTheEngineDoes) {
    const Text patterns[] = {u"ab|a|abc", u"a|ab", u"中文|中|文字", u"甲乙|乙丙|丙", u"a\\.b|\\|x|\\\\",
                             u"\r\n|\n", u"的", u"x y|y"};
    const Text pieces[] = {u"a", u"b", u"c", u"ab", u"中", u"文", u"字", u"甲", u"乙", u"丙",
                           u".", u"|", u"\\", u"x", u" ", u"y", u"\r", u"\n", u"的", u"\U0001F600"};
    std::mt19937 random(5);
    for (const Text& pattern : patterns) {
        for (bool global : {true, false}) {
            rg_VarnixZhengZeBiaoDaShiLei fast, engine;
            ASSERT_EQ(fast.Create(pattern, false, false, global), 1);
            ASSERT_EQ(engine.Create(u"(?:" + pattern + u")", false, false, global), 1);
            for (int round = 0; round < 300; ++round) {
                Text text;
                for (int k = 0; k < 20; ++k) text += pieces[random() % std::size(pieces)];
                for (const Text replacement : {u"<R>", u"【$&】", u"$$&", u""})
                    ASSERT_EQ(fast.Replace(text, replacement), engine.Replace(text, replacement)) << round;
            }
        }
    }
    // Other "$" forms, an empty alternative and case folding stay with the engine.
    rg_VarnixZhengZeBiaoDaShiLei regex;
    regex.Create(u"ab|c", false, false, true);
    EXPECT_EQ(regex.Replace(u"abc", u"[$&]"), u"[ab][c]");
    EXPECT_EQ(regex.Replace(u"xabc", u"[$`]"), u"x[x][xab]");
    rg_VarnixZhengZeBiaoDaShiLei grouped;
    regex.Create(u"a||b", false, false, true);
    grouped.Create(u"(?:a||b)", false, false, true);
    EXPECT_EQ(regex.Replace(u"abc", u"-"), grouped.Replace(u"abc", u"-"));
    regex.Create(u"AB|c", true, false, true);
    EXPECT_EQ(regex.Replace(u"abC", u"-"), u"--");
}
