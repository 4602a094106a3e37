// Segmentation of 1 MiB of Chinese (512 Ki code units of the Chinese Debian FAQ's text, repeated) with
// the built-in word list, beside the segmenter as it was before the prefix filter (every window of
// every position hashed; the same words and top words), a plain forward-maximum-match loop over the
// same list and, when
// python3-jieba is installed, beside jieba's segmenter on the same text (a child process: wall time
// includes its start-up and dictionary load; the counter cut_s is its own timing of the cut alone).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <unordered_set>

#include "BenchArticle.h"
#include "BenchProcess.h"
#include "base/core/Files.h"
#include "base/core/Resources.h"
#include "base/core/Utf16Bytes.h"
#include "text/Segmentation.h"
#include "../tests/support/SegmentationReference.h"

namespace {

constexpr size_t kUnits = 512 * 1024;

struct Fixture {
    bench_process::TempFolder folder{"zt-segmentation-bench"};
    Text text;
    bool real = false;
    std::string utf8Path;
    std::unordered_set<Text> words;
    segmentation_reference::Dictionary dictionary;
    Fixture() {
        // No user dictionary there: the built-in list is used.
        SetProgramFolderForTests(ToText((folder.path / "app").string()));
        text = bench_article::MakeRealChineseText(kUnits, &real);
        utf8Path = (folder.path / "article.txt").string();
        (void)WriteFileAtomically(ToText(utf8Path), ToUtf8(text));
        for (const Text& w :
             TextSplit(Utf16LeBytesToText(GetResourceData(kSegmentationWordListResource)), u" "))
            if (!w.empty()) words.insert(w);
        dictionary = segmentation_reference::LoadDictionary(GetResourceData(kSegmentationWordListResource));
    }
};

Fixture& Data() {
    static Fixture f;
    return f;
}

void BM_ExtractTopWords(benchmark::State& state) {
    Fixture& f = Data();
    Text result;
    for (auto _ : state) {
        ExtractTopWords(f.text, result, 0, u",");
        benchmark::DoNotOptimize(result.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(f.text.size() * 2));
    state.SetLabel(f.real ? "Chinese Debian FAQ" : "generated text");
}
BENCHMARK(BM_ExtractTopWords)->Unit(benchmark::kMillisecond);

// The same text as a batch meets it: one article of 10,000 units at a time (the word counter's table
// of an article stays in the caches; of the whole text it does not), the top 10 words of each.
void BM_ExtractTopWordsArticleSized(benchmark::State& state) {
    Fixture& f = Data();
    constexpr size_t kArticleUnits = 10000;
    Text result;
    for (auto _ : state) {
        for (size_t at = 0; at + kArticleUnits <= f.text.size(); at += kArticleUnits) {
            ExtractTopWords(f.text.substr(at, kArticleUnits), result, 10, u",");
            benchmark::DoNotOptimize(result.data());
        }
    }
    state.SetBytesProcessed(state.iterations() * int64_t(f.text.size() / kArticleUnits * kArticleUnits * 2));
}
BENCHMARK(BM_ExtractTopWordsArticleSized)->Unit(benchmark::kMillisecond);

// The old matcher also takes a window whose hash merely equals a word's hash (on this text 快整, 7
// times); differences counts the words it finds that ExtractTopWords does not (and the other way).
void BM_ExtractTopWordsBeforePrefixFilter(benchmark::State& state) {
    Fixture& f = Data();
    Text result, expected, checked;
    TextArray words, oldWords, checkedWords;
    ExtractTopWords(f.text, expected, 0, u",", &words);
    segmentation_reference::ExtractTopWords(f.dictionary, f.text, checked, 0, u",", &checkedWords, true);
    if (checked != expected || checkedWords != words) {
        state.SkipWithError("the words differ from ExtractTopWords");
        return;
    }
    for (auto _ : state) {
        segmentation_reference::ExtractTopWords(f.dictionary, f.text, result, 0, u",");
        benchmark::DoNotOptimize(result.data());
    }
    segmentation_reference::ExtractTopWords(f.dictionary, f.text, result, 0, u",", &oldWords);
    size_t differences = 0;
    for (size_t i = 0, j = 0; i < words.size() || j < oldWords.size();) {
        if (i < words.size() && j < oldWords.size() && words[i] == oldWords[j]) {
            ++i, ++j;
        } else {
            ++differences;
            // Step over the word that is not a dictionary word.
            if (j < oldWords.size() && !f.words.count(oldWords[j])) ++j;
            else ++i;
        }
    }
    state.counters["words"] = double(oldWords.size());
    state.counters["differences"] = double(differences);
    state.SetBytesProcessed(state.iterations() * int64_t(f.text.size() * 2));
}
BENCHMARK(BM_ExtractTopWordsBeforePrefixFilter)->Unit(benchmark::kMillisecond);

// The simplest dictionary segmenter: at each position the longest word of the list (2 to 15 units),
// then on after it.
void BM_ForwardMaximumMatch(benchmark::State& state) {
    Fixture& f = Data();
    for (auto _ : state) {
        TextList found;
        const TextView t = f.text;
        size_t i = 0;
        while (i < t.size()) {
            size_t best = 0;
            for (size_t m = std::min<size_t>(15, t.size() - i); m >= 2; --m) {
                if (f.words.count(Text(t.substr(i, m)))) {
                    best = m;
                    break;
                }
            }
            if (best) {
                found.emplace_back(t.substr(i, best));
                i += best;
            } else {
                ++i;
            }
        }
        benchmark::DoNotOptimize(found.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(f.text.size() * 2));
}
BENCHMARK(BM_ForwardMaximumMatch)->Unit(benchmark::kMillisecond);

void BM_JiebaProcess(benchmark::State& state) {
    Fixture& f = Data();
    if (!bench_process::PythonHas("jieba")) {
        state.SkipWithError("python3-jieba is not installed");
        return;
    }
    const std::string code =
        "import sys, time, logging\n"
        "import jieba\n"
        "jieba.setLogLevel(logging.WARNING)\n"
        "jieba.initialize()\n"
        "text = open(sys.argv[1], encoding='utf-8').read()\n"
        "t = time.perf_counter()\n"
        "n = sum(1 for _ in jieba.cut(text))\n"
        "print(time.perf_counter() - t, n)\n";
    double cut = 0;
    for (auto _ : state) {
        std::string out;
        if (!bench_process::Run({"/usr/bin/python3", "-c", code, f.utf8Path}, out)) {
            state.SkipWithError("jieba failed");
            return;
        }
        std::istringstream(out) >> cut;
    }
    state.counters["cut_s"] = cut;
    state.SetBytesProcessed(state.iterations() * int64_t(f.text.size() * 2));
}
BENCHMARK(BM_JiebaProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
