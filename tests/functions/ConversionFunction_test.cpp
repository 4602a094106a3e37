#include <gtest/gtest.h>

#include <random>

#include "functions/ConversionFunction.h"
#include "support/FunctionRun.h"

namespace {

struct ConversionCase {
    int32_t kind;
    int32_t format;  // 字符格式
    int32_t byLine;
    const char16_t* content;
    const char16_t* expected;
    int32_t sourceEncoding = 1;
};

Text Convert(const ConversionCase& c, Text* title = nullptr, int32_t flags = 0) {
    FunctionRun run;
    auto& s = run.Add(kConversionType).conversionSettings;
    s.转换类型 = c.kind;
    s.字符格式 = c.format;
    s.逐行转换 = c.byLine;
    s.同时转换文件名 = flags;
    Text content = c.content, ownTitle = u"Title";
    run.Apply(content, title ? *title : ownTitle, c.sourceEncoding);
    return content;
}

}  // namespace

TEST(ConversionFunction, CaseWidthAndScript) {
    const ConversionCase cases[] = {
        {2, 0, 0, u"abc Ä中", u"ABC Ä中"},
        {3, 0, 0, u"ABC Ä中", u"abc Ä中"},
        {4, 0, 0, u"a. b", u"ａ。　ｂ"},
        {5, 0, 0, u"ａ。　ｂ～", u"a. b~"},
        {0, 0, 0, u"汉字简体转换为繁体后长度不变", u"漢字簡體轉換爲繁體後長度不變"},
        {1, 0, 0, u"漢字簡體轉換為繁體後長度不變", u"汉字简体转换为繁体后长度不变"},
        {0, 0, 0, u"abc 123 😀", u"abc 123 😀"},
    };
    for (const auto& c : cases) EXPECT_EQ(Convert(c), c.expected) << c.kind << " " << ToUtf8(c.content);

    // Kinds 0-5 convert the title with 同时转换文件名; the byte kinds never do.
    Text title = u"发a";
    Convert({0, 0, 0, u"", u""}, &title, 1);
    EXPECT_EQ(title, u"發a");
    Convert({2, 0, 0, u"", u""}, &title, 1);
    EXPECT_EQ(title, u"發A");
    Convert({2, 0, 0, u"", u""}, &title, 0);
    Convert({8, 2, 0, u"", u""}, &title, 1);
    EXPECT_EQ(title, u"發A");
}

// Case and width go over long texts eight units at a time: every unit each kind changes, alone or
// among others, at every place of a stretch and in the last units, against the rule for one unit.
TEST(ConversionFunction, CaseAndWidthChangeEveryUnitTheyName) {
    const auto expected = [](int32_t kind, char16_t c) -> char16_t {
        switch (kind) {
            case 2: return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
            case 3: return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
            case 4: return c == u' ' ? char16_t(0x3000) : c == u'.' ? char16_t(0x3002) : c >= 0x21 && c <= 0x7E ? char16_t(c + 0xFEE0) : c;
            default: return c == 0x3000 ? u' ' : c == 0x3002 ? u'.' : c >= 0xFF01 && c <= 0xFF5E ? char16_t(c - 0xFEE0) : c;
        }
    };
    // Units left alone by every kind, then the edges of what the kinds change.
    const char16_t kept[] = {u'中', 0x0A, 0x1F, 0x7F, 0x8000, 0xD83D, 0xFFFF, 0x2FFF, 0x3001, 0x3003, 0xFF00, 0xFF5F};
    const char16_t edges[] = {0x20, 0x21, u'.', u'@', u'A', u'Z', u'[', u'`', u'a', u'z', u'{', 0x7E,
                              0x3000, 0x3002, 0xFF01, 0xFF21, 0xFF3A, 0xFF41, 0xFF5A, 0xFF5E};
    std::mt19937 random(8687);
    for (int round = 0; round < 2000; ++round) {
        const int32_t kind = 2 + round % 4;
        const size_t length = random() % 70;
        const unsigned rarity = 1 + random() % 40;
        Text content, want;
        for (size_t i = 0; i < length; ++i) {
            const char16_t c = random() % rarity == 0 ? edges[random() % std::size(edges)] : kept[random() % std::size(kept)];
            content += c;
            want += expected(kind, c);
        }
        const Text got = Convert({kind, 0, 0, content.c_str(), u""});
        ASSERT_EQ(got, want) << "round " << round << " kind " << kind;
    }
}

TEST(ConversionFunction, ScriptConversionKeepsEveryPosition) {
    // Every code unit of the tables maps to exactly one unit, and every pair to a pair, whatever the text.
    Text all;
    for (char32_t c = 0x4E00; c <= 0x9FFF; ++c) all += char16_t(c);
    for (char32_t c = 0x20000; c <= 0x323AF; ++c)
        all += {char16_t(0xD800 + ((c - 0x10000) >> 10)), char16_t(0xDC00 + (c & 0x3FF))};
    for (int32_t toTraditional : {0, 1}) {
        Text t = all;
        ASSERT_TRUE(ConvertChineseScript(t, toTraditional));
        EXPECT_EQ(t.size(), all.size());
    }
}

// Words of the phrase dictionaries convert as words, the longest one at each place; a character that
// stands alone (or is cut off from its word by another character, NUL or a lone surrogate) keeps the
// single-character result. A candidate of another length is not taken.
TEST(ConversionFunction, ScriptConversionByPhrases) {
    const struct {
        int32_t toTraditional;
        Text source, expected;
    } cases[] = {
        {1, u"这本杂志的注释", u"這本雜誌的註釋"},
        {1, u"志", u"志"},
        {1, u"头发和发展", u"頭髮和發展"},
        {1, u"杂😀志", u"雜😀志"},
        {1, Text(u"杂\0志", 3), Text(u"雜\0志", 3)},
        {1, u"\xDC00杂志\xD800", u"\xDC00雜誌\xD800"},
        {1, u"杂\xD800志", u"雜\xD800志"},
        {1, u"", u""},
        {1, u"abc 杂志, 1 发", u"abc 雜誌, 1 發"},
        {1, u"𱊜杂志", u"𪈼雜誌"},  // a pair's candidate is a pair
        {1, u"𫢸", u"𫢸"},  // a pair's candidate of one unit
        {1, u"复𫗧之忧", u"復𫗧之憂"},  // the phrase's candidate 覆餗之憂 is one unit shorter
        {0, u"這本雜誌的註釋", u"这本杂志的注释"},
        {0, u"頭髮", u"头发"},
        {0, u"二噁英", u"二恶英"},  // the phrase's candidate 二𫫇英 is one unit longer
    };
    for (const auto& c : cases) {
        Text t = c.source;
        ASSERT_TRUE(ConvertChineseScript(t, c.toTraditional));
        EXPECT_TRUE(t == c.expected) << ToUtf8(c.source) << " gave " << ToUtf8(t);
    }
}

TEST(ConversionFunction, Bytes) {
    const ConversionCase cases[] = {
        {6, 2, 0, u"Hi", u"72,105"},
        {6, 3, 0, u"Hi", u"72,0,105,0"},
        {6, 4, 0, u"Hi", u"0,72,0,105"},
        {6, 1, 0, u"中", u"214,208"},  // ANSI is GBK
        {6, 0, 0, u"Hi", u"72,0,105,0", 2},  // the preview's UTF-16LE
        {6, 0, 0, u"Hi", u"72,105", 1},      // a batch over UTF-8 files
        {6, 2, 1, u"a\r\nb", u"97\r\n98"},
        {6, 2, 0, u"a\r\nb", u"97,13,10,98"},
        {6, 3, 1, u"a\r\n\r\n", u"97,0\r\n\r\n"},  // empty pieces kept, the last one too
        {8, 2, 0, u"Hi", u"4869"},
        {10, 1, 0, u"A", u"01000001"},
        {22, 2, 0, u"abc", u"YWJj"},
        {22, 2, 0, u"ab", u"YWI="},
        {22, 2, 0, u"中", u"5Lit"},
        {7, 2, 0, u"72, 105,,", u"Hi"},
        {7, 2, 0, u"328,65", u"HA"},  // the low 8 bits
        {9, 2, 0, u"4869", u"Hi"},
        {9, 2, 0, u"486", u"H"},
        {9, 2, 0, u"4G", u"\uFFFD"},  // a bad low digit gives the byte FF, no UTF-8
        {9, 3, 0, u"x100", u"\u00F1"},  // a bad high digit counts as 15
        {11, 1, 0, u"0100000101", u"A"},
        {23, 2, 0, u"YW\r\nJj", u"abc"},
        {23, 2, 1, u" YWJj \r\n\r\nYQ==", u"abc\r\n\r\na"},
        {23, 2, 0, u"YWJj=YWJj", u"abc"},  // decoding stops at "="
        {23, 2, 0, u"YW*j", u"a`#"},  // garbage counts as 0
        {23, 2, 0, u"Y", u""},
        {23, 0, 0, u"SABpAA==", u"Hi"},  // 0 decodes UTF-16LE
    };
    for (const auto& c : cases)
        EXPECT_EQ(Convert(c), c.expected) << c.kind << "/" << c.format << " " << ToUtf8(c.content);
}

TEST(ConversionFunction, EscapesUrlsAndPinyin) {
    const ConversionCase cases[] = {
        {12, 0, 0, u"中a\"", u"\\u4E2Da\\\""},
        {13, 0, 0, u"\\u4E2D\\n%u6587\\q", u"中\r\n文q"},
        {14, 0, 0, u"中a", u"&#20013;a"},
        {16, 0, 0, u"中a", u"&#x4E2D;a"},
        {15, 0, 0, u"&#20013;&#x6587;&amp;&bogus;", u"中文&&bogus;"},
        {17, 0, 0, u"&#20013;&#x6587;&amp;&bogus;", u"中文&&bogus;"},
        {18, 0, 0, u"中 a&", u"%D6%D0%20a&"},
        {20, 0, 0, u"中 a&", u"%E4%B8%AD%20a&"},
        {19, 0, 0, u"%D6%D0%20a", u"中 a"},
        {21, 0, 0, u"%E4%B8%AD%20a", u"中 a"},
        {21, 0, 0, u"%E4%B8%A", u"\uFFFD\uFFFD%A"},  // an escape cut in the middle stays as it is
        {21, 0, 0, u"100%", u"100%"},
    };
    for (const auto& c : cases) EXPECT_EQ(Convert(c), c.expected) << c.kind << " " << ToUtf8(c.content);

    FunctionRun run;
    auto& s = run.Add(kConversionType).conversionSettings;
    s.转换类型 = 24;
    s.拼音概率 = 100;
    EXPECT_EQ(run.Apply(u"拼音a"), u"pinyina");
    s.自定义替换格式 = 1;
    s.替换格式 = u"汉字[拼音]";
    s.带音调 = 1;
    EXPECT_EQ(run.Apply(u"中文x"), u"中[zhōng]文[wén]x");
    s.拼音概率 = 0;
    EXPECT_EQ(run.Apply(u"中文x"), u"中文x");
}
