/*
 * Checks how a container keeps one bounding box around several controls and spreads them when that
 * box is resized. Components are added first, CaptureDesignBox then records the box as the
 * reference, and ResizeTo scales by the new width over the recorded one. A frame control can
 * follow the box at fixed offsets, and a Resized event follows a resize unless it is suppressed.
 */
#include "controls/VirtualContainer.h"

#include <gtest/gtest.h>

#include "ControlHost.h"
#include "base/ui/PaintBox.h"

namespace {

struct Box {
    int32_t left, top, width, height;
    bool operator==(const Box&) const = default;
};

Box Of(const rg_VarnixZuJianWeiZhiLei& r) {
    return {r.Left, r.Top, r.Width, r.Height};
}

Box Of(const Control& c) {
    return {c.ControlGetLeft(), c.ControlGetTop(), c.ControlGetWidth(), c.ControlGetHeight()};
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Box's namespace.
void PrintTo(const Box& b, std::ostream* os) {
    *os << "(" << b.left << ", " << b.top << ", " << b.width << " x " << b.height << ")";
}

class VirtualContainerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(host_.Add(a_, 10, 5, 100, 20));
        ASSERT_TRUE(host_.Add(b_, 120, 0, 50, 30));
        // The comma counts the event and then hands back 0 as the handler's result.
        container_.Resized.Bind(receiver_, [this](rg_VarnixXuNiRongQiLei&) { return ++resized_, 0; });
    }
    // Members are destroyed in reverse order, so the container goes before the controls added to
    // it, and the host goes last.
    ControlHost host_{500, 200};
    PaintBox a_, b_;
    rg_VarnixXuNiRongQiLei container_;
    EventTargetRef receiver_;
    int resized_ = 0;
};

TEST_F(VirtualContainerTest, TheBoundingBoxGrowsWithEachComponent) {
    // Before the first component, kKeepPosition in all four fields stands for an empty box.
    EXPECT_EQ(Of(container_.BoundingBox), (Box{kKeepPosition, kKeepPosition, kKeepPosition, kKeepPosition}));
    container_.AddComponent(a_, u"宋体, 9, 0, 0, 0, 0, 0");
    EXPECT_EQ(Of(container_.BoundingBox), (Box{10, 5, 100, 20}));
    EXPECT_EQ(container_.RightEdge, 110);
    EXPECT_EQ(container_.BottomEdge, 25);
    container_.AddComponent(b_, u"");
    // Left is min(10, 120) and right is max(110, 170), so the width is 160; top is min(5, 0) and
    // bottom max(25, 30).
    EXPECT_EQ(Of(container_.BoundingBox), (Box{10, 0, 160, 30}));
    EXPECT_EQ(container_.RightEdge, 170);
    EXPECT_EQ(container_.BottomEdge, 30);
    ASSERT_EQ(container_.Positions.Count(), 2);
    EXPECT_EQ(Of(container_.Positions[1]), (Box{120, 0, 50, 30}));
    EXPECT_EQ(container_.FontTexts[0], u"宋体, 9, 0, 0, 0, 0, 0");
    EXPECT_FALSE(container_.FontTexts[1].empty()) << "taken from the control's font";

    // A control without a window widens the box only by its place (0, 0 here).
    PaintBox loose;
    container_.AddComponent(loose, u"");
    EXPECT_EQ(Of(container_.BoundingBox), (Box{0, 0, 170, 30}));
}

TEST_F(VirtualContainerTest, ResizingSpreadsTheComponentsByTheDesignWidth) {
    container_.AddComponent(a_, u"");
    container_.AddComponent(b_, u"");
    container_.CaptureDesignBox();
    container_.ResizeTo(240);
    EXPECT_EQ(resized_, 1);
    EXPECT_EQ(Of(a_), (Box{10, 5, 100, 20})) << "without scaling only the box changes";
    EXPECT_EQ(container_.BoundingBox.Width, 240);

    container_.ScaleComponents = 1;
    // The design width is 160, so 240 gives 1.5: b's distance from the box's left edge, 110,
    // becomes 165, and 10 + 165 = 175. Tops and heights stay. Scaling starts from the captured
    // places, so 160 restores them after 80.
    const struct {
        int32_t width;
        Box a, b;
    } cases[] = {
        {240, {10, 5, 150, 20}, {175, 0, 75, 30}},  // factor 1.5
        {241, {10, 5, 150, 20}, {175, 0, 75, 30}},  // 1.50625: 75.3125 truncated
        {80, {10, 5, 50, 20}, {65, 0, 25, 30}},
        {160, {10, 5, 100, 20}, {120, 0, 50, 30}},
    };
    for (const auto& c : cases) {
        container_.ResizeTo(c.width);
        EXPECT_EQ(Of(a_), c.a) << c.width;
        EXPECT_EQ(Of(b_), c.b) << c.width;
    }
    // -1 keeps the width: nothing moves, the event still comes; a suppressed one is skipped once.
    container_.ResizeTo(240);
    resized_ = 0;
    container_.ResizeTo(-1);
    EXPECT_EQ(Of(b_), (Box{175, 0, 75, 30}));
    container_.SuppressResized = 1;
    container_.ResizeTo(200);
    EXPECT_EQ(container_.SuppressResized, 0);
    container_.ResizeTo(200);
    // One event comes from the -1 call and one from the last call.
    EXPECT_EQ(resized_, 2);
}

TEST_F(VirtualContainerTest, TheFrameIsKeptAroundTheBox) {
    PaintBox frame;
    ASSERT_TRUE(host_.Add(frame, 0, 0, 10, 10));
    container_.AddComponent(a_, u"");
    container_.AddComponent(b_, u"");
    container_.FrameControl = &frame;
    container_.FrameLeft = -4;
    container_.FrameTop = -12;
    container_.FrameRight = 4;
    container_.FrameBottom = 4;
    container_.CaptureDesignBox();
    // The offsets are added to the box's edges: left 10 - 4 = 6, width 160 + 4 + 4 = 168, height
    // 30 + 12 + 4 = 46.
    EXPECT_EQ(Of(frame), (Box{6, -12, 168, 46}));
    container_.ResizeTo(200);
    EXPECT_EQ(container_.BoundingBox.Width, 192) << "the width given is the frame's";
    EXPECT_EQ(Of(frame), (Box{6, -12, 200, 46}));
}

TEST(VirtualContainer, WithoutADesignWidthNothingIsScaled) {
    rg_VarnixXuNiRongQiLei container;
    container.ScaleComponents = 1;
    // No design box was captured, so there is no width to divide by, yet the box still takes the
    // new width.
    container.ResizeTo(100);
    EXPECT_EQ(container.BoundingBox.Width, 100);
}

}  // namespace
