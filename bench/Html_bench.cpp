// The HTML helpers over a generated 2 MB web page and its 4 MB double (for linearity): tag removal,
// attribute filtering, hiding and restoring tags, collecting every div, deleting every div; deleting
// every <img> or <br> of a page of 8,000 or 32,000 of them beside the plain loop that searches the
// page for each element and erases it; and, as
// the floor for tag removal, `sed -E 's/<[^>]*>//g'` over the same pages as UTF-8 files, timed as
// whole processes in the C locale and in a UTF-8 locale.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <fstream>
#include <map>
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

// Lines of prose with an image (range 1 = 0) or a line break (1) each and no other markup between
// them: elements without an end tag, every one deleted, leaving the text between them.
const Text& OpenOnlyPage(int64_t count, int64_t kind) {
    static std::map<std::pair<int64_t, int64_t>, Text> pages;
    Text& page = pages[{count, kind}];
    if (page.empty()) {
        bench_article::Lcg rng(11);
        page = u"<html><body>\r\n";
        for (int64_t i = 0; i < count; ++i) {
            for (int w = 0; w < 12; ++w) page += char16_t(0x4E00 + rng.Skewed(3000));
            page += kind == 0 ? u"<img src=\"/images/" + IntToText(i % 50) + u".jpg\" width=\"600\">" : Text(u"<br>");
            for (int w = 0; w < 8; ++w) page += char16_t(0x4E00 + rng.Skewed(3000));
            page += u"\r\n";
        }
        page += u"</body></html>\r\n";
    }
    return page;
}

const Text& OpenOnlyTag(int64_t kind) {
    static const Text tags[2] = {u"img", u"br"};
    return tags[kind == 0 ? 0 : 1];
}

void BM_DeleteOpenOnlyElements(benchmark::State& state) {
    const Text& page = OpenOnlyPage(state.range(0), state.range(1));
    for (auto _ : state) {
        Text t = page;
        rg_VarnixWangYeJieXiLei parser;
        parser.ProcessHtmlElements(t, OpenOnlyTag(state.range(1)), 0, 0, 0, 1, 1, 0, {}, 100);
        benchmark::DoNotOptimize(t.data());
    }
    Report(state, page);
}
BENCHMARK(BM_DeleteOpenOnlyElements)
    ->ArgsProduct({{8000, 32000}, {0, 1}})
    ->ArgNames({"elements", "br"})
    ->Unit(benchmark::kMillisecond);

// The same collection, then each element's text searched in the page and erased, shortest first.
void BM_DeleteOpenOnlyPlainLoop(benchmark::State& state) {
    const Text& page = OpenOnlyPage(state.range(0), state.range(1));
    for (auto _ : state) {
        Text t = page;
        rg_VarnixWangYeJieXiLei parser;
        parser.FindElements(t, OpenOnlyTag(state.range(1)), 0, 0, 0);
        SortPositionsByLength(parser.Elements);
        for (int32_t i = 0; i < parser.Elements.Count(); ++i) {
            const Text element = parser.GetElementText(i);
            const size_t at = t.find(element);
            if (at != Text::npos) t.erase(at, element.size());
        }
        benchmark::DoNotOptimize(t.data());
    }
    Report(state, page);
}
BENCHMARK(BM_DeleteOpenOnlyPlainLoop)
    ->ArgsProduct({{8000, 32000}, {0, 1}})
    ->ArgNames({"elements", "br"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
