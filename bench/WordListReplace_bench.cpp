// Word-list replacement with 20,000 word pairs over a 200 KB (100,000 code units) Chinese article:
// the position index against a plain scan of the article per word, in the same run.
#include <benchmark/benchmark.h>

#include "BenchArticle.h"
#include "base/core/Random.h"
#include "text/MatchRanges.h"
#include "text/WordListReplace.h"

namespace {

using namespace bench_article;

struct Fixture {
    Text article = MakeArticle(100000);
    TextList words = MakeWords(article, 20000);
    TextList replacements;
    TextList alternatives;
    Fixture() {
        Lcg rng(5);
        for (size_t i = 0; i < words.size(); ++i) {
            Text r{char16_t(0x4E00 + rng.Next() % 3000), char16_t(0x4E00 + rng.Next() % 3000)};
            replacements.push_back(r);
            alternatives.push_back(r + u"," + r.substr(0, 1) + u"," + r.substr(1));
        }
    }
};

const Fixture& Data() {
    static const Fixture f;
    return f;
}

void BM_WordListReplace_Index(benchmark::State& state) {
    const Fixture& f = Data();
    rg_VarnixCiTiHuanLei replacer;
    replacer.SourceWords = f.words;
    const bool withAlternatives = state.range(0) != 0;
    replacer.ReplacementWords = withAlternatives ? f.alternatives : f.replacements;
    replacer.Separator = withAlternatives ? u"," : u"";
    for (auto _ : state) {
        Text content = f.article;
        replacer.ReplaceInText(content);
        benchmark::DoNotOptimize(content);
    }
}
BENCHMARK(BM_WordListReplace_Index)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same result, with every word searched by a scan of the article.
void BM_WordListReplace_PlainScan(benchmark::State& state) {
    const Fixture& f = Data();
    for (auto _ : state) {
        IntArray starts, lengths, tags;
        FindAllPlain(f.article, f.words, starts, lengths, &tags);
        ResolveMatchRanges(starts, lengths, 1, 1, &tags);
        Text result;
        int32_t b = 0;
        for (size_t i = 0; i < starts.size(); ++i) {
            if (starts[i] < b) continue;
            result.append(f.article, size_t(b), size_t(starts[i] - b));
            result += f.replacements[size_t(tags[i])];
            b = starts[i] + lengths[i];
        }
        result.append(f.article, size_t(b));
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_WordListReplace_PlainScan)->Unit(benchmark::kMillisecond);

}  // namespace
