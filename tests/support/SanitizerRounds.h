// The long randomised tests run a quarter of their rounds under the sanitizers, which make every
// check several times slower: each round checks the same things, so fewer rounds still cover every
// kind of case, only fewer random draws of each.
#pragma once

#include <algorithm>

#include "base/core/LargeBuffer.h"  // ZT_SANITIZER_ALLOCATOR

#ifdef ZT_SANITIZER_ALLOCATOR
inline constexpr int kSanitizerRoundDivisor = 4;
#else
inline constexpr int kSanitizerRoundDivisor = 1;
#endif

constexpr int RoundsUnderSanitizers(int rounds) {
    return std::max(1, rounds / kSanitizerRoundDivisor);
}
