#include "base/ui/Dpi.h"

#include <algorithm>
#include <atomic>

namespace {
std::atomic<double> g_factor{1.0};
}  // namespace

double DpiFactorForLogicalDpi(double logicalDpi) {
    return std::max(1.0, logicalDpi / 96.0);
}

double DpiFactor() {
    return g_factor.load();
}

void SetDpiFactor(double factor) {
    g_factor.store(std::max(1.0, factor));
}

int32_t ScaleDesignValue(int32_t value) {
    return static_cast<int32_t>(value * DpiFactor() + 0.5);
}
