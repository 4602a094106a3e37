/*
 * Turns 96-dpi design sizes into pixels with one factor, read from the platform hooks on each
 * call.
 */
#include "base/ui/Dpi.h"

#include <algorithm>

#include "base/core/PlatformHooks.h"

double DpiFactorForLogicalDpi(double logicalDpi) {
    return std::max(1.0, logicalDpi / 96.0);
}

double DpiFactor() {
    return std::max(1.0, CurrentPlatformHooks()->dpiFactor);
}

int32_t ScaleDesignValue(int32_t value) {
    return static_cast<int32_t>(value * DpiFactor() + 0.5);
}
