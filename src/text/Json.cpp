/*
 * Reads loosely written JSON into a tree of nodes, finds and deletes nodes by path, and writes a
 * tree back as text. LoadText runs ParseValue over Source; it calls itself for nested containers
 * and adds members through AddChild. Keys and values are copied out with their quotes and escapes
 * as written, so Source can be dropped afterwards. Path calls split the path and descend with
 * FindChild from CurrentNode, or from Root with BasePath in front. Parent and CurrentNode are
 * plain pointers into the tree, so copying, moving, loading and deleting must each relink, map or
 * clear them.
 */
#include "text/Json.h"

#include <atomic>
#include <chrono>
#include <mutex>

namespace rg_VarnixJSON_package {

namespace {

// Blanks for trimming here: code units up to U+0020 and U+3000 (not U+00A0).
inline bool IsJsonBlank(char16_t c) {
    return c <= 0x20 || c == 0x3000;
}

// The result is a view into t and lives no longer than the text behind it. A text of blanks only
// gives an empty view, because the second loop stops at a.
TextView TrimJson(TextView t) {
    size_t a = 0, b = t.size();
    while (a < b && IsJsonBlank(t[a])) ++a;
    while (b > a && IsJsonBlank(t[b - 1])) --b;
    return t.substr(a, b - a);
}

// One limit for the whole process, atomic because ParseValue may read it on one thread while
// another sets it.
std::atomic<int32_t> g_depthLimit{kMaxJsonDepth};

// Whether the text ends in a backslash that escapes nothing in it: written so, it would escape the
// ":", "," or bracket after it.
bool EndsInOpenEscape(TextView t) {
    // Steps over backslashes together with the unit they escape, so one or three at the end give
    // true, while two, an escaped backslash, give false.
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i] == u'\\' && ++i == t.size()) return true;
    return false;
}

bool IsJsonQuote(char16_t c) {
    return c == u'"' || c == u'\'';
}

// JsonNullNode, reset and flagged again when someone cleared its null flag.
rg_VarnixJSONJieDian& HandOutNullNode() {
    rg_VarnixJSONJieDian& node = JsonNullNode();
    // The check and the repair happen under one lock, so two callers finding the flag cleared do
    // not reset the node at the same time.
    std::lock_guard lock(JsonNullNodeLock());
    if (!node.IsNull()) {
        node.ResetToDefaults();
        node.flags |= ObjectBase::kNullObject;
    }
    return node;
}

// A key matches the wanted text code unit for code unit; a quoted key is compared without its
// quotes and trimmed.
bool KeyMatches(const Text& key, TextView wanted) {
    // Only the stored key is unquoted and trimmed here: the key «" a "» matches a wanted «a», but
    // a wanted text with blanks around it matches no quoted key. A key that is a lone quote counts
    // as empty.
    if (!key.empty() && IsJsonQuote(key[0])) {
        const TextView inner = key.size() >= 2 ? TextView(key).substr(1, key.size() - 2) : TextView();
        return TrimJson(inner) == wanted;
    }
    return key == wanted;
}

// The box is filled before the list takes it over. The returned reference stays usable because
// moving the pointer does not move the node it owns. Depth is left to ParseValue, which sets it
// once the child proves to be a container.
rg_VarnixJSONJieDian& AddChild(rg_VarnixJSONJieDian& node, int32_t type, Text key, Text value) {
    auto box = std::make_unique<rg_VarnixJSONKanTao>();
    rg_VarnixJSONJieDian& child = box->Node;
    child.Type = type;
    child.Key = std::move(key);
    child.Value = std::move(value);
    child.Parent = &node;
    node.Children.AddOwned(std::move(box));
    return child;
}

}  // namespace

// ---- node ----------------------------------------------------------------------------------------

rg_VarnixJSONJieDian::rg_VarnixJSONJieDian(const rg_VarnixJSONJieDian& o)
    : Object(o), Type(o.Type), Key(o.Key), Value(o.Value), Children(o.Children), Depth(o.Depth) {
    // Parent is not copied, since the copy does not stand in o's container; the children are
    // pointed at the copy instead.
    LinkChildren();
}

rg_VarnixJSONJieDian::rg_VarnixJSONJieDian(rg_VarnixJSONJieDian&& o) noexcept
    : Object(std::move(o)),
      Type(o.Type),
      Key(std::move(o.Key)),
      Value(std::move(o.Value)),
      Children(std::move(o.Children)),
      Depth(o.Depth) {
    // The children taken over still name o as their parent until this call.
    LinkChildren();
}

// Parent is left as it is: the node takes over o's content but keeps its own place in its own
// tree.
rg_VarnixJSONJieDian& rg_VarnixJSONJieDian::operator=(const rg_VarnixJSONJieDian& o) {
    if (this == &o) return *this;
    Object::operator=(o);
    Type = o.Type;
    Key = o.Key;
    Value = o.Value;
    Depth = o.Depth;
    // Last: o may lie inside the children this replaces.
    Children = o.Children;
    LinkChildren();
    return *this;
}

rg_VarnixJSONJieDian& rg_VarnixJSONJieDian::operator=(rg_VarnixJSONJieDian&& o) noexcept {
    if (this == &o) return *this;
    Object::operator=(std::move(o));
    Type = o.Type;
    Key = std::move(o.Key);
    Value = std::move(o.Value);
    Depth = o.Depth;
    Children = std::move(o.Children);
    // The children came from o and would go on pointing to it as their parent.
    LinkChildren();
    return *this;
}

rg_VarnixJSONJieDian::~rg_VarnixJSONJieDian() = default;

// Covers one level only; LinkJsonParents does the same for a whole tree.
void rg_VarnixJSONJieDian::LinkChildren() {
    for (auto& box : Children) box->Node.Parent = this;
}

bool rg_VarnixJSONJieDian::CheckReadState() {
    LinkChildren();
    return true;
}

rg_VarnixJSONJieDian* rg_VarnixJSONJieDian::ChildAt(int32_t i) {
    rg_VarnixJSONKanTao* box = Children.At(i);
    return box ? &box->Node : nullptr;
}

// A plain value comes back without its outer quotes, a container as text with brackets. The
// measured size leaves out colons, separators and inner brackets, so it only saves regrowth and is
// no upper bound.
Text rg_VarnixJSONJieDian::ToText() const {
    if (!IsContainer()) return UnquoteJsonValue(Value);
    int64_t size = 0;
    MeasureJsonText(*this, size);
    Text out;
    out.reserve(size_t(size) + 2);
    out += Type == kObject ? u'{' : u'[';
    WriteJsonMembers(*this, out);
    out += Type == kObject ? u'}' : u']';
    return out;
}

// Gives a reference even when nothing is found, so calls can be chained; the caller tells a miss
// by IsNull on the result.
rg_VarnixJSONJieDian& rg_VarnixJSONJieDian::GetChild(TextView component) {
    rg_VarnixJSONJieDian* child = FindChild(component);
    return child ? *child : HandOutNullNode();
}

rg_VarnixJSONJieDian* rg_VarnixJSONJieDian::FindChild(TextView component) {
    // «[2]» picks the third child by position, whatever its key, in objects as well as arrays. The
    // range is checked in 64 bits before the index is narrowed, so a huge number cannot wrap round
    // to a valid one.
    if (component.size() >= 2 && component.front() == u'[' && component.back() == u']') {
        const int64_t i = TextToInt64(component.substr(1));
        return (i >= 0 && i < Children.Count()) ? ChildAt(int32_t(i)) : nullptr;
    }
    // «a->1» asks for the second child with the key «a», counting from 0: among the children a, b,
    // a it gives the third. Without an arrow n stays 0 and the first match wins; a negative n
    // matches none.
    TextView wanted = component;
    int64_t n = 0;
    const int32_t arrow = FindArrowMarker(component);
    if (arrow >= 0) {
        wanted = component.substr(0, size_t(arrow));
        n = TextToInt64(TrimJson(component.substr(size_t(arrow) + 2)));
    }
    int64_t seen = 0;
    for (auto& box : Children) {
        if (!KeyMatches(box->Node.Key, wanted)) continue;
        if (seen == n) return &box->Node;
        ++seen;
    }
    return nullptr;
}

rg_VarnixJSONJieDian* rg_VarnixJSONJieDian::DetachFromParent() {
    // Kept in a local because Remove destroys this node, after which no member may be read. A node
    // without a parent cannot be removed from anything, so it is emptied in place and nullptr
    // returned.
    rg_VarnixJSONJieDian* container = Parent;
    if (!container) {
        ResetToDefaults();
        return nullptr;
    }
    // A node does not know its index, so it is found by comparing addresses.
    for (int32_t i = 0; i < container->Children.Count(); ++i) {
        if (&container->Children[i].Node == this) {
            container->Children.Remove(i);  // destroys this node
            return container;
        }
    }
    return nullptr;
}

// ---- document ------------------------------------------------------------------------------------

namespace {

// The node of `to` at the place that `node` has in `from`'s tree, or nullptr.
rg_VarnixJSONJieDian* SamePlace(const rg_VarnixJSONJieDian& from, const rg_VarnixJSONJieDian* node,
                                rg_VarnixJSONJieDian& to) {
    // Climbs from node to the top, noting the index at each level, then descends in the other tree
    // in reverse order. For the first child of the second child the list is 0, 1 and the walk
    // takes 1, then 0. When node is the top itself the list is empty and the result is the other
    // top.
    std::vector<int32_t> indexes;
    const rg_VarnixJSONJieDian* p = node;
    while (p && p != &from) {
        const rg_VarnixJSONJieDian* parent = p->Parent;
        // The climb ended without meeting the given top, so node belongs to a different tree.
        if (!parent) return nullptr;
        int32_t index = -1;
        for (int32_t i = 0; i < parent->Children.Count(); ++i)
            if (&parent->Children[i].Node == p) index = i;
        if (index < 0) return nullptr;
        indexes.push_back(index);
        p = parent;
    }
    if (!p) return nullptr;
    rg_VarnixJSONJieDian* q = &to;
    for (auto it = indexes.rbegin(); it != indexes.rend() && q; ++it) q = q->ChildAt(*it);
    return q;
}

}  // namespace

rg_VarnixJSONLei::rg_VarnixJSONLei(const rg_VarnixJSONLei& o)
    : Object(o),
      Source(o.Source),
      Root(o.Root),
      File(o.File),
      SourceLength(o.SourceLength),
      Word1(o.Word1),
      Buffer1(o.Buffer1),
      Word2(o.Word2),
      Word3(o.Word3),
      Buffer2(o.Buffer2),
      BasePath(o.BasePath),
      SeparatorFlag(o.SeparatorFlag) {
    // Copying the pointer would leave it aimed at o's tree, so it is mapped to the matching node
    // of the copied Root.
    CurrentNode = SamePlace(o.Root, o.CurrentNode, Root);
}

rg_VarnixJSONLei& rg_VarnixJSONLei::operator=(const rg_VarnixJSONLei& o) {
    if (this == &o) return *this;
    Object::operator=(o);
    Source = o.Source;
    Root = o.Root;
    File = o.File;
    SourceLength = o.SourceLength;
    Word1 = o.Word1;
    Buffer1 = o.Buffer1;
    Word2 = o.Word2;
    Word3 = o.Word3;
    Buffer2 = o.Buffer2;
    BasePath = o.BasePath;
    SeparatorFlag = o.SeparatorFlag;
    // Has to follow the assignment of Root, since the place is looked up in the new children.
    CurrentNode = SamePlace(o.Root, o.CurrentNode, Root);
    return *this;
}

bool rg_VarnixJSONLei::CheckReadState() {
    // A pointer from before the read has no meaning for the tree just read, so paths start from
    // Root again.
    CurrentNode = nullptr;
    return true;
}

// An empty text is changed to «{}» in the caller's variable too. The text «-1» stands for parsing
// what Source already holds. The result is the type of Root after parsing.
int32_t rg_VarnixJSONLei::LoadText(Text& text) {
    if (text.empty()) text = u"{}";
    if (text != u"-1") Source = text;
    SourceLength = int64_t(Source.size());
    Root.ResetToDefaults();
    Root.Key = u"JSON";
    int64_t p = -1;
    // The next bracket is remembered, so a run of stray closing brackets costs one scan.
    int64_t nextBracket = -1;
    // Containers that follow one another at the top all add to Root: «{"a":1}{"b":2}» leaves both
    // a and b in it, and the type is that of the last one opened. The loop ends when no opening
    // bracket is left or a call makes no progress.
    for (;;) {
        if (nextBracket <= p) {
            const size_t q = Source.find_first_of(u"{[", size_t(p + 1));
            if (q == Text::npos) break;
            nextBracket = int64_t(q);
        }
        const int64_t stop = ParseValue(p, Root, 0);
        if (stop <= p) break;
        p = stop;
    }
    // The nodes hold their own copies of keys and values, so the source memory can be given back
    // here.
    Source.clear();
    Source.shrink_to_fit();
    LinkJsonParents(Root);
    // The old target went away with the previous tree when Root was reset.
    CurrentNode = nullptr;
    BasePath.clear();
    return Root.Type;
}

// Both ends are inclusive and are clamped to the source; a crossed range gives an empty text. In
// «{"a": 12 }» the colon is at 4 and the bracket at 9, so the slice from 5 to 8 gives «12».
Text rg_VarnixJSONLei::SliceSource(int64_t a, int64_t b) const {
    a = std::max<int64_t>(a, 0);
    b = std::min<int64_t>(b, int64_t(Source.size()) - 1);
    if (b < a) return {};
    return Text(TrimJson(TextView(Source).substr(size_t(a), size_t(b - a + 1))));
}

// Passes over a container without building nodes and returns the index of its closing bracket, or
// the last index when it never closes. It must stop where ParseValue would, or the members after
// the skipped container would be read from the wrong place.
int64_t rg_VarnixJSONLei::SkipContainer(int64_t open) const {
    const char16_t* s = Source.data();
    const int64_t n = int64_t(Source.size());
    int64_t level = 0;
    // As in ParseValue: after a string closed, a further quote of its kind closes it again instead of
    // opening a new string, until the next structural character.
    char16_t closedQuote = 0;
    for (int64_t j = open; j < n; ++j) {
        const char16_t c = s[j];
        if (c == u'\\') {
            ++j;
        } else if (IsJsonQuote(c)) {
            if (c == closedQuote) continue;
            int64_t k = j + 1;
            for (; k < n; ++k) {
                if (s[k] == u'\\')
                    ++k;
                else if (s[k] == c)
                    break;
            }
            if (k >= n) return n - 1;
            j = k;
            closedQuote = c;
        } else if (c == u'{' || c == u'[') {
            ++level;
            closedQuote = 0;
        } else if (c == u'}' || c == u']') {
            closedQuote = 0;
            // Only the nesting level counts, not the kind of bracket, just as in ParseValue, where
            // either closing bracket ends the container.
            if (--level == 0) return j;
        } else if (c == u',' || c == u':') {
            closedQuote = 0;
        }
    }
    return n - 1;
}

// Scanning begins one unit after start. The result is the index of the closing bracket, or the
// last index when the text runs out, so the caller carries on right behind it. Children are added
// to those the node already has.
int64_t rg_VarnixJSONLei::ParseValue(int64_t start, rg_VarnixJSONJieDian& node, int32_t depth) {
    const char16_t* s = Source.data();
    const int64_t n = int64_t(Source.size());
    int64_t i = std::max<int64_t>(start + 1, 0);

    // Until the container opens, everything is skipped; a closing bracket ends the call.
    for (; i < n; ++i) {
        const char16_t c = s[i];
        if (c == u'\\') {
            ++i;
        } else if (c == u'{' || c == u'[') {
            break;
        } else if (c == u'}' || c == u']') {
            return i;
        }
    }
    if (i >= n) return n - 1;
    node.Type = s[i] == u'{' ? rg_VarnixJSONJieDian::kObject : rg_VarnixJSONJieDian::kArray;
    node.Depth = depth;

    // The last opening bracket, colon, comma or end of a nested container; bare text is cut out
    // from behind it.
    int64_t lastStructural = i;
    // The member being read.
    Text key;
    bool keyPending = false, keyQuoted = false, afterColon = false;
    int64_t colon = -1;
    // Either flag means the current member is already in the tree, so the comma or bracket after
    // it must not add another.
    bool quotedValueStored = false, nestedRead = false;
    // The last closed string: where it opened, its quote, and what it became.
    int64_t quoteStart = -1;
    char16_t closedQuote = 0;
    rg_VarnixJSONJieDian* lastValue = nullptr;
    // The closing quote of the last string that became a value: a bare key starts after it, so no
    // text is both a value and part of a key (as in «"a": z"b": 1», a comma missing).
    int64_t valueEnd = -1;

    auto endMember = [&](int64_t at) {
        keyPending = keyQuoted = afterColon = quotedValueStored = nestedRead = false;
        quoteStart = -1;
        closedQuote = 0;
        lastValue = nullptr;
        lastStructural = at;
    };

    for (++i; i < n; ++i) {
        const char16_t c = s[i];
        switch (c) {
            case u'\\':
                ++i;
                break;
            case u'"':
            case u'\'': {
                if (quoteStart >= 0 && c == closedQuote) {
                    // A further quote of the same kind closes the string again, reaching back to
                    // its first opening quote.
                    Text slice(TextView(Source).substr(size_t(quoteStart), size_t(i - quoteStart + 1)));
                    // In «{"a":"x"y"}» the value opens at 5 and first closes at 7; the quote at 9
                    // stretches it to «"x"y"». Without a stored value, the pending quoted key is
                    // stretched in the same way.
                    if (lastValue) {
                        lastValue->Value = std::move(slice);
                        valueEnd = i;
                    } else if (keyPending && keyQuoted) {
                        key = std::move(slice);
                    }
                    break;
                }
                int64_t j = i + 1;
                for (; j < n; ++j) {
                    if (s[j] == u'\\')
                        ++j;
                    else if (s[j] == c)
                        break;
                }
                if (j >= n) return n - 1;  // an unterminated string: the container never closes
                Text slice(TextView(Source).substr(size_t(i), size_t(j - i + 1)));
                quoteStart = i;
                closedQuote = c;
                i = j;
                // The first string of a member is taken as a key for now; if no colon follows, the
                // comma or bracket turns it into a value. A string that comes while a key is
                // pending is the value.
                if (!keyPending) {
                    key = std::move(slice);
                    keyPending = keyQuoted = true;
                    afterColon = false;
                    lastValue = nullptr;
                } else {
                    lastValue =
                        &AddChild(node, rg_VarnixJSONJieDian::kQuoted, std::move(key), std::move(slice));
                    key.clear();
                    keyPending = keyQuoted = afterColon = false;
                    quotedValueStored = true;
                    valueEnd = i;
                }
                break;
            }
            case u'{':
            case u'[':
                // Root has depth 0. With a limit of 1, «{"a":{"b":[1]}}» keeps the object a, but
                // the array of b would have depth 2 and is passed over without a node.
                if (depth + 1 > g_depthLimit.load(std::memory_order_relaxed)) {
                    i = SkipContainer(i);
                } else {
                    rg_VarnixJSONJieDian& child = AddChild(node, rg_VarnixJSONJieDian::kBare,
                                                           keyPending ? std::move(key) : Text(), Text());
                    // Passing i - 1 makes the inner call start at this bracket. It also replaces
                    // the provisional bare type with object or array.
                    i = ParseValue(i - 1, child, depth + 1);
                }
                // A bare key starts after the container, which is no part of it.
                lastStructural = i;
                key.clear();
                keyPending = keyQuoted = afterColon = false;
                nestedRead = true;
                quoteStart = -1;
                closedQuote = 0;
                lastValue = nullptr;
                break;
            case u':':
                // A quoted key stays pending, and a further colon moves the start of its value:
                // «"a":b:1» gives a the value «1».
                if (keyPending && keyQuoted) {
                    afterColon = true;
                    colon = i;
                } else if (!keyPending) {
                    // A bare key is the trimmed text before the colon. Taking the larger of the
                    // two positions keeps out an earlier string value that no comma separates from
                    // it.
                    key = SliceSource(std::max(lastStructural, valueEnd) + 1, i - 1);
                    keyPending = afterColon = true;
                    keyQuoted = false;
                    colon = i;
                } else {
                    // A second colon after a bare key: the key and the text before it are dropped.
                    key.clear();
                    // In «a:b:1» this leaves «1» to be stored as a bare value without a key.
                    keyPending = afterColon = false;
                }
                lastStructural = i;
                // Without this the opening quote of the value would count as closing the key's
                // string again.
                quoteStart = -1;
                closedQuote = 0;
                lastValue = nullptr;
                break;
            case u',':
            case u'}':
            case u']':
                // The order of the cases matters: a nested container first, then a lone string
                // such as «"x"» in an array, then a bare value after a colon, and last a bare
                // value without a key.
                if (nestedRead) {
                    // the nested container was the member
                } else if (keyPending && keyQuoted && !afterColon) {
                    AddChild(node, rg_VarnixJSONJieDian::kQuoted, Text(), std::move(key));
                } else if (keyPending && afterColon) {
                    // Needs at least one unit after the colon: «"a":,» adds nothing, while «"a":
                    // ,» adds a member with an empty value. WriteJsonMembers relies on this
                    // difference.
                    if (i - colon > 1)
                        AddChild(node, rg_VarnixJSONJieDian::kBare, std::move(key),
                                 SliceSource(colon + 1, i - 1));
                } else if (!quotedValueStored) {
                    Text value = SliceSource(lastStructural + 1, i - 1);
                    // Empty pieces add nothing, so «[]» has no children and «[1,,2]» has two.
                    if (!value.empty()) AddChild(node, rg_VarnixJSONJieDian::kBare, Text(), std::move(value));
                }
                key.clear();
                endMember(i);
                if (c != u',') return i;
                break;
            default:
                break;
        }
    }
    return n - 1;
}

// Stops at the first component that is not found. With no components left the start node itself is
// the result.
rg_VarnixJSONJieDian* rg_VarnixJSONLei::WalkPath(rg_VarnixJSONJieDian* start, const TextList& components,
                                                 int32_t index) {
    rg_VarnixJSONJieDian* node = start;
    for (size_t k = size_t(std::max(index, 0)); k < components.size() && node; ++k)
        node = node->FindChild(components[k]);
    return node;
}

void rg_VarnixJSONLei::SplitPath(const Text& path, TextList& components) {
    components.clear();
    if (path.empty()) return;
    Text marked;
    marked.reserve(path.size() + 8);
    for (size_t k = 0; k < path.size(); ++k) {
        // An index becomes a component of its own: «a[0].b» is marked as «a.[0].b» and splits into
        // a, [0] and b. A bracket at the start, after a dot or after a backslash gets no extra
        // dot.
        if (path[k] == u'[' && k > 0 && path[k - 1] != u'.' && path[k - 1] != u'\\') marked += u'.';
        marked += path[k];
    }
    size_t from = 0;
    for (;;) {
        const size_t dot = marked.find(u'.', from);
        const TextView piece = TextView(marked).substr(from, dot == Text::npos ? Text::npos : dot - from);
        Text component(TrimJson(piece));
        // Done after splitting, so «a#46#b» stays one component and finds the key «a.b».
        TextReplace(component, u"#46#", u".");
        components.push_back(std::move(component));
        if (dot == Text::npos) break;
        from = dot + 1;
    }
    // A leading «//» is dropped when more components follow: «//.a» becomes a, and «//x.a» becomes
    // x and a.
    if (components.size() >= 2 && TextStartsWith(components[0], u"//")) {
        if (components[0] == u"//")
            components.erase(components.begin());
        else
            components[0].erase(0, 2);
    }
}

rg_VarnixJSONJieDian* rg_VarnixJSONLei::FindNodeAtPath(const Text& path) {
    TextList components;
    // A current node takes precedence, and BasePath is then ignored.
    if (CurrentNode) {
        SplitPath(path, components);
        return WalkPath(CurrentNode, components, 0);
    }
    SplitPath(BasePath.empty() ? path : BasePath + u"." + path, components);
    return WalkPath(&Root, components, 0);
}

rg_VarnixJSONJieDian& rg_VarnixJSONLei::GetNodeAtPath(const Text& path, IntPtrBox* node) {
    rg_VarnixJSONJieDian* found = FindNodeAtPath(path);
    // On a miss the box keeps its old value, unlike in GetTextAtPath, which stores 0.
    if (!found) return HandOutNullNode();
    if (node) node->value = reinterpret_cast<intptr_t>(found);
    return *found;
}

// A missing path and an empty value both give an empty text; the node box tells them apart, being
// 0 only for the missing path. The time covers the search and the building of the text.
Text rg_VarnixJSONLei::GetTextAtPath(const Text& path, IntPtrBox* node, LongBox* milliseconds) {
    const auto start = std::chrono::steady_clock::now();
    rg_VarnixJSONJieDian* found = FindNodeAtPath(path);
    Text text = found ? found->ToText() : Text();
    if (node) node->value = reinterpret_cast<intptr_t>(found);
    if (milliseconds)
        milliseconds->value =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                .count();
    return text;
}

// Returns -1 after emptying the root, 0 when the path is not found, and otherwise the address of
// the container the node was removed from.
intptr_t rg_VarnixJSONLei::DeleteAtPath(const Text& path) {
    if (path.empty()) {
        Root.Children.Clear();
        // Root itself survives the clearing, so a current node that is Root stays valid; a pointer
        // to a deeper node would dangle.
        if (CurrentNode != &Root) CurrentNode = nullptr;
        return -1;
    }
    // A missing path removes nothing; the shared null node is left alone.
    rg_VarnixJSONJieDian* node = FindNodeAtPath(path);
    if (!node) return 0;
    // Climbs from the current node: if the node to be deleted is that node or one above it, the
    // pointer would dangle afterwards. This has to run before the removal, while the parent chain
    // is intact.
    for (const rg_VarnixJSONJieDian* p = CurrentNode; p; p = p->Parent) {
        if (p == node) {
            CurrentNode = nullptr;
            break;
        }
    }
    return reinterpret_cast<intptr_t>(node->DetachFromParent());
}

// ---- free functions ----------------------------------------------------------------------------

void SetJsonDepthLimitForTests(int32_t limit) {
    // Zero or a negative limit restores the default.
    g_depthLimit = limit > 0 ? limit : kMaxJsonDepth;
}

// One node shared by all failed lookups, created on first use; C++ makes the initialization of a
// local static safe between threads.
rg_VarnixJSONJieDian& JsonNullNode() {
    static rg_VarnixJSONJieDian node = [] {
        rg_VarnixJSONJieDian n;
        n.flags |= ObjectBase::kNullObject;
        return n;
    }();
    return node;
}

Mutex& JsonNullNodeLock() {
    static Mutex lock;
    return lock;
}

// Goes through the whole tree, one call level for each level of nesting.
void LinkJsonParents(rg_VarnixJSONJieDian& node) {
    for (auto& box : node.Children) {
        box->Node.Parent = &node;
        if (!box->Node.Children.Empty()) LinkJsonParents(box->Node);
    }
}

// Writes the members without the node's own brackets, which the caller adds. Keys and values go
// out exactly as stored, so quotes and escapes are those of the source.
void WriteJsonMembers(const rg_VarnixJSONJieDian& node, Text& out) {
    bool first = true;
    for (const auto& box : node.Children) {
        const rg_VarnixJSONJieDian& child = box->Node;
        if (!first) out += u", ";
        first = false;
        // What is written reads back as the same member: an array member's key is written when it
        // has one, and an empty bare value gets a blank after its ":", without which the member would
        // be read as no member at all.
        const bool emptyBare = child.Type == rg_VarnixJSONJieDian::kBare && child.Value.empty();
        // A key or value that ends in a lone backslash gets a blank after it, which the reader trims.
        if (node.Type == rg_VarnixJSONJieDian::kObject || !child.Key.empty() || emptyBare) {
            out += child.Key;
            if (EndsInOpenEscape(child.Key)) out += u' ';
            out += u':';
        }
        if (child.IsContainer()) {
            const bool object = child.Type == rg_VarnixJSONJieDian::kObject;
            out += object ? u'{' : u'[';
            WriteJsonMembers(child, out);
            out += object ? u'}' : u']';
        } else if (emptyBare) {
            // An empty bare value under «"a"» is written as «"a": », which leaves the one unit
            // after the colon that ParseValue needs to keep the member.
            out += u' ';
        } else {
            out += child.Value;
            if (EndsInOpenEscape(child.Value)) out += u' ';
        }
    }
}

// Adds to count without clearing it, so the caller starts it at 0.
void MeasureJsonText(const rg_VarnixJSONJieDian& node, int64_t& count) {
    count += int64_t(node.Key.size() + node.Value.size());
    for (const auto& box : node.Children) MeasureJsonText(box->Node, count);
}

// Looks only at the first unit and then drops the first and the last. The inside is trimmed but
// its escapes stay; a bare text is returned unchanged, and a lone quote gives an empty text.
Text UnquoteJsonValue(TextView text) {
    if (!text.empty() && IsJsonQuote(text[0])) {
        const TextView inner = text.size() >= 2 ? text.substr(1, text.size() - 2) : TextView();
        return Text(TrimJson(inner));
    }
    return Text(text);
}

// Gives the first «->»; FindChild reads the number from two units further on.
int32_t FindArrowMarker(TextView text) {
    const size_t p = text.find(u"->");
    return p == TextView::npos ? -1 : int32_t(p);
}

}  // namespace rg_VarnixJSON_package
