#include "services/Clocks.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "base/core/MessagePump.h"
#include "base/core/PlatformHooks.h"
#include "support/EventWait.h"
#include "text/NumberText.h"

namespace {

// A fake event loop: timers fire when the test advances its time.
struct FakeLoop {
    struct Timer {
        int32_t interval;
        int64_t due;
        std::function<void(int64_t)> tick;
    };
    std::map<int64_t, Timer> timers;
    int64_t now = 0, nextId = 100;
    ScopedPlatformHooks hooks{[this](PlatformHooks& h) {
        h.startTimer = [this](int32_t ms, std::function<void(int64_t)> tick) {
            timers[nextId] = {ms, now + ms, std::move(tick)};
            return nextId++;
        };
        h.stopTimer = [this](int64_t id) { timers.erase(id); };
    }};

    void Advance(int64_t ms) {
        const int64_t end = now + ms;
        for (;;) {
            auto next = timers.end();
            for (auto it = timers.begin(); it != timers.end(); ++it)
                if (it->second.due <= end && (next == timers.end() || it->second.due < next->second.due)) next = it;
            if (next == timers.end()) break;
            now = next->second.due;
            next->second.due += next->second.interval;
            auto tick = next->second.tick;
            tick(next->first);
        }
        now = end;
    }
};

struct TickCounter {
    EventTargetRef ref;
    int ticks = 0;
    void Attach(rg_VarnixShiZhongLei& c) {
        c.TickEvent.Bind(ref, [this](rg_VarnixShiZhongLei&) { return ++ticks, 0; });
    }
};

}  // namespace

TEST(Clock, StartsChangesAndStops) {
    FakeLoop loop;
    rg_VarnixShiZhongLei clock;
    TickCounter counter;
    counter.Attach(clock);

    clock.SetInterval(50);
    const int32_t first = clock.TimerId;
    EXPECT_NE(first, 0);
    loop.Advance(200);
    EXPECT_EQ(counter.ticks, 4);
    clock.SetInterval(50);  // the same interval: nothing restarts
    EXPECT_EQ(clock.TimerId, first);

    clock.SetInterval(100);  // the old timer goes before the new one starts
    EXPECT_NE(clock.TimerId, first);
    EXPECT_EQ(loop.timers.size(), 1u);
    EXPECT_EQ(RunningClockCount(), 1);
    loop.Advance(200);
    EXPECT_EQ(counter.ticks, 6);

    clock.SetInterval(0);
    EXPECT_EQ(clock.TimerId, 0);
    EXPECT_EQ(RunningClockCount(), 0);
    loop.Advance(500);
    EXPECT_EQ(counter.ticks, 6);
}

TEST(Clock, DestroyedWhileTickingLeavesNothingBehind) {
    FakeLoop loop;
    std::function<void(int64_t)> queuedTick;
    int64_t queuedId = 0;
    {
        auto clock = std::make_unique<rg_VarnixShiZhongLei>();
        TickCounter counter;
        counter.Attach(*clock);
        clock->SetInterval(10);
        queuedId = clock->TimerId;
        queuedTick = loop.timers.begin()->second.tick;
        // A handler that destroys its own clock.
        EventTargetRef ref;
        clock->TickEvent.Bind(ref, [&](rg_VarnixShiZhongLei&) { return clock.reset(), 0; });
        loop.Advance(10);
        EXPECT_EQ(clock, nullptr);
    }
    EXPECT_EQ(RunningClockCount(), 0);
    EXPECT_TRUE(loop.timers.empty());
    queuedTick(queuedId);  // a tick already queued for the dead timer is ignored

    // Reset and assignment of a running clock stop its timer, so none is left pointing at it.
    rg_VarnixShiZhongLei a, b;
    a.SetInterval(20);
    a.ResetToDefaults();
    EXPECT_EQ(RunningClockCount(), 0);
    a.SetInterval(20);
    a = b;
    EXPECT_EQ(RunningClockCount(), 0);
    EXPECT_TRUE(loop.timers.empty());

    // A copy names the same timer; stopping either stops it.
    a.SetInterval(30);
    rg_VarnixShiZhongLei copy(a);
    EXPECT_EQ(copy.TimerId, a.TimerId);
    EXPECT_TRUE(copy.Equals(a));
    copy.SetInterval(0);
    EXPECT_TRUE(loop.timers.empty());
}

TEST(Clock, WithoutAnEventLoopItNeverTicks) {
    ScopedPlatformHooks noLoop(PlatformHooks{});
    rg_VarnixShiZhongLei clock;
    clock.SetInterval(50);
    EXPECT_EQ(clock.TimerId, 0);
    EXPECT_EQ(clock.Interval, 50);
    EXPECT_EQ(RunningClockCount(), 0);
}

TEST(ElapsedTime, LapsMeasureFromTheLastLap) {
    rg_VarnixShiJianCeLiangLei m;
    // The lap is "用时 " and the duration text of some milliseconds between the clock's readings taken
    // around it: whatever time the thread spends off its core, the lap lies within those.
    auto within = [](const Text& lap, const Text& prefix, int64_t from, int64_t to) {
        for (int64_t ms = from; ms <= to; ++ms)
            if (lap == prefix + FormatDurationText(ms)) return true;
        return false;
    };
    const int64_t start = rg_VarnixShiJianCeLiangLei::NowTick() - 1234;
    m.StartTick = start;
    const int64_t before = rg_VarnixShiJianCeLiangLei::NowTick();
    const Text lap = m.Lap(u"");
    const int64_t after = rg_VarnixShiJianCeLiangLei::NowTick();
    EXPECT_TRUE(within(lap, u"用时 ", before - start, after - start)) << ToUtf8(lap);
    // The second lap is measured from the first, not from the start (which lies 1234 ms further back).
    const Text second = m.Lap(u"总");
    const int64_t last = rg_VarnixShiJianCeLiangLei::NowTick();
    EXPECT_TRUE(within(second, u"总用时 ", 0, last - before)) << ToUtf8(second);
    rg_VarnixShiJianCeLiangLei other;
    EXPECT_FALSE(m.Equals(other));
    EXPECT_TRUE(m.Equals(m));
}

TEST(Wait, EndsAtOnceEarlyOrAfterPumping) {
    int pumps = 0;
    BoolBox cancel{true};
    ScopedPlatformHooks hooks([&](PlatformHooks& h) {
        h.pumpMessages = [&] {
            if (++pumps == 3) cancel.value = true;
        };
    });
    // No time to wait, or a wait cancelled before it starts: nothing passes, whatever the clock says.
    EXPECT_EQ(WaitWithMessagePump(nullptr, 0), 0);
    EXPECT_EQ(WaitWithMessagePump(nullptr, -5), 0);
    EXPECT_EQ(WaitWithMessagePump(&cancel, 500), 0);
    EXPECT_EQ(pumps, 0);

    // A handler run by the pump asks the wait to end early: after three steps of 10 ms, long before
    // the wait's own end.
    cancel.value = false;
    const int64_t waited = WaitWithMessagePump(&cancel, kEventWaitMs);
    EXPECT_GE(waited, 30);
    EXPECT_LT(waited, kEventWaitMs);
    EXPECT_EQ(pumps, 3);

    // On a worker the wait only sleeps: the pump belongs to the UI thread.
    pumps = 0;
    std::thread([] { EXPECT_GE(WaitWithMessagePump(nullptr, 30), 30); }).join();
    EXPECT_EQ(pumps, 0);
}
