// How long a test waits for something that is bound to happen (a window shown, a worker's notice, a
// timer's tick, a thread that gets ahead) before it takes it as never coming. The bound only keeps a
// fault from hanging the suite: it lies far beyond what the busiest machine takes, so a test waits for
// the event it needs and never fails for the time it took.
#pragma once

#include <chrono>
#include <thread>

inline constexpr std::chrono::seconds kEventWait{120};
inline constexpr int kEventWaitMs = int(std::chrono::milliseconds(kEventWait).count());

// Waits on this thread, without handling its messages, until condition() holds; false when it still
// does not after kEventWait.
template <class Condition>
bool WaitUntil(Condition condition) {
    const auto until = std::chrono::steady_clock::now() + kEventWait;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}
