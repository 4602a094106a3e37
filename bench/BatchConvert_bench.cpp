// The batch over 10,000 real-sized articles (5-50 KB, half GBK, half UTF-8) with a four-entry
// function group (word-list replacement, a regular-expression replacement, blank lines, width
// conversion; also six steps, with and without a line insertion in turn), beside a Python 3 script doing the same steps with re and codecs
// (bench/batch_reference.py) and beside `cp -r` of the same tree (the floor: every byte read and
// written once), all over the same files. The batch runs in this process, without program start; the
// script and cp are whole processes. Run the program alone on the machine.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "BatchTree.h"
#include "BenchProcess.h"
#include "engine/EngineBatchHost.h"
#include "engine/RunEngine.h"

namespace {

namespace fs = std::filesystem;

constexpr int kArticles = 10000;
const Text kRegexPattern = u"[ \\t]+(?=\\r\\n)";  // blanks at line ends

struct Tree {
    bench_process::TempFolder temp{"zt-bench-batch"};
    fs::path articles = temp.path / "文章";
    fs::path wordList = temp.path / "词表.txt";
    size_t bytes = 0;
    Text sourceWords, replacementWords;
    Tree() {
        bytes = bench_batch::MakeArticleTree(articles, kArticles);
        // 200 words of the articles' own prose, each replaced by itself with a mark.
        const TextList words = bench_article::MakeWords(bench_article::MakeRealChineseText(600000), 200);
        std::ofstream list(wordList, std::ios::binary);
        for (const Text& w : words) {
            sourceWords += w + u"\r\n";
            replacementWords += u"【" + w + u"】\r\n";
            list << ToUtf8(w) << '\t' << ToUtf8(u"【" + w + u"】") << '\n';
        }
    }
};
Tree& SharedTree() {
    static Tree tree;
    return tree;
}

// A host with the group in its tree, run as a whole group.
struct GroupHost : EngineHost {
    int32_t rows = 0;
    int32_t TreeNodeCount() override { return rows; }
    int32_t TreeRowTag(int32_t row) override { return row == 0 ? 1 : 0; }
    int32_t TreeRowParent(int32_t row) override { return row == 0 ? -1 : 0; }
    bool IsRunModeButtonDown(RunMode mode) override { return mode == RunMode::FunctionGroup; }
};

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

// The batch alone, without function group: reading, decoding, encoding, staging, checking and
// placing every file (range 0); with the four-entry group, articles side by side on worker threads
// (range 1), and one at a time on the batch's thread (range 2). The six-step group (the four, HTML
// tags removed and keywords inserted from each article's top words) side by side (range 3); the same
// with a line insertion that takes keywords in turn from article to article, as a pipeline (range 4)
// and one article at a time (range 5).
void BM_BatchCore(benchmark::State& state) {
    Tree& tree = SharedTree();
    const int64_t kind = state.range(0);
    const bool withGroup = kind >= 1;
    GroupHost host;
    RunEngine engine(host);
    rg_PaiBanGongNeng tags, keywords, inTurn;
    tags.functionType = kWebPageType;
    tags.webPageSettings.删除HTML = 1;
    keywords.functionType = kKeywordInsertType;
    keywords.keywordInsertSettings.取词自 = 2;
    keywords.keywordInsertSettings.插入的次数 = u"1";
    keywords.keywordInsertSettings.插入到正文 = 4;
    inTurn.functionType = kLineInsertType;
    inTurn.lineInsertSettings.行首内容 = u"#关键词#";
    inTurn.lineInsertSettings.关键词 = u"一\r\n二\r\n三";
    inTurn.lineInsertSettings.仅插第一行 = 1;
    if (kind >= 3) {
        tags.enabled = 1;
        engine.entryList.Add(tags);
    }
    rg_PaiBanGongNeng words, regex, blank, width;
    words.functionType = kWordListReplaceType;
    words.wordListReplaceSettings.原始词 = tree.sourceWords;
    words.wordListReplaceSettings.替换词 = tree.replacementWords;
    words.wordListReplaceSettings.子分隔符 = u"没有";
    regex.functionType = kReplaceType;
    regex.replaceSettings.替换引擎 = 3;
    regex.replaceSettings.欲替换 = kRegexPattern;
    regex.replaceSettings.全局匹配 = 1;
    blank.functionType = kBlankLineType;
    blank.blankLineSettings.空行处理 = 1;
    width.functionType = kConversionType;
    width.conversionSettings.转换类型 = 5;
    for (rg_PaiBanGongNeng* e : {&words, &regex, &blank, &width}) {
        e->enabled = 1;
        if (withGroup) engine.entryList.Add(*e);
    }
    if (kind >= 3) {
        keywords.enabled = 1;
        engine.entryList.Add(keywords);
    }
    if (kind >= 4) {
        inTurn.enabled = 1;
        engine.entryList.Add(inTurn);
    }
    host.rows = withGroup ? 1 + engine.entryList.Count() : 0;

    for (auto _ : state) {
        BenchHost batchHost(engine);
        batchHost.oneAtATime = kind == 2 || kind == 5;
        BatchRun batch(batchHost);
        batch.StartOrStopBatch({}, {ToText(tree.articles.string())});
        state.PauseTiming();
        if (batchHost.converted != kArticles) state.SkipWithError("not every article was converted");
        fs::remove_all(tree.temp.path / "排版结果");
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(tree.bytes));
}
BENCHMARK(BM_BatchCore)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_PythonReference(benchmark::State& state) {
    Tree& tree = SharedTree();
    const fs::path script = fs::path(__FILE__).parent_path() / "batch_reference.py";
    const fs::path out = tree.temp.path / "python";
    for (auto _ : state) {
        std::string printed;
        if (!bench_process::Run({"/usr/bin/python3", script.string(), tree.articles.string(), out.string(),
                                 tree.wordList.string()},
                                printed))
            state.SkipWithError("the reference script failed");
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
