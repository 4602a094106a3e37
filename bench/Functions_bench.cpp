// The replace, delete and conversion functions over a 1 MB article (about 520,000 code units) through
// the run passes, in process. scripts/bench-functions.sh times the same work in fresh processes beside
// python3 and opencc.
#include <benchmark/benchmark.h>

#include "BenchArticle.h"
#include "BenchEntries.h"
#include "engine/RunEngine.h"
#include "functions/ConversionFunction.h"
#include "functions/ReplaceFunction.h"
#include "text/ScriptRegex.h"

namespace {

using namespace bench_article;

struct Fixture {
    Text article = MakeArticle(520000);
    TextArray finds = MakeWords(article, 1000, 11);
};

const Fixture& Data() {
    static const Fixture f;
    return f;
}

// Prepares once, then applies to a fresh copy of the article per iteration.
void RunList(benchmark::State& state, EntryList& list) {
    EngineHost host;
    RunEngine engine(host);
    engine.PreparePass(list);
    for (auto _ : state) {
        Text content = Data().article, title;
        engine.ApplyPass(list, content, title, 1, -1);
        benchmark::DoNotOptimize(content);
    }
}

// Engine 0 with 1,000 pairs one a line: sequential (0) or fast (1).
void BM_ReplacePairs(benchmark::State& state) {
    EntryList list;
    auto& s = AddEntry(list, kReplaceType).replaceSettings;
    s.分隔符号 = u"\\n";
    for (const Text& w : Data().finds) {
        s.欲替换 += (s.欲替换.empty() ? u"" : u"\r\n") + w;
        s.替换成 += (s.替换成.empty() ? u"" : u"\r\n") + (u"【" + w + u"】");
    }
    s.极速模式 = int32_t(state.range(0));
    RunList(state, list);
}
BENCHMARK(BM_ReplacePairs)->ArgName("fast")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Engine 2: one expression, the 1,000 finds as an alternation.
void BM_ReplaceScriptRegex(benchmark::State& state) {
    EntryList list;
    auto& s = AddEntry(list, kReplaceType).replaceSettings;
    s.替换引擎 = 2;
    for (const Text& w : Data().finds) s.欲替换 += (s.欲替换.empty() ? u"" : u"|") + EscapeRegexSpecialChars(w, 0);
    s.替换成 = u"【$&】";
    s.全局匹配 = 1;
    RunList(state, list);
}
BENCHMARK(BM_ReplaceScriptRegex)->Unit(benchmark::kMillisecond);

// Engine 5: 1,000 entries of one whole-text replacement each.
void BM_ReplaceWholeText1000(benchmark::State& state) {
    EntryList list;
    for (const Text& w : Data().finds) {
        auto& s = AddEntry(list, kReplaceType).replaceSettings;
        s.替换引擎 = 5;
        s.欲替换 = w;
        s.替换成 = u"【" + w + u"】";
    }
    RunList(state, list);
}
BENCHMARK(BM_ReplaceWholeText1000)->Unit(benchmark::kMillisecond);

// Delete type 0: the 1,000 texts deleted, ASCII case ignored.
void BM_DeleteTexts(benchmark::State& state) {
    EntryList list;
    auto& s = AddEntry(list, kDeleteType).deleteSettings;
    s.删指定内容 = 1;
    for (const Text& w : Data().finds) s.指定内容 += (s.指定内容.empty() ? u"" : u"|") + w;
    RunList(state, list);
}
BENCHMARK(BM_DeleteTexts)->Unit(benchmark::kMillisecond);

void BM_ReplaceTextFast(benchmark::State& state) {
    const Text& find = Data().finds[0];
    for (auto _ : state) {
        Text content = Data().article;
        benchmark::DoNotOptimize(ReplaceTextFast(content, find, u"X", false, -1));
    }
}
BENCHMARK(BM_ReplaceTextFast)->Unit(benchmark::kMillisecond);

void BM_ToTraditional(benchmark::State& state) {
    EntryList list;
    AddEntry(list, kConversionType).conversionSettings.转换类型 = 0;
    RunList(state, list);
}
BENCHMARK(BM_ToTraditional)->Unit(benchmark::kMillisecond);

}  // namespace
