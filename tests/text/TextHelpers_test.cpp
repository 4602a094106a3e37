/*
 * Pins down what free functions that cut, count, match, join, trim, parse and hash text give back,
 * mostly by running tables of inputs and wanted results. The extraction calls share state through
 * an IntBox: it holds where the next search starts, moves past the right marker on a hit and turns
 * to -2 on a miss, so repeated calls walk along a text. Out parameters are often filled
 * beforehand, which shows whether a call replaces, extends or leaves them. Random choices run on a
 * seeded generator to make the draws repeatable, and platform calls go through hooks that last as
 * long as their scope object.
 */
#include "text/TextHelpers.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "base/core/MessagePump.h"
#include "base/core/PlatformHooks.h"
#include "base/core/Random.h"

namespace {

// The brackets keep empty items visible: {"a", ""} gives "[a][]", while an empty array gives "".
std::string Show(const TextArray& items) {
    std::string s;
    for (const Text& t : items) s += "[" + ToUtf8(t) + "]";
    return s;
}

}  // namespace

TEST(ExtractTextBetween, RepeatedCallsForwardAndBackward) {
    struct Case {
        Text text, left, right;
        bool rightFirst;
        std::vector<std::pair<Text, int32_t>> steps;  // result and box after each call from box 0
    } cases[] = {
        {u"a[b]c[d]", u"[", u"]", false, {{u"b", 4}, {u"d", 8}, {u"", -2}}},
        {u"a[b]c[d]", u"[", u"]", true, {{u"b", 4}, {u"d", 8}, {u"", -2}}},
        {u"[]", u"[", u"]", false, {{u"", 2}, {u"", -2}}},
        {u"[]", u"[", u"]", true, {{u"", -2}}},  // adjacent markers never pair backward
        // Backward pairs the nearest left marker before the right one.
        {u"[x[y]", u"[", u"]", true, {{u"y", 5}}},
        {u"[x[y]", u"[", u"]", false, {{u"x[y", 5}}},
        {u"ab<X>cd", u"<x", u">", false, {{u"", -2}}},
        {u"a=1;b=2", u"=", u"", false, {{u"1;b=2", 7}, {u"", -2}}},  // empty right: to the end
        {u"", u"[", u"]", false, {{u"", -2}}},
    };
    for (const auto& c : cases) {
        // One box serves all steps of a case. In "a[b]c[d]" the first "]" is at 3, so the box
        // becomes 4; the next search starts there, finds "]" at 7 and leaves 8; the third finds no
        // marker and leaves -2.
        IntBox box{0};
        for (const auto& [want, wantBox] : c.steps) {
            EXPECT_EQ(ExtractTextBetween(c.text, c.left, c.right, &box, c.rightFirst), want)
                << ToUtf8(c.text);
            // The text alone can't tell a hit from a miss: "[]" gives "" with box 2 when the pair
            // is found and "" with box -2 when it isn't.
            EXPECT_EQ(box.value, wantBox) << ToUtf8(c.text) << " backward=" << c.rightFirst;
        }
    }
}

TEST(ExtractTextBetween, OffsetsCaseStartAndPositions) {
    IntBox box{0};
    // The two numbers shift the start and end of the piece: "b" spans 2 to 3, and -1 and +1 widen
    // that to 1 to 4, which takes in both markers.
    EXPECT_EQ(ExtractTextBetween(u"a[b]c", u"[", u"]", &box, false, false, -1, 1), u"[b]");
    box.value = 0;  // offsets beyond the text are clamped
    EXPECT_EQ(ExtractTextBetween(u"[b]", u"[", u"]", &box, false, false, -5, 9), u"[b]");
    box.value = 0;  // an end before the start gives nothing, but still succeeds
    EXPECT_EQ(ExtractTextBetween(u"[bc]", u"[", u"]", &box, false, false, 2, -2), u"");
    // The box follows the right marker and not the shifted end: "]" is at 3, so the next search
    // starts at 4.
    EXPECT_EQ(box.value, 4);

    box.value = 0;
    EXPECT_EQ(ExtractTextBetween(u"<P>x</p>", u"<p>", u"</P>", &box, false, true), u"x");
    box.value = 0;
    EXPECT_EQ(ExtractTextBetween(u"<P>x</p>", u"<p>", u"</P>", &box, false, false), u"");
    EXPECT_EQ(box.value, -2);

    // An empty left marker reads from the text start whatever the box says.
    box.value = 5;
    // Starting at 5 would have given "def"; the result is the piece before the first "]", and the
    // box moves back from 5 to 4.
    EXPECT_EQ(ExtractTextBetween(u"abc]def]", u"", u"]", &box), u"abc");
    EXPECT_EQ(box.value, 4);
    // A negative start searches from the beginning, also backward.
    box.value = -7;
    EXPECT_EQ(ExtractTextBetween(u"[q]", u"[", u"]", &box, true), u"q");

    // A single extraction appends to positions, so the 99 stays. The added 3 is where the left
    // marker of "[b]" starts, not the piece itself at 4; box 2 lies behind the first "[", which
    // rules out "[a]".
    IntArray positions{99};
    box.value = 2;
    EXPECT_EQ(ExtractTextBetween(u"[a][b]", u"[", u"]", &box, false, false, 0, 0, &positions), u"b");
    EXPECT_EQ(positions, (IntArray{99, 3}));
    EXPECT_EQ(ExtractTextBetween(u"x", u"[", u"]", nullptr), u"");  // no box: start at 0
}

TEST(ExtractAllTextsBetween, OptionsAndPositions) {
    const Text html = u"<p>1</p><p></p><p>3</p>";
    struct Case {
        bool keepEmpty, keepMarkers;
        std::string want;
    } cases[] = {
        {false, false, "[1][3]"},
        {true, false, "[1][][3]"},
        {false, true, "[<p>1</p>][<p>3</p>]"},
    };
    for (const auto& c : cases) {
        // Both arrays start with old content that must be gone afterwards: here positions are
        // replaced too, unlike with a single extraction, which appends.
        TextArray out{u"stale"};
        IntArray positions{42};
        ExtractAllTextsBetween(out, html, u"<p>", u"</p>", nullptr, false, false, 0, 0, &positions,
                               c.keepEmpty, c.keepMarkers);
        // Whether a piece is empty is decided before the markers are put back: "<p></p>" is
        // dropped without keepEmpty even when markers are kept.
        EXPECT_EQ(Show(out), c.want);
        // Position 8 belongs to the empty pair and is listed even when that piece is dropped, so
        // the two arrays can't be matched by index unless keepEmpty is set.
        EXPECT_EQ(positions, (IntArray{0, 8, 15}));
    }

    TextArray out;
    IntBox box{0};
    ExtractAllTextsBetween(out, u"[a][]", u"[", u"]", &box, false, false, 0, 0, nullptr, true);
    EXPECT_EQ(Show(out), "[a][]");
    // The walk ends on a failed search and the box keeps its -2, which is why it is set back to 0
    // before the next call.
    EXPECT_EQ(box.value, -2);
    box.value = 0;
    ExtractAllTextsBetween(out, u"[a][]", u"[", u"]", &box, true, false, 0, 0, nullptr, true);
    // Searching backward doesn't accept the adjacent markers of "[]", so keepEmpty has no empty
    // piece to keep.
    EXPECT_EQ(Show(out), "[a]");

    box.value = -1;  // a negative start extracts nothing
    ExtractAllTextsBetween(out, u"[a]", u"[", u"]", &box);
    // The output still held "[a]" from the call before, so it is emptied even when nothing is
    // searched. A single extraction treats a negative start differently and begins at 0.
    EXPECT_TRUE(out.empty());
}

TEST(ExtractAllTextsBetween, DegenerateMarkersEnd) {
    TextArray out;
    // Forward with an empty left marker would hand out the first piece forever.
    ExtractAllTextsBetween(out, u"x]y]", u"", u"]");
    EXPECT_EQ(Show(out), "[x]");
    ExtractAllTextsBetween(out, u"", u"", u"", nullptr, false, false, 0, 0, nullptr, true);
    EXPECT_EQ(Show(out), "[]");
    ExtractAllTextsBetween(out, u"abc", u"", u"", nullptr, false, false, 0, 0, nullptr, true);
    EXPECT_EQ(Show(out), "[abc]");
    ExtractAllTextsBetween(out, u"a]b]", u"", u"]", nullptr, true);
    // Backward search with an empty left marker also stops after one piece; "b" is not reached.
    EXPECT_EQ(Show(out), "[a]");
}

TEST(ExtractAllTextsBetween, PumpsBeforeEachExtraction) {
    int pumps = 0;
    TextArray out;
    {
        // The inner block ends the hooks before the results are checked. The counter is captured
        // by reference and so has to be declared outside it.
        ScopedPlatformHooks hooks([&](PlatformHooks& h) { h.pumpMessages = [&] { ++pumps; }; });
        ExtractAllTextsBetween(out, u"[1][2][3]", u"[", u"]");
    }
    EXPECT_EQ(Show(out), "[1][2][3]");
    // A lower bound, because the final search that finds nothing may pump as well.
    EXPECT_GE(pumps, 3);
}

TEST(TextHelpers, CountOccurrences) {
    // Hits don't overlap: "aa" is counted at 0 and at 2, and the last "a" is left over. Counting
    // overlaps would give 4.
    EXPECT_EQ(CountOccurrences(u"aaaaa", u"aa"), 2);
    EXPECT_EQ(CountOccurrences(u"aAa", u"a"), 2);
    EXPECT_EQ(CountOccurrences(u"abc", u""), 0);
    EXPECT_EQ(CountOccurrences(u"", u"a"), 0);
}

// Mode 0 wants one keyword inside the text, mode 1 wants all of them, and mode 2 wants the whole
// text to equal one; case is ignored. The matched output has the keyword's spelling from the list,
// so "World" is reported as "WORLD". With suffixes the keywords are combinations: "a|b" with "1|2"
// tries "a1", then finds "a2" at 1 in "xa2y". In mode 1 the box and the matched text belong to the
// last keyword tested: "world| hello " ends with "hello" at 0.
TEST(MatchKeywordList, ModesBoxAndMatched) {
    struct Case {
        Text text, list;
        int32_t mode;
        Text suffixes;
        bool want;
        int32_t box;  // 77 = not written
        Text matched;
    } cases[] = {
        {u"Hello World", u"abc|WORLD", 0, u"", true, 6, u"WORLD"},
        {u"Hello World", u"abc|WORLD", 1, u"", false, -1, u""},
        {u"Hello World", u"abc|WORLD", 2, u"", false, 77, u""},
        {u"Hello World", u"hello world|x", 2, u"", true, 77, u"hello world"},
        {u"Hello World", u"world| hello ", 1, u"", true, 0, u"hello"},  // pieces trimmed
        {u"Hello World", u"||  |", 0, u"", false, 77, u""},             // no keyword
        {u"Hello World", u"", 1, u"", false, 77, u""},
        {u"xa2y", u"a|b", 0, u"1|2", true, 1, u"a2"},
        {u"if (x)", u"if(|if (", 0, u"", true, 0, u"if ("},
    };
    for (const auto& c : cases) {
        IntBox box{77};
        Text matched;
        EXPECT_EQ(MatchKeywordList(c.text, c.list, c.mode, c.suffixes, u"|", &box, &matched), c.want)
            << ToUtf8(c.list) << " mode " << c.mode;
        EXPECT_EQ(box.value, c.box) << ToUtf8(c.list) << " mode " << c.mode;
        EXPECT_EQ(matched, c.matched) << ToUtf8(c.list) << " mode " << c.mode;
    }
}

TEST(MatchKeywordList, SuffixesAreTestedKeywordMajor) {
    // Mode 1 stops at the first keyword that is missing; the matched output shows how far it got.
    Text matched;
    EXPECT_FALSE(MatchKeywordList(u"a1 a2 b1", u"a|b", 1, u"1|2", u"|", nullptr, &matched));
    EXPECT_EQ(matched, u"b1");  // a1, a2, b1 matched, b2 is missing
    EXPECT_TRUE(MatchKeywordList(u"a1 a2 b1 b2", u"a|b", 1, u"1|2", u"|", nullptr, &matched));
    EXPECT_EQ(matched, u"b2");
    // An empty suffix piece is kept: "a|" tests "a1" and "a".
    EXPECT_TRUE(MatchKeywordList(u"a", u"a", 2, u"1|", u"|"));
}

TEST(JoinTextArray, SeparatorsPrefixSuffixAndOptions) {
    const TextArray items{u"a", u"", u"b"};
    // Without always, an empty item gets no separator in front of it, but it is still wrapped: the
    // middle item adds "<>" directly after "<a>". The separator ahead of "b" is written either
    // way.
    struct Case {
        bool always;
        Text prefix, suffix;
        Text want;
    } cases[] = {
        {false, u"", u"", u"a,b"},
        {true, u"", u"", u"a,,b"},
        {false, u"<", u">", u"<a><>,<b>"},
        {true, u"<", u">", u"<a>,<>,<b>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JoinTextArray(items, u",", c.always, false, false, {}, c.prefix, c.suffix), c.want);

    // Trimming comes before the test for emptiness: the no-break space becomes an empty item and
    // so adds no "|".
    EXPECT_EQ(JoinTextArray({u" a\u3000", u"\u00A0"}, u"|", false, false, true), u"a");
    // Each path loses its folder and its last extension: "x.tar.gz" becomes "x.tar", while ".rc"
    // becomes empty. The final ";" is there because always is set.
    EXPECT_EQ(JoinTextArray({u"/d/x.tar.gz", u"y", u"/d/.rc"}, u";", true, true), u"x.tar;y;");
    EXPECT_EQ(JoinTextArray({}, u","), u"");

    SeedRandomForTests(7);
    std::set<Text> seen;
    for (int i = 0; i < 50; ++i) {
        // A list of random separators takes the place of the fixed one, so "unused" must not show
        // up in the result.
        const Text joined = JoinTextArray({u"a", u"b"}, u"unused", false, false, false, {u"-", u"+"});
        EXPECT_TRUE(joined == u"a-b" || joined == u"a+b") << ToUtf8(joined);
        seen.insert(joined);
    }
    EXPECT_EQ(seen.size(), 2u);
}

TEST(TextHelpers, ReplaceCopyAndLineBreaks) {
    const Text original = u"abab";
    // The 2 leaves the "b" at index 1 alone and the one at index 3 becomes "X"; the part in front
    // is still in the result.
    EXPECT_EQ(ReplaceTextCopy(original, u"b", u"X", 2, -1), u"abaX");
    EXPECT_EQ(original, u"abab");

    // CR LF counts as one break only in that order: "\n\r" is two breaks, and "\r\r\n\n" is three,
    // namely CR, CR LF and LF.
    struct Case {
        Text in, out;
    } cases[] = {
        {u"a\rb\nc\r\nd", u"a\r\nb\r\nc\r\nd"},
        {u"\n\r", u"\r\n\r\n"},
        {u"\r\r\n\n", u"\r\n\r\n\r\n"},
        {u"plain", u"plain"},
        {u"", u""},
    };
    for (const auto& c : cases) {
        Text t = c.in;
        NormalizeLineBreaks(t);
        EXPECT_EQ(t, c.out);
    }
    Text t = u"a\nb\r\n";
    // A custom break replaces the lone breaks alone: the LF after "a" becomes "<br>", while the CR
    // LF at the end stays.
    NormalizeLineBreaks(t, u"<br>");
    EXPECT_EQ(t, u"a<br>b\r\n");

    // A range that ends inside the text: a CR whose LF lies past the range's end is no lone break,
    // and nothing past the end is looked for.
    const TextView text = u"a\nb\r\ncd\r";
    Text out;
    AppendWithLineBreaks(text, 0, 4, u"<br>", out);
    EXPECT_EQ(out, u"a<br>b\r");
    // The result equals the range's end when no lone break is found. Here 7 means none, as the CR
    // LF at 3 and 4 is a pair; in the next check the range takes in the CR at 7, so the same
    // number is a hit.
    EXPECT_EQ(FindLoneLineBreak(text, 2, 7), 7u);
    EXPECT_EQ(FindLoneLineBreak(text, 2, 8), 7u);
    EXPECT_EQ(FindLoneLineBreak(text, 0, 8), 1u);
}

// Mode 1 trims the start, mode 2 the end, and mode 3 removes blanks everywhere, also between
// letters, counting U+3000 and U+00A0 as blanks.
TEST(TextHelpers, TrimModes) {
    Text t = u"a\u3000b\u00A0c";
    TrimWhitespace(t, 3);
    EXPECT_EQ(t, u"abc");
    t = u"  x";
    TrimWhitespace(t, 1);
    EXPECT_EQ(t, u"x");
    t = u" x ";
    TrimWhitespace(t, 2);
    EXPECT_EQ(t, u" x");
    TrimWhitespace(t, 4);  // unknown mode: unchanged
    EXPECT_EQ(t, u" x");
}

TEST(TextHelpers, NumberParsing) {
    EXPECT_EQ(KeepNumericChars(u"约1,2-3.4元x"), u"1,2-3.4");

    // The result has at least two values, filled up with 0. An empty piece is skipped, so the dash
    // in "-5" is a separator and not a sign, and other characters are dropped from a piece: " 8x "
    // is 8.
    struct Ints {
        Text in;
        IntArray want;
    } ints[] = {
        {u"4-7", {4, 7}}, {u"5", {5, 0}}, {u"1-2-3", {1, 2, 3}},
        {u"-5", {5, 0}},  {u"", {0, 0}},  {u" 8x - 9", {8, 9}},
    };
    for (const auto& c : ints) {
        IntArray values{123};
        ParseDashSeparatedInts(c.in, values);
        EXPECT_EQ(values, c.want) << ToUtf8(c.in);
    }

    // The ends are put in order, and a single number serves as both. Without a dash the digits run
    // together, which makes "约20至30" 2030. The 0 in "1-2-0" doesn't become the minimum.
    struct Range {
        Text in;
        int32_t min, max;
    } ranges[] = {
        {u"10-3", 3, 10}, {u"30-10", 10, 30}, {u"约20至30", 2030, 2030}, {u"", 0, 0},
        {u"7", 7, 7},     {u"1-2-0", 1, 2},   {u"20-30个", 20, 30},
    };
    for (const auto& c : ranges) {
        // Both start at -1 so that the 0 and 0 expected for empty text prove that they were
        // written.
        int32_t min = -1, max = -1;
        ParseNumberRange(c.in, min, max);
        EXPECT_EQ(min, c.min) << ToUtf8(c.in);
        EXPECT_EQ(max, c.max) << ToUtf8(c.in);
    }
}

// Pairs of digits fill the bytes from the lowest up: in "#11223344" 11 goes to bits 0 to 7 and 44
// to bits 24 to 31.
TEST(TextHelpers, HexTextToColour) {
    struct Case {
        const char16_t* text;
        uint32_t colour;
    };
    const Case cases[] = {
        {u"#FF8000", 0x0080FFu},  // red in the low byte
        {u"#11223344", 0x44332211u},
        {u"#abc", 0xABu},              // odd last digit ignored
        {u"color:112233", 0x332211u},  // no "#": the last six characters
        {u"#G1", 0xF1u},               // non-hex high digit counts as F
        {u"#1G", 0xFFu},               // non-hex low digit makes the byte FF
        {u"", 0u},
    };
    for (const Case& c : cases) EXPECT_EQ(uint32_t(HexTextToColour(c.text)), c.colour) << ToUtf8(c.text);
}

TEST(TextHelpers, HashBytes64FixedValues) {
    struct Case {
        // The case with zero bytes needs its explicit length of 6; built from the bare literal,
        // the string would end after "a".
        std::string bytes;
        int64_t want;
    } cases[] = {
        {"", 0},
        {"abc", 302159},
        {std::string("a\0b\0c\0", 6), 16875376146},
    };
    for (const auto& c : cases) EXPECT_EQ(HashBytes64(c.bytes), c.want);
    // High bytes enter as unsigned values; the byte hash drops bit 31.
    EXPECT_EQ(ByteBufferHash("\xFF\xFF\xFF\xFF"), int32_t((4u * 5u + 0xFFFFFFFFu) & 0x7FFFFFFFu));
    EXPECT_EQ(HashBytes64("\xFF"), 255 + ByteBufferHash("\xFF"));
    // Long buffers wrap without trapping and stay deterministic.
    const std::string big(100000, '\xC8');
    EXPECT_EQ(HashBytes64(big), HashBytes64(big));
    // The bytes are all alike, so the length is the one thing that tells these two buffers apart.
    EXPECT_NE(HashBytes64(big), HashBytes64(big.substr(1)));
}

namespace {
// Stands in for the non-repeating picker: hands out min, min + 1, ... in order.
struct CountingPicker {
    // Kept between calls and wrapped to the range: with two items the offsets run 0, 1, 0.
    int32_t next = 0;
    int32_t Next(int32_t min, int32_t max) { return min + (next++ % (max - min + 1)); }
};
}  // namespace

TEST(TextHelpers, RandomPicksAndWords) {
    EXPECT_EQ(PickRandomText({}), u"");
    SeedRandomForTests(1);
    std::set<Text> seen;
    for (int i = 0; i < 60; ++i) seen.insert(PickRandomText({u"x", u"y", u"z"}));
    EXPECT_EQ(seen.size(), 3u);

    CountingPicker picker;
    // An empty array has to return before the picker is asked: a range without values would make
    // Next divide by zero.
    EXPECT_EQ(PickRandomTextNoRepeat({}, picker), u"");
    const TextArray items{u"p", u"q"};
    EXPECT_EQ(PickRandomTextNoRepeat(items, picker) + PickRandomTextNoRepeat(items, picker) +
                  PickRandomTextNoRepeat(items, picker),
              u"pqp");

    EXPECT_EQ(MakeLongFromLowWords(0x1234, 0x5678), 0x56781234);
    // The first argument gives the low half and the second the high half, each cut to 16 bits: -1
    // becomes FFFF and 0x7FFF1 becomes FFF1.
    EXPECT_EQ(MakeLongFromLowWords(-1, 0x7FFF1), int32_t(0xFFF1FFFFu));
}

TEST(FileDialog, DefaultExtensionHookAndLastPath) {
    struct Case {
        Text filter, ext;
    } cases[] = {
        {u"ini配置文件|*.ini", u"ini"}, {u"文本|*.txt;*.htm|所有|*.*", u"txt"},
        {u"所有文件|*.*", u"txt"},      {u"无", u"txt"},
        {u"x|noext", u"txt"},
    };
    // "*.ini" gives ini, while "*.*", a filter without a pattern and a pattern without a dot give
    // txt.
    for (const auto& c : cases) EXPECT_EQ(FileDialogDefaultExtension(c.filter), c.ext) << ToUtf8(c.filter);

    // Without a window layer the dialog is cancelled.
    Text path = u"/tmp/a.ini";
    EXPECT_FALSE(ShowFileDialog(nullptr, path, u"ini配置文件|*.ini", u"t", true));
    EXPECT_EQ(path, u"/tmp/a.ini");
    EXPECT_EQ(GetLastDialogPath(), u"");

    FileDialogRequest seen;
    // The optional lets one test end a set of hooks and install another, so that two sets don't
    // overlap.
    std::optional<ScopedPlatformHooks> hooks;
    hooks.emplace([&](PlatformHooks& h) {
        h.fileDialog = [&](const FileDialogRequest& r, Text& chosen) {
            // Copied, because the request is looked at after the dialog call has returned.
            seen = r;
            chosen = u"/home/u/方案.ini";
            return true;
        };
    });
    EXPECT_TRUE(ShowFileDialog(nullptr, path, u"ini配置文件|*.ini", u"导出功能组，下次可以导入", true));
    EXPECT_EQ(path, u"/home/u/方案.ini");
    EXPECT_EQ(GetLastDialogPath(), u"/home/u/方案.ini");
    // The request carries the path as it was before the call, although the same variable has since
    // received the chosen one.
    EXPECT_EQ(seen.initialPath, u"/tmp/a.ini");
    EXPECT_EQ(seen.defaultExtension, u"ini");
    EXPECT_TRUE(seen.save);

    hooks.reset();
    hooks.emplace([](PlatformHooks& h) { h.fileDialog = [](const FileDialogRequest&, Text&) { return false; }; });
    EXPECT_FALSE(ShowFileDialog(nullptr, path, u"", u"", false));
    EXPECT_EQ(GetLastDialogPath(), u"");  // a cancelled dialog empties the last path
    hooks.reset();

    // With no hook installed the window text is empty; the hook set next ignores its handle, so a
    // null one will do.
    EXPECT_EQ(GetWindowTextString(nullptr), u"");
    hooks.emplace([](PlatformHooks& h) { h.windowText = [](NativeWindowHandle) { return Text(u"标题"); }; });
    EXPECT_EQ(GetWindowTextString(nullptr), u"标题");
}
