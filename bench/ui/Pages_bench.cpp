// The settings pages of line breaks and punctuation, word lists and image replacement beside the
// blank-lines page: the first show (the page object, its widget and its controls) and one load of an
// entry into the page plus one read back. Then the word-list split over 100,000 lines, and after the
// benchmarks a Python 3 loop doing the same split over the same text (str.split, strip, join), timed
// inside Python so that its start-up is left out.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "base/ui/WindowLayer.h"
#include "panels/PageHost.h"
#include "panels/WordListPage.h"

namespace {

void BM_FirstShow(benchmark::State& state) {
    const int32_t type = int32_t(state.range(0));
    QWidget area;
    area.resize(1000, 200);
    for (auto _ : state) {
        PageTableHost host(&area);
        host.ShowPage(type);
        benchmark::DoNotOptimize(host.PageExists(type));
    }
}
BENCHMARK(BM_FirstShow)
    ->ArgName("type")
    ->Arg(kBlankLineType)
    ->Arg(kLineBreakPunctType)
    ->Arg(kWordListReplaceType)
    ->Arg(kImageReplaceType)
    ->Unit(benchmark::kMicrosecond);

void BM_LoadAndRead(benchmark::State& state) {
    const int32_t type = int32_t(state.range(0));
    QWidget area;
    area.resize(1000, 200);
    PageTableHost host(&area);
    host.ShowPage(type);
    rg_PaiBanGongNeng entry, back;
    entry.lineBreakPunctSettings.换行操作 = u"将4-7个句子";
    entry.wordListReplaceSettings.原始词 = u"如果\r\n美好\r\n强大";
    entry.imageReplaceSettings.来路 = 2;
    entry.imageReplaceSettings.间隔秒 = u"1.5";
    for (auto _ : state) {
        host.WritePage(type, entry);
        host.ReadPage(type, back);
    }
}
BENCHMARK(BM_LoadAndRead)
    ->ArgName("type")
    ->Arg(kBlankLineType)
    ->Arg(kLineBreakPunctType)
    ->Arg(kWordListReplaceType)
    ->Arg(kImageReplaceType)
    ->Unit(benchmark::kMicrosecond);

Text CombinedList(int lines) {
    Text text;
    for (int i = 0; i < lines; ++i) {
        const Text n = IntToText(i);
        text += u"原始词" + n + u" = 替换词" + n + u"=备选" + n + u"\r\n";
    }
    return text;
}

void BM_SplitWordList(benchmark::State& state) {
    const Text text = CombinedList(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(SplitCombinedWordList(text, u"="));
}
BENCHMARK(BM_SplitWordList)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same split in Python: the best of five runs, in milliseconds.
void PythonSplit(int lines) {
    const std::string path = "/tmp/zt-pages-bench-split.txt";
    std::ofstream(path, std::ios::binary) << ToUtf8(CombinedList(lines));
    const std::string script = R"(
import sys, time
text = open(sys.argv[1], encoding='utf-8', newline='').read()
def split(text, sep):
    src, rep = [], []
    for line in text.split('\r\n'):
        line = line.strip()
        if not line:
            continue
        parts = [p.strip() for p in line.split(sep)]
        parts = [p for p in parts if p]
        if len(parts) < 2:
            continue
        src.append(parts[0])
        rep.append(sep.join(parts[1:]))
    return '\r\n'.join(src), '\r\n'.join(rep)
best = min((lambda t0: (split(text, '='), time.perf_counter() - t0)[1])(time.perf_counter()) for _ in range(5))
print(f'python str.split loop, {sys.argv[2]} lines: {best * 1000:.1f} ms (best of 5)')
)";
    const std::string scriptPath = "/tmp/zt-pages-bench-split.py";
    std::ofstream(scriptPath) << script;
    const std::string command = "python3 " + scriptPath + " " + path + " " + std::to_string(lines);
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "python3 did not run\n");
    std::remove(path.c_str());
    std::remove(scriptPath.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    PrepareQtPlatform(true);
    QApplication app(argc, argv);
    StartWindowLayer();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PythonSplit(100000);
    return 0;
}
