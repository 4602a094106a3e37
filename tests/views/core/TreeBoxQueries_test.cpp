/*
 * Checks the structure queries of TreeBoxData on one small fixed tree, both on a box whose index
 * tables are built and on a copy whose tables are not current, so that it answers by scanning.
 * BothWays prepares the two boxes, and the larger tests loop over them with the same expectations.
 * The answers are written out by hand per node index, so a change to the tree needs a matching
 * change in kExpected, in the list cases and in fixed numbers such as the 11 nodes. An empty box,
 * which gets no tables, has a test of its own.
 */
#include <gtest/gtest.h>

#include "TreeBoxTrees.h"

namespace {

//  0 G1        tag 1
//  1   e1
//  2   e2
//  3     d1
//  4     d2
//  5   e3
//  6 G2        tag 1
//  7 G3        tag 1
//  8   f1      tag 2 at level 1 (not a root)
//  9     g1
// 10 G4        tag 2
void FillQueryGroups(TreeBoxData& box) {
    // The fourth value is the check state and the fifth the extra value. Only e1, d1 and f1 have
    // state 1, so ListCheckedNodes must return just these, with the extras 11, 13 and 18; the 3 on
    // some groups must not count as checked.
    FillTree(box, {{0, u"G1", 1, 3},
                   {1, u"e1", 0, 1, 11},
                   {1, u"e2", 0, 0},
                   {2, u"d1", 0, 1, 13},
                   {2, u"d2"},
                   {1, u"e3"},
                   {0, u"G2", 1, 3},
                   {0, u"G3", 1, 3},
                   {1, u"f1", 2, 1, 18},
                   {2, u"g1"},
                   {0, u"G4", 2}});
}

// The answers for one node, with -1 where no such node exists. The descendants are counted at all
// depths: G1 has 5, although only e1, e2 and e3 are its direct children. A top-level node has -1
// as topLevel, not its own index.
struct Expected {
    int32_t parent, previous, next, descendants, topLevel;
    bool hasChildren;
};
// Indexed by node. Row 2 is e2: parent 0, previous sibling 1, next sibling 5 because its subtree 3
// to 4 is skipped, 2 descendants, top-level ancestor 0.
const Expected kExpected[] = {
    {-1, -1, 6, 5, -1, true},  {0, -1, 2, 0, 0, false}, {0, 1, 5, 2, 0, true},    {2, -1, 4, 0, 0, false},
    {2, 3, -1, 0, 0, false},   {0, 2, -1, 0, 0, false}, {-1, 0, 7, 0, -1, false}, {-1, 6, 10, 2, -1, true},
    {7, -1, -1, 1, 7, true},   {8, -1, -1, 0, 7, false}, {-1, 7, -1, 0, -1, false},
};

// The tree with its tables built, and a copy whose tables are stale (so it scans).
struct BothWays {
    TreeBoxData tables;
    TreeBoxData scan;
    BothWays() {
        FillQueryGroups(tables);
        // The copy has to come before the build: it takes over the same nodes, and only the first
        // box gets its tables afterwards.
        scan = tables;
        BuildTablesNow(tables);
    }
};

}  // namespace

TEST(TreeBoxQueries, StructureOfEveryNodeBothWays) {
    BothWays both;
    // Without these two checks both passes could take the same path and the test would still
    // succeed.
    ASSERT_TRUE(AllTablesCurrent(both.tables));
    ASSERT_FALSE(both.scan.IsOffsetTableCurrent());
    for (const TreeBoxData* box : {&both.tables, &both.scan}) {
        const bool tables = box == &both.tables;
        for (int32_t n = 0; n < box->NodeCount; ++n) {
            const Expected& e = kExpected[n];
            SCOPED_TRACE(testing::Message() << "node " << n << (tables ? " with tables" : " scanning"));
            IntArray own, found;
            ASSERT_EQ(box->LocateNode(n, &own, -2), 1);
            IntBox marker;
            EXPECT_EQ(box->GetParentNode(n, nullptr, &found, &marker), e.parent);
            if (e.parent >= 0) {
                IntArray parentRecord;
                box->LocateNode(e.parent, &parentRecord, -2);
                EXPECT_EQ(found, parentRecord);
                // A node is its text, a 4-byte marker and a 26-byte header, and record[1] is its
                // last byte. With 4 bytes of text from offset 0 the last byte is 33 and the marker
                // starts at 33 - 26 - 3 = 4.
                EXPECT_EQ(marker.value, parentRecord[1] - 26 - 3);
                EXPECT_EQ(box->FindParentMarker(n), marker.value);
            } else {
                EXPECT_EQ(found, (IntArray{-1, -1, -1}));
                EXPECT_EQ(marker.value, -1);
            }
            for (bool previous : {true, false}) {
                const int32_t want = previous ? e.previous : e.next;
                IntArray sibling{99};
                const int32_t got = previous ? box->GetPreviousSibling(n, nullptr, &sibling)
                                             : box->GetNextSibling(n, nullptr, &sibling);
                EXPECT_EQ(got, want) << (previous ? "previous" : "next");
                if (want >= 0) {
                    IntArray siblingRecord;
                    box->LocateNode(want, &siblingRecord, -2);
                    EXPECT_EQ(sibling, siblingRecord);
                } else {
                    EXPECT_EQ(sibling, IntArray{99});  // untouched
                }
            }
            IntArray span;
            EXPECT_EQ(box->GetSubtreeRange(n, nullptr, &span, false), e.descendants);
            IntArray last;
            // Descendants follow their node directly, so the last one is at n plus their count: 2
            // + 2 = 4 for e2. For a leaf this is the node itself, whose last byte then ends the
            // span that includes the node.
            box->LocateNode(n + e.descendants, &last, -2);
            if (e.descendants == 0)
                EXPECT_EQ(span, (IntArray{own[1] + 1, -1, own[2] + 1}));  // no descendants
            else
                EXPECT_EQ(span, (IntArray{own[1] + 1, last[1], own[2] + 1}));
            EXPECT_EQ(box->GetSubtreeRange(n, nullptr, &span, true), e.descendants + 1);
            EXPECT_EQ(span, (IntArray{own[0], last[1], own[2] + 1}));
            EXPECT_EQ(box->CountChildNodes(n), e.descendants);
            EXPECT_EQ(box->CountNodesInSpan({own[0], last[1]}), e.descendants + 1);
            IntArray record;
            // The record receives the position of the node asked about, not that of the ancestor.
            EXPECT_EQ(box->GetTopLevelAncestor(n, &record), e.topLevel);
            EXPECT_EQ(record, own);
            EXPECT_EQ(box->HasChildNodes(n), e.hasChildren);
        }
        // Here -1 stands for the whole tree, while other indexes without a node give -1 as an
        // error.
        EXPECT_EQ(box->CountChildNodes(-1), 11);
        EXPECT_EQ(box->CountChildNodes(-2), -1);
        EXPECT_EQ(box->CountChildNodes(11), -1);
        EXPECT_EQ(box->GetParentNode(11), -1);
        EXPECT_EQ(box->GetNextSibling(-1), -1);
        // The sibling queries leave the record alone when they find nothing; this one empties it
        // for a missing node.
        IntArray record{5, 5, 5};
        EXPECT_EQ(box->GetTopLevelAncestor(-1, &record), -1);
        EXPECT_TRUE(record.empty());
        EXPECT_EQ(box->FindTag2Root(), 10);
        // Both ends of a span are inclusive, so a last byte of -1 makes it empty and size - 1
        // covers the whole buffer.
        EXPECT_EQ(box->CountNodesInSpan({0, -1}), 0);
        EXPECT_EQ(box->CountNodesInSpan({0, int32_t(box->NodeBuffer.size()) - 1}), 11);
    }
}

TEST(TreeBoxQueries, MarkerBoxesTellWhichWayASiblingWasFound) {
    BothWays both;
    IntBox marker;
    // The node before e1 is its parent: the answer comes before the tables are asked.
    EXPECT_EQ(both.tables.GetPreviousSibling(1, nullptr, nullptr, &marker), -1);
    EXPECT_EQ(marker.value, both.scan.FindParentMarker(1));
    EXPECT_EQ(both.tables.GetPreviousSibling(0, nullptr, nullptr, &marker), -1);
    EXPECT_EQ(marker.value, -1);
    EXPECT_EQ(both.tables.GetNextSibling(1, nullptr, nullptr, &marker), 2);
    // With -2 the tables gave the answer and no parent marker was looked up. The scan below passes
    // the parent's marker and leaves it in the box.
    EXPECT_EQ(marker.value, -2);
    EXPECT_EQ(both.scan.GetNextSibling(1, nullptr, nullptr, &marker), 2);
    EXPECT_EQ(marker.value, both.scan.FindParentMarker(1));
}

TEST(TreeBoxQueries, ListsBothWays) {
    BothWays both;
    struct Case {
        int32_t level, parent;
        IntArray indexes;
    } cases[] = {
        {0, -1, {0, 6, 7, 10}},   // the top-level nodes
        {-1, 0, {1, 2, 5}},       // direct children of G1
        {-1, 2, {3, 4}},
        {-1, 7, {8}},
        {-1, 6, {}},              // no children
        {2, -1, {3, 4, 9}},
        {2, 0, {3, 4}},           // within G1 only
        {0, 2, {}},
        {1, 2, {2}},              // the parent's own level lists the parent itself
        {1, 11, {}},              // no such parent
        {-1, -1, {}},
    };
    for (const TreeBoxData* box : {&both.tables, &both.scan}) {
        for (const Case& c : cases) {
            // The preset 42 must be gone afterwards, even in a case that lists nothing.
            IntArray indexes{42}, starts{42};
            EXPECT_EQ(box->ListNodesAtLevel(c.level, indexes, starts, c.parent), int32_t(c.indexes.size()));
            EXPECT_EQ(indexes, c.indexes) << c.level << " under " << c.parent;
            ASSERT_EQ(starts.size(), indexes.size());
            for (size_t i = 0; i < indexes.size(); ++i) {
                IntArray record;
                box->LocateNode(indexes[i], &record, -2);
                EXPECT_EQ(starts[i], record[0]);
            }
        }
        IntArray indexes, extras, starts;
        TextArray texts;
        EXPECT_EQ(box->ListCheckedNodes(indexes, &texts, &extras, &starts), 3);
        EXPECT_EQ(indexes, (IntArray{1, 3, 8}));
        EXPECT_EQ(texts, (TextArray{u"e1", u"d1", u"f1"}));
        EXPECT_EQ(extras, (IntArray{11, 13, 18}));
        IntArray record;
        box->LocateNode(3, &record, -2);
        EXPECT_EQ(starts[1], record[0]);
        EXPECT_EQ(box->ListCheckedNodes(indexes, nullptr, nullptr, nullptr), 3);
    }
}

TEST(TreeBoxQueries, EmptyBoxAnswersAtOnce) {
    TreeBoxData box;
    BuildTablesNow(box);
    EXPECT_FALSE(box.IsOffsetTableCurrent());  // an empty buffer never gets a table
    IntArray indexes, starts, span;
    // A missing node gives -1; an existing leaf would give 1 here, since the node itself is
    // included.
    EXPECT_EQ(box.GetSubtreeRange(0, nullptr, &span, true), -1);
    EXPECT_EQ(box.CountChildNodes(-1), 0);
    EXPECT_EQ(box.GetParentNode(0), -1);
    EXPECT_EQ(box.GetPreviousSibling(0), -1);
    EXPECT_FALSE(box.HasChildNodes(0));
    EXPECT_EQ(box.ListNodesAtLevel(0, indexes, starts), 0);
    EXPECT_EQ(box.ListCheckedNodes(indexes, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(box.FindTag2Root(), -1);
}
