// The tree box's data: building the four index tables, structure queries through the tables and
// through the scan, and inserting nodes one by one.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>
#include <thread>

#include "views/core/TreeBoxData.h"

namespace {

// A tree like a large folder tree: short Chinese names, mostly shallow, some deeper runs.
void FillTree(TreeBoxData& box, int32_t count, uint32_t seed = 7) {
    std::mt19937 rng(seed);
    int32_t level = 0;
    for (int32_t i = 0; i < count; ++i) {
        Text name;
        for (uint32_t k = 2 + rng() % 7; k > 0; --k) name += char16_t(0x4E00 + rng() % 3000);
        box.AppendNode(name, int32_t(rng() % 2), i, 0, level);
        // Next level: one deeper (at most 6), the same, or back up a few.
        const uint32_t step = rng() % 10;
        if (step < 3 && level < 6) ++level;
        else if (step >= 7) level = std::max(0, level - int32_t(1 + rng() % 3));
    }
}

const TreeBoxData& SharedTree(int32_t count) {
    static std::map<int32_t, std::unique_ptr<TreeBoxData>> trees;
    auto& tree = trees[count];
    if (!tree) {
        tree = std::make_unique<TreeBoxData>();
        FillTree(*tree, count);
    }
    return *tree;
}

void BuildAllTables(TreeBoxData& box) {
    box.BuildNodeOffsetTable();
    box.BuildSubtreeEndTable();
    box.BuildParentTable();
    box.BuildSiblingTables();
}

// The four builds one after another on this thread, each from its own copy of the buffer.
void BM_BuildAllTables(benchmark::State& state) {
    TreeBoxData box(SharedTree(int32_t(state.range(0))));
    for (auto _ : state) {
        box.InvalidateIndexTables();
        BuildAllTables(box);
    }
    if (!box.IsOffsetTableCurrent() || !box.AreSiblingTablesCurrent()) state.SkipWithError("tables not built");
    state.SetComplexityN(state.range(0));
    state.counters["bytes"] = double(box.NodeBuffer.size());
}
BENCHMARK(BM_BuildAllTables)->RangeMultiplier(2)->Range(12500, 200000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// As a paint starts them: four worker threads sharing one copy, until all four tables are current.
void BM_IndexTasksUntilCurrent(benchmark::State& state) {
    TreeBoxData box(SharedTree(int32_t(state.range(0))));
    for (auto _ : state) {
        box.InvalidateIndexTables();
        box.StartIndexTasks();
        while (!(box.IsOffsetTableCurrent() && box.IsSubtreeEndTableCurrent() && box.IsParentTableCurrent() &&
                 box.AreSiblingTablesCurrent()))
            std::this_thread::yield();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_IndexTasksUntilCurrent)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Per node: locate it, its parent, both siblings, its subtree, whether it has children and its
// top-level ancestor, each query locating the node itself as a caller without a record does.
int64_t QueryMix(const TreeBoxData& box, const std::vector<int32_t>& nodes) {
    int64_t sum = 0;
    IntArray record, out;
    for (int32_t n : nodes) {
        record.clear();
        sum += box.LocateNode(n, &record, -2);
        sum += box.GetParentNode(n, nullptr, &out);
        sum += box.GetPreviousSibling(n, nullptr, &out);
        sum += box.GetNextSibling(n, nullptr, &out);
        sum += box.GetSubtreeRange(n, nullptr, &out, false);
        sum += box.HasChildNodes(n);
        sum += box.GetTopLevelAncestor(n);
    }
    return sum;
}
constexpr int kQueriesPerNode = 7;

std::vector<int32_t> RandomNodes(int32_t count, size_t how_many) {
    std::mt19937 rng(99);
    std::vector<int32_t> nodes;
    for (size_t i = 0; i < how_many; ++i) nodes.push_back(int32_t(rng() % uint32_t(count)));
    return nodes;
}

// With tables: 1,000 random nodes; scanning (a copy, whose tables are stale): 20.
void RunQueryMix(benchmark::State& state, bool tables) {
    const int32_t count = int32_t(state.range(0));
    TreeBoxData box(SharedTree(count));
    if (tables) BuildAllTables(box);
    const std::vector<int32_t> nodes = RandomNodes(count, tables ? 1000 : 20);
    for (auto _ : state) benchmark::DoNotOptimize(QueryMix(box, nodes));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(nodes.size()) * kQueriesPerNode);
    state.SetComplexityN(count);
}
void BM_QueryMixTables(benchmark::State& state) {
    RunQueryMix(state, true);
}
BENCHMARK(BM_QueryMixTables)->RangeMultiplier(2)->Range(12500, 200000)->Unit(benchmark::kMicrosecond)->Complexity();
void BM_QueryMixScan(benchmark::State& state) {
    RunQueryMix(state, false);
}
BENCHMARK(BM_QueryMixScan)->RangeMultiplier(2)->Range(12500, 100000)->Unit(benchmark::kMillisecond)->Complexity();

// 10,000 nodes one by one: the main window's pattern (a group row, then its entries under it with the
// group's record), and inserts under random parents that each locate their parent afresh.
void BM_Insert10000Grouped(benchmark::State& state) {
    for (auto _ : state) {
        TreeBoxData box;
        IntArray record;
        int32_t group = -1;
        for (int32_t i = 0; i < 10000; ++i) {
            if (i % 20 == 0) {
                group = box.InsertNode(-1, u"默认组", 1, -1, 0, 3, nullptr, true);
                record.clear();
            } else {
                box.InsertNode(group, u"替换条目名称", 0, -1, 0, 1, &record, true);
            }
        }
        benchmark::DoNotOptimize(box.NodeCount);
    }
}
BENCHMARK(BM_Insert10000Grouped)->Unit(benchmark::kMillisecond);

void BM_Insert10000RandomParents(benchmark::State& state) {
    for (auto _ : state) {
        TreeBoxData box;
        std::mt19937 rng(5);
        for (int32_t i = 0; i < 10000; ++i) {
            const int32_t parent = box.NodeCount == 0 || rng() % 4 == 0 ? -1 : int32_t(rng() % uint32_t(box.NodeCount));
            box.InsertNode(parent, u"文件夹", 0, -1, i, 0, nullptr, true);
        }
        benchmark::DoNotOptimize(box.NodeCount);
    }
}
BENCHMARK(BM_Insert10000RandomParents)->Unit(benchmark::kMillisecond);

}  // namespace
