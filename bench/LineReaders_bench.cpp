// Reading every line of a 1 MB article, with a detected separator and with the CR/LF list.
#include <benchmark/benchmark.h>

#include "text/LineReaders.h"

namespace {
// Size counts two-byte code units, so 1u << 19 of them make 1 MiB, overshot by less than one line.
Text Article() {
    Text text;
    while (text.size() < (1u << 19)) text += u"这是文章里的一行文字，用来测量逐行读取的速度。\n";
    return text;
}

void ReadAll(benchmark::State& state, bool multi) {
    const Text text = Article();
    int64_t lines = 0;
    for (auto _ : state) {
        // A new reader per iteration starts unread; assigning its source and setting the separator
        // therefore count in the measured time.
        rg_VarnixDouRuYiHangLei reader;
        reader.Source = text;
        reader.SetSeparator(Text(), multi);
        Text line;
        while (reader.Position <= reader.LastIndex) {
            reader.ReadLine(line);
            ++lines;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size() * 2));
    // The total runs over all iterations and kAvgIterations divides it by their number: 60 lines
    // in 3 iterations show as 20.
    state.counters["lines"] = benchmark::Counter(double(lines), benchmark::Counter::kAvgIterations);
}

void BM_ReadLinesDetected(benchmark::State& state) {
    ReadAll(state, false);
}
void BM_ReadLinesMulti(benchmark::State& state) {
    ReadAll(state, true);
}
BENCHMARK(BM_ReadLinesDetected)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLinesMulti)->Unit(benchmark::kMillisecond);
}  // namespace
