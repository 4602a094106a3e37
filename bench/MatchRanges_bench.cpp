// ResolveMatchRanges over 100,000 ranges, against the plain shell-sort steps in the same run.
#include <benchmark/benchmark.h>

#include <random>

#include "text/MatchRanges.h"

namespace {

constexpr int32_t kRanges = 100000;
// The shell sort's halving gaps stay even down to 1 for a power of two, its worst case.
constexpr int32_t kAdverseRanges = 131072;

struct Input {
    IntArray starts, lengths, tags;
};

// 0: random hits over a 1 MB text; 1: hits of 500 keywords, each keyword's hits ascending (the way
// the toolkit collects them); 2: two ascending sequences interleaved, with 131,072 ranges.
// The tag names the word, so equal ranges carry equal tags, as real hits do.
Input MakeInput(int kind) {
    std::mt19937 rng(5);
    Input in;
    const int32_t n = kind == 2 ? kAdverseRanges : kRanges;
    for (int32_t i = 0; i < n; ++i) {
        int32_t start;
        if (kind == 0) {
            start = int32_t(rng() % 1000000);
        } else if (kind == 1) {
            const int32_t perKeyword = kRanges / 500;
            start = (i % perKeyword) * 5000 + int32_t(rng() % 5000);
        } else {
            start = (i % 2 == 0) ? n + i : i;
        }
        const int32_t length = 1 + int32_t(rng() % 8);
        in.starts.push_back(start);
        in.lengths.push_back(length);
        in.tags.push_back(start * 8 + length);
    }
    return in;
}

using ResolveFunction = void (*)(IntArray&, IntArray&, int32_t, int32_t, IntArray*);

void RunResolve(benchmark::State& state, ResolveFunction resolve) {
    const Input input = MakeInput(int(state.range(0)));
    size_t kept = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Input work = input;
        state.ResumeTiming();
        resolve(work.starts, work.lengths, 1, 1, &work.tags);
        kept = work.starts.size();
    }
    state.counters["kept"] = double(kept);
}

// Arg: 0 random, 1 keyword runs, 2 interleaved (131,072 ranges).
void BM_ResolveMatchRanges(benchmark::State& state) {
    RunResolve(state, ResolveMatchRanges);
}
void BM_ShellSortSteps(benchmark::State& state) {
    RunResolve(state, ResolveMatchRangesStepByStep);
}
BENCHMARK(BM_ResolveMatchRanges)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShellSortSteps)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
