#include "base/core/MessagePump.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "base/core/PlatformHooks.h"

void ProcessPendingMessages() {
    // Only the thread that owns the windows may pump them.
    if (!IsUiThread()) return;
    const auto hooks = CurrentPlatformHooks();
    if (hooks->pumpMessages) hooks->pumpMessages();
}

bool CanPumpMessages() {
    return IsUiThread() && CurrentPlatformHooks()->pumpMessages != nullptr;
}

int64_t WaitWithMessagePump(const BoolBox* cancel, int64_t milliseconds) {
    // A wait of no time, or one cancelled before it starts, ends without looking at the clock: a
    // second reading would count whatever time the thread spent off its core as waited.
    if (milliseconds <= 0 || (cancel && cancel->value)) return 0;
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    int64_t waited = 0;
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ProcessPendingMessages();
        // The reading that decides the end is the one returned.
        waited = int64_t(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    } while (waited < milliseconds && !(cancel && cancel->value));
    return waited;
}

bool WaitWithMessagePump(const std::atomic<int32_t>& stop, int64_t milliseconds) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(std::max<int64_t>(milliseconds, 0));
    while (stop.load() == 0) {
        const auto now = Clock::now();
        if (now >= end) return false;
        std::this_thread::sleep_for(std::min<Clock::duration>(end - now, std::chrono::milliseconds(10)));
        ProcessPendingMessages();
    }
    return true;
}

void WaitWithMessagePump(int32_t milliseconds) {
    ProcessPendingMessages();
    WaitWithMessagePump(nullptr, int64_t(milliseconds));
}

namespace {
int64_t NowNs() {
    return int64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                       .count());
}
}  // namespace

PumpBudget::PumpBudget(int32_t intervalMs) : intervalNs_(int64_t(intervalMs) * 1000000), lastNs_(NowNs()) {}

bool PumpBudget::Poll() {
    // Reading the clock costs more than most loop bodies: look at it every 64th call only.
    if ((++calls_ & 63u) != 0) return false;
    const int64_t now = NowNs();
    if (now - lastNs_ < intervalNs_) return false;
    ProcessPendingMessages();
    lastNs_ = NowNs();
    return true;
}
