// The settings pages of web page, keyword insertion and position insertion beside the blank-lines page:
// a page's first show (its widget and controls made, the saved section of its type loaded) and one
// entry written into the page and read back.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>
#include <memory>

#include "base/ui/WindowLayer.h"
#include "engine/Config.h"
#include "engine/RunEngine.h"
#include "panels/PageHost.h"

namespace {

// A page area with the pages' host and an engine that loads a type's saved section on first show.
struct PageArea {
    QWidget area;
    PageTableHost host{&area};
    RunEngine engine{host};
    rg_VarnixPeiZhiLei config;
    PageArea() {
        area.resize(1500, 400);
        area.show();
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
        QApplication::processEvents();
        state.PauseTiming();
        area.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PageFirstShow)
    ->Arg(kBlankLineType)
    ->Arg(kWebPageType)
    ->Arg(kKeywordInsertType)
    ->Arg(kPositionInsertType)
    ->Unit(benchmark::kMillisecond);

void BM_PageWriteAndRead(benchmark::State& state) {
    const auto type = int32_t(state.range(0));
    PageArea a;
    a.host.ShowPage(type);
    PageFrame& page = *a.host.Pages().Page(type);
    rg_PaiBanGongNeng entry;
    page.ReadEntry(entry);
    for (auto _ : state) {
        page.LoadEntry(entry);
        rg_PaiBanGongNeng back;
        page.ReadEntry(back);
        benchmark::DoNotOptimize(back);
    }
}
BENCHMARK(BM_PageWriteAndRead)
    ->Arg(kBlankLineType)
    ->Arg(kWebPageType)
    ->Arg(kKeywordInsertType)
    ->Arg(kPositionInsertType)
    ->Unit(benchmark::kMicrosecond);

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
