/*
 * Clicks check boxes with synthetic mouse events, alone and in a radio group, and compares their
 * checked values, event order and drawn pixels with fixed expectations. Group tests bind handlers
 * that append to one list, so a single comparison covers both which events came and in what order.
 * A click raises events, while selection made through the group's own methods changes the boxes
 * silently. The controls are locals of each test and sit in a host window owned by the fixture, so
 * they are destroyed before that window.
 */
#include "controls/CheckBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlHost.h"
#include "controls/ControlHelpers.h"
#include "support/ScopedDpi.h"

namespace {

using Seen = std::vector<std::string>;

// Sends press and release as a pair at (5, 5), a point inside the 120 by 30 boxes used here.
void Click(rg_VarnixAnNiu1& b) {
    SendMouse(b.DisplayBox, QEvent::MouseButtonPress, Qt::LeftButton, {5, 5});
    SendMouse(b.DisplayBox, QEvent::MouseButtonRelease, Qt::LeftButton, {5, 5});
}

class CheckBoxTest : public ::testing::Test {
  protected:
    // Declared first, so the factor is set before the host window is built and outlives it on
    // teardown.
    ScopedDpiFactor dpi_{1.0};
    IconCacheFolder cache_;
    ControlHost host_;
};

TEST_F(CheckBoxTest, ACheckBoxIsAButtonWithItsOwnDefaults) {
    rg_VarnixXuanZhongKuang1 box;
    EXPECT_TRUE(box.IsInstanceOf(rg_VarnixAnNiu1::StaticClassInfo()));
    EXPECT_EQ(box.GetClassInfo().name, "rg_VarnixMingLingJi_ChuangKouZuJian::rg_VarnixXuanZhongKuang1");
    EXPECT_EQ(box.CheckMode, 1);
    EXPECT_EQ(box.CheckStyle, 2);
    EXPECT_EQ(box.Centred, 0);
    EXPECT_EQ(box.Margin, 0);
    EXPECT_EQ(box.Gap, 5);
    rg_VarnixAnNiu1 plain;
    EXPECT_TRUE(plain.AssignFrom(box)) << "a check box goes into a button";
    EXPECT_EQ(plain.CheckMode, 1);

    // The mark at x 0 as high as the caption, on the parent background, with no border.
    box.SetCaption(u"启用");
    ASSERT_TRUE(host_.Add(box, 10, 10, 120, 30));
    const QImage p = box.DisplayBox.CanvasGetBitmap();
    Text font = box.FontText;
    const int32_t h = MeasureTextHeight(box.CanvasBox, u"启用", font);
    // The mark is a square of side h, centred in the 30-pixel height: with h 16 the top is 7, and
    // the corners probed are (0, 7) and (15, 22).
    const int32_t top = (30 - h) / 2;
    EXPECT_EQ(PixelColour(p, 0, top), 0xAD9EB1) << "the mark's corner";
    EXPECT_EQ(PixelColour(p, h - 1, top + h - 1), 0xAD9EB1);
    EXPECT_EQ(PixelColour(p, 119, 0), ColourFromRgb(RgbFromColour(kButtonFaceColour))) << "no border";
}

TEST_F(CheckBoxTest, AClickChecksExactlyOneMemberOfTheGroup) {
    rg_VarnixXuanZhongKuangChanXuanLei1 group;
    rg_VarnixXuanZhongKuang1 boxes[3];
    Seen seen;
    EventTargetRef receiver;
    group.SelectionChanged.Bind(receiver, [&](rg_VarnixXuanZhongKuangChanXuanLei1&, rg_VarnixAnNiu1& b,
                                              int32_t index) {
        // Checks that the button and the index agree; a mismatch adds text that makes the later
        // list comparison fail.
        seen.push_back("selection " + std::to_string(index) + (&b == &boxes[index] ? "" : " (wrong button)"));
        return 0;
    });
    for (int i = 0; i < 3; ++i) {
        boxes[i].RadioStyle = 1;
        group.AddMember(boxes[i]);
        // The index is captured by value because the loop variable is gone when the handlers run.
        boxes[i].CheckChanging.Bind(receiver, [&, i](rg_VarnixAnNiu1&) {
            return seen.push_back("check-changing " + std::to_string(i)), 0;
        });
        boxes[i].ConnectClicked(
            receiver, [&, i](rg_VarnixAnNiu1&) { return seen.push_back("clicked " + std::to_string(i)), 0; });
        ASSERT_TRUE(host_.Add(boxes[i], 10, 10 + 30 * i, 120, 30));
    }
    EXPECT_EQ(boxes[1].Group, &group);
    auto checked = [&] { return std::vector<int32_t>{boxes[0].Checked, boxes[1].Checked, boxes[2].Checked}; };
    // Raises nothing: the list compared after the first click holds that click's three entries
    // alone.
    group.SelectIndex(0);
    EXPECT_EQ(checked(), (std::vector<int32_t>{1, 0, 0}));

    Click(boxes[2]);
    EXPECT_EQ(checked(), (std::vector<int32_t>{0, 0, 1}));
    EXPECT_EQ(group.GetSelectedIndex(), 2);
    EXPECT_EQ(seen, (Seen{"check-changing 2", "selection 2", "clicked 2"}));
    seen.clear();

    // Clicked again: the toggle unchecks it, the group checks it again; both events still come.
    Click(boxes[2]);
    EXPECT_EQ(checked(), (std::vector<int32_t>{0, 0, 1}));
    EXPECT_EQ(seen, (Seen{"check-changing 2", "selection 2", "clicked 2"}));
}

TEST_F(CheckBoxTest, GroupSelectionWithoutEvents) {
    rg_VarnixXuanZhongKuangChanXuanLei1 group;
    EXPECT_EQ(group.GetSelectedIndex(), 0) << "empty";
    group.SelectIndex(0);  // nothing to select
    rg_VarnixXuanZhongKuang1 a, b, outsider;
    group.AddMember(a);
    group.AddMember(b);
    EventTargetRef receiver;
    int events = 0;
    group.SelectionChanged.Bind(receiver, [&](auto&, auto&, int32_t) { return ++events, 0; });

    EXPECT_EQ(group.GetSelectedIndex(), 0) << "none checked reads as the first";
    group.SelectButton(&b);
    EXPECT_EQ(group.GetSelectedIndex(), 1);
    group.SelectButton(nullptr);
    EXPECT_EQ(b.Checked, 1) << "null changes nothing";
    // Set on the box directly, which leaves b checked as well, so the group has two checked
    // members.
    a.SetChecked(1);
    EXPECT_EQ(group.GetSelectedIndex(), 0) << "two checked: the first";
    group.SelectButton(&outsider);
    EXPECT_EQ(a.Checked + b.Checked, 0) << "a button outside the group unchecks every member";
    // Past the end with both boxes already unchecked: neither may become checked.
    group.SelectIndex(5);
    EXPECT_EQ(a.Checked + b.Checked, 0);
    EXPECT_EQ(events, 0);
}

TEST_F(CheckBoxTest, RadioStyleWithoutAGroupTogglesLikeACheckBox) {
    rg_VarnixXuanZhongKuang1 box;
    box.RadioStyle = 1;
    ASSERT_TRUE(host_.Add(box, 10, 10, 120, 30));
    Click(box);
    EXPECT_EQ(box.Checked, 1);
    // No group is there to check the box again, so the second click leaves it at 0.
    Click(box);
    EXPECT_EQ(box.Checked, 0);
}

}  // namespace
