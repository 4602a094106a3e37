// The DPI factor: windows are designed in 96-dpi units and scaled by it. Qt's own high-DPI
// scaling is off, so the factor is the only scaling.
#pragma once

#include <cstdint>

// max(1, logical dpi / 96).
double DpiFactorForLogicalDpi(double logicalDpi);

// The factor in force: the dpiFactor platform hook, which the window layer sets at start-up from the
// primary screen (1.0 until then); tests set their own with ScopedPlatformHooks.
double DpiFactor();

// A design value in 96-dpi units to pixels: value x factor + 0.5, truncated.
int32_t ScaleDesignValue(int32_t value);
