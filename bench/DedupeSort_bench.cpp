// Dedupe and sort of 1,000,000 lines in process (scripts/bench-dedupe-sort.sh times the same work as
// a whole process beside LC_ALL=C sort -u), and sorting 100,000 Chinese lines by their pinyin.
// The lines are real Chinese prose (the Chinese Debian FAQ) cut into pieces of 4-30 characters, a
// third of them repeats. Also an article of blank lines only, with 删除空行 on, for the table that
// must not grow with the line breaks.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <map>

#include "BenchArticle.h"
#include "BenchMemory.h"
#include "engine/FunctionSettings.h"
#include "functions/DedupeSort.h"

namespace {

Text MakeLines(size_t count) {
    const Text prose = bench_article::MakeRealChineseText(2 * 1024 * 1024);
    bench_article::Lcg rng(5);
    TextList lines;
    lines.reserve(count);
    while (lines.size() < count) {
        if (!lines.empty() && rng.Next() % 3 == 0) {
            lines.push_back(lines[rng.Next() % lines.size()]);
            continue;
        }
        Text line = prose.substr(rng.Next() % (prose.size() - 40), 4 + rng.Next() % 27);
        for (char16_t& c : line)
            if (c == u'\r' || c == u'\n') c = u' ';
        lines.push_back(std::move(line));
    }
    return bench_article::Join(lines, u"\r\n");
}

const Text& Lines(size_t count) {
    static std::map<size_t, Text> made;
    auto it = made.find(count);
    if (it == made.end()) it = made.emplace(count, MakeLines(count)).first;
    return it->second;
}

rg_QuChongPaiXuGongNeng Settings(int32_t dedupe, int32_t keyKind) {
    rg_QuChongPaiXuGongNeng s;
    s.去重类型 = dedupe;
    s.排序类型 = keyKind < 0 ? 0 : 1;
    s.SortKeyKind = keyKind;
    s.排序方向 = 1;
    s.排序分隔符 = u"\r\n";
    return s;
}

// (dedupe kind as prepared, key kind or -1 for no sort)
void BM_DedupeSortMillion(benchmark::State& state) {
    const Text& lines = Lines(1000000);
    for (auto _ : state) {
        rg_QuChongPaiXuGongNeng s = Settings(int32_t(state.range(0)), int32_t(state.range(1)));
        Text content = lines;
        DedupeAndSortItems(s, content);
        benchmark::DoNotOptimize(content.data());
    }
}
BENCHMARK(BM_DedupeSortMillion)
    ->Args({1, -1})  // remove repeats only
    ->Args({1, 0})   // remove repeats, sort by text
    ->Args({0, 1})   // sort by leading number
    ->Args({2, -1})  // keep only the lines that occur once (two passes)
    ->Unit(benchmark::kMillisecond);

void BM_PinyinSort(benchmark::State& state) {
    const Text& lines = Lines(100000);
    for (auto _ : state) {
        rg_QuChongPaiXuGongNeng s = Settings(0, 8);
        Text content = lines;
        DedupeAndSortItems(s, content);
        benchmark::DoNotOptimize(content.data());
    }
}
BENCHMARK(BM_PinyinSort)->Unit(benchmark::kMillisecond);

// Removing repeats from (range(0)) MB of blank lines (CR LF) with 删除空行 on: nothing is kept and the
// table holds nothing. Counter "grow_x": the growth of the peak resident memory during the first
// run over the text's size (taken as one byte per character); run each size in a process of its
// own (--benchmark_filter) so that memory kept from earlier benchmarks does not hide it.
void BM_DedupeBlankLines(benchmark::State& state) {
    const size_t units = size_t(state.range(0)) << 20;
    Text lines;
    for (size_t i = 0; i < units / 2; ++i) lines += u"\r\n";
    double growthKb = -1;
    for (auto _ : state) {
        state.PauseTiming();
        rg_QuChongPaiXuGongNeng s = Settings(1, -1);
        s.删除空行 = 1;
        Text content = lines;
        const bool first = growthKb < 0;
        int64_t startKb = 0;
        if (first) {
            malloc_trim(0);
            bench_memory::ResetPeakMemory();
            startKb = bench_memory::StatusKb("VmRSS:");
        }
        state.ResumeTiming();
        DedupeAndSortItems(s, content);
        benchmark::DoNotOptimize(content.data());
        if (first) growthKb = double(bench_memory::StatusKb("VmHWM:") - startKb);
        if (!content.empty()) state.SkipWithError("blank lines were kept");
    }
    state.counters["grow_x"] = growthKb * 1024 / double(units);
}
BENCHMARK(BM_DedupeBlankLines)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);

}  // namespace
