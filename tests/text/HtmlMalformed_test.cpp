// Broken and extreme markup gives defined results from every HTML operation.
#include <gtest/gtest.h>

#include "text/HtmlParser.h"
#include "text/HtmlReference.h"
#include "text/HtmlTag.h"
#include "text/HtmlTagHider.h"
#include "text/HtmlText.h"

namespace {

// Reserving the full length first spares regrowth, since one case below repeats a piece 327,680
// times.
Text Repeat(const Text& piece, size_t times) {
    Text out;
    out.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// Copies the stretches between the reference's tag spans. Both ends of a span are inclusive, so
// the next stretch starts at last + 1; spans must come in ascending order without overlap. Text
// without spans comes back whole.
Text WithoutTags(const Text& text) {
    Text out;
    size_t kept = 0;
    for (const auto& [first, last] : html_reference::TagSpans(text)) {
        out += text.substr(kept, first - kept);
        kept = last + 1;
    }
    return out + text.substr(kept);
}

struct Expected {
    Text name, page;
    Text plain;       // every tag removed
    // Whole elements with their tags; an element that is never closed is its opening tag alone.
    // Left empty for the deep nesting case, which is checked separately.
    TextList divs;    // the div elements
    // Comments count too: the open comment case has 2, the comment up to the first ">" and the div
    // inside it.
    int32_t all;      // elements of every name
    Text divsDeleted;  // the page after deleting the div elements
};

TEST(HtmlMalformed, EveryOperationGivesADefinedResult) {
    const size_t depth = 100000;
    const Text nested = Repeat(u"<div>", depth) + Repeat(u"</div>", depth);
    // Deleting shortest first takes 1, 2, 3, ... levels from the middle while enough are left:
    // 446 rounds take 99,681 levels and 319 stay.
    const Text nestedLeft = Repeat(u"<div>", 319) + Repeat(u"</div>", 319);
    // The Chinese piece is 8 code units, or 16 bytes, so the repeats make 5 MiB of UTF-16 before a
    // final lone ">".
    const Text noTags = Repeat(u"没有标签的文字，", 5 * 1024 * 1024 / 16) + u"a > b";
    const Expected cases[] = {
        {u"unclosed", u"<div><div><p>text<span>more", u"textmore", {u"<div>", u"<div>"}, 4,
         u"<p>text<span>more"},
        {u"lone <", u"a < b", u"a < b", {}, 0, u"a < b"},
        {u"< at the end", u"text<", u"text<", {}, 0, u"text<"},
        {u"> alone", u"a > b <", u"a > b <", {}, 0, u"a > b <"},
        {u"quotes", u"<a href=x title='y\">z</a><div class=\"a>b</div>", u"zb", {u"<div class=\"a>b</div>"}, 2,
         u"<a href=x title='y\">z</a>"},
        {u"open comment", u"x<!-- never closed <div>y</div>", u"xy", {u"<div>y</div>"}, 2, u"x<!-- never closed "},
        {u"deep nesting", nested, u"", {}, int32_t(depth), nestedLeft},
        {u"no tags", noTags, noTags, {}, 0, noTags},
    };
    for (const Expected& c : cases) {
        SCOPED_TRACE(ToUtf8(c.name));
        Text plain = c.page;
        RemoveHtmlTags(plain, u"", u"", u"", u"");
        EXPECT_EQ(plain, c.plain);
        EXPECT_EQ(plain, WithoutTags(c.page));

        // Filtering attributes must leave every tag recognizable, so that removing the tags
        // afterwards still gives the same plain text.
        Text filtered = c.page;
        FilterHtmlTagAttributes(filtered, u"", u"", u"");
        RemoveHtmlTags(filtered, u"", u"", u"", u"");
        EXPECT_EQ(filtered, c.plain);

        rg_VarnixHTMLZhanWeiHuiFuLei hider;
        Text hidden = c.page;
        hider.HideTags(hidden, {}, nullptr);
        hider.RestoreTags(hidden, 0);
        EXPECT_EQ(hidden, c.page);

        rg_VarnixWangYeJieXiLei parser;
        const int32_t divs = parser.FindElements(c.page, u"div", 0, 0, 0);
        // Collecting every nested text here would build about 55 billion code units (11 for each
        // level, summed over 100,000 depths), so only the outermost and innermost are compared.
        // The assertion on the count stops the test before a wrong count is used as an index.
        if (c.name == u"deep nesting") {
            ASSERT_EQ(divs, int32_t(depth));
            EXPECT_EQ(parser.GetElementText(0), c.page);  // the outermost holds everything
            EXPECT_EQ(parser.GetElementText(divs - 1), u"<div></div>");
            EXPECT_EQ(parser.Elements[0].P9, int32_t(depth - 1));
        } else {
            TextList texts;
            for (int32_t i = 0; i < divs; ++i) texts.push_back(parser.GetElementText(i));
            EXPECT_EQ(texts, c.divs);
        }
        EXPECT_EQ(parser.FindElements(c.page, u"", 0, 0, 0), c.all);

        Text deleted = c.page;
        // Deletes every match: no exclusions, and a probability of 100 spares none.
        parser.ProcessHtmlElements(deleted, u"div", 0, 0, 0, 1, 1, 0, {}, 100);
        EXPECT_EQ(deleted, c.divsDeleted);
    }
}

TEST(HtmlMalformed, AttributesWithBrokenQuotes) {
    const std::pair<Text, Text> reads[] = {
        {u"<a href=x title='y\">", u"y\">"},  // an open quote runs to the end
        {u"<img src=\"a.png alt=b>", u"a.png alt=b>"},
        {u"<a title=>", u""},
        {u"<a title", u""},
        {u"<a title=\"", u""},
    };
    for (const auto& [tag, value] : reads) {
        const Text name = tag.starts_with(u"<img") ? u"src" : u"title";
        EXPECT_EQ(AccessHtmlAttribute(tag, name, nullptr), value) << ToUtf8(tag);
        Text t = tag;
        RemoveTagAttributes(t, u"", u"");
        // Only the length is checked: with broken quotes, removing attributes may leave the tag as
        // it is but must not lengthen it.
        EXPECT_LE(t.size(), tag.size());
    }
}

}  // namespace
