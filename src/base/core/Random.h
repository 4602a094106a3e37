// Random numbers: a per-thread 15-bit generator (values 0..32767) in the manner of the C runtime's
// rand(), seeded per thread from the clock and the thread id. Tests seed it for repeatable runs.
#pragma once

#include <cstdint>

// The next 15-bit value of this thread's generator.
int32_t Random15();
// A random int between inclusive bounds (bounds in either order).
int32_t RandomInRange(int32_t low, int32_t high);
// Seeds this thread's generator.
void SeedRandomForTests(uint32_t seed);
