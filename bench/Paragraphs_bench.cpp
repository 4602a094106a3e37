// The paragraph engine over articles of 25,000 and 100,000 paragraphs (a time four times as long for
// four times the paragraphs shows no quadratic step), and paragraph numbering of 10,000 paragraphs.
// The paragraphs are real Chinese prose (the Chinese Debian FAQ), every other one an HTML paragraph,
// every third one starting with an old number, some lines ending in a line-break tag.
#include <benchmark/benchmark.h>

#include <map>

#include "BenchArticle.h"
#include "functions/Paragraphs.h"

namespace {

Text MakeParagraphArticle(size_t paragraphs) {
    const Text prose = bench_article::MakeRealChineseText(paragraphs * 40 + 1000);
    Text article;
    article.reserve(paragraphs * 60);
    size_t at = 0;
    for (size_t i = 0; i < paragraphs; ++i) {
        const size_t len = 20 + i * 7 % 40;
        Text body = prose.substr(at, len);
        at = (at + len) % (prose.size() - 100);
        for (char16_t& c : body)
            if (c == u'\r' || c == u'\n' || c == u'<' || c == u'>') c = u'，';
        if (i % 3 == 0) body = IntToText(int64_t(i / 3 + 1)) + u"、" + body;
        if (i % 2 == 0)
            article += u"<p>" + body + u"</p>\r\n";
        else
            article += body + (i % 7 == 1 ? u"<br>\r\n" : u"\r\n");
    }
    return article;
}

const Text& Article(size_t paragraphs) {
    static std::map<size_t, Text> articles;
    auto it = articles.find(paragraphs);
    if (it == articles.end()) it = articles.emplace(paragraphs, MakeParagraphArticle(paragraphs)).first;
    return it->second;
}

void BM_ParagraphEngine(benchmark::State& state) {
    const Text& article = Article(size_t(state.range(1)));
    const int32_t mode = int32_t(state.range(0));
    for (auto _ : state) {
        Text content = article, format;
        IntBox counter;
        ProcessParagraphs(content, mode, 50, int32_t(state.range(1) / 2), 1, true, true, format, &counter, -1,
                          u"h2|h3", u"h2|h3");
        benchmark::DoNotOptimize(content.data());
    }
    state.counters["paragraphs"] = double(state.range(1));
}
// Modes: 0 shuffle, 2 keep half from the middle, 4 renumber, 5 delete the last.
BENCHMARK(BM_ParagraphEngine)
    ->ArgsProduct({{0, 2, 4, 5}, {25000, 50000, 100000}})
    ->Unit(benchmark::kMillisecond);

void BM_NumberParagraphs(benchmark::State& state) {
    const Text& article = Article(10000);
    const int32_t mode = int32_t(state.range(0));
    for (auto _ : state) {
        Text content = article, format = u"第[中文数字]段";
        ProcessParagraphs(content, mode, 50, 3, 0, true, true, format, nullptr, 1, u"h2|h3", u"h2|h3");
        benchmark::DoNotOptimize(content.data());
    }
}
// 3: delete the numbers; 4: delete and renumber.
BENCHMARK(BM_NumberParagraphs)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
