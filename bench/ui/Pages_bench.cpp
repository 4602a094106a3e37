// The settings pages of line breaks and punctuation, word lists and image replacement beside the
// blank-lines page: a page's first show and one entry loaded into the page and read back
// (BenchPages.h). Then the word-list split over 100,000 lines, and after the benchmarks a Python 3
// loop doing the same split over the same text (str.split, strip, join), timed inside Python so that
// its start-up is left out.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "BenchMain.h"
#include "BenchPages.h"
#include "panels/WordListPage.h"

namespace {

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
    const int result = RunWindowBenchmarks(argc, argv, [] {
        rg_PaiBanGongNeng entry;
        entry.lineBreakPunctSettings.换行操作 = u"将4-7个句子";
        entry.wordListReplaceSettings.原始词 = u"如果\r\n美好\r\n强大";
        entry.imageReplaceSettings.来路 = 2;
        entry.imageReplaceSettings.间隔秒 = u"1.5";
        bench_pages::RegisterPages({kLineBreakPunctType, kWordListReplaceType, kImageReplaceType}, entry);
    });
    PythonSplit(100000);
    return result;
}
