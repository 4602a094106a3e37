// The batch over 10,000 real-sized articles (5-50 KB, half GBK, half UTF-8) with a four-entry
// function group (word-list replacement, a regular-expression replacement, blank lines, width
// conversion; also six steps, with and without a line insertion in turn), beside a Python 3 script doing the same steps with re and codecs
// (bench/batch_reference.py) and beside `cp -r` of the same tree (the floor: every byte read and
// written once), all over the same files. The batch runs in this process, without program start; the
// script and cp are whole processes. Run the program alone on the machine.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "BatchTree.h"
#include "BenchProcess.h"
#include "engine/EngineBatchHost.h"
#include "engine/RunEngine.h"

namespace {

namespace fs = std::filesystem;

constexpr int kArticles = 10000;

struct Tree {
    bench_process::TempFolder temp{"zt-bench-batch"};
    fs::path articles = temp.path / "文章";
    fs::path wordList = temp.path / "词表.txt";
    size_t bytes = 0;
    Text sourceWords, replacementWords;
    Tree() {
        bytes = bench_batch::MakeArticleTree(articles, kArticles);
        bench_batch::MakeWordList(sourceWords, replacementWords, wordList);
    }
};
Tree& SharedTree() {
    static Tree tree;
    return tree;
}

struct BenchHost : EngineBatchHost {
    int32_t converted = 0;
    bool oneAtATime = false;
    explicit BenchHost(RunEngine& engine) : EngineBatchHost(engine) { options.recursive = true; }
    void ShowSummary(const BatchSummary& summary) override { converted = summary.converted; }
    ArticlePipeline BatchPipeline(int32_t count) override {
        if (oneAtATime) return {};
        return EngineBatchHost::BatchPipeline(count);
    }
};

// A function group for a kind of batch: none (0), the four entries (1, 2), the six steps (3), the
// six steps and a line insertion that takes keywords in turn from article to article (4, 5).
struct KindEngine {
    BenchGroupHost host;
    RunEngine engine{host};
    KindEngine(const Tree& tree, int64_t kind) {
        if (kind >= 3)
            bench_batch::AddSixStepGroup(engine.entryList, tree.sourceWords, tree.replacementWords);
        else if (kind >= 1)
            bench_batch::AddBatchGroup(engine.entryList, tree.sourceWords, tree.replacementWords);
        if (kind >= 4) {
            auto& inTurn = AddEntry(engine.entryList, kLineInsertType).lineInsertSettings;
            inTurn.行首内容 = u"#关键词#";
            inTurn.关键词 = u"一\r\n二\r\n三";
            inTurn.仅插第一行 = 1;
        }
        host.rows = kind >= 1 ? 1 + engine.entryList.Count() : 0;
    }
};

// One batch over the tree; the articles converted.
int32_t RunBatch(Tree& tree, RunEngine& engine, bool oneAtATime) {
    BenchHost batchHost(engine);
    batchHost.oneAtATime = oneAtATime;
    BatchRun batch(batchHost);
    batch.StartOrStopBatch({}, {ToText(tree.articles.string())});
    return batchHost.converted;
}

// The batch alone, without function group: reading, decoding, encoding, staging, checking and
// placing every file (range 0); with the four-entry group, articles side by side on worker threads
// (range 1), and one at a time on the batch's thread (range 2). The six-step group (the four, HTML
// tags removed and keywords inserted from each article's top words) side by side (range 3); the same
// with a line insertion that takes keywords in turn from article to article, as a pipeline (range 4)
// and one article at a time (range 5).
void BM_BatchCore(benchmark::State& state) {
    Tree& tree = SharedTree();
    const int64_t kind = state.range(0);
    KindEngine group(tree, kind);
    for (auto _ : state) {
        const int32_t converted = RunBatch(tree, group.engine, kind == 2 || kind == 5);
        state.PauseTiming();
        if (converted != kArticles) state.SkipWithError("not every article was converted");
        fs::remove_all(tree.temp.path / "排版结果");
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(tree.bytes));
}
BENCHMARK(BM_BatchCore)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The six steps with the line insertion in turn (range 4) beside the same six steps side by side
// (range 3), one batch of each in turn, so that other work on the machine weighs on both alike. The
// time is that of both; the counters give each one's mean and in_turn / side_by_side.
void BM_InTurnBesideSideBySide(benchmark::State& state) {
    Tree& tree = SharedTree();
    KindEngine sideBySide(tree, 3), inTurn(tree, 4);
    double sideBySideSeconds = 0, inTurnSeconds = 0;
    for (auto _ : state) {
        for (KindEngine* group : {&sideBySide, &inTurn}) {
            const auto start = std::chrono::steady_clock::now();
            const int32_t converted = RunBatch(tree, group->engine, false);
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            (group == &inTurn ? inTurnSeconds : sideBySideSeconds) += took.count();
            state.PauseTiming();
            if (converted != kArticles) state.SkipWithError("not every article was converted");
            fs::remove_all(tree.temp.path / "排版结果");
            state.ResumeTiming();
        }
    }
    const double runs = double(state.iterations());
    state.counters["side_by_side_ms"] = 1000 * sideBySideSeconds / runs;
    state.counters["in_turn_ms"] = 1000 * inTurnSeconds / runs;
    state.counters["ratio"] = sideBySideSeconds > 0 ? inTurnSeconds / sideBySideSeconds : 0;
}
BENCHMARK(BM_InTurnBesideSideBySide)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_PythonReference(benchmark::State& state) {
    Tree& tree = SharedTree();
    // A relative source path is relative to the build folder the compiler ran in, this program's.
    fs::path source(__FILE__);
    if (source.is_relative()) source = fs::read_symlink("/proc/self/exe").parent_path() / source;
    const fs::path script = source.parent_path() / "batch_reference.py";
    const fs::path out = tree.temp.path / "python";
    for (auto _ : state) {
        std::string printed;
        if (!bench_process::Run({"/usr/bin/python3", script.string(), tree.articles.string(), out.string(),
                                 tree.wordList.string()},
                                printed)) {
            state.SkipWithError("the reference script failed");
            break;
        }
        state.PauseTiming();
        fs::remove_all(out);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(tree.bytes));
}
BENCHMARK(BM_PythonReference)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_CopyTree(benchmark::State& state) {
    Tree& tree = SharedTree();
    const fs::path copy = tree.temp.path / "copy";
    for (auto _ : state) {
        std::string out;
        if (!bench_process::Run({"cp", "-r", tree.articles.string(), copy.string()}, out)) state.SkipWithError("cp");
        state.PauseTiming();
        fs::remove_all(copy);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(tree.bytes));
}
BENCHMARK(BM_CopyTree)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
