// The message pump. Long operations of the core call ProcessPendingMessages() so the window layer
// stays responsive; the pump itself is one of the platform hooks (base/core/PlatformHooks.h), which
// the window layer installs at start-up and tests replace (or leave empty: then pumping does nothing).
//
// A wait on the UI thread keeps pumping: workers reach the UI thread by posted notices, and a UI
// thread that waits without pumping would never run the notice a worker may be waiting for.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>

#include "base/core/Containers.h"

// Runs the installed pump once (a no-op without a pump, or off the UI thread).
void ProcessPendingMessages();
// True when ProcessPendingMessages would pump: on the UI thread, with a pump installed.
bool CanPumpMessages();
// Waits `milliseconds` while the UI thread keeps handling messages (other threads just sleep), in
// steps of 10 ms, until the time is up or *cancel becomes true (nullptr: never). 0 or less, or a
// cancel already set, returns 0 at once without sleeping or pumping. Returns the milliseconds that
// passed.
int64_t WaitWithMessagePump(const BoolBox* cancel, int64_t milliseconds);
// Pumps once, then waits as above: a short poll for code that waits on a flag.
void WaitWithMessagePump(int32_t milliseconds);

// Thrown out of the work on one article when a stop of the run cut one of its waits short (a web
// check, a pause, a hand-off): the article is unfinished, and its result must not be used.
struct RunStopped : std::exception {
    const char* what() const noexcept override { return "stopped"; }
};
// Waits as above until *stop is non-zero (the stop of a run, set on this thread while messages are
// pumped or on another); true when the wait was stopped.
bool WaitWithMessagePump(const std::atomic<int32_t>& stop, int64_t milliseconds);

// Pumping on a time budget for long loops on the UI thread: Poll() is cheap enough to call once per
// item and pumps only when `intervalMs` have passed since the last pump, so a loop over millions of
// items stays responsive without spending its time in the pump.
class PumpBudget {
  public:
    explicit PumpBudget(int32_t intervalMs = 50);
    // Pumps when due; true when it pumped.
    bool Poll();

  private:
    int64_t intervalNs_;
    int64_t lastNs_;
    uint32_t calls_ = 0;
};
