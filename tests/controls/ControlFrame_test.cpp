#include "controls/ControlFrame.h"

#include <gtest/gtest.h>

#include "base/ui/PaintBox.h"
#include "controls/FontText.h"
#include "support/ScopedDpi.h"

namespace {

// A control built on the frame: two paint boxes, the second one drawing text.
class FrameButton : public ControlFrame<FrameButton> {
  public:
    static constexpr int32_t kDesignWidth = 500;
    static constexpr int32_t kDesignHeight = 350;

    Text Caption;
    int32_t State = 0;
    int32_t Colour = -1;
    PaintBox Canvas;
    PaintBox Display;

    void InitChildren() override {
        PrepareChildren();
        CreateChild(Canvas, 0, 0, 500, 350);
        CreateChild(Display, 0, 0, 500, 350);
        Display.ControlSetFont(kDefaultFontText);
    }

    ZT_OBJECT(rg_VarnixMingLingJi_ChuangKouZuJian, FrameButton, Caption, State, Colour, Canvas, Display)
};

// A class derived from it, as the check box is from the button.
class FrameCheck : public ControlFrame<FrameCheck, FrameButton> {
  public:
    int32_t Checked = 0;
    ZT_OBJECT(rg_VarnixMingLingJi_ChuangKouZuJian, FrameCheck, Checked)
};

class FrameLabel : public ControlFrame<FrameLabel> {
  public:
    static constexpr int32_t kDesignWidth = 468;
    static constexpr int32_t kDesignHeight = 306;
    ZT_OBJECT(rg_VarnixMingLingJi_ChuangKouZuJian, FrameLabel)
};

TEST(ControlFrame, DesignSizesAtTheDpiFactors) {
    const struct {
        double factor;
        int32_t buttonW, buttonH, labelW, labelH;
    } cases[] = {
        {1.0, 500, 350, 468, 306},
        {1.25, 625, 438, 585, 383},  // 437.5 and 382.5 round up
        {1.5, 750, 525, 702, 459},
        {2.0, 1000, 700, 936, 612},
    };
    for (const auto& c : cases) {
        ScopedDpiFactor dpi(c.factor);
        FrameButton button;
        FrameLabel label;
        EXPECT_EQ(button.DesignWidth(), c.buttonW) << c.factor;
        EXPECT_EQ(button.DesignHeight(), c.buttonH) << c.factor;
        EXPECT_EQ(label.DesignWidth(), c.labelW) << c.factor;
        EXPECT_EQ(label.DesignHeight(), c.labelH) << c.factor;
    }
}

TEST(ControlFrame, ChildrenAreBuiltInOrderWithIdsFrom101) {
    ScopedDpiFactor dpi(1.25);
    FrameButton button;
    ASSERT_TRUE(button.ControlCreate(static_cast<QWidget*>(nullptr), 0, 0, button.DesignWidth(),
                                     button.DesignHeight(), 0));
    EXPECT_EQ(button.Canvas.ControlId(), 101);
    EXPECT_EQ(button.Display.ControlId(), 102);
    EXPECT_EQ(button.Display.Window()->size(), QSize(625, 438));
    EXPECT_EQ(button.Display.ControlFontText(), kDefaultFontText);
    EXPECT_EQ(button.Window()->contentsMargins().left(), 4);
}

TEST(ControlFrame, EqualityAndAssignFrom) {
    FrameButton a, b;
    EXPECT_FALSE(a.Equals(b)) << "two fresh controls are not equal";
    EXPECT_TRUE(a.Equals(a));

    // Another class is refused and nothing changes.
    a.Caption = u"确定";
    FrameLabel label;
    EXPECT_FALSE(a.AssignFrom(label));
    EXPECT_EQ(a.Caption, u"确定");
    rg_VarnixZiTiLei1 record;
    EXPECT_FALSE(a.AssignFrom(record));

    // The same class: every field, and the widget is shared.
    ASSERT_TRUE(a.ControlCreate(static_cast<QWidget*>(nullptr), 0, 0, 50, 30, 0));
    a.State = 2;
    EXPECT_TRUE(b.AssignFrom(a));
    EXPECT_EQ(b.Caption, u"确定");
    EXPECT_EQ(b.State, 2);
    EXPECT_EQ(b.Window(), a.Window());
    EXPECT_EQ(b.Display.Window(), a.Display.Window());

    // A check box is a button: its button part can be assigned to a button, not the other way round.
    FrameCheck check;
    check.Caption = u"遍历子目录";
    check.Checked = 1;
    FrameButton fromCheck;
    EXPECT_TRUE(fromCheck.AssignFrom(check));
    EXPECT_EQ(fromCheck.Caption, u"遍历子目录");
    EXPECT_TRUE(check.IsInstanceOf(FrameButton::StaticClassInfo()));
    FrameCheck fromButton;
    EXPECT_FALSE(fromButton.AssignFrom(a));
}

TEST(ControlFrame, AShortReadStopsAtTheCut) {
    FrameButton source;
    source.Name = u"按钮";
    source.Caption = u"批量处理";
    source.State = 3;
    source.Colour = 0x8000;
    BinaryStream out;
    ASSERT_TRUE(source.WriteTo(out));
    // The platform part first (a 0 for the window, the name), then the fields in their order.
    BinaryStream whole(out.Buffer());
    EXPECT_EQ(whole.ReadInt32(), 0);
    EXPECT_EQ(whole.ReadText(), u"按钮");
    EXPECT_EQ(whole.ReadText(), u"批量处理");
    EXPECT_EQ(whole.ReadInt32(), 3);

    // Cut inside State: the stream reports -3 and the later fields keep their values.
    const size_t cut = out.Buffer().size() - (4 + 4 + 2 * 8) - 2;
    BinaryStream in(out.Buffer().substr(0, cut));
    FrameButton target;
    target.State = 7;
    target.Colour = 9;
    EXPECT_FALSE(target.ReadFrom(in));
    EXPECT_EQ(in.Error(), BinaryStream::kReadError);
    EXPECT_EQ(target.State, 7);
    EXPECT_EQ(target.Colour, 9);
    EXPECT_TRUE(target.Caption.empty()) << "a failed read changes nothing";

    // A full read restores the fields, never a window.
    BinaryStream again(out.Buffer());
    FrameButton copy;
    ASSERT_TRUE(copy.ReadFrom(again));
    EXPECT_EQ(copy.Caption, u"批量处理");
    EXPECT_EQ(copy.Colour, 0x8000);
    EXPECT_FALSE(copy.HasWindow());
}

}  // namespace
