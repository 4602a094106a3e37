/*
 * Drives combo boxes through direct calls, synthetic mouse, wheel and key events, and checks
 * selection, events, geometry and the edit part. Opening the list moves the whole control from its
 * home page into the top-level window and makes it taller; closing moves it back, so many tests
 * compare parent, position and height around that step. A second toggle while the list is open
 * takes the hovered row as the choice, which is why tests set the hovered row between two toggles.
 * Platform hooks replace the clipboard and the shell, and the colour picker is a global callback
 * that tests must clear again.
 */
#include "controls/ComboBox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWheelEvent>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ControlHost.h"
#include "base/ui/ModalServices.h"
#include "base/ui/PasteText.h"
#include "base/ui/Fonts.h"
#include "base/ui/QtText.h"
#include "controls/ComboDateTime.h"
#include "controls/ControlHelpers.h"
#include "support/ScopedDpi.h"

namespace {

using Seen = std::vector<std::string>;

// Rows are separated by CR LF and numbered from 0, so "A" is row 0 and "E" is row 4.
const char16_t kFiveRows[] = u"A\r\nB\r\nC\r\nD\r\nE";
const char16_t kTenRows[] = u"0\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9";

// The combo boxes are locals of the tests, so they are destroyed before the host window and the
// event receiver held here.
class ComboBoxTest : public ::testing::Test {
  protected:
    ScopedDpiFactor dpi_{1.0};
    ControlHost host_{600, 400};
    EventTargetRef receiver_;
};

TEST_F(ComboBoxTest, SelectionFollowsTheLastRequestedIndex) {
    rg_VarnixZuGeKuang1 combo;
    combo.SetListText(kFiveRows);
    ASSERT_TRUE(host_.Add(combo, 10, 10, 200, 26));
    combo.SelectIndex(3);
    EXPECT_EQ(combo.GetSelectedIndex(), 3);
    EXPECT_EQ(ToUtf8(combo.GetText()), "D");
    // Index 3 does not exist in two rows, so the selection reads -1 and the texts are empty, but
    // the request is kept for the next list.
    combo.SetListText(u"A\r\nB");
    EXPECT_EQ(combo.GetSelectedIndex(), -1);
    EXPECT_EQ(ToUtf8(combo.EditPart.ControlGetText()), "");
    EXPECT_EQ(ToUtf8(combo.GetText()), "");
    combo.SetListText(kFiveRows);
    EXPECT_EQ(combo.GetSelectedIndex(), 3) << "the last requested index comes back";
    // One index below the range, the first one past five rows, and one far beyond: all read as no
    // selection, with value 0 and empty text.
    for (int32_t bad : {-1, 5, 1000}) {
        combo.SelectIndex(bad);
        EXPECT_EQ(combo.GetSelectedIndex(), -1) << bad;
        EXPECT_EQ(ToUtf8(combo.EditPart.ControlGetText()), "") << bad;
        EXPECT_EQ(combo.GetItemValue(bad), 0) << bad;
        EXPECT_EQ(ToUtf8(combo.GetItemText(bad)), "") << bad;
        EXPECT_EQ(combo.GetColourValue(), 0) << bad;
    }
    // An empty list text gives no rows at all, not one empty row.
    combo.SetListText(u"");
    EXPECT_EQ(combo.ItemCount(), 0);
    EXPECT_EQ(combo.GetSelectedIndex(), -1);
}

TEST_F(ComboBoxTest, SelectTextAndTheItemSelectedVeto) {
    rg_VarnixZuGeKuang1 editable;
    editable.Style = rg_VarnixZuGeKuang1::kStyleEditable;
    editable.SetListText(kFiveRows);
    ASSERT_TRUE(host_.Add(editable, 10, 10, 200, 26));
    editable.SelectText(u"C");
    EXPECT_EQ(editable.GetSelectedIndex(), 2);
    // Text that matches no row stays in an editable box, with index -1; the drop list below drops
    // it and reads empty.
    editable.SelectText(u"无此项");
    EXPECT_EQ(editable.GetSelectedIndex(), -1);
    EXPECT_EQ(ToUtf8(editable.GetText()), "无此项");

    rg_VarnixZuGeKuang1 dropList;
    dropList.SetListText(kFiveRows);
    ASSERT_TRUE(host_.Add(dropList, 10, 50, 200, 26));
    dropList.SelectText(u"无此项");
    EXPECT_EQ(ToUtf8(dropList.GetText()), "");

    Seen seen;
    editable.ItemSelected.Bind(receiver_, [&](rg_VarnixZuGeKuang1&, const Text& text) {
        seen.push_back(ToUtf8(text));
        // A result of 1 keeps the combo from writing the row's text into the edit part; the
        // selected index changes all the same.
        return 1;
    });
    editable.EditPart.ControlSetText(u"typed");
    editable.SelectIndex(1);
    EXPECT_EQ(editable.GetSelectedIndex(), 1);
    EXPECT_EQ(ToUtf8(editable.EditPart.ControlGetText()), "typed") << "the handler kept the edit text";
    EXPECT_EQ(seen, Seen{"B"});
    // Makes the edit part show row 1's text beforehand, so selecting that row has nothing to write
    // and raises no event.
    editable.EditPart.ControlSetText(u"B");
    editable.SelectIndex(1);
    EXPECT_EQ(seen.size(), 1u) << "no event when the edit part already shows the row";
}

TEST_F(ComboBoxTest, AddRemoveAndCategories) {
    rg_VarnixZuGeKuang1 combo;
    combo.AddItem(u"[-]", -1, u"");
    EXPECT_EQ(combo.FindSeparatorItem(), 0);
    EXPECT_EQ(combo.GetItemValue(0), 0);
    // Empties the list again, so the separator does not shift the row numbers below.
    combo.RemoveItem(0);
    combo.AddItem(u"x", 0, u"甲");
    // All three rows pass the same number 0, so the 1 read back for this row comes from its
    // category: the first category counts as 0, the second as 1, and z shares x's.
    combo.AddItem(u"y", 0, u"乙");
    combo.AddItem(u"z", 0, u"甲");
    // Rows are added at the top: z, y, x.
    EXPECT_EQ(combo.GetItemValue(2), 0);
    EXPECT_EQ(combo.GetItemValue(1), 1);
    EXPECT_EQ(combo.GetItemValue(0), 0);
    EXPECT_EQ(combo.FindSeparatorItem(), -1);
}

TEST_F(ComboBoxTest, ListGeometry) {
    rg_VarnixZuGeKuang1 combo;
    combo.SetListText(kTenRows);
    ASSERT_TRUE(host_.Add(combo, 10, 100, 200, 26));
    // Overwrites the measured height once the control exists, so that the pixel figures below do
    // not depend on the installed font.
    combo.LineHeight = 20;  // as measured by a font with 20-pixel lines
    ASSERT_EQ(combo.FaceHeight, 26);
    ASSERT_EQ(combo.RowHeight(), 25);
    // The parent is 400 high and the face 26. Ten rows of 25 plus 5 make 255. At top 100 there are
    // 274 pixels below, enough for all. At 300 only 74 remain below, so the list goes above. At
    // 150 there are 224 below, more than above, so the list is cut to that and shows 8 whole rows.
    const struct {
        int32_t top, height, above, visible;
    } cases[] = {
        {100, 255, 0, 10},
        {300, 255, 1, 10},
        {150, 224, 0, 8},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(combo.ComputeListHeight(c.top), c.height) << c.top;
        EXPECT_EQ(combo.ListAbove, c.above) << c.top;
        EXPECT_EQ(combo.VisibleRowCount(), c.visible) << c.top;
    }
    // Opening at 150: a scroll bar for ten rows with eight showing.
    combo.ControlMove(10, 150);
    // Opening works out the height from the control's present position, so the move has to come
    // first.
    combo.TogglePopup();
    EXPECT_EQ(combo.ListHeight, 224);
    EXPECT_EQ(combo.ControlGetHeight(), 26 + 224);
    rg_VarnixGunDongTiao1& bar = combo.GetScrollBar();
    EXPECT_TRUE(bar.ControlIsVisible());
    EXPECT_EQ(bar.TotalCount, 10);
    // Ten rows with eight showing leave three possible top rows: 10 - 8 + 1 = 3.
    EXPECT_EQ(bar.Maximum, 3);
    combo.CloseListWithoutChoice();
    EXPECT_EQ(combo.ControlGetHeight(), 26);
    EXPECT_FALSE(bar.ControlIsVisible());

    // A parent too small for any list.
    ControlHost tiny(300, 20);
    rg_VarnixZuGeKuang1 small;
    small.SetListText(kTenRows);
    ASSERT_TRUE(tiny.Add(small, 0, -5, 200, 26));
    small.LineHeight = 20;
    // The face ends at 21 in a parent 20 high and starts above its top edge, so there is no room
    // on either side; the height is 0, not negative.
    EXPECT_EQ(small.ComputeListHeight(-5), 0);
}

// The title is measured in the font and at the DPI factor it is drawn with, whatever was measured
// before at another factor or in another font, so that the row text starts after the whole title.
TEST_F(ComboBoxTest, TitleWidthMatchesTheDrawnTitle) {
    const Text title = u"关键词来源";
    const struct {
        double factor;
        const char16_t* fontText;
    } cases[] = {{1.0, u""},
                 {1.5, u""},
                 {1.0, u"微软雅黑, 13, 0, 0, 0, 0, 0"},
                 {1.5, u"微软雅黑, 13, 0, 0, 0, 0, 0"},
                 {2.0, u"微软雅黑, 9, 1, 0, 0, 0, 0"}};
    // One title is measured under changing factors and fonts, so a width kept from an earlier case
    // and reused would not match here.
    for (const auto& c : cases) {
        // Declared before the combo in the loop body, so the factor still applies while the combo
        // is destroyed.
        ScopedDpiFactor dpi(c.factor);
        SCOPED_TRACE(testing::Message() << c.factor << " " << ToUtf8(c.fontText));
        rg_VarnixZuGeKuang1 combo;
        combo.FontText = c.fontText;
        combo.SetTitle(title);
        combo.SetListText(kFiveRows);
        ASSERT_TRUE(host_.Add(combo, 10, 10, ScaleByDpi(200), ScaleByDpi(26)));
        combo.SelectIndex(2);  // a selected row is drawn bold in the list; the face title is not
        combo.TogglePopup();
        combo.CloseListWithoutChoice();
        rg_VarnixZiTiLei1 face;
        // An empty font text stands for the default font, so the expected width must be measured
        // in that font too.
        face.ParseFontText(*c.fontText ? Text(c.fontText) : Text(kDefaultFontText));
        face.Bold = 0;
        const int32_t drawn = QFontMetrics(ControlFontFromText(face.ToFontText())).horizontalAdvance(ToQString(title));
        EXPECT_EQ(combo.TitleWidth, drawn);
    }
}

// A combo box on a page inside another page inside the form: the list opens as a child of the form.
TEST_F(ComboBoxTest, ListMovesIntoTheTopLevelWindowAndBack) {
    // Two nested pages with different offsets: positions taken relative to the wrong parent would
    // give different numbers.
    LayoutContainer outer, page;
    ASSERT_TRUE(outer.ControlCreate(host_.form(), 20, 30, 400, 300, 101));
    ASSERT_TRUE(page.ControlCreate(outer, 10, 40, 300, 200, 101));
    rg_VarnixZuGeKuang1 combo;
    combo.SetListText(kFiveRows);
    ASSERT_TRUE(combo.ControlCreate(page, 5, 6, 200, 26, 101));
    ASSERT_TRUE(host_.Show());
    ASSERT_EQ(combo.HostWindow.data(), host_.window());
    ASSERT_EQ(combo.HomeParent.data(), page.Window());

    Seen seen;
    combo.ItemChoosing.Bind(receiver_, [&](rg_VarnixZuGeKuang1&, int32_t row) {
        return seen.push_back("choosing " + std::to_string(row)), 0;
    });
    combo.ItemSelected.Bind(receiver_, [&](rg_VarnixZuGeKuang1&, const Text& text) {
        return seen.push_back("selected " + ToUtf8(text)), 0;
    });
    combo.ListClosed.Bind(receiver_, [&](rg_VarnixZuGeKuang1&) { return seen.push_back("list closed"), 0; });
    combo.SelectionChanged.Bind(receiver_, [&](rg_VarnixZuGeKuang1&) {
        return seen.push_back("selection changed"), 0;
    });

    // A press and release on the face, within its 26 pixels, opens the list.
    combo.OnFaceLeftDown(10, 10, 0);
    combo.OnFaceLeftUp(10, 10);
    ASSERT_EQ(combo.Open, 1);
    EXPECT_EQ(combo.Window()->parentWidget(), host_.window());
    // The offsets of both pages are added, 35 across and 76 down, so the control stays at the same
    // place on screen when its parent changes.
    EXPECT_EQ(combo.ControlGetLeft(), 20 + 10 + 5);
    EXPECT_EQ(combo.ControlGetTop(), 30 + 40 + 6);
    EXPECT_GT(combo.ControlGetHeight(), 26);
    // Qt stacks sibling widgets in child order, so the last child is the topmost one.
    EXPECT_EQ(host_.window()->children().last(), combo.Window()) << "raised above the pages";

    // Hover row 2 and click it.
    const int32_t y = combo.FaceHeight + ScaleByDpi(combo.RowSpacing) / 2 + 2 * combo.RowHeight() + 3;
    // The move sets the hovered row before the click that chooses it.
    combo.OnFaceMouseMove(10, y, 0);
    EXPECT_EQ(combo.HoverRow, 2);
    combo.OnFaceLeftDown(10, y, 0);
    combo.OnFaceLeftUp(10, y);
    EXPECT_EQ(combo.Open, 0);
    EXPECT_EQ(combo.GetSelectedIndex(), 2);
    // The choosing event comes before anything changes hands, and the selection change is told
    // last, after the list has closed.
    EXPECT_EQ(seen, (Seen{"choosing 2", "selected C", "list closed", "selection changed"}));
    EXPECT_EQ(combo.Window()->parentWidget(), page.Window());
    // Back in the page, the position is relative to that page again, not to the window.
    EXPECT_EQ(combo.ControlGetLeft(), 5);
    EXPECT_EQ(combo.ControlGetTop(), 6);
    EXPECT_EQ(combo.ControlGetHeight(), 26);
}

TEST_F(ComboBoxTest, DestroyedWhileOpenTakesTheListAlong) {
    LayoutContainer page;
    ASSERT_TRUE(page.ControlCreate(host_.form(), 20, 30, 400, 300, 101));
    auto combo = std::make_unique<rg_VarnixZuGeKuang1>();
    combo->SetListText(kFiveRows);
    ASSERT_TRUE(combo->ControlCreate(page, 5, 6, 200, 26, 101));
    ASSERT_TRUE(host_.Show());
    // Counted while the combo is still inside its page; opening adds the combo's widget as a
    // further child of the window, which must be gone afterwards.
    const int childrenBefore = int(host_.window()->children().size());
    combo->TogglePopup();
    // A QPointer becomes null when its widget is deleted, which is how the test sees the deletion.
    QPointer<QWidget> list = combo->Window();
    ASSERT_EQ(list->parentWidget(), host_.window());
    combo.reset();
    EXPECT_TRUE(list.isNull());
    EXPECT_EQ(int(host_.window()->children().size()), childrenBefore);

    // The home page destroyed while the list is open in the form: the list goes with it.
    auto page2 = std::make_unique<LayoutContainer>();
    ASSERT_TRUE(page2->ControlCreate(host_.form(), 20, 30, 400, 300, 101));
    // This combo object outlives its page. Its widget sits in the top-level window at that moment,
    // so Qt's parent-child deletion of the page alone would not reach it.
    rg_VarnixZuGeKuang1 combo2;
    combo2.SetListText(kFiveRows);
    ASSERT_TRUE(combo2.ControlCreate(*page2, 5, 6, 200, 26, 101));
    ASSERT_TRUE(host_.Show());
    combo2.TogglePopup();
    QPointer<QWidget> list2 = combo2.Window();
    ASSERT_EQ(list2->parentWidget(), host_.window());
    page2.reset();
    EXPECT_TRUE(list2.isNull());
    combo2.SelectIndex(1);  // no window: nothing drawn, nothing crashes
}

// A choice whose handler destroys the home page while the list is open in the form: the list, whose
// click is still being delivered, goes once the click is over, not under it.
TEST_F(ComboBoxTest, AChoiceThatDestroysTheHomePageTakesTheListAfterTheClick) {
    // Held by a smart pointer so that the event handler can destroy the page in the middle of the
    // click.
    auto page = std::make_unique<LayoutContainer>();
    ASSERT_TRUE(page->ControlCreate(host_.form(), 20, 30, 400, 300, 101));
    rg_VarnixZuGeKuang1 combo;
    combo.SetListText(kFiveRows);
    ASSERT_TRUE(combo.ControlCreate(*page, 5, 6, 200, 26, 101));
    ASSERT_TRUE(host_.Show());
    combo.OnFaceLeftDown(10, 10, 0);
    combo.OnFaceLeftUp(10, 10);
    ASSERT_EQ(combo.Open, 1);
    const QPointer<QWidget> list = combo.Window();
    ASSERT_EQ(list->parentWidget(), host_.window());
    bool keptDuringTheClick = false;
    combo.SelectionChanged.Bind(receiver_, [&](rg_VarnixZuGeKuang1&) {
        page.reset();
        // Read inside the handler, while the mouse release is still on the call stack; deleting
        // the receiving widget at this point would leave Qt working on a dead object.
        keptDuringTheClick = !list.isNull();
        return 0;
    });
    const QPoint row(10, combo.FaceHeight + ScaleByDpi(combo.RowSpacing) / 2 + 2 * combo.RowHeight() + 3);
    combo.OnFaceMouseMove(row.x(), row.y(), 0);
    // Sent as a real Qt mouse event to the face widget rather than by calling the handlers
    // directly, so the page is destroyed during event delivery.
    QTest::mouseClick(combo.Face.Window(), Qt::LeftButton, {}, row);
    EXPECT_FALSE(page);
    EXPECT_TRUE(keptDuringTheClick);
    // Deferred deletions wait for control to return to an event loop, and this test runs none, so
    // they are delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(list.isNull());
}

TEST_F(ComboBoxTest, OutsideClickClosesTheList) {
    rg_VarnixZuGeKuang1 combo;
    combo.SetListText(kFiveRows);
    ASSERT_TRUE(host_.Add(combo, 10, 10, 200, 26));
    // A second combo supplies a face outside the first one to click on.
    rg_VarnixZuGeKuang1 other;
    ASSERT_TRUE(host_.Add(other, 300, 10, 200, 26));
    combo.TogglePopup();
    ASSERT_EQ(combo.Open, 1);
    SendMouse(other.Face, QEvent::MouseButtonPress, Qt::LeftButton);
    SendMouse(other.Face, QEvent::MouseButtonRelease, Qt::LeftButton);
    // Runs whatever the click has posted before the state is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(combo.Open, 0);
    EXPECT_EQ(combo.ControlGetHeight(), 26);
}

TEST_F(ComboBoxTest, WheelSteps) {
    // Wheel travel adds up until it reaches 120 for one step: seven events of 15 make 105 and do
    // nothing, the eighth makes 120 and steps once. A single event of 240 steps twice and raises
    // two changes. Positive travel goes towards row 0, and the Ctrl key makes no difference.
    const struct {
        std::vector<int> deltas;
        Qt::KeyboardModifiers modifiers;
        int32_t selected;  // from row 2 of five
        int changes;
    } cases[] = {
        {{120}, Qt::NoModifier, 1, 1},
        {{-120}, Qt::NoModifier, 3, 1},
        {{240}, Qt::NoModifier, 0, 2},
        {{15, 15, 15, 15, 15, 15, 15}, Qt::NoModifier, 2, 0},
        {{15, 15, 15, 15, 15, 15, 15, 15}, Qt::NoModifier, 1, 1},
        {{120}, Qt::ControlModifier, 1, 1},
        {{-120}, Qt::ControlModifier, 3, 1},
        {{15, 15, 15, 15, 15, 15, 15, 15}, Qt::ControlModifier, 1, 1},
    };
    for (const auto& c : cases) {
        rg_VarnixZuGeKuang1 combo;
        combo.SetListText(kFiveRows);
        ASSERT_TRUE(host_.Add(combo, 10, 10, 200, 26));
        combo.SelectIndex(2);
        // No pointer really enters the control in the test, so the flag is set by hand.
        combo.MouseInside = 1;
        int changes = 0;
        // Bound after the starting row is selected, so that selection is not counted.
        combo.SelectionChanged.Bind(receiver_, [&](rg_VarnixZuGeKuang1&) { return ++changes, 0; });
        QWidget* face = combo.Face.Window();
        for (int delta : c.deltas) {
            QWheelEvent e(QPointF(10, 10), face->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, c.modifiers, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(face, &e);
        }
        EXPECT_EQ(combo.GetSelectedIndex(), c.selected) << c.deltas.size() << " x " << c.deltas[0];
        EXPECT_EQ(changes, c.changes) << c.deltas.size() << " x " << c.deltas[0];
    }
    // Wrapping, and no selection.
    rg_VarnixZuGeKuang1 combo;
    combo.SetListText(u"A\r\nB\r\nC");
    ASSERT_TRUE(host_.Add(combo, 10, 10, 200, 26));
    combo.MouseInside = 1;
    // Calls the step method directly with a direction, 1 for up and -1 for down, without going
    // through wheel travel.
    combo.OnWheel(1);
    EXPECT_EQ(combo.GetSelectedIndex(), 2) << "up from no selection: the last row";
    combo.OnWheel(-1);
    EXPECT_EQ(combo.GetSelectedIndex(), 0) << "down from the last row wraps";
}

TEST_F(ComboBoxTest, WheelPassesOverRowsAClickCannotChoose) {
    // A, a separator, B disabled, C with a text colour (state 2), D.
    const Text rows = u"A\r\n[-]\r\nB|0|0|0|1\r\nC|0|0|0|2\r\nD";
    // Rows 1 to 3 cannot be chosen, so one step down from 0 lands on 4 and the next wraps to 0.
    // Travel of -240 goes 0, 4, 0 and ends where it began with two changes. In the last case Y is
    // the sole choice, so the step wraps back to it and still counts as one change.
    const struct {
        Text list;
        int32_t from;
        int delta;
        int32_t selected;
        int changes;
    } cases[] = {
        {rows, 0, -120, 4, 1},
        {rows, 4, -120, 0, 1},
        {rows, 0, 120, 4, 1},
        {rows, 4, 120, 0, 1},
        {rows, -1, -120, 0, 1},
        {rows, -1, 120, 4, 1},
        {rows, 0, -240, 0, 2},
        {u"[-]\r\nX|0|0|0|1", -1, -120, -1, 0},  // nothing to choose: nothing happens
        {u"[-]\r\nX|0|0|0|1\r\nY", 2, 120, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << ToUtf8(c.list) << " from " << c.from << " by " << c.delta);
        rg_VarnixZuGeKuang1 combo;
        combo.SetListText(c.list);
        ASSERT_TRUE(host_.Add(combo, 10, 10, 200, 26));
        combo.SelectIndex(c.from);
        combo.MouseInside = 1;
        int changes = 0;
        TextList chosen;
        combo.SelectionChanged.Bind(receiver_, [&](rg_VarnixZuGeKuang1& sender) {
            // Records the text at every change, since the final index alone would hide a separator
            // selected on the way.
            chosen.push_back(sender.GetText());
            return ++changes, 0;
        });
        QWidget* face = combo.Face.Window();
        QWheelEvent e(QPointF(10, 10), face->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, c.delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(face, &e);
        EXPECT_EQ(combo.GetSelectedIndex(), c.selected);
        EXPECT_EQ(changes, c.changes);
        for (const Text& text : chosen) EXPECT_NE(text, u"[-]");
    }
}

TEST_F(ComboBoxTest, UrlModeOpensOnlyWebAddresses) {
    const struct {
        std::u16string row;
        int32_t mode;
        std::string opened;
    } cases[] = {
        {u"example.com", 1, "http://example.com"},
        {u"example.com", 2, "http://www.example.com"},
        {u"www.example.com", 2, "http://www.example.com"},
        {u"站点 example.com/a?b=1", 1, "http://example.com/a?b=1"},
        {u"HTTPS://Example.com/x", 2, "HTTPS://Example.com/x"},
        {u"localhost:8080", 1, "http://localhost:8080"},
        {u"a b c", 1, ""},
        {u"httpd.sh", 1, ""},
        {u"file:///etc/passwd", 1, ""},
        {u"javascript:alert(1)", 2, ""},
        {u"", 1, ""},
    };
    std::vector<std::string> opened;
    ScopedPlatformHooks hooks([&](PlatformHooks& h) {
        // Records the target and reports success, so no browser starts.
        h.openInShell = [&](const Text& target) { return opened.push_back(ToUtf8(target)), true; };
    });
    for (const auto& c : cases) {
        // The same expectation is checked twice, on the static function and then through a right
        // click on a selected row.
        EXPECT_EQ(ToUtf8(rg_VarnixZuGeKuang1::AddressForRow(c.row, c.mode)), c.opened) << ToUtf8(c.row);
        rg_VarnixZuGeKuang1 combo;
        combo.UrlMode = c.mode;
        // An empty list text would give no row to select, so the empty case uses a row text that
        // yields no address.
        combo.SetListText(c.row.empty() ? u"{124}" : Text(c.row));
        combo.SelectIndex(0);
        opened.clear();
        combo.OnFaceRightUp();
        EXPECT_EQ(opened, c.opened.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.opened})
            << ToUtf8(c.row);
    }
}

// A right click on an editable box pastes the clipboard's text over its own; a clipboard without text
// (a picture only, nothing) leaves the box as it was, and the notice under it says why.
TEST_F(ComboBoxTest, ARightClickPastesOnlyText) {
    Text clipboard;
    // When set, this content is what the clipboard hook returns; when empty, the hook returns the
    // plain text above.
    std::optional<ClipboardContent> other;
    ScopedPlatformHooks hooks([&](PlatformHooks& h) {
        h.readClipboard = [&](bool, const ClipboardProgress&, uint64_t) { return other ? *other : ClipboardContent::OfText(clipboard); };
    });
    rg_VarnixZuGeKuang1 combo;
    combo.Style = rg_VarnixZuGeKuang1::kStyleEditable;
    combo.SetListText(u"*.htm\r\n*.txt");
    ASSERT_TRUE(host_.Add(combo, 10, 10, 200, 26));
    combo.SelectIndex(0);
    ASSERT_EQ(combo.GetText(), u"*.htm");
    ClipboardContent picture;
    picture.kind = ClipboardContent::Kind::NoText;
    // Two contents without text: one marked as such, as a picture would be, and a
    // default-constructed one.
    for (const ClipboardContent& content : {picture, ClipboardContent()}) {
        other = content;
        combo.OnFaceRightUp();
        EXPECT_EQ(combo.GetText(), u"*.htm");
        EXPECT_EQ(ShownNoticeText(), WhyNothingPasted(content, false));
    }
    // Switches the hook back to text, so the same right click now replaces the box's content.
    other.reset();
    clipboard = u"*.md";
    combo.OnFaceRightUp();
    EXPECT_EQ(combo.GetText(), u"*.md");
}

TEST_F(ComboBoxTest, ToolTipHints) {
    rg_VarnixZuGeKuang1 combo;
    combo.ColourMode = 1;
    combo.UrlMode = 2;
    combo.SetToolTip(u"");
    // With no tip of its own the hints are simply joined; with one, as below, the address hint
    // follows it in brackets and the colour hint comes after a full stop.
    EXPECT_EQ(ToUtf8(combo.SavedToolTip), "右击可以打开网址如果需要定位上次颜色，按住Ctrl键再弹出列表");
    combo.SetToolTip(u"T");
    EXPECT_EQ(ToUtf8(combo.SavedToolTip), "T（右击可以打开网址）。如果需要定位上次颜色，按住Ctrl键再弹出列表");
}

TEST_F(ComboBoxTest, ColourModeChoosesAndCancelsThePicker) {
    rg_VarnixZuGeKuang1 combo;
    combo.ColourMode = 1;
    combo.SetListText(u"自定义|-2\r\n红色|255\r\n绿色|65280\r\n蓝色|16711680");
    ASSERT_TRUE(host_.Add(combo, 10, 10, 200, 26));
    // 65280 is 0x00FF00, the value of the green row, so setting the colour also selects row 2.
    combo.SetColourValue(65280);
    EXPECT_EQ(combo.GetSelectedIndex(), 2);
    int chosen = 0;
    combo.ColourChosen.Bind(receiver_, [&](rg_VarnixZuGeKuang1&) { return ++chosen, 0; });
    combo.TogglePopup();
    combo.HoverRow = 3;
    // The second toggle closes the list and takes row 3, whose value 16711680 becomes the current
    // colour and raises the event once.
    combo.TogglePopup();
    EXPECT_EQ(combo.CurrentColour, 16711680);
    EXPECT_EQ(chosen, 1);
    // Row 0 with no picker set: cancelled, the colour stays and its row is selected again.
    combo.TogglePopup();
    combo.HoverRow = 0;
    combo.TogglePopup();
    EXPECT_EQ(combo.CurrentColour, 16711680);
    EXPECT_EQ(combo.GetSelectedIndex(), 3);
    EXPECT_EQ(chosen, 1);
    // A picker that answers a colour.
    SetComboColourPicker([](QWidget*, int32_t start) { return start == 16711680 ? 0x123456 : -1; });
    combo.TogglePopup();
    combo.HoverRow = 0;
    combo.TogglePopup();
    // The picker is shared by every combo box, so it is cleared before later tests run.
    SetComboColourPicker(nullptr);
    EXPECT_EQ(combo.CurrentColour, 0x123456);
    // No row holds this colour, so the value comes from the colour the picker returned.
    EXPECT_EQ(combo.GetColourValue(), 0x123456);
    EXPECT_EQ(chosen, 2);
}

TEST_F(ComboBoxTest, RowsThatCannotBeChosen) {
    rg_VarnixZuGeKuang1 combo;
    combo.SetListText(u"A\r\n[-]\r\nB|0|0|0|1\r\nC|0|0|0|255");
    ASSERT_TRUE(host_.Add(combo, 10, 10, 200, 26));
    int changes = 0;
    combo.SelectionChanged.Bind(receiver_, [&](rg_VarnixZuGeKuang1&) { return ++changes, 0; });
    // A separator, a disabled row, a row whose last field is 255, and an index past the end. Each
    // attempt still closes the list, but leaves the selection at -1 and raises nothing.
    for (int32_t row : {1, 2, 3, 9}) {
        combo.TogglePopup();
        combo.HoverRow = row;
        combo.TogglePopup();
        EXPECT_EQ(combo.Open, 0) << row;
        EXPECT_EQ(combo.GetSelectedIndex(), -1) << row;
    }
    EXPECT_EQ(changes, 0);
}

TEST_F(ComboBoxTest, DateTimeModeDrivesTheEditPart) {
    rg_VarnixZuGeKuang1 combo;
    combo.Style = rg_VarnixZuGeKuang1::kStyleEditable;
    combo.DateTimeMode = 1;
    ASSERT_TRUE(host_.Add(combo, 10, 10, 300, 26));
    combo.EditPart.ControlSetText(u"2024/03/15 08:30:45");
    auto* edit = qobject_cast<QLineEdit*>(combo.EditPart.Window());
    ASSERT_NE(edit, nullptr);
    // Position 6 lies between the two digits of the month, which take up characters 5 and 6.
    edit->setCursorPosition(6);
    // With -1 no key is applied: the call selects the part under the cursor and returns 0. Key 38,
    // the up arrow, changes the part and returns 1.
    EXPECT_EQ(combo.OnDateTimeKey(-1), 0);
    EXPECT_EQ(edit->selectedText().toStdString(), "03");
    EXPECT_EQ(combo.OnDateTimeKey(38), 1);
    EXPECT_EQ(ToUtf8(combo.EditPart.ControlGetText()), "2024/04/15 08:30:45");
    // The same step through a real key event, which shows that keys typed in the field reach the
    // date logic.
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(ToUtf8(combo.EditPart.ControlGetText()), "2024/03/15 08:30:45");
    QTest::keyClick(edit, Qt::Key_A);
    EXPECT_EQ(ToUtf8(combo.EditPart.ControlGetText()), "2024/03/15 08:30:45") << "letters change nothing";
}

// The edit part with several lines: laid out from the top of a tall face, Enter starts a line, the
// title takes its lines' widest width, and the wheel scrolls the text instead of stepping the rows.
TEST_F(ComboBoxTest, MultiLineEditPart) {
    rg_VarnixZuGeKuang1 combo;
    combo.Style = rg_VarnixZuGeKuang1::kStyleEditable;
    combo.UseMultiLineEdit(true);
    combo.SetTitle(u"再组合\r\n为锚文本或图片代码");
    combo.SetListText(u"<strong>*</strong>\r\n<img src=\"*\" />");
    ASSERT_TRUE(host_.Add(combo, 10, 10, 400, 50));
    auto* edit = qobject_cast<QPlainTextEdit*>(combo.EditPart.Window());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    rg_VarnixZiTiLei1 face;
    face.ParseFontText(kDefaultFontText);
    face.Bold = 0;
    const QFontMetrics metrics(ControlFontFromText(face.ToFontText()));
    // The second title line is the wider one, so it alone sets the width.
    EXPECT_EQ(combo.TitleWidth, metrics.horizontalAdvance(QStringLiteral("为锚文本或图片代码")));
    EXPECT_EQ(combo.TitleHeight, 2 * metrics.height() + 2);
    // The edit part starts right of the title and fills the face from its top.
    EXPECT_GT(combo.EditPart.ControlGetLeft(), combo.TitleWidth);
    EXPECT_EQ(combo.EditPart.ControlGetTop(), 1);
    // The face is 50 high, and the edit part leaves one pixel free at the top and one at the
    // bottom.
    EXPECT_EQ(combo.EditPart.ControlGetHeight(), 48);

    combo.SelectIndex(1);
    EXPECT_EQ(ToUtf8(combo.GetText()), "<img src=\"*\" />");
    edit->setFocus();
    edit->moveCursor(QTextCursor::End);
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClicks(edit, "<p>");
    // The line break typed with Enter reads back as CR LF, the same separator that the list and
    // title texts use.
    EXPECT_EQ(ToUtf8(combo.GetText()), "<img src=\"*\" />\r\n<p>");

    // Set so that a wheel event ignored merely because the mouse is outside cannot make the check
    // below pass.
    combo.MouseInside = 1;
    QWheelEvent wheel(QPointF(20, 20), edit->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // A scrolling text widget gets its wheel events on the viewport, so the event is sent there.
    QApplication::sendEvent(edit->viewport(), &wheel);
    EXPECT_EQ(combo.GetSelectedIndex(), 1) << "the wheel over several lines keeps the row";

    // A single-line title of such a combo measures as one line.
    combo.SetTitle(u"模板");
    EXPECT_EQ(combo.TitleWidth, metrics.horizontalAdvance(QStringLiteral("模板")));
    EXPECT_EQ(combo.TitleHeight, metrics.height());
}

// The edit-text-changed event follows the user's typing in an editable combo box, single- or
// multi-line, and never the program's own writes (selecting, choosing from the list).
TEST_F(ComboBoxTest, EditTextChangedFollowsTypingOnly) {
    for (bool multiLine : {false, true}) {
        SCOPED_TRACE(multiLine ? "multi-line" : "single-line");
        rg_VarnixZuGeKuang1 combo;
        combo.Style = rg_VarnixZuGeKuang1::kStyleEditable;
        if (multiLine) combo.UseMultiLineEdit(false);
        combo.SetListText(kFiveRows);
        ASSERT_TRUE(host_.Add(combo, 10, 10, 300, multiLine ? 50 : 26));
        Seen seen;
        combo.EditTextChanged.Bind(receiver_, [&](rg_VarnixZuGeKuang1& sender) {
            EXPECT_EQ(&sender, &combo);
            seen.push_back(ToUtf8(sender.GetText()));
            return 0;
        });
        // Three kinds of write by the program follow: by index, by a text that is not in the list,
        // and by choosing row 4 from the open list.
        combo.SelectIndex(2);
        combo.SelectText(u"不在列表里");
        combo.TogglePopup();
        combo.HoverRow = 4;
        combo.TogglePopup();
        ASSERT_EQ(ToUtf8(combo.GetText()), "E");
        EXPECT_TRUE(seen.empty());

        QWidget* edit = combo.EditPart.Window();
        edit->setFocus();
        // Puts the cursor after the "E", so the typed letters are appended; moving the cursor
        // raises no event.
        QTest::keyClick(edit, Qt::Key_End);
        QTest::keyClicks(edit, "xy");
        QTest::keyClick(edit, Qt::Key_Backspace);
        // One event for each key that changes the text, and the handler already reads the new
        // text.
        EXPECT_EQ(seen, (Seen{"Ex", "Exy", "Ex"}));
    }

    // A drop list has no edit text of its own to change.
    rg_VarnixZuGeKuang1 dropList;
    dropList.SetListText(kFiveRows);
    ASSERT_TRUE(host_.Add(dropList, 10, 100, 300, 26));
    int raised = 0;
    dropList.EditTextChanged.Bind(receiver_, [&](rg_VarnixZuGeKuang1&) { return ++raised, 0; });
    dropList.SelectIndex(1);
    EXPECT_EQ(dropList.EditPart.Window(), nullptr);
    EXPECT_EQ(raised, 0);
}

// A drop list makes no edit field, yet its edit part holds the selected row's text and tells each
// change (at creation too) as a field would; the face and the surface keep their child ids. The field
// is made, with the text, once the style asks for it.
TEST_F(ComboBoxTest, ADropListMakesItsEditFieldOnlyWhenItBecomesEditable) {
    rg_VarnixZuGeKuang1 combo;
    combo.SetListText(kFiveRows);
    combo.SelectIndex(1);
    Seen told;
    // Bound before the control is created, so the report made at creation, "B" for row 1, is
    // caught as well.
    combo.EditPart.TextChanged.Bind(receiver_, [&](EditBox& part) {
        told.push_back(ToUtf8(part.ControlGetText()));
        return 0;
    });
    ASSERT_TRUE(host_.Add(combo, 10, 10, 200, 26));
    EXPECT_EQ(combo.EditPart.Window(), nullptr);
    // The first child id stays reserved for the edit field even while there is none, so creating
    // the field later does not shift the other ids.
    EXPECT_EQ(combo.DrawingSurface.ControlId(), rg_VarnixZuGeKuang1::kFirstChildId + 1);
    EXPECT_EQ(combo.Face.ControlId(), rg_VarnixZuGeKuang1::kFirstChildId + 2);
    combo.SelectIndex(3);
    // Selecting the same row again changes no text, so "D" appears once in the list below.
    combo.SelectIndex(3);
    combo.SelectText(u"A");
    combo.SelectIndex(-1);
    EXPECT_EQ(told, (Seen{"B", "D", "A", ""}));

    combo.SelectIndex(4);
    combo.Style = rg_VarnixZuGeKuang1::kStyleEditable;
    // Setting the style alone does not create the field here; it is looked up after the redraw and
    // must already hold row 4's text.
    combo.Redraw();
    auto* field = qobject_cast<QLineEdit*>(combo.EditPart.Window());
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->isVisibleTo(combo.Window()));
    EXPECT_FALSE(field->hasFrame());
    EXPECT_EQ(field->text().toStdString(), "E");
    EXPECT_EQ(combo.EditPart.ControlId(), rg_VarnixZuGeKuang1::kFirstChildId);
    EXPECT_EQ(combo.EditPart.ControlGetLeft() + combo.EditPart.ControlGetWidth() <= combo.ControlGetWidth(), true);
}

}  // namespace
