// Key state: whether a key is held down now. The answer is the window layer's isKeyDown platform
// hook (base/core/PlatformHooks.h), installed beside the message pump; without it no key is down.
#pragma once

#include <cstdint>

// Virtual-key codes the program asks about.
constexpr int32_t kKeyShift = 0x10;
constexpr int32_t kKeyControl = 0x11;
constexpr int32_t kKeyAlt = 0x12;
// True when the key is down now.
bool IsKeyDown(int32_t virtualKey);
