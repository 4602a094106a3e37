// Word-pair replacement with 1,000 pairs over a 200 KB (100,000 code units) Chinese article: the fast
// strategy (one index, one rebuild) against the sequential one (one replace pass per pair), in the
// same run.
#include <benchmark/benchmark.h>

#include "BenchArticle.h"
#include "text/WordPairs.h"

namespace {

using namespace bench_article;

struct Fixture {
    Text article = MakeArticle(100000);
    TextArray finds = MakeWords(article, 1000, 11);
    TextArray replacements;
    Fixture() {
        Lcg rng(13);
        for (size_t i = 0; i < finds.size(); ++i)
            replacements.push_back(
                {char16_t(0x4E00 + rng.Next() % 3000), char16_t(0x4E00 + rng.Next() % 3000)});
    }
};

void BM_WordPairs(benchmark::State& state) {
    static const Fixture f;
    const bool fast = state.range(0) != 0;
    TextArray finds = f.finds, replacements = f.replacements;
    for (auto _ : state) {
        Text text = f.article;
        ReplaceByWordPairs(text, u"", u"", false, -1, u"", false, nullptr, &finds, &replacements, nullptr,
                           fast, u"");
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_WordPairs)->ArgName("fast")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
