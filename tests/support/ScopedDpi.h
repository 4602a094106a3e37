// A DPI factor for the life of one test scope; the window layer's other hooks stay in force.
#pragma once

#include "base/core/PlatformHooks.h"

class ScopedDpiFactor {
  public:
    explicit ScopedDpiFactor(double factor) : hooks_([factor](PlatformHooks& h) { h.dpiFactor = factor; }) {}

  private:
    ScopedPlatformHooks hooks_;
};
