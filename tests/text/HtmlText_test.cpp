/*
 * Checks five text helpers that strip tags, filter attributes, format lines, build a summary and
 * find the first readable line. Most tests walk a table of inputs with the exact output expected,
 * so the rows also document the edge cases. The first four helpers edit their argument in place,
 * and those loops hand them a copy. Tag removal and line formatting are also run on random text
 * and compared with a slower reference: the spans from html_reference, and a line-by-line rebuild
 * on the line reader.
 */
#include "text/HtmlText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "text/LineReaders.h"
#include "text/TextHelpers.h"

#include "text/HtmlReference.h"

namespace {

// An empty remove list strips every tag the keep list does not name, while "-1" leaves single tags
// alone, so that only the content list acts. A content name takes the element with everything
// inside it, but only if its end tag exists: "x<script>no end" stays whole.
TEST(HtmlText, RemovesTagsAndElements) {
    struct Case {
        Text text, removeList, keepList, contentList, replacement, expected;
    } cases[] = {
        {u"<p>a</p><br>b", u"", u"", u"", u"", u"ab"},
        {u"<p>a</p><br>b", u"", u"", u"", u" ", u" a b"},  // touching tags share one replacement
        {u"x<script>var a='<b>';</script>y", u"-1", u"", u"script,head,style,object", u"", u"xy"},
        {u"x<SCRIPT>1</script>y<style>2</STYLE>z", u"", u"", u"script,style", u"", u"xyz"},
        {u"x<script>no end", u"-1", u"", u"script", u"", u"x<script>no end"},
        {u"<header>h</header><p>t</p></head>z", u"-1", u"", u"head", u"", u"z"},  // a prefix match
        {u"<script><style></style></script>|<style>", u"-1", u"", u"script,style", u"#", u"#|<style>"},
        {u"<p>a<b>b</b><img src=a></p>", u"", u"img,p", u"", u"", u"<p>ab<img src=a></p>"},
        {u"<p>a<b>b</b><i>c</i></p>", u" b , i ", u"p", u"", u"", u"<p>abc</p>"},  // remove list wins
        {u"<p>a</p>", u"-1", u"", u"", u"", u"<p>a</p>"},
        {u"<B>x</B>", u"", u"", u"", u"", u"x"},
        {u"<B>x</B>", u"B", u"", u"", u"", u"<B>x</B>"},  // names are matched in lower case
        {u"a < b", u"", u"", u"", u"", u"a < b"},
        {u"a < b <i>x</i>", u"", u"", u"", u"", u"a < b x"},  // "< " opens no tag
        // A "<" never closed takes nothing beyond the first ">"; a quote counts only where a value starts.
        {u"mail <joe@x.org> or <ann@y.org cut. later a <b>bold</b> and c > d end", u"", u"", u"", u"",
         u"mail  or bold and c > d end"},
        {u"Nick Holloway, <Nick.Hollowa\r\n<p>text</p> dmesg > log", u"", u"", u"", u"",
         u"Nick Holloway, text dmesg > log"},
        {u"cat <(ls) <1> <=2 </3> <-> <?x?>y<!doctype html>z", u"", u"", u"", u"",
         u"cat <(ls) <1> <=2 </3> <-> yz"},
        {u"<a title = 'x > y' href=\"q\">t</a>", u"", u"", u"", u"", u"t"},
        {u"<a it's>b</a>", u"", u"", u"", u"", u"b"},       // no value starts at that quote
        {u"<a title=\"x>y", u"", u"", u"", u"", u"y"},      // a quote never closed is no value
        {u"<a title=\"x>\"y", u"", u"", u"", u"", u"\"y"},  // nor one with no ">" after its end
        {u"<a title=\"<b>\">x</a>", u"", u"", u"", u"", u"x"},
        {u"<!-- c -->x<p>", u"", u"p", u"", u"", u"x<p>"},
        {u"a<b><i>x</i></b>c", u"", u"", u"", u" ", u"a x c"},
        {u"1 > 0 <br/>", u"br", u"", u"", u"-", u"1 > 0 -"},
    };
    for (const Case& c : cases) {
        Text text = c.text;
        RemoveHtmlTags(text, c.removeList, c.keepList, c.contentList, c.replacement);
        // EXPECT lets the remaining rows run after a mismatch; the message prints the lists
        // because several rows share the same text.
        EXPECT_EQ(text, c.expected) << ToUtf8(c.text) << " remove " << ToUtf8(c.removeList) << " keep "
                                    << ToUtf8(c.keepList) << " content " << ToUtf8(c.contentList);
    }
}

// The tag scan agrees with the rule followed step by step, also around stray "<" and ">".
TEST(HtmlText, TagScanFollowsTheRule) {
    // The fixed seed gives the same texts on every run, so a failing round can be repeated.
    std::mt19937 rng(3);
    // No piece contains "|", which is what lets that character mark removed tags below. Unfinished
    // openers such as "<a" and lone quotes are there to join with later pieces into tags that no
    // single piece spells out.
    const Text pieces[] = {u"<", u">",  u"a", u" ",  u"<b>", u"</b>", u"<i x='>'>", u"<<",  u">>",
                           u"=", u"\"", u"'", u"<a", u"</",  u"<!",   u"<1",        u" = '"};
    for (int round = 0; round < 3000; ++round) {
        Text text;
        for (int i = int(rng() % 20); i > 0; --i) text += pieces[rng() % std::size(pieces)];
        Text expected;
        size_t kept = 0;
        // Both ends of a span are inclusive, hence the copy resumes at last + 1.
        for (const auto& [first, last] : html_reference::TagSpans(text)) {
            expected += text.substr(kept, first - kept) + u"|";
            kept = last + 1;
        }
        // Text after the last span, or the whole text when there is no span, still has to be
        // copied.
        expected += text.substr(kept);
        Text removed = text;
        RemoveHtmlTags(removed, u"", u"", u"", u"|");
        // Touching tags share one replacement in the helper.
        Text merged;
        // "<b></b>a" gives "||a" from the spans and "|a" here. Dropping repeats is correct only
        // while the source itself has no "|".
        for (char16_t c : expected)
            if (!(c == u'|' && !merged.empty() && merged.back() == u'|')) merged += c;
        ASSERT_EQ(removed, merged) << ToUtf8(text);
    }
}

// With all three lists empty, every attribute goes; a remove list takes only the named ones, a
// keep list spares the named ones, and a tag list limits the work to those tags. End tags and
// comments keep their text even where it looks like attributes.
TEST(HtmlText, FiltersAttributes) {
    struct Case {
        Text text, removeList, keepList, tagList, expected;
    } cases[] = {
        {u"<div class=\"a\" id=b style='c'>", u"class|style", u"", u"", u"<div id=b>"},
        {u"<img src=x alt=y>", u"", u"src", u"", u"<img src=x>"},
        {u"<p class=x>t</p class=y><!-- a b -->", u"", u"", u"", u"<p>t</p class=y><!-- a b -->"},
        {u"<div id=a><p id=b>", u"", u"", u"div", u"<div><p id=b>"},
        {u"<DIV id=a><div id=b>", u"", u"", u"div", u"<DIV><div>"},  // tag names are lower-cased
        {u"a > b <i x=1>c</i>", u"", u"", u"", u"a > b <i>c</i>"},
        {u"<a HREF=x href=y>", u"href", u"", u"", u"<a HREF=x>"},  // attribute names keep their case
        {u"x < y", u"", u"", u"", u"x < y"},
    };
    for (const Case& c : cases) {
        Text text = c.text;
        FilterHtmlTagAttributes(text, c.removeList, c.keepList, c.tagList);
        EXPECT_EQ(text, c.expected) << ToUtf8(c.text);
    }
}

// Blank mode 0 keeps empty lines, 1 drops them, and the higher values tried leave one empty line
// between the lines kept. Trim 1 to 4 means start, end, both ends, and all blanks; 9 trims
// nothing. If the text has a CR LF, lone CR or LF characters are ordinary content, and one final
// break is dropped.
TEST(HtmlText, FormatsLines) {
    struct Case {
        Text text;
        int32_t blank, trim, indentKind, indentCount;
        Text prefix, suffix, include, exclude, expected;
    } cases[] = {
        {u"a\r\nb\r\n", 0, 0, 0, 0, u"", u"", u"", u"", u"a\r\nb"},
        {u"a\r\nb\r\n\r\n", 0, 0, 0, 0, u"", u"", u"", u"", u"a\r\nb\r\n"},
        {u"a\nb", 0, 0, 0, 0, u"", u"", u"", u"", u"a\r\nb"},
        {u"a\r\nb\nc\rd", 0, 0, 0, 0, u"", u"", u"", u"", u"a\r\nb\nc\rd"},
        {u"\r\n\r\na", 0, 0, 0, 0, u"", u"", u"", u"", u"\r\n\r\na"},  // leading empty lines stay
        {u"", 0, 0, 0, 0, u"<p>", u"</p>", u"", u"", u""},
        {u"a\r\n\r\n\r\nb", 2, 0, 0, 0, u"", u"", u"", u"", u"a\r\n\r\nb"},
        {u"a\r\n\r\n\r\nb", 7, 0, 0, 0, u"", u"", u"", u"", u"a\r\n\r\nb"},
        {u"a\r\n\r\n\r\nb", 1, 0, 0, 0, u"", u"", u"", u"", u"a\r\nb"},
        {u"\r\n \r\n\t\u3000", 1, 0, 0, 0, u"", u"", u"", u"", u""},
        {u" a b ", 0, 1, 0, 0, u"", u"", u"", u"", u"a b "},
        {u" a b ", 0, 2, 0, 0, u"", u"", u"", u"", u" a b"},
        {u" a b ", 0, 3, 0, 0, u"", u"", u"", u"", u"a b"},
        {u" a b ", 0, 4, 0, 0, u"", u"", u"", u"", u"ab"},
        {u" a b ", 0, 9, 0, 0, u"", u"", u"", u"", u" a b "},
        {u"a", 0, 0, 3, 2, u"", u"", u"", u"", u"\u3000\u3000a"},
        {u"a", 0, 0, 9, 1, u"", u"", u"", u"", u"&nbsp;a"},
        {u"a", 0, 0, 1, 0, u"", u"", u"", u"", u"a"},
        {u"a\r\n\r\nb", 0, 0, 0, 0, u"<p>", u"</p>", u"", u"", u"<p>a</p>\r\n\r\n<p>b</p>"},
        {u"a\r\n\r\nb", 0, 0, 4, 1, u"<p>", u"</p>", u"", u"",
         u"<p>&nbsp;a</p>\r\n<p>&nbsp;</p>\r\n<p>&nbsp;b</p>"},
        {u"\u00a0\r\n\u3000", 0, 0, 0, 0, u"<p>", u"</p>", u"", u"", u"<p>\u00a0</p>\r\n\u3000"},
        {u" x \r\n\r\ny", 2, 3, 2, 1, u"<p>", u"</p>", u"", u"", u"<p> x</p>\r\n\r\n<p> y</p>"},
        {u"apple\r\nbanana", 0, 0, 0, 0, u"<p>", u"</p>", u"APP|kiwi", u"", u"<p>apple</p>\r\nbanana"},
        {u"apple\r\nbanana", 0, 0, 0, 0, u"<p>", u"</p>", u"", u"nan", u"<p>apple</p>\r\nbanana"},
    };
    for (const Case& c : cases) {
        Text text = c.text;
        FormatTextLines(text, c.blank, c.trim, c.indentKind, c.indentCount, c.prefix, c.suffix, c.include, c.exclude);
        EXPECT_EQ(text, c.expected) << ToUtf8(c.text) << " mode " << c.blank << " trim " << c.trim << " indent "
                                    << c.indentKind;
    }
}

// The line formatting as the line reader gives the lines: each line read as a copy, trimmed, indented
// and wrapped on its own.
Text FormatLinesByReader(const Text& source, int32_t blankLineMode, int32_t trimMode, const Text& indent,
                         const Text& prefix, const Text& suffix, const Text& include) {
    rg_VarnixDouRuYiHangLei reader;
    reader.Source = source;
    reader.SetSeparator({});
    Text out, line;
    // Testing out.empty() instead would lose leading empty lines: for "\r\n\r\na" the output is
    // still empty after the first line, yet the second needs a break before it.
    bool written = false;
    while (reader.Position <= reader.LastIndex) {
        reader.ReadLine(line);
        if (blankLineMode != 0) {
            // Skipping comes before any break is written, so a dropped line leaves no trace. "a",
            // two empty lines and "b" become two adjacent lines in mode 1, and two lines with one
            // empty line between in mode 2.
            if (TrimmedCopy(line).empty()) continue;
            if (written) out += blankLineMode == 1 ? u"\r\n" : u"\r\n\r\n";
        }
        // Translates the formatter's trim mode into the argument of TrimWhitespace, so mode 3
        // passes 0 and mode 4 passes 3. Entry 0 is a filler that the range check never lets
        // through.
        static constexpr int kTrim[] = {-1, 1, 2, 0, 3};
        if (trimMode >= 1 && trimMode <= 4) TrimWhitespace(line, kTrim[trimMode]);
        // The indent goes in after trimming, which would otherwise strip it again.
        line.insert(0, indent);
        if (blankLineMode == 0 && written) out += u"\r\n";
        // Looks at the indented line, so an empty line with an "&nbsp;" indent gets wrapped, while
        // one indented with tabs or U+3000 does not. U+00A0 counts as visible.
        bool decorated = std::any_of(line.begin(), line.end(), [](char16_t c) { return c > 32 && c != 0x3000; });
        // The list can only withdraw the wrapping; a line that fails it is still written, just
        // without prefix and suffix.
        if (!include.empty() && !MatchKeywordList(line, include)) decorated = false;
        out += (decorated ? prefix : Text()) + line + (decorated ? suffix : Text());
        written = true;
    }
    return out;
}

TEST(HtmlText, FormatsLinesAsTheLineReaderReadsThem) {
    // Random texts of blanks, letters and every kind of line break, through every mode.
    const Text alphabet = u"ab \t\u3000\u00a0\r\n\r\n中";
    std::mt19937 rng(3);
    for (int round = 0; round < 400; ++round) {
        Text text;
        // Characters are drawn singly, so a CR LF arises only when the two happen to follow each
        // other, and lone CR and LF are common.
        for (size_t k = rng() % 60; k > 0; --k) text += alphabet[rng() % alphabet.size()];
        // Trim runs from 0 to 5, which takes in values on both sides of the valid range 1 to 4.
        const int32_t blank = int32_t(rng() % 3), trim = int32_t(rng() % 6), indentKind = int32_t(rng() % 5);
        const bool wrap = rng() % 2, include = rng() % 3 == 0;
        const Text prefix = wrap ? u"<p>" : u"", suffix = wrap ? u"</p>" : u"", list = include ? u"a|中" : u"";
        // Indexed by indent kind, each entry holding its unit twice to match the count of 2 passed
        // below; change both together.
        static const Text kIndents[] = {u"", u"\t\t", u"  ", u"\u3000\u3000", u"&nbsp;&nbsp;"};
        Text formatted = text;
        // The exclude list stays empty because the reference has no counterpart for it.
        FormatTextLines(formatted, blank, trim, indentKind, 2, prefix, suffix, list, Text());
        ASSERT_EQ(formatted, FormatLinesByReader(text, blank, trim, kIndents[indentKind], prefix, suffix, list))
            << "round " << round;
    }
}

// The head and script elements vanish with their content, and the breaks between paragraphs close
// up. Length 6 keeps the five letters of "Hello" and one more character; zero and negative lengths
// give an empty text.
TEST(HtmlText, MakesOneLineSummary) {
    const Text page = u"<head><title>T</title></head><p> Hello </p>\r\n\r\n<p>世界</p><script>x</script><br>";
    struct Case {
        int32_t length;
        Text expected;
    } cases[] = {{100, u"Hello世界"}, {6, u"Hello世"}, {0, u""}, {-1, u""}};
    for (const Case& c : cases) {
        Text text = page;
        MakeTextSummary(text, c.length);
        EXPECT_EQ(text, c.expected) << c.length;
    }
}

// Lines are judged after tags and outer blanks are removed, and the first with anything left is
// returned. Breaks are CR LF if present, otherwise CR, otherwise LF, so "\ra\nb" has an empty
// first line and returns "a\nb" with its LF intact.
TEST(HtmlText, FirstPlainTextLine) {
    const struct {
        Text text, expected;
    } cases[] = {
        {u"\r\n  <b>预览</b> 结果 \r\n第二行", u"预览 结果"},
        {u"<br>\u3000\r\n\u00a0<p></p>\r\nx", u"x"},  // a line of tags only counts as empty
        {u"a\rb\nc", u"a"},  // no CR LF but a CR: breaks at CR only
        {u"\ra\nb", u"a\nb"},
        {u"\n\n one \n", u"one"},
        {u" \r\n\t", u""},
        {u"", u""},
    };
    for (const auto& c : cases) EXPECT_EQ(FirstPlainTextLine(c.text), c.expected) << ToUtf8(c.text);
}

}  // namespace
