// The first show of each keyword tool window (its controls built, its state loaded, shown and
// painted once) and of the banner, each in a fresh object as the banner's first click makes it.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "BenchMain.h"
#include "base/core/Files.h"
#include "windows/BrandBanner.h"
#include "windows/ControlStateConfig.h"
#include "windows/KeywordCombinationWindow.h"
#include "windows/LineFilterWindow.h"
#include "windows/TemplateSynthesisWindow.h"

namespace {

template <class W>
void BM_FirstShow(benchmark::State& state) {
    for (auto _ : state) {
        W window;
        window.OpenOrRaise();
        window.Window()->repaint();
        QCoreApplication::processEvents();
        state.PauseTiming();
        window.ControlDestroy();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstShow<rg_ZhengHangGuoLuChuangKouLei>)->Name("FirstShow/LineFilter")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstShow<rg_GuanJianCiZuGeChuangKouLei>)->Name("FirstShow/KeywordCombination")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstShow<rg_GuanJianCiMoBanGeChengChuangKouLei>)->Name("FirstShow/TemplateSynthesis")->Unit(benchmark::kMillisecond);

void BM_BannerFirstShow(benchmark::State& state) {
    for (auto _ : state) {
        QWidget host;
        host.resize(1284, 100);
        rg_VarnixPinPaiHengFuLei1 banner;
        for (size_t i = 0; i < 3; ++i) {
            SetBannerIconButton(banner.toolButtons[i], 502);
            banner.toolSlotShown[i] = 1;
        }
        banner.ControlCreate(&host, 0, 0, 1284, banner.DesignHeight(), 132);
        host.show();
        host.repaint();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_BannerFirstShow)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunWindowBenchmarks(argc, argv, [] {
        // A settings folder of its own, so that nothing of the user's is read or written.
        const Text folder = u"/tmp/zt-bench-toolwindows";
        static_cast<void>(CreateFolders(folder));
        SetProgramFolderForTests(folder);
    });
}
