/*
 * Checks the conversion of Chinese characters to pinyin, from the finished text down to the
 * built-in data behind it. The data is two parallel resources, one of characters and one of
 * entries, and each entry holds an index into the toneless and the toned syllable table. The
 * conversion tests go through ConvertToPinyin with its mode, template and percentage, while the
 * data tests decode the resources by hand, so a fault in the data shows apart from one in the
 * conversion.
 */
#include "text/Pinyin.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "base/core/Random.h"
#include "base/core/Resources.h"

namespace {

// Runs first in its process (ctest runs every test on its own), so the threads race for the first load.
TEST(Pinyin, FirstUseFromSeveralThreadsLoadsOnce) {
    const Text text = u"中华人民共和国成立了，长江黄河在流淌。";
    // Sized before any thread starts, so each thread writes to its own element and the vector
    // never reallocates under them.
    std::vector<Text> results(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] { results[i] = ConvertToPinyin(text, false, true, u" ", 0, u"", 100); });
    for (auto& t : threads) t.join();
    for (const Text& r : results) EXPECT_EQ(r, results[0]);
    // The separator stands only between neighbouring syllables, so no space follows the comma. 长
    // reads zhǎng even in the river's name, because context is not considered.
    EXPECT_EQ(ToUtf8(results[0]),
              "zhōng huá rén mín gòng hé guó chéng lì le，zhǎng jiāng huáng hé zài liú tǎng。");
}

// One call and its result. The rows are filled by position, so a change to the field order must be
// made in every row as well.
struct ConvertCase {
    const char* source;
    bool capitalise, toned;
    const char* separator;
    // Decides what happens to characters without a reading: 0 keeps them, 1 drops them, 2 keeps
    // ASCII letters and digits, "_" and "-", and 3 fills the template for each character that has
    // a reading and keeps the others.
    int32_t mode;
    const char* format;
    // The share of characters to convert; 101 acts as 100 and -5 as 0. Characters with a reading
    // that are not converted stay in the text even in the modes that drop others.
    int32_t percentage;
    const char* expected;
};

TEST(Pinyin, ModesTonesSeparatorsAndTemplates) {
    const ConvertCase cases[] = {
        {"中国", false, false, "", 0, "", 100, "zhongguo"},
        {"中国", true, true, "", 0, "", 100, "ZhōngGuó"},
        {"中国", false, false, "-", 0, "", 100, "zhong-guo"},
        {"中华人民", false, true, " ", 0, "", 100, "zhōng huá rén mín"},
        {"中a国", false, false, "-", 0, "", 100, "zhongaguo"},
        {"中a国", false, false, "-", 1, "", 100, "zhongguo"},  // the dropped a still breaks the chain
        {"中a国", false, false, "-", 2, "", 100, "zhongaguo"},
        {"中，国", false, false, "", 2, "", 100, "zhongguo"},
        {"A_b-9！中", false, false, "", 2, "", 100, "A_b-9zhong"},
        {"中a国", false, false, "-", 7, "", 100, "zhongguo"},  // other modes drop like 1
        {"爱", true, true, "", 0, "", 100, "ài"},
        {"爱", true, false, "", 0, "", 100, "Ai"},
        {"中国", false, true, "", 3, "汉字(拼音)", 100, "中(zhōng)国(guó)"},
        {"中国", false, true, "-", 3, "汉字[拼音]", 100, "中[zhōng]国[guó]"},  // no separator in mode 3
        {"中国", true, false, "", 3, "汉字{拼音}", 100, "中{Zhong}国{Guo}"},
        {"中国", false, true, "", 3, "", 100, ""},
        {"中国", false, true, "", 3, "拼音=汉字;", 100, "zhōng=中;guó=国;"},
        {"中x", false, false, "", 3, "汉字汉字拼音拼音", 100, "中汉字zhong拼音x"},  // first occurrences only
        {"中a国", false, false, "-", 0, "", 0, "中a国"},
        {"中a国", false, false, "-", 1, "", 0, "中国"},
        {"中，a国", false, false, "-", 2, "", 0, "中a国"},
        {"中国", false, false, "-", 0, "", 101, "zhong-guo"},
        {"中国", false, false, "-", 0, "", -5, "中国"},
        {"𠀀中", false, false, "", 0, "", 100, "𠀀zhong"},  // a surrogate pair is two units without a reading
        {"𠀀中", false, false, "", 1, "", 100, "zhong"},
        {"", false, false, "-", 0, "", 100, ""},
    };
    for (const ConvertCase& c : cases) {
        EXPECT_EQ(ToUtf8(ConvertToPinyin(ToText(c.source), c.capitalise, c.toned, ToText(c.separator), c.mode,
                                         ToText(c.format), c.percentage)),
                  c.expected)
            << c.source << " mode " << c.mode << " format " << c.format << " percentage " << c.percentage;
    }
}

TEST(Pinyin, PercentageConvertsAboutThatShare) {
    SeedRandomForTests(7);
    const Text source(2000, u'中');
    const Text out = ConvertToPinyin(source, false, false, u"", 0, u"", 30);
    const size_t kept = size_t(std::count(out.begin(), out.end(), u'中'));
    // Each converted character becomes five letters. With 600 converted the output has 1400 + 3000
    // = 4400 units, and (4400 - 1400) / 5 gives 600 back.
    const size_t converted = (out.size() - kept) / 5;  // "zhong"
    EXPECT_EQ(kept + converted, source.size());
    // 600 are expected. For independent draws the standard deviation is about 20, so the bounds at
    // 150 either side leave ample room for another seed.
    EXPECT_GT(converted, 450u);
    EXPECT_LT(converted, 750u);
}

TEST(Pinyin, PolyphonicCharactersTakeTheReadingTheDataGives) {
    // One reading per character, whatever the context.
    const std::pair<const char*, const char*> readings[] = {
        {"中", "zhong zhōng"}, {"国", "guo guó"},   {"爱", "ai ài"},         {"一", "yi yī"},
        {"的", "de de"},       {"行", "xing xíng"}, {"长", "zhang zhǎng"},   {"重", "zhong zhòng"},
        {"了", "le le"},       {"会", "hui huì"},   {"會", "hui huì"},       {"女", "nv nǚ"},
        {"略", "lve lüè"},     {"〇", "ling líng"}, {"嗧", "jialun jiālún"},
    };
    for (const auto& [ch, expected] : readings) {
        const Text c = ToText(ch);
        // Both forms are checked in one string. They can differ in more than the tone mark: the
        // toneless one spells ü as v, so 女 gives nv beside nǚ.
        EXPECT_EQ(ToUtf8(ConvertToPinyin(c, false, false, u"", 0, u"", 100) + u" " +
                         ConvertToPinyin(c, false, true, u"", 0, u"", 100)),
                  expected)
            << ch;
    }
    // 行 appears in two words that pronounce it differently, yet gives xing both times.
    EXPECT_EQ(ToUtf8(ConvertToPinyin(u"银行行长", false, false, u" ", 0, u"", 100)), "yin xing xing zhang");
}

TEST(Pinyin, CapitalizeFirstLetterTouchesOnlyAsciiLowerCase) {
    const std::pair<const char*, const char*> cases[] = {{"abc", "Abc"}, {"Abc", "Abc"}, {"àb", "àb"},
                                                         {"ǎi", "ǎi"},   {"1a", "1a"},   {"", ""}};
    // A first letter with a tone mark is left as it is, which is why capitalised, toned 爱 stays
    // "ài" in the table of conversions.
    for (const auto& [in, out] : cases) EXPECT_EQ(ToUtf8(CapitalizeFirstLetter(ToText(in))), out) << in;
}

// The built-in data: formats, index order, and a reading for every character it lists.
TEST(Pinyin, BuiltInDataFollowsItsFormat) {
    const std::string_view chars = GetResourceData(kPinyinCharacterResource);
    const std::string_view entries = GetResourceData(kPinyinReadingResource);
    ASSERT_GT(chars.size(), 40000u);
    // A character takes two bytes and its entry four.
    ASSERT_EQ(entries.size(), chars.size() * 2);
    const auto& toneless = PinyinTonelessSyllables();
    const auto& toned = PinyinTonedSyllables();
    EXPECT_EQ(toneless[0], u"ling");
    EXPECT_EQ(toned[0], u"líng");

    // The casts to uint8_t matter where char is signed: a byte of 0x80 or more would otherwise
    // extend its sign into the high bits.
    auto unit = [&](size_t i) { return char16_t(uint8_t(chars[2 * i]) | uint8_t(chars[2 * i + 1]) << 8); };
    // Puts the four bytes together, lowest first. The low 16 bits are the toneless index and the
    // high 16 the toned one.
    auto entry = [&](size_t i) {
        uint32_t v = 0;
        for (int b = 0; b < 4; ++b) v |= uint32_t(uint8_t(entries[4 * i + size_t(b)])) << (8 * b);
        return v;
    };
    EXPECT_EQ(unit(0), u'〇');
    uint32_t nextToneless = 0, nextToned = 0;
    for (size_t i = 0; i < chars.size() / 2; ++i) {
        if (i > 1) {
            ASSERT_GT(unit(i), unit(i - 1)) << i;  // ascending after U+3007, no repeats
        }
        // A syllable takes the next free index where it first occurs.
        const uint32_t v = entry(i);
        // An index above the counter would skip a syllable. Syllables A, B, A must be numbered 0,
        // 1, 0, which leaves the counter at 2.
        ASSERT_LE(v & 0xFFFF, nextToneless);
        ASSERT_LE(v >> 16, nextToned);
        if ((v & 0xFFFF) == nextToneless) ++nextToneless;
        if ((v >> 16) == nextToned) ++nextToned;
    }
    // Equal counts mean that the entries use every syllable in the tables and point at none beyond
    // them.
    EXPECT_EQ(nextToneless, toneless.size());
    EXPECT_EQ(nextToned, toned.size());
    for (const Text& s : toneless) {
        ASSERT_FALSE(s.empty());
        for (char16_t c : s) ASSERT_TRUE(c >= u'a' && c <= u'z') << ToUtf8(s);
    }
    std::set<Text> distinct(toned.begin(), toned.end());
    EXPECT_EQ(distinct.size(), toned.size());
}

TEST(Pinyin, EveryUnifiedIdeographWithAReadingGetsASyllable) {
    int withReading = 0;
    for (char32_t c = 0x4E00; c <= 0x9FA5; ++c) {
        uint32_t entry = 0;
        const Text ch(1, char16_t(c));
        if (!FindPinyinEntry(char16_t(c), entry)) {
            // Mode 1 drops what has no reading, so the result is empty here, and below any output
            // must be a syllable and not the character passed through.
            EXPECT_EQ(ConvertToPinyin(ch, false, false, u"", 1, u"", 100), u"");
            continue;
        }
        ++withReading;
        const Text plain = ConvertToPinyin(ch, false, false, u"", 1, u"", 100);
        const Text marked = ConvertToPinyin(ch, false, true, u"", 1, u"", 100);
        ASSERT_FALSE(plain.empty()) << std::hex << uint32_t(c);
        ASSERT_FALSE(marked.empty()) << std::hex << uint32_t(c);
        for (char16_t u : plain) ASSERT_TRUE(u >= u'a' && u <= u'z') << std::hex << uint32_t(c);
    }
    EXPECT_GE(withReading, 20900);  // of 20,902; two characters have no reading in any source
}

}  // namespace
