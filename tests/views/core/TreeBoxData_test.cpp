#include "views/core/TreeBoxData.h"

#include <gtest/gtest.h>

#include "TreeBoxTrees.h"
#include "base/core/Utf16Bytes.h"

namespace {

// Counts the repaints the node operations ask for.
class CountingBox : public TreeBoxData {
  public:
    void Redraw(int32_t start) override { ++redraws; }
    int redraws = 0;
};

// G(0) { a(1) { x(2) } b(1) } H(0)
void FillSmall(TreeBoxData& box) {
    FillTree(box, {{0, u"G", 1, 3}, {1, u"a"}, {2, u"x"}, {1, u"b"}, {0, u"H", 1, 3}});
}

Text Texts(const TreeBoxData& box) {
    Text out;
    for (int32_t i = 0; i < box.NodeCount; ++i)
        out += (i ? u"," : u"") + box.GetNodeText(i) + u":" + IntToText(box.GetNodeLevel(i));
    return out;
}

}  // namespace

TEST(TreeBoxNodes, BufferLayoutIsExact) {
    TreeBoxData box;
    EXPECT_EQ(box.InsertNode(-1, u"A", 1, -1, 7, 3), 0);
    EXPECT_EQ(box.InsertNode(0, u"中", 0, 5, -2, 1), 1);
    EXPECT_EQ(Hex(box.NodeBuffer),
              "41 00 01 02 03 04 00 00 00 00 01 00 00 00 FF FF FF FF 07 00 00 00 00 03 FF FF FF FF FF FF FF FF "
              "2D 4E 01 02 03 04 01 00 00 00 00 00 00 00 05 00 00 00 FE FF FF FF 00 01 FF FF FF FF FF FF FF FF");
    EXPECT_EQ(box.NodeCount, 2);

    TreeBoxData plain;  // the directory tree's form: no colour fields
    plain.SetNoColours(true);
    EXPECT_EQ(plain.HeaderLength, 18);
    plain.InsertNode(-1, u"", 2, -1, 0, 0);
    EXPECT_EQ(Hex(plain.NodeBuffer), "01 02 03 04 00 00 00 00 02 00 00 00 FF FF FF FF 00 00 00 00 00 00");
    EXPECT_EQ(plain.GetNodeColour(0), -1);

    ByteBuffer encoded;
    box.EncodeNode(encoded, u"A", 1, -1, 0);
    EXPECT_EQ(Hex(encoded),
              "41 00 01 02 03 04 00 00 00 00 01 00 00 00 FF FF FF FF 00 00 00 00 00 00 FF FF FF FF FF FF FF FF");
}

TEST(TreeBoxNodes, AccessorsAnswerFailureValuesOutOfRange) {
    TreeBoxData box;
    FillSmall(box);
    TreeBoxData empty;
    for (const TreeBoxData* b : {&empty, &box}) {
        for (int32_t n : {-2, -1, b->NodeCount, b->NodeCount + 3}) {
            IntArray record;
            EXPECT_EQ(b->LocateNode(n, &record, -2), 0);
            EXPECT_TRUE(record.empty());
            EXPECT_EQ(b->GetNodeText(n), u"");
            EXPECT_EQ(b->GetNodeLevel(n), -1);
            EXPECT_EQ(b->GetNodeTag(n), -1);
            EXPECT_EQ(b->GetNodeExtra(n), 0);
            EXPECT_EQ(b->GetNodeExpandState(n), 255);
            EXPECT_EQ(b->GetNodeCheckState(n), 255);
            EXPECT_EQ(b->GetNodeColour(n), -1);
        }
    }
    EXPECT_EQ(box.GetNodeColour(0), -1);
    EXPECT_EQ(box.GetNodeCheckState(0), 3);
    EXPECT_EQ(box.GetNodeTag(4), 1);
}

TEST(TreeBoxNodes, LocateNodeFillsRecordsAndContinuesFromHints) {
    TreeBoxData box;
    FillTree(box, {{0, u"abc"}, {1, u""}, {1, u"z"}});
    IntArray record;
    ASSERT_EQ(box.LocateNode(0, &record, -2), 1);
    EXPECT_EQ(record, (IntArray{0, 6 + 4 + 26 - 1, 0}));
    // An empty text: its marker is at its text start.
    ASSERT_EQ(box.LocateNode(1, &record, 0), 1);  // continues after node 0
    EXPECT_EQ(record[0], record[1] - (4 + 26 - 1));
    EXPECT_EQ(record[2], 1);
    IntArray fresh;
    ASSERT_EQ(box.LocateNode(2, &fresh, -2), 1);
    ASSERT_EQ(box.LocateNode(2, &record, 1), 1);
    EXPECT_EQ(record, fresh);
    EXPECT_EQ(box.GetNodeText(2, &fresh), u"z");
    // A hint at or past n cannot reach it.
    EXPECT_EQ(box.LocateNode(1, &record, 2), 0);

    IntArray made;
    box.MakePositionRecord(fresh[0], &made);
    EXPECT_EQ(made, fresh);
    EXPECT_EQ(box.ReadTextAt(0), u"abc");
}

TEST(TreeBoxNodes, InsertNodeAddsLastChildren) {
    struct Case {
        int32_t parent;
        int32_t expectedIndex;
        Text expected;
    } cases[] = {
        {-1, 5, u"G:0,a:1,x:2,b:1,H:0,N:0"},
        {0, 4, u"G:0,a:1,x:2,b:1,N:1,H:0"},  // after the last descendant
        {1, 3, u"G:0,a:1,x:2,N:2,b:1,H:0"},
        {2, 3, u"G:0,a:1,x:2,N:3,b:1,H:0"},  // a parent without children: right after its header
        {4, 5, u"G:0,a:1,x:2,b:1,H:0,N:1"},  // the last node
        {5, -1, u"G:0,a:1,x:2,b:1,H:0"},     // no such parent
    };
    for (const Case& c : cases) {
        TreeBoxData box;
        FillSmall(box);
        EXPECT_EQ(box.InsertNode(c.parent, u"N", 0, -1, 0, 0), c.expectedIndex) << c.parent;
        EXPECT_EQ(Texts(box), c.expected) << c.parent;
    }
    TreeBoxData empty;
    EXPECT_EQ(empty.InsertNode(-1, u"N", 0, -1, 0, 0), 0);
    EXPECT_EQ(empty.NodeBuffer.size(), 2u + 4 + 26);
}

TEST(TreeBoxNodes, InsertNodeAtTakesTheIndex) {
    struct Case {
        int32_t n;
        int32_t expectedIndex;
        Text expected;
    } cases[] = {
        {0, 0, u"N:0,G:0,a:1,x:2,b:1,H:0"},
        {2, 2, u"G:0,a:1,N:2,x:2,b:1,H:0"},
        {3, 3, u"G:0,a:1,x:2,N:1,b:1,H:0"},
        {5, 5, u"G:0,a:1,x:2,b:1,H:0,N:0"},   // NodeCount: appended at the last node's level
        {-1, 5, u"G:0,a:1,x:2,b:1,H:0,N:0"},  // appended at level 0; the index of the new node
        {9, 5, u"G:0,a:1,x:2,b:1,H:0,N:0"},
    };
    for (const Case& c : cases) {
        TreeBoxData box;
        FillSmall(box);
        EXPECT_EQ(box.InsertNodeAt(c.n, u"N", 0, 0), c.expectedIndex) << c.n;
        EXPECT_EQ(Texts(box), c.expected) << c.n;
    }
    TreeBoxData box;
    FillTree(box, {{0, u"G"}, {1, u"a"}});
    EXPECT_EQ(box.InsertNodeAt(2, u"N", 0, 0), 2);  // after a child: at the child's level
    EXPECT_EQ(Texts(box), u"G:0,a:1,N:1");
}

TEST(TreeBoxNodes, ReplaceNodesByMode) {
    struct Case {
        int32_t n, mode, newNodes;
        int32_t expectedRemoved;
        Text expected;
        uint8_t firstNewExpand;  // expand state of the first new node, 255 when none was added
    } cases[] = {
        {0, 0, 0, 4, u"H:0", 255},                    // node with its subtree deleted
        {1, 0, 0, 2, u"G:0,b:1,H:0", 255},
        {4, 0, 0, 1, u"G:0,a:1,x:2,b:1", 255},        // the last node
        {0, 0, 2, 4, u"N0:0,N1:0,H:0", 3},            // replaced; the first new node keeps G's expand state
        {0, 1, 1, 3, u"G:0,N0:1,H:0", 3},             // only the descendants; expand state copied
        {0, 2, 1, 3, u"G:0,N0:1,H:0", 0},             // mode 2 keeps the new node's own state
        {4, 2, 2, 0, u"G:0,a:1,x:2,b:1,H:0,N0:1,N1:1", 0},  // no children: inserted right after n
        {2, 1, 0, 0, u"G:0,a:1,x:2,b:1,H:0", 255},    // no children, nothing to insert
        {5, 0, 0, 0, u"G:0,a:1,x:2,b:1,H:0", 255},    // out of range
    };
    for (const Case& c : cases) {
        TreeBoxData box;
        FillSmall(box);
        box.ExpandNode(0, true, false);
        box.SetNodeTextAndStates(0, nullptr, 3, 255);
        int32_t level = box.GetNodeLevel(c.n) + (c.mode == 0 ? 0 : 1);
        ByteBuffer bytes;
        for (int32_t i = 0; i < c.newNodes; ++i) box.EncodeNode(bytes, u"N" + IntToText(i), 0, -1, std::max(level, 0));
        // The count follows the nodes in bytes, whatever the caller claims.
        EXPECT_EQ(box.ReplaceNodes(c.n, c.mode, bytes, c.newNodes + 7), c.expectedRemoved) << c.n << "/" << c.mode;
        EXPECT_EQ(Texts(box), c.expected) << c.n << "/" << c.mode;
        const int32_t firstNew = c.mode == 0 ? c.n : c.n + 1;
        if (c.firstNewExpand != 255) {
            EXPECT_EQ(box.GetNodeExpandState(firstNew), c.firstNewExpand);
        }
    }
}

TEST(TreeBoxNodes, ReplaceNodesKeepsTheSelectionInRangeAndRefusesBrokenBytes) {
    TreeBoxData box;
    FillSmall(box);
    EventTargetRef receiver;
    IntArray seen;
    box.SelectionChanged.Bind(receiver, [&](TreeBoxData&, int32_t node, int32_t cause, int32_t) {
        seen.push_back(node);
        seen.push_back(cause);
        return 0;
    });
    box.SelectedNode = 4;
    EXPECT_EQ(box.ReplaceNodes(0, 0, ByteBuffer(), 0), 4);
    EXPECT_EQ(box.GetSelectedNode(), -1);  // node 4 no longer exists
    EXPECT_EQ(seen, (IntArray{-1, 0}));

    ByteBuffer node;
    box.EncodeNode(node, u"N", 0, -1, 0);
    const ByteBuffer before = box.NodeBuffer;
    for (const ByteBuffer& broken : {node.substr(0, node.size() - 1), node + "x", ByteBuffer("junk")}) {
        EXPECT_EQ(box.ReplaceNodes(0, 0, broken, 1), 0);
        EXPECT_EQ(box.NodeBuffer, before);
        EXPECT_EQ(box.NodeCount, 1);
    }
}

TEST(TreeBoxNodes, SwapNodesExchangesSpans) {
    struct Case {
        int32_t a, b;
        bool withDescendants;
        bool ok;
        Text expected;
    } cases[] = {
        {0, 4, true, true, u"H:0,G:0,a:1,x:2,b:1"},
        {4, 0, true, true, u"H:0,G:0,a:1,x:2,b:1"},
        {1, 3, true, true, u"G:0,b:1,a:1,x:2,H:0"},
        {1, 3, false, true, u"G:0,b:1,x:2,a:1,H:0"},  // the nodes alone; x stays in place
        {0, 2, true, false, u"G:0,a:1,x:2,b:1,H:0"},  // x lies inside G's subtree
        {0, 9, true, false, u"G:0,a:1,x:2,b:1,H:0"},
        {2, 2, true, true, u"G:0,a:1,x:2,b:1,H:0"},
    };
    for (const Case& c : cases) {
        TreeBoxData box;
        FillSmall(box);
        EXPECT_EQ(box.SwapNodes(c.a, c.b, c.withDescendants), c.ok) << c.a << "," << c.b;
        EXPECT_EQ(Texts(box), c.expected) << c.a << "," << c.b;
    }
}

TEST(TreeBoxNodes, ExpandStatesToggleAndSet) {
    struct Case {
        uint8_t before;
        uint8_t toggled, expanded, collapsed;
    } cases[] = {
        {0, 2, 2, 0}, {1, 3, 3, 1}, {2, 0, 2, 0}, {3, 1, 3, 1}, {7, 7, 2, 0},
    };
    for (const Case& c : cases) {
        TreeBoxData box;
        FillTree(box, {{0, u"G", 0, 0, 0, c.before}, {1, u"a"}});
        ASSERT_TRUE(box.SetNodeTextAndStates(0, nullptr, -2, 255));
        EXPECT_EQ(box.GetNodeExpandState(0), c.toggled) << int(c.before);
        box.SetNodeTextAndStates(0, nullptr, c.before, 255);
        box.ExpandNode(0, false, true);
        EXPECT_EQ(box.GetNodeExpandState(0), c.toggled) << int(c.before);
        box.SetNodeTextAndStates(0, nullptr, c.before, 255);
        box.ExpandNode(0, true, false);
        EXPECT_EQ(box.GetNodeExpandState(0), c.expanded) << int(c.before);
        box.SetNodeTextAndStates(0, nullptr, c.before, 255);
        box.ExpandNode(0, false, false);
        EXPECT_EQ(box.GetNodeExpandState(0), c.collapsed) << int(c.before);
    }
    TreeBoxData box;
    EXPECT_FALSE(box.ExpandNode(0, true, false));
    EXPECT_FALSE(box.SetNodeTextAndStates(0, nullptr, -2, 254));
}

TEST(TreeBoxNodes, CheckStatesCycle) {
    struct Case {
        int32_t stateCount;
        uint8_t before, after;
    } cases[] = {
        {2, 0, 1}, {2, 1, 0}, {2, 2, 0}, {2, 3, 3}, {2, 255, 0},
        {3, 0, 1}, {3, 1, 2}, {3, 2, 0}, {3, 3, 3}, {3, 255, 0},
    };
    for (const Case& c : cases) {
        TreeBoxData box;
        box.CheckStateCount = c.stateCount;
        box.InsertNode(-1, u"n", 0, -1, 0, c.before);
        ASSERT_TRUE(box.SetNodeCheckState(0, 0, true));
        EXPECT_EQ(box.GetNodeCheckState(0), c.after) << c.stateCount << "/" << int(c.before);
    }
}

TEST(TreeBoxNodes, SetNodeTextAndStatesChangesOnlyTheNode) {
    TreeBoxData box;
    FillSmall(box);
    IntArray record;
    ASSERT_EQ(box.LocateNode(1, &record, -2), 1);
    const Text longer = u"a much longer text 文字";
    ASSERT_TRUE(box.SetNodeTextAndStates(1, &longer, -1, 1, &record));
    EXPECT_EQ(box.GetNodeText(1, &record), longer);  // the record followed the new length
    EXPECT_EQ(box.GetNodeCheckState(1), 1);
    EXPECT_EQ(box.GetNodeCheckState(2), 0);
    EXPECT_EQ(Texts(box), u"G:0," + longer + u":1,x:2,b:1,H:0");
    ASSERT_TRUE(box.SetNodeText(4, u""));
    EXPECT_EQ(box.GetNodeText(4), u"");
    EXPECT_EQ(box.GetNodeTag(4), 1);
    EXPECT_FALSE(box.SetNodeText(5, u"x"));
}

TEST(TreeBoxNodes, TextsCannotForgeTheMarkerAndComeBackUnchanged) {
    // U+0201 U+0403 is the marker at an even byte; U+0302 between units ending in 01 and starting
    // with 04 makes it at an odd one ("ȁЃ" and "Ā̂Є" as folder names).
    const Text evenMarker = {u'a', 0x0201, 0x0403, u'b'};
    const Text oddMarker = {0x0100, 0x0302, 0x0404};
    const struct {
        bool noColours;
        Text text;
    } cases[] = {
        {false, evenMarker},
        {false, oddMarker},
        {false, {0x0201, 0x0403, 0x0201, 0x0403}},
        // Without colours a header ends with the expand and check bytes: a text may not finish a
        // marker that they begin (check 1, expand 1 and check 2, or extra's top byte 1 with 2 and 3).
        {true, {0x0302, 0x0404, u'x'}},
        {true, {0x0403, u'x'}},
        {true, {0x4E04, u'x'}},
        // The escape and what it turns other units into are texts too.
        {false, {0xFDD0, 0x0302}},
        {true, {0xFDD0, 0x7D50, 0x8382, 0x8483, 0xFDD0}},
        {false, {0xFFFD, 0x0403}},  // the sibling a substitution would have made
        {false, u"组名 Ѓ ĉ ̂ 😀"},
        {true, u"文件夹 ̂a"},
        {false, {0x0201}},
        {false, {0x0403, 0x0201}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.text));
        TreeBoxData box;
        box.SetNoColours(c.noColours);
        box.CheckStateCount = 3;
        box.InsertNode(-1, u"before", 0, -1, 0x01000000, 1);
        box.SetNodeTextAndStates(0, nullptr, 1, 2);
        EXPECT_EQ(box.InsertNode(0, c.text, 0, -1, 0x01000000, 0), 1);
        box.InsertNode(0, u"after", 0, -1, 0, 0);
        EXPECT_EQ(box.GetNodeText(1), c.text);
        EXPECT_EQ(box.GetNodeText(2), u"after");
        for (uint8_t expand : {0, 1, 2, 3})
            for (uint8_t check : {0, 1, 2, 3}) {  // whatever the states before it become
                box.SetNodeTextAndStates(0, nullptr, expand, check);
                box.SetNodeTextAndStates(1, nullptr, expand, check);
                IntArray span;
                EXPECT_EQ(box.GetSubtreeRange(0, nullptr, &span, false), 2);
                EXPECT_EQ(box.CountNodesInSpan({0, int32_t(box.NodeBuffer.size()) - 1}), 3);
            }
        // Every writer stores the same form, and every reader gives the text back.
        ASSERT_TRUE(box.SetNodeText(2, c.text));
        EXPECT_EQ(box.GetNodeText(2), c.text);
        IntArray checked;
        TextArray texts;
        box.SetNodeCheckState(2, 1, false);
        box.ListCheckedNodes(checked, &texts, nullptr, nullptr);
        EXPECT_EQ(texts, TextArray{c.text});  // the nodes before it were left at state 3
        ByteBuffer encoded;
        box.EncodeNode(encoded, c.text, 0, -1, 0);
        EXPECT_EQ(encoded.substr(0, encoded.size() - 4 - size_t(box.HeaderLength)), TreeBoxData::StoredTextBytes(c.text));
        EXPECT_EQ(TreeBoxData::TextFromStoredBytes(TreeBoxData::StoredTextBytes(c.text)), c.text);
    }
    // A text with none of the escaped units is stored as its plain UTF-16LE.
    EXPECT_EQ(TreeBoxData::StoredTextBytes(u"组名 ĉ 😀 a"), TextToUtf16LeBytes(u"组名 ĉ 😀 a"));
}

TEST(TreeBoxNodes, AppendNodeRaisesNodeAppended) {
    TreeBoxData box;
    EventTargetRef receiver;
    IntArray args;
    Text text;
    box.NodeAppended.Bind(receiver, [&](TreeBoxData& sender, const Text& t, int32_t tag, int32_t selectedImage,
                                        int32_t extra, int32_t expand, int32_t check, int32_t textColour,
                                        int32_t backColour, int32_t level) {
        EXPECT_EQ(&sender, &box);
        text = t;
        args = {tag, selectedImage, extra, expand, check, textColour, backColour, level};
        return 0;
    });
    box.AppendNode(u"folder", 4, 99, 1, 0);
    EXPECT_EQ(text, u"folder");
    EXPECT_EQ(args, (IntArray{4, -1, 99, 1, 0, -1, -1, 0}));
    EXPECT_EQ(box.GetNodeExpandState(0), 1);
    EXPECT_EQ(box.GetNodeExtra(0), 99);
}

TEST(TreeBoxNodes, RedrawRequests) {
    CountingBox box;
    box.InsertNode(-1, u"G", 1, -1, 0, 3);
    box.InsertNode(0, u"a", 0, -1, 0, 1, nullptr, true);  // noRedraw
    EXPECT_EQ(box.redraws, 1);
    box.RedrawEnabled = 0;
    box.InsertNode(0, u"b", 0, -1, 0, 1);
    box.InsertNodeAt(1, u"c", 0, 0);
    box.SetNodeText(1, u"cc");
    box.ExpandNode(0, true, false);
    box.ReplaceNodes(1, 0, ByteBuffer(), 0);
    box.AppendNode(u"d", 0, 0, 0, 0);
    EXPECT_EQ(box.redraws, 1);
    box.SwapNodes(0, 3, true);  // swaps and clears repaint whatever RedrawEnabled says
    box.ClearNodes();
    EXPECT_EQ(box.redraws, 3);
}

TEST(TreeBoxNodes, SelectionClampsAndReportsItsCause) {
    TreeBoxData box;
    FillSmall(box);
    EventTargetRef receiver;
    IntArray seen;
    box.SelectionChanged.Bind(receiver, [&](TreeBoxData&, int32_t node, int32_t cause, int32_t reclick) {
        seen.insert(seen.end(), {node, cause, reclick});
        return 7;
    });
    box.SelectionCause = 2;
    EXPECT_EQ(box.SelectNode(3), 7);
    EXPECT_EQ(box.SelectNode(5), 7);
    EXPECT_EQ(seen, (IntArray{3, 2, 0, -1, 0, 0}));
    EXPECT_EQ(box.SelectionCause, 0);
    box.SelectedNode = -5;
    EXPECT_EQ(box.GetSelectedNode(), -1);
    box.SelectedNode = 4;
    box.ClearNodes();
    EXPECT_EQ(box.GetSelectedNode(), -1);
    EXPECT_EQ(box.NodeCount, 0);
    EXPECT_TRUE(box.NodeBuffer.empty());
}

TEST(TreeBoxNodes, CopiesAndStreamsKeepNodesAndSettings) {
    TreeBoxData box;
    box.SetNoColours(true);
    FillSmall(box);
    box.SelectedNode = 2;
    box.CheckStateCount = 3;
    EventTargetRef receiver;
    int fired = 0;
    box.SelectionChanged.Bind(receiver, [&](TreeBoxData&, int32_t, int32_t, int32_t) { return ++fired; });

    TreeBoxData copy(box);
    EXPECT_TRUE(copy.Equals(box));
    EXPECT_EQ(copy.NodeBuffer, box.NodeBuffer);
    EXPECT_EQ(copy.HeaderLength, 18);
    copy.SelectNode(1);
    EXPECT_EQ(fired, 0);  // events are not copied

    BinaryStream out;
    ASSERT_TRUE(box.WriteTo(out));
    TreeBoxData read;
    BinaryStream in(out.Buffer());
    ASSERT_TRUE(read.ReadFrom(in));
    EXPECT_TRUE(read.Equals(box));

    // A stream whose node count disagrees with its buffer changes nothing.
    TreeBoxData broken(box);
    broken.NodeCount = 9;
    BinaryStream badOut;
    broken.WriteTo(badOut);
    BinaryStream badIn(badOut.Buffer());
    EXPECT_FALSE(read.ReadFrom(badIn));
    EXPECT_TRUE(read.Equals(box));
}
