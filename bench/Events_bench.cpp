// Cost of firing a bound event: alone, and while other threads fire the same binding.
#include <benchmark/benchmark.h>

#include "base/core/Events.h"

namespace {

EventTargetRef g_target;
EventBinding<int> g_event;

void BindOnce() {
    static bool bound = [] {
        g_event.Bind(g_target, [](int x) { return x + 1; });
        return true;
    }();
    (void)bound;
}

void BM_FireBoundEvent(benchmark::State& state) {
    BindOnce();
    for (auto _ : state) benchmark::DoNotOptimize(g_event.Fire(1));
}
BENCHMARK(BM_FireBoundEvent)->Threads(1)->Threads(4);

void BM_FireUnboundEvent(benchmark::State& state) {
    EventBinding<int> unbound;
    for (auto _ : state) benchmark::DoNotOptimize(unbound.Fire(1));
}
BENCHMARK(BM_FireUnboundEvent);

}  // namespace
