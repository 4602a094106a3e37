#include "text/Segmentation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "base/core/Files.h"
#include "base/core/Resources.h"
#include "base/core/Utf16Bytes.h"
#include "support/SegmentationReference.h"
#include "text/SegmentationTables.h"
#include "support/TempFolder.h"

namespace {

std::string Joined(const TextArray& words) {
    std::string out;
    for (const Text& w : words) out += (out.empty() ? "" : " ") + ToUtf8(w);
    return out;
}

// A program folder "app" inside a temporary folder; the dictionary file may be put beside it or in it.
class SegmentationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        (void)CreateFolders(temp.Join("app"));
        SetProgramFolderForTests(temp.Join("app"));
        ResetSegmentationDictionaryForTests();
    }
    void TearDown() override {
        SetProgramFolderForTests(u"");
        ResetSegmentationDictionaryForTests();
    }
    // Writes raw bytes as the dictionary file in the program folder (or the folder above it).
    void WriteDictionaryBytes(const ByteBuffer& bytes, bool above = false) {
        ASSERT_TRUE(WriteFileAtomically(temp.Join(above ? "分词词库.txt" : "app/分词词库.txt"), bytes));
        ResetSegmentationDictionaryForTests();
    }
    void WriteDictionary(const std::vector<std::string>& words, bool above = false) {
        Text list = u" ";
        for (const auto& w : words) list += ToText(w) + u" ";
        WriteDictionaryBytes(TextToUtf16LeBytes(list), above);
    }
    std::string Segment(std::string_view text, int32_t count = 0, TextArray* words = nullptr) {
        Text result;
        ExtractTopWords(ToText(text), result, count, u",", words);
        return ToUtf8(result);
    }

    TempFolder temp;
};

struct SegmentCase {
    std::vector<std::string> dictionary;
    const char* text;
    const char* words;   // the word list, in text order
    const char* result;  // all words ranked, joined by ","
};

TEST_F(SegmentationTest, LongestMatchesOverlapResolutionAndRanking) {
    const SegmentCase cases[] = {
        {{"中国", "人民"}, "中国人民", "中国 人民", "人民,中国"},  // touching matches both survive
        {{"ABC", "BCD"}, "ABCD", "ABC BCD", "BCD,ABC"},            // equal lengths overlap: both stay
        {{"AB", "BCD"}, "ABCD", "BCD", "BCD"},                     // the longer one wins
        {{"ABC", "BC", "CD"}, "ABCD", "ABC", "ABC"},               // contained and shorter ones drop
        {{"中国", "中华人民共和国"}, "中华人民共和国中国", "中华人民共和国 中国", "中华人民共和国,中国"},
        {{"中国"}, "<p title='中国'>中</p>国", "", ""},  // text in tags is not segmented; a tag splits
        {{"中国"}, "<b>中国</b>", "中国", "中国"},
        {{"中国"}, "x < y 中国", "中国", "中国"},              // a "<" without a ">" opens no tag
        {{"中国"}, "<a title='<b>'>中国</a>", "中国", "中国"},  // a "<" inside a tag belongs to it
        {{"中国"}, "中 国，中\t国，中　国", "", ""},  // white space (U+3000 too) splits
        {{"gdp"}, "GDP和gdp", "gdp", "gdp"},
        {{"中国"}, "中", "", ""},
        {{"中国"}, "", "", ""},
    };
    for (const SegmentCase& c : cases) {
        SCOPED_TRACE(c.text);
        WriteDictionary(c.dictionary);
        TextArray words{u"stale"};
        EXPECT_EQ(Segment(c.text, 0, &words), c.result);
        EXPECT_EQ(Joined(words), c.words);
    }
}

// The first `count` of the ranking are those of the whole ranking, in its order, ties included.
TEST_F(SegmentationTest, TheTopWordsAreTheHeadOfTheWholeRanking) {
    WriteDictionary({"中国", "人民", "共和", "北京", "上海", "天津", "长城", "黄河"});
    const std::string text = "中国人民，中国北京，上海天津，长城黄河，人民共和，中国，北京";
    const std::string all = Segment(text);
    const std::vector<std::string> ranked = [&] {
        std::vector<std::string> words;
        for (size_t from = 0, comma; from <= all.size(); from = comma + 1) {
            comma = std::min(all.find(',', from), all.size());
            words.push_back(all.substr(from, comma - from));
        }
        return words;
    }();
    ASSERT_EQ(ranked.size(), 8u) << all;
    std::string head;
    for (size_t count = 1; count <= ranked.size() + 1; ++count) {
        if (count <= ranked.size()) head += (count > 1 ? "," : "") + ranked[count - 1];
        EXPECT_EQ(Segment(text, int32_t(count)), head) << count;
    }
}

TEST_F(SegmentationTest, EveryWordLengthFromTwoToFifteenMatches) {
    // Window hashes are built up unit by unit; they must equal the hash of each whole word.
    std::vector<std::string> words;
    std::string text;
    const std::u16string pool = u"中华人民共和国成立七十周年ab1z的";
    for (size_t n = 1; n <= 16; ++n) {
        Text w = pool.substr(0, n);
        std::rotate(w.begin(), w.begin() + long(n % w.size()), w.end());
        words.push_back(ToUtf8(w));
        text += ToUtf8(w) + "，";
    }
    WriteDictionary(words);
    TextArray found;
    Segment(text, 0, &found);
    std::set<std::string> got;
    for (const Text& w : found) got.insert(ToUtf8(w));
    for (size_t n = 1; n <= 16; ++n)
        EXPECT_EQ(got.count(words[n - 1]), (n >= 2 && n <= 15) ? 1u : 0u) << "length " << n;
}

TEST_F(SegmentationTest, RankingByLengthPlusOccurrences) {
    const TextArray words{u"中国", u"中国", u"中国", u"中华人民", u"人民"};
    Text result;
    RankWordsByFrequency(words, result, 0, u",");
    EXPECT_EQ(result, u"中国,中华人民,人民");
    RankWordsByFrequency(words, result, 2, u" | ");
    EXPECT_EQ(result, u"中国 | 中华人民");
    RankWordsByFrequency({}, result, 3, u",");
    EXPECT_EQ(result, u"");
}

TEST_F(SegmentationTest, DictionaryFileFormatAndLookup) {
    // A byte order mark spoils the first word only.
    WriteDictionaryBytes("\xFF\xFE" + TextToUtf16LeBytes(u"中国 人民 "));
    EXPECT_EQ(Segment("中国人民"), "人民");
    // Line breaks are not separators: the words and the CR LF form one word.
    WriteDictionaryBytes(TextToUtf16LeBytes(u"中国\r\n人民"));
    EXPECT_EQ(Segment("中国人民"), "");
    // An empty file gives an empty dictionary (and is read again next time).
    WriteDictionaryBytes("");
    EXPECT_EQ(Segment("中国人民"), "");
    EXPECT_EQ(SegmentationDictionarySize(), 0);
    // The folder above the program folder comes first.
    WriteDictionary({"人民"}, true);
    WriteDictionary({"中国"});
    EXPECT_EQ(Segment("中国人民"), "人民");
    // The file loaded stays until the process restarts, whatever happens to the file.
    WriteDictionary({"中国"}, true);
    EXPECT_EQ(Segment("中国人民"), "中国");
    std::filesystem::remove(temp.path / "分词词库.txt");
    EXPECT_EQ(Segment("中国人民"), "中国");
}

TEST_F(SegmentationTest, AFolderOfTheDictionaryNameLoadsNothing) {
    (void)CreateFolders(temp.Join("分词词库.txt"));
    WriteDictionary({"中国"});
    EXPECT_EQ(Segment("中国人民"), "");
}

TEST_F(SegmentationTest, BuiltInListWithoutADictionaryFile) {
    EXPECT_EQ(Segment("GDP和gdp，中华人民共和国"), "中华人民共和国,gdp");
    EXPECT_GT(SegmentationDictionarySize(), 40000);
    const std::string_view list = GetResourceData(kSegmentationWordListResource);
    ASSERT_GE(list.size(), 4u);
    EXPECT_EQ(list.substr(0, 2), std::string_view("\x20\x00", 2));  // no byte order mark, leading space
    EXPECT_EQ(list.substr(list.size() - 2), std::string_view("\x20\x00", 2));
    EXPECT_EQ(Utf16LeBytesToText(list).find_first_of(u"\r\n"), Text::npos);
}

// The tables compiled into the program are those the built-in list gives when they are made at run
// time (a user's list is made that way), array for array; and IsBuiltInWord, which reads them, holds
// every word of the list and no other text, whatever dictionary file there is.
TEST_F(SegmentationTest, TheCompiledInTablesAreTheBuiltInListsOwn) {
    const std::string_view list = GetResourceData(kSegmentationWordListResource);
    const segmentation::OwnedTables made(list);
    const segmentation::Tables& in = segmentation::kBuiltInTables;
    const segmentation::Tables& v = made.View();
    const auto same = [](const auto* a, const auto* b, size_t n) {
        return std::equal(a, a + n, b, [](const auto& x, const auto& y) { return std::memcmp(&x, &y, sizeof x) == 0; });
    };
    ASSERT_EQ(in.hashes.mask, v.hashes.mask);
    EXPECT_EQ(in.hashes.size, v.hashes.size);
    EXPECT_EQ(in.hashes.hasZero, v.hashes.hasZero);
    EXPECT_TRUE(same(in.hashes.slots, v.hashes.slots, v.hashes.mask + 1));
    ASSERT_EQ(in.words.shift, v.words.shift);
    EXPECT_TRUE(same(in.words.bits, v.words.bits, made.wordBits.size()));
    ASSERT_EQ(in.triples.shift, v.triples.shift);
    EXPECT_TRUE(same(in.triples.bits, v.triples.bits, made.tripleBits.size()));
    ASSERT_EQ(in.prefixes.mask, v.prefixes.mask);
    EXPECT_EQ(in.prefixes.shift, v.prefixes.shift);
    EXPECT_TRUE(same(in.prefixes.entries, v.prefixes.entries, v.prefixes.mask + 1));
    EXPECT_TRUE(same(in.prefixes.filter, v.prefixes.filter, segmentation::PrefixTableView::kFilterWords));
    EXPECT_EQ(in.aWordHashesToZero, v.aWordHashesToZero);

    WriteDictionary({"中国"});
    std::set<Text> words;
    for (const Text& w : TextSplit(Utf16LeBytesToText(list), u" ")) words.insert(w);
    for (const Text& w : words) EXPECT_EQ(IsBuiltInWord(w), w.size() >= 2) << ToUtf8(w);
    const Text text = ToText("中华人民共和国的国内生产总值（gdp）和 windows 的 tv 版本");
    for (size_t at = 0; at < text.size(); ++at)
        for (size_t n = 0; at + n <= text.size() && n <= 8; ++n)
            EXPECT_EQ(IsBuiltInWord(text.substr(at, n)), n >= 2 && words.count(text.substr(at, n)) > 0)
                << ToUtf8(text.substr(at, n));
}

TEST_F(SegmentationTest, TitleAndContentShareTheCount) {
    WriteDictionary({"中国", "人民", "经济"});
    Text result;
    // One word of the title (人民), two of the content (经济, 人民): the repeat goes.
    ExtractKeywordsFromTitleAndContent(u"中国人民", u"中国经济，人民", result, 3, u",");
    EXPECT_EQ(result, u"人民,经济");
    ExtractKeywordsFromTitleAndContent(u"中国人民", u"经济", result, 4, u",");
    EXPECT_EQ(result, u"人民,中国,经济");
    ExtractKeywordsFromTitleAndContent(u"", u"中国经济", result, 2, u",");
    EXPECT_EQ(result, u"经济");
    // A count of 1 or less takes title and content as one text.
    ExtractKeywordsFromTitleAndContent(u"经济", u"中国经济", result, 1, u",");
    EXPECT_EQ(result, u"经济");
    ExtractKeywordsFromTitleAndContent(u"经济", u"中国经济", result, 0, u",");
    EXPECT_EQ(result, u"经济,中国");
}

TEST_F(SegmentationTest, FirstUseFromSeveralThreads) {
    WriteDictionary({"中国", "人民"});
    std::vector<Text> results(6);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] { ExtractTopWords(u"中国人民，中国", results[i], 0, u","); });
    for (auto& t : threads) t.join();
    for (const Text& r : results) EXPECT_EQ(r, u"中国,人民");
}

// ---- the matcher against hashing every window ------------------------------------------------------

// The words and top words of ExtractTopWords equal those of the old matcher, which hashed every window
// of every position, on the dictionary bytes given. checkWords leaves out the old matcher's windows
// whose hash merely equals a word's hash.
void ExpectSameAsOldMatcher(const ByteBuffer& dictionaryBytes, const Text& text, bool checkWords = false) {
    const segmentation_reference::Dictionary old = segmentation_reference::LoadDictionary(dictionaryBytes);
    for (int32_t count : {0, 10}) {
        TextArray words, oldWords;
        Text result, oldResult;
        ExtractTopWords(text, result, count, u",", &words);
        segmentation_reference::ExtractTopWords(old, text, oldResult, count, u",", &oldWords, checkWords);
        // The first difference and a few words around it, rather than every word.
        const auto differ = std::mismatch(words.begin(), words.end(), oldWords.begin(), oldWords.end());
        const size_t at = size_t(differ.first - words.begin());
        const size_t from = at >= 3 ? at - 3 : 0;
        const auto around = [from](const TextArray& list) {
            return Joined(TextArray(list.begin() + long(std::min(from, list.size())),
                                    list.begin() + long(std::min(from + 6, list.size()))));
        };
        EXPECT_EQ(words.size(), oldWords.size());
        EXPECT_EQ(around(words), around(oldWords)) << "first difference at word " << at;
        EXPECT_EQ(ToUtf8(result.substr(0, 400)), ToUtf8(oldResult.substr(0, 400)));
        EXPECT_TRUE(result == oldResult) << "the rankings differ";
    }
}

TEST_F(SegmentationTest, SameWordsAsHashingEveryWindow) {
    // Two words split by a 20 00 pair that straddles two code units: the bytes between the splits
    // form the 2-unit word 4E 8C 4E 14, which a text can hold.
    const ByteBuffer straddling = TextToUtf16LeBytes(u" 中国 \u2014\u4E00\u4E8C\u2014\u4E00 ");
    struct Case {
        ByteBuffer dictionary;
        Text text;
    };
    const Case cases[] = {
        {straddling, u"\u8C4E\u144E，\u2014\u4E00\u4E8C中国"},
        {TextToUtf16LeBytes(u" AB BC CD DE ABC CDE BCDE "), u"ABCDEFABCDE ABCD,BCDEAB"},  // overlap chains
        {TextToUtf16LeBytes(u"中国 人民 中国人民 人民共和国 共和 "), u"中国人民共和国，人民中国人民共"},
        {"\xFF\xFE" + TextToUtf16LeBytes(u"中国 人民 "), u"\uFEFF中国人民"},  // a byte order mark joins word one
        {TextToUtf16LeBytes(u"中国\r\n人民 AB"), u"中国\r\n人民AB"},  // the last word has no space after it
        {TextToUtf16LeBytes(u"\U0001F600\U0001F601 \U0001F600 a\U0001F600 "), u"\U0001F600\U0001F601a\U0001F600\U0001F600"},
        {TextToUtf16LeBytes(u" 一二三四五六七八九十一二三四五 一二三四五六七八九十一二三四 一二 "),
         u"一二三四五六七八九十一二三四五六一二三四五六七八九十一二三四"},  // 16, 15 and 14 units
        {"", u"中国人民"},
        {TextToUtf16LeBytes(u" 中国 "), u"中"},
        {TextToUtf16LeBytes(u" 中国 人民 "), u"<b>中</b>国<p>人民</p>　中\t国"},
        // A run of white space is one comma, also where it crosses from one eight units to the next.
        {TextToUtf16LeBytes(u" 人,民 中国 "), u"中国中国中国中人\t\t \u3000\r\n\v\f民中国中国中国中国人\u3000民中国中国人\u3000\u3000民"},
        // Lone breaks in an eight, one at an eight's end followed by one at the next one's start.
        {TextToUtf16LeBytes(u" 人,民 中国 国,中 "), u"中国中国中国人\t \u3000民中国 中国\r中国中国中国中国中国 国\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.text));
        WriteDictionaryBytes(c.dictionary);
        ExpectSameAsOldMatcher(c.dictionary, c.text);
    }
    // The straddling word is found.
    WriteDictionaryBytes(straddling);
    EXPECT_EQ(Segment("\xE8\xB1\x8E\xE1\x91\x8E"), "\xE8\xB1\x8E\xE1\x91\x8E");  // U+8C4E U+144E
}

TEST_F(SegmentationTest, SameWordsAsHashingEveryWindowOnALongMixedText) {
    // Words of the built-in list, parts of words, single characters, Latin, digits, white space and
    // tags in a random order.
    const std::string_view list = GetResourceData(kSegmentationWordListResource);
    const TextList words = TextSplit(Utf16LeBytesToText(list), u" ", true, true);
    ASSERT_GT(words.size(), 40000u);
    uint32_t state = 26;
    const auto next = [&state](uint32_t n) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % n;
    };
    const Text others[] = {u"，", u"。", u" ", u"\r\n", u"\u3000", u"<p>", u"</b>", u"a", u"Z9", u"的", u"了", u"<"};
    Text text;
    while (text.size() < 200000) {
        const uint32_t r = next(10);
        const Text& w = words[next(uint32_t(words.size()))];
        if (r < 6)
            text += w;
        else if (r == 6)
            text += w.substr(0, std::max<size_t>(1, w.size() - 1));  // a word cut short
        else if (r == 7)
            text += char16_t(0x4E00 + next(0x5000));
        else
            text += others[next(std::size(others))];
    }
    ExpectSameAsOldMatcher(ByteBuffer(list), text, true);
}

// ---- a real article -------------------------------------------------------------------------------

// The chapters of the Debian FAQ in Simplified Chinese (package debian-faq-zh-cn), as web pages.
Text ReadChineseFaq() {
    namespace fs = std::filesystem;
    const fs::path folder = "/usr/share/doc/debian/FAQ/zh-cn";
    std::error_code ec;
    std::vector<fs::path> pages;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.path().extension() == ".html") pages.push_back(e.path());
    std::sort(pages.begin(), pages.end());
    Text all;
    for (const auto& p : pages) {
        ByteBuffer bytes;
        if (ReadWholeFile(ToText(p.string()), bytes)) all += ToText(bytes) + u"\r\n";
    }
    return all;
}

TEST_F(SegmentationTest, TopWordsOfARealArticleAreWords) {
    const Text article = ReadChineseFaq();
    const size_t hanzi = size_t(
        std::count_if(article.begin(), article.end(), [](char16_t c) { return c >= 0x4E00 && c <= 0x9FA5; }));
    if (hanzi < 30000)
        GTEST_SKIP() << "the Chinese Debian FAQ is not installed (package debian-faq-zh-cn, see "
                        "scripts/install-deps.sh)";
    ASSERT_GE(article.size() * 2, 100u * 1024);

    TextArray words;
    Text result;
    ExtractTopWords(article, result, 30, u",", &words);
    const TextList top = TextSplit(result, u",");
    ASSERT_EQ(top.size(), 30u);

    // A fragment such as 民生 in 人民生活 survives beside the words that overlap it. Neighbours in the
    // word list (text order) overlap when the end of one is the start of the next and the article
    // holds them merged; count, for each word, how often that happens.
    std::map<Text, int> cut, total;
    for (const Text& w : words) total[w]++;
    for (size_t i = 0; i + 1 < words.size(); ++i) {
        const Text& a = words[i];
        const Text& b = words[i + 1];
        for (size_t k = 1; k < std::min(a.size(), b.size()); ++k) {
            if (a.compare(a.size() - k, k, b, 0, k) == 0 && article.find(a + b.substr(k)) != Text::npos) {
                cut[a]++;
                cut[b]++;
                break;
            }
        }
    }
    std::string shown;
    for (const Text& w : top) {
        shown += ToUtf8(w) + "(" + std::to_string(cut[w]) + "/" + std::to_string(total[w]) + ") ";
        EXPECT_GE(w.size(), 2u) << ToUtf8(w);
        EXPECT_LE(cut[w] * 2, total[w]) << ToUtf8(w) << " is mostly part of a longer word";
    }
    std::cout << "[ top words ] " << shown << "\n";
    // Words any reader of the FAQ expects near the top.
    for (const char16_t* expected : {u"软件", u"安装", u"系统", u"版本", u"文件"})
        EXPECT_NE(std::find(top.begin(), top.end(), Text(expected)), top.end()) << ToUtf8(expected);
}

}  // namespace
