// The first show of each keyword tool window (its controls built, its state loaded, shown and
// painted once) and of the banner, each in a fresh object as the banner's first click makes it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <Qsci/qsciscintillabase.h>
#include <sys/resource.h>

#include "BenchMain.h"
#include "../BenchMemory.h"
#include "base/core/LargeBuffer.h"
#include "base/core/MessageBox.h"
#include "base/core/PlatformHooks.h"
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

Text NumberedLines(const char16_t* prefix, int n) {
    Text t;
    for (int i = 0; i < n; ++i) t += prefix + IntToText(i) + u"\r\n";
    return t;
}

// A large traversal (400 x 400 x 106 = 16,960,000 rows, about 590 MB in the editor) stopped with
// the button after range(0) ms (0: not stopped, the whole result is shown). Reported: the time from
// the stop click until the run's handler returned (the rows then in the result box), the longest
// stretch from the click (or the run's start) without a 10 ms timer tick (how long the window did not
// respond), the rows shown and the peak RSS of the process.
void BM_StopLargeTraversal(benchmark::State& state) {
    for (auto _ : state) {
        rg_GuanJianCiZuGeChuangKouLei w;
        w.OpenOrRaise();
        w.group1Box.CodeEditSetText(NumberedLines(u"甲", 400));
        w.group2Box.CodeEditSetText(NumberedLines(u"乙", 400));
        w.group3Box.CodeEditSetText(Text());
        w.group4Box.CodeEditSetText(NumberedLines(u"丙丁戊", 106));
        w.group5Box.CodeEditSetText(Text());
        w.confirmLargeRun = [](const Text&) { return true; };
        QElapsedTimer sinceStop, sinceTick;
        int64_t longestGapMs = 0;
        QTimer ticker;
        ticker.setInterval(10);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            if (sinceStop.isValid()) longestGapMs = std::max<int64_t>(longestGapMs, sinceTick.elapsed());
            sinceTick.start();
        });
        ticker.start();
        if (state.range(0) > 0) {
            QTimer::singleShot(int(state.range(0)), qApp, [&] {
                sinceStop.start();
                sinceTick.start();
                w.RunCombination(w.traverseButton, 0);
            });
        } else {
            sinceStop.start();
            sinceTick.start();
        }
        w.RunCombination(w.traverseButton, 0);
        const int64_t stopToIdleMs = sinceStop.elapsed();
        longestGapMs = std::max<int64_t>(longestGapMs, sinceTick.elapsed());
        ticker.stop();
        state.PauseTiming();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        state.counters["stop_to_idle_ms"] = double(stopToIdleMs);
        state.counters["longest_stall_ms"] = double(longestGapMs);
        state.counters["rows_shown"] = double(std::max<intptr_t>(0, w.resultBox.SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT) - 1));
        state.counters["peak_rss_mb"] = double(usage.ru_maxrss) / 1024.0;
        w.ControlDestroy();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StopLargeTraversal)->Arg(500)->Arg(1500)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

// The peak memory of a template synthesis shown in the result box beside what the question before it
// says: a template of range(0) characters (range(2): 0 ASCII, 1 half Chinese, 2 Chinese) holding
// "[1]" and "[1u]" once each, over range(1) keywords of group 1. Reported: "estimate_mb" what the
// window estimates (SynthesisMemory), "peak_mb" the growth of the process's peak resident memory over
// the run (memory kept free from earlier runs given back before), and "estimate_x" their ratio.
void BM_SynthesisPeakMemory(benchmark::State& state) {
    // Kind 3: the ASCII template over keywords of 40 units.
    static const char16_t* const kFills[] = {u"template text, ", u"模板文字abcd", u"模板中的文字", u"template text, "};
    Text templateText;
    while (templateText.size() + 8 < size_t(state.range(0))) templateText += kFills[state.range(2)];
    templateText.resize(size_t(state.range(0)) - 8);
    templateText += u"[1]|[1u]";
    Text keywords;
    for (int64_t i = 0; i < state.range(1); ++i) {
        const Text k = u"关键词" + IntToText(i);
        keywords += (state.range(2) == 3 ? k + Text(40 - k.size(), u'x') : k) + u"\r\n";
    }
    ScopedPlatformHooks yes([](PlatformHooks& h) {
        h.messageBox = [](const Text&, int32_t, const Text&, void*) { return IDYES; };
    });
    for (auto _ : state) {
        state.PauseTiming();
        rg_GuanJianCiMoBanGeChengChuangKouLei w;
        w.OpenOrRaise();
        w.templateBox.CodeEditSetText(templateText);
        w.GetGroupInputPanel(0)->keywordBox.CodeEditSetText(keywords);
        const CombinationSize output =
            MeasureSynthesis(templateText, [&](int32_t) { return SynthesisGroupInput{keywords, 0, Text()}; });
        const CombinationSize size = SynthesisMemory(output);
        QCoreApplication::processEvents();
        ReleaseSpareMemory(true);
        const int64_t beforeKb = bench_memory::StatusKb("VmRSS:");
        bench_memory::ResetPeakMemory();
        state.ResumeTiming();
        w.RunSynthesis(w.startButton);
        state.PauseTiming();
        const double peakMb = double(bench_memory::StatusKb("VmHWM:") - beforeKb) / 1024;
        state.counters["estimate_mb"] = double(size.bytes) / (1 << 20);
        state.counters["peak_mb"] = peakMb;
        state.counters["estimate_x"] = double(size.bytes) / (1 << 20) / peakMb;
        state.counters["rows"] = double(w.resultBox.SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT));
        // What the estimate is made of: the result's UTF-16 and UTF-8 bytes (the latter beside what
        // the box holds), and the keywords' text and one list of them.
        state.counters["utf16_mb"] = double(output.bytes) / (1 << 20);
        state.counters["utf8_mb"] = double(output.utf8Bytes) / (1 << 20);
        state.counters["box_mb"] = double(w.resultBox.SendScintilla(QsciScintillaBase::SCI_GETLENGTH)) / (1 << 20);
        state.counters["keywords_mb"] = double(output.keywordBytes + output.keywordTextBytes) / (1 << 20);
        w.ControlDestroy();
        QCoreApplication::processEvents();
        ReleaseSpareMemory(true);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SynthesisPeakMemory)
    ->ArgNames({"chars", "rows", "kind"})
    ->ArgsProduct({{2081}, {10'000, 100'000}, {0, 1, 2}})
    ->ArgsProduct({{200}, {100'000, 1'000'000}, {0, 1, 2}})
    ->ArgsProduct({{20}, {100'000, 1'000'000, 3'000'000}, {0, 1, 2, 3}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunWindowBenchmarks(argc, argv, [] {
        // A settings folder of its own, so that nothing of the user's is read or written.
        const Text folder = u"/tmp/zt-bench-toolwindows";
        static_cast<void>(CreateFolders(folder));
        SetProgramFolderForTests(folder);
    });
}
