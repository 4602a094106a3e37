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

void WaitWithMessagePump(int32_t milliseconds) {
    auto until =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds < 0 ? 0 : milliseconds);
    do {
        ProcessPendingMessages();
        auto left = until - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) break;
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(1)));
    } while (std::chrono::steady_clock::now() < until);
}
