/*
 * Drives a scroll bar in a host window by calling its mouse, wheel and timer methods directly, and
 * checks the thumb's geometry and the order of the reported events. Positions count from 1 to
 * Maximum. A new position is stored at once; the draw that follows clamps it, places the thumb and
 * reports the position if it differs from the last one reported. Requests made during a draw wait
 * in a queue. A drag is followed by the timer tick, which reads the pointer, so the tests change
 * the fake pointer first and then call the tick.
 */
#include "controls/ScrollBar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMetaObject>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ControlHost.h"
#include "support/ScopedDpi.h"

namespace {

using Seen = std::vector<std::string>;

// Writes the bar's events down as text, so that one comparison covers both which events came and
// in what order. The bound handlers hold the address of this object, so it must not be moved after
// Bind.
struct BarEvents {
    EventTargetRef receiver;
    Seen seen;
    void Bind(rg_VarnixGunDongTiao1& bar) {
        // The comma expression logs the event and then gives 0 as the handler's answer.
        bar.PositionChanged.Bind(receiver, [this](rg_VarnixGunDongTiao1&, int32_t p) {
            return seen.push_back("position " + std::to_string(p)), 0;
        });
        bar.Pressed.Bind(receiver, [this](rg_VarnixGunDongTiao1&, int32_t, int32_t, int32_t) {
            return seen.push_back("pressed"), 0;
        });
        bar.Released.Bind(receiver, [this](rg_VarnixGunDongTiao1&, int32_t, int32_t, int32_t) {
            return seen.push_back("released"), 0;
        });
        bar.DragEnded.Bind(receiver,
                           [this](rg_VarnixGunDongTiao1&) { return seen.push_back("drag ended"), 0; });
    }
    // Hands over the list and leaves an empty one, so that a check sees just the events since the
    // previous Take.
    Seen Take() { return std::exchange(seen, {}); }
};

class ScrollBarTest : public ::testing::Test {
  protected:
    ControlHost host_{600, 400};
};

TEST_F(ScrollBarTest, ThumbArithmetic) {
    // Without a row total the thumb gives up 5 pixels a position: for 10 positions it is 264 - 10
    // x 5 = 214 long. The 50 pixels left over are shared by the 9 steps between positions, so the
    // unit is 50 / 9, and the last position starts at 17 + 1 + 50 = 68.
    const struct {
        double factor;
        int32_t orientation, length, thickness, maximum, total, position;
        int32_t thumbLength;
        double unit;
        int32_t thumbStart;
    } cases[] = {
        // T = 300 - 34 - 2 = 264; 264 - 100 x 5 is below the box size, so the thumb is 17 long.
        {1.0, 0, 300, 17, 100, 0, 1, 17, 247.0 / 99, 18},
        {1.0, 0, 300, 17, 100, 0, 50, 17, 247.0 / 99, 140},  // round(49 x 2.4949) = 122
        {1.0, 0, 300, 17, 100, 0, 100, 17, 247.0 / 99, 265},
        // 50 rows, 10 visible: trunc(264 / 50 x 9) = 47; the last position ends at the second box.
        {1.0, 0, 300, 17, 41, 50, 41, 47, 217.0 / 40, 235},
        {1.0, 0, 300, 17, 10, 0, 10, 214, 50.0 / 9, 68},
        {1.5, 0, 300, 17, 10, 0, 1, 194, 70.0 / 9, 18},  // 7 pixels a position at 144 dpi
        {1.0, 1, 200, 17, 20, 0, 20, 64, 100.0 / 19, 118},
        {1.0, 0, 300, 17, 1, 0, 1, 264, 0, 18},   // one position: the thumb fills the track
        {1.0, 0, 300, 17, 1, 50, 1, 264, 0, 18},  // also with more rows than that
    };
    for (const auto& c : cases) {
        ScopedDpiFactor dpi(c.factor);
        rg_VarnixGunDongTiao1 bar;
        // These fields are set before the bar joins the host, so that its first draw already uses
        // them.
        bar.Orientation = c.orientation;
        bar.Maximum = c.maximum;
        bar.TotalCount = c.total;
        const bool vertical = c.orientation != 0;
        ASSERT_TRUE(
            host_.Add(bar, 0, 0, vertical ? c.thickness : c.length, vertical ? c.length : c.thickness));
        EXPECT_EQ(bar.BarLength, c.length);
        EXPECT_EQ(bar.BoxSize, c.thickness);
        bar.SetPosition(c.position);
        EXPECT_EQ(bar.ThumbLength, c.thumbLength) << c.maximum << "/" << c.total;
        // The unit keeps its fraction; rounding it would add up over many positions. Just the
        // thumb's start is rounded: 17 + 1 + 122 = 140 for position 50.
        EXPECT_NEAR(bar.UnitLength, c.unit, 1e-9) << c.maximum << "/" << c.total;
        EXPECT_EQ(bar.ThumbStart, c.thumbStart) << c.maximum << "/" << c.total << " at " << c.position;
        EXPECT_EQ(bar.Position, c.position);
    }
}

TEST_F(ScrollBarTest, PositionsOutsideTheRangeAreClampedAndReported) {
    rg_VarnixGunDongTiao1 bar;
    BarEvents events;
    events.Bind(bar);
    ASSERT_TRUE(host_.Add(bar, 0, 0, 300, 17));
    EXPECT_EQ(events.Take(), Seen{"position 1"}) << "the first draw reports 1";
    EXPECT_EQ(bar.DrawingBox.Window()->toolTip().toStdString(),
              "单击空白处可以定位该位置，右击方框可以定位到开头或末尾");
    bar.SetPosition(bar.Maximum + 5);
    EXPECT_EQ(bar.Position, 100);
    bar.SetPosition(0);
    EXPECT_EQ(bar.Position, 1);
    // Positive notches move towards the first position, so this asks for 1 - 3 = -2. The draw
    // clamps it to 1, which was already reported, and no third event appears.
    bar.OnWheel(3);  // past the first position
    EXPECT_EQ(bar.Position, 1);
    EXPECT_EQ(events.Take(), (Seen{"position 100", "position 1"}));
    bar.OnWheel(-2);
    EXPECT_EQ(events.Take(), Seen{"position 3"}) << "the wheel moves by its notches";
}

TEST_F(ScrollBarTest, ClicksOnBoxesAndTrack) {
    rg_VarnixGunDongTiao1 bar;
    BarEvents events;
    events.Bind(bar);
    // Takes the place of the real mouse, whose buttons the timer tick reads to learn whether the
    // press is over.
    FakePointer pointer;
    ASSERT_TRUE(host_.Add(bar, 0, 0, 300, 17));
    events.Take();
    // At position 1 the first box sets 0, which the draw turns back into 1: nothing new to report.
    bar.OnLeftButtonDown(5, 8, 0);
    EXPECT_EQ(events.Take(), Seen{"pressed"});
    EXPECT_EQ(bar.PressedPart, rg_VarnixGunDongTiao1::kFirstBox);
    bar.OnTimerTick();  // released
    EXPECT_EQ(bar.PressedPart, rg_VarnixGunDongTiao1::kNone);
    // An interval of 0 means that the timer is stopped, so an idle bar does not keep ticking.
    EXPECT_EQ(bar.PressTimer.TimerInterval(), 0);

    // The second box covers 283 to 299. The step to position 2 is drawn and reported before the
    // press is.
    bar.OnLeftButtonDown(290, 8, 0);
    EXPECT_EQ(events.Take(), (Seen{"position 2", "pressed"}));
    // The track after the thumb: ceil((150 - 17 - 17 - 1) / 2.4949) = ceil(46.09) = 47.
    bar.OnLeftButtonDown(150, 8, 0);
    EXPECT_EQ(events.Take(), (Seen{"position 47", "pressed"}));
    // Before the thumb: ceil((30 - 17 - 1) / 2.4949) = 5.
    bar.OnLeftButtonDown(30, 8, 0);
    // The click at 150 has to come before this one: at position 2 the thumb covers 20 to 36, and x
    // = 30 would have pressed it instead of the track. At position 47 it starts at 133.
    EXPECT_EQ(events.Take(), (Seen{"position 5", "pressed"}));
    // A right click on a box jumps to that end of the range and reports no press.
    bar.OnRightButtonDown(295, 8);
    EXPECT_EQ(bar.Position, 100);
    bar.OnRightButtonUp();
    bar.OnRightButtonDown(2, 8);
    EXPECT_EQ(bar.Position, 1);
    EXPECT_EQ(events.Take(), (Seen{"position 100", "position 1"}));
}

TEST_F(ScrollBarTest, DraggingTheThumbMovesByWholeUnitsRoundedUp) {
    rg_VarnixGunDongTiao1 bar;
    BarEvents events;
    events.Bind(bar);
    FakePointer pointer;
    ASSERT_TRUE(host_.Add(bar, 0, 0, 300, 17));
    bar.SetPosition(10);
    events.Take();
    // Taken at position 10, which every round of the loop restores, so the point is on the thumb
    // each time.
    const int32_t onThumb = bar.ThumbStart + 5;
    const int32_t step = int32_t(std::lround(3.5 * bar.UnitLength));  // 9 pixels
    // The 9 pixels are 9 / 2.4949 = 3.6 units, rounded away from the start in both directions: 10
    // becomes 14 or 6.
    for (int direction : {1, -1}) {
        bar.SetPosition(10);
        events.Take();
        // The cursor has to be set before the press, which takes it as the start of the drag. It
        // need not match the x given to the press, since the distance moved is what counts.
        pointer.cursor = {1000, 500};
        pointer.buttons = kMouseLeft;
        bar.OnLeftButtonDown(onThumb, 8, 0);
        EXPECT_EQ(bar.PressedPart, rg_VarnixGunDongTiao1::kThumb);
        EXPECT_EQ(bar.PressTimer.TimerInterval(), 30);
        pointer.cursor.x = 1000 + direction * step;
        bar.OnTimerTick();
        EXPECT_EQ(bar.Position, 10 + direction * 4) << "3.5 units move by 4";
        EXPECT_EQ(bar.DragTarget, bar.Position);
        // Letting go raises no event by itself; the next tick notices it and reports the end of
        // the drag.
        pointer.buttons = 0;
        bar.OnTimerTick();
        EXPECT_EQ(events.Take(),
                  (Seen{"pressed", "position " + std::to_string(10 + direction * 4), "drag ended"}));
        EXPECT_EQ(bar.DragFlag, 0);
    }
    // A press on the thumb and a release without moving: pressed, drag ended, the position stays.
    pointer.buttons = kMouseLeft;
    bar.OnLeftButtonDown(bar.ThumbStart + 1, 8, 0);
    pointer.buttons = 0;
    bar.OnTimerTick();
    EXPECT_EQ(events.Take(), (Seen{"pressed", "drag ended"}));
}

TEST_F(ScrollBarTest, RedrawDisabledDrawsAndReportsNothing) {
    rg_VarnixGunDongTiao1 bar;
    BarEvents events;
    events.Bind(bar);
    ASSERT_TRUE(host_.Add(bar, 0, 0, 300, 17));
    events.Take();
    const int64_t drawn = bar.DrawCount();
    bar.RedrawEnabled = 0;
    bar.SetPosition(50);
    bar.SetMaximum(30);
    bar.SetTotalCount(80);
    bar.OnWheel(1);
    EXPECT_EQ(bar.DrawCount(), drawn);
    EXPECT_EQ(events.Take(), Seen{});
    bar.RedrawEnabled = 1;
    // Setting the field back draws nothing, so a redraw is asked for. The position stored
    // meanwhile is above the new maximum of 30, and this draw brings it down and reports it once.
    bar.Redraw(0, 0);
    EXPECT_EQ(events.Take(), Seen{"position 30"});
}

TEST_F(ScrollBarTest, RequestsMadeWhileDrawingWaitAndIdenticalOnesCollapse) {
    rg_VarnixGunDongTiao1 bar;
    ASSERT_TRUE(host_.Add(bar, 0, 0, 300, 17));
    Seen seen;
    EventTargetRef receiver;
    bar.PositionChanged.Bind(receiver, [&](rg_VarnixGunDongTiao1& b, int32_t p) {
        seen.push_back("position " + std::to_string(p));
        if (p == 5) {
            // Three identical requests while the first one is drawn, and one different one.
            b.SetPosition(6);
            b.SetPosition(6);
            b.Redraw(rg_VarnixGunDongTiao1::kFirstBox, 1);
            b.SetPosition(6);
            // The field changes at once while the draw waits, which is why "handler done" comes
            // before "position 6" in the list.
            EXPECT_EQ(b.Position, 6) << "stored at once";
            seen.push_back("handler done");
        }
        return 0;
    });
    const int64_t drawn = bar.DrawCount();
    bar.SetPosition(5);
    EXPECT_EQ(seen, (Seen{"position 5", "handler done", "position 6"}));
    // The redraw of the box differs from the position requests, so it is kept as a draw of its
    // own, but it reports nothing because the position is still 6.
    EXPECT_EQ(bar.DrawCount() - drawn, 3) << "5, then one of the three identical requests, then the box";
    EXPECT_TRUE(bar.RedrawQueue.empty());
}

// A handler that the bar's own message pump runs, or that its position report runs, destroys the bar:
// the request ends without touching it (the sanitizer builds catch any use of the freed bar).
TEST_F(ScrollBarTest, DestroyedWhileItPumpsOrReports) {
    auto bar = std::make_unique<rg_VarnixGunDongTiao1>();
    ASSERT_TRUE(host_.Add(*bar, 0, 0, 300, 17));
    // The queued call runs when events are next processed, which happens inside SetPosition below.
    QMetaObject::invokeMethod(qApp, [&bar] { bar.reset(); }, Qt::QueuedConnection);
    // The call goes through a plain pointer because the owning pointer becomes null while the call
    // is still running.
    rg_VarnixGunDongTiao1* raw = bar.get();
    raw->SetPosition(4);
    // A null pointer proves that the handler ran during SetPosition and not after it.
    EXPECT_EQ(bar, nullptr);

    bar = std::make_unique<rg_VarnixGunDongTiao1>();
    ASSERT_TRUE(host_.Add(*bar, 0, 20, 300, 17));
    EventTargetRef receiver;
    bar->PositionChanged.Bind(receiver, [&bar](rg_VarnixGunDongTiao1&, int32_t p) {
        if (p == 3) bar.reset();
        return 0;
    });
    raw = bar.get();
    // This time the bar is destroyed from inside its own position report.
    raw->SetPosition(3, false);
    EXPECT_EQ(bar, nullptr);
}

}  // namespace
