// Finding every occurrence of 20,000 keywords in a 200 KB Chinese article: the position index
// against repeated plain searches over the text, in the same run.
#include <benchmark/benchmark.h>

#include <random>

#include "text/KeywordIndex.h"

namespace {

struct Corpus {
    Text article;
    TextList keywords;
};

// An article of common characters with a skewed frequency (a few characters very common, as in
// real Chinese text), punctuation and CR LF paragraphs; half the keywords are taken from it.
const Corpus& GetCorpus() {
    static const Corpus corpus = [] {
        Corpus c;
        std::mt19937 rng(2024);
        std::vector<char16_t> chars;
        for (char16_t ch = 0x4E00; chars.size() < 3000; ch += 7) chars.push_back(ch);
        std::vector<double> weights;
        for (size_t i = 0; i < chars.size(); ++i) weights.push_back(1.0 / double(i + 1));
        std::discrete_distribution<int> pick(weights.begin(), weights.end());
        while (c.article.size() < 100 * 1024) {  // 100 K code units = 200 KB
            int sentence = 8 + int(rng() % 20);
            for (int i = 0; i < sentence; ++i) c.article += chars[size_t(pick(rng))];
            c.article += (rng() % 4 == 0) ? u"。\r\n" : u"，";
        }
        for (int i = 0; i < 20000; ++i) {
            const size_t length = 2 + rng() % 3;
            if (i % 2 == 0) {
                c.keywords.push_back(c.article.substr(rng() % (c.article.size() - length), length));
            } else {
                Text word;
                for (size_t k = 0; k < length; ++k) word += chars[size_t(pick(rng))];
                c.keywords.push_back(word);
            }
        }
        return c;
    }();
    return corpus;
}

void BM_KeywordIndexAllOccurrences(benchmark::State& state) {
    const Corpus& c = GetCorpus();
    int64_t hits = 0;
    for (auto _ : state) {
        hits = 0;
        rg_VarnixKuaiSuXinZhaoWenBenLei index;
        index.BuildIndex(c.article, false);
        for (const Text& keyword : c.keywords)
            for (int32_t p = index.FindFrom(keyword, 0); p >= 0; p = index.FindFrom(keyword, p + 1)) ++hits;
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = double(hits);
}
BENCHMARK(BM_KeywordIndexAllOccurrences)->Unit(benchmark::kMillisecond);

void BM_PlainFindAllOccurrences(benchmark::State& state) {
    const Corpus& c = GetCorpus();
    int64_t hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const Text& keyword : c.keywords)
            for (size_t p = c.article.find(keyword); p != Text::npos; p = c.article.find(keyword, p + 1))
                ++hits;
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = double(hits);
}
BENCHMARK(BM_PlainFindAllOccurrences)->Unit(benchmark::kMillisecond);

// The whole article, and its first 10,000 units (an article of usual size).
void BM_KeywordIndexBuild(benchmark::State& state) {
    const Text text = GetCorpus().article.substr(0, size_t(state.range(0)));
    for (auto _ : state) {
        rg_VarnixKuaiSuXinZhaoWenBenLei index;
        index.BuildIndex(text, true);
        benchmark::DoNotOptimize(index.lists.data());
    }
}
BENCHMARK(BM_KeywordIndexBuild)->Arg(100 * 1024)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
