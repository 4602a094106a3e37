// Keyword filters with 5,000 keywords over a 200 KB (100,000 code units) Chinese article, modes 0
// (hits) and 1 (whole lines): the filters against a plain scan per keyword with line ends searched
// around every hit, in the same run.
#include <benchmark/benchmark.h>

#include "BenchArticle.h"
#include "base/core/Utf16Bytes.h"
#include "text/KeywordFilter.h"
#include "text/MatchRanges.h"

namespace {

using namespace bench_article;

struct Fixture {
    Text article = MakeArticle(100000);
    TextList keywords = MakeWords(article, 5000, 7);
};

const Fixture& Data() {
    static const Fixture f;
    return f;
}

const Text kTemplate = u"<[*]>";

void BM_KeywordFilter_Text(benchmark::State& state) {
    const Fixture& f = Data();
    rg_VarnixWenBenCiKuGuoLuLei filter;
    filter.Keywords = f.keywords;
    for (auto _ : state) {
        Text content = f.article;
        filter.ApplyToText(content, kTemplate, int32_t(state.range(0)));
        benchmark::DoNotOptimize(content);
    }
}
BENCHMARK(BM_KeywordFilter_Text)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_KeywordFilter_Bytes(benchmark::State& state) {
    const Fixture& f = Data();
    rg_VarnixCiKuGuoLuLei filter;
    for (const Text& k : f.keywords) filter.Keywords.push_back(TextToUtf16LeBytes(k));
    for (auto _ : state) {
        Text content = f.article;
        filter.ApplyToText(content, kTemplate, int32_t(state.range(0)));
        benchmark::DoNotOptimize(content);
    }
}
BENCHMARK(BM_KeywordFilter_Bytes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same result by scanning the article once per keyword and searching the line ends around every
// hit.
void BM_KeywordFilter_PlainScan(benchmark::State& state) {
    const Fixture& f = Data();
    const Text& text = f.article;
    const bool lines = state.range(0) == 1;
    for (auto _ : state) {
        IntArray starts, lengths;
        FindAllPlain(text, f.keywords, starts, lengths, nullptr);
        if (lines) {
            for (size_t i = 0; i < starts.size(); ++i) {
                const int32_t p = starts[i], k = lengths[i];
                const int32_t q = TextFind(text, u"\r\n", p + k - 1);
                const int32_t last = q >= 0 ? q - 1 : int32_t(text.size()) - 1;
                const int32_t r = p >= 2 ? TextFindLast(text, u"\r\n", p - 2) : -1;
                starts[i] = r >= 0 ? r + 2 : 0;
                lengths[i] = last - starts[i] + 1;
            }
        }
        ResolveMatchRanges(starts, lengths, 0, 0, nullptr);
        Text result;
        size_t done = 0;
        for (size_t i = 0; i < starts.size(); ++i) {
            result.append(text, done, size_t(starts[i]) - done);
            Text piece = kTemplate;
            TextReplace(piece, u"[*]", TextView(text).substr(size_t(starts[i]), size_t(lengths[i])));
            result += piece;
            done = size_t(starts[i] + lengths[i]);
        }
        result.append(text, done);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_KeywordFilter_PlainScan)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
