// Key state: whether a key is held down now. The window layer installs the answer beside the
// message pump; without it no key is down.
#pragma once

#include <cstdint>
#include <functional>

// Virtual-key codes the program asks about.
constexpr int32_t kKeyShift = 0x10;
constexpr int32_t kKeyControl = 0x11;
constexpr int32_t kKeyAlt = 0x12;
// True when the key is down now.
bool IsKeyDown(int32_t virtualKey);
void SetKeyStateHook(std::function<bool(int32_t virtualKey)> hook);
