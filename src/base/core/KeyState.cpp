/*
 * Looks up the platform hooks anew on each call, keeping no key state.
 */
#include "base/core/KeyState.h"

#include "base/core/PlatformHooks.h"

bool IsKeyDown(int32_t virtualKey) {
    const auto hooks = CurrentPlatformHooks();
    return hooks->isKeyDown && hooks->isKeyDown(virtualKey);
}
