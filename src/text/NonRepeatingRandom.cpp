#include "text/NonRepeatingRandom.h"

#include <utility>

#include "text/NumberText.h"

int32_t rg_VarnixSuiJiShuBuChongFuLei::Next(int32_t min, int32_t max) {
    if (max < min) return min;
    const int64_t width = int64_t(max) - min;
    const int64_t next = int64_t(LastIndex) + 1;
    // LastIndex is a public field: a value below -1 starts a new cycle instead of reading before
    // the pool.
    if (Pool.empty() || next < 0 || next > width || next > int64_t(Pool.size()) - 1) {
        const int64_t count = width + 1;
        Pool.resize(size_t(count));
        for (int64_t i = 0; i < count; ++i) Pool[size_t(i)] = int32_t(min + i);
        // Every position swaps with one drawn from the whole range (not only the unvisited ones).
        for (int64_t i = 0; i < count; ++i) {
            const int64_t j = RandomIntUpTo(int32_t(width));
            if (j != i) std::swap(Pool[size_t(i)], Pool[size_t(j)]);
        }
        LastIndex = -1;
    }
    ++LastIndex;
    return Pool[size_t(LastIndex)];
}

void rg_VarnixSuiJiShuBuChongFuLei::Reset() {
    Pool.clear();
    Pool.shrink_to_fit();
}
