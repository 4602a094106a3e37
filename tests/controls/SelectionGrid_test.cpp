/*
 * Checks a strip of selectable cells with optional pages below it, first through its layout
 * functions and then as a control in a host window. The layout functions take plain numbers and
 * captions, so their arithmetic needs no window. The control tests set the cells, options and
 * pages before adding the grid to the host, so that the first layout already uses them.
 * RelayoutAndSelect then applies SelectedIndex: it checks that cell, shows its page, which is made
 * on first use, and returns the index, or -1 if it is out of range.
 */
#include "controls/SelectionGrid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlHost.h"
#include "base/core/Charset.h"
#include "support/ScopedDpi.h"

namespace {

// The bar character separates the cells and the order gives their indexes: 15 captions, 0 to 14.
const char16_t kTypeCaptions[] =
    u"替换|网页|词插|位插|行插|段落|转换|删除|提取|去重排序|换行标点|词替换|图片替换|无|空行";

class SelectionGridTest : public ::testing::Test {
  protected:
    // Declared before the host so that the factor is already 1.0 when the host window is made.
    ScopedDpiFactor dpi_{1.0};
    ControlHost host_{1200, 500};
    EventTargetRef receiver_;
};

TEST(SelectionGridLayout, PlacesRowsWrapsAndLimits) {
    GridLayoutParams p;
    p.clientWidth = 400;
    // Without wrap a cell that does not fit is cut to the rest of the row.
    auto places = LayoutGridCells(p, {150, 150, 150});
    ASSERT_EQ(places.size(), 3u);
    EXPECT_EQ(places[0].x, 5);
    EXPECT_EQ(places[0].y, 1);
    EXPECT_EQ(places[0].height, 45);
    // A cell starts one pixel after the previous one ends: 5 + 150 + 1 = 156, then 156 + 151 =
    // 307. The third would reach 457, so it is cut to the 93 pixels that are left.
    EXPECT_EQ(places[1].x, 156);
    EXPECT_EQ(places[2].x, 307);
    EXPECT_EQ(places[2].width, 400 - 307);
    // With wrap it starts a new row at 5, (row height + 1) lower.
    p.wrap = 1;
    p.rowHeight = 35;
    places = LayoutGridCells(p, {150, 150, 150});
    EXPECT_EQ(places[2].x, 5);
    EXPECT_EQ(places[2].y, 1 + 36);
    EXPECT_EQ(places[2].width, 150);
    // Column limit 3 on 400 pixels: 120 is more than 400 / 4, so the cell is cut to (400 - 5 - 4) / 4.
    p.wrap = 0;
    p.columnLimit = 3;
    places = LayoutGridCells(p, {120, 80});
    // That is 391 / 4 = 97 in whole numbers. The second cell asks for 80, which is below 400 / 4 =
    // 100, and so keeps its width.
    EXPECT_EQ(places[0].width, (400 - 5 - 4) / 4);
    EXPECT_TRUE(places[0].narrowed);
    EXPECT_FALSE(places[1].narrowed);
    // A grid narrower than its margins: every cell still one pixel wide at least.
    for (int32_t width : {0, 1, 3, 7}) {
        // Both the cut to the rest of the row and the cut by the column limit could give zero or
        // less at these widths, so both ways are tried.
        for (int32_t limit : {0, 3}) {
            p.clientWidth = width;
            p.columnLimit = limit;
            for (const auto& place : LayoutGridCells(p, {50, 50, 50})) EXPECT_GE(place.width, 1) << width;
        }
    }
    // At 144 dpi the margins and the row height scale.
    p = GridLayoutParams();
    p.clientWidth = 600;
    p.dpi = 1.5;
    p.rowHeight = 35;
    places = LayoutGridCells(p, {60, 60});
    // Fractions are cut off: 5 x 1.5 = 7.5 gives 7, and 35 x 1.5 = 52.5 gives 52. The cell widths
    // passed in are used as they are, not scaled again.
    EXPECT_EQ(places[0].x, 7);
    EXPECT_EQ(places[0].y, 1);
    EXPECT_EQ(places[0].height, 52);
    EXPECT_EQ(places[1].x, 7 + 60 + 1);
}

// A caption's estimated width follows its byte count in the ANSI code page, whatever it holds.
TEST(SelectionGridLayout, CaptionWidthsFollowTheAnsiByteCount) {
    for (const Text& caption : {Text(u"替换"), Text(u"abc 12"), Text(u"删除/提取"), Text(u"中文，标点"),
                               Text(u"繁體"), Text(u"😀表情"), Text(u"ＡＢ"), Text()}) {
        const double bytes = double(TextToAnsi(caption).size());
        // For "abc 12", which has 6 bytes, this is 54 + 15.75 = 69.75, cut to 69. An empty caption
        // has no bytes and gives 0.
        EXPECT_EQ(EstimateCaptionWidth(caption, 12, 1.25), int32_t(12 * bytes * 0.6 * 1.25 + 0.6 * 1.25 * 3.5 * bytes))
            << ToUtf8(caption);
    }
}

TEST_F(SelectionGridTest, TheMainWindowsTypeSelector) {
    rg_VarnixXuanZeGa3 grid;
    grid.SetCellsText(kTypeCaptions);
    grid.RowHeight = 35;
    grid.PageArea = 1;
    grid.FrameLines = 1;
    grid.ExtraPadding = -1;
    ASSERT_TRUE(host_.Add(grid, 0, 0, 1150, 400));
    ASSERT_EQ(grid.CellCount(), 15);
    EXPECT_EQ(ToUtf8(grid.GetCellCaption(9)), "去重排序");
    // One past the last cell gives an empty caption, not an error.
    EXPECT_EQ(ToUtf8(grid.GetCellCaption(15)), "");
    EXPECT_EQ(grid.RelayoutAndSelect(nullptr, 0), 0);
    int32_t right = 0;
    for (int32_t i = 0; i < 15; ++i) {
        EXPECT_EQ(grid.Cells[i].ControlGetTop(), 1) << i;
        EXPECT_EQ(grid.Cells[i].ControlGetHeight(), 35) << i;
        EXPECT_GT(grid.Cells[i].ControlGetLeft(), right) << i;
        // The last pixel column of this cell; the next one must start to the right of it, so cells
        // in the row never overlap.
        right = grid.Cells[i].ControlGetLeft() + grid.Cells[i].ControlGetWidth() - 1;
        EXPECT_EQ(grid.Cells[i].Checked, i == 0 ? 1 : 0) << i;
    }
    // The strip's last pixel row: top 1 + height 35 - 1.
    EXPECT_EQ(grid.StripBottom, 35);
    EXPECT_EQ(grid.ControlGetHeight(), 400) << "the page area keeps the height";
    EXPECT_TRUE(grid.FrameBottomLine.ControlIsVisible());

    // Narrower: wrapped into rows.
    grid.Wrap = 1;
    grid.ControlMove(0, 0, 400, 400);
    // Lets pending events be handled, so that the layout for the new width is in place before it
    // is read.
    QCoreApplication::processEvents();
    EXPECT_GT(grid.Cells[14].ControlGetTop(), 1);
    EXPECT_EQ(grid.StripBottom, grid.LastRowTop + 35 - 1);

    // Out of range selection: nothing checked.
    grid.SelectedIndex = 20;
    EXPECT_EQ(grid.RelayoutAndSelect(nullptr, 0), -1);
    for (int32_t i = 0; i < 15; ++i) EXPECT_EQ(grid.Cells[i].Checked, 0) << i;
}

TEST_F(SelectionGridTest, ColumnLimitNarrowsAndExplainsInTheToolTip) {
    rg_VarnixXuanZeGa3 grid;
    grid.SetCellsText(u"一个很长很长的分组名称|短");
    grid.ColumnLimit = 3;
    ASSERT_TRUE(host_.Add(grid, 0, 0, 400, 100));
    EXPECT_EQ(grid.Cells[0].ControlGetWidth(), (400 - 5 - 4) / 4);
    // The full caption has to be readable somewhere once its cell is cut to 97 pixels. The short
    // cell is not cut and gets no tool tip.
    EXPECT_TRUE(TextEndsWith(grid.Cells[0].GetToolTip(), u"一个很长很长的分组名称"));
    EXPECT_EQ(ToUtf8(grid.Cells[1].GetToolTip()), "");
    // StripBottom is a row number counted from 0, so the height is one more.
    EXPECT_EQ(grid.ControlGetHeight(), grid.StripBottom + 1) << "without a page area the grid shrinks to the strip";
}

TEST_F(SelectionGridTest, AVetoedClickKeepsTheSelection) {
    rg_VarnixXuanZeGa3 grid;
    grid.SetCellsText(u"1|2|3");
    // With 0 the click handler is asked before the selection changes, which is what gives it the
    // chance to refuse.
    grid.SelectBeforeClick = 0;
    ASSERT_TRUE(host_.Add(grid, 0, 0, 400, 100));
    std::vector<int32_t> clicked, selected;
    int32_t veto = 1;
    // A nonzero answer refuses the click. The variable is captured by reference, so the test can
    // switch the answer without binding again.
    grid.CellClicked.Bind(receiver_, [&](rg_VarnixXuanZeGa3&, int32_t i) { return clicked.push_back(i), veto; });
    grid.CellSelected.Bind(receiver_, [&](rg_VarnixXuanZeGa3&, int32_t i) { return selected.push_back(i), 0; });
    SendMouse(grid.Cells[2].DisplayBox, QEvent::MouseButtonPress, Qt::LeftButton, {5, 5});
    SendMouse(grid.Cells[2].DisplayBox, QEvent::MouseButtonRelease, Qt::LeftButton, {5, 5});
    EXPECT_EQ(clicked, std::vector<int32_t>{2});
    EXPECT_TRUE(selected.empty());
    EXPECT_EQ(grid.SelectedIndex, 0);
    EXPECT_EQ(grid.Cells[2].Checked, 0);
    EXPECT_EQ(grid.Cells[0].Checked, 1);
    veto = 0;
    SendMouse(grid.Cells[2].DisplayBox, QEvent::MouseButtonPress, Qt::LeftButton, {5, 5});
    // The press alone selects the cell; no release has been sent this time.
    EXPECT_EQ(grid.SelectedIndex, 2);
    EXPECT_EQ(selected, std::vector<int32_t>{2});
    EXPECT_EQ(grid.Cells[2].Checked, 1);
    EXPECT_EQ(grid.Cells[0].Checked, 0);
}

// A page that notes the caption of its cell while it is being made.
class NotingPage : public LayoutContainer {
  public:
    rg_VarnixXuanZeGa3* grid = nullptr;
    int32_t index = 0;
    std::string captionWhileMade;
    // Runs while the page is being made and reads through the grid pointer, so grid and index must
    // be set before the page is handed over.
    void InitChildren() override { captionWhileMade = ToUtf8(grid->GetCellCaption(index)); }
};

TEST_F(SelectionGridTest, PagesAreMadeWhenFirstSelected) {
    rg_VarnixXuanZeGa3 grid;
    grid.SetCellsText(u"甲|乙|丙");
    grid.PageArea = 1;
    grid.FrameLines = 1;
    NotingPage pages[3];
    for (int32_t i = 0; i < 3; ++i) {
        pages[i].grid = &grid;
        pages[i].index = i;
        // The grid is given addresses; the pages themselves belong to the array in this test.
        grid.SetPage(i, &pages[i]);
    }
    std::vector<int32_t> shown;
    grid.PageShown.Bind(receiver_, [&](rg_VarnixXuanZeGa3&, int32_t i) { return shown.push_back(i), 0; });
    ASSERT_TRUE(host_.Add(grid, 0, 0, 500, 300));
    EXPECT_TRUE(pages[0].HasWindow());
    EXPECT_FALSE(pages[1].HasWindow());
    EXPECT_FALSE(pages[2].HasWindow());
    // While a page is being made its cell shows a loading text; the next line checks that the real
    // caption is put back afterwards.
    EXPECT_EQ(pages[0].captionWhileMade, "载入..");
    EXPECT_EQ(ToUtf8(grid.GetCellCaption(0)), "甲");
    EXPECT_EQ(pages[0].ControlGetLeft(), 1);
    EXPECT_EQ(pages[0].ControlGetTop(), grid.StripBottom + 1);
    // The frame lines take one pixel on the left and one on the right, so the page starts at 1 and
    // is two pixels narrower than the grid.
    EXPECT_EQ(pages[0].ControlGetWidth(), 500 - 2);

    grid.SelectedIndex = 1;
    EXPECT_EQ(grid.RelayoutAndSelect(nullptr, 0), 1);
    EXPECT_TRUE(pages[1].HasWindow());
    EXPECT_EQ(pages[1].captionWhileMade, "载入..");
    // The page left behind is hidden, not destroyed.
    EXPECT_FALSE(pages[0].ControlIsVisible());
    EXPECT_TRUE(pages[1].ControlIsVisible());
    EXPECT_FALSE(pages[2].HasWindow());
    EXPECT_EQ(shown.back(), 1);

    // A page whose window is destroyed is dropped, not used.
    pages[1].ControlDestroy();
    EXPECT_EQ(grid.RelayoutAndSelect(nullptr, 0), 1);
    // The index stays selected although its page is gone: the cell then simply has no page, and
    // writing the grid to a stream must cope with that.
    EXPECT_EQ(grid.GetPage(1), nullptr);
    BinaryStream s;
    EXPECT_TRUE(grid.WriteTo(s));
}

}  // namespace
