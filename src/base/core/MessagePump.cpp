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
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto elapsed = [&] {
        return int64_t(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    };
    if (elapsed() >= milliseconds) return elapsed();
    while (!(cancel && cancel->value)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ProcessPendingMessages();
        if (elapsed() >= milliseconds) break;
    }
    return elapsed();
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
