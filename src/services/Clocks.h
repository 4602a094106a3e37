// Clocks, elapsed time and waits.
//
// A clock ticks on the event loop of the thread that started it. The core does not own an event loop:
// it asks for periodic timers through the platform hooks (startTimer, stopTimer), which the window
// layer provides with the toolkit's timers and tests provide with a fake loop. Ticks arrive while that
// thread handles messages; without the hooks no clock ticks.
#pragma once

#include <cstdint>

#include "base/core/Containers.h"
#include "base/core/Events.h"
#include "base/core/ObjectBase.h"

// A periodic tick event.
class rg_VarnixShiZhongLei : public Object<rg_VarnixShiZhongLei> {
  public:
    static constexpr bool kValueEquality = true;

    Text Note;            // kept with the clock; only copied, compared and streamed
    int32_t TimerId = 0;  // the running timer; 0 = none
    int32_t Interval = 0; // tick interval in ms; 0 = stopped
    EventBinding<rg_VarnixShiZhongLei&> TickEvent;

    rg_VarnixShiZhongLei() = default;
    // A copy names the same timer as its source and does not start one; stopping either stops it.
    rg_VarnixShiZhongLei(const rg_VarnixShiZhongLei& other) = default;
    // Assigning stops this clock's own timer first, so no timer is left pointing at it.
    rg_VarnixShiZhongLei& operator=(const rg_VarnixShiZhongLei& other);
    ~rg_VarnixShiZhongLei() override;

    // Starts, changes or (ms below 1) stops the ticks. The same interval again changes nothing.
    void SetInterval(int32_t milliseconds);
    bool IsRunning() const { return Interval != 0; }

    ZT_OBJECT(rg_Varnix_MingLingJi, rg_VarnixShiZhongLei, TimerId, Interval, Note)
};

// How many clocks have a running timer (the process-wide timer map's size).
int32_t RunningClockCount();
// Stops every running clock (each keeps no interval), while the timer hooks are still installed: the
// window layer's end calls it before the timers' home goes.
void StopAllClocks();

// Elapsed time measured in milliseconds of a monotonic clock.
class rg_VarnixShiJianCeLiangLei : public Object<rg_VarnixShiJianCeLiangLei> {
  public:
    int64_t StartTick = NowTick();  // ms of a monotonic clock

    void Restart() { StartTick = NowTick(); }
    // prefix + "用时 " + the duration since the start (or the last lap); the start becomes now. Laps
    // are never logged anywhere here: the no-log flag is kept for callers.
    Text Lap(const Text& prefix, bool noLog = true);

    static int64_t NowTick();

    ZT_OBJECT(rg_Varnix_MingLingJi, rg_VarnixShiJianCeLiangLei, StartTick)
};

// Seeds the calling thread's random generator from the local time and the thread's id.
void SeedRandomFromTime();
