// The delete, extract and dedupe-and-sort pages beside the blank-lines page on the offscreen platform:
// the first show of a page (its widget, its controls and the reload of its saved settings) and one
// entry loaded into the page and read back.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>

#include "base/ui/WindowLayer.h"
#include "engine/Config.h"
#include "engine/RunEngine.h"
#include "panels/PageHost.h"

namespace {

struct PageArea {
    QWidget area;
    PageTableHost host{&area};
    RunEngine engine{host};
    rg_VarnixPeiZhiLei config;
    PageArea() {
        area.resize(953, 168);
        host.Pages().SetReloadHandler([this](int32_t type) { engine.LoadFunctionGroup(config, 0, type, 0); });
    }
};

void BM_PageFirstShow(benchmark::State& state) {
    const auto type = int32_t(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto area = std::make_unique<PageArea>();
        state.ResumeTiming();
        area->host.ShowPage(type);
        state.PauseTiming();
        area.reset();
        state.ResumeTiming();
    }
}

void BM_PageLoadAndRead(benchmark::State& state) {
    const auto type = int32_t(state.range(0));
    PageArea a;
    a.host.ShowPage(type);
    PageFrame& page = *a.host.Pages().Page(type);
    rg_PaiBanGongNeng entry;
    for (auto _ : state) {
        page.LoadEntry(entry);
        page.ReadEntry(entry);
    }
}

void Types(benchmark::internal::Benchmark* b) {
    for (int32_t t : {kBlankLineType, kDeleteType, kExtractType, kDedupeSortType}) b->Arg(t);
}

BENCHMARK(BM_PageFirstShow)->Apply(Types)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageLoadAndRead)->Apply(Types)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    PrepareQtPlatform(true);
    QApplication app(argc, argv);
    StartWindowLayer();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
