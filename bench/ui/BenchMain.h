// The main() of a window-layer benchmark program: an offscreen application with the window layer
// started, then the benchmarks named on the command line.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <functional>

#include "base/ui/WindowLayer.h"

// prepare runs once the window layer is up, before the first benchmark.
inline int RunWindowBenchmarks(int argc, char** argv, const std::function<void()>& prepare = nullptr) {
    PrepareQtPlatform(true);
    QApplication app(argc, argv);
    StartWindowLayer();
    if (prepare) prepare();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
