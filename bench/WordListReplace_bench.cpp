// Word-list replacement with 20,000 word pairs over a 200 KB (100,000 code units) Chinese article:
// the one-pass search against a plain scan of the article per word, in the same run. Then the batch's
// case: a 200-word list of real prose, each word marked, over 1,000 real-sized articles of prose.
// Last, two entries of 100,000 words each over a 12 KB article, one after the other as a group runs
// them, beside one of them run twice.
#include <benchmark/benchmark.h>

#include <chrono>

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

// 200 words of real prose, each replaced by itself in brackets, over 1,000 articles of 2,500-25,000
// code units cut from the same prose: one list over many texts, as a batch runs it.
void BM_WordListReplace_ShortListManyArticles(benchmark::State& state) {
    static const Text prose = MakeRealChineseText(600000);
    static const TextList articles = [] {
        Lcg rng(9);
        TextList list;
        for (int i = 0; i < 1000; ++i) {
            const size_t length = 2500 + rng.Next() % 22500;
            list.push_back(prose.substr(rng.Next() % (prose.size() - length), length));
        }
        return list;
    }();
    rg_VarnixCiTiHuanLei replacer;
    replacer.SourceWords = MakeWords(prose, 200);
    for (const Text& w : replacer.SourceWords) replacer.ReplacementWords.push_back(u"【" + w + u"】");
    int64_t units = 0;
    for (auto _ : state) {
        for (const Text& article : articles) {
            Text content = article;
            replacer.ReplaceInText(content);
            units += int64_t(content.size());
            benchmark::DoNotOptimize(content);
        }
    }
    state.counters["units_out"] = benchmark::Counter(double(units), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WordListReplace_ShortListManyArticles)->Unit(benchmark::kMillisecond);

// Two lists of 100,000 words (half of them cut from the text the article comes from), prepared as the
// engine prepares an entry, and an article of 6,000 units (12 KB).
struct TwoLists {
    Text article;
    rg_VarnixCiTiHuanLei first, second;
    TwoLists() {
        const Text text = MakeArticle(400000, 3);
        article = text.substr(100000, 6000);
        auto prepare = [&](rg_VarnixCiTiHuanLei& replacer, uint32_t seed) {
            const TextList words = MakeWords(text, 100000, seed);
            TextList replacements;
            for (const Text& w : words) replacements.push_back(u"[" + w + u"]");
            replacer.LoadSourceWords(Join(words, u"\r\n"), u"\r\n");
            replacer.LoadReplacementWords(Join(replacements, u"\r\n"), u"\r\n");
            replacer.PrepareIndex();
        };
        prepare(first, 21);
        prepare(second, 22);
    }
};

// range 0: the first list twice per article; 1: the first list, then the second.
void BM_WordListReplace_TwoEntries(benchmark::State& state) {
    static const TwoLists lists;
    const rg_VarnixCiTiHuanLei& then = state.range(0) ? lists.second : lists.first;
    for (auto _ : state) {
        Text content = lists.article;
        lists.first.ReplaceInText(content);
        then.ReplaceInText(content);
        benchmark::DoNotOptimize(content);
    }
}
BENCHMARK(BM_WordListReplace_TwoEntries)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The goal's figure: the two lists beside the first run twice, in short stretches one after the other
// (16 articles each), so that other work on the machine weighs on both alike. The counters give each
// one's time per article and two_lists / one_list_twice.
void BM_WordListReplace_TwoEntriesBesideOneTwice(benchmark::State& state) {
    static const TwoLists lists;
    constexpr int kStretch = 16;
    double seconds[2] = {0, 0};
    for (auto _ : state) {
        for (int which = 0; which < 2; ++which) {
            const rg_VarnixCiTiHuanLei& then = which ? lists.second : lists.first;
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < kStretch; ++i) {
                Text content = lists.article;
                lists.first.ReplaceInText(content);
                then.ReplaceInText(content);
                benchmark::DoNotOptimize(content);
            }
            seconds[which] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
    }
    const double articles = double(state.iterations()) * kStretch;
    state.counters["one_list_twice_us"] = 1e6 * seconds[0] / articles;
    state.counters["two_lists_us"] = 1e6 * seconds[1] / articles;
    state.counters["ratio"] = seconds[0] > 0 ? seconds[1] / seconds[0] : 0;
}
BENCHMARK(BM_WordListReplace_TwoEntriesBesideOneTwice)->Unit(benchmark::kMillisecond);

}  // namespace
