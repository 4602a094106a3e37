#include "text/HtmlTag.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<Text, Text>>;

Pairs AsPairs(const KeyValueList& list) {
    Pairs out;
    for (const auto& p : list) out.push_back({p->Key, p->Value});
    return out;
}

struct Attribute {
    Text name, value;
    int32_t first, last;
    bool operator==(const Attribute&) const = default;
};

std::vector<Attribute> Tokenize(const Text& tag) {
    KeyValueList pairs;
    PositionList ranges;
    TokenizeTagAttributes(tag, pairs, ranges);
    EXPECT_EQ(pairs.Count(), ranges.Count());
    std::vector<Attribute> out;
    for (int32_t i = 0; i < pairs.Count() && i < ranges.Count(); ++i)
        out.push_back({pairs[i].Key, pairs[i].Value, ranges[i].P10, ranges[i].P11});
    return out;
}

TEST(HtmlTag, TagNames) {
    const std::pair<Text, Text> cases[] = {
        {u"<div class=\"x\">", u"div"},
        {u"</P>", u"P"},
        {u"<br/>", u"br"},
        {u"<img>", u"img"},
        {u"<a\r\nhref=x>", u"a"},
        {u"< x>", u""},
        {u"a/b/c", u"abc"},  // no "<", space or ">": the whole text without "/"
        {u"<!-- x -->", u"!--"},
        {u"x <b>", u""},  // the first space comes before the "<"
        {u"", u""},
    };
    for (const auto& [tag, name] : cases) EXPECT_EQ(GetTagName(tag), name) << ToUtf8(tag);

    Text t = u"</div>";
    ReduceTagToName(t, 1);
    EXPECT_EQ(t, u"");
    t = u"</div>";
    ReduceTagToName(t, 0);
    EXPECT_EQ(t, u"div");
    t = u"<div id=a>";
    ReduceTagToName(t, 1);
    EXPECT_EQ(t, u"div");
}

TEST(HtmlTag, MatchingFormLowerCasesAndSplitsValueWords) {
    const std::pair<Text, Pairs> cases[] = {
        {u"<a href=\"x.htm\" title='A b'>", {{u"href", u"x.htm"}, {u"title", u"a"}, {u"title", u"b"}}},
        {u"<input disabled name=q>", {{u"name", u"q"}}},  // "disabled" is swallowed by the next name
        {u"<img src=a.png/>", {{u"src", u"a.png"}}},
        {u"<a href = \"x\">", {{u"href", u"x"}}},
        {u"<a href=\"x>", {{u"href", u"x>"}}},     // an open quote runs to the end
        {u"<a x=\"1\"y=\"2\">", {{u"x", u"1"}}},   // no blank opens the second name
        {u"<a\r\nhref=x\nid=y>", {{u"href", u"x"}, {u"id", u"y"}}},
        {u"<!-- note -->", {}},
        {u"<DIV Class=\"Nav  Top\">", {{u"class", u"nav"}, {u"class", u"top"}}},
        {u"<p title=''>", {{u"title", u""}}},
        {u"<p>", {}},
        {u"p class=x", {{u"class", u"x"}}},  // a blank opens a name; no "<" is needed
    };
    for (const auto& [tag, expected] : cases) {
        KeyValueList pairs;
        pairs.Add(MakeKeyValue(u"old", u"pair"));
        rg_VarnixWeiZhiLei range;
        EXPECT_EQ(ParseTagAttributes(tag, pairs, {}, range), u"") << ToUtf8(tag);
        EXPECT_EQ(AsPairs(pairs), expected) << ToUtf8(tag);
        EXPECT_TRUE(range.Equals(rg_VarnixWeiZhiLei()));
    }
}

TEST(HtmlTag, MatchingFormFindsOneAttributeWithItsRange) {
    struct Case {
        Text tag, wanted, value;
        int32_t first, last;
    } cases[] = {
        {u"<a href=\"x\">", u"HREF", u"x", 3, 10},
        {u"<a href=\"1\" href=\"2\">", u"href", u"1", 3, 10},  // the first occurrence
        {u"<img src=\"a.png\" ALT=x>", u"alt", u"x", 17, 21},
        {u"<img src=a.png/>", u"src", u"a.png", 5, 14},          // ends on the "/"
        {u"<a  href='y'>", u"href", u"y", 4, 11},                // the range starts at the name
        {u"<img loading src=a.png>", u"src", u"a.png", 13, 21},  // a valueless word before is not in it
        {u"<a href=\"x", u"href", u"x", 3, 9},                   // open quote: to the last unit
        {u"<a b=1 c=2", u"c", u"2", 7, 9},
    };
    for (const Case& c : cases) {
        KeyValueList pairs;
        rg_VarnixWeiZhiLei range;
        EXPECT_EQ(ParseTagAttributes(c.tag, pairs, c.wanted, range), c.value) << ToUtf8(c.tag);
        EXPECT_EQ(range.P10, c.first) << ToUtf8(c.tag);
        EXPECT_EQ(range.P11, c.last) << ToUtf8(c.tag);
    }
    KeyValueList pairs;
    rg_VarnixWeiZhiLei range;
    range.P10 = -1;
    EXPECT_EQ(ParseTagAttributes(u"<a href=x>", pairs, u"id", range), u"");
    EXPECT_EQ(range.P10, -1);
}

TEST(HtmlTag, EditingFormKeepsEveryAttributeAsWritten) {
    const std::pair<Text, std::vector<Attribute>> cases[] = {
        {u"<a href=\"x.htm\" title='A b'>", {{u"href", u"x.htm", 3, 14}, {u"title", u"A b", 16, 26}}},
        {u"<input disabled name=q>", {{u"disabled", u"", 7, 14}, {u"name", u"q", 16, 21}}},
        {u"<img src=a.png/>", {{u"src", u"a.png", 5, 14}}},
        {u"<a href=\"x>", {{u"href", u"x>", 3, 10}}},
        {u"<a x=\"1\"y=\"2\">", {{u"x", u"1", 3, 7}}},
        {u"<!-- note -->", {{u"note", u"", 5, 8}, {u"--", u"", 10, 11}}},
        {u"<A HREF=X\r\nid=\"\">", {{u"HREF", u"X", 3, 8}, {u"id", u"", 10, 15}}},  // extra blanks belong to the name
        {u"<br>", {}},
        // Blanks around "=" belong to the attribute, as in the matching form.
        {u"<img src = \"a.png\" alt = \"t\">", {{u"src", u"a.png", 5, 17}, {u"alt", u"t", 19, 27}}},
        {u"<a href  =x>", {{u"href", u"x", 3, 10}}},
        {u"<a href\r\n=\r\n'x' id=y>", {{u"href", u"x", 3, 14}, {u"id", u"y", 16, 19}}},
        {u"<input disabled name = q>", {{u"disabled", u"", 7, 14}, {u"name", u"q", 16, 23}}},
    };
    for (const auto& [tag, expected] : cases) EXPECT_EQ(Tokenize(tag), expected) << ToUtf8(tag);

    KeyValueList pairs;
    PositionList ranges;
    ranges.Add(rg_VarnixWeiZhiLei());
    TokenizeTagAttributes(u"<a b=c>", pairs, ranges);
    EXPECT_EQ(ranges.Count(), 2);  // ranges are appended to
}

TEST(HtmlTag, AttributeListsAndPairs) {
    struct Case {
        Text name, value;
        Pairs expected;
    } cases[] = {
        {u"Class", u"Nav  Top", {{u"class", u"nav"}, {u"class", u"top"}}},
        {u"Class", u"  ", {{u"class", u""}}},
        {u"", u"", {}},
        {u"", u"X", {{u"", u"x"}}},
        {u" id\u3000", u"a\tb", {{u"id", u"a\tb"}}},  // only spaces split words
    };
    for (const Case& c : cases) {
        KeyValueList pairs;
        ParseAttributeList(c.name, c.value, pairs);
        EXPECT_EQ(AsPairs(pairs), c.expected) << ToUtf8(c.name) << "=" << ToUtf8(c.value);
    }
    const rg_VarnixJianZhiLei kv = MakeKeyValue(u"\u3000 a\t", u"\u00a0b ");
    EXPECT_EQ(kv.Key, u"a");
    EXPECT_EQ(kv.Value, u"\u00a0b");  // U+00A0 is not trimmed here
}

TEST(HtmlTag, ReadsAndSetsOneAttribute) {
    const Text title = u"Title";
    const Text quoted = u"say \"hi\" <b>";
    struct Case {
        Text tag, name;
        const Text* value;
        Text expected;
    } cases[] = {
        {u"<img src=\"a.png\" ALT=x>", u"alt", nullptr, u"x"},
        {u"<img src=\"a.png\" ALT=x>", u"alt", &title, u"<img src=\"a.png\" alt=\"Title\">"},
        {u"<img src=\"a.png\"/>", u"alt", &title, u"<img alt=\"Title\" src=\"a.png\"/>"},
        {u"<IMG src=a>", u"alt", &title, u"<IMG alt=\"Title\" src=a>"},
        {u"<a href=\" x \">", u"href", nullptr, u"x"},
        {u"<a>", u"href", nullptr, u""},
        {u"<img src=\"a\">", u"title", &quoted, u"<img title=\"say &quot;hi&quot; &lt;b&gt;\" src=\"a\">"},
        {u"<img title=old>", u"title", &quoted, u"<img title=\"say &quot;hi&quot; &lt;b&gt;\">"},
        {u"plain text", u"alt", &title, u"plain text"},                  // no "<" + name to put it after
        {u"<a title='open>", u"title", &title, u"<a title=\"Title\">"},  // the ">" stays
        // Only the attribute's own name, "=" and value are replaced; valueless attributes stay.
        {u"<img loading src=a.png>", u"src", &title, u"<img loading src=\"Title\">"},
        {u"<input a disabled\r\n  name = q b=c>", u"name", &title,
         u"<input a disabled\r\n  name=\"Title\" b=c>"},
        // A valueless attribute takes the value where it stands.
        {u"<a download href=x>", u"download", &title, u"<a download=\"Title\" href=x>"},
        {u"<a href=x DOWNLOAD>", u"download", &title, u"<a href=x download=\"Title\">"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AccessHtmlAttribute(c.tag, c.name, c.value), c.expected) << ToUtf8(c.tag);

    // A tag with no place for the attribute says so and stays as it was.
    for (const Text& malformed : {Text(u"</< D>"), Text(u"plain text"), Text(u"<img/src=a.png>")}) {
        Text tag = malformed;
        EXPECT_FALSE(WriteHtmlAttribute(tag, u"src", title)) << ToUtf8(malformed);
        EXPECT_EQ(tag, malformed);
    }
    Text tag = u"<img loading src=a.png>";
    EXPECT_TRUE(WriteHtmlAttribute(tag, u"alt", title));
    EXPECT_EQ(tag, u"<img alt=\"Title\" loading src=a.png>");
}

// Tags made from random pieces (fixed seeds): a written attribute reads back with its value, is
// there once, and every other attribute stays as it was, in its order.
TEST(HtmlTag, WrittenAttributesReadBackOnRandomTags) {
    const Text names[] = {u"download", u"href", u"alt", u"TITLE", u"data-x", u"hidden"};
    const Text forms[] = {u"", u"=bare", u"=\"dq v\"", u"='sq v'", u" = spaced", u"=\"\""};
    const Text ends[] = {u">", u" >", u" />", u"\r\n>"};
    for (uint32_t seed = 1; seed <= 400; ++seed) {
        std::mt19937 random(seed);
        auto pick = [&](size_t count) { return size_t(random() % count); };
        Text tag = std::vector<Text>{u"<a", u"<img", u"<INPUT"}[pick(3)];
        std::vector<Text> used;
        for (size_t n = pick(5); n > 0; --n) {
            const Text& name = names[pick(std::size(names))];
            if (std::any_of(used.begin(), used.end(), [&](const Text& u) { return TextEquals(u, name, true); }))
                continue;
            used.push_back(name);
            tag += Text(1 + pick(2), u' ') + name + forms[pick(std::size(forms))];
        }
        tag += ends[pick(std::size(ends))];
        const Text name = AsciiLowerText(names[pick(std::size(names))]);
        const Text value = u"v" + IntToText(int32_t(seed));
        Text written = tag;
        ASSERT_TRUE(WriteHtmlAttribute(written, name, value)) << ToUtf8(tag);
        SCOPED_TRACE(ToUtf8(tag) + "  ->  " + ToUtf8(written));
        EXPECT_EQ(AccessHtmlAttribute(written, name, nullptr), value);
        // Only the attribute's own text changed: the rest of the tag is there before and after it.
        const Text attribute = name + u"=\"" + value + u"\"";
        const size_t at = written.find(attribute);
        ASSERT_NE(at, Text::npos);
        const TextView before = TextView(written).substr(0, at), after = TextView(written).substr(at + attribute.size());
        // Put after the tag's name, the attribute brings its own blank.
        const TextView kept = TextStartsWith(tag, before) ? before : before.substr(0, before.size() - 1);
        EXPECT_TRUE(TextStartsWith(tag, kept));
        EXPECT_TRUE(tag.size() >= after.size() && TextView(tag).substr(tag.size() - after.size()) == after);
        EXPECT_LE(kept.size() + after.size(), tag.size() + 1);
        int named = 0;
        for (const Attribute& a : Tokenize(written)) named += TextEquals(a.name, name, true);
        EXPECT_EQ(named, 1);
        // Each attribute kept alone still reads back whole, and removed it leaves the others.
        const std::vector<Attribute> attributes = Tokenize(written);
        for (const Attribute& a : attributes) {
            Text alone = written, without = written;
            RemoveTagAttributes(alone, u"", a.name);
            EXPECT_EQ(AccessHtmlAttribute(alone, a.name, nullptr), AccessHtmlAttribute(written, a.name, nullptr))
                << ToUtf8(alone);
            EXPECT_EQ(Tokenize(alone).size(), 1u) << ToUtf8(alone);
            RemoveTagAttributes(without, a.name, u"");
            EXPECT_EQ(Tokenize(without).size(), attributes.size() - 1) << ToUtf8(without);
        }
    }
}

TEST(HtmlTag, RemovesAttributesByRemoveOrKeepList) {
    const Text a = u"<a href=\"x\" style=\"c\" id=y>";
    struct Case {
        Text tag, removeList, keepList, expected;
    } cases[] = {
        {a, u"style", u"", u"<a href=\"x\" id=y>"},
        {a, u"", u"href", u"<a href=\"x\">"},
        {a, u"", u"", u"<a>"},
        {a, u"STYLE", u"", a},  // names compare with their case
        {a, u"id", u"href", u"<a href=\"x\" style=\"c\">"},  // the remove list wins
        {a, u" href | id ", u"", u"<a style=\"c\">"},
        {u"<img src=a.png/>", u"", u"", u"<img>"},  // the "/" goes with the bare value
        {u"<div class=\"a\" id=b style='c'>", u"class|style", u"", u"<div id=b>"},
        {u"<img src=x alt=y>", u"", u"src", u"<img src=x>"},
        {u"<input disabled name=q>", u"disabled", u"", u"<input name=q>"},
        {u"<br>", u"", u"", u"<br>"},
        {u"<a href=x title='y\">", u"", u"", u"<a>"},  // an open quote takes everything but the ">"
        // Blanks around "=" go with the attribute, kept or removed.
        {u"<img src = \"a.png\" alt = \"t\">", u"", u"src", u"<img src = \"a.png\">"},
        {u"<img src = \"a.png\" alt = \"t\">", u"alt", u"", u"<img src = \"a.png\">"},
        {u"<img src = \"a.png\" alt = \"t\">", u"src", u"", u"<img alt = \"t\">"},
        {u"<a href =x id= y>", u"", u"", u"<a>"},
    };
    for (const Case& c : cases) {
        Text tag = c.tag;
        RemoveTagAttributes(tag, c.removeList, c.keepList);
        EXPECT_EQ(tag, c.expected) << ToUtf8(c.tag) << " remove " << ToUtf8(c.removeList);
    }
}

// A tab, form feed, CR or LF inside a tag separates its name and attributes as a space does; each
// tag is read by every form (name, matching form, one attribute, editing form, removal).
TEST(HtmlTag, EveryHtmlBlankSeparatesAsASpaceDoes) {
    struct Case {
        Text tag;
        Pairs matching;
        std::vector<Attribute> editing;
        Text withoutAlt;
    } cases[] = {
        {u"<img\tsrc=\"a.png\"\talt=\"t\">", {{u"src", u"a.png"}, {u"alt", u"t"}},
         {{u"src", u"a.png", 5, 15}, {u"alt", u"t", 17, 23}}, u"<img\tsrc=\"a.png\">"},
        {u"<img src=\"a.png\"\talt=\"t\">", {{u"src", u"a.png"}, {u"alt", u"t"}},
         {{u"src", u"a.png", 5, 15}, {u"alt", u"t", 17, 23}}, u"<img src=\"a.png\">"},
        {u"<img src\t=\t\"a.png\">", {{u"src", u"a.png"}}, {{u"src", u"a.png", 5, 17}}, u"<img src\t=\t\"a.png\">"},
        {u"<img\fsrc=a.png\falt=t>", {{u"src", u"a.png"}, {u"alt", u"t"}},
         {{u"src", u"a.png", 5, 13}, {u"alt", u"t", 15, 19}}, u"<img\fsrc=a.png>"},
        {u"<img\r\nsrc=\"a.png\"\ralt=\"t\"\n>", {{u"src", u"a.png"}, {u"alt", u"t"}},
         {{u"src", u"a.png", 5, 16}, {u"alt", u"t", 18, 24}}, u"<img\r\nsrc=\"a.png\"\n>"},
        {u"<img \t src \f= \n'a.png' \t alt\t=t\f>", {{u"src", u"a.png"}, {u"alt", u"t"}},
         {{u"src", u"a.png", 5, 21}, {u"alt", u"t", 23, 30}}, u"<img \t src \f= \n'a.png'\f>"},
        // Blanks inside a quoted value split it into words in the matching form only.
        {u"<p\tclass=\"nav\ttop\">", {{u"class", u"nav"}, {u"class", u"top"}}, {{u"class", u"nav top", 3, 17}},
         u"<p\tclass=\"nav\ttop\">"},
    };
    for (const Case& c : cases) {
        const std::string shown = ToUtf8(c.tag);
        EXPECT_EQ(GetTagName(c.tag), c.tag[1] == u'p' ? u"p" : u"img") << shown;
        KeyValueList pairs;
        rg_VarnixWeiZhiLei range;
        ParseTagAttributes(c.tag, pairs, {}, range);
        EXPECT_EQ(AsPairs(pairs), c.matching) << shown;
        EXPECT_EQ(Tokenize(c.tag), c.editing) << shown;
        if (c.tag[1] == u'p') continue;
        EXPECT_EQ(AccessHtmlAttribute(c.tag, u"src", nullptr), u"a.png") << shown;
        EXPECT_EQ(AccessHtmlAttribute(c.tag, u"alt", nullptr), c.matching.size() > 1 ? u"t" : u"") << shown;
        Text tag = c.tag;
        RemoveTagAttributes(tag, u"alt", u"");
        EXPECT_EQ(tag, c.withoutAlt) << shown;
        // A written attribute replaces the one that is there, read back through the same blanks.
        const Text fresh = u"b.png";
        const Text written = AccessHtmlAttribute(c.tag, u"src", &fresh);
        EXPECT_EQ(AccessHtmlAttribute(written, u"src", nullptr), u"b.png") << shown;
        EXPECT_EQ(written.find(u"a.png"), Text::npos) << shown;
    }
}

TEST(HtmlTag, RecordsCompareAndStreamByValue) {
    rg_VarnixWeiZhiLei r;
    EXPECT_EQ(r.P1, 1);
    r.P9 = 3;
    r.P10 = 10;
    r.P11 = -2;
    BinaryStream out;
    ASSERT_TRUE(r.WriteTo(out));
    ASSERT_EQ(out.Buffer().size(), 44u);
    EXPECT_EQ(out.Buffer().substr(32, 12), ByteBuffer("\3\0\0\0\x0a\0\0\0\xfe\xff\xff\xff", 12));
    rg_VarnixWeiZhiLei back;
    BinaryStream in(out.Buffer());
    ASSERT_TRUE(back.ReadFrom(in));
    EXPECT_TRUE(back.Equals(r));

    const rg_VarnixJianZhiLei kv = MakeKeyValue(u"k", u"v");
    EXPECT_TRUE(kv.Equals(MakeKeyValue(u" k", u"v ")));
    EXPECT_FALSE(kv.Equals(MakeKeyValue(u"k", u"w")));
}

}  // namespace
