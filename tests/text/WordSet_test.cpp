#include "text/WordSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>

namespace {

using Hit = std::tuple<size_t, int32_t, int32_t>;  // position, word, length

std::vector<Hit> HitsOf(const WordSet& set, const Text& text) {
    std::vector<Hit> hits;
    set.ForEachHit(text.data(), text.size(),
                   [&](size_t p, int32_t n, int32_t length) { hits.emplace_back(p, n, length); });
    return hits;
}

// Every word tried at every position.
std::vector<Hit> HitsByTrying(const TextList& words, const Text& text) {
    std::vector<Hit> hits;
    for (size_t p = 0; p < text.size(); ++p)
        for (size_t n = 0; n < words.size(); ++n)
            if (!words[n].empty() && text.compare(p, words[n].size(), words[n]) == 0)
                hits.emplace_back(p, int32_t(n), int32_t(words[n].size()));
    return hits;
}

TEST(WordSet, FindsEveryWordAtEveryPosition) {
    // A small alphabet with a surrogate pair and a unit above any CJK one, so that words overlap,
    // repeat, share their first pair and end at the text's end; one-unit words mix with longer ones.
    const Text alphabet = u"ab中文\U0001F600\uFFFF";
    std::mt19937 rng(11);
    for (int round = 0; round < 200; ++round) {
        TextList words(1 + rng() % 40);
        for (Text& w : words)
            for (size_t k = rng() % 5; k > 0; --k) w += alphabet[rng() % alphabet.size()];
        Text text;
        for (size_t k = rng() % 300; k > 0; --k) text += alphabet[rng() % alphabet.size()];
        const WordSet set(words);
        ASSERT_EQ(HitsOf(set, text), HitsByTrying(words, text)) << "round " << round;
        ASSERT_TRUE(set.Holds(words));
    }
}

TEST(WordSet, FindsEveryWordWhereTheTextTurnsFromFewHitsToMany) {
    // Long stretches of units that begin no word beside stretches where nearly every position may
    // begin one, so that the search turns from the units' marks to the bit sets alone and back; words
    // of one and of more units, across the 64-position stretches, and at the text's very end.
    const TextList words{u"中文", u"文字", u"字", u"中文字体", u"ab", u"b", u"aa", u"ba", u"bb", u"中中", u"\uFFFFa"};
    const Text dense = u"ab中文字";
    const Text sparse = u"xyzw\u3000，。天地人xyz";
    std::mt19937 rng(5);
    for (int round = 0; round < 40; ++round) {
        Text text;
        while (text.size() < 6000) {
            const Text& kind = rng() % 2 ? dense : sparse;
            for (size_t k = 64 + rng() % 2000; k > 0; --k) text += kind[rng() % kind.size()];
            if (rng() % 3 == 0) text += u"\uFFFFa";
        }
        text += u"中文字";
        const WordSet set(words);
        ASSERT_EQ(HitsOf(set, text), HitsByTrying(words, text)) << "round " << round;
    }
}

TEST(WordSet, FindsWordsLongerThanALengthUnit) {
    // Words past 65,535 units beside short ones of the same first pair, at the text's end too.
    const Text longWord = u"ab" + Text(70000, u'x');
    const TextList words{u"ab", longWord, u"abx", longWord + u"y", u"a"};
    const Text text = u"_" + longWord + u"y" + longWord;
    const WordSet set(words);
    const std::vector<Hit> hits = HitsOf(set, text);
    ASSERT_EQ(hits, HitsByTrying(words, text));
    EXPECT_EQ(std::count_if(hits.begin(), hits.end(), [](const Hit& h) { return std::get<2>(h) > 70000; }), 3);
}

TEST(WordSet, HoldsOnlyTheListItIndexed) {
    const TextList words{u"ab", u"", u"c"};
    WordSet set(words);
    EXPECT_TRUE(set.Holds(words));
    for (const TextList& other : {TextList{u"ab", u"", u"d"}, TextList{u"ab", u"c"},
                                  TextList{u"a", u"b", u"c"}, TextList{u"ab", u"", u"c", u""}, TextList{}})
        EXPECT_FALSE(set.Holds(other));
    // Indexing another list leaves nothing of the first.
    set.Assign({u"x"});
    EXPECT_EQ(HitsOf(set, u"abcx"), (std::vector<Hit>{{3, 0, 1}}));
    set.Assign({u"", u""});
    EXPECT_TRUE(set.empty());
    EXPECT_TRUE(HitsOf(set, u"abc").empty());
    EXPECT_TRUE(HitsOf(WordSet(), u"abc").empty());
}

}  // namespace
