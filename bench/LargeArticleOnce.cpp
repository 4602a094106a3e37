// One large run in a fresh process, for measuring memory and CPU time the way a user's run meets
// them (an allocator preloaded, or the process's own large blocks turned off, weighs on all of it).
// scripts/bench-large-memory.sh runs it for each allocator in turn.
//
//   LargeArticleOnce preview MB        the six-step group's preview of a web page of MB MB of UTF-8
//   LargeArticleOnce preview-taken MB  the same with the page handed over to the preview, as the
//                                      window hands over the text it reads out of its source box
//   LargeArticleOnce apply MB          the six steps applied to a copy of that page
//   LargeArticleOnce batch MB          the six steps over a folder holding that page as one UTF-8 file
//   LargeArticleOnce tree FOLDER N     writes N real-sized articles under FOLDER (bench/BatchTree.h)
//   LargeArticleOnce batch-tree FOLDER the batch benchmarks' four-entry group over FOLDER; the results
//                                      go to 排版结果 beside it
//   LargeArticleOnce settings DIR MB   a settings folder DIR for the program (XDG_CONFIG_HOME/zeltrac):
//                                      the six-step group, run as a group, and the page as the saved
//                                      source text
//
// After a run it prints one line: the process's CPU time, the wall time of the run, the peak resident
// memory (VmHWM), the resident memory right after the run and again after IDLE seconds without work
// (environment ZT_IDLE_S, default 5), in MB, and the peak's growth over the article's size.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "BatchTree.h"
#include "BenchArticle.h"
#include "BenchMemory.h"
#include "SixSteps.h"
#include "base/core/Charset.h"
#include "engine/BatchRun.h"
#include "engine/Config.h"
#include "engine/EngineBatchHost.h"
#include "engine/RunEngine.h"

namespace fs = std::filesystem;
using bench_memory::StatusKb;

namespace {

double CpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

Text Page(long megabytes) {
    return bench_article::MakeHtmlPage(size_t(megabytes) * 5000, size_t(megabytes) * 2500);
}

struct SixStepGroup {
    BenchGroupHost host;
    RunEngine engine{host};
    SixStepGroup() {
        bench_six_steps::AddSixSteps(engine.entryList);
        host.rows = 1 + engine.entryList.Count();
    }
};

struct BatchHost : EngineBatchHost {
    int32_t converted = 0;
    explicit BatchHost(RunEngine& engine) : EngineBatchHost(engine) { options.recursive = true; }
    void ShowSummary(const BatchSummary& summary) override { converted = summary.converted; }
};

int32_t RunBatch(RunEngine& engine, const fs::path& folder) {
    BatchHost host(engine);
    BatchRun batch(host);
    batch.StartOrStopBatch({}, {ToText(folder.string())});
    return host.converted;
}

// The peak from here on, and the resident memory it starts from.
int64_t ResetPeak() {
    bench_memory::ResetPeakMemory();
    return StatusKb("VmRSS:");
}

void Report(const char* what, double cpuStart, std::chrono::steady_clock::time_point wallStart, int64_t startKb,
            size_t articleBytes, int64_t runStartKb = 0) {
    const double wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart).count();
    const double cpuMs = CpuMs() - cpuStart;
    const int64_t peakKb = StatusKb("VmHWM:"), afterKb = StatusKb("VmRSS:");
    const char* idleText = std::getenv("ZT_IDLE_S");
    const int idle = idleText ? std::atoi(idleText) : 5;
    std::this_thread::sleep_for(std::chrono::seconds(idle));
    const int64_t idleKb = StatusKb("VmRSS:");
    // mem_x: the peak's growth over the article's size from the start (the article made included);
    // run_x: from the run's start (what the run adds to the article it was given).
    std::printf("%s cpu_ms %.0f wall_ms %.0f peak_mb %.0f after_mb %.0f idle_mb %.0f mem_x %.2f run_x %.2f\n", what, cpuMs,
                wallMs, double(peakKb) / 1024, double(afterKb) / 1024, double(idleKb) / 1024,
                articleBytes ? double(peakKb - startKb) * 1024 / double(articleBytes) : 0.0,
                articleBytes && runStartKb ? double(peakKb - runStartKb) * 1024 / double(articleBytes) : 0.0);
}

int WriteSettings(const fs::path& dir, long megabytes) {
    fs::create_directories(dir / "ini");
    const Text page = Page(megabytes);
    SixStepGroup group;
    rg_VarnixPeiZhiLei config;
    config.LoadFromFile(ToText((dir / "软件配置.ini").string()));
    config.currentSection = u"主界面";
    config.WriteInt(u"已提醒_右上角选项", 1);
    // The source box's side file, named in the settings file's record of its side files.
    if (!config.WriteLongText(u"Varnix火花编辑框原文", page)) return 1;
    if (!group.engine.SaveSettingsWithGroup(config)) return 1;
    std::fprintf(stderr, "%zu bytes of UTF-8 as the saved source\n", Utf8Length(page));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc >= 2 ? argv[1] : "";
    if (mode == "settings" && argc >= 4) return WriteSettings(argv[2], std::atol(argv[3]));
    if (mode == "tree" && argc >= 4) {
        const size_t bytes = bench_batch::MakeArticleTree(argv[2], std::atoi(argv[3]));
        std::fprintf(stderr, "%zu bytes written\n", bytes);
        return 0;
    }
    const int64_t startKb = StatusKb("VmRSS:");
    if ((mode == "preview" || mode == "preview-taken" || mode == "apply") && argc >= 3) {
        Text page = Page(std::atol(argv[2]));
        const size_t bytes = Utf8Length(page);
        SixStepGroup group;
        const int64_t runStartKb = ResetPeak();
        const double cpu = CpuMs();
        const auto wall = std::chrono::steady_clock::now();
        if (mode == "preview-taken") {
            if (!group.engine.PreviewText(std::move(page), [] { return Text(); }, false, true)) return 1;
            group.engine.contentText = Text();
        } else if (mode == "preview") {
            if (!group.engine.PreviewText(page, false, true)) return 1;
            group.engine.contentText = Text();
        } else {
            Text content = page, title = u"标题";
            group.engine.PreparePass(group.engine.entryList);
            group.engine.ApplyPass(group.engine.entryList, content, title, 1, -1);
        }
        Report(mode.c_str(), cpu, wall, startKb, bytes, runStartKb);
        return 0;
    }
    if (mode == "batch" && argc >= 3) {
        const fs::path folder = fs::temp_directory_path() / ("zt-large-once-" + std::to_string(::getpid()));
        fs::create_directories(folder / "文章");
        size_t bytes = 0;
        {
            const Utf8Text utf8 = ToUtf8(Page(std::atol(argv[2])));
            bytes = utf8.size();
            std::ofstream(folder / "文章" / "大文章.htm", std::ios::binary).write(utf8.data(), std::streamsize(utf8.size()));
        }
        SixStepGroup group;
        const int64_t before = StatusKb("VmRSS:");
        bench_memory::ResetPeakMemory();
        const double cpu = CpuMs();
        const auto wall = std::chrono::steady_clock::now();
        const int32_t converted = RunBatch(group.engine, folder / "文章");
        Report("batch", cpu, wall, before, bytes);
        fs::remove_all(folder);
        return converted == 1 ? 0 : 1;
    }
    if (mode == "batch-tree" && argc >= 3) {
        BenchGroupHost host;
        RunEngine engine(host);
        Text sourceWords, replacementWords;
        for (const Text& w : bench_article::MakeWords(bench_article::MakeRealChineseText(600000), 200)) {
            sourceWords += w + u"\r\n";
            replacementWords += u"【" + w + u"】\r\n";
        }
        bench_batch::AddBatchGroup(engine.entryList, sourceWords, replacementWords);
        host.rows = 1 + engine.entryList.Count();
        const double cpu = CpuMs();
        const auto wall = std::chrono::steady_clock::now();
        const int32_t converted = RunBatch(engine, argv[2]);
        std::fprintf(stderr, "%d articles converted\n", converted);
        Report("batch-tree", cpu, wall, startKb, 0);
        return converted > 0 ? 0 : 1;
    }
    std::fprintf(stderr,
                 "usage: %s preview|preview-taken|apply|batch MB | tree FOLDER N | batch-tree FOLDER | settings DIR MB\n", argv[0]);
    return 2;
}
