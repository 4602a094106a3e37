// Keyword filters with 5,000 keywords over a 200 KB (100,000 code units) Chinese article, modes 0
// (hits) and 1 (whole lines): the filters against a plain scan per keyword with line ends searched
// around every hit, in the same run. Then the whole-line filter window's three modes over 100,000
// numbered lines with 1,000 to 200,000 keywords, most of them made of characters frequent in the
// text, to show how the time grows with the list.
#include <benchmark/benchmark.h>

#include "BenchArticle.h"
#include "base/core/Utf16Bytes.h"
#include "functions/KeywordTools.h"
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

// Line i: "第i行的文字" and a code of four characters that no other line has. Keyword j: every tenth
// one the code of a line, the others "字" + j + "行", whose characters every line holds (the
// position index's worst case: each keyword walks the places of its rarest character) but in
// another order.
Text LineCode(int64_t i) {
    return {char16_t(0x4E00 + i % 3000), char16_t(0x4E00 + i / 3000 % 3000), char16_t(0x4E07), char16_t(0x4E0B)};
}

struct LineFilterFixture {
    Text source;
    Text keywords;
    Text newList = u"新的一行\r\n另一行\r\n第三行";
    LineFilterFixture() {
        for (int64_t i = 0; i < 100'000; ++i) source += u"第" + IntToText(i) + u"行的文字" + LineCode(i) + u"\r\n";
        for (int64_t j = 0; j < 200'000; ++j)
            keywords += (j % 10 == 0 ? LineCode(j / 10 * 7 % 100'000) : u"字" + IntToText(j) + u"行") + u"\r\n";
    }
    // The first n keywords, with their line breaks.
    Text FirstKeywords(int64_t n) const {
        size_t end = 0;
        for (int64_t k = 0; k < n && end < keywords.size(); ++k) end = keywords.find(u"\r\n", end) + 2;
        return keywords.substr(0, end);
    }
};

const LineFilterFixture& LineFilterData() {
    static const LineFilterFixture f;
    return f;
}

// Arguments: the mode (0 delete, 1 replace, 2 extract) and the number of keywords.
void BM_LineFilter(benchmark::State& state) {
    const LineFilterFixture& f = LineFilterData();
    const int32_t mode = int32_t(state.range(0));
    const Text keywords = f.FirstKeywords(state.range(1));
    for (auto _ : state) {
        Text result = FilterLinesByKeywords(f.source, keywords, f.newList, mode);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_LineFilter)
    ->ArgsProduct({{0, 1, 2}, {1'000, 10'000, 50'000, 200'000}})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
