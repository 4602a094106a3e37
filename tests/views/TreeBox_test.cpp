/*
 * Checks a tree box from its layout arithmetic up to its destruction. The layout tests pass plain
 * numbers to free functions, and the class tests use a box with no window. The paint, input and
 * lifetime tests put the box in a TreeHost window, change its nodes or send it events, then read
 * back the arrays the last drawing left, such as RowNodes and RowHitStart. Mouse points are worked
 * out from those same arrays, so the rows must have been drawn before a point is computed.
 * Handlers bound to the box's events record calls in local variables, and some steer the box by
 * their return value.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMetaObject>
#include <QTest>
#include <string>
#include <vector>

#include "TreeBoxHost.h"
#include "support/EventWait.h"
#include "support/ScopedDpi.h"
#include "views/TreeBox.h"

namespace {

TEST(TreeBoxLayout, SizesFollowTheDpiFactorAndSettings) {
    struct Case {
        double factor;
        int32_t rowHeight, imageSize, checkBoxes, textHeight;
        int32_t glyph, row, check;
    };
    // The glyph is int(15 x factor), raised by one when even: factor 2.0 gives 30, then 31. With
    // rowHeight -1 the row is as tall as the tallest of glyph, text and image, so text 19 beats
    // glyph 15 in the second case.
    const Case cases[] = {
        {1.0, -1, 0, 0, 12, 15, 15, 0},    // the glyph sets a row taller than the text
        {1.0, -1, 0, 1, 19, 15, 19, 15},   // the text sets it; check boxes take the glyph's size
        {1.25, -1, 0, 1, 12, 19, 19, 19},  // int(18.75) = 18, made odd
        {1.0, 30, 0, 0, 12, 15, 30, 0},    // RowHeight in 96-dpi units
        {1.25, 30, 0, 0, 12, 19, 37, 0},   // int(30 x 1.25)
        {1.0, -1, 24, 0, 12, 15, 24, 0},   // the image is the tallest
        {2.0, -1, 0, 0, 12, 31, 31, 0},
    };
    for (const Case& c : cases) {
        TreeRowSettings s;
        s.dpiFactor = c.factor;
        s.rowHeightSetting = c.rowHeight;
        s.imageSize = c.imageSize;
        s.checkBoxes = c.checkBoxes;
        const TreeRowMetrics m = ComputeTreeRowMetrics(s, c.textHeight, 100);
        EXPECT_EQ(m.glyph, c.glyph) << c.factor;
        EXPECT_EQ(m.rowHeight, c.row) << c.factor << " " << c.rowHeight;
        EXPECT_EQ(m.check, c.check);
        // Each row takes its height plus a gap of 3. For a row of 15 in a height of 100 this is
        // 117 / 18 = 6: five full rows and a cut sixth.
        EXPECT_EQ(m.rows, (100 + c.row + 3 - 1) / (c.row + 3));  // ceiling: the last row may be cut
    }
}

// Adds up the columns from left to right with margin 6 and glyph 15. The factor 0.8 of the margin
// is cut to a whole number: int(4.8) = 4. The image of 20 is also wider than the check box of 15,
// so swapping the two widths would show.
TEST(TreeBoxLayout, ColumnsLeaveRoomForGlyphCheckBoxAndImage) {
    TreeRowSettings s;
    s.checkBoxes = 1;
    s.imageSize = 20;
    s.noCheckBoxLevel = 0;
    s.firstLevelIndent = -18;
    const TreeRowMetrics m = ComputeTreeRowMetrics(s, 17, 200);
    // Level 0: no room for the check box (its level has none), glyph + 0.8 margin + image + margin.
    const TreeRowColumns top = ComputeTreeRowColumns(s, m, 0);
    // Level 0 starts at the margin, and the negative firstLevelIndent does not shift it; only the
    // child level below moves.
    EXPECT_EQ(top.x, 6);
    EXPECT_EQ(top.textX, 6 + 15 + 4 + 20 + 6);
    // Level 1: indented by margin + glyph, then the first-level indent; check box and its margin.
    const TreeRowColumns child = ComputeTreeRowColumns(s, m, 1);
    // A level's step is 6 + 15 = 21, and the indent of -18 takes most of it back, so a child
    // starts at 9, only 3 to the right of its parent. From there checkX is 28, imageX 49 and textX
    // 75.
    EXPECT_EQ(child.x, 6 + 21 - 18);
    EXPECT_EQ(child.checkX, child.x + 15 + 4);
    EXPECT_EQ(child.textX, child.x + 15 + 4 + 15 + 6 + 20 + 6);
    EXPECT_EQ(child.imageX, child.textX - 26);
}

// Line breaks are dropped without a space in their place, so the words on either side join up. The
// second argument is a child count, appended in brackets unless it is 0.
TEST(TreeBoxLayout, DisplayTextIsOneLineCutAtAThousandUnits) {
    EXPECT_EQ(TreeRowDisplayText(u"a\r\nb\rc\nd", 0), u"abcd");
    const Text long1500(1500, u'字');
    const Text shown = TreeRowDisplayText(long1500, 0);
    // 1000 units are kept and the two dots come on top of them, so a cut text is 1002 long, not
    // 1000.
    EXPECT_EQ(shown.size(), 1002u);
    EXPECT_EQ(shown.substr(1000), u"..");
    EXPECT_EQ(TreeRowDisplayText(Text(1000, u'x'), 0), Text(1000, u'x'));  // exactly 1000: no cut
    EXPECT_EQ(TreeRowDisplayText(u"组", 3), u"组 (3)");
    EXPECT_EQ(TreeRowDisplayText(u"组", 0), u"组");
}

TEST(TreeBoxLayout, RowUnderTheMouse) {
    // margin 6, gap 3, row 20: rows start at 6, 29, 52.
    EXPECT_EQ(TreeRowAt(5, 6, 3, 20, 3), -1);
    // The row is (y - margin) / (row + gap). For y = 5 that is -1 / 23, which C++ rounds to 0, so
    // the margin needs its own check to give -1 and not row 0.
    EXPECT_EQ(TreeRowAt(6, 6, 3, 20, 3), 0);
    // The gap below a row counts as part of that row: (28 - 6) / 23 = 0, although row 0 is drawn
    // only from 6 to 25.
    EXPECT_EQ(TreeRowAt(28, 6, 3, 20, 3), 0);
    EXPECT_EQ(TreeRowAt(29, 6, 3, 20, 3), 1);
    EXPECT_EQ(TreeRowAt(52, 6, 3, 20, 3), 2);
    EXPECT_EQ(TreeRowAt(75, 6, 3, 20, 3), -1);  // beyond the drawn rows
}

TEST(TreeBoxClass, NewBoxAndImages) {
    rg_VarnixShuXingKuang box;
    EXPECT_EQ(box.NodeCount, 0);
    EXPECT_EQ(box.GetSelectedNode(), -1);
    EXPECT_EQ(box.ImageSize, 0);
    EXPECT_EQ(box.HeaderLength, 26);
    QImage wide(16, 24, QImage::Format_ARGB32);
    wide.fill(Qt::red);
    QImage big(32, 32, QImage::Format_ARGB32);
    big.fill(Qt::blue);
    // The larger image goes in first on purpose. ImageSize then has to drop from 32 to 24 with the
    // second one, which tells "last image" apart from "largest image".
    EXPECT_EQ(box.AddImage(big), 0);
    EXPECT_EQ(box.AddImage(wide), 1);
    EXPECT_EQ(box.ImageSize, 24);  // the last image's larger side
    // Adding an empty buffer empties the whole image list and returns -1. Images and
    // ImageDrawModes run in parallel, so both have to be cleared.
    EXPECT_EQ(box.AddImage(ByteBuffer()), -1);
    EXPECT_TRUE(box.Images.empty());
    EXPECT_TRUE(box.ImageDrawModes.empty());
}

TEST(TreeBoxClass, CopiesKeepNodesAndSettingsButNotEvents) {
    rg_VarnixShuXingKuang box;
    box.InsertNode(-1, u"甲", 0, -1, 0, 0);
    box.InsertNode(0, u"乙", 0, -1, 0, 1);
    box.CheckBoxes = 1;
    box.SelectedNode = 1;
    int raised = 0;
    EventTargetRef receiver;
    box.Clicked.Bind(receiver, [&](rg_VarnixShuXingKuang&, int32_t) { return ++raised; });
    rg_VarnixShuXingKuang copy(box);
    EXPECT_EQ(copy.NodeCount, 2);
    EXPECT_EQ(copy.GetNodeText(1), u"乙");
    EXPECT_EQ(copy.SelectedNode, 1);
    EXPECT_EQ(copy.CheckBoxes, 1);
    EXPECT_FALSE(copy.Clicked.IsBound());
    // The node data leads back to the box that owns it. After a copy it must lead to the new box;
    // otherwise work on the copy's nodes would reach the source.
    EXPECT_EQ(TreeBoxOf(copy.Nodes), &copy);
    // The copy's fields are its own.
    copy.NodeCount = 0;
    EXPECT_EQ(box.NodeCount, 2);
}

TEST(TreeBoxPaint, RowsTextsChecksAndImages) {
    TreeHost host(400, 300);
    rg_VarnixShuXingKuang& t = host.tree();
    t.CheckBoxes = 1;
    t.ChildCountLevel = 0;
    // The handler below counts on this switch as well as on the binding. It gets the finished
    // display text, with line breaks removed, the count added and long text cut.
    t.RowTextEventOn = 1;
    std::vector<Text> texts;
    EventTargetRef receiver;
    t.RowText.Bind(receiver, [&](rg_VarnixShuXingKuang&, int32_t, Text& text) {
        texts.push_back(text);
        return 0;
    });
    QImage icon(16, 16, QImage::Format_RGB32);
    icon.fill(QColor(0, 200, 0));
    t.AddImage(icon, true);
    t.RedrawEnabled = 0;
    const int32_t group = t.InsertNode(-1, u"组\r\n一", 0, -1, 0, 0);
    // The third argument is the tag that picks the image and the last is the check state. The
    // children get states 0 to 3, and the last one also gets tag 7, for which there is no image.
    for (uint8_t k = 0; k < 4; ++k) t.InsertNode(group, u"项" + IntToText(k), k == 3 ? 7 : 0, -1, 0, k);
    t.SetNodeTextAndStates(group, nullptr, 3, 255, nullptr, true);
    t.InsertNode(-1, Text(1500, u'长'), 0, -1, 0, 0);
    t.RedrawEnabled = 1;
    // Starts the record from empty, so that texts[i] is the text of row i in the Redraw that
    // follows.
    texts.clear();
    t.Redraw(-1);
    // One group, its four children and the long node, provided the group is expanded.
    ASSERT_EQ(t.LastDrawnRows, 6);
    EXPECT_EQ(texts[0], u"组一 (4)");  // line breaks removed, child count
    EXPECT_EQ(texts[5].size(), 1002u);
    EXPECT_EQ(texts[5].substr(1000), u"..");
    // Check states 0-2 draw a box; 3 draws none and leaves no check column.
    for (int row = 1; row <= 3; ++row) EXPECT_NE(t.RowCheckX[size_t(row)], rg_VarnixShuXingKuang::kNoColumn);
    EXPECT_EQ(t.RowCheckX[4], rg_VarnixShuXingKuang::kNoColumn);
    EXPECT_NE(t.RowExpanderX[0], rg_VarnixShuXingKuang::kNoColumn);
    EXPECT_EQ(t.RowExpanderX[1], rg_VarnixShuXingKuang::kNoColumn);
    // Row 1 (tag 0) shows the image; row 4 (tag 7, no such image) leaves its cell empty.
    const QImage picture = t.VisibleCanvas.CanvasGetBitmap();
    // Searches the square of ImageSize pixels at the left end of the row's hit area, where the
    // image is drawn. One pixel of the icon's exact green is enough, so the test does not depend
    // on how the image is placed within its cell.
    const auto imageCellHas = [&](int row) {
        const int32_t x = t.RowHitStart[size_t(row)] + t.CanvasLeft;
        const int32_t y = row * (t.LastRowHeight + t.RowGap) + t.RowMargin;
        for (int dy = 0; dy < t.ImageSize; ++dy)
            for (int dx = 0; dx < t.ImageSize; ++dx)
                if (picture.pixel(x + dx, y + dy) == QColor(0, 200, 0).rgb()) return true;
        return false;
    };
    EXPECT_TRUE(imageCellHas(1));
    EXPECT_FALSE(imageCellHas(4));
    // The long row is cut by the box: it has a tip text, short rows none.
    EXPECT_EQ(t.TipTexts.count(5), 1u);
    EXPECT_EQ(t.TipTexts.count(1), 0u);
}

TEST(TreeBoxPaint, CollapsedChildrenTakeNoRowsAndEmptyTreeHidesBars) {
    TreeHost host(300, 200);
    rg_VarnixShuXingKuang& t = host.tree();
    t.Redraw(-1);
    EXPECT_EQ(t.LastDrawnRows, 0);
    EXPECT_FALSE(t.VerticalBar.ControlIsVisible());
    EXPECT_FALSE(t.HorizontalBar.ControlIsVisible());
    host.Fill(3, 5, false);
    ASSERT_EQ(t.LastDrawnRows, 3);
    // Nodes are numbered parent first, then its children, with collapsed ones counted too. A group
    // and its 5 children use 6 numbers, so the groups are 0, 6 and 12.
    EXPECT_EQ(t.RowNodes, (IntArray{0, 6, 12}));
    EXPECT_FALSE(t.VerticalBar.ControlIsVisible());
}

TEST(TreeBoxPaint, ManyRowsShowTheVerticalBarAndScrollFromItsPosition) {
    TreeHost host(300, 200);
    rg_VarnixShuXingKuang& t = host.tree();
    host.Fill(20, 4);
    EXPECT_TRUE(t.VerticalBar.ControlIsVisible());
    // The bar counts rows from 1 and rows includes the cut one. At Maximum the first row drawn has
    // index ShownRowCount - rows + 1, which leaves rows - 1 rows, so the last row of the tree is
    // not the cut one.
    EXPECT_EQ(t.VerticalBar.Maximum, t.ShownRowCount - ComputeTreeRowMetrics(TreeRowSettings{}, t.LastTextHeight,
                                                                              t.ControlClientHeight()).rows + 2);
    t.VerticalBar.SetPosition(11);
    // GetNodeAtRow counts from 1 like the bar, while RowNodes counts from 0. With all groups open,
    // row 11 is therefore node 10.
    EXPECT_EQ(t.FirstShownNode, t.GetNodeAtRow(11));
    EXPECT_EQ(t.RowNodes[0], 10);
    // A wheel notch towards the user moves one row down.
    t.OnWheel(-1);
    EXPECT_EQ(t.RowNodes[0], 11);
}

TEST(TreeBoxPaint, RedrawFromARowTextHandlerRestartsWithTheOldFirstNode) {
    TreeHost host(300, 200);
    rg_VarnixShuXingKuang& t = host.tree();
    host.Fill(20, 0);
    int calls = 0;
    EventTargetRef receiver;
    t.RowTextEventOn = 1;
    t.RowText.Bind(receiver, [&](rg_VarnixShuXingKuang& box, int32_t, Text&) {
        // Asks for a new drawing only on the first call; asking on each call would restart the
        // pass again and again.
        if (++calls == 1) box.Redraw(5);
        return 0;
    });
    t.Redraw(-1);
    // The nested call asked for node 5, yet the restarted pass keeps the first node of the pass it
    // interrupted.
    EXPECT_EQ(t.FirstShownNode, 0);
    EXPECT_EQ(t.RowNodes[0], 0);
    // The broken-off pass made at least one call before the full pass made one for each row.
    EXPECT_GT(calls, t.LastDrawnRows);  // the pass started over
}

TEST(TreeBoxPaint, FirstShownNodeHiddenOrGoneStartsAtAShownNode) {
    TreeHost host(300, 200);
    rg_VarnixShuXingKuang& t = host.tree();
    host.Fill(20, 3);
    t.VerticalBar.SetPosition(6);  // row 6: the first child of group 1 (node 4)
    ASSERT_EQ(t.RowNodes[0], 5);
    // Node 5, the first row on screen, is now hidden, so the drawing moves up to its parent, node
    // 4. The bar must follow: index 4 is position 5.
    t.ExpandNode(4, false, true);  // its parent closes
    EXPECT_EQ(t.RowNodes[0], 4);
    EXPECT_EQ(t.VerticalBar.Position, 5);
    // Drawing is held back so that the box does not see the half-changed state before
    // FirstShownNode has been set to a stale number.
    t.RedrawEnabled = 0;
    t.ClearNodes();
    t.InsertNode(-1, u"唯一", 0, -1, 0, 0);
    t.FirstShownNode = 3;  // a node that no longer exists
    t.RedrawEnabled = 1;
    t.Redraw(-1);
    EXPECT_EQ(t.FirstShownNode, 0);
    EXPECT_EQ(t.RowNodes, IntArray{0});
}

TEST(TreeBoxReveal, NodeInCollapsedGroupsBecomesTheLastFullRow) {
    TreeHost host(300, 200);
    rg_VarnixShuXingKuang& t = host.tree();
    t.RedrawEnabled = 0;
    for (int g = 0; g < 30; ++g) {
        const int32_t n = t.InsertNode(-1, u"组" + IntToText(g), 1, -1, 0, 0);
        const int32_t inner = t.InsertNode(n, u"内" + IntToText(g), 1, -1, 0, 0);
        t.InsertNode(inner, u"叶" + IntToText(g), 0, -1, 0, 0);
        t.SetNodeTextAndStates(inner, nullptr, 1, 255, nullptr, true);
        t.SetNodeTextAndStates(n, nullptr, 1, 255, nullptr, true);
    }
    t.RedrawEnabled = 1;
    t.Redraw(-1);
    // Each group uses three numbers, so group 20 is node 60, its inner node 61 and its leaf 62.
    // Both 60 and 61 have to open before the leaf has a row at all.
    const int32_t leaf = 20 * 3 + 2;  // inside two collapsed groups
    t.EnsureNodeVisible(leaf);
    EXPECT_EQ(t.GetNodeExpandState(20 * 3), 3);
    EXPECT_EQ(t.GetNodeExpandState(20 * 3 + 1), 3);
    // Whole-number division drops the cut row at the bottom. The leaf must be readable in full, so
    // its row is the last one counted here.
    const int32_t fullRows = t.ControlClientHeight() / (t.LastRowHeight + t.RowGap);
    const int32_t row = t.DrawnRowOf(leaf);
    EXPECT_EQ(row, fullRows - 1);
    // Already on screen: nothing moves.
    const int32_t first = t.FirstShownNode;
    t.EnsureNodeVisible(t.RowNodes[1]);
    EXPECT_EQ(t.FirstShownNode, first);
    // Selecting reveals too; -1 only repaints.
    t.SelectNode(3);
    // DrawnRowOf gives a row of 0 or more for a node that is on screen. Node 3 is near the top of
    // the tree, so the view has to scroll back up to reach it.
    EXPECT_GE(t.DrawnRowOf(3), 0);
    t.EnsureNodeVisible(-1);
    EXPECT_GE(t.DrawnRowOf(3), 0);
}

// ---- interaction ----------------------------------------------------------------------------------

struct Recorder {
    std::vector<std::string> events;
    EventTargetRef receiver;
    // The handlers capture this, so a Recorder must stay where it is once attached. An entry reads
    // "sel node cause reclick"; the tests see cause 2 for keys and 3 for a right click.
    void Attach(rg_VarnixShuXingKuang& t) {
        t.SelectionChanged.Bind(receiver, [this](TreeBoxData&, int32_t n, int32_t cause, int32_t reclick) {
            events.push_back("sel " + std::to_string(n) + " " + std::to_string(cause) + " " + std::to_string(reclick));
            return 0;
        });
        t.Clicked.Bind(receiver, [this](rg_VarnixShuXingKuang&, int32_t n) {
            events.push_back("click " + std::to_string(n));
            return 0;
        });
        t.RightClicked.Bind(receiver, [this](rg_VarnixShuXingKuang&) {
            events.push_back("right");
            return 0;
        });
    }
};

TEST(TreeBoxInput, RightClickSelectsThenReports) {
    TreeHost host;
    rg_VarnixShuXingKuang& t = host.tree();
    host.Fill(3, 0);
    Recorder r;
    r.Attach(t);
    host.Press(host.RowText(1), Qt::RightButton);
    // The order matters: a handler that opens a menu on RightClicked can already read the new
    // selection.
    EXPECT_EQ(r.events, (std::vector<std::string>{"sel 1 3 0", "right"}));
    EXPECT_EQ(t.GetSelectedNode(), 1);
    r.events.clear();
    host.Press(QPoint(5, 190), Qt::RightButton);  // below the rows
    // With no row under the mouse, a right press is reported through Clicked with node -1. It
    // raises neither RightClicked nor SelectionChanged.
    EXPECT_EQ(r.events, (std::vector<std::string>{"click -1"}));
}

TEST(TreeBoxInput, UpAndDownWrapAround) {
    TreeHost host;
    rg_VarnixShuXingKuang& t = host.tree();
    host.Fill(4, 0);
    Recorder r;
    r.Attach(t);
    host.Key(Qt::Key_Up);  // no selection: the last row
    EXPECT_EQ(t.GetSelectedNode(), 3);
    EXPECT_EQ(r.events.back(), "sel 3 2 0");
    host.Key(Qt::Key_Down);  // the last row: the first
    EXPECT_EQ(t.GetSelectedNode(), 0);
    host.Key(Qt::Key_Down);
    EXPECT_EQ(t.GetSelectedNode(), 1);

    TreeHost empty;
    int keys = 0;
    EventTargetRef receiver;
    empty.tree().KeyDown.Bind(receiver, [&](rg_VarnixShuXingKuang&, int32_t, int32_t) { return ++keys; });
    empty.Key(Qt::Key_Down);
    EXPECT_EQ(keys, 0);  // an empty tree: no KeyDown for Up or Down
    // The letter key shows that the handler is bound and keys do arrive, so the 0 above comes from
    // the box holding back Up and Down.
    empty.Key(Qt::Key_A);
    EXPECT_EQ(keys, 1);
}

TEST(TreeBoxInput, ExpanderClickVetoedByItsHandler) {
    TreeHost host;
    rg_VarnixShuXingKuang& t = host.tree();
    host.Fill(2, 2, false);
    int veto = 1, toggled = 0;
    EventTargetRef receiver;
    // A nonzero result forbids the toggle. ExpandToggled comes only after a toggle that took
    // place, so a veto leaves its count at 0.
    t.ExpandQuery.Bind(receiver, [&](rg_VarnixShuXingKuang&, int32_t) { return veto; });
    t.ExpandToggled.Bind(receiver, [&](rg_VarnixShuXingKuang&, int32_t) { return ++toggled; });
    host.Press(host.RowExpander(0));
    host.Release(host.RowExpander(0));
    EXPECT_EQ(t.GetNodeExpandState(0), 1);
    EXPECT_EQ(toggled, 0);
    veto = 0;
    // Waits past the double-click time, so that the next press on the same spot counts as a new
    // single click.
    QTest::qWait(QApplication::doubleClickInterval() + 10);
    host.Press(host.RowExpander(0));
    host.Release(host.RowExpander(0));
    EXPECT_EQ(t.GetNodeExpandState(0), 3);
    EXPECT_EQ(toggled, 1);
    EXPECT_EQ(t.LastDrawnRows, 4);
}

TEST(TreeBoxInput, CheckBoxClickCyclesAndStateThreeHasNone) {
    TreeHost host;
    rg_VarnixShuXingKuang& t = host.tree();
    t.CheckBoxes = 1;
    t.InsertNode(-1, u"甲", 0, -1, 0, 0);
    t.InsertNode(-1, u"乙", 0, -1, 0, 3);
    // LastGlyphSize serves as the check box's width because the two are equal. CanvasLeft is not
    // added, so the point is right only while the tree is not scrolled sideways.
    const auto checkPoint = [&](int row) {
        return QPoint(t.RowCheckX[size_t(row)] + t.LastGlyphSize / 2,
                      row * (t.LastRowHeight + t.RowGap) + t.RowMargin + t.LastRowHeight / 2);
    };
    host.Press(checkPoint(0));
    host.Release(checkPoint(0));
    EXPECT_EQ(t.GetNodeCheckState(0), 1);
    EXPECT_EQ(t.RowCheckX[1], rg_VarnixShuXingKuang::kNoColumn);
}

// Opens the editor on row 1 by the click-to-edit sequence.
void ClickToEdit(TreeHost& host) {
    // Needs EditOnClick set and at least two rows. The first click selects row 1; the second lands
    // on the row already selected and starts the delay before editing. The wait between them keeps
    // the pair from being a double click.
    rg_VarnixShuXingKuang& t = host.tree();
    host.Press(host.RowText(1));
    host.Release(host.RowText(1));
    QTest::qWait(QApplication::doubleClickInterval() + 10);
    host.Press(host.RowText(1));
    host.Release(host.RowText(1));
    EXPECT_EQ(t.Editing, 0);  // not before the 200 ms
    // A failed ASSERT leaves only this helper, and the calling test carries on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.Editing == 1; }, kEventWaitMs));
    ASSERT_EQ(t.EditedNode(), 1);
}

TEST(TreeBoxInput, ClickToEditThenEnterStoresOrIsVetoed) {
    TreeHost host;
    rg_VarnixShuXingKuang& t = host.tree();
    t.EditOnClick = 1;
    host.Fill(3, 0);
    int veto = 1;
    std::vector<Text> seen;
    EventTargetRef receiver;
    // The result decides whether the text is stored: nonzero keeps the old one, 0 accepts the new
    // one. The editor closes in both cases.
    t.RowEdited.Bind(receiver, [&](rg_VarnixShuXingKuang&, int32_t node, const Text& old, const Text& now) {
        seen = {IntToText(node), old, now};
        return veto;
    });
    ClickToEdit(host);
    t.EditField.ControlSetText(u"新名");
    QTest::keyClick(t.EditField.Window(), Qt::Key_Return);
    EXPECT_EQ(t.Editing, 0);
    EXPECT_EQ(seen, (std::vector<Text>{u"1", u"组 1", u"新名"}));
    EXPECT_EQ(t.GetNodeText(1), u"组 1");  // vetoed
    veto = 0;
    QTest::qWait(QApplication::doubleClickInterval() + 10);
    ClickToEdit(host);
    // The escapes add two single characters, U+0201 and U+0403, after the name. Only the first two
    // characters are compared below, so the test leaves open what becomes of the markers.
    t.EditField.ControlSetText(u"新名\x0201\x0403");
    QTest::keyClick(t.EditField.Window(), Qt::Key_Return);
    EXPECT_EQ(t.NodeCount, 3);  // a marker typed into the text cannot split the node
    EXPECT_EQ(t.GetNodeText(1).substr(0, 2), u"新名");
}

TEST(TreeBoxInput, EscapeCancelsAndAScrollCommits) {
    TreeHost host;
    rg_VarnixShuXingKuang& t = host.tree();
    t.EditOnClick = 1;
    host.Fill(30, 0);
    int edits = 0;
    EventTargetRef receiver;
    // The comma expression counts the call but returns 0. Returning the count itself would be
    // nonzero and veto the edit.
    t.RowEdited.Bind(receiver, [&](rg_VarnixShuXingKuang&, int32_t, const Text&, const Text&) { return ++edits, 0; });
    ClickToEdit(host);
    t.EditField.ControlSetText(u"不要");
    QTest::keyClick(t.EditField.Window(), Qt::Key_Escape);
    EXPECT_EQ(t.Editing, 0);
    EXPECT_EQ(edits, 0);
    EXPECT_EQ(t.GetNodeText(1), u"组 1");

    ASSERT_EQ(t.BeginEditNode(1, -1), 1);
    t.EditField.ControlSetText(u"滚动");
    // Scrolling moves the rows away from under the edit field, so the pending text is stored
    // first, as Enter would do.
    t.VerticalBar.SetPosition(5);
    EXPECT_EQ(t.Editing, 0);
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(t.GetNodeText(1), u"滚动");
}

TEST(TreeBoxInput, CommitNamesTheEditedNodeNotTheSelection) {
    TreeHost host;
    rg_VarnixShuXingKuang& t = host.tree();
    host.Fill(4, 0);
    ASSERT_EQ(t.BeginEditNode(2, -1), 1);
    // Sets the field directly, not through SelectNode, so that only the selection differs and the
    // open editor is left alone.
    t.SelectedNode = 0;  // the selection moved before the commit
    t.EditField.ControlSetText(u"二");
    t.CommitEdit();
    EXPECT_EQ(t.GetNodeText(2), u"二");
    EXPECT_EQ(t.GetNodeText(0), u"组 0");
    // Nodes replaced during the edit: nothing is written.
    ASSERT_EQ(t.BeginEditNode(1, -1), 1);
    // Two new nodes are inserted so that number 1 exists again. A check of the number's range
    // alone would pass and write the text into an unrelated node.
    t.ClearNodes();
    t.InsertNode(-1, u"别的", 0, -1, 0, 0);
    t.InsertNode(-1, u"别的", 0, -1, 0, 0);
    t.EditField.ControlSetText(u"不写");
    t.CommitEdit();
    EXPECT_EQ(t.GetNodeText(1), u"别的");
}

// A handler that a scroll bar's message pump runs closes the window with the tree in it.
TEST(TreeBoxLifetime, DestroyedInsideAScrollBarPump) {
    auto host = std::make_unique<TreeHost>();
    host->Fill(40, 0);
    // Taken before the pump because host is empty afterwards. The reference dangles once
    // SetPosition returns and must not be used again.
    rg_VarnixGunDongTiao1& bar = host->tree().VerticalBar;
    // A queued call waits until events are processed, so the host is destroyed inside SetPosition
    // and not here.
    QMetaObject::invokeMethod(
        qApp, [&host] { host.reset(); }, Qt::QueuedConnection);
    // After pumping, SetPosition has to notice that its own object is gone before it touches a
    // member or raises an event.
    bar.SetPosition(7);  // pumps first: the tree and its bar are gone when it returns
    EXPECT_EQ(host, nullptr);
}

}  // namespace
