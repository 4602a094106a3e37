#include "base/core/MessagePump.h"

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

void WaitWithMessagePump(int32_t milliseconds) {
    ProcessPendingMessages();
    WaitWithMessagePump(nullptr, int64_t(milliseconds));
}
