#include "base/core/KeyState.h"

#include <mutex>

namespace {
std::mutex g_hookLock;
std::function<bool(int32_t)> g_keyState;
}  // namespace

bool IsKeyDown(int32_t virtualKey) {
    std::function<bool(int32_t)> hook;
    {
        std::lock_guard<std::mutex> lock(g_hookLock);
        hook = g_keyState;
    }
    return hook && hook(virtualKey);
}

void SetKeyStateHook(std::function<bool(int32_t)> hook) {
    std::lock_guard<std::mutex> lock(g_hookLock);
    g_keyState = std::move(hook);
}
