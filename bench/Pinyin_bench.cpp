// Hanzi to pinyin over 1 MiB of Chinese (512 Ki code units of the Chinese Debian FAQ's text), in the
// modes the program uses, beside the same conversion looking each unit up in a hash map.
#include <benchmark/benchmark.h>

#include <unordered_map>

#include "BenchArticle.h"
#include "text/Pinyin.h"

namespace {

constexpr size_t kUnits = 512 * 1024;

const Text& Article() {
    static const Text text = bench_article::MakeRealChineseText(kUnits);
    return text;
}

void BM_ConvertToPinyin(benchmark::State& state) {
    const Text& text = Article();
    const bool toned = state.range(0) & 1, separated = state.range(0) & 2;
    const int32_t mode = state.range(1);
    for (auto _ : state) {
        Text out = ConvertToPinyin(text, false, toned, separated ? u" " : u"", mode, u"汉字(拼音)", 100);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(text.size() * 2));
}
// (toneless, no separator, mode 0), (toned with a separator, mode 0), (toned, annotation mode 3).
BENCHMARK(BM_ConvertToPinyin)->Args({0, 0})->Args({3, 0})->Args({1, 3})->Unit(benchmark::kMillisecond);

// The same toneless conversion with the map held in a hash map keyed by code unit.
void BM_PinyinThroughHashMap(benchmark::State& state) {
    const Text& text = Article();
    std::unordered_map<char16_t, uint32_t> map;
    for (char32_t c = 0x3000; c < 0xA000; ++c) {
        uint32_t entry;
        if (FindPinyinEntry(char16_t(c), entry)) map.emplace(char16_t(c), entry);
    }
    const auto& syllables = PinyinTonelessSyllables();
    for (auto _ : state) {
        Text out;
        out.reserve(text.size() * 2);
        for (char16_t c : text) {
            auto it = map.find(c);
            if (it == map.end())
                out += c;
            else
                out += syllables[it->second & 0xFFFF];
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(text.size() * 2));
}
BENCHMARK(BM_PinyinThroughHashMap)->Unit(benchmark::kMillisecond);

}  // namespace
