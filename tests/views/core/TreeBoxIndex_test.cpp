#include <gtest/gtest.h>

#include "TreeBoxTrees.h"

namespace {

// The main window's pattern: group rows with entry rows under them.
void FillGroups(TreeBoxData& box, int32_t groups, int32_t entries) {
    for (int32_t g = 0; g < groups; ++g) {
        IntArray record;
        const int32_t row = box.InsertNode(-1, u"组" + IntToText(g), 1, -1, 0, 3, nullptr, true);
        for (int32_t e = 0; e < entries; ++e) box.InsertNode(row, u"条目" + IntToText(e), 0, -1, e, 1, &record, true);
    }
}

IntArray ParentsOf(const TreeBoxData& box) {
    IntArray out;
    for (int32_t n = 0; n < box.NodeCount; ++n) out.push_back(box.GetParentNode(n));
    return out;
}

}  // namespace

TEST(TreeBoxIndex, TablesOfATreeBuiltByInsertNode) {
    TreeBoxData box;
    FillGroups(box, 3, 2);  // G0 a b G1 a b G2 a b
    box.InsertNode(1, u"deep", 0, -1, 0, 0);  // under the first entry: index 2
    BuildTablesNow(box);
    ASSERT_TRUE(AllTablesCurrent(box));
    for (int32_t n = 0; n < box.NodeCount; ++n) {
        IntArray record;
        box.LocateNode(n, &record, -2);
        EXPECT_EQ(box.GetNodeOffset(n), record[0]);
        EXPECT_EQ(box.FindNodeAtOffset(record[0], -1, false), n);
        EXPECT_EQ(box.FindNodeAtOffset(record[0], n, true), n);
        EXPECT_EQ(box.FindNodeAtOffset(record[0], n + 1, false), box.NodeCount);  // searched after it
        EXPECT_EQ(box.FindNodeAtOffset(record[0] + 1, -1, true), box.NodeCount);  // not a text start
    }
    EXPECT_EQ(box.GetNodeOffset(box.NodeCount), -1);
    EXPECT_EQ(box.GetNodeOffset(-1), -1);
    const IntArray parents{-1, 0, 1, 0, -1, 4, 4, -1, 7, 7};
    const IntArray subtreeEnds{3, 2, 0, 0, 6, 0, 0, 9, 0, 0};
    const IntArray previous{-1, -1, -1, 1, 0, -1, 5, 4, -1, 8};
    const IntArray next{4, 3, 0, 0, 7, 6, 0, 0, 9, 0};
    for (int32_t n = 0; n < box.NodeCount; ++n) {
        EXPECT_EQ(box.ReadParentTable(n), parents[size_t(n)]) << n;
        EXPECT_EQ(box.ReadSubtreeEndTable(n), subtreeEnds[size_t(n)]) << n;
        EXPECT_EQ(box.ReadPreviousSiblingTable(n), previous[size_t(n)]) << n;
        EXPECT_EQ(box.ReadNextSiblingTable(n), next[size_t(n)]) << n;
    }
    EXPECT_EQ(box.ReadParentTable(box.NodeCount), -1);
}

TEST(TreeBoxIndex, TablesGoStaleWhenTheLayoutChanges) {
    TreeBoxData box;
    FillGroups(box, 4, 3);
    BuildTablesNow(box);
    const IntArray parents = ParentsOf(box);

    // Same length, same node boundaries: still current.
    box.SetNodeText(1, u"条目X");
    box.SetNodeCheckState(2, 0, true);
    box.ExpandNode(0, true, false);
    EXPECT_TRUE(AllTablesCurrent(box));

    // A new node: stale until rebuilt, and the scan answers meanwhile.
    box.InsertNode(4, u"新", 0, -1, 0, 0);
    EXPECT_FALSE(box.IsOffsetTableCurrent());
    EXPECT_FALSE(box.IsParentTableCurrent());
    EXPECT_EQ(box.GetParentNode(8), 4);
    box.StartIndexTasks();
    ASSERT_TRUE(WaitForTables(box));
    EXPECT_EQ(box.GetParentNode(8), 4);

    // A swap of two spans of equal size keeps the length, yet every table is stale.
    const size_t length = box.NodeBuffer.size();
    ASSERT_TRUE(box.SwapNodes(0, 13, true));
    EXPECT_EQ(box.NodeBuffer.size(), length);
    EXPECT_FALSE(box.IsOffsetTableCurrent() || box.IsSubtreeEndTableCurrent() || box.IsParentTableCurrent() ||
                 box.AreSiblingTablesCurrent());

    // A node added in one place and one of the same size removed in another bring the length back:
    // the tables are still stale, since the nodes moved.
    BuildTablesNow(box);
    box.InsertNode(0, u"条目Y", 0, -1, 0, 0);
    box.ReplaceNodes(box.NodeCount - 1, 0, ByteBuffer(), -1);
    EXPECT_EQ(box.NodeBuffer.size(), length);
    EXPECT_FALSE(box.IsParentTableCurrent());
    TreeBoxData scan(box);
    EXPECT_EQ(ParentsOf(box), ParentsOf(scan));
    BuildTablesNow(box);
    EXPECT_EQ(ParentsOf(box), ParentsOf(scan));
}

TEST(TreeBoxIndex, RequestsDuringABuildRestartIt) {
    TreeBoxData box;
    for (int32_t g = 0; g < 2000; ++g) {  // 82,000 nodes: a build takes a while
        box.AppendNode(u"组", 1, 0, 1, 0);
        for (int32_t e = 0; e < 40; ++e) box.AppendNode(u"条目", 0, e, 0, 1);
    }
    box.StartIndexTasks();
    box.InsertNode(-1, u"last", 1, -1, 0, 3, nullptr, true);
    box.StartIndexTasks();
    box.StartIndexTasks();  // nothing new: no further request
    box.InsertNode(box.NodeCount - 1, u"child", 0, -1, 0, 1, nullptr, true);
    box.StartIndexTasks();
    ASSERT_TRUE(WaitForTables(box));
    EXPECT_EQ(box.GetParentNode(box.NodeCount - 1), box.NodeCount - 2);
    EXPECT_EQ(box.GetPreviousSibling(box.NodeCount - 2), box.NodeCount - 43);
    EXPECT_EQ(box.CountChildNodes(box.NodeCount - 2), 1);

    // Destroying a box while its builds run waits for them.
    for (int i = 0; i < 3; ++i) {
        TreeBoxData busy(box);
        busy.StartIndexTasks();
    }
}

TEST(TreeBoxIndex, BrokenBuffersGetNoTables) {
    TreeBoxData box;
    FillTree(box, {{0, u"a"}, {2, u"too deep"}});  // AppendNode leaves the level rule to its caller
    BuildTablesNow(box);
    EXPECT_FALSE(box.IsOffsetTableCurrent() || box.IsSubtreeEndTableCurrent() || box.IsParentTableCurrent() ||
                 box.AreSiblingTablesCurrent());
    EXPECT_EQ(box.CountChildNodes(0), 1);  // the scan still answers
}

TEST(TreeBoxIndex, ShownRowsFollowExpansion) {
    TreeBoxData box;
    FillGroups(box, 3, 2);           // G0 a b G1 a b G2 a b
    box.InsertNode(1, u"deep", 0, -1, 0, 0);  // G0 a deep b ...
    box.RefreshShownRowTable();
    EXPECT_EQ(box.ShownRowCount, 3);  // only the groups
    EXPECT_EQ(box.ShownRowTable, (IntArray{0, 4, 7}));
    EXPECT_EQ(box.GetRowOfNode(4), 2);
    EXPECT_EQ(box.GetRowOfNode(-1), 1);
    EXPECT_EQ(box.GetRowOfNode(2), 1);  // a node without a row
    EXPECT_EQ(box.GetNodeAtRow(0), -1);
    EXPECT_EQ(box.GetNodeAtRow(3), 7);
    EXPECT_EQ(box.GetNodeAtRow(4), -1);

    box.ExpandNode(0, true, false);  // a and b show; deep stays under collapsed a
    EXPECT_TRUE(box.IsShownRowTableCurrent());
    EXPECT_EQ(box.ShownRowCount, 5);
    EXPECT_EQ(box.GetRowOfNode(4), 4);
    box.ExpandNode(1, true, false);
    EXPECT_EQ(box.ShownRowTable, (IntArray{0, 1, 2, 3, 4, 7}));
    box.ExpandNode(0, false, false);
    EXPECT_EQ(box.ShownRowTable, (IntArray{0, 4, 7}));
    EXPECT_EQ(box.ShownRowCount, 3);

    // The patched table equals a fresh one.
    box.ExpandNode(0, true, true);
    box.ExpandNode(7, true, false);
    const IntArray patched = box.ShownRowTable;
    EXPECT_EQ(box.BuildRows(-1, nullptr, nullptr), int32_t(patched.size()));
    EXPECT_EQ(box.ShownRowTable, patched);

    // Closing a node that has no row leaves the table to the next paint.
    box.ExpandNode(0, false, false);
    BuildTablesNow(box);
    box.ExpandNode(1, false, false);
    EXPECT_FALSE(box.IsShownRowTableCurrent());
    EXPECT_FALSE(box.IsOffsetTableCurrent());
    box.RefreshShownRowTable();
    EXPECT_EQ(box.ShownRowTable, (IntArray{0, 4, 7, 8, 9}));

    IntArray rows{42};
    EXPECT_EQ(box.BuildRows(0, nullptr, &rows), 2);  // a (closed, so deep gives no row) and b
    EXPECT_EQ(rows, (IntArray{1, 3}));
    EXPECT_EQ(box.BuildRows(2, nullptr, &rows), 0);

    box.ClearNodes();
    EXPECT_FALSE(box.IsShownRowTableCurrent());
}
