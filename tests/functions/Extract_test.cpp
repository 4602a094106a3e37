/*
 * Checks how pieces of a text are extracted or deleted by markers, tags, regular expressions,
 * wildcards and JSON paths. Settings are filled first, then PrepareExtract derives the item
 * number, template groups and JSON paths from them, and ApplyExtract rewrites the text in place.
 * Extracted pieces are joined by CR LF. Finding nothing gives an empty text, while an empty marker
 * or an expression that does not compile leaves the text as it was.
 */
#include "functions/Extract.h"

#include <gtest/gtest.h>

// Every method with its choices: the table gives the settings and the content they leave.
TEST(ExtractFunction, MethodsAndChoices) {
    // The second pair is in capitals, so a case-sensitive search for [x] would find one piece
    // instead of two.
    const Text marked = u"a[x]1[/x]b[X]2[/X]c";
    const Text pairs = u"k1=v1;k2=v2";
    const Text json = u"{\"data\":{\"items\":[{\"id\":1,\"n\":\"a\"},{\"id\":2,\"n\":\"b\"},{\"id\":3,\"n\":\"c\"}]}}";
    // The second div differs in case and has an attribute, and the plain tag name must still find
    // it.
    const Text page = u"<div>a</div><p>b</p><DIV class=\"x\">c</DIV>";
    struct Case {
        const char* name;
        // 0 is markers, 1 tag name, 2 regular expression, 3 wildcard and 4 JSON path.
        int32_t method;
        // The head holds the opening marker, tag name, pattern or path. The tail is the closing
        // marker for method 0 and the output template for method 2, where <2>-<1> turns k1=v1 into
        // v1-k1. A template without a usable group number yields the whole match, and deleting
        // removes the whole match whatever the template says. An empty number means all pieces,
        // and a negative one counts from the end.
        Text content, head, tail, number;
        // Tail first pairs a closing marker with the nearest opening one before it: [x]a[x]b[/x]
        // gives b, where the forward search gives a[x]b.
        int32_t withMarkers, tailFirst, remove;
        std::string expected;
    } cases[] = {
        {"markers, case ignored", 0, marked, u"[x]", u"[/x]", u"所有", 0, 0, 0, "1\r\n2"},
        {"markers kept as written", 0, marked, u"[x]", u"[/x]", u"所有", 1, 0, 0, "[x]1[/x]\r\n[X]2[/X]"},
        {"deleting leaves the markers", 0, marked, u"[x]", u"[/x]", u"所有", 0, 0, 1, "a[x][/x]b[X][/X]c"},
        {"deleting with the markers", 0, marked, u"[x]", u"[/x]", u"所有", 1, 0, 1, "abc"},
        {"the last piece", 0, marked, u"[x]", u"[/x]", u"第-1个", 0, 0, 0, "2"},
        {"the third of two: empty", 0, marked, u"[x]", u"[/x]", u"第3个", 0, 0, 0, ""},
        {"deleting the third of two: unchanged", 0, marked, u"[x]", u"[/x]", u"第3个", 0, 0, 1, ToUtf8(marked)},
        {"deleting the second only", 0, marked, u"[x]", u"[/x]", u"第2个", 1, 0, 1, "a[x]1[/x]bc"},
        {"an empty marker: unchanged", 0, marked, u"", u"[/x]", u"所有", 0, 0, 0, ToUtf8(marked)},
        {"forward search", 0, u"[x]a[x]b[/x]", u"[x]", u"[/x]", u"", 0, 0, 0, "a[x]b"},
        {"tail first: the nearest head", 0, u"[x]a[x]b[/x]", u"[x]", u"[/x]", u"", 0, 1, 0, "b"},
        {"no piece: empty", 0, u"abc", u"[x]", u"[/x]", u"", 0, 0, 0, ""},
        {"expression, template names group 2 first", 2, pairs, u"(\\w+)=(\\w+)", u"<2>-<1>", u"", 0, 0, 0,
         "v1-k1\r\nv2-k2"},
        {"expression, group 0 is the whole match", 2, pairs, u"(\\w+)=(\\w+)", u"[<0>]", u"", 0, 0, 0,
         "[k1=v1]\r\n[k2=v2]"},
        {"expression, empty template", 2, pairs, u"(\\w+)=(\\w+)", u"", u"", 0, 0, 0, "k1=v1\r\nk2=v2"},
        {"expression, template without group numbers", 2, pairs, u"(\\w+)=(\\w+)", u"<x><01>", u"", 0, 0, 0,
         "k1=v1\r\nk2=v2"},
        {"expression, case ignored, second match", 2, u"A1 a2", u"a\\d", u"", u"第2个", 0, 0, 0, "a2"},
        {"expression deleting", 2, pairs, u"k\\d=", u"<1>", u"", 0, 0, 1, "v1;v2"},
        {"expression that finds nothing", 2, pairs, u"zz", u"", u"", 0, 0, 0, ""},
        {"expression that does not compile: unchanged", 2, pairs, u"(", u"", u"", 0, 0, 0, ToUtf8(pairs)},
        {"wildcard: shortest, across lines", 3, u"xa\r\nyc ac", u"a*c", u"", u"", 0, 0, 0, "a\r\nyc\r\nac"},
        {"wildcard ?: at most one", 3, u"ac abc abbc", u"a?c", u"", u"", 0, 0, 0, "ac\r\nabc"},
        {"JSON path over an array", 4, json, u"data.items.[].id", u"", u"", 0, 0, 0, "1\r\n2\r\n3"},
        {"JSON path, second item", 4, json, u"data.items.[].n", u"", u"第2个", 0, 0, 0, "b"},
        {"JSON path, last item", 4, json, u"data.items.[].id", u"", u"第-1个", 0, 0, 0, "3"},
        {"JSON node without item path", 4, json, u"data.items[1].n", u"", u"", 0, 0, 0, "b"},
        {"JSON missing node: empty", 4, json, u"data.none.[].id", u"", u"", 0, 0, 0, ""},
        {"tags: inner texts", 1, page, u"div", u"", u"", 0, 0, 0, "a\r\nc"},
        {"tags: whole elements, last", 1, page, u"div", u"", u"第-1个", 1, 0, 0, "<DIV class=\"x\">c</DIV>"},
        {"tags: deleting whole elements", 1, page, u"div", u"", u"", 1, 0, 1, "<p>b</p>"},
        {"tags: none found, empty", 1, page, u"span", u"", u"", 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        rg_DiQuGongNeng s;
        s.提取方法 = c.method;
        s.头标记 = c.head;
        s.尾标记 = c.tail;
        s.提取数量 = c.number;
        s.提取时包含标记 = c.withMarkers;
        s.先找尾标记 = c.tailFirst;
        s.提取删除 = c.remove;
        // Must follow the last setting, because the prepared members are derived from them.
        PrepareExtract(s);
        Text content = c.content;
        ApplyExtract(s, content);
        EXPECT_EQ(ToUtf8(content), c.expected) << c.name;
    }
}

// Deleting JSON nodes gives the whole document, with or without an item path.
TEST(ExtractFunction, JsonDeletionKeepsTheDocument) {
    const Text json = u"{\"data\":{\"items\":[{\"id\":1,\"n\":\"a\"},{\"id\":2,\"n\":\"b\"}]},\"k\":0}";
    struct Case {
        // A path with .[]. deletes the member inside the chosen items, which themselves stay: the
        // second n goes and {"id":2} remains. A path without it deletes the node itself.
        Text path, number;
        std::string expected;
    } cases[] = {
        {u"data.items.[].n", u"第2个", "{\"data\":{\"items\":[{\"id\":1,\"n\":\"a\"},{\"id\":2}]},\"k\":0}"},
        {u"data.items.[].n", u"", "{\"data\":{\"items\":[{\"id\":1},{\"id\":2}]},\"k\":0}"},
        {u"data.items", u"", "{\"data\":{},\"k\":0}"},
    };
    for (const Case& c : cases) {
        rg_DiQuGongNeng s;
        s.提取方法 = kExtractJsonPath;
        s.头标记 = c.path;
        s.提取数量 = c.number;
        s.提取删除 = 1;
        PrepareExtract(s);
        Text content = json;
        ApplyExtract(s, content);
        // Spaces are dropped so that the spacing of the written JSON does not matter; the values
        // hold none of their own. Line breaks are not dropped and would fail the comparison.
        Text compact;
        for (char16_t ch : content)
            if (ch != u' ') compact += ch;
        EXPECT_EQ(ToUtf8(compact), c.expected) << ToUtf8(c.path);
    }
}

TEST(ExtractFunction, PreparedMembers) {
    rg_DiQuGongNeng s;
    s.提取方法 = kExtractRegex;
    s.头标记 = u"(a)(b)";
    // Group references keep their order and repeats, giving 2, 1, 2. The forms <+1>, <01> and <x>
    // do not count as references.
    s.尾标记 = u"<2><1><2><+1><01><x>";
    s.提取数量 = u"第-3个";
    PrepareExtract(s);
    EXPECT_EQ(s.ItemNumber, -3);
    EXPECT_EQ(s.TemplateGroups, (IntArray{2, 1, 2}));
    rg_DiQuGongNeng j;
    j.提取方法 = kExtractJsonPath;
    j.头标记 = u"data.items.[].id";
    PrepareExtract(j);
    // The path is split at .[], and the item part keeps its leading dot.
    EXPECT_EQ(ToUtf8(j.JsonArrayPath), "data.items");
    EXPECT_EQ(ToUtf8(j.JsonItemPath), ".id");
}
