/*
 * Runs web page cleaning on small HTML snippets, one setting or a few at a time, and compares the
 * whole resulting page. Settings go through PrepareWebPage first, and ApplyWebPage then changes
 * the page in place; Clean wraps the two for a single page. A settings object that was just
 * created switches on only the steps its test names, so a difference in the output points to that
 * step. Results are mostly compared as UTF-8.
 */
#include "functions/WebPage.h"

#include <gtest/gtest.h>

#include "base/core/Random.h"

namespace {

// Prepares the settings on each call, so a test may change a field between two calls and see it
// take effect. The page is copied first, because ApplyWebPage works in place.
Text Clean(rg_WangYeGongNeng& s, const Text& page, const Text& title = u"T") {
    PrepareWebPage(s);
    Text out = page;
    ApplyWebPage(s, out, title);
    return out;
}

// Builds n links with nothing between them, numbered from 0: Links(2) is <a href="/0">l0</a><a
// href="/1">l1</a>.
Text Links(int n) {
    Text t;
    for (int i = 0; i < n; ++i) t += u"<a href=\"/" + IntToText(i) + u"\">l" + IntToText(i) + u"</a>";
    return t;
}

}  // namespace

TEST(WebPageFunction, TagRemovalChoices) {
    // Removing all tags also drops the content of head, script and style and turns br into a line
    // break. Removing named tags takes the tags alone, so "one<br>two" becomes "onetwo" and the
    // script stays. The prefix before a list of names is optional, and a choice that names no tag
    // returns the page unchanged.
    const Text page =
        u"<head><title>t</title></head><h1>H</h1><p>one<br>two</p><script>var x;</script><img src=\"a.png\">"
        u"<style>p{}</style><div>three</div>";
    struct Case {
        Text choice;
        std::string expected;
    } cases[] = {
        {u"所有标签", "\r\nH\r\n\r\none\r\ntwothree"},  // no break for </p> or <div>
        {u"指定标签：br|p|img", "<head><title>t</title></head><h1>H</h1>onetwo<script>var x;</script>"
                                "<style>p{}</style><div>three</div>"},
        {u"br|p|img", "<head><title>t</title></head><h1>H</h1>onetwo<script>var x;</script>"
                      "<style>p{}</style><div>three</div>"},
        {u"所有标签但保留：img|p", "\r\nH\r\n\r\n<p>one\r\ntwo</p><img src=\"a.png\">three"},
        {u"指定标签：", ToUtf8(page)},
        {u"指定标签：X（不删除任何标签）", ToUtf8(page)},
    };
    for (const Case& c : cases) {
        rg_WangYeGongNeng s;
        s.删除HTML = 1;
        s.标签本身 = c.choice;
        EXPECT_EQ(ToUtf8(Clean(s, page)), c.expected) << ToUtf8(c.choice);
    }
}

TEST(WebPageFunction, RangesLinesAttributesAndDecoding) {
    // Tag ranges: probability 0 acts as 100; extracting with no match leaves nothing.
    rg_WangYeGongNeng ranges;
    ranges.删除标签范围 = 1;
    // The bar separates two ranges: div elements whose class is ad, and script elements. Both go
    // together with their content, which leaves "abc".
    ranges.标签范围 = u"div,class=ad|script";
    ranges.概率 = 0;
    EXPECT_EQ(ToUtf8(Clean(ranges, u"a<div class=\"ad\">x</div>b<script>s</script><div class=\"ad\">y</div>c")), "abc");
    // Extraction turns the meaning round: matches are what is kept. The page has no span, so
    // nothing remains.
    ranges.提取 = 1;
    ranges.标签范围 = u"span";
    EXPECT_EQ(Clean(ranges, u"a<div>x</div>"), u"");

    // These steps build on each other: the blank line goes, the blanks around a and b go, each
    // line gets its indent, and the paragraph tag is put around the result. The indent therefore
    // ends up inside the tag.
    rg_WangYeGongNeng lines;
    lines.空行处理 = 1;
    lines.空格处理 = 3;
    lines.缩进处理 = 7;  // 2 full-width spaces
    lines.加入段落标签 = 1;
    EXPECT_EQ(ToUtf8(Clean(lines, u" a \r\n\r\n b")), "<p>\u3000\u3000a</p>\r\n<p>\u3000\u3000b</p>");

    // A choice has an attribute part and, after a full-width comma, an optional tag part that
    // limits it. "id，img" strips id from the img alone, and the div keeps its own. Without a tag
    // part every element is treated, and an empty attribute list removes nothing.
    struct Attr {
        Text choice;
        std::string expected;
    } attrs[] = {
        {u"所有属性", "<div><a><img></div>"},
        {u"所有属性但保留：src|href", "<div><a href=\"h\"><img src=\"s\"></div>"},
        {u"class|id", "<div style=\"c\"><a href=\"h\"><img src=\"s\"></div>"},
        {u"指定属性：", "<div id=\"i\" style=\"c\"><a href=\"h\" class=\"k\"><img src=\"s\" id=\"j\"></div>"},
        {u"所有属性，指定标签：div", "<div><a href=\"h\" class=\"k\"><img src=\"s\" id=\"j\"></div>"},
        {u"指定属性：id，img", "<div id=\"i\" style=\"c\"><a href=\"h\" class=\"k\"><img src=\"s\"></div>"},
    };
    for (const Attr& a : attrs) {
        rg_WangYeGongNeng s;
        s.删除标签属性 = 1;
        s.标签属性 = a.choice;
        EXPECT_EQ(ToUtf8(Clean(s, u"<div id=\"i\" style=\"c\"><a href=\"h\" class=\"k\"><img src=\"s\" id=\"j\"></div>")),
                  a.expected)
            << ToUtf8(a.choice);
    }
    // Blanks around "=" go with their attribute, kept or removed.
    for (const Attr& a : {Attr{u"所有属性但保留：src", "<p><img src = \"a.png\"></p>"},
                          Attr{u"指定属性：alt", "<p><img src = \"a.png\"></p>"}}) {
        rg_WangYeGongNeng s;
        s.删除标签属性 = 1;
        s.标签属性 = a.choice;
        EXPECT_EQ(ToUtf8(Clean(s, u"<p><img src = \"a.png\" alt = \"t\"></p>")), a.expected) << ToUtf8(a.choice);
    }

    rg_WangYeGongNeng decode;
    decode.网页转义符解码 = 1;
    decode.UCS2解码 = 1;
    decode.URL解码 = 1;
    decode.URLUTF8解码 = 1;  // never both: the system code page wins
    // %D6%D0 is 中 in GBK and is not valid UTF-8, so the last character shows which URL decoder
    // ran. The expected text needs a system code page that reads these bytes that way.
    EXPECT_EQ(ToUtf8(Clean(decode, u"&lt;&#20013;&gt;\\u6587%D6%D0")), "<中>文中");

    // Every image gets the title as alt and title, escaped so that it cannot end the attribute.
    rg_WangYeGongNeng images;
    images.Img加标题 = 1;
    // Missing attributes are inserted right behind the tag name, and an alt that is already there
    // gets the new value instead of a second copy. The tag name keeps its own case.
    EXPECT_EQ(ToUtf8(Clean(images, u"<img src=\"a\"><IMG alt=\"old\" src=\"b\">", u"say \"hi\" <b>")),
              "<img title=\"say &quot;hi&quot; &lt;b&gt;\" alt=\"say &quot;hi&quot; &lt;b&gt;\" src=\"a\">"
              "<IMG title=\"say &quot;hi&quot; &lt;b&gt;\" alt=\"say &quot;hi&quot; &lt;b&gt;\" src=\"b\">");
}

// Tabs, form feeds and line breaks inside tags separate names and attributes as spaces do: the
// attribute filter, the removal of named tags and the image titles read such tags whole.
TEST(WebPageFunction, TagsWithTabsFormFeedsAndLineBreaks) {
    // A removed attribute takes the white space before it along, and what follows stays:
    // "\falt=t\f>" leaves "\f>". The white space that remains is not turned into spaces.
    struct Case {
        const char* what;
        Text page;
        std::string expected;
    } attributes[] = {
        {"tabs", u"<p><img\tsrc=\"a.png\"\talt=\"t\"></p>", "<p><img\tsrc=\"a.png\"></p>"},
        {"tab after a value", u"<p><img src=\"a.png\"\talt=\"t\"></p>", "<p><img src=\"a.png\"></p>"},
        {"tabs around =", u"<p><img src\t=\t\"a.png\" alt=t></p>", "<p><img src\t=\t\"a.png\"></p>"},
        {"form feeds", u"<p><img\fsrc=a.png\falt=t\f></p>", "<p><img\fsrc=a.png\f></p>"},
        {"line breaks", u"<p><img\r\nsrc=a.png\nalt=t\r></p>", "<p><img\r\nsrc=a.png\r></p>"},
    };
    for (const Case& c : attributes) {
        rg_WangYeGongNeng s;
        s.删除标签属性 = 1;
        s.标签属性 = u"指定属性：alt，img";
        EXPECT_EQ(ToUtf8(Clean(s, c.page)), c.expected) << c.what;
    }
    rg_WangYeGongNeng named;
    named.删除HTML = 1;
    named.标签本身 = u"指定标签：img";
    // The name is matched without regard to case, and a tab, a form feed or a line break ends it
    // just as a space would.
    EXPECT_EQ(ToUtf8(Clean(named, u"a<img\tsrc=\"a.png\">b<img\fsrc=x>c<IMG\r\nsrc=y>d")), "abcd");

    rg_WangYeGongNeng images;
    images.Img加标题 = 1;
    // The existing alt is overwritten where it stands, behind src, while the new title goes in
    // directly after the name. The tabs between the old attributes survive.
    EXPECT_EQ(ToUtf8(Clean(images, u"<img\tsrc=\"a\"\talt=\"old\">", u"T")),
              "<img title=\"T\"\tsrc=\"a\"\talt=\"T\">");
}

TEST(WebPageFunction, Anchors) {
    // Counts the places where the text occurs, moving on by one character after each hit.
    auto count = [](const Text& t, TextView what) {
        int n = 0;
        for (size_t at = t.find(what); at != Text::npos; at = t.find(what, at + 1)) ++n;
        return n;
    };
    SeedRandomForTests(2);
    rg_WangYeGongNeng s;
    s.替换锚链 = 1;
    s.输入锚链 = u"X\r\nY";
    s.替换数量 = 3;
    EXPECT_EQ(count(Clean(s, Links(10)), u">X<") + count(Clean(s, Links(10)), u">Y<"), 3);
    // The page has fewer links than the three replacements asked for, so the number of links is
    // the limit.
    EXPECT_EQ(count(Clean(s, Links(2)), u">X<") + count(Clean(s, Links(2)), u">Y<"), 2);

    // In order: first, second, first; the next article goes on with the second.
    rg_WangYeGongNeng ordered;
    ordered.替换锚链 = 1;
    ordered.输入锚链 = u"X\r\nY";
    ordered.输入按顺序调用 = 1;
    ordered.目标按顺序替换 = 1;
    // Prepared once and applied twice, not through Clean, because the place reached in the anchor
    // list has to carry over from the first page to the second.
    PrepareWebPage(ordered);
    Text page = Links(3);
    ApplyWebPage(ordered, page, u"T");
    EXPECT_EQ(ToUtf8(page), "<a href=\"/0\">X</a><a href=\"/1\">Y</a><a href=\"/2\">X</a>");
    page = Links(1);
    ApplyWebPage(ordered, page, u"T");
    EXPECT_EQ(ToUtf8(page), "<a href=\"/0\">Y</a>");

    // The address only: text and other attributes stay. The whole link: the anchor itself.
    rg_WangYeGongNeng href;
    href.替换锚链 = 1;
    href.输入锚链 = u"https://e.org/";
    href.替换目标 = 1;
    EXPECT_EQ(ToUtf8(Clean(href, u"<a class=\"k\" href=\"/old\">text</a>")), "<a class=\"k\" href=\"https://e.org/\">text</a>");
    // The same object is used again with another target. Clean prepares it anew, so the changed
    // target and anchor both count.
    href.替换目标 = 2;
    href.输入锚链 = u"<b>new</b>";
    EXPECT_EQ(ToUtf8(Clean(href, u"x<a href=\"/old\">text</a>y")), "x<b>new</b>y");
    // An empty anchor list skips the step.
    rg_WangYeGongNeng none;
    none.替换锚链 = 1;
    EXPECT_EQ(ToUtf8(Clean(none, Links(1))), ToUtf8(Links(1)));
}
