// The batch over 10,000 real-sized articles (5-50 KB, half GBK, half UTF-8), beside `cp -r` of the
// same tree (the floor: reading and writing every byte once).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "BatchTree.h"
#include "BenchProcess.h"
#include "engine/BatchRun.h"

namespace {

namespace fs = std::filesystem;

struct Tree {
    bench_process::TempFolder temp{"zt-bench-batch"};
    fs::path articles = temp.path / "文章";
    size_t bytes = 0;
    Tree() { bytes = bench_batch::MakeArticleTree(articles, 10000); }
};
Tree& SharedTree() {
    static Tree tree;
    return tree;
}

struct BenchHost : BatchHost {
    BatchOptions options;
    int32_t converted = 0;
    BenchHost() { options.recursive = true; }
    BatchOptions ReadOptions() override { return options; }
    void ShowSummary(const BatchSummary& summary) override { converted = summary.converted; }
};

void BM_BatchCore(benchmark::State& state) {
    Tree& tree = SharedTree();
    for (auto _ : state) {
        BenchHost host;
        BatchRun batch(host);
        batch.StartOrStopBatch({}, {ToText(tree.articles.string())});
        state.PauseTiming();
        if (host.converted != 10000) state.SkipWithError("not every article was converted");
        fs::remove_all(tree.temp.path / "排版结果");
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(tree.bytes));
}
BENCHMARK(BM_BatchCore)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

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
