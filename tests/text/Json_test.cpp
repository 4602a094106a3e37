#include "text/Json.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>

#include "base/core/BinaryStream.h"
#include "base/core/Files.h"

namespace {

Text Doc(rg_VarnixJSONLei& doc, std::string_view source) {
    Text text = ToText(source);
    doc.LoadText(text);
    return doc.GetTextAtPath(u"");
}

// Path queries on documents, with the text each gives (nullopt: no node).
struct PathCase {
    const char* source;
    const char* path;
    std::optional<const char*> text;
};

TEST(Json, PathQueriesGiveTheTextOfTheNodeFound) {
    const PathCase cases[] = {
        {"{'a':1,'b':[1,2],'c':{'d':'x'}}", "", "{'a':1, 'b':[1, 2], 'c':{'d':'x'}}"},
        {"{'a':1,'b':[1,2],'c':{'d':'x'}}", "b[1]", "2"},
        {"{'a':1,'b':[1,2],'c':{'d':'x'}}", "b.[1]", "2"},
        {"{'a':1,'b':[1,2],'c':{'d':'x'}}", "c.d", "x"},
        {"{'a':1,'b':[1,2],'c':{'d':'x'}}", "b", "[1, 2]"},
        {"{'a':1,'b':[1,2],'c':{'d':'x'}}", "c.d.e", std::nullopt},
        {"{a:1, 'b':'two', c : [ 1 , , 3, ], }", "", "{a:1, 'b':'two', c:[1, 3]}"},
        {"{a:1, 'b':'two', c : [ 1 , , 3, ], }", "b", "two"},
        {"{a:1, 'b':'two', c : [ 1 , , 3, ], }", "c[1]", "3"},
        {"{a:1, 'b':'two', c : [ 1 , , 3, ], }", "a", "1"},
        {"{'k':'one','k':'two'}", "k", "one"},
        {"{'k':'one','k':'two'}", "k->1", "two"},
        {"{'k':'one','k':'two'}", "k->2", std::nullopt},
        {"{'k':'one','k':'two'}", "k -> 1", std::nullopt},  // looks for the key "k "
        {"[{'n':'A'},{'n':'B'}]", "[1].n", "B"},
        {"[{'n':'A'},{'n':'B'}]", ".n", "A"},  // the empty component picks the first element
        {"[{'n':'A'},{'n':'B'}]", "->1.n", "B"},
        {"{'e.f':'y'}", "e#46#f", "y"},
        {"{'e.f':'y'}", "e.f", std::nullopt},
        {"{'b':[1,2]}", "b[5]", std::nullopt},
        {"{'b':[1,2]}", "b[-1]", std::nullopt},
        {"{'b':[1,2]}", "b[x]", "1"},
        {"{'b':[1,2]}", "//.b", "[1, 2]"},
        {"{'b':[1,2]}", "//b", std::nullopt},
        {"{'b':[1,2]}", "//b.[0]", "1"},         // a leading "//" prefix comes off the first component
        {"{\"Name\":1}", "name", std::nullopt},  // keys compare case-sensitively
        {"{\" pad \":1}", "pad", "1"},           // a quoted key is compared trimmed
        {"xx {'a':1} {'b':2}", "", "{'a':1, 'b':2}"},
        {"xx {'a':1} {'b':2}", "b", "2"},
        {"}}]] {'a':1}", "a", "1"},  // stray closing brackets before the data
        {"{'a':1", "", "{}"},        // unclosed: the pending member is dropped
        {"[1,2}", "", "[1, 2]"},
        {"{'s':'  sp  '}", "s", "sp"},
        {"{'s':'  sp  '}", "", "{'s':'  sp  '}"},
        {"{'k':'v\\'q'}", "k", "v\\'q"},  // the escaped quote does not end the string
        {"{'e': ,'f':}", "", "{'e': }"},  // written so that it reads back as a member
        {"{a:b:c}", "", "{:c}"},            // a second colon drops the bare key with the text before it
        {"{\"a\":\"b\"c\"}", "a", "b\"c"},  // a further quote of the same kind closes the string again
        {"[\"x\", \"y\"]", "[1]", "y"},
        // Numbers, escapes and broken strings keep their source text.
        {"{\"n\":-1.5e+10,\"big\":123456789012345678901234567890}", "n", "-1.5e+10"},
        {"{\"n\":-1.5e+10,\"big\":123456789012345678901234567890}", "big", "123456789012345678901234567890"},
        {"{\"e\":\"\\uD83D\\uDE00\",\"l\":\"\\uD800x\"}", "e", "\\uD83D\\uDE00"},
        {"{\"e\":\"\\uD83D\\uDE00\",\"l\":\"\\uD800x\"}", "l", "\\uD800x"},
        {"{\"a\":1,\"b\":\"open", "a", "1"},
        {"{\"a\":1,\"b\":\"open", "b", std::nullopt},
        {"{\"a\":1,\"b\":\"open", "", "{\"a\":1}"},
        {"{\"a\":[1,{\"b\":", "", "{\"a\":[1, {}]}"},
        {"{\"a\":\"x\\\\\",\"b\":2}", "b", "2"},  // an escaped backslash does not hide the quote
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(std::string(c.source) + "  @  " + c.path);
        rg_VarnixJSONLei doc;
        Text source = ToText(c.source);
        doc.LoadText(source);
        IntPtrBox box{12345};
        const Text text = doc.GetTextAtPath(ToText(c.path), &box);
        if (c.text) {
            EXPECT_EQ(ToUtf8(text), *c.text);
            EXPECT_NE(box.value, 0);
        } else {
            EXPECT_EQ(text, u"");
            EXPECT_EQ(box.value, 0);
            EXPECT_TRUE(doc.GetNodeAtPath(ToText(c.path)).IsNull());
            EXPECT_EQ(doc.FindNodeAtPath(ToText(c.path)), nullptr);
        }
    }
}

// What the reader keeps, the writer writes so that it reads back the same: the written text of a
// malformed document reads as the same tree and is written again unchanged.
TEST(Json, WrittenTextReadsBackAsTheSameTree) {
    rg_VarnixJSONLei doc;
    EXPECT_EQ(Doc(doc, "{\"b\": ,\"c\":1}"), u"{\"b\": , \"c\":1}");  // the empty value stays a member
    EXPECT_EQ(doc.GetNodeAtPath(u"b").IsNull(), false);
    // A missing comma: the string is a's value and no part of the next key.
    EXPECT_EQ(Doc(doc, "{\"a\": z\"b\": [1, 2]}"), u"{\"a\":\"b\", :[1, 2]}");
    EXPECT_EQ(Doc(doc, "[k:1, 2]"), u"[k:1, 2]");  // an array member keeps its key

    const char* malformed[] = {
        "{\"b\": ,\"c\":1}",
        "{\"a\": z\"b\": [1, 2]}",
        "{'x' 'y': 1}",
        "[k: ,1]",
        "[: ,1]",
        "{1, [2], 'q'}",
        "{'a':'b'c', d}",
        "{a\\:b: 1}",
        "xx {'a':1} [2]",
        "{'e': , 'f':}",
        "{\"a\":\"x\\\"y\" junk, :}",
        "[{'n':}, {:'m'}]",
        "{a: b: c}",
        "{'a' : \"b' : 'c\"}",
        "{,,:,}",
        "{'k' 'v' 'w': [x: ], z}",
    };
    for (const char* source : malformed) {
        rg_VarnixJSONLei first, second;
        const Text written = Doc(first, source);
        EXPECT_EQ(Doc(second, ToUtf8(written)), written) << source;
        EXPECT_EQ(second.Root.Dump(), first.Root.Dump()) << source << " -> " << ToUtf8(written);
    }
}

// The same over documents made of random pieces (fixed seeds): brackets, separators, quotes of both
// kinds, escapes, words and blanks in any order.
TEST(Json, RandomDocumentsReadBackAsTheSameTree) {
    const char* pieces[] = {"{", "}", "[", "]", ":", ",", "\"", "'", "\\", "a", "1", " ", "\n", "\u3000",
                            "k\"", "'v'", "\"w\"", "\\'", "x\\"};
    for (uint32_t seed = 1; seed <= 3000; ++seed) {
        std::mt19937 random(seed);
        std::string source = random() % 2 ? "{" : "[";
        for (size_t n = 2 + random() % 20; n > 0; --n) source += pieces[random() % std::size(pieces)];
        rg_VarnixJSONLei first, second;
        const Text written = Doc(first, source);
        const Text again = Doc(second, ToUtf8(written));
        EXPECT_EQ(again, written) << source;
        EXPECT_EQ(second.Root.Dump(), first.Root.Dump()) << source << " -> " << ToUtf8(written);
    }
}

TEST(Json, LoadGivesTypesDepthsKeysAndLinks) {
    rg_VarnixJSONLei doc;
    Text text = u"{'a':1, \"b\":\"s\", c:{'d':[x]}}";
    EXPECT_EQ(doc.LoadText(text), rg_VarnixJSONJieDian::kObject);
    EXPECT_EQ(doc.Root.Key, u"JSON");
    EXPECT_TRUE(doc.Source.empty());
    EXPECT_EQ(doc.SourceLength, int64_t(text.size()));

    const rg_VarnixJSONJieDian& a = doc.GetNodeAtPath(u"a");
    EXPECT_EQ(a.Type, rg_VarnixJSONJieDian::kBare);
    EXPECT_EQ(a.Key, u"'a'");
    EXPECT_EQ(a.Value, u"1");
    const rg_VarnixJSONJieDian& b = doc.GetNodeAtPath(u"b");
    EXPECT_EQ(b.Type, rg_VarnixJSONJieDian::kQuoted);
    EXPECT_EQ(b.Key, u"\"b\"");
    EXPECT_EQ(b.Value, u"\"s\"");
    const rg_VarnixJSONJieDian& c = doc.GetNodeAtPath(u"c");
    EXPECT_EQ(c.Key, u"c");
    EXPECT_EQ(c.Depth, 1);
    EXPECT_EQ(doc.GetNodeAtPath(u"c.d").Depth, 2);
    EXPECT_EQ(doc.GetNodeAtPath(u"c.d").Type, rg_VarnixJSONJieDian::kArray);
    EXPECT_EQ(doc.GetNodeAtPath(u"c.d[0]").Depth, 0);
    EXPECT_EQ(doc.GetNodeAtPath(u"c.d[0]").Parent, &doc.GetNodeAtPath(u"c.d"));
    EXPECT_EQ(c.Parent, &doc.Root);

    // Empty text and "-1".
    Text empty;
    EXPECT_EQ(doc.LoadText(empty), rg_VarnixJSONJieDian::kObject);
    EXPECT_EQ(empty, u"{}");
    Text minusOne = u"-1";
    EXPECT_EQ(doc.LoadText(minusOne), 0);
    EXPECT_EQ(doc.Root.ChildCount(), 0);
    EXPECT_EQ(doc.Root.Key, u"JSON");
    Text plain = u"no brackets at all";
    EXPECT_EQ(doc.LoadText(plain), 0);

    EXPECT_EQ(doc.GetClassInfo().name, "rg_VarnixJSON_package::rg_VarnixJSONLei");
    EXPECT_EQ(rg_VarnixJSONJieDian().GetClassInfo().name, "rg_VarnixJSON_package::rg_VarnixJSONJieDian");
    EXPECT_EQ(rg_VarnixJSONKanTao().GetClassInfo().name, "rg_VarnixJSON_package::rg_VarnixJSONKanTao");
}

TEST(Json, SplitPathMakesIndexesTheirOwnComponents) {
    const std::pair<const char*, std::vector<const char*>> cases[] = {
        {"a[0][1]", {"a", "[0]", "[1]"}},
        {"[2].x", {"[2]", "x"}},
        {"a\\[0]", {"a\\[0]"}},
        {" a . b ", {"a", "b"}},
        {"a.", {"a", ""}},
        {"e#46#f.g", {"e.f", "g"}},
        {"//.b", {"b"}},
        {"//x.b", {"x", "b"}},
        {"//b", {"//b"}},
        {"", {}},
    };
    for (const auto& [path, expected] : cases) {
        TextList components;
        rg_VarnixJSONLei::SplitPath(ToText(path), components);
        std::vector<std::string> got;
        for (const Text& c : components) got.push_back(ToUtf8(c));
        EXPECT_EQ(got, std::vector<std::string>(expected.begin(), expected.end())) << path;
    }
}

TEST(Json, CurrentNodeAndBasePathAnchorRelativePaths) {
    rg_VarnixJSONLei doc;
    Doc(doc, "{'a':1,'b':[1,2],'c':{'d':'x'}}");
    doc.CurrentNode = doc.FindNodeAtPath(u"b");
    EXPECT_EQ(doc.GetTextAtPath(u"[0]"), u"1");
    EXPECT_EQ(doc.GetTextAtPath(u""), u"[1, 2]");

    // A copy resolves against its own tree, at the same place.
    rg_VarnixJSONLei copy = doc;
    ASSERT_NE(copy.CurrentNode, nullptr);
    EXPECT_NE(copy.CurrentNode, doc.CurrentNode);
    EXPECT_EQ(copy.GetTextAtPath(u"[1]"), u"2");
    copy.DeleteAtPath(u"[0]");
    EXPECT_EQ(copy.GetTextAtPath(u""), u"[2]");
    EXPECT_EQ(doc.GetTextAtPath(u""), u"[1, 2]");
    auto clone = doc.CloneAs();
    EXPECT_EQ(clone->GetTextAtPath(u"[1]"), u"2");

    doc.CurrentNode = nullptr;
    doc.BasePath = u"c";
    EXPECT_EQ(doc.GetTextAtPath(u"d"), u"x");
    Text again = u"{'z':0}";
    doc.LoadText(again);
    EXPECT_EQ(doc.BasePath, u"");
    EXPECT_EQ(doc.CurrentNode, nullptr);
}

TEST(Json, DeleteAtPathRemovesTheNodeFromItsContainer) {
    rg_VarnixJSONLei doc;
    Doc(doc, "{'a':1,'b':[1,2],'c':{'d':'x'}}");
    rg_VarnixJSONJieDian* b = doc.FindNodeAtPath(u"b");
    EXPECT_EQ(doc.DeleteAtPath(u"b[0]"), reinterpret_cast<intptr_t>(b));
    EXPECT_EQ(doc.GetTextAtPath(u""), u"{'a':1, 'b':[2], 'c':{'d':'x'}}");

    // A missing path removes nothing and leaves the shared null node flagged.
    EXPECT_EQ(doc.DeleteAtPath(u"nothing.here"), 0);
    EXPECT_TRUE(JsonNullNode().IsNull());

    EXPECT_EQ(doc.DeleteAtPath(u""), -1);
    EXPECT_EQ(doc.GetTextAtPath(u""), u"{}");
}

TEST(Json, RemovalKeepsTheCurrentNodeValid) {
    rg_VarnixJSONLei doc;
    Doc(doc, "{'a':{'b':{'c':1}},'x':2}");
    // Paths resolve from the current node, so they remove only what lies below it.
    doc.CurrentNode = doc.FindNodeAtPath(u"a");
    EXPECT_EQ(doc.GetTextAtPath(u"b.c"), u"1");
    EXPECT_NE(doc.DeleteAtPath(u"b"), 0);
    EXPECT_EQ(doc.GetTextAtPath(u""), u"{}");
    // The empty path empties the root, the current node with it: the link is cleared, not left dangling.
    EXPECT_EQ(doc.DeleteAtPath(u""), -1);
    EXPECT_EQ(doc.CurrentNode, nullptr);
    EXPECT_EQ(doc.GetTextAtPath(u""), u"{}");
}

TEST(Json, NullNodeIsSharedAndFlagged) {
    rg_VarnixJSONLei doc;
    Doc(doc, "{'a':1}");
    rg_VarnixJSONJieDian& none = doc.GetNodeAtPath(u"zz");
    EXPECT_EQ(&none, &JsonNullNode());
    EXPECT_TRUE(none.IsNull());
    // Someone clears the flag; the next hand-out resets the node and flags it again.
    none.flags = 0;
    none.Key = u"junk";
    rg_VarnixJSONJieDian& again = doc.Root.GetChild(u"missing");
    EXPECT_TRUE(again.IsNull());
    EXPECT_EQ(again.Key, u"");
    // A free node detached from nothing is reset.
    rg_VarnixJSONJieDian free;
    free.Key = u"k";
    EXPECT_EQ(free.DetachFromParent(), nullptr);
    EXPECT_EQ(free.Key, u"");
}

TEST(Json, StreamFormRoundTripsAndRelinksParents) {
    rg_VarnixJSONLei doc;
    Doc(doc, "{'a':[1,{'b':'x'}],'c':2}");
    doc.BasePath = u"a";
    BinaryStream out;
    ASSERT_TRUE(doc.WriteTo(out));
    BinaryStream in(out.Buffer());
    rg_VarnixJSONLei read;
    ASSERT_TRUE(read.ReadFrom(in));
    EXPECT_EQ(read.BasePath, u"a");
    read.BasePath.clear();
    EXPECT_EQ(read.GetTextAtPath(u""), u"{'a':[1, {'b':'x'}], 'c':2}");
    EXPECT_EQ(read.GetNodeAtPath(u"a[1].b").Parent, read.FindNodeAtPath(u"a[1]"));
    EXPECT_NE(read.DeleteAtPath(u"a[1]"), 0);
    EXPECT_EQ(read.GetTextAtPath(u""), u"{'a':[1], 'c':2}");
}

TEST(Json, DeepNestingIsSkippedBeyondTheBound) {
    // A million "[" parse without exhausting the stack; the document stays usable.
    rg_VarnixJSONLei doc;
    Text deep(1000000, u'[');
    EXPECT_EQ(doc.LoadText(deep), rg_VarnixJSONJieDian::kArray);

    const int levels = rg_VarnixJSON_package::kMaxJsonDepth + 500;
    std::string nested = "{\"a\":" + std::string(levels, '[') + "1" + std::string(levels, ']') + ",\"b\":2}";
    Text text = ToText(nested);
    doc.LoadText(text);
    EXPECT_EQ(doc.GetTextAtPath(u"b"), u"2");
    // The containers down to the bound are there; the deeper ones are skipped, string tricks included.
    Text path = u"a";
    for (int i = 1; i < rg_VarnixJSON_package::kMaxJsonDepth; ++i) path += u"[0]";
    ASSERT_NE(doc.FindNodeAtPath(path), nullptr);
    EXPECT_EQ(doc.FindNodeAtPath(path)->Depth, rg_VarnixJSON_package::kMaxJsonDepth);
    EXPECT_EQ(doc.FindNodeAtPath(path)->ChildCount(), 0);

    std::string tricky =
        "{\"a\":" + std::string(levels, '[') + "\"]]]\\\"]\", '}'" + std::string(levels, ']') + ",\"b\":3}";
    text = ToText(tricky);
    doc.LoadText(text);
    EXPECT_EQ(doc.GetTextAtPath(u"b"), u"3");
    rg_VarnixJSONLei copy = doc;  // copying and destroying the bounded tree recurse safely
    EXPECT_EQ(copy.GetTextAtPath(u"b"), u"3");
}

// Drops the containers below depth `keep` (what a depth bound of `keep` skips).
void DropDeeperContainers(rg_VarnixJSONJieDian& node, int32_t keep) {
    for (int32_t i = node.ChildCount() - 1; i >= 0; --i) {
        rg_VarnixJSONJieDian& child = *node.ChildAt(i);
        if (child.IsContainer() && child.Depth > keep)
            child.DetachFromParent();
        else
            DropDeeperContainers(child, keep);
    }
}

TEST(Json, SkippingADeepContainerEndsWhereParsingItWould) {
    // Random texts of brackets, quotes, backslashes and separators: with a bound of 1, the tree equals
    // the unbounded one without its containers below depth 1, so the skip stopped where the parse did.
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) { return ((seed = seed * 1664525u + 1013904223u) >> 8) % n; };
    const char16_t alphabet[] = u"{}[]\"'\\:,a1 ";
    for (int round = 0; round < 20000; ++round) {
        Text text = u"{";
        const uint32_t length = next(40);
        for (uint32_t i = 0; i < length; ++i) text += alphabet[next(12)];
        rg_VarnixJSONLei full, bounded;
        Text a = text, b = text;
        full.LoadText(a);
        rg_VarnixJSON_package::SetJsonDepthLimitForTests(1);
        bounded.LoadText(b);
        rg_VarnixJSON_package::SetJsonDepthLimitForTests(0);
        DropDeeperContainers(full.Root, 1);
        ASSERT_EQ(ToUtf8(full.GetTextAtPath(u"")), ToUtf8(bounded.GetTextAtPath(u""))) << ToUtf8(text);
    }
}

// ---- JSON files installed by Debian packages -------------------------------------------------------

// A strict reader of standard JSON that keeps every key and scalar as written, as a reference.
// (Members are a struct of their own, not a pair: clang refuses a pair of a type not complete yet
// with this standard library.)
struct RefMember;
struct RefValue {
    char kind = 0;                   // 'o' object, 'a' array, 's' string, 'b' bare scalar
    Text raw;                        // scalars: the source text (strings with their quotes)
    std::vector<RefMember> members;  // objects: raw key (without quotes); arrays: empty keys
};
struct RefMember {
    Text key;
    RefValue value;
};

class StrictReader {
  public:
    explicit StrictReader(const Text& t) : s_(t) {}
    bool Read(RefValue& v) {
        Blank();
        if (!Value(v, 0)) return false;
        Blank();
        return p_ == s_.size();
    }

  private:
    void Blank() {
        while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t' || s_[p_] == '\n' || s_[p_] == '\r')) ++p_;
    }
    bool String(Text& raw) {
        const size_t start = p_++;
        while (p_ < s_.size() && s_[p_] != '"') {
            if (s_[p_] < 0x20) return false;
            p_ += s_[p_] == '\\' ? 2 : 1;
        }
        if (p_ >= s_.size()) return false;
        raw = s_.substr(start, ++p_ - start);
        return true;
    }
    bool Value(RefValue& v, int depth) {
        if (p_ >= s_.size() || depth > 200) return false;
        const char16_t c = s_[p_];
        if (c == '{' || c == '[') {
            v.kind = c == '{' ? 'o' : 'a';
            ++p_;
            Blank();
            if (p_ < s_.size() && s_[p_] == (c == '{' ? '}' : ']')) return ++p_, true;
            for (;;) {
                Blank();
                Text key;
                if (c == '{') {
                    if (p_ >= s_.size() || s_[p_] != '"' || !String(key)) return false;
                    key = key.substr(1, key.size() - 2);
                    Blank();
                    if (p_ >= s_.size() || s_[p_++] != ':') return false;
                    Blank();
                }
                RefValue child;
                if (!Value(child, depth + 1)) return false;
                v.members.push_back({std::move(key), std::move(child)});
                Blank();
                if (p_ >= s_.size()) return false;
                if (s_[p_] == ',') {
                    ++p_;
                    continue;
                }
                if (s_[p_] != (c == '{' ? '}' : ']')) return false;
                ++p_;
                return true;
            }
        }
        if (c == '"') {
            v.kind = 's';
            return String(v.raw);
        }
        const size_t start = p_;
        while (p_ < s_.size() &&
               (std::isalnum(int(s_[p_])) || s_[p_] == '-' || s_[p_] == '+' || s_[p_] == '.'))
            ++p_;
        if (p_ == start) return false;
        v.kind = 'b';
        v.raw = s_.substr(start, p_ - start);
        return true;
    }
    const Text& s_;
    size_t p_ = 0;
};

// The compact form the document writes: keys and values as stored, ", " between members.
void RefCompact(const RefValue& v, Text& out) {
    out += v.kind == 'o' ? u'{' : u'[';
    for (size_t i = 0; i < v.members.size(); ++i) {
        if (i) out += u", ";
        const auto& [key, child] = v.members[i];
        if (v.kind == 'o') out += u"\"" + key + u"\":";
        if (child.kind == 'o' || child.kind == 'a')
            RefCompact(child, out);
        else
            out += child.raw;
    }
    out += v.kind == 'o' ? u'}' : u']';
}

// The text a scalar gives: a string without its quotes and the blanks inside them.
Text UnquoteJsonValueForTest(const RefValue& v) {
    if (v.kind != 's') return v.raw;
    Text inner = v.raw.substr(1, v.raw.size() - 2);
    while (!inner.empty() && (inner.back() <= 0x20 || inner.back() == 0x3000)) inner.pop_back();
    size_t a = 0;
    while (a < inner.size() && (inner[a] <= 0x20 || inner[a] == 0x3000)) ++a;
    return inner.substr(a);
}

// What kinds of content a document holds, to show that the files differ in shape.
void CollectShapes(const RefValue& v, int depth, std::set<std::string>& shapes) {
    if (depth >= 5) shapes.insert("nested 5 deep");
    if (v.kind == 'o' || v.kind == 'a') {
        if (v.members.empty()) shapes.insert("empty container");
        if (v.members.size() > 1000) shapes.insert("over 1000 members");
        for (const auto& [key, child] : v.members) CollectShapes(child, depth + 1, shapes);
        return;
    }
    if (v.raw.find(u"\\u") != Text::npos) shapes.insert("\\u escapes");
    if (std::any_of(v.raw.begin(), v.raw.end(), [](char16_t c) { return c >= 0x80; }))
        shapes.insert("non-ASCII text");
    if (v.kind == 'b' && v.raw.find_first_of(u".eE") != Text::npos && v.raw[0] != u't' && v.raw[0] != u'f')
        shapes.insert("fractional number");
    if (v.raw == u"true" || v.raw == u"false" || v.raw == u"null") shapes.insert("literal");
}

bool Addressable(const Text& key) {
    return !key.empty() && key.find_first_of(u"[]") == Text::npos && key.find(u"->") == Text::npos &&
           key.find(u"#46#") == Text::npos && key.front() > 0x20 && key.back() > 0x20 &&
           key.front() != 0x3000 && key.back() != 0x3000 && key.rfind(u"//", 0) != 0;
}

struct WildStats {
    int64_t queries = 0, skippedKeys = 0;
};

// Checks every node the reference holds (up to a budget per file) by its path.
void CheckPaths(rg_VarnixJSONLei& doc, const RefValue& v, const Text& path, WildStats& stats, int64_t& budget,
                const std::string& file) {
    std::map<Text, int> seen;  // occurrences of each key so far, for "key->n"
    for (size_t i = 0; i < v.members.size() && budget > 0; ++i) {
        const auto& [key, child] = v.members[i];
        Text component;
        if (v.kind == 'a') {
            component = u"[" + IntToText(int64_t(i)) + u"]";
        } else {
            if (!Addressable(key)) {
                ++stats.skippedKeys;
                continue;
            }
            component = key;
            TextReplace(component, u".", u"#46#");
            const int n = seen[key]++;
            if (n > 0) component += u"->" + IntToText(n);
        }
        const Text childPath = path.empty() ? component : path + u"." + component;
        rg_VarnixJSONJieDian* node = doc.FindNodeAtPath(childPath);
        --budget;
        ++stats.queries;
        ASSERT_NE(node, nullptr) << file << " @ " << ToUtf8(childPath);
        if (child.kind == 'o' || child.kind == 'a') {
            ASSERT_EQ(node->Type, child.kind == 'o' ? 2 : 3) << file << " @ " << ToUtf8(childPath);
            ASSERT_EQ(node->ChildCount(), int32_t(child.members.size()))
                << file << " @ " << ToUtf8(childPath);
            CheckPaths(doc, child, childPath, stats, budget, file);
        } else {
            ASSERT_EQ(node->Type, child.kind == 's' ? 1 : 0) << file << " @ " << ToUtf8(childPath);
            ASSERT_EQ(doc.GetTextAtPath(childPath), UnquoteJsonValueForTest(child))
                << file << " @ " << ToUtf8(childPath);
        }
    }
}

TEST(Json, InstalledJsonFilesReadAsAStrictReaderReadsThem) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator("/usr/share",
                                                    fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        if (it->is_regular_file(ec) && it->path().extension() == ".json" && it->file_size(ec) < 4'000'000)
            files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    // At most eight files of one folder, so the shapes vary.
    std::map<fs::path, int> perFolder;
    int parsed = 0;
    WildStats stats;
    std::set<std::string> shapes;
    for (const fs::path& file : files) {
        if (perFolder[file.parent_path()] >= 8) continue;
        ByteBuffer bytes;
        if (!ReadWholeFile(ToText(file.string()), bytes)) continue;
        const Text text = ToText(bytes);
        RefValue ref;
        if (!StrictReader(text).Read(ref) || (ref.kind != 'o' && ref.kind != 'a'))
            continue;  // not standard JSON
        ++perFolder[file.parent_path()];
        ++parsed;
        SCOPED_TRACE(file.string());
        rg_VarnixJSONLei doc;
        Text source = text;
        EXPECT_EQ(doc.LoadText(source), ref.kind == 'o' ? 2 : 3);
        Text compact;
        RefCompact(ref, compact);
        EXPECT_EQ(doc.GetTextAtPath(u"") == compact, true);
        int64_t budget = 3000;
        CheckPaths(doc, ref, u"", stats, budget, file.string());
        if (HasFatalFailure()) return;
        shapes.insert(ref.kind == 'o' ? "object at the top" : "array at the top");
        CollectShapes(ref, 0, shapes);
    }
    if (parsed < 20)
        GTEST_SKIP() << "only " << parsed << " standard JSON files under /usr/share (at least 20 needed)";
    EXPECT_GE(shapes.size(), 6u);
    std::cout << "[ json ] " << parsed << " installed files, " << stats.queries << " path queries, "
              << stats.skippedKeys << " keys not addressable by a path; shapes:";
    for (const std::string& shape : shapes) std::cout << " [" << shape << "]";
    std::cout << "\n";
}

}  // namespace
