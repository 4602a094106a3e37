#include "text/HtmlParser.h"

#include <gtest/gtest.h>

#include <random>

#include "base/core/PlatformHooks.h"
#include "base/core/Random.h"
#include "base/core/Utf16Bytes.h"
#include "text/HtmlReference.h"

namespace {

TextList Collect(const Text& page, const Text& paths, int32_t kind = 0, int32_t all = 0, int32_t inner = 0) {
    rg_VarnixWangYeJieXiLei parser;
    const int32_t n = parser.FindElements(page, paths, kind, all, inner);
    EXPECT_EQ(n, parser.Elements.Count());
    TextList out;
    for (int32_t i = 0; i < n; ++i) out.push_back(parser.GetElementText(i));
    return out;
}

Text FindOne(const Text& page, const Text& path, int32_t index, int32_t kind = 0, int32_t all = 0,
             int32_t inner = 0) {
    rg_VarnixWangYeJieXiLei parser;
    return parser.FindHtmlElementByPath(page, path, kind, all, index, inner, 0);
}

TEST(HtmlParser, FindsElementsByTagPath) {
    const Text nav = u"<DIV class=\"Nav Top\">x</DIV>";
    const Text nested = u"<div>a<div>b</div>c</div>";
    struct Case {
        Text page, paths;
        int32_t kind, all, inner;
        TextList expected;
    } cases[] = {
        {nav, u"div,class=nav", 0, 0, 0, {nav}},
        {nav, u"div,class=nav", 0, 0, 1, {u"x"}},
        {nav, u"<DIV class=top>", 0, 0, 0, {nav}},  // tag-text form; upper-case names are found too
        {nested, u"div", 0, 0, 0, {nested, u"<div>b</div>"}},
        {nested, u"div", 0, 0, 1, {u"a<div>b</div>c", u"b"}},
        {u"<div><div>x</div></div>", u"div", 0, 0, 1, {u"<div>x</div>", u"x"}},  // right after the tag
        {u"<p>one<p>two", u"p", 0, 0, 0, {u"<p>", u"<p>"}},
        {u"<p>one<p>two", u"p", 0, 0, 1, {u"", u""}},
        {u"<pre>x</pre><param><p2>y<P/>z", u"p", 0, 0, 0, {u"<P/>"}},
        {u"<!-- x --><!DOCTYPE html></p><br>", u"", 0, 0, 0, {u"<!-- x -->", u"<!DOCTYPE html>", u"<br>"}},
        {u"<img src=\"a.png\"/><br>t</br>", u"img|br", 0, 0, 0, {u"<img src=\"a.png\"/>", u"<br>t</br>"}},
        {u"<!-- <p>x</p> --><script>\"<p>y</p>\"</script>", u"p", 0, 0, 0, {u"<p>x</p>", u"<p>y</p>"}},
        {u"<a title=\"1>2\" href=\"x\">t</a>", u"a,href=x", 0, 0, 0, {}},  // the tag ends at the first ">"
        {u"<a title=\"1>2\" href=\"x\">t</a>", u"a", 0, 0, 0, {u"<a title=\"1>2\" href=\"x\">t</a>"}},
        {u"<img><a><img><a><a>", u"img|a", 0, 0, 0, {u"<img>", u"<a>", u"<img>", u"<a>", u"<a>"}},
        {u"<a href=\"x/example/y\">1</a><a href=example>2</a>", u"a,href=example", 1, 0, 0,
         {u"<a href=\"x/example/y\">1</a>", u"<a href=example>2</a>"}},
        {u"<a href=\"x/example/y\">1</a><a href=example>2</a>", u"a,href=example", 0, 0, 0,
         {u"<a href=example>2</a>"}},
        {u"<a href=\"x\">1</a><a>2</a>", u"a,href=", 0, 0, 0, {u"<a href=\"x\">1</a>"}},  // has an href
        {u"<div class=\"a\">1</div><div class=\"a b\">2</div>", u"div,class=a b", 0, 1, 0,
         {u"<div class=\"a b\">2</div>"}},
        {u"<div class=\"a\">1</div><div class=\"b\">2</div>", u"div,class=a b", 0, 0, 0,
         {u"<div class=\"a\">1</div>", u"<div class=\"b\">2</div>"}},
        {u"<div>x</div>", u"div", 4, 0, 0, {}},  // keyword form without keywords finds nothing
        {u"<div class=y>", u"div,,", 0, 0, 0, {u"<div class=y>"}},  // empty terms are ignored
    };
    for (const Case& c : cases)
        EXPECT_EQ(Collect(c.page, c.paths, c.kind, c.all, c.inner), c.expected)
            << ToUtf8(c.page) << " / " << ToUtf8(c.paths) << " inner " << c.inner;
}

TEST(HtmlParser, SingleSearchByIndexAndKeywords) {
    const Text page = u"<li>1</li><LI>2</LI><li>3</li>";
    EXPECT_EQ(FindOne(page, u"li", 1), u"<LI>2</LI>");
    EXPECT_EQ(FindOne(page, u"li", 5), u"");
    EXPECT_EQ(FindOne(page, u"li", -2), u"");
    const Text news = u"<div id=\"top\">a</div><div id=\"News\">b</div>";
    EXPECT_EQ(FindOne(news, u"div|news|list", 0, 4, 0), u"<div id=\"News\">b</div>");
    EXPECT_EQ(FindOne(news, u"div|news|list", 0, 4, 1), u"");  // all mode: "list" is missing
    EXPECT_EQ(FindOne(news, u"DIV|top", 0, 4, 0), u"<div id=\"top\">a</div>");
    EXPECT_EQ(FindOne(news, u"div", 0, 4, 0), u"");

    // A single search leaves the records of the last collecting search alone.
    rg_VarnixWangYeJieXiLei parser;
    EXPECT_EQ(parser.FindHtmlElementByPath(page, u"li", 0, 0, -1, 0, 0), u"3");
    EXPECT_EQ(parser.FindHtmlElementByPath(u"<li>other</li>", u"li", 0, 0, 0, 0, 0), u"<li>other</li>");
    EXPECT_EQ(parser.LastElementText, u"<li>other</li>");
    EXPECT_EQ(parser.Elements.Count(), 3);
    EXPECT_EQ(parser.GetElementText(2), u"<li>3</li>");
    EXPECT_EQ(parser.GetElementText(3), u"");
    EXPECT_EQ(parser.GetElementText(-1), u"");
    // Appending keeps the earlier records; the page is the new one.
    EXPECT_EQ(parser.FindHtmlElementByPath(u"<b>x</b>", u"b", 0, 0, -1, 0, 1), u"4");
}

// An end tag inside the opening tag (in an attribute value) closes nothing: the end is searched for
// after the opening tag's ">".
TEST(HtmlParser, EndTagInsideTheOpeningTagClosesNothing) {
    const Text page = u"<b title=\"</b>\">x</b>rest of the page";
    EXPECT_EQ(FindOne(page, u"b", 0, 0, 0, 1), u"\">x");
    EXPECT_EQ(FindOne(page, u"b", 0, 0, 0, 0), u"<b title=\"</b>\">x</b>");
    rg_VarnixWangYeJieXiLei parser;
    ASSERT_EQ(parser.FindHtmlElementByPath(page, u"b", 0, 0, -1, 1, 0), u"1");
    EXPECT_LE(parser.Elements[0].P10, parser.Elements[0].P11);
    EXPECT_EQ(parser.GetElementText(0), u"\">x");
    EXPECT_EQ(FindOne(u"<b title=\"</b>\">x<p>more</p>", u"b", 0, 0, 0, 1), u"");  // never closed
    EXPECT_EQ(FindOne(u"<i a='</i>'>x</i><i>y</i>", u"i", 1, 0, 0, 1), u"y");
}

TEST(HtmlParser, RecordsHoldByteOffsetsAndNestCounts) {
    rg_VarnixWangYeJieXiLei parser;
    const Text page = u"中<div>a<div>b<div/></div>c</div>";
    ASSERT_EQ(parser.FindElements(page, u"div", 0, 0, 0), 3);
    EXPECT_EQ(html_reference::Records(parser.Elements),
              (std::vector<html_reference::Record>{{2, 2, 12}, {1, 14, 64}, {1, 26, 38}}));
    // "<div/>" counts as a start tag, so the outer element finds no end and is its opening tag alone;
    // the self-closed element keeps the count of the element before it.
    // Matches fall on whole code units only: U+3C41 U+7000 U+3E00 spell "<p>" across unit boundaries.
    const Text across = Text{char16_t(0x3C41), char16_t(0x7000), char16_t(0x3E00), u'x'};
    EXPECT_EQ(parser.FindElements(across, u"p", 0, 0, 0), 0);
    EXPECT_EQ(parser.FindElements(across, u"", 0, 0, 0), 0);
    // The unit after a name counts by its low byte: U+4E61 ends in "a", so "<p乡" is not a "<p".
    EXPECT_EQ(parser.FindElements(u"<p\u4e61>x</p>", u"p", 0, 0, 0), 0);
}

// Random pages from tag-like pieces, many of them broken, with few kinds so that texts repeat.
Text RandomPage(std::mt19937& rng) {
    static const Text pieces[] = {u"<div>", u"</div>", u"<p>", u"</p>", u"x", u"<div class=\"a\">", u"<DIV>",
                                  u"</DIV>", u"<p/>", u"<div/>", u"y", u" ", u"<b>", u"</b>", u"<", u">",
                                  u"</", u"<div", u"<p2>", u"<pre>", u"<!-- c -->", u"<a href=x>", u"</a>"};
    const size_t kinds = 4 + rng() % (std::size(pieces) - 3);
    Text page;
    for (int i = 5 + int(rng() % 60); i > 0; --i) page += pieces[rng() % kinds];
    return page;
}

// Random well-formed pages with repeated texts, so that deletions leave remains equal to other elements.
void AddNested(Text& out, std::mt19937& rng, int depth) {
    for (int i = int(rng() % 4); i > 0; --i) {
        const unsigned r = rng() % 10;
        if (r < 3 && depth < 6) {
            static const Text opens[] = {u"<div>", u"<div class=a>", u"<span>"};
            const unsigned k = rng() % 3;
            out += opens[k];
            AddNested(out, rng, depth + 1);
            out += k == 2 ? u"</span>" : u"</div>";
        } else if (r < 5) {
            out += rng() % 2 ? u"x" : u"y";
        } else if (r < 6) {
            out += u"<p>x</p>";
        } else if (r < 7) {
            out += u"<br>";
        } else if (r < 8) {
            out += u"<img src=a/>";
        } else if (r < 9 && depth < 6) {
            out += u"<span>";
            AddNested(out, rng, depth + 1);
            out += u"</span>";
        } else {
            out += u"<p>";
        }
    }
}

TEST(HtmlParser, CollectsWhatTheStepByStepSearchCollects) {
    std::mt19937 rng(11);
    for (int round = 0; round < 400; ++round) {
        Text page = RandomPage(rng);
        if (round % 2) AddNested(page, rng, 0);
        for (const Text& tag : {Text(u"div"), Text(u"p"), Text(u"b"), Text(u"")}) {
            for (int32_t inner = 0; inner < 2; ++inner) {
                rg_VarnixWangYeJieXiLei parser;
                parser.FindHtmlElementByPath(page, tag, 0, 0, -1, inner, 0);
                ASSERT_EQ(html_reference::Records(parser.Elements), html_reference::CollectElements(page, tag, inner))
                    << ToUtf8(page) << " / " << ToUtf8(tag) << " inner " << inner;
            }
        }
    }
}

Text Processed(Text page, const Text& paths, int32_t del, int32_t every, int32_t index, int32_t inner = 0,
               const Text& exclusions = {}, int32_t probability = 100) {
    rg_VarnixWangYeJieXiLei parser;
    parser.ProcessHtmlElements(page, paths, 0, 0, inner, del, every, index, exclusions, probability);
    return page;
}

TEST(HtmlParser, ProcessesElements) {
    const Text heads = u"<h1>T</h1><h2>A</h2>x<h2>B</h2>";
    struct Case {
        Text page, paths;
        int32_t del, every, index, inner;
        Text exclusions, expected;
    } cases[] = {
        {u"a<noscript>x<b>y</b></noscript>b<NOSCRIPT>z</NOSCRIPT>", u"noscript", 1, 1, 0, 0, u"", u"ab"},
        {heads, u"h1|h2", 0, 0, 0, 0, u"", u"<h1>T</h1>\r\n<h2>A</h2>"},
        {heads, u"h1|h2", 0, 0, -1, 0, u"", u"<h1>T</h1>\r\n<h2>B</h2>"},
        {heads, u"h1|h3|h2", 0, 0, 0, 0, u"", u"<h1>T</h1>\r\n\r\n<h2>A</h2>"},  // a path without a match
        {heads, u"h3|h1", 0, 0, 0, 0, u"", u"<h1>T</h1>"},
        {heads, u"h2", 0, 0, -3, 0, u"", u""},
        {heads, u"h2", 1, 0, 5, 0, u"", heads},
        {heads, u"h2", 1, 0, -1, 0, u"", u"<h1>T</h1><h2>A</h2>x"},
        {heads, u"h2", 0, 1, 0, 1, u"", u"A\r\nB"},
        {heads, u"h4", 0, 1, 0, 0, u"", u""},
        {u"<div class=\"Banner\">1</div><div class=\"top\">2</div>", u"div", 1, 1, 0, 0, u"ad|banner",
         u"<div class=\"Banner\">1</div>"},
        {u"<div>a<div>b</div>c</div>", u"div", 1, 1, 0, 0, u"", u"<div>ac</div>"},
        // The remains of the outer element equal the last one and come first, so they go.
        {u"<div>x<div>y</div></div>|<div>x</div>", u"div", 1, 1, 0, 0, u"", u"|<div>x</div>"},
        // An opening tag alone is deleted where it first occurs: in front of the closed paragraph.
        {u"<p>a</p><p>b", u"p", 1, 1, 0, 0, u"", u"a</p><p>b"},
        // Contents are deleted where they first occur, here inside the <b>.
        {u"<b>x</b>y<i>x</i>", u"i", 1, 1, 0, 1, u"", u"<b></b>y<i>x</i>"},
        // Nested elements without text all go, the innermost first, then each one's remains.
        {u"<div><div><div></div></div></div>", u"div", 1, 1, 0, 0, u"", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Processed(c.page, c.paths, c.del, c.every, c.index, c.inner, c.exclusions), c.expected)
            << ToUtf8(c.page) << " / " << ToUtf8(c.paths) << " del " << c.del << " every " << c.every;
}

TEST(HtmlParser, DeletesWhatSearchingThePageDeletes) {
    std::mt19937 rng(5);
    for (int round = 0; round < 1500; ++round) {
        Text page;
        AddNested(page, rng, 0);
        AddNested(page, rng, 0);
        if (round % 3 == 0) page += RandomPage(rng);
        for (const Text& path : {Text(u"div"), Text(u"p"), Text(u"span"), Text(u"img"), Text(u"div,class=a")}) {
            Text expected = page;
            html_reference::DeleteElementsBySearch(expected, path, false);
            ASSERT_EQ(Processed(page, path, 1, 1, 0), expected) << ToUtf8(page) << " / " << ToUtf8(path);
        }
    }
}

// Elements without an end tag deleted in long runs, with the text left between them running into
// the next deletion: the results of searching the page for each element.
TEST(HtmlParser, DeletesRunsOfElementsWithoutEndTags) {
    struct Case {
        Text unit, path;
        int count;
    } cases[] = {
        {u"文字<br>", u"br", 300},
        {u"<br><br/>", u"br", 200},
        {u"a<img src=1>b<img src=2>", u"img", 300},
        {u"x < y<img src=\"a>b\">", u"img", 100},  // a "<" of the text before each image
        {u"<img<img src=1>", u"img", 100},          // a "<" that deleting joins to the next
        {u"<b><br></b><br>", u"br", 200},
        {u"<p>1<br>2</p><br />", u"br", 200},
    };
    for (const Case& c : cases) {
        Text page = u"<body>";
        for (int i = 0; i < c.count; ++i) page += c.unit;
        page += u"</body>";
        Text expected = page;
        html_reference::DeleteElementsBySearch(expected, c.path, false);
        EXPECT_EQ(Processed(page, c.path, 1, 1, 0), expected) << ToUtf8(c.unit);
    }
}

TEST(HtmlParser, ProbabilityPicksEachElementIndependently) {
    Text page;
    for (int i = 0; i < 1000; ++i) page += u"<i>" + IntToText(i) + u"</i>";
    SeedRandomForTests(7);
    const Text first = Processed(page, u"i", 1, 1, 0, 0, {}, 50);
    SeedRandomForTests(8);
    const Text second = Processed(page, u"i", 1, 1, 0, 0, {}, 50);
    rg_VarnixWangYeJieXiLei parser;
    const int32_t kept = parser.FindElements(first, u"i", 0, 0, 0);
    EXPECT_GT(kept, 400);
    EXPECT_LT(kept, 600);
    EXPECT_NE(first, second);
    EXPECT_EQ(Processed(page, u"i", 1, 1, 0, 0, {}, 0), u"");
    EXPECT_EQ(Processed(page, u"i", 1, 1, 0, 0, {}, 101), u"");
}

TEST(HtmlParser, PumpsMessagesWhileSearching) {
    int pumped = 0;
    {
        ScopedPlatformHooks hooks([&](PlatformHooks& h) { h.pumpMessages = [&] { ++pumped; }; });
        Collect(u"<a>1</a><a>2</a>", u"a");
    }
    EXPECT_GE(pumped, 2);
}

TEST(HtmlParser, ObjectOperations) {
    rg_VarnixWangYeJieXiLei parser;
    parser.FindElements(u"<a>1</a>x<a>2</a>", u"a", 0, 0, 0);
    parser.NestCounts[0] = 5;
    BinaryStream out;
    ASSERT_TRUE(parser.WriteTo(out));
    EXPECT_EQ(out.Buffer().substr(0, 12), ByteBuffer("\5\0\0\0\0\0\0\0\2\0\0\0", 12));  // counters, count
    rg_VarnixWangYeJieXiLei read;
    BinaryStream in(out.Buffer());
    ASSERT_TRUE(read.ReadFrom(in));
    EXPECT_EQ(read.GetElementText(1), u"<a>2</a>");
    EXPECT_EQ(read.NestCounts, parser.NestCounts);
    EXPECT_TRUE(read.SearchBytes.empty());

    auto clone = parser.CloneAs();
    EXPECT_EQ(clone->GetElementText(0), u"<a>1</a>");
    EXPECT_FALSE(clone->Equals(parser));  // a parser equals only itself
    EXPECT_TRUE(parser.Equals(parser));
    clone->ResetToDefaults();
    EXPECT_EQ(clone->Elements.Count(), 0);
    EXPECT_TRUE(clone->PageBytes.empty());

    IntBox box{-1};
    parser.FindBytesPumping(TextToUtf16LeBytes(u"<a"), 4, &box);
    EXPECT_EQ(box.value, -1);  // no search is running
}

}  // namespace
