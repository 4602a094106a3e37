// Every function type with randomised settings, run over the same articles one at a time and side by
// side through the copies that a batch gives its workers: the outputs agree. A type whose settings
// carry something from one article to the next must not be run side by side, so if it is missing from
// the types' concurrent rules, the side-by-side run differs here. The random source is seeded per
// article on whichever thread runs it, so that a draw depends on the article alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>
#include <tuple>
#include <type_traits>
#include <vector>

#include "base/core/Random.h"
#include "engine/FakeEngineHost.h"

namespace {

const Text kTexts[] = {
    u"",       u"的",   u"文章",          u"a|b",       u"\r\n",   u"，",      u"1",         u"3",
    u"<p>",    u"</p>", u"第一段\r\n第二段", u"[标题]",    u"#",      u"{1}",     u"好|坏|中",   u".",
    u"\\d+",   u"。",   u"天气|今天",      u"<b>粗</b>", u"a,b,c",  u"5-9",     u"我们\r\n你们", u"x",
    // what numbers, keywords and picks go by
    u"#数字编号#", u"行#字母编号#", u"#关键词#", u"#藏头#", u"[?]", u"[字数]", u"春|夏|秋|冬",
};

template <class M>
void RandomiseMember(M& m, std::mt19937& rng) {
    if constexpr (zt_detail::kIsIniMember<M>) {
        using V = std::remove_cvref_t<decltype(m.value)>;
        if (rng() % 3 == 0) return;  // the default
        if constexpr (std::is_integral_v<V>) {
            const int64_t lo = std::max<int64_t>(m.range.lo, -1), hi = std::min<int64_t>(m.range.hi, 6);
            if (lo <= hi) m.value = V(lo + int64_t(rng() % uint64_t(hi - lo + 1)));
        } else if constexpr (std::is_same_v<V, Text>) {
            m.value = kTexts[rng() % std::size(kTexts)];
        }
    }
}

template <class S>
void Randomise(S& settings, std::mt19937& rng) {
    auto fields = settings.ZtFields();
    std::apply([&](auto&... m) { (RandomiseMember(m, rng), ...); }, fields);
}

// Short articles of a few paragraphs of prose, some markup and numbers.
std::vector<std::pair<Text, Text>> Articles(std::mt19937& rng) {
    const Text words[] = {u"今天", u"天气", u"很好", u"我们", u"文章", u"的", u"，", u"。", u"123",
                          u"<p>", u"</p>", u"\r\n", u"好", u"abc", u"中文", u"你们", u"<b>粗</b>"};
    std::vector<std::pair<Text, Text>> out;
    for (int k = 0; k < 24; ++k) {
        Text content;
        for (size_t n = 5 + rng() % 60; n > 0; --n) content += words[rng() % std::size(words)];
        out.push_back({content, u"标题" + IntToText(k)});
    }
    return out;
}

struct Outcome {
    bool sideBySide = false;
};

// One entry of the type with settings drawn from seed, over the articles both ways.
Outcome Compare(int32_t type, uint32_t seed, const std::vector<std::pair<Text, Text>>& articles) {
    std::mt19937 rng(seed);
    FakeEngineHost host;
    RunEngine engine{host};
    rg_PaiBanGongNeng entry = MakeEntry(type);
    entry.VisitSettings(type, [&](auto& settings) { Randomise(settings, rng); });
    engine.entryList.Add(entry);
    host.ShowGroup(engine.entryList);
    host.SetMode(RunMode::FunctionGroup);
    EXPECT_TRUE(engine.BeginBatch());
    // Made before the articles run: the copies start from the prepared settings, as in a batch.
    constexpr int kWorkers = 3;
    auto processors = engine.ConcurrentBatchProcessors(kWorkers);

    const size_t n = articles.size();
    std::vector<Text> alone(n), beside(n);
    for (size_t k = 0; k < n; ++k) {
        SeedRandomForTests(uint32_t(1000 + k));
        engine.contentText = articles[k].first;
        engine.titleText = articles[k].second;
        engine.ApplyBatchRunList(1);
        alone[k] = engine.contentText + u"\u241E" + engine.titleText;
    }
    Outcome outcome;
    outcome.sideBySide = !processors.empty();
    if (outcome.sideBySide) {
        std::vector<std::thread> threads;
        for (int w = 0; w < kWorkers; ++w) {
            threads.emplace_back([&, w] {
                for (size_t k = size_t(w); k < n; k += kWorkers) {
                    SeedRandomForTests(uint32_t(1000 + k));
                    Text content = articles[k].first, title = articles[k].second;
                    processors[size_t(w)](content, title, 1);
                    beside[k] = content + u"\u241E" + title;
                }
            });
        }
        for (std::thread& t : threads) t.join();
        for (size_t k = 0; k < n; ++k)
            EXPECT_EQ(ToUtf8(beside[k]), ToUtf8(alone[k]))
                << "type " << type << " (" << ToUtf8(FunctionTypeCaption(type)) << "), settings seed " << seed
                << ", article " << k << ": " << ToUtf8(entry.SettingsOfType(type)->Dump());
    }
    engine.EndBatch();
    return outcome;
}

}  // namespace

TEST(SideBySide, EveryTypeGivesTheOutputOfARunOneAtATime) {
    std::mt19937 rng(2024);
    const auto articles = Articles(rng);
    int32_t sideBySide[kFunctionTypeCount] = {};
    for (int32_t type = 0; type < kFunctionTypeCount; ++type) {
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            const Outcome o = Compare(type, seed * 100 + uint32_t(type), articles);
            sideBySide[type] += o.sideBySide;
            if (HasFailure()) return;
        }
    }
    // The comparison is not empty: the types that keep nothing between articles ran side by side.
    for (int32_t type : {kReplaceType, kConversionType, kDeleteType, kExtractType, kWordListReplaceType, kBlankLineType})
        EXPECT_GT(sideBySide[type], 0) << type;
}
