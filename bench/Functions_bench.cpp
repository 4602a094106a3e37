// The replace, delete and conversion functions over a 1 MB article (about 520,000 code units) through
// the run passes, in process; the preview of a 1 MB article through a 10-step group with and without
// a conversion to traditional characters. scripts/bench-functions.sh times the same work in fresh
// processes beside python3 and opencc.
#include <benchmark/benchmark.h>

#include "BenchArticle.h"
#include "BenchEntries.h"
#include "../tests/engine/FakeEngineHost.h"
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

void BM_ToSimplified(benchmark::State& state) {
    static const Text traditional = [] {
        Text t = Data().article;
        ConvertChineseScript(t, 1);
        return t;
    }();
    EntryList list;
    AddEntry(list, kConversionType).conversionSettings.转换类型 = 1;
    EngineHost host;
    RunEngine engine(host);
    engine.PreparePass(list);
    for (auto _ : state) {
        Text content = traditional, title;
        engine.ApplyPass(list, content, title, 1, -1);
        benchmark::DoNotOptimize(content);
    }
}
BENCHMARK(BM_ToSimplified)->Unit(benchmark::kMillisecond);

// The conversion to traditional over 1 MB of real prose (the Chinese FAQ, its punctuation made half
// width as the preview's group does first): runs of ASCII between the Chinese, as in real articles.
void BM_ToTraditionalRealText(benchmark::State& state) {
    static const Text article = [] {
        Text t = MakeRealChineseText(1024 * 1024 / 2), title;
        EntryList halfWidth;
        AddEntry(halfWidth, kConversionType).conversionSettings.转换类型 = 5;
        EngineHost host;
        RunEngine engine(host);
        engine.PreparePass(halfWidth);
        engine.ApplyPass(halfWidth, t, title, 1, -1);
        return t;
    }();
    for (auto _ : state) {
        Text content = article;
        ConvertChineseScript(content, 1);
        benchmark::DoNotOptimize(content);
    }
}
BENCHMARK(BM_ToTraditionalRealText)->Unit(benchmark::kMillisecond);

// The preview of 1 MB of real Chinese text through ten steps: eight replacements, blank lines, and a
// conversion to half width (traditional 0) or to traditional characters (traditional 1).
void BM_PreviewTenSteps(benchmark::State& state) {
    static const Text article = bench_article::MakeRealChineseText(1024 * 1024 / 2);
    const char16_t* const pairs[][2] = {{u"的", u"之"},     {u"我们", u"咱们"}, {u"系统", u"體系"}, {u"Debian", u"德"},
                                        {u"。", u"。\r\n"}, {u"，", u", "},     {u"软件", u"軟件"}, {u"问题", u"疑問"}};
    FakeEngineHost host;
    RunEngine engine(host);
    host.SetMode(RunMode::FunctionGroup);
    for (const auto& p : pairs) {
        auto& s = AddEntry(engine.entryList, kReplaceType).replaceSettings;
        s.欲替换 = p[0];
        s.替换成 = p[1];
        s.全局匹配 = 1;
    }
    AddEntry(engine.entryList, kBlankLineType).blankLineSettings.空行处理 = 1;
    AddEntry(engine.entryList, kConversionType).conversionSettings.转换类型 = state.range(0) ? 0 : 5;
    host.InsertTreeRow(-1, u"默认组", 1, 3);
    for (int32_t i = 0; i < engine.entryList.Count(); ++i) host.InsertTreeRow(0, u"步骤", 0, 1);
    for (auto _ : state) {
        if (!engine.PreviewText(article, false, true)) state.SkipWithError("the preview did not run");
        state.PauseTiming();
        engine.contentText.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PreviewTenSteps)->ArgName("traditional")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
