/*
 * Drives a hover tracker by hand through control changes, cursor moves and clock ticks. The
 * fixture puts two adjoining 100 x 40 controls in one host and binds both events to a recorder,
 * which turns each event into a line of text. A test sets the fake cursor first, then calls
 * TrackMouseEnter or OnClockTick, and reads the recorded events with Take.
 */
#include "controls/HoverSource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlHost.h"
#include "base/ui/PaintBox.h"

namespace {

using Seen = std::vector<std::string>;

class HoverSourceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        first_.Name = u"first";
        second_.Name = u"second";
        ASSERT_TRUE(host_.Add(first_, 10, 10, 100, 40));
        ASSERT_TRUE(host_.Add(second_, 110, 10, 100, 40));
        auto note = [this](const char* what) {
            return [this, what](rg_VarnixYiRuYiChuShiJianLei&, Control& c, Control& same, int32_t value) {
                // An event with unequal control arguments or a non-zero value gets a suffix, so
                // plain texts such as "entered first" check the arguments too.
                seen_.push_back(std::string(what) + " " + ToUtf8(c.Name) +
                                (&c == &same ? "" : " (not twice)") + (value == 0 ? "" : " (value)"));
                return 0;
            };
        };
        source_.Entered.Bind(receiver_, note("entered"));
        source_.Left.Bind(receiver_, note("left"));
    }
    Seen Take() { return std::exchange(seen_, {}); }

    ControlHost host_;
    PaintBox first_, second_;
    FakePointer pointer_;
    rg_VarnixYiRuYiChuShiJianLei source_;
    EventTargetRef receiver_;
    Seen seen_;
};

TEST_F(HoverSourceTest, MovingToTheNextControlRaisesLeftThenEnteredInOneCall) {
    pointer_.cursor = {100, 100};
    EXPECT_EQ(source_.TrackMouseEnter(first_, 90, 20), 1);
    EXPECT_EQ(Take(), Seen{"entered first"});
    EXPECT_EQ(source_.Clock.Interval, 50);
    pointer_.cursor = {105, 100};
    EXPECT_EQ(source_.TrackMouseEnter(first_, 95, 20), 0) << "the same control changes nothing";
    // X stays at 90 although the second call passed 95: a repeat over an unmoved control keeps the
    // first reference.
    EXPECT_EQ(source_.X, 90);
    pointer_.cursor = {111, 100};
    EXPECT_EQ(source_.TrackMouseEnter(second_, 1, 20), 1);
    EXPECT_EQ(Take(), (Seen{"left first", "entered second"}));
    EXPECT_EQ(source_.Tracked, &second_);
    EXPECT_EQ(source_.Clock.Interval, 50) << "the clock keeps running";
}

TEST_F(HoverSourceTest, TheClockFindsTheCursorOutsideFromItsMovement) {
    pointer_.cursor = {500, 500};
    source_.TrackMouseEnter(first_, 10, 10);
    Take();
    // Inside while 0 <= 10 + dx <= 99 and 0 <= 10 + dy <= 39.
    for (ScreenPoint inside : {ScreenPoint{589, 529}, ScreenPoint{490, 490}}) {
        pointer_.cursor = inside;
        source_.OnClockTick();
    }
    EXPECT_EQ(Take(), Seen{});
    // One step past the right edge: 10 + (590 - 500) = 100, while 589 above gave 99, the last
    // column inside.
    pointer_.cursor = {590, 500};
    source_.OnClockTick();
    EXPECT_EQ(Take(), Seen{"left first"});
    EXPECT_EQ(source_.Tracked, nullptr);
    EXPECT_EQ(source_.Tracking, 0);
    EXPECT_EQ(source_.Clock.Interval, 0);
    // The next move over the same control starts again.
    EXPECT_EQ(source_.TrackMouseEnter(first_, 5, 5), 1);
    EXPECT_EQ(Take(), Seen{"entered first"});
    // Extra width makes room beyond the window.
    source_.ExtraWidth = 20;
    pointer_.cursor = {500 + 110, 500};
    source_.OnClockTick();
    EXPECT_EQ(Take(), Seen{});
}

TEST_F(HoverSourceTest, AControlThatMovedRefreshesTheReference) {
    pointer_.cursor = {500, 500};
    source_.TrackMouseEnter(first_, 10, 10);
    first_.ControlMove(20, 10);
    pointer_.cursor = {400, 400};
    // The control's left edge went from 10 to 20, so this call takes a new position and cursor
    // reference, yet returns 0 because the control is the same.
    EXPECT_EQ(source_.TrackMouseEnter(first_, 50, 30), 0);
    EXPECT_EQ(source_.ControlLeft, 20);
    EXPECT_EQ(source_.X, 50);
    EXPECT_EQ(source_.CursorX, 400);
}

TEST_F(HoverSourceTest, AControlWithoutAWindowIsLeftAtTheFirstTick) {
    PaintBox loose;
    loose.Name = u"loose";
    // loose is never added to the host, so the tick leaves it although the cursor has not moved.
    source_.TrackMouseEnter(loose, 0, 0);
    source_.OnClockTick();
    EXPECT_EQ(Take(), (Seen{"entered loose", "left loose"}));
}

}  // namespace
