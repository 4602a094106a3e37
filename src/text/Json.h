// A lenient JSON document: reads JSON-like text (keys and values in double, single or no quotes,
// trailing commas, missing elements, text around the data, several top-level values) into a tree,
// finds nodes by dotted paths, writes nodes back as compact text and removes nodes. It never fails:
// what it cannot place is skipped. Keys and scalars keep their source text (quotes and backslash
// escapes included); quotes come off only when a scalar's text is asked for.
#pragma once

#include <cstdint>

#include "base/core/Containers.h"
#include "base/core/FileReaderWriter.h"
#include "base/core/ObjectBase.h"
#include "base/core/Sync.h"
#include "base/core/Text.h"

namespace rg_VarnixJSON_package {

class rg_VarnixJSONKanTao;

// Containers nested deeper than this are skipped (with their content), so a page of a million "["
// cannot exhaust the stack of the parser or of the recursive tree operations.
constexpr int32_t kMaxJsonDepth = 1000;
// Tests lower the bound to compare skipping with parsing; 0 or less restores kMaxJsonDepth.
void SetJsonDepthLimitForTests(int32_t limit);

class rg_VarnixJSONJieDian : public Object<rg_VarnixJSONJieDian> {
  public:
    static constexpr int32_t kBare = 0;    // a number, true, false, null or other unquoted text
    static constexpr int32_t kQuoted = 1;  // a quoted scalar
    static constexpr int32_t kObject = 2;
    static constexpr int32_t kArray = 3;

    int32_t Type = kBare;
    Text Key;    // as written (quotes kept); empty for array elements; "JSON" for a document's root
    Text Value;  // a scalar's trimmed source text (quotes and escapes kept); empty for containers
    ObjectArray<rg_VarnixJSONKanTao> Children;
    int32_t Depth = 0;  // nesting level of a container (0: root); scalars keep 0
    rg_VarnixJSONJieDian* Parent = nullptr;
    ZT_OBJECT(rg_VarnixJSON_package, rg_VarnixJSONJieDian, Type, Key, Value, Children, Depth, Parent)

    // Copies are deep; each copied child links to its copied container. A copy is a free node (no
    // parent); assigning to a node keeps the node where it is in its own tree.
    rg_VarnixJSONJieDian() = default;
    rg_VarnixJSONJieDian(const rg_VarnixJSONJieDian& o);
    rg_VarnixJSONJieDian(rg_VarnixJSONJieDian&& o) noexcept;
    rg_VarnixJSONJieDian& operator=(const rg_VarnixJSONJieDian& o);
    rg_VarnixJSONJieDian& operator=(rg_VarnixJSONJieDian&& o) noexcept;
    ~rg_VarnixJSONJieDian() override;

    // The children read from a stream link to this node.
    bool CheckReadState();

    bool IsContainer() const { return Type == kObject || Type == kArray; }
    int32_t ChildCount() const { return Children.Count(); }
    rg_VarnixJSONJieDian* ChildAt(int32_t i);

    // A scalar's text without quotes, or a container as compact text ("{" members "}").
    Text ToText() const;
    // The child a path component names ("[i]", "key", "key->n"), or JsonNullNode().
    rg_VarnixJSONJieDian& GetChild(TextView component);
    // The same, nullptr when there is none.
    rg_VarnixJSONJieDian* FindChild(TextView component);
    // Removes this node (and its subtree) from its container and returns the container. A node
    // without a parent is reset to defaults instead and nullptr is returned. The node is destroyed:
    // do not use it afterwards.
    rg_VarnixJSONJieDian* DetachFromParent();

  private:
    void LinkChildren();
};

// A box holding exactly one node: the element type of a node's children.
class rg_VarnixJSONKanTao : public Object<rg_VarnixJSONKanTao> {
  public:
    rg_VarnixJSONJieDian Node;
    ZT_OBJECT(rg_VarnixJSON_package, rg_VarnixJSONKanTao, Node)
};

class rg_VarnixJSONLei : public Object<rg_VarnixJSONLei> {
  public:
    Text Source;  // the text being parsed; emptied at the end of every load
    rg_VarnixJSONJieDian Root;
    rg_VarnixWenJianDouXieLei File;  // shared by copies; no operation here uses it
    int64_t SourceLength = 0;        // length of the source at the last load
    int32_t Word1 = 0;
    ByteBuffer Buffer1;
    int32_t Word2 = 10240;
    int32_t Word3 = 0;
    ByteBuffer Buffer2;
    // When set, paths are resolved from this node of Root's tree. The owner may set it; every load
    // clears it.
    rg_VarnixJSONJieDian* CurrentNode = nullptr;
    Text BasePath;  // put in front of paths while no current node is set
    int32_t SeparatorFlag = 0;
    ZT_OBJECT(rg_VarnixJSON_package, rg_VarnixJSONLei, Source, Root, File, SourceLength, Word1, Buffer1,
              Word2, Word3, Buffer2, CurrentNode, BasePath, SeparatorFlag)

    rg_VarnixJSONLei() = default;
    // A copy's current node is the copy's node at the place of the source's current node.
    rg_VarnixJSONLei(const rg_VarnixJSONLei& o);
    rg_VarnixJSONLei& operator=(const rg_VarnixJSONLei& o);

    // A stream carries no link: after a read no current node is set.
    bool CheckReadState();

    // Parses text into the root and returns the root's type (0 when it holds no "{" and no "[").
    // An empty text is taken as "{}" and the caller's text becomes "{}". The text "-1" is not parsed:
    // the retained source is (empty after any earlier load).
    int32_t LoadText(Text& text);
    // The node at the path, or JsonNullNode(); a found node's address goes into the box.
    rg_VarnixJSONJieDian& GetNodeAtPath(const Text& path, IntPtrBox* node = nullptr);
    // The text of the node at the path, empty when there is none. node receives the node found (0 when
    // none), milliseconds the time the call took.
    Text GetTextAtPath(const Text& path, IntPtrBox* node = nullptr, LongBox* milliseconds = nullptr);
    // Removes the node at the path and returns its container's address, or 0 when nothing was removed.
    // An empty path empties the root's children and returns -1. A current node that was removed
    // with the node is cleared.
    intptr_t DeleteAtPath(const Text& path);
    // The node at the path, or nullptr.
    rg_VarnixJSONJieDian* FindNodeAtPath(const Text& path);
    Text GetBasePath() const { return BasePath; }

    // "a[0][1]" -> a, [0], [1]; components are split at ".", trimmed, "#46#" stands for "."; a
    // leading "//" component is removed.
    static void SplitPath(const Text& path, TextList& components);
    // The node reached from start by the components from index on, or nullptr.
    static rg_VarnixJSONJieDian* WalkPath(rg_VarnixJSONJieDian* start, const TextList& components,
                                          int32_t index);
    // Parses one container of the source, scanning from start + 1, into node; returns where it stopped.
    int64_t ParseValue(int64_t start, rg_VarnixJSONJieDian& node, int32_t depth);
    // The source's code units a to b inclusive, trimmed; empty when b < a.
    Text SliceSource(int64_t a, int64_t b) const;

  private:
    int64_t SkipContainer(int64_t open) const;
};

// The shared node that stands for "no node"; it carries the null flag. Handing it out resets it
// (under JsonNullNodeLock) when its null flag was cleared.
rg_VarnixJSONJieDian& JsonNullNode();
Mutex& JsonNullNodeLock();

// Sets the parent of every child below node, recursively.
void LinkJsonParents(rg_VarnixJSONJieDian& node);
// Appends a container's members, separated by ", ", to out.
void WriteJsonMembers(const rg_VarnixJSONJieDian& node, Text& out);
// Adds the lengths of the keys and values of node and everything below it.
void MeasureJsonText(const rg_VarnixJSONJieDian& node, int64_t& count);
// The text without its first and last code unit, trimmed, when it begins with a double or single
// quote; otherwise the text unchanged.
Text UnquoteJsonValue(TextView text);
// Position of the first "->", or -1.
int32_t FindArrowMarker(TextView text);

}  // namespace rg_VarnixJSON_package

using rg_VarnixJSON_package::JsonNullNode;
using rg_VarnixJSON_package::JsonNullNodeLock;
using rg_VarnixJSON_package::rg_VarnixJSONJieDian;
using rg_VarnixJSON_package::rg_VarnixJSONKanTao;
using rg_VarnixJSON_package::rg_VarnixJSONLei;
