// A batch of many small files (200-2,000 bytes, UTF-8, in one folder, no function group) twice: first
// while the result folder is empty, then again while it holds the first batch's results, which the
// second replaces (range 1: 0). Range 1: 1 places the results beside the sources instead, with
// backups, so that the second batch's backups take numbered names. Range 2: 1 flushes the files to
// the disk before each batch, as they are when a user runs a batch again later; 0 runs the batches
// back to back. A batch's time ends when it reports its end (every result in place); freed_ms ends
// once the storage of the results the second batch replaced is given back too (the program waits for
// that before it ends). delete_ms: the time to delete the results afterwards (the share of the second
// batch that replacing them costs at least, where deleting files is slow). cp_empty_ms and cp_full_ms:
// what the file system charges for the same: `cp -r` of the results the batches wrote into an empty
// folder, then again over the full one it left (cp writes each file over the earlier one, which frees
// and allocates its blocks), on the same disk, flushed before each as the batches are; cp_full_per_empty
// is the anchor of full_per_empty. Both batches and both copies of one size run in the same iteration,
// so that other work on the machine weighs on all alike; the counters give each one's mean and the
// ratios.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "BenchEntries.h"
#include "BenchProcess.h"
#include "engine/EngineBatchHost.h"
#include "engine/RunEngine.h"

namespace {

namespace fs = std::filesystem;

struct SmallFiles {
    bench_process::TempFolder temp{"zt-bench-full-folder"};
    fs::path sources = temp.path / "文章";
    explicit SmallFiles(int64_t count) {
        fs::create_directories(sources);
        std::string line = "这是一篇很短的文章，用来测量结果文件夹已满时的批量处理。\n";
        for (int64_t i = 0; i < count; ++i) {
            const std::string name = "短文" + std::to_string(i) + ".txt";
            FILE* f = fopen((sources / name).c_str(), "wb");
            if (!f) continue;
            for (int64_t lines = 2 + i % 20; lines > 0; --lines) fwrite(line.data(), 1, line.size(), f);
            fclose(f);
        }
    }
};

struct QuietHost : EngineBatchHost {
    int32_t converted = 0;
    explicit QuietHost(RunEngine& engine) : EngineBatchHost(engine) {}
    void ShowSummary(const BatchSummary& summary) override { converted = summary.converted; }
};

struct BatchTimes {
    double reported = -1;  // until the batch reported its end; negative when not every file was converted
    double freed = 0;      // until the converter was done with the files it replaced
};

// One batch over the folder.
BatchTimes TimedBatch(const fs::path& folder, int64_t count, bool inPlace, bool flush) {
    BenchGroupHost host;
    RunEngine engine{host};
    QuietHost batchHost(engine);
    batchHost.options.saveToNewLocation = !inPlace;
    // What the last batch wrote is on the disk, as it is when a user runs a batch again later.
    if (flush) ::sync();
    auto batch = std::make_unique<BatchRun>(batchHost);
    const auto start = std::chrono::steady_clock::now();
    batch->StartOrStopBatch({}, {ToText(folder.string())});
    const std::chrono::duration<double> reported = std::chrono::steady_clock::now() - start;
    batch.reset();
    const std::chrono::duration<double> freed = std::chrono::steady_clock::now() - start;
    return {batchHost.converted == count ? reported.count() : -1, freed.count()};
}

void BM_BatchIntoFullResultFolder(benchmark::State& state) {
    const int64_t count = state.range(0);
    const bool inPlace = state.range(1) != 0;
    const bool flush = state.range(2) != 0;
    SmallFiles files(count);
    // A dropped folder's results go under its parent.
    const fs::path results = files.temp.path / "排版结果";
    double emptySeconds = 0, fullSeconds = 0, freedSeconds = 0, deleteSeconds = 0;
    double copyEmptySeconds = 0, copyFullSeconds = 0;
    for (auto _ : state) {
        const BatchTimes empty = TimedBatch(files.sources, count, inPlace, flush);
        const BatchTimes full = TimedBatch(files.sources, count, inPlace, flush);
        if (empty.reported < 0 || full.reported < 0) state.SkipWithError("not every file was converted");
        emptySeconds += empty.reported;
        fullSeconds += full.reported;
        freedSeconds += full.freed;
        state.PauseTiming();
        // The anchor: the same results copied into an empty folder and then over the full one.
        const fs::path copy = files.temp.path / "copy";
        for (double* seconds : {&copyEmptySeconds, &copyFullSeconds}) {
            if (flush) ::sync();
            std::string output;
            const auto start = std::chrono::steady_clock::now();
            // In place, the results are the articles' own folder.
            const fs::path written = inPlace ? files.sources : results;
            if (!bench_process::Run({"cp", "-rT", written.string(), copy.string()}, output))
                state.SkipWithError("cp failed");
            const std::chrono::duration<double> copying = std::chrono::steady_clock::now() - start;
            *seconds += copying.count();
        }
        fs::remove_all(copy);
        // The floor of a batch that replaces its results: deleting them, flushed, from the disk.
        ::sync();
        const auto start = std::chrono::steady_clock::now();
        fs::remove_all(results);
        const std::chrono::duration<double> deleting = std::chrono::steady_clock::now() - start;
        deleteSeconds += deleting.count();
        fs::remove_all(files.temp.path / "原文件备份");
        state.ResumeTiming();
    }
    const double runs = double(state.iterations());
    state.counters["empty_ms"] = 1000 * emptySeconds / runs;
    state.counters["full_ms"] = 1000 * fullSeconds / runs;
    state.counters["freed_ms"] = 1000 * freedSeconds / runs;
    state.counters["delete_ms"] = 1000 * deleteSeconds / runs;
    state.counters["full_per_empty"] = emptySeconds > 0 ? fullSeconds / emptySeconds : 0;
    state.counters["cp_empty_ms"] = 1000 * copyEmptySeconds / runs;
    state.counters["cp_full_ms"] = 1000 * copyFullSeconds / runs;
    state.counters["cp_full_per_empty"] = copyEmptySeconds > 0 ? copyFullSeconds / copyEmptySeconds : 0;
}
BENCHMARK(BM_BatchIntoFullResultFolder)
    ->ArgsProduct({{1000, 10000, 66000, 100000}, {0, 1}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
