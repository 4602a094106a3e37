// The line insertion, paragraph and conversion pages beside the blank-lines page: the first show of a
// page (its widget and controls made, the saved section loaded, the page painted) and a load of an
// entry into the page followed by a read back.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>

#include "base/ui/WindowLayer.h"
#include "engine/Config.h"
#include "engine/RunEngine.h"
#include "panels/PageHost.h"

namespace {

// A page area with its host and an engine whose configuration loads the page's saved section.
struct PageArea {
    QWidget area;
    PageTableHost host{&area};
    RunEngine engine{host};
    rg_VarnixPeiZhiLei config;
    PageArea() {
        area.resize(1500, 300);
        area.show();
        host.Pages().SetReloadHandler([this](int32_t type) { engine.LoadFunctionGroup(config, 0, type, 0); });
        QCoreApplication::processEvents();
    }
};

void BM_PageFirstShow(benchmark::State& state) {
    const int32_t type = int32_t(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto area = std::make_unique<PageArea>();
        state.ResumeTiming();
        area->host.ShowPage(type);
        QCoreApplication::processEvents();  // the first paint
        state.PauseTiming();
        area.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_PageLoadAndRead(benchmark::State& state) {
    const int32_t type = int32_t(state.range(0));
    PageArea area;
    area.host.ShowPage(type);
    QCoreApplication::processEvents();
    rg_PaiBanGongNeng entry, back;
    entry.functionType = type;
    for (auto _ : state) {
        area.host.WritePage(type, entry);
        area.host.ReadPage(type, back);
    }
}

// 14 blank lines (the reference), 4 line insertion, 5 paragraph, 6 conversion.
BENCHMARK(BM_PageFirstShow)->Arg(14)->Arg(4)->Arg(5)->Arg(6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageLoadAndRead)->Arg(14)->Arg(4)->Arg(5)->Arg(6)->Unit(benchmark::kMicrosecond);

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
