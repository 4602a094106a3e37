// The HTML helpers over a generated 2 MB web page and its 4 MB double (for linearity): tag removal,
// attribute filtering, hiding and restoring tags, collecting every div, deleting every div; and, as
// the floor for tag removal, `sed -E 's/<[^>]*>//g'` over the same pages as UTF-8 files, timed as
// whole processes in the C locale and in a UTF-8 locale.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <fstream>
#include <string>

#include "BenchArticle.h"
#include "BenchProcess.h"
#include "SedFloor.h"
#include "text/HtmlParser.h"
#include "text/HtmlTagHider.h"
#include "text/HtmlText.h"

namespace {

// scale 1: 10,000 divs and 5,000 links and images (about 2 MB of UTF-8); scale 2: twice that.
const Text& Page(int64_t scale) {
    static const Text pages[2] = {bench_article::MakeHtmlPage(10000, 5000),
                                  bench_article::MakeHtmlPage(20000, 10000)};
    return pages[scale == 2 ? 1 : 0];
}

// glibc moves its mmap and trim thresholds with the sizes it has seen, so without fixed thresholds
// the 4 MB figures depend on which benchmark ran before: memory is handed back to the system and
// faulted in again on every iteration. The program keeps its heap from one article to the next.
const bool kSteadyHeap = [] {
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    return true;
}();

// The pages as UTF-8 files for sed.
const std::string& PageFile(int64_t scale) {
    static bench_process::TempFolder folder{"zt-html-bench"};
    static const std::string files[2] = {(folder.path / "page-2mb.html").string(),
                                         (folder.path / "page-4mb.html").string()};
    static const bool written = [] {
        for (int i = 0; i < 2; ++i) std::ofstream(files[i], std::ios::binary) << ToUtf8(Page(i + 1));
        return true;
    }();
    (void)written;
    return files[scale == 2 ? 1 : 0];
}

void Report(benchmark::State& state, const Text& page) {
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(ToUtf8(page).size()));
    state.counters["utf8_bytes"] = double(ToUtf8(page).size());
}

void BM_RemoveHtmlTags(benchmark::State& state) {
    const Text& page = Page(state.range(0));
    for (auto _ : state) {
        Text t = page;
        RemoveHtmlTags(t, u"", u"", u"", u"");
        benchmark::DoNotOptimize(t.data());
    }
    Report(state, page);
}
BENCHMARK(BM_RemoveHtmlTags)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_SedRemovesTags(benchmark::State& state) {
    bench_process::TimeSedRemovingTags(state, PageFile(state.range(0)), state.range(1) != 0);
    Report(state, Page(state.range(0)));
}
BENCHMARK(BM_SedRemovesTags)
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({2, 0})
    ->Args({2, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(9);

void BM_FilterHtmlTagAttributes(benchmark::State& state) {
    const Text& page = Page(state.range(0));
    for (auto _ : state) {
        Text t = page;
        FilterHtmlTagAttributes(t, u"", u"href|src", u"");
        benchmark::DoNotOptimize(t.data());
    }
    Report(state, page);
}
BENCHMARK(BM_FilterHtmlTagAttributes)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_HideAndRestoreTags(benchmark::State& state) {
    const Text& page = Page(state.range(0));
    for (auto _ : state) {
        Text t = page;
        rg_VarnixHTMLZhanWeiHuiFuLei hider;
        hider.HideTags(t, {}, nullptr);
        hider.RestoreTags(t, 0);
        benchmark::DoNotOptimize(t.data());
    }
    Report(state, page);
}
BENCHMARK(BM_HideAndRestoreTags)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_CollectEveryDiv(benchmark::State& state) {
    const Text& page = Page(state.range(0));
    int32_t found = 0;
    for (auto _ : state) {
        rg_VarnixWangYeJieXiLei parser;
        found = parser.FindElements(page, u"div", 0, 0, 0);
        benchmark::DoNotOptimize(parser.GetElementText(found - 1));
    }
    state.counters["divs"] = found;
    Report(state, page);
}
BENCHMARK(BM_CollectEveryDiv)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_DeleteEveryDiv(benchmark::State& state) {
    const Text& page = Page(state.range(0));
    for (auto _ : state) {
        Text t = page;
        rg_VarnixWangYeJieXiLei parser;
        parser.ProcessHtmlElements(t, u"div", 0, 0, 0, 1, 1, 0, {}, 100);
        benchmark::DoNotOptimize(t.data());
    }
    Report(state, page);
}
BENCHMARK(BM_DeleteEveryDiv)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
