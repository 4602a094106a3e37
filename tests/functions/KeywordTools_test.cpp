#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <iterator>
#include <set>
#include <thread>
#include <string>
#include <utility>

#include "base/core/Random.h"
#include "base/core/Text.h"
#include "functions/KeywordTools.h"
#include "functions/TextOps.h"
#include "support/SanitizerRounds.h"
#include "text/KeywordFilter.h"
#include "text/TextHelpers.h"
#include "base/core/Utf16Bytes.h"

namespace {

const Text kProvinces =
    u"河北\r\n山西\r\n辽宁\r\n吉林\r\n黑龙江\r\n江苏\r\n浙江\r\n安徽\r\n福建\r\n江西\r\n山东\r\n河南\r\n湖北\r\n湖南\r\n"
    u"广东\r\n广西\r\n海南\r\n台湾\r\n四川\r\n贵州\r\n云南\r\n陕西\r\n甘肃";
const Text kTrades =
    u"科技\r\n信息技术\r\n互联网\r\n电子\r\n通信\r\n软件开发\r\n网络安全\r\n硬件\r\n机械\r\n自动化\r\n智能科技\r\n生物科技\r\n"
    u"医疗器械\r\n医药\r\n制药\r\n环保\r\n新能源\r\n金融\r\n投资\r\n证券\r\n保险\r\n咨询\r\n顾问\r\n教育培训\r\n文化传媒\r\n广告\r\n"
    u"设计\r\n建筑工程\r\n房地产\r\n物业管理\r\n酒店管理\r\n餐饮\r\n食品\r\n零售\r\n批发\r\n电子商务\r\n物流\r\n供应链管理\r\n法律服务\r\n"
    u"会计审计\r\n人力资源\r\n市场营销\r\n国际贸易\r\n制造业\r\n加工\r\n包装\r\n纺织\r\n服装\r\n家具\r\n玩具";
const Text kCompanyForms = u"有限责任公司\r\n股份有限公司\r\n集团公司\r\n控股公司\r\n独资公司\r\n合伙企业\r\n有限公司\r\n股份公司";

KeywordGroups PresetGroups(bool trim = false) {
    return CollectKeywordGroups({kProvinces, kTrades, Text(), kCompanyForms, Text()}, trim);
}

TextList Rows(const Text& output) {
    EXPECT_TRUE(output.empty() || TextEndsWith(output, u"\r\n"));
    TextList rows = TextSplit(output, u"\r\n");
    if (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
}

ClockReading FixedClock() {
    ClockReading r;
    r.unixMilliseconds = 1741170000123;  // 2025-03-05
    r.year = 2025, r.month = 3, r.day = 5, r.hour = 7, r.minute = 4, r.second = 9;
    return r;
}

}  // namespace

TEST(KeywordCombination, PresetTraversalAndMerge) {
    const KeywordGroups groups = PresetGroups();
    ASSERT_EQ(groups.size(), 3u);  // the empty boxes 3 and 5 are skipped

    Text out;
    EXPECT_EQ(CombineByTraversal(groups, {u"无"}, out), 9200);
    TextList rows = Rows(out);
    ASSERT_EQ(rows.size(), 9200u);
    EXPECT_EQ(rows[0], u"河北科技有限责任公司");
    EXPECT_EQ(rows[1], u"河北科技股份有限公司");
    EXPECT_EQ(rows[8], u"河北信息技术有限责任公司");
    EXPECT_EQ(rows.back(), u"甘肃玩具股份公司");

    struct Case {
        const char16_t* separator;
        size_t row;  // from 1
        const char16_t* expected;
    } cases[] = {
        {u"无", 8, u"安徽硬件股份公司"}, {u"无", 9, u"福建机械"}, {u"无", 24, u"教育培训"},
        {u"-", 1, u"河北-科技-有限责任公司"}, {u"-", 9, u"福建-机械"}, {u"-", 24, u"教育培训"},
        {u"<>", 2, u"山西<>信息技术<>股份有限公司"}, {u"", 1, u"河北科技有限责任公司"},
    };
    for (const auto& c : cases) {
        Text merged;
        EXPECT_EQ(CombineByMerge(groups, {c.separator}, merged), 50);
        rows = Rows(merged);
        ASSERT_EQ(rows.size(), 50u);
        EXPECT_EQ(rows[c.row - 1], c.expected) << ToUtf8(c.separator) << " row " << c.row;
    }
}

TEST(KeywordCombination, SplittingAndTrimming) {
    // Mixed line ends, blank lines and a group of blanks only between two real ones.
    const std::vector<Text> boxes = {u" a \rb\n\nc\r\n", u" \u3000\r\n\t", u"x\n y "};
    KeywordGroups kept = CollectKeywordGroups(boxes, false);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0], (TextList{u" a ", u"b", u"c"}));
    EXPECT_EQ(kept[1], (TextList{u"x", u" y "}));
    KeywordGroups trimmed = CollectKeywordGroups(boxes, true);
    EXPECT_EQ(trimmed[0], (TextList{u"a", u"b", u"c"}));
    EXPECT_EQ(trimmed[1], (TextList{u"x", u"y"}));

    Text out;
    EXPECT_EQ(CombineByTraversal(trimmed, {u"-"}, out), 6);
    EXPECT_EQ(out, u"a-x\r\na-y\r\nb-x\r\nb-y\r\nc-x\r\nc-y\r\n");

    // Nothing to combine: nothing written, 0 rows, in both ways.
    Text none;
    EXPECT_EQ(CombineByTraversal({}, {u"-"}, none), 0);
    EXPECT_EQ(CombineByMerge({}, {u"-"}, none), 0);
    EXPECT_TRUE(none.empty());
}

TEST(KeywordCombination, RandomOrdersStillGiveTheWholeProduct) {
    SeedRandomForTests(7);
    const KeywordGroups groups = CollectKeywordGroups({u"a\r\nb\r\nc", u"1\r\n2", u"x\r\ny\r\nz"}, false);
    const struct {
        bool withinGroups, acrossGroups;
    } cases[] = {{true, false}, {false, true}, {true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "within " << c.withinGroups << ", across " << c.acrossGroups);
        // Rows follow what the output already holds.
        Text out = u"前\r\n";
        EXPECT_EQ(CombineByTraversal(groups, {u"|", c.withinGroups, c.acrossGroups}, out), 18);
        ASSERT_TRUE(out.starts_with(u"前\r\n"));
        const TextList rows = Rows(out.substr(3));
        ASSERT_EQ(rows.size(), 18u);
        std::set<Text> seen;
        for (const Text& row : rows) {
            TextList parts = TextSplit(row, u"|");
            ASSERT_EQ(parts.size(), 3u);
            if (!c.acrossGroups) {  // group order kept: letter, digit, letter
                EXPECT_TRUE(parts[0] <= u"c" && parts[1] <= u"2" && parts[2] >= u"x") << ToUtf8(row);
            }
            std::sort(parts.begin(), parts.end());
            seen.insert(parts[0] + parts[1] + parts[2]);
        }
        EXPECT_EQ(seen.size(), 18u);  // every combination exactly once
    }

    // Random keyword order in a merge still uses every keyword of each group once.
    Text merged;
    EXPECT_EQ(CombineByMerge(groups, {u"", true, false}, merged), 3);
    std::multiset<char16_t> letters;
    for (const Text& row : Rows(merged))
        for (char16_t c : row) letters.insert(c);
    EXPECT_EQ(letters, (std::multiset<char16_t>{u'a', u'b', u'c', u'1', u'2', u'x', u'y', u'z'}));
}

TEST(KeywordCombination, StopAfterTheCurrentRow) {
    const KeywordGroups groups = PresetGroups();
    Text out;
    int64_t polls = 0;
    EXPECT_EQ(CombineByTraversal(groups, {u"-"}, out, [&](int64_t rows) { return ++polls, rows == 100; }), 100);
    EXPECT_EQ(Rows(out).size(), 100u);
}

TEST(KeywordCombination, SizeIsKnownBeforeRunning) {
    const KeywordGroups groups = PresetGroups();
    CombinationSize size = MeasureCombination(groups, u"-", false);
    Text out;
    CombineByTraversal(groups, {u"-"}, out);
    EXPECT_EQ(size.rows, 9200u);
    EXPECT_EQ(size.bytes, out.size() * 2);
    EXPECT_EQ(JudgeCombinationSize(size), CombinationVerdict::Run);

    size = MeasureCombination(groups, u"-", true);
    Text merged;
    CombineByMerge(groups, {u"-"}, merged);
    EXPECT_EQ(size.rows, 50u);
    EXPECT_EQ(size.bytes, merged.size() * 2);

    // Five groups of 200 give 3.2e11 rows: refused before anything is written. 300 × 300 × 100 asks.
    TextList many;
    for (int i = 0; i < 300; ++i) many.push_back(u"词" + Text(1, char16_t(u'A' + i % 26)));
    KeywordGroups huge(5, TextList(many.begin(), many.begin() + 200));
    EXPECT_EQ(JudgeCombinationSize(MeasureCombination(huge, u"", false)), CombinationVerdict::Refuse);
    KeywordGroups large = {many, many, TextList(many.begin(), many.begin() + 100)};
    EXPECT_EQ(JudgeCombinationSize(MeasureCombination(large, u"", false)), CombinationVerdict::Ask);
    KeywordGroups overflowing(12, many);
    EXPECT_TRUE(MeasureCombination(overflowing, u"", false).overflow);
}

TEST(KeywordCombination, DedupeAndShuffle) {
    Text text = u"b\r\na\r\nb\r\n\r\nc\r\na\r\n";
    EXPECT_EQ(DedupeResultLines(text), 3);
    EXPECT_EQ(text, u"b\r\na\r\nc");

    SeedRandomForTests(3);
    Text shuffled = u"1\r\n2\r\n3\r\n4\r\n5\r\n";
    ShuffleLines(shuffled);
    TextList lines = TextSplit(shuffled, u"\r\n");
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (TextList{u"1", u"2", u"3", u"4", u"5"}));
    EXPECT_FALSE(TextEndsWith(shuffled, u"\r\n"));
}

TEST(LineFilter, ThreeModes) {
    const Text source = u"www.example.gov.cn\r\nnews.site.com\r\nplain-host.org\r\nshop.store.com\r\nlocal.net\r\nmail.city.gov.cn";
    const Text keywords = u".gov.cn\r\n\r\n.com";
    // The byte filter keeps the line break in front of a deleted last line.
    EXPECT_EQ(FilterLinesByKeywords(source, keywords, Text(), kLineFilterDelete), u"plain-host.org\r\nlocal.net\r\n");
    EXPECT_EQ(FilterLinesByKeywords(source, keywords, Text(), kLineFilterExtract),
              u"www.example.gov.cn\r\nnews.site.com\r\nshop.store.com\r\nmail.city.gov.cn");

    SeedRandomForTests(11);
    const Text replaced = FilterLinesByKeywords(source, keywords, u"N1\r\nN2\r\nN3\r\nN4\r\nN5", kLineFilterReplace);
    const TextList lines = TextSplit(replaced, u"\r\n");
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[2], u"plain-host.org");
    EXPECT_EQ(lines[4], u"local.net");
    const std::set<Text> drawn = {lines[0], lines[1], lines[3], lines[5]};
    EXPECT_EQ(drawn.size(), 4u);  // four different lines of the new list
    for (const Text& line : drawn) EXPECT_TRUE(TextStartsWith(line, u"N"));

    // An empty new list empties the matching lines but keeps their line breaks.
    EXPECT_EQ(FilterLinesByKeywords(source, keywords, Text(), kLineFilterReplace), u"\r\n\r\nplain-host.org\r\n\r\nlocal.net\r\n");
    // No keywords: nothing matches.
    EXPECT_EQ(FilterLinesByKeywords(source, Text(), Text(), kLineFilterDelete), source);
}

// The one-pass delete, extract and replace agree with the keyword filter's line modes on random texts
// (replace: the same lines of the new list drawn in the same order).
TEST(LineFilter, OnePassAgreesWithTheKeywordFilter) {
    SeedRandomForTests(19);
    const char16_t alphabet[] = u"ab\u4E2D\u6587\r\n";
    auto randomText = [&](int length) {
        Text t;
        for (int i = 0; i < length; ++i) {
            const int r = RandomInRange(0, 9);
            if (r == 9) t += u"\r\n";
            else t += alphabet[r % 4];
        }
        return t;
    };
    for (int round = 0; round < 400; ++round) {
        const Text source = randomText(RandomInRange(0, 40));
        Text keywordText;
        for (int k = RandomInRange(0, 3); k > 0; --k) keywordText += randomText(RandomInRange(0, 3)) + u"\r\n";
        keywordText.erase(std::remove_if(keywordText.begin(), keywordText.end(), [](char16_t c) { return c == u'\r' || c == u'\n'; }), keywordText.end());
        keywordText = keywordText.size() > 2 ? keywordText.substr(0, 1) + u"\r\n" + keywordText.substr(1) : keywordText;
        const Text newList = round % 3 == 0 ? Text() : u"N1\r\n\r\n新" + IntToText(round);
        for (int mode : {kLineFilterDelete, kLineFilterExtract, kLineFilterReplace}) {
            rg_VarnixCiKuGuoLuLei filter;
            if (!keywordText.empty())
                for (const Text& k : TextSplit(keywordText, u"\r\n")) filter.Keywords.push_back(TextToUtf16LeBytes(k));
            if (mode == kLineFilterReplace)
                for (const Text& line : TextSplit(newList, u"\r\n")) filter.Replacements.push_back(TextToUtf16LeBytes(line));
            Text expected = source;
            SeedRandomForTests(uint32_t(round));
            filter.ApplyToText(expected, mode == kLineFilterReplace ? Text(u"[?]") : Text(),
                               mode == kLineFilterExtract ? 2 : 1);
            SeedRandomForTests(uint32_t(round));
            EXPECT_EQ(FilterLinesByKeywords(source, keywordText, newList, mode), expected)
                << mode << " [" << ToUtf8(source) << "] [" << ToUtf8(keywordText) << "]";
        }
    }
}

// What delete and extract leave of source, line by line: lines split at every CR LF, lone CR and lone
// LF, a deleted line taking its own line break along, the lines kept ending in CR LF.
static std::pair<Text, Text> PlainLineFilter(const Text& source, const TextList& keywords) {
    Text crlf = source;
    NormalizeLineBreaks(crlf, u"\r\n");
    const TextList lines = TextSplit(crlf, u"\r\n");
    Text deleted, extracted;
    bool firstExtracted = true;
    for (size_t i = 0; i < lines.size(); ++i) {
        const bool hit = std::any_of(keywords.begin(), keywords.end(), [&](const Text& k) {
            return !k.empty() && lines[i].find(k) != Text::npos;
        });
        if (!hit) {
            deleted += lines[i] + (i + 1 < lines.size() ? u"\r\n" : u"");
            continue;
        }
        extracted += (firstExtracted ? u"" : u"\r\n") + lines[i];
        firstExtracted = false;
    }
    return {deleted, extracted};
}

// Text written on Linux ends its lines with LF (some with a lone CR): those end lines too, in the
// source, the keywords and the new list, and the result's lines end in CR LF.
TEST(LineFilter, LoneCrAndLfEndLines) {
    const Text crlf = u"www.example.gov.cn\r\nnews.site.com\r\nplain-host.org\r\nlocal.net";
    const struct {
        const char* what;
        Text source, keywords;
    } cases[] = {
        {"LF source, LF keywords", u"www.example.gov.cn\nnews.site.com\nplain-host.org\nlocal.net", u".gov.cn\n.com"},
        {"CR source, CR LF keywords", u"www.example.gov.cn\rnews.site.com\rplain-host.org\rlocal.net", u".gov.cn\r\n.com"},
        {"mixed source, CR keywords", u"www.example.gov.cn\r\nnews.site.com\nplain-host.org\rlocal.net", u".gov.cn\r.com"},
        {"CR LF source, LF keywords", crlf, u".gov.cn\n.com"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FilterLinesByKeywords(c.source, c.keywords, Text(), kLineFilterDelete), u"plain-host.org\r\nlocal.net");
        EXPECT_EQ(FilterLinesByKeywords(c.source, c.keywords, Text(), kLineFilterExtract),
                  u"www.example.gov.cn\r\nnews.site.com");
        SeedRandomForTests(7);
        const TextList replaced = TextSplit(FilterLinesByKeywords(c.source, c.keywords, u"N1\nN2", kLineFilterReplace), u"\r\n");
        ASSERT_EQ(replaced.size(), 4u);
        EXPECT_EQ((std::set<Text>{replaced[0], replaced[1]}), (std::set<Text>{u"N1", u"N2"}));
        EXPECT_EQ(replaced[2], u"plain-host.org");
    }
}

// Delete and extract agree with a plain line-by-line filter on random texts that hold lone CRs and
// LFs, line breaks at both ends and keywords that overlap, whether the source is copied or moved in.
TEST(LineFilter, AgreesWithAPlainFilter) {
    SeedRandomForTests(23);
    const Text units = u"ab\u4E2D\r\n";
    auto randomText = [&](int length, int lastUnit) {
        Text t;
        for (int i = 0; i < length; ++i) {
            const int r = RandomInRange(0, lastUnit + 1);
            if (r > lastUnit) t += u"\r\n";
            else t += units[r];
        }
        return t;
    };
    for (int round = 0; round < 600; ++round) {
        const Text source = randomText(RandomInRange(0, 60), 4);
        TextList keywords;
        for (int k = RandomInRange(0, 4); k > 0; --k) {
            Text keyword;
            for (int n = RandomInRange(0, 4); n > 0; --n) keyword += units[RandomInRange(0, 2)];
            keywords.push_back(keyword);
        }
        Text keywordText;
        for (size_t k = 0; k < keywords.size(); ++k) keywordText += (k ? u"\r\n" : u"") + keywords[k];
        const auto [deleted, extracted] = PlainLineFilter(source, keywords);
        const auto context = [&] { return "[" + ToUtf8(source) + "] [" + ToUtf8(keywordText) + "]"; };
        EXPECT_EQ(FilterLinesByKeywords(source, keywordText, Text(), kLineFilterDelete), deleted) << context();
        EXPECT_EQ(FilterLinesByKeywords(Text(source), keywordText, Text(), kLineFilterExtract), extracted) << context();
    }
}

// Texts of megabytes are filtered in slices side by side; the result is the same, also where only
// the first or the last lines hold a keyword, and with lone CRs and LFs and "\r\r\n" around the
// slice edges.
TEST(LineFilter, LargeTextsAgreeWithAPlainFilter) {
    SeedRandomForTests(29);
    const Text units = u"ab\u4E2D\r\n";
    Text source = u"X1";
    while (source.size() < 2'200'000) {
        source += u"\r\n";
        for (int n = RandomInRange(0, 60); n > 0; --n) source += units[RandomInRange(0, 4)];
    }
    source += u"\r\nX2";
    const TextList keywordLists[] = {{u"X"}, {u"X2"}, {u"ab", u"\u4E2D\u4E2D"}, {u"b"}, {u"a", u"b", u"\u4E2D"}};
    // Under the sanitizers, which make each pass over megabytes many times slower, every other list:
    // hits at the ends only, some, and nearly everywhere.
    for (size_t list = 0; list < std::size(keywordLists); list += kSanitizerRoundDivisor > 1 ? 2 : 1) {
        const TextList& keywords = keywordLists[list];
        Text keywordText;
        for (const Text& k : keywords) keywordText += (keywordText.empty() ? u"" : u"\r\n") + k;
        const auto [deleted, extracted] = PlainLineFilter(source, keywords);
        // Compared without printing megabytes on a failure.
        const auto differ = [&](const Text& made, const Text& expected) {
            if (made == expected) return std::string();
            const size_t at = size_t(std::mismatch(made.begin(), made.end(), expected.begin(), expected.end()).first -
                                     made.begin());
            return ToUtf8(keywordText) + ": " + std::to_string(made.size()) + " units made, " +
                   std::to_string(expected.size()) + " expected, first difference at " + std::to_string(at);
        };
        EXPECT_EQ(differ(FilterLinesByKeywords(source, keywordText, Text(), kLineFilterDelete), deleted), "");
        EXPECT_EQ(differ(FilterLinesByKeywords(source, keywordText, Text(), kLineFilterExtract), extracted), "");
    }
}

// Each slice is searched a block of lines (about a million units) at a time, so that a stop is seen
// soon: slices of several blocks, with hits only far apart, give the plain filter's result.
TEST(LineFilter, SlicesOfSeveralSearchBlocksAgreeWithAPlainFilter) {
    Text source = u"X1";
    for (int i = 0; source.size() < 4'500'000; ++i)
        source += i % 100'000 == 99'999 ? Text(u"\r\n中X中") : Text(u"\r\nab\r中\n文字文字文字");
    source += u"\r\nX2";
    const Text keywordTexts[] = {u"X", u"X2", u"中X"};
    // Under the sanitizers every other one: hits at the ends and far apart.
    for (size_t k = 0; k < std::size(keywordTexts); k += kSanitizerRoundDivisor > 1 ? 2 : 1) {
        const Text& keywordText = keywordTexts[k];
        const auto [deleted, extracted] = PlainLineFilter(source, {keywordText});
        const Text madeDeleted = FilterLinesByKeywords(source, keywordText, Text(), kLineFilterDelete);
        const Text madeExtracted = FilterLinesByKeywords(source, keywordText, Text(), kLineFilterExtract);
        EXPECT_TRUE(madeDeleted == deleted) << ToUtf8(keywordText) << ": " << madeDeleted.size() << " units, "
                                            << deleted.size() << " expected";
        EXPECT_EQ(madeExtracted, extracted) << ToUtf8(keywordText);
    }
}

// Many keywords under a first pair that every position of the text holds, none of them found: one
// block of lines takes seconds to search. A stop set meanwhile ends the search inside that block,
// so what comes back is short of the whole text, which a search that looked at the stop only
// between blocks would return in full.
TEST(LineFilter, AStopEndsTheSearchOfABlockWithoutHits) {
    Text source;
    for (int i = 0; i < 2'000; ++i) source.append(100, u' ').append(u"\r\n");
    Text keywords;
    for (int i = 0; i < 20'000; ++i) keywords += u"  甲" + IntToText(i) + u"\r\n";
    std::atomic<bool> stop{false};
    auto job = std::async(std::launch::async,
                          [&] { return FilterLinesByKeywords(source, keywords, Text(), kLineFilterDelete, &stop); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stop = true;
    EXPECT_LT(job.get().size(), source.size()) << "the search ran to the end of its block after the stop";
}

TEST(Recombination, PatternKinds) {
    SeedRandomForTests(5);
    const ToolClock clock = FixedClock;
    auto expand = [&](const Text& pattern, const Text& keyword = u"手机") {
        rg_VarnixWenBenZuQuChuLei patterns;
        patterns.SetItemsFromText(pattern);
        return ExpandRecombination(keyword, 1, patterns, clock);
    };
    auto allOf = [](const Text& t, auto predicate) { return !t.empty() && std::all_of(t.begin(), t.end(), predicate); };
    auto isAsciiAlnum = [](char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); };
    auto isLetter = [](char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); };
    auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    auto isFullDigit = [](char16_t c) { return c >= u'０' && c <= u'９'; };

    for (int round = 0; round < 20; ++round) {
        Text t = expand(u"[关键词]-[数大小,6-8].html");
        ASSERT_TRUE(TextStartsWith(t, u"手机-") && TextEndsWith(t, u".html")) << ToUtf8(t);
        const Text middle = t.substr(3, t.size() - 8);
        EXPECT_TRUE(middle.size() >= 6 && middle.size() <= 8 && allOf(middle, isAsciiAlnum)) << ToUtf8(t);

        t = expand(u"[大小,3]");
        EXPECT_TRUE(t.size() == 3 && allOf(t, isLetter)) << ToUtf8(t);
        t = expand(u"[数,]");
        EXPECT_TRUE(t.size() >= 5 && t.size() <= 10 && allOf(t, isDigit)) << ToUtf8(t);
        t = expand(u"[数，3-5，全]");
        EXPECT_TRUE(t.size() >= 3 && t.size() <= 5 && allOf(t, isFullDigit)) << ToUtf8(t);
        t = expand(u"[汉数,4]");  // digits win over Chinese characters
        EXPECT_TRUE(t.size() == 4 && allOf(t, isDigit)) << ToUtf8(t);
        t = expand(u"[汉,7-11]");
        EXPECT_TRUE(t.size() >= 7 && t.size() <= 11 && allOf(t, [](char16_t c) { return c >= 0x4E00; })) << ToUtf8(t);
        t = expand(u"[数,3-5]|[数,3-5]");  // each occurrence gets its own value
        EXPECT_EQ(t.find(u'['), Text::npos);
    }

    struct Case {
        const char16_t *pattern, *keyword, *expected;
    } cases[] = {
        {u"[年]-[月]-[日] [时]:[分]:[秒]", u"k", u"2025-3-5 7:4:9"},
        {u"[时间戳]", u"k", u"1741170000123"},
        {u"[数,abc]|[未知]|[]", u"k", u"[数,abc]|[未知]|[]"},
        {u"[关键词]/[关键词]", u"a[月]b", u"a3b/a3b"},  // brackets inside the keyword take part
        {u"x[关键词]y", u"", u"xy"},
        {u"[数,9-2]", u"k", nullptr},  // reversed range still works
    };
    for (const auto& c : cases) {
        const Text t = expand(c.pattern, c.keyword);
        if (c.expected)
            EXPECT_EQ(t, c.expected) << ToUtf8(c.pattern);
        else
            EXPECT_TRUE(t.size() >= 2 && t.size() <= 9 && allOf(t, isDigit)) << ToUtf8(t);
    }

    // None selected or no patterns: the keyword as it is.
    rg_VarnixWenBenZuQuChuLei patterns;
    patterns.SetItemsFromText(u"[数]");
    EXPECT_EQ(ExpandRecombination(u"k", 0, patterns, clock), u"k");
    rg_VarnixWenBenZuQuChuLei empty;
    EXPECT_EQ(ExpandRecombination(u"k", 1, empty, clock), u"k");

    // Three patterns for three keywords: each used once.
    rg_VarnixWenBenZuQuChuLei three;
    three.SetItemsFromText(u"A[关键词]\r\nB[关键词]\r\nC[关键词]");
    std::set<char16_t> firsts;
    for (int i = 0; i < 3; ++i) firsts.insert(ExpandRecombination(u"k", 1, three, clock)[0]);
    EXPECT_EQ(firsts.size(), 3u);
}

TEST(TemplateSynthesis, GroupsModesAndEncodings) {
    const ToolClock clock = FixedClock;
    auto groups = [](std::vector<Text> keywordTexts) {
        return [keywordTexts](int32_t n) {
            SynthesisGroupInput in;
            if (size_t(n) < keywordTexts.size()) in.keywords = keywordTexts[size_t(n)];
            return in;
        };
    };
    const auto use = FindTemplateGroups(u"[1] [2u] [3a] [9] [1U] [4A]");
    EXPECT_TRUE(use[0].plain && !use[0].utf8);
    EXPECT_TRUE(use[1].utf8 && use[2].ansi && use[8].plain);
    EXPECT_FALSE(use[3].Any());

    EXPECT_EQ(SynthesizeTemplate(u"[1]-[2]", groups({u"a\r\nb\r\nc", u"z"}), 0, clock), u"a-z\r\nb-z\r\nc-z");
    EXPECT_EQ(SynthesizeTemplate(u"[1]-[2]", groups({u"a\r\nb\r\nc", u"z"}), 1, clock), u"a-z\r\nb-\r\nc-");
    EXPECT_EQ(SynthesizeTemplate(u"[1]|[1u]|[1a]|[1U]", groups({u"中文\r\na b"}), 0, clock),
              u"中文|%E4%B8%AD%E6%96%87|%D6%D0%CE%C4|[1U]\r\na b|a%20b|a%20b|[1U]");
    // A keyword of group 1 holding "[2]" is filled again by group 2.
    EXPECT_EQ(SynthesizeTemplate(u"[1]", groups({u"x[2]"}), 0, clock), u"x[2]");
    EXPECT_EQ(SynthesizeTemplate(u"[1][2]", groups({u"x[2]", u"y"}), 0, clock), u"xyy");
    // No tag: no rows.
    EXPECT_EQ(SynthesizeTemplate(u"plain text", groups({u"a"}), 0, clock), u"");
    EXPECT_EQ(PercentEncodeKeyword(u" %+\r\n&=?~", true), u"%20%25%2B%0D%0A%26%3D%3F~");

    // Recombination runs per keyword taken.
    auto recombined = [](int32_t) {
        return SynthesisGroupInput{u"k1\r\nk2", 1, u"<[关键词]-[年]>"};
    };
    EXPECT_EQ(SynthesizeTemplate(u"[1]", recombined, 0, clock), u"<k1-2025>\r\n<k2-2025>");
}

// The size measured before a synthesis is that of what it writes, in UTF-16 and in UTF-8: tags of
// each form (the percent forms of ASCII, Chinese, accented letters, a character beyond the BMP and
// the escaped ASCII signs), groups of other lengths that start again, a group without keywords, a
// template without tags.
TEST(TemplateSynthesis, TheMeasureIsTheSizeOfWhatItWrites) {
    const struct {
        Text templateText;
        std::vector<Text> groups;
    } cases[] = {
        {u"[1]-[2]", {u"a\r\nb\r\nc", u"z"}},
        {u"[1]|[1u]|[1a]", {u"中文\r\na b\r\n é😀&?=%+"}},
        {u"模板[1u][1u]文字[1]<br>", {u"关键词1\r\n关键词2\r\n  长一点的关键词  \r\n\r\n"}},
        {u"<a href=\"?q=[2a]\">[3]</a>", {u"", u"甲\r\n乙\r\n丙", u"x\r\ny"}},
        {u"[1][2]", {u"a\r\nb\r\nc\r\nd\r\ne", u"xy\r\nz"}},
        {u"[1]/[2]", {u"a\r\nb", u""}},
        {u"no tags", {u"a"}},
    };
    for (const auto& c : cases) {
        const auto input = [&c](int32_t n) {
            SynthesisGroupInput in;
            if (size_t(n) < c.groups.size()) in.keywords = c.groups[size_t(n)];
            return in;
        };
        const Text written = SynthesizeTemplate(c.templateText, input, 0, FixedClock);
        const CombinationSize size = MeasureSynthesis(c.templateText, input);
        EXPECT_EQ(size.bytes, 2 * written.size()) << ToUtf8(c.templateText);
        EXPECT_EQ(size.utf8Bytes, ToUtf8(written).size()) << ToUtf8(c.templateText);
        EXPECT_EQ(size.rows, written.empty() ? 0 : TextSplit(written, u"\r\n").size()) << ToUtf8(c.templateText);
        EXPECT_EQ(size.keywordBytes == 0, written.empty()) << ToUtf8(c.templateText);
    }
}
