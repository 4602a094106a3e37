// The insertion, web page and extraction functions over articles of about 1 MB of UTF-8 and their
// 2 MB doubles (for linearity): 1,000 keyword insertions at random places with avoid-HTML on;
// a web page cleaning scheme (every tag removed, blank lines dropped) beside `sed -E 's/<[^>]*>//g'`
// on the same page as a UTF-8 file (whole processes, C and UTF-8 locales), the floor for it;
// position insertion after every occurrence of a one-character locator; extraction between markers.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <fstream>
#include <string>

#include "BenchArticle.h"
#include "BenchProcess.h"
#include "SedFloor.h"
#include "base/core/Random.h"
#include "functions/Extract.h"
#include "functions/KeywordInsert.h"
#include "functions/PositionInsert.h"
#include "functions/WebPage.h"

namespace {

// The initializer runs before main and asks malloc to take blocks below 64 MiB from the heap
// instead of mapping each one, and to keep up to 256 MiB free at its top. The loops below copy
// megabytes of text per iteration, and reused pages keep page faults out of the timings. The bool
// only gives the calls a place to run.
const bool kSteadyHeap = [] {
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    return true;
}();

// scale 1: about 1 MB of UTF-8; scale 2: twice that.
const Text& Page(int64_t scale) {
    // The first call builds both sizes, whichever scale it asks for, so callers fetch the page
    // before their timed loop.
    static const Text pages[2] = {bench_article::MakeHtmlPage(5000, 2500), bench_article::MakeHtmlPage(10000, 5000)};
    return pages[scale == 2 ? 1 : 0];
}
const Text& Article(int64_t scale) {
    static const Text articles[2] = {bench_article::MakeArticle(350000), bench_article::MakeArticle(700000)};
    return articles[scale == 2 ? 1 : 0];
}

// The statics are initialized in order: the folder, the names inside it, then the contents. Later
// calls only return a name.
const std::string& PageFile(int64_t scale) {
    static bench_process::TempFolder folder{"zt-insert-bench"};
    static const std::string files[2] = {(folder.path / "page-1mb.html").string(),
                                         (folder.path / "page-2mb.html").string()};
    static const bool written = [] {
        // Index 0 holds scale 1, hence i + 1. The temporary stream closes at the end of the
        // statement, so the data is flushed before another process opens the file.
        for (int i = 0; i < 2; ++i) std::ofstream(files[i], std::ios::binary) << ToUtf8(Page(i + 1));
        return true;
    }();
    (void)written;
    return files[scale == 2 ? 1 : 0];
}

// Throughput is counted in UTF-8 bytes although the functions work on UTF-16 text, which puts them
// on the same scale as sed reading the file. Call it after the timed loop, since it encodes the
// text twice.
void Report(benchmark::State& state, const Text& text) {
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(ToUtf8(text).size()));
    state.counters["utf8_bytes"] = double(ToUtf8(text).size());
}

void BM_KeywordInsertAvoidHtml(benchmark::State& state) {
    const Text& page = Page(state.range(0));
    Text keywords;
    for (int i = 0; i < 1000; ++i) keywords += u"关键词" + IntToText(i) + u"\r\n";
    rg_VarnixWenBenShuZuLei list;
    list.LoadSplitAtAnyChar(keywords, u"\r\n");
    KeywordPlacement where;
    where.mode = kInsertRandom;
    where.avoidHtml = true;
    where.templates = u"<a href=\"/tag/*\">*</a>";
    // Seeding once before the loop starts each run from the same random sequence; the iterations
    // then continue along it.
    SeedRandomForTests(1);
    for (auto _ : state) {
        // The insertion edits its argument, so every iteration needs an unmodified copy. The
        // copying is part of the measured time.
        Text t = page;
        TextArray picked;
        InsertKeywordsIntoContent(t, list, picked, 1000, 1000, true, true, nullptr, where);
        benchmark::DoNotOptimize(t.data());
    }
    Report(state, page);
}
BENCHMARK(BM_KeywordInsertAvoidHtml)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_WebPageClean(benchmark::State& state) {
    const Text& page = Page(state.range(0));
    rg_WangYeGongNeng s;
    s.删除HTML = 1;
    s.标签本身 = u"所有标签";
    s.空行处理 = 1;
    // Preparation follows the last setting and stays outside the loop, so only the application of
    // the scheme is timed.
    PrepareWebPage(s);
    for (auto _ : state) {
        Text t = page;
        ApplyWebPage(s, t, u"标题");
        benchmark::DoNotOptimize(t.data());
    }
    Report(state, page);
}
BENCHMARK(BM_WebPageClean)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_SedRemovesTags(benchmark::State& state) {
    bench_process::TimeSedRemovingTags(state, PageFile(state.range(0)), state.range(1) != 0);
    Report(state, Page(state.range(0)));
}
// Each page size runs with both values of the flag. Wall time is used because the work happens in
// a child process, whose CPU time this process's own clock does not include.
BENCHMARK(BM_SedRemovesTags)
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({2, 0})
    ->Args({2, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(9);

void BM_PositionInsertEveryLocator(benchmark::State& state) {
    const Text& article = Article(state.range(0));
    rg_WeiChaGongNeng s;
    s.固定内容 = u"[插]";
    s.插入位置 = 11;
    s.定位字符 = u"。";
    s.全部字符 = 1;
    PreparePositionInsert(s);
    int64_t occurrences = 0;
    // Adds 1 for each code unit equal to the locator, counted in the untouched article, so the
    // counter gives the number of places to insert at.
    for (char16_t c : article) occurrences += c == u'。';
    for (auto _ : state) {
        Text t = article, title = u"标题";
        ApplyPositionInsert(s, t, title);
        benchmark::DoNotOptimize(t.data());
    }
    state.counters["occurrences"] = double(occurrences);
    Report(state, article);
}
BENCHMARK(BM_PositionInsertEveryLocator)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_ExtractBetweenMarkers(benchmark::State& state) {
    const Text& page = Page(state.range(0));
    rg_DiQuGongNeng s;
    s.头标记 = u"<p>";
    s.尾标记 = u"</p>";
    // As with the other schemes, the markers must be set before this call.
    PrepareExtract(s);
    for (auto _ : state) {
        Text t = page;
        ApplyExtract(s, t);
        benchmark::DoNotOptimize(t.data());
    }
    Report(state, page);
}
BENCHMARK(BM_ExtractBetweenMarkers)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
