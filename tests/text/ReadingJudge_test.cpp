// The judge of a reading: a reading is taken only when it leads every other by the margin, so a text
// is named in its own encoding or not at all; and the reading models are what
// tools/reading-model/generate.py makes from the Debian packages named in their MANIFEST.txt.
#include "text/ReadingJudge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/core/Charset.h"
#include "base/core/Files.h"
#include "base/core/Utf16Bytes.h"
#include "support/GeneratorCheck.h"
#include "support/SanitizerRounds.h"
#include "support/SourceDir.h"
#include "text/ChineseScript.h"
#include "text/Encoding.h"

namespace {

ByteBuffer InCharset(const Text& text, const char* converter) {
    ByteBuffer bytes;
    EXPECT_TRUE(EncodeCharset(text, converter, bytes));
    return bytes;
}

ByteBuffer Utf16LeOf(const Text& text) {
    ByteBuffer bytes;
    for (char16_t c : text) {
        bytes.push_back(char(c & 0xFF));
        bytes.push_back(char(c >> 8));
    }
    return bytes;
}

// Texts that were taken in a wrong encoding, or left alone though one reading is plainly right: each
// is named in its own encoding now, or left alone where no reading is its text.
TEST(ReadingJudge, TextsAreNamedInTheirOwnEncodingOrNotAtAll) {
    std::string english;
    for (int i = 0; i < 12; ++i) english += "This read-me explains how to build the project and run its tests.\n";
    const struct {
        const char* label;
        ByteBuffer bytes;
        const char16_t* name;  // empty: left alone
    } cases[] = {
        // Were read as Big5: "蔽羹今木化中卅中format()", "1989每2006".
        {"euc-jp title", InCharset(u"終端されていないformat()\n", "EUC-JP"), u""},
        {"english in gbk with a dash", InCharset(ToText(english) + u"Copyright 1989–2006 authors.\n", "windows-936"),
         u"GBK"},
        {"english in big5 with a dash", InCharset(ToText(english) + u"Copyright 1989–2006 authors.\n", "windows-950"),
         u"BIG5"},
        // Was read as UTF-8 ("# ȡֵ").
        {"gbk comment in a source file", InCharset(ToText(english) + u"# 取值\nvalue = x\n", "windows-936"), u"GBK"},
        // Were read as GBK or Big5, readings that hold controls.
        {"short utf-16 line", Utf16LeOf(u"保存文件"), u"UTF-16"},
        {"short utf-16be line", TextToUtf16BeBytes(u"关于本软件"), u"UTF-16BE"},
        // Were left alone beside GB18030 readings of four-byte sequences whose code points lie in planes
        // no character is in ("󞌮", "򈈜񩜎").
        {"utf-16 kana line", Utf16LeOf(u"ビエ"), u"UTF-16"},
        {"utf-16 kana name", Utf16LeOf(u"シッキム"), u"UTF-16"},
        // A UTF-16BE line cut by one byte: named as the UTF-16BE it is (the reader names the cut byte).
        {"utf-16be cut by one byte", TextToUtf16BeBytes(u"保存文件的时候").substr(0, 13), u"UTF-16BE"},
        // Two ASCII bytes are ASCII, not one UTF-16 character without a byte order mark ("慢", "穢", "㉶",
        // "摩"): a text of one character is rarer than a two-letter word or code.
        {"ab", ByteBuffer("ab"), u"GBK"},
        {"zb", ByteBuffer("zb"), u"GBK"},
        {"v2", ByteBuffer("v2"), u"GBK"},
        {"id", ByteBuffer("id"), u"GBK"},
        // A two-character UTF-16 line whose bytes are all printable ASCII ("mgNm", "gmmN") is no English
        // either: left alone.
        {"utf-16 line of ascii bytes", Utf16LeOf(u"杭济"), u""},
        {"utf-16be line of ascii bytes", TextToUtf16BeBytes(u"杭济"), u""},
        // Were left alone beside readings that show joints no text shows: Windows-1253's "# ΣΘΔΎ" (a
        // capital with the tonos inside a word in capitals), UTF-16LE's "炔ᥓࡗ" (a Han character joined to
        // a Tai Le letter).
        {"gbk comment beside greek", InCharset(u"import os\n# 尤木\nx = 1\n", "windows-936"), u"GBK"},
        {"utf-16be title", TextToUtf16BeBytes(u"鑰匙圈"), u"UTF-16BE"},
        // Were left alone beside Big5's "ASCIIㄩ" and "%sㄩ%s" (bopomofo joined to Latin letters), UTF-8's
        // "ׂ" (a Hebrew point with no letter), UTF-16BE's "ꕶꗋꯒꖧ" (Vai joined to Meetei Mayek), and
        // UTF-16LE's "๎" (a Thai mark with no consonant; the bytes are all below 0x80).
        {"gbk title after ascii", InCharset(u"ASCII：", "windows-936"), u"GBK"},
        {"gbk format message", InCharset(u"%s：%s", "windows-936"), u"GBK"},
        {"utf-16 title", Utf16LeOf(u"苗语"), u"UTF-16"},
        {"big5 title", InCharset(u"史瓦帝尼", "windows-950"), u"BIG5"},
        {"utf-16be character of ascii bytes", TextToUtf16BeBytes(u"与"), u"UTF-16BE"},
        // Faces join Kannada, Lao or Arabic letters to Han and kana; lines that hold them are still
        // their own text.
        {"utf-8 line with a face", ByteBuffer(ToUtf8(u"气死了(ノಠ益ಠ)ノ彡┻━┻")), u"UTF-8"},
        {"utf-16 line with a face", Utf16LeOf(u"真的吗ಠ益ಠ"), u"UTF-16"},
        {"gb18030 line with a face", InCharset(u"ヽ༼ຈل͜ຈ༽ﾉ来了", "gb18030"), u"GB18030"},
        {"utf-8 line with a face of two scripts", ByteBuffer(ToUtf8(u"又来了ლ(ಠ益ಠლ)")), u"UTF-8"},
        {"utf-16 line with a face of two scripts", Utf16LeOf(u"又来了ლ(ಠ益ಠლ)"), u"UTF-16"},
        // A few Japanese characters in EUC-JP were read as GBK ("# 特概胳") or Big5 ("田市布膛膛"), ordinary
        // hanzi the models put a little ahead of the kanji and kana: left alone. The same comment in
        // GBK is still read.
        {"euc-jp comment in a source file", InCharset(u"import os\n# 蒙古語\nx = 1\n", "EUC-JP"), u""},
        {"euc-jp comment after a read-me", InCharset(ToText(english) + u"# 蒙古語\nvalue = x\n", "EUC-JP"), u""},
        {"euc-jp kana title", InCharset(u"バカガ州州", "EUC-JP"), u""},
        {"gbk comment in a short source file", InCharset(u"import os\n# 蒙古语\nx = 1\n", "windows-936"), u"GBK"},
        {"gbk comment after a read-me", InCharset(ToText(english) + u"# 蒙古语\nvalue = x\n", "windows-936"), u"GBK"},
        // Titles whose other reading is no word.
        {"电脑", InCharset(u"电脑", "windows-936"), u"GBK"},
        {"北京", InCharset(u"北京", "windows-936"), u"GBK"},
        {"保存", InCharset(u"保存", "windows-936"), u"GBK"},
        {"手機", InCharset(u"手機", "windows-950"), u"BIG5"},
        {"中國", InCharset(u"中國", "windows-950"), u"BIG5"},
        // Other code pages are recognised and left alone.
        {"korean", InCharset(u"파일을 열 수 없습니다\n", "windows-949"), u""},
        {"russian", InCharset(u"Не удалось открыть файл\n", "windows-1251"), u""},
        {"french latin-1", InCharset(u"Le système de fichiers a été créé à partir de l'élément.\n", "windows-1252"),
         u""},
        {"greek", InCharset(u"Δεν ήταν δυνατό το άνοιγμα του αρχείου\n", "windows-1253"), u""},
        {"thai", InCharset(u"ไม่สามารถเปิดแฟ้มได้\n", "windows-874"), u""},
    };
    for (const auto& c : cases) EXPECT_EQ(DetectTextEncoding(c.bytes, false, nullptr, {}), c.name) << c.label;
}

// What the judge says of bytes left alone names what it found.
TEST(ReadingJudge, LeftAloneBytesAreDescribedByWhatTheJudgeFound) {
    const struct {
        const char* label;
        ByteBuffer bytes;
        const char16_t* look;
    } cases[] = {
        {"korean", InCharset(u"파일을 열 수 없습니다\n", "windows-949"), u"韩文（EUC-KR）"},
        {"euc-jp", InCharset(u"吾輩は猫である。名前はまだ無い。\n", "EUC-JP"), u"日文（EUC-JP）"},
        {"russian", InCharset(u"Не удалось открыть файл\n", "windows-1251"), u"西里尔文字（WINDOWS-1251）"},
        {"both readings common", InCharset(u"總攬", "windows-950"), u"繁体中文（Big5）或简体中文（GBK）"},
        // The UTF-16BE reading "ꗆꖣꗁꆼꗎ" joins Vai to Yi: no rival of the Japanese.
        {"euc-jp title", InCharset(u"ティチーノ", "EUC-JP"), u"日文（EUC-JP）"},
        // A few characters that read as ordinary hanzi and as ordinary Japanese: both readings named.
        {"euc-jp comment", InCharset(u"import os\n# 蒙古語\nx = 1\n", "EUC-JP"), u"简体中文（GBK）或日文（EUC-JP）"},
        {"euc-jp kana title", InCharset(u"バカガ州州", "EUC-JP"), u"繁体中文（Big5）或日文（EUC-JP）"},
    };
    for (const auto& c : cases) EXPECT_EQ(DescribeTextLook(FindTextEncoding(c.bytes)), Text(c.look)) << c.label;
}

// The joints real text never shows, which make a reading that shows one no ordinary text; and real
// text of each script, which shows none.
TEST(ReadingJudge, JointsNoTextShowsAreFoundAndRealTextShowsNone) {
    const struct {
        const char16_t* text;
        size_t odd;
    } cases[] = {
        // A lowercase letter before an uppercase one, a sign between letters, a Thai vowel with no
        // consonant before it.
        {u"¥xÆW", 1},
        {u"«X»y", 1},
        {u"\u0E30\u0E01", 1},
        {u"# ΒνΐΧ", 1},
        {u"Διΐστασθαι", 0},
        // A Greek capital with the tonos after a capital: words in capitals drop it.
        {u"# ΣΘΔΎ", 1},
        {u"ΚΑΛΗΜΈΡΑ", 1},
        {u"Άλλο ένα", 0},
        {u"ΑΘΗΝΑ ΚΑΙ ΠΕΙΡΑΙΑΣ", 0},
        {u"ΝΑΙ Ή ΟΧΙ", 0},
        {u"ΠΡΩΤΕΪΝΗ ΑΫΠΝΙΑ", 0},
        {u"Ή Όμηρος Ώρα", 0},
        // A Han character, kana or hangul joined to a letter of a script CJK text sets apart.
        {u"炔ᥓࡗ", 2},
        {u"中สวัสดี", 1},
        {u"مرحبا中", 1},
        {u"ᥖᥭᥰ ᥘᥫᥴ ᥖᥭᥰ", 0},
        {u"泰语 สวัสดี ，阿拉伯语（مرحبا）", 0},
        {u"T恤 A股 卡拉OK iPhone手机", 0},
        {u"東京タワーへ行く。韓國語를 배우다", 0},
        {u"ㄅㄆㄇ注音", 0},
        {u"ΑΒΓ字母 Ωμέγα与Ω", 0},
        // Bopomofo joined to a Latin, Greek or Cyrillic letter (Big5's reading of GBK's "ASCII：" and
        // "%s：%s"); zhuyin beside Han characters, alone, after a Han character in chat, with its tones.
        {u"SCIIㄩ", 1},
        {u"%sㄩ%s", 1},
        {u"ㄅa", 1},
        {u"注音符號ㄅㄆㄇㄈ，好ㄉ，ㄅㄨˋ ㄏㄠˇ，ㄓㄨˋ ㄧㄣ (zhuyin)", 0},
        // Letters of two scripts set apart joined (UTF-16BE's reading of Big5's 史瓦帝尼 joins Vai,
        // Meetei Mayek and Saurashtra); real text of such scripts, beside each other only apart.
        {u"ꕶꗋꯒꖧ", 2},
        {u"שלוםمرحبا", 1},
        {u"नमस्ते বাংলা", 0},
        {u"हिन्दी। বাংলা।", 0},
        {u"שָׁלוֹם עֲלֵיכֶם, مَرْحَبًا بِكُمْ, ꕙꔤ ꯃꯤꯇꯩ", 0},
        // A mark of such a script with no letter of its script before it (UTF-8's reading of UTF-16LE's
        // 苗语 is a lone Hebrew point); marks on their letters, after a joiner in an Indic cluster, and
        // shown alone on a space or a dotted circle.
        {u"\u05C2", 1},
        {u"a\u05B8", 1},
        {u"中\u093E", 2},
        {u"क्षत्रिय कि\u200D\u094D র\u200D\u09CDযাব", 0},
        {u"the point \u05C2 and the sign \u25CC\u093E", 0},
        {u"ಠ_ಠ ʘ‿ʘ ԅ(≖‿≖ԅ)", 0},
        // Polish with ł, Czech, Slovak and German beside colons and capitals: ordinary. So are the
        // rivals of UTF-16 and Big5 words that show no such joint ("Nłl:S", "`iśi", "–DNö", "ĽEąo"):
        // letters before a colon and a capital are a wiki's namespaces, a grave accent before letters
        // opens a quotation, an en dash opens a line of dialogue, and two capitals before a lowercase
        // letter are an abbreviation's inflection.
        {u"Łódź, małe żółte jabłka; Wikipedysta:Łukasz, Dyskusja:Łódź", 0},
        {u"Diskuse:Praha, Benutzer:Müller, Ľudovít Štúr", 0},
        {u"\nNłl:S", 0},
        {u"`iśi", 0},
        {u"–DNö", 0},
        {u"# ĽEąo", 0},
        // Nor do these rivals of GBK, Big5 and UTF-16 words: a grave accent and a semicolon open code
        // before any letter ("`;条", "`;cý"), a quotation mark opens a capitalised word ("ser ‘A"), a
        // degree sign follows a letter as the numero ("R[g°", as "n°"), an en dash and a question mark
        // open a line of dialogue ("–?fü"), two capitals go before lowercase ("TXæt"), and a Latin letter
        // joins letters of other alphabets where Hebrew writes its prefixes onto a Latin word
        // ("בGoogle"), so "ĪԼ" shows no shape text never shows.
        {u"`;条", 0},
        {u"`;cý", 0},
        {u"ser ‘A", 0},
        {u"R[g°", 0},
        {u"–?fü", 0},
        {u"TXæt", 0},
        {u"ĪԼ בGoogle", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(CountOddJoints(c.text), c.odd) << ToUtf8(c.text);
}

// The invariant over texts the models never saw (pieces of the Chinese Debian FAQ, simplified and
// turned traditional, alone and after English, in every encoding the program reads): detection names
// the text's own encoding or none, never another one.
TEST(ReadingJudge, GeneratedTextsAreNeverTakenInAnotherEncoding) {
    namespace fs = std::filesystem;
    Text faq;
    std::error_code ec;
    std::vector<fs::path> pages;
    for (const auto& e : fs::directory_iterator("/usr/share/doc/debian/FAQ/zh-cn", ec))
        if (e.path().extension() == ".html") pages.push_back(e.path());
    std::sort(pages.begin(), pages.end());
    for (const auto& p : pages) {
        ByteBuffer bytes;
        if (ReadWholeFile(ToText(p.string()), bytes)) faq += ToText(bytes);
    }
    // The runs of Chinese between the markup.
    std::vector<Text> runs;
    Text run;
    for (char16_t c : faq) {
        if ((c >= 0x4E00 && c <= 0x9FA5) || c == u'，' || c == u'。' || c == u'、') {
            run += c;
        } else if (!run.empty()) {
            if (run.size() >= 2) runs.push_back(run);
            run.clear();
        }
    }
    if (runs.size() < 500) GTEST_SKIP() << "the Chinese Debian FAQ is not installed (package debian-faq-zh-cn)";
    const Text english = u"See the manual page for the options. ";
    std::mt19937 random(84);
    size_t named = 0, alone = 0;
    const int rounds = RoundsUnderSanitizers(1200);
    for (int round = 0; round < rounds; ++round) {
        Text text = random() % 3 == 0 ? english : Text();
        const size_t pieces = 1 + random() % 4;
        for (size_t k = 0; k < pieces; ++k) text += runs[random() % runs.size()] + (random() % 2 ? u"\r\n" : u" ");
        const int kind = int(random() % 5);
        ByteBuffer bytes;
        Text want;
        switch (kind) {
            case 0:
                bytes = InCharset(text, "windows-936"), want = u"GBK";
                break;
            case 1: {
                Text traditional = text;
                (void)ConvertChineseScript(traditional, 1);
                bytes = InCharset(traditional, "windows-950"), want = u"BIG5";
                break;
            }
            case 2:
                bytes = ToUtf8(text), want = u"UTF-8";
                break;
            case 3:
                bytes = Utf16LeOf(text), want = u"UTF-16";
                break;
            default:
                bytes = TextToUtf16BeBytes(text), want = u"UTF-16BE";
                break;
        }
        const Text name = DetectTextEncoding(bytes, false, nullptr, {});
        ASSERT_TRUE(name.empty() || name == want) << round << " " << ToUtf8(text) << " as " << ToUtf8(want)
                                                  << " named " << ToUtf8(name);
        ++(name.empty() ? alone : named);
    }
    // Nearly all of them are named: a few short pieces are as likely in two encodings.
    EXPECT_GE(named * 20, size_t(rounds) * 19) << alone << " left alone";
}

// Short ASCII files (words, codes, numbers): every two-byte one and a sample of the three-byte ones
// of printable ASCII are read as ASCII or left alone, never as a UTF-16 character; most of them as
// ASCII (those left alone are mostly signs and pairs English seldom writes, "Q1" beside "ㅑ"), and
// nearly all three-byte ones.
TEST(ReadingJudge, ShortAsciiTextsAreReadAsAscii) {
    // Whether the printable ASCII bytes numbered `code` (in base 95) are read as ASCII; false where left
    // alone.
    const auto readAsAscii = [](size_t length, uint64_t code) {
        std::string bytes;
        for (size_t k = 0; k < length; ++k, code /= 95) bytes += char(0x20 + code % 95);
        const Text name = DetectTextEncoding(bytes, false, nullptr, {});
        EXPECT_TRUE(name.empty() || name == u"GBK") << bytes << " named " << ToUtf8(name);
        return name == u"GBK";
    };
    size_t ascii = 0;
    for (uint64_t code = 0; code < 95 * 95; ++code) ascii += readAsAscii(2, code);
    EXPECT_GE(ascii * 3, 95u * 95 * 2);
    std::mt19937 random(84);
    const size_t samples = size_t(RoundsUnderSanitizers(20000));
    ascii = 0;
    for (size_t k = 0; k < samples; ++k) ascii += readAsAscii(3, random() % (95 * 95 * 95));
    EXPECT_GE(ascii * 100, samples * 99);
}

// Where two verdicts differ: empty when they are the same in every reading's score.
std::string VerdictDifference(const ReadingVerdict& a, const ReadingVerdict& b) {
    if (a.ascii != b.ascii || a.best != b.best || a.second != b.second) return "best, second or ascii";
    for (size_t r = 0; r < kReadingCount; ++r) {
        const ReadingScore &x = a.scores[r], &y = b.scores[r];
        const bool sameBits = x.bits == y.bits || (std::isinf(x.bits) && std::isinf(y.bits));
        const bool samePage = x.codePage == y.codePage || (x.codePage && y.codePage && std::strcmp(x.codePage, y.codePage) == 0);
        if (!sameBits || x.defects != y.defects || x.nonText != y.nonText || x.privateUse != y.privateUse ||
            x.characters != y.characters || x.cut != y.cut || x.gb18030 != y.gb18030 || !samePage ||
            x.textDigest != y.textDigest)
            return "reading " + std::to_string(r) + ": " + std::to_string(x.bits) + " vs " + std::to_string(y.bits);
    }
    return {};
}

// The judge stops reading a reading once it cannot stay in the running; its verdict is still the one
// reading every reading to the end of each stage gives, score for score. Generated texts in many
// scripts and code pages, short and long (across the stages of the walk and past the prefix UTF-16 is
// judged on), cut anywhere, with bytes changed, with a NUL, two encodings run together, ending in one
// character over and over, and random bytes.
TEST(ReadingJudge, StoppingAReadingEarlyGivesTheVerdictOfTheWholeWalk) {
    const struct {
        char16_t first, last;
    } scripts[] = {{0x4E00, 0x9FA5}, {0x3041, 0x3093}, {0x30A1, 0x30F3}, {0xAC00, 0xD7A3}, {0x410, 0x44F},
                   {0x391, 0x3C9},   {0xC0, 0xFF},     {0xE01, 0xE2E},   {0x5D0, 0x5EA},   {0x621, 0x64A},
                   {0x3001, 0x3002}, {0x2014, 0x201D}, {0xFF01, 0xFF5E}, {0x100, 0x17F},   {0xE000, 0xE0FF}};
    const char* const encodings[] = {"windows-936", "gb18030",      "windows-950",  "euc-jp",      "windows-932",
                                     "windows-949", "windows-1252", "windows-1250", "windows-1251", "koi8-r",
                                     "windows-1253", "windows-1255", "windows-1256", "windows-874", "windows-1258",
                                     "UTF-8",       "UTF-16LE",     "UTF-16BE"};
    const char* const words[] = {"the ", "file ", "of ", "42", "\r\n", "\n", " ", "(x)", "--", "README", "\t"};
    std::mt19937 random(8605);
    auto textOf = [&](size_t characters) {
        const auto& main = scripts[random() % std::size(scripts)];
        const auto& other = scripts[random() % std::size(scripts)];
        const unsigned asciiShare = random() % 60;
        Text text;
        while (text.size() < characters) {
            const unsigned pick = random() % 100;
            if (pick < asciiShare) {
                text += ToText(std::string_view(words[random() % std::size(words)]));
            } else {
                const auto& script = pick < 95 ? main : other;
                text += char16_t(script.first + random() % (script.last - script.first + 1u));
            }
        }
        return text;
    };
    auto bytesOf = [&](const Text& text) {
        ByteBuffer bytes;
        const char* encoding = encodings[random() % std::size(encodings)];
        if (std::strcmp(encoding, "UTF-16BE") == 0)
            bytes = TextToUtf16BeBytes(text);
        else if (std::strcmp(encoding, "UTF-16LE") == 0)
            bytes = Utf16LeOf(text);
        else if (std::strcmp(encoding, "UTF-8") == 0)
            bytes = ToUtf8(text);
        else
            bytes = InCharset(text, encoding);
        return bytes;
    };
    const int rounds = RoundsUnderSanitizers(1500);
    for (int round = 0; round < rounds; ++round) {
        // Most texts short; one in eight up to 40,000 characters, past the stages of 16 KB and 64 KB.
        const size_t characters = random() % 8 == 0 ? 1 + random() % 40000 : 1 + random() % (random() % 2 ? 40 : 700);
        ByteBuffer bytes;
        const unsigned kind = random() % 9;
        if (kind == 0) {
            bytes.resize(1 + random() % 3000);
            for (char& b : bytes) b = char(random());
        } else {
            bytes = bytesOf(textOf(characters));
            if (kind == 1 && !bytes.empty()) bytes.resize(random() % bytes.size());  // cut anywhere
            if (kind == 2)
                for (int k = 0; k < 3 && !bytes.empty(); ++k) bytes[random() % bytes.size()] = char(random());
            if (kind == 3) bytes += bytesOf(textOf(1 + random() % 300));  // another encoding after it
            if (kind == 4 && !bytes.empty()) bytes[random() % bytes.size()] = 0;
            // The rest one byte or one pair of bytes over and over: in each reading the same character
            // after itself, as cheap as a rest of its length can come.
            if (kind == 5) {
                const std::string unit = random() % 2 ? std::string(1, char(0x80 + random() % 128))
                                                      : std::string{char(0x81 + random() % 126), char(0x40 + random() % 191)};
                for (size_t n = 1 + random() % 3000; n > 0; --n) bytes += unit;
            }
            // The rest one UTF-16 character or two over and over, in either byte order: a letter of a
            // script, a character outside the first plane, a NUL unit, a lone surrogate.
            if (kind == 6) {
                Text rest;
                const auto& script = scripts[random() % std::size(scripts)];
                const auto letter = [&] { return char16_t(script.first + random() % (script.last - script.first + 1u)); };
                switch (random() % 5) {
                    case 0: rest = {letter()}; break;
                    case 1: rest = {letter(), letter()}; break;
                    case 2: rest = {char16_t(0xD800 + random() % 0x400), char16_t(0xDC00 + random() % 0x400)}; break;
                    case 3: rest = {letter(), 0}; break;
                    default: rest = {char16_t(0xD800 + random() % 0x800)}; break;
                }
                const ByteBuffer unit = random() % 2 ? Utf16LeOf(rest) : TextToUtf16BeBytes(rest);
                for (size_t n = 1 + random() % 3000; n > 0; --n) bytes += unit;
            }
        }
        const std::string difference = VerdictDifference(JudgeReadings(bytes), JudgeReadingsWalkingWhole(bytes));
        ASSERT_EQ(difference, "") << "round " << round << ", " << bytes.size() << " bytes";
    }
}

TEST(ReadingJudge, RegeneratingGivesTheCommittedModels) {
    // 77: the input packages or this machine's texts are not those the models were made from.
    ExpectRegeneratingGivesTheCommittedFiles("tools/reading-model/generate.py");
}

}  // namespace
