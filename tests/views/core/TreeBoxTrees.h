// Small trees for the tree box tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>

#include "support/EventWait.h"
#include "views/core/TreeBoxData.h"

struct NodeSpec {
    int32_t level;
    Text text;
    int32_t tag = 0;
    uint8_t check = 0;
    int32_t extra = 0;
    uint8_t expand = 0;
};

// Appends the nodes in order (levels as given).
inline void FillTree(TreeBoxData& box, std::initializer_list<NodeSpec> nodes) {
    for (const NodeSpec& n : nodes) {
        box.AppendNode(n.text, n.tag, n.extra, n.expand, n.level);
        if (n.check) box.SetNodeCheckState(box.NodeCount - 1, n.check, false);
    }
}

// Builds the four tables on this thread.
inline void BuildTablesNow(TreeBoxData& box) {
    box.BuildNodeOffsetTable();
    box.BuildSubtreeEndTable();
    box.BuildParentTable();
    box.BuildSiblingTables();
}

inline bool AllTablesCurrent(const TreeBoxData& box) {
    return box.IsOffsetTableCurrent() && box.IsSubtreeEndTableCurrent() && box.IsParentTableCurrent() &&
           box.AreSiblingTablesCurrent();
}

// Waits for the background builds started by StartIndexTasks; false when they never end.
inline bool WaitForTables(const TreeBoxData& box) {
    return WaitUntil([&] { return AllTablesCurrent(box); });
}

inline std::string Hex(const ByteBuffer& bytes) {
    std::string out;
    char part[4];
    for (unsigned char c : bytes) {
        std::snprintf(part, sizeof part, "%s%02X", out.empty() ? "" : " ", c);
        out += part;
    }
    return out;
}
