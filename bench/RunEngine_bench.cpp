// The run engine's own costs: saving and loading a 200-entry scheme of mixed types, and running a
// 15-entry group (every type once; dedupe goes to the worker and back) over an article of a million
// code units. The "per_entry" counter is the time of one run divided by its 15 entries. With
// built:0 no type has code, so every entry passes the text through and the figure is the engine's
// own overhead per entry; built:1 runs the function code that is built, with these settings.
#include <benchmark/benchmark.h>

#include "BenchArticle.h"
#include "BenchProcess.h"
#include "engine/RunEngine.h"

namespace {

// A run without windows in function-group mode: the tree shows the group, no page exists.
struct GroupHost : EngineHost {
    int32_t rows = 0;
    int32_t TreeNodeCount() override { return rows; }
    bool IsRunModeButtonDown(RunMode mode) override { return mode == RunMode::FunctionGroup; }
    int32_t InsertTreeRow(int32_t, const Text&, int32_t, int32_t) override { return rows++; }
    void ClearTree() override { rows = 0; }
};

// Entries of every type in turn, their settings given texts and numbers.
void FillGroup(RunEngine& engine, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        rg_PaiBanGongNeng e;
        e.functionType = i % kFunctionTypeCount;
        e.enabled = 1;
        e.name = u"功能" + IntToText(i);
        e.groupName = u"组" + IntToText(i / 10);
        e.replaceSettings.欲替换 = u"甲\r\n乙\r\n丙" + IntToText(i);
        e.replaceSettings.替换成 = u"一\r\n二\r\n三";
        e.webPageSettings.标签范围 = u"script|style|div,class,ad";
        e.webPageSettings.输入锚链 = u"<a href=\"http://example.com/\">例子</a>";
        e.keywordInsertSettings.关键词列表 = u"关键词一\r\n关键词二";
        e.positionInsertSettings.固定内容 = u"固定";
        e.positionInsertSettings.随机内容 = u"随机一\r\n随机二";
        e.positionInsertSettings.顺序内容 = u"顺序一\r\n顺序二";
        e.paragraphSettings.行包含 = u"广告|推广";
        e.paragraphSettings.行不含 = u"正文";
        e.deleteSettings.指定内容 = u"删掉|这个";
        e.wordListReplaceSettings.原始词 = u"如果\r\n但是";
        e.wordListReplaceSettings.替换词 = u"假如\r\n可是";
        e.imageReplaceSettings.新图片 = u"<img src=\"a.png\">";
        e.imageReplaceSettings.替换目标 = 1;  // never the reachability check: a benchmark asks no server
        e.dedupeSortSettings.排序类型 = 3;
        engine.entryList.Add(e);
    }
}

// A 200-entry group and a scheme file in a folder of its own.
struct Scheme {
    bench_process::TempFolder dir{"zt-bench-scheme"};
    GroupHost host;
    RunEngine engine{host};
    rg_VarnixPeiZhiLei config;
    Text path = ToText((dir.path / "方案.ini").string());
    Scheme() {
        FillGroup(engine, 200);
        config.LoadFromFile(path);
    }
};

void BM_SaveScheme200(benchmark::State& state) {
    Scheme scheme;
    (void)scheme.engine.SaveFunctionGroup(scheme.config, 0);  // the side files exist and are up to date
    (void)scheme.config.SaveToFile();
    const bool rewrite = state.range(0) != 0;
    int32_t n = 0;
    for (auto _ : state) {
        // Rewriting: one name changes each time, so the file is written (the side files are not).
        if (rewrite) scheme.engine.entryList[0].name = u"功能" + IntToText(++n);
        (void)scheme.engine.SaveFunctionGroup(scheme.config, 0);
        benchmark::DoNotOptimize(scheme.config.SaveToFile());
    }
}
BENCHMARK(BM_SaveScheme200)->Arg(0)->Arg(1)->ArgName("rewrite")->Unit(benchmark::kMillisecond);

void BM_LoadScheme200(benchmark::State& state) {
    Scheme scheme;
    (void)scheme.engine.SaveFunctionGroup(scheme.config, 0);
    (void)scheme.config.SaveToFile();
    GroupHost host;
    RunEngine engine(host);
    for (auto _ : state) {
        rg_VarnixPeiZhiLei config;
        config.LoadFromFile(scheme.path);
        engine.LoadFunctionGroup(config, 0, -1, 1);
        benchmark::DoNotOptimize(engine.entryList.Count());
    }
}
BENCHMARK(BM_LoadScheme200)->Unit(benchmark::kMillisecond);

constexpr size_t kArticleUnits = 1000000;

// A whole preview: run list, preparation, the article copied in, the apply pass.
void BM_PreviewGroup15(benchmark::State& state) {
    const Text article = bench_article::MakeArticle(kArticleUnits);
    GroupHost host;
    RunEngine engine(host);
    if (state.range(0) == 0) engine.SetFunctionTypes(FunctionTypeTable{});
    FillGroup(engine, kFunctionTypeCount);
    host.rows = kFunctionTypeCount + 2;
    for (auto _ : state) benchmark::DoNotOptimize(engine.PreviewText(article, false, false));
    state.counters["per_entry"] = benchmark::Counter(double(state.iterations()) * kFunctionTypeCount,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PreviewGroup15)->Arg(0)->Arg(1)->ArgName("built")->Unit(benchmark::kMillisecond);

// One file of a batch: the prepared run list applied to the article (the per-file loop's share).
void BM_ApplyGroup15(benchmark::State& state) {
    const Text article = bench_article::MakeArticle(kArticleUnits);
    GroupHost host;
    RunEngine engine(host);
    if (state.range(0) == 0) engine.SetFunctionTypes(FunctionTypeTable{});
    FillGroup(engine, kFunctionTypeCount);
    host.rows = kFunctionTypeCount + 2;
    engine.AssembleRunList(engine.runList, 0);
    for (auto _ : state) {
        state.PauseTiming();
        engine.contentText = article;
        engine.titleText = u"标题";
        state.ResumeTiming();
        engine.ApplyBatchRunList(1);
    }
    state.counters["per_entry"] = benchmark::Counter(double(state.iterations()) * kFunctionTypeCount,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ApplyGroup15)->Arg(0)->Arg(1)->ArgName("built")->Unit(benchmark::kMillisecond);

}  // namespace
