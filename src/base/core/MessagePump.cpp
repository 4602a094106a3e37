#include "base/core/MessagePump.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace {
std::mutex g_pumpLock;
std::function<void()> g_pump;
std::thread::id g_pumpThread;
}  // namespace

std::function<void()> SetMessagePumpHook(std::function<void()> pump) {
    std::lock_guard<std::mutex> lock(g_pumpLock);
    auto old = std::move(g_pump);
    g_pump = std::move(pump);
    g_pumpThread = std::this_thread::get_id();
    return old;
}

void ProcessPendingMessages() {
    std::function<void()> pump;
    {
        std::lock_guard<std::mutex> lock(g_pumpLock);
        // Only the thread that owns the windows may pump them.
        if (!g_pump || g_pumpThread != std::this_thread::get_id()) return;
        pump = g_pump;
    }
    pump();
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
