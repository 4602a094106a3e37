// What the benchmarks of the settings pages share: a page area with the pages' host, the timing of a
// page's first show and the timing of an entry loaded into a shown page and read back.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>
#include <initializer_list>
#include <memory>

#include "engine/Config.h"
#include "engine/RunEngine.h"
#include "panels/PageHost.h"

namespace bench_pages {

// A shown page area of a page's own size, with its host and an engine whose configuration loads a
// type's saved section when its page is first shown (as the main window's does).
struct PageArea {
    QWidget area;
    PageTableHost host{&area};
    RunEngine engine{host};
    rg_VarnixPeiZhiLei config;
    PageArea() {
        area.resize(PageFrame::kDesignWidth, PageFrame::kDesignHeight);
        area.show();
        host.Pages().SetReloadHandler([this](int32_t type) { engine.LoadFunctionGroup(config, 0, type, 0); });
        QCoreApplication::processEvents();
    }
};

// A page's first show (argument: its type): its widget and controls made, its saved section loaded
// and the page painted. Each round has a fresh page area, made and destroyed outside the timing.
inline void FirstShow(benchmark::State& state) {
    const auto type = int32_t(state.range(0));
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

// entry loaded into the shown page of the type (argument) and read back.
inline void LoadAndRead(benchmark::State& state, const rg_PaiBanGongNeng& entry) {
    const auto type = int32_t(state.range(0));
    PageArea area;
    area.host.ShowPage(type);
    QCoreApplication::processEvents();
    rg_PaiBanGongNeng back;
    for (auto _ : state) {
        area.host.WritePage(type, entry);
        area.host.ReadPage(type, back);
        benchmark::DoNotOptimize(back);
    }
}

// Both benchmarks over the blank-lines page (the reference) and the given types; the load and read
// back uses entry.
inline void RegisterPages(std::initializer_list<int32_t> types, const rg_PaiBanGongNeng& entry = {}) {
    auto* first = benchmark::RegisterBenchmark("BM_PageFirstShow", FirstShow);
    auto* load = benchmark::RegisterBenchmark("BM_PageLoadAndRead", LoadAndRead, entry);
    for (auto* b : {first, load}) {
        b->ArgName("type")->Arg(kBlankLineType);
        for (int32_t type : types) b->Arg(type);
    }
    first->Unit(benchmark::kMillisecond);
    load->Unit(benchmark::kMicrosecond);
}

}  // namespace bench_pages
