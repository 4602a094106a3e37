// The batch over 10,000 real-sized articles (5-50 KB, half GBK, half UTF-8) with a four-entry
// function group (word-list replacement, a regular-expression replacement, blank lines, width
// conversion), beside a Python 3 script doing the same steps with re and codecs
// (bench/batch_reference.py) and beside `cp -r` of the same tree (the floor: every byte read and
// written once). All three are whole runs over the same files; run the program alone on the machine.
//
// The function types run their own code where it is built. Where a type's code is not built yet, the
// benchmark plugs in a plain stand-in made of the text toolkit's operations (the label names them),
// so that the batch does the same work as the script either way.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "BatchTree.h"
#include "BenchProcess.h"
#include "base/core/Regex.h"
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

// Lines empty after trimming dropped, CR LF between the others.
void DropBlankLines(Text& content) {
    Text out;
    out.reserve(content.size());
    size_t start = 0;
    while (start <= content.size()) {
        size_t end = content.find(u"\r\n", start);
        if (end == Text::npos) end = content.size();
        bool blank = true;
        for (size_t i = start; i < end && blank; ++i) blank = IsTrimUnit(content[i]);
        if (!blank) {
            if (!out.empty()) out += u"\r\n";
            out.append(content, start, end - start);
        }
        start = end + 2;
    }
    content = std::move(out);
}

// Full-width forms to half width: U+3000 to a space, U+3002 to ".", U+FF01-U+FF5E down by 0xFEE0.
void ToHalfWidth(Text& content) {
    for (char16_t& c : content) {
        if (c == 0x3000)
            c = u' ';
        else if (c == 0x3002)
            c = u'.';
        else if (c >= 0xFF01 && c <= 0xFF5E)
            c = char16_t(c - 0xFEE0);
    }
}

// The function types of the group, with stand-ins for the ones not built yet; names the stand-ins.
FunctionTypeTable TypesWithStandIns(std::string& standIns) {
    FunctionTypeTable table = BuiltFunctionTypes();
    auto note = [&](const char* name) { standIns += standIns.empty() ? name : std::string(", ") + name; };
    if (!table[kWordListReplaceType].prepare) {
        note("word-list prepare");
        table[kWordListReplaceType].prepare = [](RunEngine&, ObjectBase& settings) {
            auto& s = static_cast<rg_CiTiHuanGongNeng&>(settings);
            s.WordReplacer.LoadSourceWords(s.原始词, u"\r\n");
            s.WordReplacer.LoadReplacementWords(s.替换词, u"\r\n");
        };
    }
    if (!table[kWordListReplaceType].apply) {
        note("word-list apply");
        table[kWordListReplaceType].apply = [](RunEngine&, ObjectBase& settings, Text& content, Text&, int32_t) {
            static_cast<rg_CiTiHuanGongNeng&>(settings).WordReplacer.ReplaceInText(content);
        };
    }
    if (!table[kReplaceType].apply) {
        note("regex replace");
        auto regex = std::make_shared<Regex>();
        table[kReplaceType].prepare = [regex](RunEngine&, ObjectBase& settings) {
            regex->Compile(static_cast<rg_TiHuanGongNeng&>(settings).欲替换);
        };
        table[kReplaceType].apply = [regex](RunEngine&, ObjectBase& settings, Text& content, Text&, int32_t) {
            Text out;
            if (regex->Replace(content, static_cast<rg_TiHuanGongNeng&>(settings).替换成, 0, -1, out))
                content = std::move(out);
        };
    }
    if (!table[kBlankLineType].apply) {
        note("blank lines");
        table[kBlankLineType].apply = [](RunEngine&, ObjectBase&, Text& content, Text&, int32_t) {
            DropBlankLines(content);
        };
    }
    if (!table[kConversionType].apply) {
        note("width conversion");
        table[kConversionType].apply = [](RunEngine&, ObjectBase&, Text& content, Text&, int32_t) {
            ToHalfWidth(content);
        };
    }
    return table;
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
    std::vector<ArticleProcessor> ConcurrentProcessors(int32_t count) override {
        if (oneAtATime) return {};
        return EngineBatchHost::ConcurrentProcessors(count);
    }
};

// The batch alone, without function group: reading, decoding, encoding, staging, checking and
// placing every file (range 0); with the four-entry group, articles side by side on worker threads
// (range 1), and one at a time, as a group with a type that carries something from one article to
// the next runs (range 2).
void BM_BatchCore(benchmark::State& state) {
    Tree& tree = SharedTree();
    const bool withGroup = state.range(0) >= 1;
    GroupHost host;
    RunEngine engine(host);
    std::string standIns;
    if (withGroup) engine.SetFunctionTypes(TypesWithStandIns(standIns));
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
    host.rows = withGroup ? 1 + engine.entryList.Count() : 0;

    for (auto _ : state) {
        BenchHost batchHost(engine);
        batchHost.oneAtATime = state.range(0) == 2;
        BatchRun batch(batchHost);
        batch.StartOrStopBatch({}, {ToText(tree.articles.string())});
        state.PauseTiming();
        if (batchHost.converted != kArticles) state.SkipWithError("not every article was converted");
        fs::remove_all(tree.temp.path / "排版结果");
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(tree.bytes));
    if (withGroup) state.SetLabel(standIns.empty() ? "own code of every type" : "stand-ins: " + standIns);
}
BENCHMARK(BM_BatchCore)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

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
