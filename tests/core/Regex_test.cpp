#include "base/core/Regex.h"
#include "base/core/RegexEngine.h"

#include <gtest/gtest.h>

#include <random>

namespace {

Text Replaced(const char* pattern, const Text& text, const char* replacement, int32_t flags = 0,
              int32_t start = 0, int32_t count = -1) {
    RegexEngine engine(T(pattern), flags);
    EXPECT_TRUE(engine.IsValid()) << ToUtf8(engine.Error());
    return engine.Replace(text, T(replacement), start, count);
}

// A pattern with its flags, replaced in a text.
struct ReplaceCase {
    const char* pattern;
    int32_t flags;
    Text text;
    const char* replacement;
    Text expected;

    void Check() const { EXPECT_EQ(Replaced(pattern, text, replacement, flags), expected) << pattern; }
};

}  // namespace

TEST(Regex, CatastrophicBacktrackingFailsAndLeavesTextUnchanged) {
    const Text manyA(10000, u'a');
    // Must return (the limit stops it) with the text as it was.
    RegexEngine engine(u"(a+)+b", 0);
    EXPECT_EQ(engine.Replace(manyA, u"X"), manyA);

    // A variant that no start-up optimisation can skip must hit the limit and say so.
    const Text subject = manyA + u"!";
    RegexEngine nested(u"(a+)+$", 0);
    EXPECT_EQ(nested.Replace(subject, u"X"), subject);
    EXPECT_FALSE(nested.Error().empty());
    TextArray list{u"stale"};
    EXPECT_EQ(nested.FindAllGroups(subject, list), -1);
    EXPECT_TRUE(list.empty());
}

TEST(Regex, PositionsAreCodeUnitsAcrossSurrogatePairs) {
    Regex re;
    ASSERT_TRUE(re.Compile(u"[ab]"));
    std::vector<RegexMatch> matches;
    const Text text = u"😀a😀😀b";  // each emoji is two code units
    ASSERT_TRUE(re.FindAll(text, 0, -1, matches));
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_EQ(matches[0].Start(), 2);
    EXPECT_EQ(matches[1].Start(), 7);
    EXPECT_EQ(matches[1].End(), 8);

    // Older patterns name surrogate halves, and keep working unit by unit.
    EXPECT_EQ(Replaced("[\\uD800-\\uDBFF][\\uDC00-\\uDFFF]", text, ""), u"ab");
    // An empty match never lands inside a pair (or inside CR LF).
    EXPECT_EQ(Replaced("x*", u"a😀", "-"), u"-a-😀-");
    EXPECT_EQ(Replaced("x*", u"a\r\nb", "-"), u"-a-\r\n-b-");
}

// A match that starts or ends between the halves of a pair would split a character; saved, the
// halves become U+FFFD.
TEST(Regex, MatchesNeverSplitASurrogatePair) {
    const Text lone = Text(u"a") + char16_t(0xD83D) + u"b" + char16_t(0xDE00);
    const ReplaceCase cases[] = {
        {"(?<=\\S)(?=\\S)", 0, u"a😀b", " ", u"a 😀 b"},
        {"(?<=\\S)(?=\\S)", 0, u"😀😀", " ", u"😀 😀"},
        {"\\B", 0, u"😀😀", "|", u"|😀|😀|"},
        {"\\B", 0, u"a😀", "|", u"a😀|"},
        {".", 0, u"😀中a", "x", u"xxx"},
        {"[😀]", 0, u"a😀b😁", "x", u"axb😁"},
        {"😀+", 0, u"😀😀😀!", "x", u"x!"},
        {"[^a]", 0, u"😀a", "x", u"xa"},
        // Lone halves match as one character each and are kept where nothing matches them.
        {".", 0, lone, "x", u"xxxx"},
        {"b", 0, lone, "x", Text(u"a") + char16_t(0xD83D) + u"x" + char16_t(0xDE00)},
        {"[^a]", 0, u"aaaaaaaaa😀aaaaaaaaa" + lone, "x", u"aaaaaaaaaxaaaaaaaaaaxxx"},
        // Case folding beyond ASCII.
        {"é", RegexEngine::kIgnoreCase, u"ÉéE", "x", u"xxE"},
        {"straße", RegexEngine::kIgnoreCase, u"STRAßE", "x", u"x"},
        {"é", 0, u"É", "x", u"É"},
    };
    for (const ReplaceCase& c : cases) c.Check();

    // Lone halves anywhere in texts of every length, before, inside and after runs of eight units
    // without one: "." takes each character, a pair or a lone half, as one.
    std::mt19937 random(8686);
    const char16_t pool[] = {u'a', u'中', 0xD7FF, 0xE000, 0xFFFD, /* halves */ 0xD800, 0xDBFF, 0xDC00, 0xDFFF};
    RegexEngine any(u".", 0);
    for (int round = 0; round < 3000; ++round) {
        Text text;
        const size_t length = random() % 60;
        const unsigned rarity = 2 + random() % 40;  // of the surrogates, pairs and lone halves
        while (text.size() < length) {
            if (random() % rarity != 0)
                text += pool[random() % 5];
            else if (random() % 3 == 0)
                text += u"😀";
            else
                text += pool[5 + random() % 4];
        }
        // A high half just before a low one is a pair, drawn so or not.
        size_t characters = 0;
        for (size_t i = 0; i < text.size(); ++characters)
            i += i + 1 < text.size() && text[i] >= 0xD800 && text[i] <= 0xDBFF && text[i + 1] >= 0xDC00 &&
                         text[i + 1] <= 0xDFFF
                     ? 2
                     : 1;
        ASSERT_EQ(any.Replace(text, u"x", 0, -1), Text(characters, u'x')) << "round " << round;
    }

    // A start inside a pair moves past it.
    Regex re;
    ASSERT_TRUE(re.Compile(u"."));
    RegexMatch m;
    ASSERT_TRUE(re.FindFirst(u"😀a", 1, m));
    EXPECT_EQ(m.Start(), 2);
}

TEST(Regex, SyntaxTheProgramsPatternsRelyOn) {
    const ReplaceCase cases[] = {
        // lone CR or LF to CR LF, with lookbehind and lookahead
        {"\\r(?!\\n)|(?<!\\r)\\n", 0, u"a\rb\nc\r\nd", "\r\n", u"a\r\nb\r\nc\r\nd"},
        // \uXXXX inside a class, identity escapes
        {"[\\u4e00-\\u9fa5]+", 0, u"ab中文cd", "#", u"ab#cd"},
        {"[\\(\\<\\=\\-\\\"]", 0, u"(<=-\"x", "", u"x"},
        // lazy quantifiers and any character including line breaks
        {"<!--[\\s\\S]*?-->", 0, u"a<!--1\r\n-->b<!--2-->c", "", u"abc"},
        // "." stops at CR and LF; multiline ^ and $ see CR LF as one line end
        {"a.*", 0, u"abc\r\nad", "X", u"X\r\nX"},
        {"^b", RegexEngine::kMultiline, u"a\r\nb", "X", u"a\r\nX"},
        {"$", RegexEngine::kMultiline, u"a\r\nb", ";", u"a;\r\nb;"},
        {"^b", 0, u"a\r\nb", "X", u"a\r\nb"},
        // "$" without multiline: only the very end, not before a final line break
        {"a$", 0, u"a\r\n", "X", u"a\r\n"},
        // ignore case folds ASCII letters
        {"abc", RegexEngine::kIgnoreCase, u"ABC aBc", "x", u"x x"},
        {"abc", 0, u"ABC abc", "x", u"ABC x"},
        // backreference
        {"(\\w)\\1", 0, u"aabcc", "<$1>", u"<a>b<c>"},
    };
    for (const ReplaceCase& c : cases) c.Check();
}

TEST(Regex, ReplacementTemplate) {
    struct Case {
        const char* pattern;
        const char* replacement;
        Text expected;
    } cases[] = {
        {"(b)(c)", "[$2$1]", u"a[cb]d"},
        {"bc", "[$&]", u"a[bc]d"},
        {"bc", "[$`]", u"a[a]d"},
        {"bc", "[$']", u"a[d]d"},
        {"bc", "$$1", u"a$1d"},
        {"(b)c", "$0", u"a$0d"},        // $0 is not a group
        {"(b)c", "$2", u"a$2d"},        // no such group: literal
        {"(b)c", "$12", u"ab2d"},       // group 1 followed by "2"
        {"(b)|(x)", "[$2]", u"a[]cd"},  // unset group: empty
        {"bc", "$", u"a$d"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Replaced(c.pattern, u"abcd", c.replacement), c.expected)
            << c.pattern << " " << c.replacement;

    // Two-digit group numbers.
    EXPECT_EQ(Replaced("(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)", u"abcdefghijk", "$11$10$1"), u"kja");
}

TEST(RegexEngine, CountAndStartLimitTheReplacement) {
    EXPECT_EQ(Replaced("a", u"aaaa", "X", 0, 0, 2), u"XXaa");
    EXPECT_EQ(Replaced("a", u"aaaa", "X", 0, 0, 0), u"aaaa");
    EXPECT_EQ(Replaced("a", u"aaaa", "X", 0, 0, -1), u"XXXX");
    // From a start position the text before it is kept, and lookbehind still sees it.
    EXPECT_EQ(Replaced("a", u"aaaa", "X", 0, 2), u"aaXX");
    EXPECT_EQ(Replaced("(?<=b)a", u"baba", "X", 0, 1), u"bXbX");
    // Wildcard-style lazy run: "a*c" over "abcabc" takes the shortest runs.
    EXPECT_EQ(Replaced("a[\\s\\S]*?c", u"abcabc", "X"), u"XX");
}

TEST(RegexEngine, InvalidPatternKeepsTextAndError) {
    RegexEngine engine(u"(ab", 0);
    EXPECT_FALSE(engine.IsValid());
    const Text error = engine.Error();
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(engine.Replace(u"abc", u"x"), u"abc");
    EXPECT_EQ(engine.Error(), error);  // the compile error stays the reason shown
    EXPECT_FALSE(engine.IsMatch(u"ab"));
    TextArray list;
    EXPECT_EQ(engine.FindAllGroups(u"ab", list), -1);
}

TEST(RegexEngine, FindAllGroupsListsMatchesWithTheirGroups) {
    RegexEngine engine(u"(\\d+)(x)?", 0);
    TextArray list;
    EXPECT_EQ(engine.FindAllGroups(u"1x 22 333x", list), 3);
    EXPECT_EQ(list, (TextArray{u"1x", u"1", u"x", u"22", u"22", u"", u"333x", u"333", u"x"}));
    EXPECT_EQ(engine.GetGroupCount(), 2);

    RegexEngine plain(u"[一二三]、", 0);
    EXPECT_EQ(plain.FindAllGroups(u"一、甲 二、乙", list), 2);
    EXPECT_EQ(list, (TextArray{u"一、", u"二、"}));
    EXPECT_EQ(plain.FindAllGroups(u"无", list), 0);
    EXPECT_TRUE(list.empty());
}

TEST(Regex, LongTextsWithLazyRunsDoNotExhaustTheStack) {
    const Text text = u"a<!--" + Text(1000000, u'y') + u"-->b";
    EXPECT_EQ(Replaced("<!--[\\s\\S]*?-->", text, ""), u"ab");
    // A group repeated a million times needs a deep backtracking stack.
    Text pairs;
    for (int i = 0; i < 500000; ++i) pairs += u"ab";
    EXPECT_EQ(Replaced("^(a|b)+$", pairs, "X"), u"X");
    Text sentences;
    for (int i = 0; i < 20000; ++i) sentences += u"这是一个句子。";
    RegexEngine engine(u"[^。]+。", 0);
    TextArray list;
    EXPECT_EQ(engine.FindAllGroups(sentences, list), 20000);
}

TEST(RegexEngine, FixedPatternsOfTheProgram) {
    const char* webAddress = "(?<![\"'=/])(http|https)://[^\\s\\u4e00-\\u9fa5\\|\\(\\)'''<>]*";
    const char* paragraphNumber =
        "(?<![^\\r\\n>])[　\\s]*[\\(（【\\[]+[\\d一二三四五六七八九十百千万零ⅠⅡⅢ①②③]+[)）】\\]]+[　\\s]*[\\."
        "、．]*[　\\s]*"
        "|(?<![^\\r\\n>])[　\\s]*[\\d一二三四五六七八九十百千万零ⅠⅡⅢ①②③]+[　\\s]*[\\.、．]+[　\\s]*";
    struct Case {
        const char* pattern;
        Text text;
        TextArray matches;
    } cases[] = {
        {webAddress,
         u"见http://a.cn/x?y=1中文 和 href=\"http://b.cn\" 及(https://c.cn)",
         {u"http://a.cn/x?y=1", u"http", u"https://c.cn", u"https"}},
        {paragraphNumber,
         u"一、甲\r\n  (2) 乙\r\n<p>３.丙 第3.5节",
         {u"一、", u"\n  (2) "}},  // blanks include the LF after CR
        {paragraphNumber, u"<p>【十】丁", {u"【十】"}},
        {"([a-zA-z]+://|www.)[^\\s\\u4e00-\\u9fa5\\(\\<>'\")]*", u"去www.x.cn看", {u"www.x.cn", u"www."}},
    };
    for (const Case& c : cases) {
        RegexEngine engine(T(c.pattern), 0);
        ASSERT_TRUE(engine.IsValid()) << c.pattern << ": " << ToUtf8(engine.Error());
        TextArray list;
        engine.FindAllGroups(c.text, list);
        EXPECT_EQ(list, c.matches) << c.pattern;
    }
}
