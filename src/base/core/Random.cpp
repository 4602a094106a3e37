/*
 * Steps a per-thread 32-bit state and builds ranged numbers from its 15-bit outputs; no lock is
 * needed.
 */
#include "base/core/Random.h"

#include <chrono>
#include <functional>
#include <thread>
#include <utility>

namespace {
struct Generator {
    uint32_t state;
    Generator() {
        auto t = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
        auto id = uint64_t(std::hash<std::thread::id>()(std::this_thread::get_id()));
        state = uint32_t(t ^ (t >> 32) ^ id ^ (id >> 32));
    }
};
thread_local Generator g_gen;
}  // namespace

int32_t Random15() {
    // Unsigned arithmetic wraps modulo 2^32. Seed 1 gives state 2745024, whose upper bits return
    // 41.
    g_gen.state = g_gen.state * 214013u + 2531011u;
    return int32_t((g_gen.state >> 16) & 0x7FFF);
}

int32_t RandomInRange(int32_t low, int32_t high) {
    if (low > high) std::swap(low, high);
    // Widening first avoids overflow: the full int32_t range gives a span of 2^32.
    uint64_t span = uint64_t(int64_t(high) - int64_t(low)) + 1;
    // One draw covers spans up to 32768; larger ones join three into 45 bits.
    uint64_t r = span <= 0x8000
                     ? uint64_t(Random15())
                     : (uint64_t(Random15()) << 30) | (uint64_t(Random15()) << 15) | uint64_t(Random15());
    return int32_t(int64_t(low) + int64_t(r % span));
}

void SeedRandomForTests(uint32_t seed) {
    g_gen.state = seed;
}
