// Throughput of the text helpers over article-sized texts.
#include <benchmark/benchmark.h>

#include "text/Escapes.h"
#include "text/TextHelpers.h"

namespace {

// About n code units of Chinese paragraphs in HTML.
Text MakeArticle(size_t n) {
    const Text para = u"<p>今天天气很好，我们一起去公园散步。The quick brown fox 123。</p>\r\n";
    Text t;
    while (t.size() < n) t += para;
    // Only whole paragraphs are added, so the text may run past n by less than one paragraph and
    // no tag is cut.
    return t;
}

void BM_ExtractAllParagraphs(benchmark::State& state) {
    const Text html = MakeArticle(size_t(state.range(0)));
    const bool backward = state.range(1) != 0;
    TextArray out;
    for (auto _ : state) {
        ExtractAllTextsBetween(out, html, u"<p>", u"</p>", nullptr, backward);
        benchmark::DoNotOptimize(out.data());
    }
    // Taken from the real length, not the requested one; a code unit is two bytes, so 1 << 20
    // units count as slightly over 2 MiB an iteration.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(html.size() * 2));
}
BENCHMARK(BM_ExtractAllParagraphs)->Args({1 << 20, 0})->Args({1 << 20, 1});

void BM_MatchKeywordListMissing(benchmark::State& state) {
    const Text article = MakeArticle(200000);
    Text list;
    // None of these words occurs in the article, so no hit can end a search early.
    for (int i = 0; i < 50; ++i) list += u"关键词" + IntToText(i) + u"|";
    for (auto _ : state) benchmark::DoNotOptimize(MatchKeywordList(article, list, 0));
    // Counts one pass over the article for each of the 50 words: at least 20 MB an iteration.
    state.SetBytesProcessed(int64_t(state.iterations()) * 50 * int64_t(article.size() * 2));
}
BENCHMARK(BM_MatchKeywordListMissing);

void BM_UrlEncodeDecode(benchmark::State& state) {
    const Text article = MakeArticle(size_t(state.range(0)));
    const int32_t form = int32_t(state.range(1));
    for (auto _ : state) {
        // Each round trip starts from the unchanged article; the copy is part of the time.
        Text t = article;
        UrlEncodeText(t, form);
        UrlDecodeText(t, form);
        benchmark::DoNotOptimize(t.data());
    }
    // The article's bytes count once for the pair, so the rate is that of encoding and decoding
    // together.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(article.size() * 2));
}
BENCHMARK(BM_UrlEncodeDecode)->Args({1 << 20, 0})->Args({1 << 20, 1});

void BM_EscapeUnescape(benchmark::State& state) {
    const Text article = MakeArticle(size_t(state.range(0)));
    const int32_t form = int32_t(state.range(1));
    for (auto _ : state) {
        Text t = article;
        EscapeTextToCodes(t, false, true, form);
        UnescapeTextCodes(t, form);
        benchmark::DoNotOptimize(t.data());
    }
    // As with the URL pair, the original size counts once, however long the escaped text grows.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(article.size() * 2));
}
BENCHMARK(BM_EscapeUnescape)->Args({1 << 20, 0})->Args({1 << 20, 2});

void BM_HashBytes64(benchmark::State& state) {
    const std::string bytes(size_t(state.range(0)), 'x');
    for (auto _ : state) benchmark::DoNotOptimize(HashBytes64(bytes));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
// At 16 bytes the fixed cost of a call weighs most, at 1 MiB the rate per byte.
BENCHMARK(BM_HashBytes64)->Arg(16)->Arg(1 << 20);

}  // namespace
