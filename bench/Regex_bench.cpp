// The regex layer over a 1 MB article: every sentence, comment stripping, and how long a
// catastrophic pattern takes to fail.
#include <benchmark/benchmark.h>

#include "base/core/RegexEngine.h"
#include "text/ScriptRegex.h"

namespace {

const Text& Article() {
    static const Text text = [] {
        Text t;
        while (t.size() < 512 * 1024) t += u"<p>这是一个用于测试的句子，包含标点。</p><!-- 注释 -->\r\n";
        return t;
    }();
    return text;
}

void BM_ExecuteSentences(benchmark::State& state) {
    rg_VarnixZhengZeBiaoDaShiLei re;
    // Each piece of the article has one 。 and the negated class crosses line breaks, so a match
    // runs from one 。 to the next, tags and comment included.
    re.Create(u"[^。]+。", true, true, true);
    int32_t count = 0;
    for (auto _ : state) count = re.Execute(Article());
    state.counters["matches"] = count;
}
BENCHMARK(BM_ExecuteSentences)->Unit(benchmark::kMillisecond);

void BM_StripComments(benchmark::State& state) {
    rg_VarnixZhengZeBiaoDaShiLei re;
    // Lazy, so a match ends at the first -->; a greedy one would run on to the last comment.
    re.Create(u"<!--[\\s\\S]*?-->", true, true, true);
    for (auto _ : state) benchmark::DoNotOptimize(re.Replace(Article(), u""));
}
BENCHMARK(BM_StripComments)->Unit(benchmark::kMillisecond);

void BM_CatastrophicPatternFails(benchmark::State& state) {
    RegexEngine engine(u"(a+)+$", 0);
    // The final ! keeps $ from matching after the run, while backtracking can split n letters in
    // 2^(n-1) ways: aaa as 3, 2+1, 1+2 or 1+1+1.
    const Text subject = Text(10000, u'a') + u"!";
    for (auto _ : state) benchmark::DoNotOptimize(engine.Replace(subject, u"X"));
    state.SetLabel(engine.Error().empty() ? "no error" : "limit reported");
}
BENCHMARK(BM_CatastrophicPatternFails)->Unit(benchmark::kMillisecond);

}  // namespace
