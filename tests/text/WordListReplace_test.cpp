#include "text/WordListReplace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>
#include <thread>

#include "base/core/Charset.h"
#include "base/core/Files.h"
#include "base/core/Random.h"
#include "support/TempFolder.h"
#include "text/ListSource.h"
#include "text/MatchRanges.h"

namespace {

rg_VarnixCiTiHuanLei MakeReplacer(const Text& separator, const Text& sources, const Text& replacements) {
    rg_VarnixCiTiHuanLei replacer;
    replacer.Separator = separator;
    replacer.LoadSourceWords(sources, u"\r\n");
    replacer.LoadReplacementWords(replacements, u"\r\n");
    return replacer;
}

TEST(WordListReplace, LongestMatchAndPairedLines) {
    struct Case {
        Text separator, sources, replacements, content, expected;
    };
    const Case cases[] = {
        {u"", u"美好\r\n美好的", u"A\r\nB", u"美好的一天", u"B一天"},  // the longer hit wins
        {u"", u"ab\r\ncd", u"X\r\nY", u"abcd", u"XY"},                 // touching hits are both replaced
        {u"", u"abc\r\nbcd", u"X\r\nY", u"abcd", u"Xd"},               // equally long: the first stays
        {u"", u"a\r\nb", u"b\r\nc", u"ab", u"bc"},                     // replaced text is not searched again
        {u"", u"词", u"甲,乙", u"词词", u"甲,乙甲,乙"},                // no separator: the line whole
        {u"", u"a\r\nb\r\nc", u"1\r\n2", u"abc", u"12"},               // no line: the word is deleted
        {u"", u"a\r\nb", u"\r\n2", u"ab", u"2"},                       // an empty line deletes too
        {u",", u"a", u" , ,, ", u"xax", u"xx"},                        // only separators and blanks
        {u"", u"a\r\n", u"1\r\n2", u"a", u"1"},                        // trailing break: empty word, no match
        {u"", u" a \r\n\u3000b", u" 1 \r\n2\u3000", u"ab", u"12"},     // lines are trimmed
        {u"", u"ABC", u"x", u"abc", u"abc"},                           // case-sensitive
        {u"", u"a\r\na", u"1\r\n2", u"aa", u"22"},                     // the same word twice: the later line
        {u"", u"", u"x", u"abc", u"abc"},
        {u"", u"a", u"x", u"", u""},
    };
    for (const Case& c : cases) {
        const rg_VarnixCiTiHuanLei replacer = MakeReplacer(c.separator, c.sources, c.replacements);
        Text content = c.content;
        replacer.ReplaceInText(content);
        EXPECT_EQ(content, c.expected)
            << ToUtf8(c.sources) << " | " << ToUtf8(c.replacements) << " | " << ToUtf8(c.content);
    }
}

// The replacement by a plain search per word: every hit of word 0, then of word 1, ...; overlaps
// resolved as the replacer does; each line whole.
Text ReplacedBySearchPerWord(const TextList& sources, const TextList& replacements, const Text& content) {
    IntArray starts, lengths, tags;
    for (size_t n = 0; n < sources.size(); ++n) {
        if (sources[n].empty()) continue;
        for (size_t p = content.find(sources[n]); p != Text::npos; p = content.find(sources[n], p + 1)) {
            starts.push_back(int32_t(p));
            lengths.push_back(int32_t(sources[n].size()));
            tags.push_back(int32_t(n));
        }
    }
    if (starts.empty()) return content;
    ResolveMatchRanges(starts, lengths, 1, 1, &tags);
    Text result;
    int32_t b = 0;
    for (size_t i = 0; i < starts.size(); ++i) {
        if (starts[i] < b) continue;
        result.append(content, size_t(b), size_t(starts[i] - b));
        if (size_t(tags[i]) < replacements.size()) result += replacements[size_t(tags[i])];
        b = starts[i] + lengths[i];
    }
    return result + content.substr(size_t(b));
}

struct RandomCase {
    TextList sources, replacements;
    Text content;
};

// Few letters, so that words overlap, nest and repeat (the same word twice in a list too).
RandomCase MakeRandomCase(std::mt19937& rng) {
    const Text alphabet = u"abc中文";
    auto word = [&](size_t maxLength) {
        Text w;
        for (size_t k = rng() % (maxLength + 1); k > 0; --k) w += alphabet[rng() % alphabet.size()];
        return w;
    };
    RandomCase c;
    for (size_t n = 1 + rng() % 12; n > 0; --n) c.sources.push_back(word(4));
    for (size_t n = rng() % (c.sources.size() + 2); n > 0; --n)
        c.replacements.push_back(u"<" + word(2) + u">");
    c.content = word(200);
    return c;
}

TEST(WordListReplace, AgreesWithASearchPerWord) {
    std::mt19937 rng(3);
    for (int round = 0; round < 3000; ++round) {
        const RandomCase c = MakeRandomCase(rng);
        rg_VarnixCiTiHuanLei replacer;
        replacer.SourceWords = c.sources;
        replacer.ReplacementWords = c.replacements;
        Text content = c.content;
        replacer.ReplaceInText(content);
        ASSERT_EQ(content, ReplacedBySearchPerWord(c.sources, c.replacements, c.content))
            << "round " << round << ": " << ToUtf8(c.content);
    }
}

TEST(WordListReplace, ListsChangedInPlaceAndThreadsAtOnce) {
    // A list edited between two texts is searched as it is now.
    rg_VarnixCiTiHuanLei replacer = MakeReplacer(u"", u"ab\r\ncd", u"1\r\n2");
    Text content = u"abcd";
    replacer.ReplaceInText(content);
    EXPECT_EQ(content, u"12");
    replacer.SourceWords[1] = u"ce";
    content = u"abcdce";
    replacer.ReplaceInText(content);
    EXPECT_EQ(content, u"1cd2");

    // Copies of replacers with different lists, each on its own thread, over the same texts.
    std::mt19937 rng(5);
    constexpr int kThreads = 4, kTexts = 300;
    std::vector<RandomCase> lists;
    std::vector<Text> texts;
    for (int t = 0; t < kThreads; ++t) lists.push_back(MakeRandomCase(rng));
    for (int i = 0; i < kTexts; ++i) texts.push_back(MakeRandomCase(rng).content);
    std::vector<std::vector<Text>> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            rg_VarnixCiTiHuanLei own;
            own.SourceWords = lists[size_t(t)].sources;
            own.ReplacementWords = lists[size_t(t)].replacements;
            for (Text text : texts) {
                own.ReplaceInText(text);
                results[size_t(t)].push_back(text);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kTexts; ++i)
            ASSERT_EQ(results[size_t(t)][size_t(i)],
                      ReplacedBySearchPerWord(lists[size_t(t)].sources, lists[size_t(t)].replacements,
                                              texts[size_t(i)]))
                << "thread " << t << ", text " << i;
}

// Two prepared lists taking turns over the same texts, as two entries of a group run: each keeps
// its own index, copies share it, and the results are those of a search per word.
TEST(WordListReplace, PreparedListsKeepTheirIndexWhenTakingTurns) {
    std::mt19937 rng(11);
    RandomCase lists[2] = {MakeRandomCase(rng), MakeRandomCase(rng)};
    rg_VarnixCiTiHuanLei replacers[2];
    for (int k = 0; k < 2; ++k) {
        replacers[k].SourceWords = lists[k].sources;
        replacers[k].ReplacementWords = lists[k].replacements;
        EXPECT_EQ(replacers[k].Index(), nullptr);
        replacers[k].PrepareIndex();
    }
    const WordSet* first = replacers[0].Index();
    const WordSet* second = replacers[1].Index();
    ASSERT_NE(first, nullptr);
    const rg_VarnixCiTiHuanLei copy = replacers[0];
    EXPECT_EQ(copy.Index(), first);
    for (int i = 0; i < 200; ++i) {
        const Text text = MakeRandomCase(rng).content;
        for (int k = 0; k < 2; ++k) {
            Text content = text;
            (k == 0 ? copy : replacers[1]).ReplaceInText(content);
            ASSERT_EQ(content, ReplacedBySearchPerWord(lists[k].sources, lists[k].replacements, text))
                << "list " << k << ", text " << i;
        }
    }
    // Running never rebuilds a prepared index.
    EXPECT_EQ(replacers[0].Index(), first);
    EXPECT_EQ(replacers[1].Index(), second);

    // A list that grew after its preparation is searched as it is now.
    rg_VarnixCiTiHuanLei grown = MakeReplacer(u"", u"ab", u"1");
    grown.PrepareIndex();
    grown.SourceWords.push_back(u"cd");
    grown.ReplacementWords.push_back(u"2");
    Text content = u"abcd";
    grown.ReplaceInText(content);
    EXPECT_EQ(content, u"12");
}

TEST(WordListReplace, AlternativesAreDrawnPerOccurrence) {
    SeedRandomForTests(4);
    const rg_VarnixCiTiHuanLei replacer = MakeReplacer(u",|", u"词", u" 甲 ,乙|丙,,");
    Text content(60, u'词');
    replacer.ReplaceInText(content);
    ASSERT_EQ(content.size(), 60u);
    std::set<char16_t> seen(content.begin(), content.end());
    EXPECT_EQ(seen, (std::set<char16_t>{u'甲', u'乙', u'丙'}));
}

TEST(WordListReplace, LoadingKeepsEmptyItemsAndReadsNamedFiles) {
    rg_VarnixCiTiHuanLei replacer;
    replacer.LoadSourceWords(u"a\r\n\r\n b\r\n", u"\r\n");
    EXPECT_EQ(replacer.SourceWords, (TextArray{u"a", u"", u"b", u""}));
    replacer.LoadSourceWords(u"", u"\r\n");
    EXPECT_TRUE(replacer.SourceWords.empty());

    const TempFolder dir;
    const Text path = dir.Join("词表.txt");
    // Written in GBK: the encoding is detected.
    ASSERT_TRUE(WriteFileAtomically(path, TextToAnsi(u"美好的\r\n 坏 \r\n")));
    replacer.LoadSourceWords(path, u"\r\n");
    EXPECT_EQ(replacer.SourceWords, (TextArray{u"美好的", u"坏", u""}));
    // A list file that no encoding reads clearly (Korean bytes, which GBK reads byte-wise) is no list:
    // it is named, not guessed.
    ByteBuffer korean;
    ASSERT_TRUE(EncodeCharset(u"대한민국은 민주공화국이다.\r\n모든 권력은 국민으로부터 나온다.\r\n",
                              "windows-949", korean));
    ASSERT_TRUE(WriteFileAtomically(path, korean));
    try {
        replacer.LoadSourceWords(path, u"\r\n");
        ADD_FAILURE() << "no exception";
    } catch (const ListFileUndecided& e) {
        EXPECT_EQ(e.Message(), u"列表文件“" + path + u"”看起来是韩文（EUC-KR），本程序不处理这种编码（请把它另存为 UTF-8）");
    }
    // A folder, a relative name or a missing file is list text.
    const Text folder = dir.Join();
    for (const Text& notAFile : {folder, Text(u"词表.txt"), folder + u"/missing.txt"}) {
        replacer.LoadSourceWords(notAFile, u"\r\n");
        EXPECT_EQ(replacer.SourceWords, (TextArray{notAFile}));
    }
}

TEST(WordListReplace, CopiesAndStreams) {
    rg_VarnixCiTiHuanLei replacer = MakeReplacer(u",", u"a\r\nb", u"1\r\n2");
    replacer.Counter = 7;
    BinaryStream out;
    replacer.WriteTo(out);
    rg_VarnixCiTiHuanLei read;
    BinaryStream in(out.Buffer());
    ASSERT_TRUE(read.ReadFrom(in));
    EXPECT_EQ(read.Separator, u",");
    EXPECT_EQ(read.SourceWords, replacer.SourceWords);
    EXPECT_EQ(read.ReplacementWords, replacer.ReplacementWords);
    EXPECT_EQ(read.Counter, 7);
    EXPECT_FALSE(read.Equals(replacer));
}

}  // namespace
