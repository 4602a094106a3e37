#include "text/Encoding.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "base/core/Charset.h"
#include "base/core/Files.h"
#include "base/core/Utf16Bytes.h"
#include "support/SourceDir.h"
#include "support/TempFolder.h"

using namespace std::string_literals;

namespace {

Text DataPath(const char* name) {
    return ToText(TestSourceDir() + "/tests/data/encodings/" + name);
}

ByteBuffer ReadData(const char* name) {
    ByteBuffer bytes;
    EXPECT_TRUE(ReadWholeFile(DataPath(name), bytes)) << name;
    return bytes;
}

ByteBuffer Utf16Le(const Text& text) {
    ByteBuffer bytes;
    for (char16_t c : text) {
        bytes.push_back(char(c & 0xFF));
        bytes.push_back(char(c >> 8));
    }
    return bytes;
}

ByteBuffer ToEncoded(const Text& text, const char* converter) {
    ByteBuffer bytes;
    EXPECT_TRUE(EncodeCharset(text, converter, bytes));
    return bytes;
}

}  // namespace

TEST(Encoding, DetectionTable) {
    const Text html = ToText("<html><head><meta name=\"x\"><meta charset=\"gb2312\"></head>中文</html>");
    struct Case {
        const char* label;
        ByteBuffer bytes;
        bool htmlLookup;
        Text fallback;
        Text name;
        int bom;  // -1: not written
    } cases[] = {
        {"utf-8 mark", ByteBuffer("\xEF\xBB\xBF\x41"), false, {}, u"UTF-8", 3},
        {"utf-16 mark", ByteBuffer("\xFF\xFE\x41\x00", 4), false, {}, u"UTF-16", 2},
        {"utf-16be mark", ByteBuffer("\xFE\xFF\x00\x41", 4), false, {}, u"UTF-16BE", 2},
        {"second byte zero", ByteBuffer("\x41\x00\x42\x00", 4), false, {}, u"UTF-16", -1},
        {"first byte zero", ByteBuffer("\x00\x41", 2), false, {}, u"UTF-16BE", -1},
        // A first character with a zero low byte ("一" U+4E00): the rest of the sample decides.
        {"utf-16 starting with U+4E00, line break", Utf16Le(u"一二三\r\n"), false, {}, u"UTF-16", -1},
        {"utf-16 starting with U+4E00, latin", Utf16Le(u"一月 1 日"), false, {}, u"UTF-16", -1},
        {"utf-16be starting with U+4E00", TextToUtf16BeBytes(u"一二\r\n"), false, {}, u"UTF-16BE", -1},
        {"utf-16be starting with U+4E00, latin", TextToUtf16BeBytes(u"一 a"), false, {}, u"UTF-16BE", -1},
        // "一" in UTF-16LE or "N" in UTF-16BE: as likely either way.
        {"U+4E00 alone", Utf16Le(u"一"), false, {}, u"", -1},
        {"one 3-byte sequence", ByteBuffer("\xE4\xB8\xAD"), false, {}, u"UTF-8", -1},
        // 你好 in GBK, which Big5 reads as 斕疑: a common word against two rare characters.
        {"two gbk characters", ByteBuffer("\xC4\xE3\xBA\xC3"), false, {}, u"GBK", -1},
        {"gbk title", TextToAnsi(u"中文标题"), false, {}, u"GBK", -1},
        {"gbk bytes, fallback", ByteBuffer("\xC4\xE3\xBA\xC3"), false, u"big5", u"big5", -1},
        {"4-byte sequence (an emoji)", ByteBuffer("\xF0\x9F\x98\x80"), false, {}, u"UTF-8", -1},
        {"ascii", ByteBuffer("plain"), false, {}, u"GBK", -1},
        {"empty", ByteBuffer(), false, u"UTF-8", u"UTF-8", -1},
        {"meta gb2312 over utf-8 bytes", ToUtf8(html), true, {}, u"UTF-8", -1},
        {"meta gb2312 over gbk bytes", TextToAnsi(html), true, {}, u"gb2312", -1},
        {"meta ignored without lookup", TextToAnsi(html), false, {}, u"GBK", -1},
        {"meta content= form keeps case",
         ByteBuffer("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Big5\">"),
         true,
         {},
         u"Big5",
         -1},
        {"meta charset not allowed",
         ByteBuffer("<meta charset=\"x-mystery\">\xC4\xE3\xCE\xC4\xB1\xEA\xCC\xE2"),
         true,
         {},
         u"GBK",
         -1},
    };
    for (const Case& c : cases) {
        IntBox bom{-1};
        EXPECT_EQ(DetectTextEncoding(c.bytes, c.htmlLookup, &bom, c.fallback), c.name) << c.label;
        EXPECT_EQ(bom.value, c.bom) << c.label;
    }
    EXPECT_EQ(DetectTextEncoding("\xEF\xBB\xBF", false, nullptr, {}), u"UTF-8");  // no box: no crash
}

// Detection names the encoding whose characters the text is made of, or none: valid UTF-8 with an
// emoji or a dash is UTF-8; Big5 is told from GBK by all of the text, also after a long ASCII head;
// GBK's Greek and pinyin letters are GBK; Korean, Japanese and Latin-1 bytes, which GBK reads
// byte-wise, are named as nothing; a short line of CJK in UTF-16 without a mark or ASCII is UTF-16.
TEST(Encoding, DetectionReadsTheTextThatIsThere) {
    auto encoded = [](const Text& text, const char* converter) {
        ByteBuffer bytes;
        EXPECT_TRUE(EncodeCharset(text, converter, bytes));
        return bytes;
    };
    std::string readMe;
    for (int i = 0; i < 20; ++i)
        readMe += "This read-me explains how to build the project and run its tests.\n";
    // A manual page in Big5 whose characters GBK reads as kana and common hanzi.
    const Text words[] = {u"目錄", u"中", u"檔",   u"用",   u"選項", u"變",   u"輸", u"顯示", u"隱藏", u"照",
                          u"間",   u"排", u"標準", u"讀",   u"資",   u"稱",   u"說", u"參數", u"統",   u"執",
                          u"結",   u"錯", u"本",   u"文件", u"內",   u"必須", u"種", u"方"};
    Text manPage = u".TH LS 1\n.SH 說明\n";
    for (size_t i = 0; i < 60; ++i) {
        auto w = [&](size_t k) { return words[(i * 7 + k * 3) % std::size(words)]; };
        manPage += u".TP\n\\fB-" + Text(1, char16_t(u'a' + i % 26)) + u"\\fR\n" + w(0) + w(1) + u" " + w(2) +
                   w(3) + u", " + w(4) + w(5) + w(6) + w(7) + u".\n";
    }
    std::string asciiHead;
    while (asciiHead.size() < 70 * 1024)
        asciiHead += "This manual page documents the GNU version of the program. It lists a folder.\n";
    const Text traditional =
        u"這個指令會列出目錄中的檔案。使用者可以用選項來改變輸出的格式，例如顯示隱藏檔案。";
    // English with Greek letters, a pinyin letter and a micro sign every 97 words, in GBK.
    Text greek;
    for (int k = 0; k < 40 * 19; ++k) {
        greek += k % 19 == 0 ? u"The " : u"build ";
        if (k % 97 == 0) greek += u"αβγ Ω=" + ToText(std::to_string(k)) + u" μs ǎ ";
    }
    const struct {
        const char* label;
        ByteBuffer bytes;
        const char16_t* name;
    } cases[] = {
        {"utf-8 with a dash and an emoji", ToUtf8(u"Build it – then run it 😀.\n") + readMe, u"UTF-8"},
        {"utf-8 with one emoji", readMe + ToUtf8(u"Done 🎉\n"), u"UTF-8"},
        {"big5 manual page", encoded(manPage, "windows-950"), u"BIG5"},
        {"big5 after 70 KB of ascii", asciiHead + encoded(traditional + traditional, "windows-950"), u"BIG5"},
        // GBK's Greek letters in English: EUC-KR reads box drawing there, which is no Korean.
        {"gbk with greek", TextToAnsi(greek), u"GBK"},
        {"gbk chinese after greek",
         TextToAnsi(greek.substr(0, 2000) + u"这是一个测试文件，用于检查编码。这是一个测试文件，用于检查编码。"), u"GBK"},
        {"euc-kr",
         encoded(u"대한민국은 민주공화국이다. 대한민국의 주권은 국민에게 있고, 모든 권력은 국민으로부터 "
                 u"나온다.\n",
                 "windows-949"),
         u""},
        {"euc-jp", encoded(u"吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。\n", "EUC-JP"),
         u""},
        {"shift-jis",
         encoded(u"吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。\n", "windows-932"),
         u""},
        {"latin-1",
         encoded(u"Größere Änderungen an der Konfiguration müssen über die Datei erfolgen.\n", "ISO-8859-1"),
         u""},
        // English with one dash in GBK: GBK's "–", not Big5's "每".
        {"english gbk with one dash", ToEncoded(ToText(readMe) + u"Copyright 1989–2006\n" + ToText(readMe), "gbk"),
         u"GBK"},
        {"english big5 with one dash", ToEncoded(ToText(readMe) + u"Copyright 1989–2006\n" + ToText(readMe), "big5"),
         u"BIG5"},
        // A pair or two in Western words, which a two-byte code page reads as hanzi inside a word.
        {"polish iso-8859-2", encoded(u"Można pominąć ten krok.\n", "ISO-8859-2"), u""},
        // One stray byte in a line of UTF-8 whose other reading is mojibake ("ĂŞtre"): UTF-8, which the
        // reader then names by that byte.
        {"a line of utf-8 with a stray latin-1 byte", "Si vous s\xF4uhaitez " + ToUtf8(u"être averti\n"), u"UTF-8"},
        // A stray Latin-1 byte after a line of UTF-8: UTF-8, which the reader then names by that byte.
        {"utf-8 text with a stray latin-1 byte",
         ToUtf8(u"Écrivez à l’équipe après la mise à jour, s’il vous plaît.\n") + "s\xF4uhaitez\n", u"UTF-8"},
        // One stray byte inside a line of UTF-8: almost UTF-8, which the reader then names by that byte.
        {"utf-8 line with a stray latin-1 byte",
         ToUtf8(u"Écrivez à l’équipe après la mise à jour, s’il vous plaît, si vous s") + "\xF4" +
             ToUtf8(u"uhaitez être averti à l’avance.\n"),
         u"UTF-8"},
        {"euc-jp title", encoded(u"終端されていないformat()\n", "EUC-JP"), u""},
        {"gbk comment in a source file", ToEncoded(ToText(readMe) + u"# 取值\nvalue = x\n", "gbk"), u"GBK"},
        {"big5-hkscs", encoded(traditional + u"佢哋喺度／唔係嘢\n", "big5-hkscs"), u""},
        // Code page 950's additions after Big5's level 2.
        {"big5 line with 裏", encoded(u"這裏是他的家\n", "windows-950"), u"BIG5"},
        {"big5 line with 碁", encoded(u"圍碁是一種棋類遊戲\n", "windows-950"), u"BIG5"},
        {"three utf-16 lines", TextToUtf16LeBytes(u"中文的第一行\r\n第二行文字\r\n最后一行\r\n"), u"UTF-16"},
        // 但不起作: 46 4F 0D 4E 77 8D 5C 4F, which GBK reads as "FO", a carriage return, "Nw" and a pair.
        {"short utf-16 line", TextToUtf16LeBytes(u"但不起作"), u"UTF-16"},
        {"short utf-16be line", TextToUtf16BeBytes(u"莫名其妙天上人间"), u"UTF-16BE"},
    };
    for (const auto& c : cases) EXPECT_EQ(DetectTextEncoding(c.bytes, false, nullptr, {}), c.name) << c.label;
}

// Word lists and titles too short for the characters alone to tell GBK from Big5 are judged by the
// words each reading gives; one word is no evidence, and the file is then left alone with both readings.
TEST(Encoding, ShortListsAndTitlesAreJudgedByTheirWords) {
    const struct {
        const char* label;
        const char16_t* text;
        const char* converter;
        const char16_t* name;
    } cases[] = {
        {"gbk list", u"垃圾\r\n广告\r\n链接", "gbk", u"GBK"},
        {"gbk fruit", u"苹果\r\n香蕉\r\n橙子\r\n葡萄\r\n西瓜", "gbk", u"GBK"},
        {"gbk list with separators", u"广告|垃圾，链接", "gbk", u"GBK"},
        {"gbk title", u"chsh - 更改登录 shell\n", "gbk", u"GBK"},
        {"gbk man title", u"\\fBclear\\fR - 清除终端屏幕\n", "gbk", u"GBK"},
        {"big5 list", u"廣告\r\n垃圾\r\n連結", "windows-950", u"BIG5"},
        {"big5 fruit", u"蘋果\r\n香蕉\r\n橙子\r\n葡萄\r\n西瓜", "windows-950", u"BIG5"},
        {"big5 man title", u"\\fBclear\\fR - 清除終端螢幕\n", "windows-950", u"BIG5"},
        {"one word", u"iptables-save - 保存 IP Tables", "gbk", u"GBK"},
        {"titles", u"电脑", "gbk", u"GBK"},
        {"titles", u"深圳", "gbk", u"GBK"},
        {"titles", u"手機", "windows-950", u"BIG5"},
        {"titles", u"中國", "windows-950", u"BIG5"},
        // Both readings are common characters: left alone, with both named.
        {"both readings common", u"總攬", "windows-950", u""},
    };
    for (const auto& c : cases) {
        const ByteBuffer bytes = ToEncoded(c.text, c.converter);
        const TextFinding found = FindTextEncoding(bytes);
        EXPECT_EQ(found.name, Text(c.name)) << c.label;
        if (found.name.empty()) {
            EXPECT_EQ(UndecidedReason(bytes, found),
                      u"繁体中文（Big5）读作“總攬”，简体中文（GBK）读作“羆朋”，两种读法的可能性相近，未能确定编码")
                << c.label;
        } else {
            Text name = found.name;
            EXPECT_EQ(DecodeTextFile(bytes, name, nullptr, {}), c.text) << c.label;
        }
    }
}

// A chosen encoding is contradicted by bytes that clearly read as another language's code page,
// Western words or another encoding the program reads; not by ASCII, by the same text in a sibling
// encoding, or by evidence too thin to tell (one dash, one word both Chinese readings read).
TEST(Encoding, ContradictingLookOfAChosenEncoding) {
    const Text japanese = u"吾輩は猫である。名前はまだ無い。\n";
    const struct {
        const char* label;
        ByteBuffer bytes;
        const char16_t* chosen;
        const char16_t* look;
    } cases[] = {
        {"korean as ansi", ToEncoded(u"한국어 제목입니다\n", "windows-949"), u"ANSI", u"韩文（EUC-KR）"},
        {"euc-jp as ansi", ToEncoded(japanese, "EUC-JP"), u"ANSI", u"日文（EUC-JP）"},
        {"shift-jis as ansi", ToEncoded(japanese, "windows-932"), u"ANSI", u"日文（Shift-JIS）"},
        {"latin-1 as ansi", ToEncoded(u"Übergröße der Datei\n", "ISO-8859-1"), u"ANSI", u"西文（WINDOWS-1252）"},
        {"utf-8 as ansi", ToUtf8(u"这是一个测试文件，用于检查编码。\n"), u"ANSI", u"UTF-8"},
        {"gbk as big5", ToEncoded(u"这是一个测试文件，用于检查编码。这是一个测试文件。\n", "gbk"), u"BIG5",
         u"简体中文（GBK）"},
        {"ascii as utf-16", ByteBuffer("plain text\n"), u"UTF-16", u"ASCII 文本（只有英文字母、数字和符号）"},
        {"gbk as utf-16", ToEncoded(u"深圳", "gbk"), u"UTF-16", u"简体中文（GBK）"},
        {"gbk titles as big5", ToEncoded(u"电脑", "gbk"), u"BIG5", u"简体中文（GBK）"},
        {"big5 titles as ansi", ToEncoded(u"謝謝", "windows-950"), u"ANSI", u"繁体中文（Big5）或西里尔文字（KOI8-R）"},
        {"latin-1 page as utf-16",
         ToEncoded(u"Le système de fichiers a été créé à partir de l’élément.\n", "windows-1252"), u"UTF-16BE",
         u"西文（WINDOWS-1252）"},
        {"gbk as ansi", ToEncoded(u"这是一个测试文件，用于检查编码。\n", "gbk"), u"ANSI", u""},
        {"gbk as gb18030", ToEncoded(u"这是一个测试文件，用于检查编码。\n", "gbk"), u"GB18030", u""},
        {"ascii as ansi", ByteBuffer("plain text\n"), u"ANSI", u""},
        {"ascii as utf-8", ByteBuffer("plain text\n"), u"UTF-8", u""},
        {"one dash as ansi", ToEncoded(u"Copyright 1989–2006\n", "gbk"), u"ANSI", u""},
        {"short list as ansi", ToEncoded(u"垃圾\r\n广告\r\n链接", "gbk"), u"ANSI", u""},
        {"short list as big5", ToEncoded(u"垃圾\r\n广告\r\n链接", "gbk"), u"BIG5", u"简体中文（GBK）"},
        {"one-word title as big5", ToEncoded(u"iptables-save - 保存 IP Tables", "gbk"), u"BIG5", u"简体中文（GBK）"},
        // Both readings as likely: the choice stands.
        {"both readings common as ansi", ToEncoded(u"總攬", "windows-950"), u"ANSI", u""},
    };
    for (const auto& c : cases) EXPECT_EQ(ContradictingLook(c.bytes, c.chosen), Text(c.look)) << c.label;
}

// GB18030 is named only when a four-byte sequence starts on a character boundary.
TEST(Encoding, DetectionTellsGb18030FromGbk) {
    const ByteBuffer four("\x95\x34\xB2\x35");  // 𠮷
    std::string pairs;
    for (int i = 0; i < 3000; ++i) pairs += "\xD6\xD0";
    struct Case {
        const char* label;
        ByteBuffer bytes;
        const char16_t* name;
    } cases[] = {
        {"at the start", four, u"GB18030"},
        {"after ascii", "ab" + four, u"GB18030"},
        {"after a pair", "\xD6\xD0" + four, u"GB18030"},
        {"far into the text", pairs + "\r\n" + pairs + four, u"GB18030"},
        {"inside a pair", "\xB0" + four, u""},  // no reading is text
        {"after a misaligned one", "1\xB0" + four + four, u""},  // no reading is text
        {"digits after chinese", TextToAnsi(u"第3章4节：中文标题"), u"GBK"},
    };
    for (const Case& c : cases) EXPECT_EQ(DetectTextEncoding(c.bytes, false, nullptr, {}), c.name) << c.label;

    // Random mixes against a plain walk over the characters: GB18030 is named only where a four-byte
    // sequence starts where a character starts, and GBK only where none does.
    auto walkFindsFour = [](std::string_view b) {
        auto lead = [](uint8_t c) { return c >= 0x81 && c <= 0xFE; };
        auto digit = [](uint8_t c) { return c >= 0x30 && c <= 0x39; };
        for (size_t i = 0; i < b.size();) {
            uint8_t c = uint8_t(b[i]);
            if (i + 3 < b.size() && lead(c) && digit(uint8_t(b[i + 1])) && lead(uint8_t(b[i + 2])) &&
                digit(uint8_t(b[i + 3])))
                return true;
            bool pair = lead(c) && i + 1 < b.size() && uint8_t(b[i + 1]) >= 0x40 && uint8_t(b[i + 1]) != 0xFF;
            i += pair ? 2 : 1;
        }
        return false;
    };
    // The long piece puts a whole step of ASCII before and after candidates.
    const std::string pieces[] = {"a",        "1",        "\xD6\xD0", "\xB0", "\x95\x34",
                                  "\xB2\x35", "\xB5\xDA", "\r\n",     "\xFF", "ASCII line 0123456789\n"};
    std::mt19937 random(5);
    for (int round = 0; round < 4000; ++round) {
        std::string bytes;
        const int count = int(random() % 24);
        for (int k = 0; k < count; ++k) bytes += pieces[random() % std::size(pieces)];
        if (LooksLikeUtf8(bytes)) continue;
        const Text name = DetectTextEncoding(bytes, false, nullptr, {});
        if (name == u"GB18030") {
            ASSERT_TRUE(walkFindsFour(bytes)) << round;
        } else if (name == u"GBK") {
            ASSERT_FALSE(walkFindsFour(bytes)) << round;
        }
    }
}

TEST(Encoding, LooksLikeUtf8CountsSequences) {
    EXPECT_FALSE(LooksLikeUtf8(""));
    EXPECT_FALSE(LooksLikeUtf8("ascii only"));
    EXPECT_TRUE(LooksLikeUtf8("ab\xC3\xA9"));
    // Two valid sequences against one invalid byte still look like UTF-8; one against one does not.
    EXPECT_TRUE(LooksLikeUtf8("\xE4\xB8\xAD\xE6\x96\x87\xFF"));
    EXPECT_FALSE(LooksLikeUtf8("\xE4\xB8\xAD\xFF"));
    EXPECT_FALSE(LooksLikeUtf8("\xE4\xB8"));  // truncated sequence

    // Long buffers decided by a narrow margin: the counts over the whole buffer decide.
    std::string sequences, invalids(10000, '\xFF');
    for (int i = 0; i < 10000; ++i) sequences += "\xC3\xA9";
    EXPECT_FALSE(LooksLikeUtf8(sequences + invalids));
    EXPECT_FALSE(LooksLikeUtf8(invalids + sequences));
    EXPECT_TRUE(LooksLikeUtf8(invalids.substr(1) + sequences));
    EXPECT_TRUE(LooksLikeUtf8(sequences + "\xC3\xA9" + invalids));
    EXPECT_TRUE(LooksLikeUtf8(sequences + std::string(100000, 'a')));
}

// The walk over the bytes one sequence at a time, as the reference for LooksLikeUtf8.
bool WalkLooksLikeUtf8(std::string_view b) {
    auto cont = [&](size_t k) { return (uint8_t(b[k]) & 0xC0) == 0x80; };
    size_t ascii = 0, valid = 0, invalid = 0;
    for (size_t i = 0; i < b.size();) {
        uint8_t c = uint8_t(b[i]);
        if (c < 0x80) {
            ++ascii, ++i;
        } else if (i + 1 < b.size() && (c & 0xE0) == 0xC0 && cont(i + 1)) {
            ++valid, i += 2;
        } else if (i + 2 < b.size() && (c & 0xF0) == 0xE0 && cont(i + 1) && cont(i + 2)) {
            ++valid, i += 3;
        } else if (i + 3 < b.size() && (c & 0xF8) == 0xF0 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
            ++valid, i += 4;
        } else {
            ++invalid, ++i;
        }
    }
    return ascii != b.size() && invalid < valid;
}

// LooksLikeUtf8 counts sixteen or eight bytes at a time and stops once the rest cannot change the
// answer; it must agree with the walk, also on buffers decided by one byte after several blocks.
TEST(Encoding, LooksLikeUtf8AgreesWithTheWalk) {
    // The long piece is a whole step of ASCII, passed over at once.
    const std::string pieces[] = {"a",    "\xC3\xA9",     "\xE4\xB8\xAD", "\xF0\x9F\x98\x80",
                                  "\x80", "\xC3",         "\xE4\xB8",     "\xD6\xD0",
                                  "\xFF", "\xEF\xBF\xBD", "\xE0\x80",     "a line of ASCII text\n"};
    std::mt19937 random(11);
    for (int round = 0; round < 3000; ++round) {
        std::string bytes;
        const int count = round < 2900 ? int(random() % 40) : 30000 + int(random() % 30000);
        for (int k = 0; k < count; ++k) bytes += pieces[random() % std::size(pieces)];
        ASSERT_EQ(LooksLikeUtf8(bytes), WalkLooksLikeUtf8(bytes)) << round;
    }
    for (size_t blocks : {1, 3}) {
        for (int margin : {-1, 0, 1}) {
            const size_t pairs = blocks * 40000;
            std::string valid, invalid(pairs + size_t(margin + 1), '\xFF');
            for (size_t k = 0; k < pairs; ++k) valid += "\xC3\xA9";
            for (const std::string& bytes : {valid + invalid, invalid + valid, invalid + "\xE4" + valid}) {
                EXPECT_EQ(LooksLikeUtf8(bytes), WalkLooksLikeUtf8(bytes)) << blocks << " " << margin;
            }
        }
    }
}

TEST(Encoding, CharsetFromHtmlMeta) {
    struct Case {
        const char* html;
        const char* charset;
    } cases[] = {
        {"<meta charset=\"UTF-8\">", "UTF-8"},
        {"<META CHARSET='gbk'>", "gbk"},
        {"<meta name=\"a\"><meta http-equiv=\"x\" content=\"text/html; charset=big5\">", "big5"},
        {"<meta charset=utf-8>", ""},  // unquoted: nothing up to a double quote
        {"<p>charset=\"gbk\"</p>", ""},
        {"<meta charset=\"gbk\"", ""},  // tag never closed
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(CharsetFromHtmlMeta(ToText(c.html)), ToText(c.charset)) << c.html;
}

TEST(Encoding, CodePageTable) {
    const Text& table = CodePageTable();
    TextList lines = TextSplit(table, u"\r\n", false, true);
    ASSERT_EQ(lines.size(), 31u);
    EXPECT_TRUE(TextStartsWith(table, u"\r\n708,ASMO-708,阿拉伯字符 (ASMO 708)\r\n"));
    EXPECT_TRUE(TextEndsWith(table, u"65001,utf-8,Unicode (UTF-8) \r\n"));

    EXPECT_EQ(CharsetNameForCodePage(936), u"GBK");
    EXPECT_EQ(CharsetNameForCodePage(65001), u"UTF-8");
    EXPECT_EQ(CharsetNameForCodePage(1252), u"ISO-8859-1");
    EXPECT_EQ(CharsetNameForCodePage(9360), u"");
    EXPECT_EQ(CharsetNameForCodePage(93), u"");
    EXPECT_EQ(CharsetNameForCodePage(-1), u"");

    // Every charset of the table converts: ASCII survives a round trip through it.
    for (const Text& line : lines) {
        Text name = TextSplit(line, u",")[1];
        EXPECT_TRUE(IsKnownCharsetName(name)) << ToUtf8(name);
        ByteBuffer bytes = Utf16Le(u"Hello, 123");
        Text from = u"UTF-16", to = name;
        ConvertTextEncoding(bytes, from, to, 0);
        EXPECT_EQ(to, name) << ToUtf8(name);
        from = name;
        to = u"UTF-16";
        ConvertTextEncoding(bytes, from, to, 0);
        EXPECT_EQ(bytes, Utf16Le(u"Hello, 123")) << ToUtf8(name);
    }
}

TEST(Encoding, IsTextInList) {
    const Text list = u"GBK|UTF-8| UTF-16 |UTF-16LE||UTF-16BE";
    EXPECT_TRUE(IsTextInList(u"UTF-16", list, u"|", false));
    EXPECT_FALSE(IsTextInList(u"utf-16", list, u"|", false));
    EXPECT_TRUE(IsTextInList(u"utf-16", list, u"|", true));
    EXPECT_FALSE(IsTextInList(u"", list, u"|", false));  // empty pieces are dropped
    EXPECT_FALSE(IsTextInList(u"UTF", list, u"|", false));
    EXPECT_TRUE(IsTextInList(u"b", u"a,b;c", u",;", false));
    EXPECT_TRUE(IsTextInList(u"词", u"　词　|x", u"|", false));
}

// What counts as text when bytes are taken for UTF-16 without a byte order mark: evidence that real
// text never shows, not one control character.
TEST(Encoding, IsTextUnits) {
    const struct {
        std::u16string units;
        bool text;
    } cases[] = {
        {u"", true},
        {u"正文 tab\t CR LF\r\n form feed\f", true},
        {u"\U0001F600 paired", true},
        {u"\x1B[33m选项\x1B[0m", true},             // colour codes
        {u"N\bNA\bAM\bM 总\b总", true},              // overstrike: a third of the units
        {u"响铃\a 纵向\v 退格\b", true},
        {u"\x7F\x80 DEL and C1 are not C0", true},
        {u"\x1B\x1B[", false},                        // mostly controls
        {u"\x01", false},
        {std::u16string(u"a\0b", 3), false},          // NUL
        {std::u16string(u"正文\0", 3), false},
        {u"\xD83D", false},              // a high surrogate at the end
        {u"\xD83D a", false},            // followed by no low one
        {u"a\xDE00", false},             // a low one alone
        {u"\xD83D\xD83D\xDE00", false},  // two highs, then one low
        {u"正文\xFFFE", false},           // noncharacters: a swapped mark, -1 as a number
        {u"\xFFFF正文", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsTextUnits(Text(c.units)), c.text) << ToUtf8(Text(c.units));
}

TEST(Encoding, BomBytesAndByteOrder) {
    EXPECT_EQ(MakeBomBytes(u"utf-8", true), "\xEF\xBB\xBF");
    EXPECT_EQ(MakeBomBytes(u"Utf-16", true), "\xFF\xFE");
    EXPECT_EQ(MakeBomBytes(u"UTF-16LE", true), "\xFF\xFE");
    EXPECT_EQ(MakeBomBytes(u"UTF-16BE", true), "\xFE\xFF");
    EXPECT_EQ(MakeBomBytes(u"UTF8", true), "");
    EXPECT_EQ(MakeBomBytes(u"ANSI", true), "");
    EXPECT_EQ(MakeBomBytes(u"UTF-8", false), "");

    ByteBuffer odd("\x41\x00\x42", 3);
    SwapUtf16ByteOrder(odd);
    EXPECT_EQ(odd, ByteBuffer("\x00\x41\x00", 3));

    const Text text = u"a\0中𠮷"s;
    ByteBuffer be = TextToUtf16BeBytes(text);
    EXPECT_EQ(be, ByteBuffer("\x00\x61\x00\x00\x4E\x2D\xD8\x42\xDF\xB7", 10));
    EXPECT_EQ(TextFromUtf16BeBytes(be + "\x01"), text);  // odd byte dropped, zero unit kept
}

TEST(Encoding, DirectConversionsKeepEmbeddedZeros) {
    const Text text = u"前\0后"s;
    ByteBuffer bytes = TextToAnsi(text);
    AnsiBytesToUtf16Bytes(bytes);
    EXPECT_EQ(bytes, Utf16Le(text));
    Utf16BytesToUtf8Bytes(bytes);
    EXPECT_EQ(bytes, ToUtf8(text));
    Utf8BytesToUtf16Bytes(bytes);
    EXPECT_EQ(bytes, Utf16Le(text));
    Utf16BytesToAnsiBytes(bytes);
    EXPECT_EQ(bytes, TextToAnsi(text));
}

TEST(Encoding, ConvertTextEncodingTable) {
    const Text zh = u"中文ab";
    const Text japanese = u"今日はとても良い天気ですね。明日も晴れるといいのですが、どうでしょうか。";
    struct Case {
        const char* label;
        ByteBuffer bytes;
        Text from, to;
        int skip;
        Text defaultName;
        ByteBuffer expected;
        Text fromAfter, toAfter;
    } cases[] = {
        {"ansi as default utf-8 only skips", ByteBuffer("\xEF\xBB\xBFxy"), u"ANSI", u"UTF-8", 3, u"UTF-8",
         ByteBuffer("xy"), u"UTF-8", u"UTF-8"},
        {"lower-case utf8 only skips",
         ByteBuffer("\xEF\xBB\xBFxy"),
         u"utf8",
         u"UTF-8",
         3,
         {},
         ByteBuffer("xy"),
         u"UTF-8",
         u"UTF-8"},
        {"utf-16 to utf-16le only skips",
         ByteBuffer("\xFF\xFE\x41\x00", 4),
         u"UTF-16",
         u"UTF-16LE",
         2,
         {},
         ByteBuffer("\x41\x00", 2),
         u"UTF-16",
         u"UTF-16LE"},
        {"utf-16 to ansi",
         Utf16Le(zh),
         u"UTF-16",
         u"ANSI",
         0,
         {},
         ByteBuffer("\xD6\xD0\xCE\xC4"
                    "ab"),
         u"UTF-16",
         u"GBK"},
        {"utf-16 to utf-8, no mark",
         Utf16Le(zh),
         u"UTF-16",
         u"UTF-8",
         0,
         {},
         ToUtf8(zh),
         u"UTF-16",
         u"UTF-8"},
        {"a lone surrogate half to utf-8 becomes U+FFFD",
         Utf16Le(Text(u"a") + char16_t(0xD83D) + u"b"),
         u"UTF-16",
         u"UTF-8",
         0,
         {},
         ByteBuffer("a\xEF\xBF\xBD"
                    "b"),
         u"UTF-16",
         u"UTF-8"},
        {"utf-16 to utf-16be",
         Utf16Le(zh),
         u"UTF-16LE",
         u"UTF-16BE",
         0,
         {},
         TextToUtf16BeBytes(zh),
         u"UTF-16LE",
         u"UTF-16BE"},
        {"utf-16be to gbk",
         TextToUtf16BeBytes(zh),
         u"UTF-16BE",
         u"gbk",
         0,
         {},
         ByteBuffer("\xD6\xD0\xCE\xC4"
                    "ab"),
         u"UTF-16BE",
         u"gbk"},
        {"gbk to big5 through the converter",
         ByteBuffer("\xD6\xD0\xCE\xC4"),
         u"GBK",
         u"big5",
         0,
         {},
         ByteBuffer("\xA4\xA4\xA4\xE5"),
         u"GBK",
         u"big5"},
        {"utf-8 to gb18030 four-byte",
         ToUtf8(u"𠮷"),
         u"UTF-8",
         u"GB18030",
         0,
         {},
         ByteBuffer("\x95\x34\xB2\x35"),
         u"UTF-8",
         u"GB18030"},
        {"unmappable becomes ?",
         Utf16Le(u"a😀"),
         u"UTF-16",
         u"ANSI",
         0,
         {},
         ByteBuffer("a?"),
         u"UTF-16",
         u"GBK"},
        {"unknown from name is detected",
         ToUtf8(zh),
         u"x-mystery",
         u"UTF-16",
         0,
         {},
         Utf16Le(zh),
         u"UTF-8",
         u"UTF-16"},
        {"unknown to name gives utf-8",
         Utf16Le(zh),
         u"UTF-16",
         u"x-mystery",
         0,
         {},
         ToUtf8(zh),
         u"UTF-16",
         u"UTF-8"},
        {"japanese chosen by content",
         ToEncoded(japanese, "euc-jp"),
         u"_autodetect",
         u"UTF-16",
         0,
         {},
         Utf16Le(japanese),
         u"_autodetect",
         u"UTF-16"},
        {"skip beyond the end",
         ByteBuffer("ab"),
         u"UTF-8",
         u"UTF-16",
         5,
         {},
         ByteBuffer(),
         u"UTF-8",
         u"UTF-16"},
    };
    for (Case& c : cases) {
        ConvertTextEncoding(c.bytes, c.from, c.to, c.skip, 0, c.defaultName);
        EXPECT_EQ(c.bytes, c.expected) << c.label;
        EXPECT_EQ(c.from, c.fromAfter) << c.label;
        EXPECT_EQ(c.to, c.toAfter) << c.label;
    }
}

// Chinese articles saved in the encodings users meet, read with automatic detection.
TEST(Encoding, ReadsRealFilesWithDetection) {
    const Text simplified = ToText(ReadData("source-simplified.txt"));
    const Text traditional = ToText(ReadData("source-traditional.txt"));
    const Text extended = ToText(ReadData("source-extended.txt"));
    struct Case {
        const char* file;
        Text name;
        const Text& text;
        bool bom;
    } cases[] = {
        {"zh-gbk.txt", u"GBK", simplified, false},
        {"zh-gb18030.txt", u"GB18030", extended, false},
        {"zh-big5.txt", u"BIG5", traditional, false},
        {"zh-utf8.txt", u"UTF-8", simplified, false},
        {"zh-utf8-bom.txt", u"UTF-8", simplified, true},
        {"zh-utf16le.txt", u"UTF-16", simplified, false},
        {"zh-utf16le-bom.txt", u"UTF-16", simplified, true},
        {"zh-utf16be.txt", u"UTF-16BE", simplified, false},
        {"zh-utf16be-bom.txt", u"UTF-16BE", simplified, true},
    };
    for (const Case& c : cases) {
        Text name;
        BoolBox bom{!c.bom};
        ByteBuffer raw;
        ByteBuffer utf16;
        ReadTextFileAsUtf16Bytes(utf16, DataPath(c.file), name, &bom, 0, &raw, {});
        EXPECT_EQ(name, c.name) << c.file;
        EXPECT_EQ(bom.value, c.bom) << c.file;
        EXPECT_EQ(utf16, Utf16Le(c.text)) << c.file;
        EXPECT_EQ(raw, ReadData(c.file)) << c.file;

        // Writing the text back in the detected encoding gives the file's bytes again.
        ByteBuffer back = utf16;
        ConvertTextEncoding(back, u"UTF-16", name, 0);
        back.insert(0, MakeBomBytes(name, c.bom));
        EXPECT_EQ(back, raw) << c.file;
        Text encodeName = name;
        EXPECT_EQ(EncodeTextFile(c.text, encodeName, c.bom), raw) << c.file;
        EXPECT_EQ(encodeName, name) << c.file;
    }
}

// Files of several megabytes are given back to the system while they are decoded; bytes the GBK
// tables do not cover (anywhere, also past the first megabytes) still read as the converter reads
// them, and every encoding gives the whole text.
TEST(Encoding, LargeFilesReadWhole) {
    const Text simplified = ToText(ReadData("source-simplified.txt"));
    ASSERT_FALSE(simplified.empty());
    Text text;
    while (text.size() < (size_t(5) << 18)) text += simplified;  // files of 2 to 4 MB
    const ByteBuffer gbkText = ToEncoded(text, "windows-936");
    // Stray bytes: 0xFF, a lead byte before a digit and before a line break, a lead byte at the end.
    ByteBuffer gbk;
    const char* strays[] = {"\xFF", ("\x81" "0"), "\xD6\r\n", "\x81\x7F"};
    for (size_t i = 0, k = 0, step = gbkText.size() / 9; i < gbkText.size(); i += step, ++k) {
        gbk.append(gbkText, i, step);
        gbk += strays[k % std::size(strays)];
    }
    gbk += "\xB0";
    Text gbkWant;
    ASSERT_TRUE(DecodeCharset(gbk, "windows-936", gbkWant));

    TempFolder folder;
    const struct {
        const char* file;
        ByteBuffer bytes;
        Text name;
        const Text& want;
    } cases[] = {
        {"gbk.txt", gbk, u"GBK", gbkWant},
        {"utf8.txt", ToUtf8(text), u"UTF-8", text},
        {"utf16le.txt", "\xFF\xFE"s + Utf16Le(text), u"UTF-16", text},
        {"utf16be.txt", "\xFE\xFF"s + TextToUtf16BeBytes(text), u"UTF-16BE", text},
    };
    for (const auto& c : cases) {
        std::ofstream(folder.path / c.file, std::ios::binary) << c.bytes;
        Text name;
        EXPECT_TRUE(ReadTextFile(folder.Join(c.file), name) == c.want) << c.file;
        EXPECT_EQ(name, c.name) << c.file;
        ByteBuffer utf16;
        name.clear();
        ReadTextFileAsUtf16Bytes(utf16, folder.Join(c.file), name, nullptr, 0, nullptr, {});
        EXPECT_TRUE(utf16 == Utf16Le(c.want)) << c.file;
    }
}

TEST(Encoding, EncodeTextFileNames) {
    const struct {
        Text name;
        bool bom;
        ByteBuffer want;
        Text nameAfter;
    } cases[] = {
        {u"ansi", false, "\xD6\xD0" "a", u"GBK"},
        {u"utf8", true, "\xEF\xBB\xBF\xE4\xB8\xAD" "a", u"UTF-8"},
        {u"no-such-charset", true, "\xEF\xBB\xBF\xE4\xB8\xAD" "a", u"UTF-8"},
        {u"UTF-16BE", true, "\xFE\xFF\x4E\x2D\x00" "a"s, u"UTF-16BE"},
        {u"UTF-16", false, "\x2D\x4E" "a\x00"s, u"UTF-16"},
        {u"GBK", true, "\xD6\xD0" "a", u"GBK"},  // no mark in a code page
    };
    for (const auto& c : cases) {
        Text name = c.name;
        EXPECT_EQ(EncodeTextFile(u"中a", name, c.bom), c.want) << ToUtf8(c.name);
        EXPECT_EQ(name, c.nameAfter) << ToUtf8(c.name);
    }
}

TEST(Encoding, ReadTextFileNamesAndOddFiles) {
    const Text simplified = ToText(ReadData("source-simplified.txt"));

    // A given name skips its own mark only.
    Text name = u"UTF-16BE";
    BoolBox bom;
    EXPECT_EQ(ReadTextFile(DataPath("zh-utf16be-bom.txt"), name, &bom), simplified);
    EXPECT_TRUE(bom.value);
    name = u"utf8";
    EXPECT_EQ(ReadTextFile(DataPath("zh-utf8-bom.txt"), name, &bom), simplified);
    EXPECT_EQ(name, u"UTF-8");
    name = u"ANSI";
    EXPECT_EQ(ReadTextFile(DataPath("zh-gbk.txt"), name, &bom, 0, u"系统默认"), simplified);
    EXPECT_EQ(name, u"GBK");
    EXPECT_FALSE(bom.value);
    // The fallback decides for bytes that do not look like UTF-8; "默认" means none.
    name.clear();
    ReadTextFile(DataPath("zh-gbk.txt"), name, nullptr, 0, u"big5");
    EXPECT_EQ(name, u"big5");
    name.clear();
    ReadTextFile(DataPath("zh-gbk.txt"), name, nullptr, 0, u"默认");
    EXPECT_EQ(name, u"GBK");

    // Empty and missing files: no text, no mark, the system code page's name.
    for (const char* file : {"empty.txt", "missing.txt"}) {
        name.clear();
        bom.value = true;
        EXPECT_EQ(ReadTextFile(DataPath(file), name, &bom), u"") << file;
        EXPECT_EQ(name, u"GBK") << file;
        EXPECT_FALSE(bom.value) << file;
    }
    // A binary file that no encoding reads as text gives no text and no name, without failing.
    name.clear();
    Text binary = ReadTextFile(DataPath("binary.bin"), name, &bom);
    EXPECT_TRUE(name.empty());
    EXPECT_TRUE(binary.empty());

    // With an empty path the bytes passed in are read.
    ByteBuffer bytes(
        "\xEF\xBB\xBF"
        "ab");
    name.clear();
    ReadTextFileAsUtf16Bytes(bytes, {}, name, &bom, 0, nullptr, {});
    EXPECT_EQ(bytes, Utf16Le(u"ab"));
    EXPECT_EQ(name, u"UTF-8");
}

// UTF-16 without a mark is named on the evidence of the whole sample, never of one zero byte or of
// where the first line break lies; UTF-32 by its mark.
TEST(Encoding, Utf16WithoutMarkByEvidence) {
    // An ASCII log with one NUL byte just before a line feed at an even offset ("\0\n" reads as a
    // big-endian line feed), even and odd in length.
    std::string log;
    for (int i = 0; i < 4; ++i)
        log += "2024-05-01 12:00:0" + std::to_string(i) + " status installed libfoo" +
               std::string(size_t(i), 'x') + "\n";
    size_t lf = log.find('\n');
    while (lf != std::string::npos && lf % 2 != 0) lf = log.find('\n', lf + 1);
    ASSERT_NE(lf, std::string::npos);
    log.insert(lf, 1, '\0');
    if (log.size() % 2) log += "\n";
    auto le = [](const Text& t) { return TextToUtf16LeBytes(t); };
    auto be = [](const Text& t) { return TextToUtf16BeBytes(t); };
    const struct {
        const char* label;
        ByteBuffer bytes;
        const char16_t* name;
    } cases[] = {
        {"ascii log, stray NUL, even length", log, u"GBK"},
        {"ascii log, stray NUL, odd length", log + "!", u"GBK"},
        {"data file with a NUL after its magic",
         "MIME-TreeMagic\0\n[50:x-content/audio-dvd]\n>\"AUDIO_TS\"=file\n"s, u"GBK"},
        {"utf-8 chinese, stray NUL", ToUtf8(u"第一行中文\n") + "\0"s + ToUtf8(u"第二行\n"), u"UTF-8"},
        {"gbk chinese, NUL before a line feed", TextToAnsi(u"这是一个测试文件。") + "\0\n"s, u"GBK"},
        {"one line, a space", le(u"中文标题 原标题"), u"UTF-16"},
        {"one line, a space, be", be(u"中文标题 原标题"), u"UTF-16BE"},
        {"title with latin letters", le(u"中文标题原标题1 Title"), u"UTF-16"},
        {"title with latin letters, be", be(u"中文标题原标题1 Title"), u"UTF-16BE"},
        {"chinese without a NUL byte", le(u"关于本软件的使用说明"), u"UTF-16"},
        {"chinese without a NUL byte, be", be(u"关于本软件的使用说明"), u"UTF-16BE"},
        {"latin title", le(u"Plain title"), u"UTF-16"},
        {"latin title, be", be(u"Plain title"), u"UTF-16BE"},
        {"two characters", le(u"中 "), u"UTF-16"},
        // One byte more than whole units: UTF-16 cut short, which the exact decoding names by that byte.
        {"odd byte count", le(u"中文标题 原标题") + "x", u"UTF-16"},
        {"gbk of even length", TextToAnsi(u"中文标题"), u"GBK"},
        {"ascii in pairs", ByteBuffer("abcdefgh"), u"GBK"},
        {"png header", "\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\0\x30\0\0\0\x30\x08\x06\0\0\0"s, u""},
    };
    for (const auto& c : cases) {
        IntBox bom{-1};
        EXPECT_EQ(DetectTextEncoding(c.bytes, false, &bom, {}), c.name) << c.label;
        EXPECT_EQ(bom.value, -1) << c.label;
    }
    IntBox bom;
    EXPECT_EQ(DetectTextEncoding("\xFF\xFE\0\0\x41\0\0\0"s, false, &bom, {}), u"UTF-32LE");
    EXPECT_EQ(bom.value, 4);
    EXPECT_EQ(DetectTextEncoding("\0\0\xFE\xFF\0\0\0\x41"s, false, &bom, {}), u"UTF-32BE");
    EXPECT_EQ(MakeBomBytes(u"utf-32le", true), "\xFF\xFE\0\0"s);
    EXPECT_EQ(MakeBomBytes(u"UTF-32BE", true), "\0\0\xFE\xFF"s);
}

// A decoding asked to prove itself names the first byte (mark included) that the text, encoded again
// in its encoding with its mark, would not give back; real files in every encoding give back all.
TEST(Encoding, ExactDecodingNamesTheFirstByteNotBack) {
    const struct {
        const char* label;
        ByteBuffer bytes;
        Text name;  // empty: detected
        size_t notBack;
        const char16_t* nameAfter;
    } cases[] = {
        {"utf-8 with a latin-1 byte", ToUtf8(u"中文 caf") + "\xE9" + ToUtf8(u" 正文"), {}, 10, u"UTF-8"},
        {"utf-8 with its mark, cut", "\xEF\xBB\xBF" + ToUtf8(u"中文") + "\xE4\xB8", {}, 9, u"UTF-8"},
        {"utf-16 with its mark, odd", "\xFF\xFE\x41\x00\x42"s, {}, 4, u"UTF-16"},
        {"utf-16be with its mark, odd", "\xFE\xFF\x00\x41\x00"s, {}, 4, u"UTF-16BE"},
        {"utf-16 chosen, odd", "\x41\x00\x42"s, u"UTF-16", 2, u"UTF-16"},
        {"utf-16 chosen, even", "\x41\x00\x42\x00"s, u"UTF-16", kAllBytesBack, u"UTF-16"},
        {"gbk, a lead byte before DEL", TextToAnsi(u"中文") + "\x81\x7F", u"ANSI", 4, u"GBK"},
        // A lone 0x80 or 0xFF is no GBK character; 0x80 as the trail of a pair is.
        {"gbk, a lone 0xFF", "\xFF"s, u"ANSI", 0, u"GBK"},
        {"gbk, a lone 0x80 after a pair", TextToAnsi(u"中文") + "a\x80", u"ANSI", 5, u"GBK"},
        {"gbk, 0x80 as a trail", TextToAnsi(u"中亐文"), u"ANSI", kAllBytesBack, u"GBK"},
        {"gb18030, cut four-byte sequence", "\x95\x34\xB2\x35\xD6\xD0\x81\x30"s, {}, 6, u"GB18030"},
        {"utf-32le with its mark", "\xFF\xFE\0\0\x2D\x4E\0\0\x41\0\0\0"s, {}, kAllBytesBack, u"UTF-32LE"},
        {"utf-32le beyond U+10FFFF", "\xFF\xFE\0\0\x41\0\0\0\0\0\x11\0"s, {}, 8, u"UTF-32LE"},
        {"utf-32le cut", "\xFF\xFE\0\0\x41\0\0\0\x42\0"s, {}, 8, u"UTF-32LE"},
    };
    for (const auto& c : cases) {
        Text name = c.name;
        size_t notBack = 0;
        (void)DecodeTextFile(c.bytes, name, nullptr, {}, nullptr, &notBack);
        EXPECT_EQ(notBack, c.notBack) << c.label;
        EXPECT_EQ(name, c.nameAfter) << c.label;
    }
    for (const char* file :
         {"zh-gbk.txt", "zh-gb18030.txt", "zh-big5.txt", "zh-utf8.txt", "zh-utf8-bom.txt", "zh-utf16le.txt",
          "zh-utf16le-bom.txt", "zh-utf16be.txt", "zh-utf16be-bom.txt"}) {
        const ByteBuffer bytes = ReadData(file);
        Text name;
        BoolBox bom;
        size_t notBack = 0;
        const Text exact = DecodeTextFile(bytes, name, &bom, {}, nullptr, &notBack);
        EXPECT_EQ(notBack, kAllBytesBack) << file;
        EXPECT_TRUE(EncodeTextFile(exact, name, bom.value) == bytes) << file;
    }
}
