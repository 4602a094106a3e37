// One large article through each function type, a six-step group, the preview and a batch of that
// one file, at 2 and 32 MB of UTF-8 (also 200 MB with ZT_BENCH_200MB=1 in the environment). The time of
// 32 MB should be about 16 times that of 2 MB. The article is a web page of Chinese paragraphs with
// links and images (bench_article::MakeHtmlPage), so every type finds work in it.
//
// No set-up call: the core must keep its large buffers for reuse by itself.
//
// Every size runs for at least three seconds, so that the time of 32 MB, like that of 2 MB, is the
// mean of several runs with the memory of the earlier ones reused. The first run of each benchmark
// also pays for its fresh memory: "first_ms" is its time.
//
// Counters: "mb" the article's UTF-8 size; "mem_x" the growth of the process's peak resident memory
// while the benchmark ran (the article itself included) over that size, free memory kept from
// earlier runs given back before. More sizes in MB: ZT_BENCH_MB=4,8,16.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "BatchTree.h"
#include "BenchArticle.h"
#include "BenchEntries.h"
#include "BenchMemory.h"
#include "BenchProcess.h"
#include "SixSteps.h"
#include "base/core/Charset.h"
#include "base/core/LargeBuffer.h"
#include "engine/BatchRun.h"
#include "engine/EngineBatchHost.h"
#include "engine/RunEngine.h"

namespace fs = std::filesystem;

namespace {

using namespace bench_article;
using namespace bench_six_steps;
using bench_memory::ResetPeakMemory;
using bench_memory::StatusKb;

// The Chinese Debian FAQ's web pages (package debian-faq-zh-cn), each whole with its head, one after
// another as often as needed for `bytes` of UTF-8; empty when they are not installed.
Text RealPages(size_t bytes) {
    Text all;
    size_t allBytes = 0;
    for (const auto& p : FaqPagePaths()) {
        ByteBuffer b;
        if (!ReadWholeFile(ToText(p.string()), b)) continue;
        all += ToText(b);
        allBytes += b.size();
    }
    if (allBytes == 0) return Text();
    Text text;
    for (size_t made = 0; made < bytes; made += allBytes) text += all;
    return text;
}

// The article of the benchmark: kind 0 the generated web page, 1 the FAQ's pages, of about
// `megabytes` MB of UTF-8. Made anew for each benchmark, so that its memory counts in the peak.
struct Article {
    Text text;
    size_t bytes = 0;
    Article(int64_t megabytes, int64_t kind) {
        text = kind == 0 ? MakeHtmlPage(size_t(megabytes) * 5000, size_t(megabytes) * 2500)
                         : RealPages(size_t(megabytes) << 20);
        bytes = Utf8Length(text);
    }
};

const TextList& Words() {
    static const TextList words = MakeWords(MakeArticle(200000), 200, 5);
    return words;
}

// Resets the peak before the article is made and reports it after the run, with the first
// iteration's time (FirstDone at the end of the first iteration's timed part).
struct MemoryWatch {
    using Clock = std::chrono::steady_clock;
    benchmark::State& state;
    int64_t startKb;
    Clock::time_point firstStart{};
    double firstMs = -1;
    explicit MemoryWatch(benchmark::State& s) : state(s) {
        ReleaseSpareMemory(true);  // memory kept from earlier runs would hide this one's growth
        ResetPeakMemory();
        startKb = StatusKb("VmRSS:");
    }
    void FirstStart() {
        if (firstMs < 0) firstStart = Clock::now();
    }
    void FirstDone() {
        if (firstMs < 0) firstMs = std::chrono::duration<double, std::milli>(Clock::now() - firstStart).count();
    }
    void Report(size_t articleBytes) {
        state.counters["mb"] = double(articleBytes) / (1 << 20);
        state.counters["mem_x"] = double(StatusKb("VmHWM:") - startKb) * 1024 / double(articleBytes);
        state.counters["first_ms"] = firstMs;
    }
};

// One entry per type with code, set to do work on the page (no web access).
const std::vector<std::pair<const char*, std::function<void(EntryList&)>>>& TypeCases() {
    static const std::vector<std::pair<const char*, std::function<void(EntryList&)>>> cases = {
        {"Replace", AddReplace},
        {"ReplaceRegex",
         [](EntryList& l) {
             auto& s = AddEntry(l, kReplaceType).replaceSettings;
             s.替换引擎 = 3;
             s.欲替换 = u"<a [^>]*>";
             s.替换成 = u"<a>";
             s.全局匹配 = 1;
         }},
        {"WebPage", AddWebPage},
        {"KeywordInsert", AddKeywordInsert},
        {"PositionInsert",
         [](EntryList& l) {
             auto& s = AddEntry(l, kPositionInsertType).positionInsertSettings;
             s.固定内容 = u"【插入】";
             s.插入位置 = 10;
             s.定位字符 = u"</p>";
             s.全部字符 = 1;
         }},
        {"LineInsert",
         [](EntryList& l) {
             auto& s = AddEntry(l, kLineInsertType).lineInsertSettings;
             s.行首内容 = u"#数字编号#、";
             s.行尾内容 = u"（完）";
             s.仅限非空行 = 1;
         }},
        {"Paragraph", AddParagraph},
        {"ConversionWidth", AddWidth},
        {"Delete",
         [](EntryList& l) {
             auto& s = AddEntry(l, kDeleteType).deleteSettings;
             s.删超链接 = 1;
             s.删指定内容 = 1;
             s.指定内容 = u"广告位|测试";
         }},
        {"Extract",
         [](EntryList& l) {
             auto& s = AddEntry(l, kExtractType).extractSettings;
             s.头标记 = u"<p>";
             s.尾标记 = u"</p>";
         }},
        {"DedupeSort",
         [](EntryList& l) {
             auto& s = AddEntry(l, kDedupeSortType).dedupeSortSettings;
             s.去重类型 = 1;
             s.排序类型 = 1;
         }},
        {"LineBreakPunct",
         [](EntryList& l) {
             auto& s = AddEntry(l, kLineBreakPunctType).lineBreakPunctSettings;
             s.换行操作 = u"3";
             s.插入换行数 = u"1";
             s.标点操作 = 1;
         }},
        {"WordListReplace",
         [](EntryList& l) {
             auto& s = AddEntry(l, kWordListReplaceType).wordListReplaceSettings;
             for (const Text& w : Words()) {
                 s.原始词 += w + u"\r\n";
                 s.替换词 += u"【" + w + u"】\r\n";
             }
             s.子分隔符 = u"没有";
         }},
        {"ImageReplace",
         [](EntryList& l) {
             auto& s = AddEntry(l, kImageReplaceType).imageReplaceSettings;
             s.替换目标 = 1;
             s.替换动作 = 3;
             s.新图片 = u"<img src=\"new.png\">";
         }},
        {"BlankLines", AddBlankLines},
        {"SixSteps", AddSixSteps},
    };
    return cases;
}

// The group prepared once, then applied to a fresh copy of the article per iteration.
void BM_Apply(benchmark::State& state, const std::function<void(EntryList&)>& add) {
    MemoryWatch memory(state);
    const Article article(state.range(0), state.range(1));
    const Text& page = article.text;
    if (page.empty()) return state.SkipWithError("no article");
    EntryList list;
    add(list);
    EngineHost host;
    RunEngine engine(host);
    engine.PreparePass(list);
    for (auto _ : state) {
        state.PauseTiming();
        Text content = page, title = u"标题";
        state.ResumeTiming();
        memory.FirstStart();
        engine.ApplyPass(list, content, title, 1, -1);
        memory.FirstDone();
        benchmark::DoNotOptimize(content);
    }
    memory.Report(article.bytes);
}

// The six-step group in an engine of its own, as the window holds it.
struct SixStepGroup {
    BenchGroupHost host;
    RunEngine engine{host};
    SixStepGroup() {
        AddSixSteps(engine.entryList);
        host.rows = 1 + engine.entryList.Count();
    }
};

// The six steps as the preview runs them: run list, preparation, the article copied in, the pass.
void BM_Preview(benchmark::State& state) {
    MemoryWatch memory(state);
    const Article article(state.range(0), state.range(1));
    const Text& page = article.text;
    if (page.empty()) return state.SkipWithError("no article");
    SixStepGroup group;
    RunEngine& engine = group.engine;
    for (auto _ : state) {
        memory.FirstStart();
        if (!engine.PreviewText(page, false, true)) state.SkipWithError("the preview did not run");
        memory.FirstDone();
        state.PauseTiming();
        engine.contentText = Text();
        state.ResumeTiming();
    }
    memory.Report(article.bytes);
}

struct OneFileBatchHost : EngineBatchHost {
    int32_t converted = 0;
    explicit OneFileBatchHost(RunEngine& engine) : EngineBatchHost(engine) {}
    void ShowSummary(const BatchSummary& summary) override { converted = summary.converted; }
};

// The six steps over a folder holding the article as one UTF-8 file: read, run, written beside.
void BM_Batch(benchmark::State& state) {
    bench_process::TempFolder temp("zt-bench-large-article");
    const fs::path folder = temp.path / "文章";
    fs::create_directories(folder);
    size_t bytes = 0;
    {
        const Article article(state.range(0), state.range(1));
        if (article.text.empty()) return state.SkipWithError("no article");
        bytes = article.bytes;
        const Utf8Text utf8 = ToUtf8(article.text);
        std::ofstream(folder / "大文章.htm", std::ios::binary).write(utf8.data(), std::streamsize(utf8.size()));
    }
    MemoryWatch memory(state);  // the batch reads the file itself
    SixStepGroup group;
    RunEngine& engine = group.engine;
    for (auto _ : state) {
        memory.FirstStart();
        OneFileBatchHost batchHost(engine);
        BatchRun batch(batchHost);
        batch.StartOrStopBatch({}, {ToText(folder.string())});
        memory.FirstDone();
        state.PauseTiming();
        if (batchHost.converted != 1) state.SkipWithError("the article was not converted");
        fs::remove_all(temp.path / "排版结果");
        state.ResumeTiming();
    }
    memory.Report(bytes);
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"mb", "real"});
    const bool huge = std::getenv("ZT_BENCH_200MB") && *std::getenv("ZT_BENCH_200MB") == '1';
    for (int64_t kind : {0, 1}) {
        b->Args({2, kind})->Args({32, kind});
        if (const char* extra = std::getenv("ZT_BENCH_MB"))
            for (const char* at = extra; *at;) {
                char* end = nullptr;
                const long mb = std::strtol(at, &end, 10);
                if (end == at) break;
                b->Args({mb, kind});
                at = *end ? end + 1 : end;
            }
        if (huge) b->Args({200, kind});
    }
    b->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
}

const int kRegistered = [] {
    for (const auto& [name, add] : TypeCases())
        Sizes(benchmark::RegisterBenchmark((std::string("BM_Apply/") + name).c_str(), BM_Apply, add));
    Sizes(benchmark::RegisterBenchmark("BM_Preview/SixSteps", BM_Preview));
    Sizes(benchmark::RegisterBenchmark("BM_Batch/SixSteps", BM_Batch));
    return 0;
}();

}  // namespace
