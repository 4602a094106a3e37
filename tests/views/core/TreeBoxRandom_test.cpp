// Random edit sequences on trees of up to 5,000 nodes, with the index builds running on their threads
// during the edits. After every sequence the buffer must equal an independent encoding of a plain
// model, and every query must give the model's answer both from the box (tables when current) and
// from a copy (whose tables are stale, so it scans).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "TreeBoxTrees.h"
#include "base/core/Utf16Bytes.h"
#include "support/SanitizerRounds.h"

namespace {

// The defaults for selectedImage and check are what AppendNode stores, as it has no arguments for
// them. Expand states 0 and 1 are collapsed, 2 and 3 expanded.
struct ModelNode {
    Text text;
    int32_t level = 0, tag = 0, selectedImage = -1, extra = 0;
    uint8_t expand = 0, check = 0;
};

// The tree as a plain list, with the answers derived from it the obvious way.
struct Model {
    // In tree order, each node followed by its descendants. The levels alone define the structure,
    // so an edit must not leave a node more than one level below the node before it.
    std::vector<ModelNode> nodes;
    bool noColours = false;

    int32_t Count() const { return int32_t(nodes.size()); }
    // Last node of the subtree of i, or i itself for a leaf. With levels 0, 1, 2, 1, 0 the result
    // is 3 for node 0 and 2 for node 1.
    int32_t SubtreeEnd(int32_t i) const {
        int32_t j = i;
        while (j + 1 < Count() && nodes[size_t(j) + 1].level > nodes[size_t(i)].level) ++j;
        return j;
    }
};

// What the box must hold and answer for a model. The arrays have one entry per node, with -1 for a
// missing parent or sibling; shownRows lists only the nodes that have a row.
struct Derived {
    ByteBuffer bytes;
    IntArray textStart, lastByte, parent, previous, next, subtreeEnd;
    IntArray shownRows;
};

// Works in one pass over the nodes and asks the box for nothing but the stored form of a text, so
// an error in the box's tables or scans can't reach the expected values.
Derived Derive(const Model& m) {
    Derived d;
    const int32_t n = m.Count();
    d.parent.assign(size_t(n), -1);
    d.previous.assign(size_t(n), -1);
    d.next.assign(size_t(n), -1);
    d.subtreeEnd.assign(size_t(n), 0);
    std::vector<int32_t> ancestors;  // the open path
    int32_t hiddenBelow = INT32_MAX;  // shallowest level of a collapsed open ancestor's children
    for (int32_t i = 0; i < n; ++i) {
        const ModelNode& node = m.nodes[size_t(i)];
        d.textStart.push_back(int32_t(d.bytes.size()));
        d.bytes += TreeBoxData::StoredTextBytes(node.text);
        d.bytes += ByteBuffer("\x01\x02\x03\x04", 4);
        // Four 32-bit numbers, low byte first: 258 becomes 02 01 00 00. The cast to unsigned keeps
        // the shifts well defined for negative values, so -1 becomes four FF bytes.
        for (int32_t v : {node.level, node.tag, node.selectedImage, node.extra})
            for (int k = 0; k < 4; ++k) d.bytes.push_back(char((uint32_t(v) >> (8 * k)) & 0xFF));
        d.bytes.push_back(char(node.expand));
        d.bytes.push_back(char(node.check));
        if (!m.noColours) d.bytes += ByteBuffer(8, char(0xFF));
        // Inclusive, so the next text starts one byte later.
        d.lastByte.push_back(int32_t(d.bytes.size()) - 1);

        while (int32_t(ancestors.size()) > node.level) ancestors.pop_back();
        // A collapsed node at level 1 sets hiddenBelow to 2, which hides the nodes of level 2 and
        // deeper after it. The next node at level 1 or 0 has left that subtree and lifts the limit
        // before its own row is decided.
        if (node.level <= hiddenBelow - 1) hiddenBelow = INT32_MAX;
        // The path was cut to as many entries as the node's level, so its last entry is the
        // parent. This relies on levels that never skip a step.
        if (!ancestors.empty()) d.parent[size_t(i)] = ancestors.back();
        if (node.level < hiddenBelow) d.shownRows.push_back(i);
        // Only the outermost collapsed node sets the limit. A collapsed node inside a hidden
        // subtree would otherwise raise it and give rows to nodes that are still hidden.
        if (node.expand < 2 && hiddenBelow == INT32_MAX) hiddenBelow = node.level + 1;
        ancestors.push_back(i);
        const int32_t end = m.SubtreeEnd(i);
        d.subtreeEnd[size_t(i)] = end;
        // The node after a subtree is either a sibling at the same level or belongs further up.
        // Setting both directions here is enough, because each previous sibling is reached through
        // the one before it.
        if (end + 1 < n && m.nodes[size_t(end) + 1].level == node.level) {
            d.next[size_t(i)] = end + 1;
            d.previous[size_t(end) + 1] = i;
        }
    }
    return d;
}

// Counted so that the test can prove at its end that the checks really ran, and enough of them
// with finished tables.
struct Stats {
    int checks = 0, tableChecks = 0;
};

// Every query about node i, against the model.
void CheckNode(const TreeBoxData& box, const Model& m, const Derived& d, int32_t i, std::mt19937& rng) {
    const ModelNode& node = m.nodes[size_t(i)];
    SCOPED_TRACE(testing::Message() << "node " << i << " of " << m.Count());
    const IntArray own{d.textStart[size_t(i)], d.lastByte[size_t(i)], node.level};
    auto recordOf = [&](int32_t k) { return IntArray{d.textStart[size_t(k)], d.lastByte[size_t(k)], m.nodes[size_t(k)].level}; };
    // First byte of the marker of node k. The lengths come from the box because the header depends
    // on the colours: 4 * 4 + 2 = 18 bytes without them, 26 with them.
    auto markerOf = [&](int32_t k) { return d.lastByte[size_t(k)] - box.HeaderLength - box.MarkerLength + 1; };
    // Half the queries locate the node themselves, half get its record.
    const bool given = rng() % 2;
    IntArray scratch;
    auto rec = [&] {
        // Filled anew for each query, so that nothing an earlier query wrote into it can reach the
        // next one. An empty record makes the query locate the node itself.
        scratch = given ? own : IntArray();
        return &scratch;
    };

    IntArray located;
    ASSERT_EQ(box.LocateNode(i, &located, -2), 1);
    EXPECT_EQ(located, own);
    EXPECT_EQ(box.GetNodeText(i, rec()), node.text);
    EXPECT_EQ(box.GetNodeLevel(i, rec()), node.level);
    EXPECT_EQ(box.GetNodeTag(i, rec()), node.tag);
    EXPECT_EQ(box.GetNodeExtra(i, rec()), node.extra);
    EXPECT_EQ(box.GetNodeExpandState(i, rec()), node.expand);
    EXPECT_EQ(box.GetNodeCheckState(i, rec()), node.check);

    IntArray out;
    IntBox marker;
    const int32_t parent = d.parent[size_t(i)];
    EXPECT_EQ(box.GetParentNode(i, rec(), &out, &marker), parent);
    EXPECT_EQ(out, (parent < 0 ? IntArray{-1, -1, -1} : recordOf(parent)));
    EXPECT_EQ(marker.value, parent < 0 ? -1 : markerOf(parent));
    EXPECT_EQ(box.FindParentMarker(i, rec()), parent < 0 ? -1 : markerOf(parent));

    for (bool previous : {true, false}) {
        const int32_t want = previous ? d.previous[size_t(i)] : d.next[size_t(i)];
        // A value no query would return, to show that a missing sibling leaves the record
        // untouched.
        out = {7};
        const int32_t got = previous ? box.GetPreviousSibling(i, rec(), &out) : box.GetNextSibling(i, rec(), &out);
        EXPECT_EQ(got, want) << (previous ? "previous" : "next");
        EXPECT_EQ(out, (want < 0 ? IntArray{7} : IntArray{d.textStart[size_t(want)], d.lastByte[size_t(want)], node.level}));
    }

    const int32_t end = d.subtreeEnd[size_t(i)];
    EXPECT_EQ(box.GetSubtreeRange(i, rec(), &out, false), end - i);
    // Without descendants the span has -1 as its last byte, while its first byte and level are
    // still those a first child would have.
    EXPECT_EQ(out, (IntArray{own[1] + 1, end > i ? d.lastByte[size_t(end)] : -1, node.level + 1}));
    EXPECT_EQ(box.GetSubtreeRange(i, rec(), &out, true), end - i + 1);
    EXPECT_EQ(out, (IntArray{own[0], d.lastByte[size_t(end)], node.level + 1}));
    EXPECT_EQ(box.CountChildNodes(i, rec()), end - i);
    EXPECT_EQ(box.HasChildNodes(i, rec()), end > i);
    int32_t top = i;
    while (d.parent[size_t(top)] >= 0) top = d.parent[size_t(top)];
    EXPECT_EQ(box.GetTopLevelAncestor(i, rec()), top == i ? -1 : top);
    // Spans from node to node, and spans that start and end inside nodes.
    const int32_t last = i + int32_t(rng() % uint32_t(m.Count() - i));
    // A node belongs to a span when its marker starts inside it, both ends included. A span that
    // cuts off the beginning of a text therefore still counts that node.
    auto markersIn = [&](int32_t first, int32_t lastByte) {
        int32_t count = 0;
        for (int32_t k = 0; k < m.Count(); ++k) count += markerOf(k) >= first && markerOf(k) <= lastByte;
        return count;
    };
    EXPECT_EQ(box.CountNodesInSpan({own[0], d.lastByte[size_t(last)]}), last - i + 1);
    // Up to 39 bytes are cut from each end, which can be more than a whole node. The span may then
    // end before it starts, and both counts must be 0.
    const int32_t first = own[0] + int32_t(rng() % 40), lastByte = d.lastByte[size_t(last)] - int32_t(rng() % 40);
    EXPECT_EQ(box.CountNodesInSpan({first, lastByte}), markersIn(first, lastByte)) << first << ".." << lastByte;
}

// The count and the bytes are compared first and end the check when they differ, since every
// offset derived from the model would be wrong after that.
void CheckAll(const TreeBoxData& box, const Model& m, std::mt19937& rng) {
    const Derived d = Derive(m);
    ASSERT_EQ(box.NodeCount, m.Count());
    ASSERT_EQ(box.NodeBuffer, d.bytes);
    // An empty tree has nothing to query, and the random picks below would divide by zero.
    if (m.Count() == 0) return;
    const int32_t edge = rng() % 2 ? 0 : m.Count() - 1;
    for (int32_t i : {edge, int32_t(rng() % uint32_t(m.Count())), int32_t(rng() % uint32_t(m.Count()))}) {
        CheckNode(box, m, d, i, rng);
        // A failed ASSERT only leaves CheckNode, so the caller has to look for it.
        if (testing::Test::HasFatalFailure()) return;
    }
    // Lists: a random level, over the whole tree or under a random parent.
    const int32_t parent = rng() % 3 ? int32_t(rng() % uint32_t(m.Count())) : -1;
    // From -1 to 3. With a parent, -1 asks for its direct children; without one it matches no node
    // and the list must be empty.
    int32_t level = int32_t(rng() % 5) - 1;
    IntArray wantIndexes, indexes, starts;
    // A parent is part of its own range, so asking for its own level lists the parent itself.
    const int32_t from = parent < 0 ? 0 : parent;
    const int32_t to = parent < 0 ? m.Count() - 1 : d.subtreeEnd[size_t(parent)];
    const int32_t wanted = (parent >= 0 && level == -1) ? m.nodes[size_t(parent)].level + 1 : level;
    for (int32_t k = from; k <= to; ++k)
        if (m.nodes[size_t(k)].level == wanted) wantIndexes.push_back(k);
    EXPECT_EQ(box.ListNodesAtLevel(level, indexes, starts, parent), int32_t(wantIndexes.size()));
    EXPECT_EQ(indexes, wantIndexes) << "level " << level << " under " << parent;
    // A wrong number of entries was only reported, not fatal, so both sizes bound the loop.
    for (size_t k = 0; k < indexes.size() && k < starts.size(); ++k) EXPECT_EQ(starts[k], d.textStart[size_t(indexes[k])]);
    IntArray checked, extras, wantChecked, wantExtras;
    TextArray texts, wantTexts;
    for (int32_t k = 0; k < m.Count(); ++k) {
        if (m.nodes[size_t(k)].check != 1) continue;
        wantChecked.push_back(k);
        wantTexts.push_back(m.nodes[size_t(k)].text);
        wantExtras.push_back(m.nodes[size_t(k)].extra);
    }
    box.ListCheckedNodes(checked, &texts, &extras, nullptr);
    EXPECT_EQ(checked, wantChecked);
    EXPECT_EQ(texts, wantTexts);
    EXPECT_EQ(extras, wantExtras);
    int32_t root = -1;
    for (int32_t k = 0; k < m.Count() && root < 0; ++k)
        if (m.nodes[size_t(k)].level == 0 && m.nodes[size_t(k)].tag == 2) root = k;
    EXPECT_EQ(box.FindTag2Root(), root);
    // Edits may leave the row table stale until the next refresh, so it is compared only when the
    // box calls it current.
    if (box.IsShownRowTableCurrent()) {
        EXPECT_EQ(box.ShownRowTable, d.shownRows);
        EXPECT_EQ(box.ShownRowCount, int32_t(d.shownRows.size()));
    }
}

// Makes random edits on the box and repeats each on the model with plain vector operations. Each
// edit works out the expected result from the model before changing it. The class holds
// references, so box, model and generator must outlive it, and the two trees must match when an
// edit begins.
class Editor {
  public:
    Editor(TreeBoxData& box, Model& model, std::mt19937& rng) : box_(box), m_(model), rng_(rng) {}

    // One random edit, applied to both; the box's result must be the model's.
    void Edit(int32_t targetSize) {
        const int32_t n = m_.Count();
        const bool grow = n < targetSize;
        // At or above the target size two more choices out of 12 fall to the default case, which
        // removes nodes and adds one at most. This keeps the tree near its target.
        switch (Pick(grow ? 10 : 12)) {
            case 0:
            case 1: InsertNode(); break;
            case 2: InsertNodeAt(); break;
            case 3: AppendNode(); break;
            case 4: SwapNodes(); break;
            case 5:
            case 6: SetTextAndStates(); break;
            case 7: ExpandNode(); break;
            case 8: SameLengthText(); break;
            case 9: ReplaceNodes(grow); break;
            default: ReplaceNodes(false); break;
        }
        if (Pick(2000) == 0) {
            box_.ClearNodes();
            m_.nodes.clear();
        }
    }

  private:
    uint32_t Pick(uint32_t count) { return rng_() % count; }
    // With extra nodes the index can pass the end: extra 1 allows Count() itself. The tree must
    // not be empty when extra is 0, as Pick would then divide by zero.
    int32_t AnyNode(int32_t extra = 0) { return int32_t(Pick(uint32_t(m_.Count() + extra))); }

    Text RandomText() {
        // Plain characters, and units that could complete a marker.
        static const char16_t units[] = {u'a', u'Z', 0x4E2D, 0x6587, 0x7EC4, 0x0201, 0x0403, 0x0302, 0x0104, 0x0141, 0xD83D, 0xDE00, 0xFDD0, 0x8382};
        Text t;
        // From 0 to 6 units. Low byte first, 0x0201 and 0x0403 give the marker bytes 01 02 03 04
        // at an even offset, and 0x0141, 0x0302, 0x0104 give 41 01 02 03 04 01, with the marker at
        // an odd one.
        for (uint32_t k = Pick(7); k > 0; --k) t += units[Pick(std::size(units))];
        return t;
    }
    // A record of node i for the box, or none, at random.
    IntArray* MaybeRecord(int32_t i) {
        // Three cases result: no record, an empty one and a filled one. The member is reused, so a
        // returned pointer is good only until the next call.
        record_.clear();
        if (i >= 0 && i < m_.Count() && Pick(2)) box_.LocateNode(i, &record_, -2);
        return Pick(3) ? &record_ : nullptr;
    }
    // The tag runs from -1 to 2, the image from -1 to 1 and the check state from 0 to 3, while
    // extra takes any 32-bit value. Callers reset the fields that their box call can't set.
    ModelNode NewNode(int32_t level) {
        ModelNode node;
        node.text = RandomText();
        node.level = level;
        node.tag = int32_t(Pick(4)) - 1;
        node.selectedImage = int32_t(Pick(3)) - 1;
        node.extra = int32_t(rng_());
        node.check = uint8_t(Pick(4));
        return node;
    }

    void InsertNode() {
        // An index of Count() names no node: the box must return -1 and insert nothing.
        const int32_t parent = Pick(4) == 0 ? -1 : AnyNode(1);  // sometimes one past the end
        ModelNode node = NewNode(0);
        int32_t want = -1;
        if (parent < 0) {
            want = m_.Count();
        } else if (parent < m_.Count()) {
            // A new child goes behind all descendants of its parent. With levels 0, 1, 2, 0 a
            // child of node 1 lands at index 3 with level 2.
            want = m_.SubtreeEnd(parent) + 1;
            node.level = m_.nodes[size_t(parent)].level + 1;
        }
        const Text raw = RandomText();
        node.text = raw;
        EXPECT_EQ(box_.InsertNode(parent, raw, node.tag, node.selectedImage, node.extra, node.check,
                                  MaybeRecord(parent), Pick(2)),
                  want);
        if (want >= 0) m_.nodes.insert(m_.nodes.begin() + want, node);
    }

    void InsertNodeAt() {
        // From -1 to Count() + 1. An existing index puts the new node before that node, at its
        // level. Count() appends at the level of the last node, and the values beyond either end
        // append at level 0.
        const int32_t at = AnyNode(3) - 1;
        const int32_t n = m_.Count();
        ModelNode node = NewNode(0);
        node.selectedImage = -1;
        node.extra = 0;
        int32_t want = n;
        if (at >= 0 && at < n) {
            want = at;
            node.level = m_.nodes[size_t(at)].level;
        } else if (at - 1 >= 0 && at - 1 < n) {
            node.level = m_.nodes[size_t(at) - 1].level;
        }
        const bool inRange = at >= 0 && at < n;
        EXPECT_EQ(box_.InsertNodeAt(at, node.text, node.tag, node.check, inRange ? MaybeRecord(at) : nullptr), want);
        m_.nodes.insert(m_.nodes.begin() + want, node);
    }

    void AppendNode() {
        // At most one level below the last node, since AppendNode leaves this rule to its caller.
        const int32_t top = m_.nodes.empty() ? 0 : m_.nodes.back().level + 1;
        ModelNode node = NewNode(int32_t(Pick(uint32_t(top) + 1)));
        node.selectedImage = -1;
        node.check = 0;
        node.expand = uint8_t(Pick(4));
        box_.AppendNode(node.text, node.tag, node.extra, node.expand, node.level);
        m_.nodes.push_back(node);
    }

    // Mode 0 replaces node k with its whole subtree, the other two modes only its descendants. The
    // new nodes are encoded apart and handed over as bytes.
    void ReplaceNodes(bool mayGrow) {
        if (m_.nodes.empty()) return;
        const int32_t k = AnyNode();
        const int32_t mode = int32_t(Pick(3));
        const int32_t end = m_.SubtreeEnd(k);
        const int32_t base = m_.nodes[size_t(k)].level + (mode == 0 ? 0 : 1);
        std::vector<ModelNode> fresh;
        ByteBuffer bytes;
        for (uint32_t c = mayGrow ? Pick(4) : Pick(2); c > 0; --c) {
            // The first new node is at the base level, and each later one between the base and one
            // below its predecessor. With base 1 and a predecessor at 2, Pick(3) gives levels 1 to
            // 3.
            const int32_t level = fresh.empty() ? base : base + int32_t(Pick(uint32_t(fresh.back().level - base) + 2));
            ModelNode node = NewNode(level);
            node.tag = int32_t(Pick(3));
            node.selectedImage = int32_t(Pick(2)) - 1;
            node.extra = 0;
            node.check = 0;
            box_.EncodeNode(bytes, node.text, node.tag, node.selectedImage, node.level);
            fresh.push_back(node);
        }
        const int32_t first = mode == 0 ? k : k + 1;
        // For a leaf in modes 1 and 2, first is k + 1 and end is k, so the count is 0 and the new
        // nodes are simply inserted as children.
        const int32_t count = end - first + 1;
        // In modes 0 and 1 the first new node takes over the expand state of node k, provided that
        // something was replaced. Mode 2 keeps the state from the bytes.
        if (count > 0 && !fresh.empty() && mode != 2) fresh.front().expand = m_.nodes[size_t(k)].expand;
        EXPECT_EQ(box_.ReplaceNodes(k, mode, bytes, int32_t(fresh.size()), MaybeRecord(k)), count);
        m_.nodes.erase(m_.nodes.begin() + first, m_.nodes.begin() + first + count);
        m_.nodes.insert(m_.nodes.begin() + first, fresh.begin(), fresh.end());
    }

    void SwapNodes() {
        if (m_.nodes.empty()) return;
        const int32_t a = AnyNode();
        std::vector<int32_t> siblings;  // later siblings of a
        for (int32_t s = m_.SubtreeEnd(a) + 1; s < m_.Count() && m_.nodes[size_t(s)].level == m_.nodes[size_t(a)].level;
             s = m_.SubtreeEnd(s) + 1)
            siblings.push_back(s);
        const bool withDescendants = Pick(2);
        if (siblings.empty()) {
            // A node inside a's subtree (refused) or a itself (nothing moves).
            const int32_t b = withDescendants && m_.SubtreeEnd(a) > a ? a + 1 : a;
            EXPECT_EQ(box_.SwapNodes(a, b, withDescendants), b == a);
            return;
        }
        const int32_t b = siblings[Pick(uint32_t(siblings.size()))];
        const bool reversed = Pick(2);
        ASSERT_TRUE(box_.SwapNodes(reversed ? b : a, reversed ? a : b, withDescendants));
        if (!withDescendants) {
            // The children stay where they are and get the other node as parent. Both nodes have
            // the same level, so the structure remains valid.
            std::swap(m_.nodes[size_t(a)], m_.nodes[size_t(b)]);
            return;
        }
        // Here a comes before b, as b is one of its later siblings. With a at 1 to 2 and b at 5 to
        // 6 the new order is 0, 5, 6, 3, 4, 1, 2, 7 and so on.
        const int32_t endA = m_.SubtreeEnd(a), endB = m_.SubtreeEnd(b);
        std::vector<ModelNode> out(m_.nodes.begin(), m_.nodes.begin() + a);
        out.insert(out.end(), m_.nodes.begin() + b, m_.nodes.begin() + endB + 1);
        out.insert(out.end(), m_.nodes.begin() + endA + 1, m_.nodes.begin() + b);
        out.insert(out.end(), m_.nodes.begin() + a, m_.nodes.begin() + endA + 1);
        out.insert(out.end(), m_.nodes.begin() + endB + 1, m_.nodes.end());
        m_.nodes = std::move(out);
    }

    // Switches between collapsed and expanded in the pairs 0 and 2, 1 and 3; other values stay as
    // they are.
    static uint8_t Toggled(uint8_t s) { return s == 0 ? 2 : s == 2 ? 0 : s == 1 ? 3 : s == 3 ? 1 : s; }

    void SetTextAndStates() {
        const int32_t k = AnyNode(1);
        const Text raw = RandomText();
        const bool withText = Pick(2);
        const int32_t expand = int32_t(Pick(6)) - 2;  // -2 toggles, -1 keeps
        // One third each: 255 keeps the state, 254 moves to the next one, and the rest sets a
        // state from 0 to 3.
        const uint8_t check = Pick(3) == 0 ? 255 : Pick(2) ? 254 : uint8_t(Pick(4));
        EXPECT_EQ(box_.SetNodeTextAndStates(k, withText ? &raw : nullptr, expand, check, MaybeRecord(k), Pick(2)),
                  k < m_.Count());
        if (k >= m_.Count()) return;
        ModelNode& node = m_.nodes[size_t(k)];
        if (withText) node.text = raw;
        if (expand == -2) node.expand = Toggled(node.expand);
        else if (expand != -1) node.expand = uint8_t(expand);
        if (check == 254) {
            // With two check states the cycle is 0, 1, 0, otherwise 0, 1, 2, 0. State 3 is outside
            // the cycle and stays.
            const int highest = box_.CheckStateCount == 2 ? 1 : 2;
            node.check = node.check == 3 ? 3 : (node.check + 1 <= highest ? uint8_t(node.check + 1) : 0);
        } else if (check != 255) {
            node.check = check;
        }
    }

    void ExpandNode() {
        if (m_.nodes.empty()) return;
        const int32_t k = AnyNode();
        const bool expand = Pick(2), toggle = Pick(3) == 0;
        ASSERT_TRUE(box_.ExpandNode(k, expand, toggle, MaybeRecord(k)));
        uint8_t& s = m_.nodes[size_t(k)].expand;
        const bool children = s == 1 || s == 3;
        // A toggle ignores the expand argument. Otherwise 1 and 3 stay within their pair, so
        // expanding state 1 gives 3 and expanding 0 gives 2; repeating the call changes nothing.
        s = toggle ? Toggled(s) : expand ? (children ? 3 : 2) : (children ? 1 : 0);
    }

    // Keeps the layout, so the tables stay current across it.
    void SameLengthText() {
        if (m_.nodes.empty()) return;
        const int32_t k = AnyNode();
        Text t(m_.nodes[size_t(k)].text.size(), u'x');
        ASSERT_TRUE(box_.SetNodeText(k, t, MaybeRecord(k)));
        m_.nodes[size_t(k)].text = t;
    }

    TreeBoxData& box_;
    Model& m_;
    std::mt19937& rng_;
    IntArray record_;
};

}  // namespace

TEST(TreeBoxRandom, TablesAndScansAgreeWithAModelWhileBuildsRun) {
    // The fixed seed repeats the generator's numbers in each run, but which builds have finished
    // when a check starts still depends on the threads.
    std::mt19937 rng(20240518);
    constexpr int kRounds = RoundsUnderSanitizers(50), kSequencesPerRound = 200;  // 10,000 edit sequences
    Stats stats;
    for (int round = 0; round < kRounds && !HasFatalFailure(); ++round) {
        // Tree sizes spread evenly on a log scale up to 5,000 nodes.
        const int32_t target = int32_t(std::exp(std::uniform_real_distribution<double>(0, std::log(5000.0))(rng)));
        TreeBoxData box;
        Model model;
        model.noColours = rng() % 4 == 0;
        // Set before the first node is added, because Derive expects one header size for all
        // nodes.
        box.SetNoColours(model.noColours);
        box.CheckStateCount = rng() % 2 ? 2 : 3;
        Editor editor(box, model, rng);
        while (model.Count() < target) {  // start from a tree near the target size
            const int32_t top = model.nodes.empty() ? 0 : model.nodes.back().level + 1;
            ModelNode node;
            node.text = u"节点" + IntToText(model.Count());
            // Levels stay between 0 and 4 here, and at most one below the previous node; later
            // edits can go deeper.
            node.level = int32_t(rng() % uint32_t(std::min(top, 4) + 1));
            node.tag = int32_t(rng() % 3);
            node.expand = uint8_t(rng() % 4);
            box.AppendNode(node.text, node.tag, node.extra, node.expand, node.level);
            model.nodes.push_back(node);
        }
        for (int sequence = 0; sequence < kSequencesPerRound && !HasFatalFailure(); ++sequence) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", sequence " << sequence);
            box.RefreshShownRowTable();  // what a paint does before it draws
            box.StartIndexTasks();
            for (uint32_t edits = 1 + rng() % 4; edits > 0; --edits) {
                editor.Edit(target);
                // A further request while builds may still be running, so that they also meet
                // changes in the middle of a sequence.
                if (rng() % 5 == 0) box.StartIndexTasks();
            }
            // The box answers from whatever is current right now; a copy has only stale tables.
            CheckAll(box, model, rng);
            TreeBoxData scan(box);
            // Makes sure that the second check really scans, whatever tables the box has at this
            // moment.
            ASSERT_FALSE(scan.IsOffsetTableCurrent());
            CheckAll(scan, model, rng);
            ++stats.checks;
            // Every tenth sequence waits for the builds, as the checks above may never meet
            // finished tables if the edits keep outrunning them.
            if (sequence % 10 == 0 && model.Count() > 0) {
                box.StartIndexTasks();
                ASSERT_TRUE(WaitForTables(box));
                CheckAll(box, model, rng);
                ++stats.tableChecks;
            }
        }
    }
    EXPECT_EQ(stats.checks, kRounds * kSequencesPerRound);
    // Each round has 20 such checks, fewer only when the tree is empty at that point. More than 10
    // per round on average are required.
    EXPECT_GT(stats.tableChecks, kRounds * kSequencesPerRound / 20);
}
