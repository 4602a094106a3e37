// What the article reader takes: an article only when its text gives back exactly the bytes read,
// text or binary by evidence, UTF-16 without a mark by evidence, and articles past the limit refused
// from as few of their bytes as show it. Run through batches in place (the result folder off, no
// backup), where a wrong read would cost the original.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <map>
#include <set>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/ArticleReader.h"
#include "engine/BatchRun.h"
#include "engine/BatchTree.h"
#include "functions/ConversionFunction.h"
#include "text/ArticleLimit.h"
#include "support/LowArticleLimit.h"
#include "support/SanitizerRounds.h"
#include "text/Encoding.h"

using namespace std::string_literals;

namespace {

struct ReaderHost : BatchHost {
    BatchOptions options;
    std::vector<BatchSummary> summaries;
    bool sideBySide = false;
    std::function<void(Text&)> group = [](Text&) {};
    std::function<void()> onOptions;

    void ProcessArticle(Text& content, Text&, int32_t) override { group(content); }
    std::vector<ArticleProcessor> ConcurrentProcessors(int32_t count) override {
        if (!sideBySide) return {};
        return std::vector<ArticleProcessor>(size_t(std::max(count, 2)),
                                             [this](Text& c, Text&, int32_t) { group(c); });
    }
    BatchOptions ReadOptions() override {
        if (onOptions) onOptions();
        return options;
    }
    void ShowSummary(const BatchSummary& summary) override { summaries.push_back(summary); }
};

// In place, no backup: what a wrong read would destroy.
BatchOptions InPlace(bool lineBreaks) {
    BatchOptions o;
    o.saveToNewLocation = false;
    o.noBackup = true;
    o.normalizeLineBreaks = lineBreaks;
    return o;
}

// A batch over the tree's folder; its summary.
BatchSummary RunOver(const BatchTree& tree, ReaderHost& host) {
    BatchRun batch(host);
    batch.StartOrStopBatch({}, {tree.base});
    EXPECT_EQ(host.summaries.size(), 1u);
    return host.summaries.empty() ? BatchSummary() : host.summaries.back();
}

std::string Hex(std::string_view bytes) {
    std::string hex;
    for (unsigned char b : bytes) {
        static const char digits[] = "0123456789ABCDEF";
        hex += digits[b >> 4];
        hex += digits[b & 15];
        hex += ' ';
    }
    return hex;
}

std::map<Text, Text> SkippedReasons(const BatchSummary& s) {
    std::map<Text, Text> reasons;
    for (const FileOutcome& f : s.skipped) reasons[f.source] = f.Reason();
    return reasons;
}

// A plain ASCII log of `lines` lines.
std::string AsciiLog(int lines) {
    std::string log;
    for (int i = 0; i < lines; ++i)
        log += "2024-05-0" + std::to_string(i % 9 + 1) + " status installed libfoo:amd64\n";
    return log;
}

// One NUL byte just before the first line feed that stands at an even offset: "\0\n" then reads as a
// big-endian line feed.
std::string WithNulBeforeEvenLineFeed(std::string bytes) {
    size_t at = bytes.find('\n');
    while (at != std::string::npos && at % 2 != 0) at = bytes.find('\n', at + 1);
    EXPECT_NE(at, std::string::npos);
    bytes.insert(at, 1, '\0');
    return bytes;
}

}  // namespace

// ASCII and UTF-8 text with one stray NUL byte is no UTF-16: "\0\n" at an even offset reads as a
// big-endian line feed, which took the whole text for UTF-16BE, turned every two letters into one
// CJK-looking unit, dropped an odd last byte and, with line breaks corrected, wrote 00 0D into it.
// Now each comes back byte for byte, and with line breaks corrected only its line feeds change.
TEST(ArticleReader, StrayNulTextsComeBackByteForByte) {
    std::string even = WithNulBeforeEvenLineFeed(AsciiLog(4));
    if (even.size() % 2) even += "\n";
    const std::string odd = even + "!";
    const std::string treemagic =
        "MIME-TreeMagic\0\n[50:x-content/audio-dvd]\n>\"AUDIO_TS/AUDIO_TS.IFO\"=file\n"s;
    const std::string chinese = ToUtf8(u"第一行：中文日志\n") + "\0"s + ToUtf8(u"第二行\n");
    const std::map<std::string, std::string> files = {
        {"even.txt", even}, {"odd.txt", odd}, {"treemagic.txt", treemagic}, {"chinese.txt", chinese}};
    for (bool lineBreaks : {false, true}) {
        for (bool sideBySide : {false, true}) {
            BatchTree tree;
            for (const auto& [name, bytes] : files) tree.Put(name, bytes);
            ReaderHost host;
            host.options = InPlace(lineBreaks);
            host.sideBySide = sideBySide;
            const BatchSummary s = RunOver(tree, host);
            EXPECT_EQ(s.converted, int32_t(files.size())) << ToUtf8(s.text);
            for (const auto& [name, bytes] : files) {
                std::string want = bytes;
                if (lineBreaks) {
                    want.clear();
                    for (char c : bytes) want += c == '\n' ? "\r\n" : std::string(1, c);
                }
                EXPECT_TRUE(tree.Read(name) == want) << name << " line breaks " << lineBreaks;
            }
        }
    }
    // Read, not one of them is UTF-16.
    BatchTree tree;
    for (const auto& [name, bytes] : files) {
        tree.Put(name, bytes);
        const Article a = ReadArticle(tree.Path(name), InPlace(false));
        EXPECT_TRUE(a.Taken()) << name;
        EXPECT_EQ(ArticleEncodingCode(a.encodingName) >= 2, false) << name << " " << ToUtf8(a.encodingName);
    }
}

// A decode that loses something is never written back: the file is left as it is and named with
// the encoding and the first byte that does not come back. With or without a mark, detected or
// chosen by the user.
TEST(ArticleReader, LossyDecodesAreLeftAloneAndNamed) {
    const Text text = u"中文正文，第二句。\r\n";
    Text longer;
    for (int i = 0; i < 8; ++i) longer += text;  // enough pairs for GBK to be told from Big5
    Text traditional;
    for (int i = 0; i < 10; ++i)
        traditional += u"這個指令會列出目錄中的檔案。使用者可以用選項來改變輸出的格式。\r\n";
    ByteBuffer big5;
    EXPECT_TRUE(EncodeCharset(traditional, "windows-950", big5));
    const ByteBuffer gb18030Text = [&] {
        ByteBuffer b;
        EXPECT_TRUE(EncodeCharset(text + u"𠮷", "gb18030", b));
        return b;
    }();
    const struct {
        const char* name;
        ByteBuffer bytes;
        int32_t inputEncoding;
        const char16_t* reason;
    } cases[] = {
        {"utf16-mark-odd.txt", Utf16Le(text, true) + "!", 0,
         u"第 25 字节不是有效的 UTF-16LE（字节数是奇数，最后一个字符只剩半个），未改动"},
        {"utf16be-mark-odd.txt", Utf16Be(text, true) + "!", 0,
         u"第 25 字节不是有效的 UTF-16BE（字节数是奇数，最后一个字符只剩半个），未改动"},
        {"utf16-chosen-odd.txt", Utf16Le(text, false) + "!", 3,
         u"第 23 字节不是有效的 UTF-16LE（字节数是奇数，最后一个字符只剩半个），未改动"},
        // Without a mark and detected: named as the marked ones are, not as a binary.
        {"utf16-odd.txt", Utf16Le(u"Plain English text, with a few words. " + text, false) + "!", 0,
         u"第 99 字节不是有效的 UTF-16LE（字节数是奇数，最后一个字符只剩半个），未改动"},
        {"utf16be-odd.txt", Utf16Be(u"Plain English text, with a few words. " + text, false) + "!", 0,
         u"第 99 字节不是有效的 UTF-16BE（字节数是奇数，最后一个字符只剩半个），未改动"},
        // A Latin-1 "é" in a UTF-8 article: it became EF BF BD.
        {"utf8-latin1.txt", Utf8(u"中文正文 caf") + "\xE9" + Utf8(u" 第二句。"), 0,
         u"第 17 字节不是有效的 UTF-8，未改动"},
        // Chosen as UTF-8, GBK bytes: named with what they look like, too.
        {"utf8-chosen-gbk.txt", Gbk(text), 2, u"第 1 字节不是有效的 UTF-8，看起来是简体中文（GBK），未改动"},
        // Detected as GB18030 by its four-byte sequence; a byte 0xFF is no GB18030.
        {"gb18030-stray.txt", gb18030Text + "\xFF" + gb18030Text, 0, u"第 25 字节不是有效的 GB18030，未改动"},
        // A lead byte at the end is no GBK character.
        {"gbk-cut.txt", Gbk(longer) + "\xD6", 0, u"第 161 字节不是有效的 GBK，未改动"},
        {"ansi-chosen-cut.txt", Gbk(text) + "\xD6", 1, u"第 21 字节不是有效的 GBK，未改动"},
        // A code Big5 holds twice: 十 A2 CC is written back as A4 51.
        {"big5-twice.txt", big5 + "\xA2\xCC", 0,
         u"第 641 字节起的“十”在 BIG5 中有两个编码，写回时会变成另一个，未改动"},
    };
    for (bool sideBySide : {false, true}) {
        for (const auto& c : cases) {
            BatchTree tree;
            tree.Put(c.name, c.bytes);
            ReaderHost host;
            host.options = InPlace(true);
            host.options.inputEncoding = c.inputEncoding;
            host.sideBySide = sideBySide;
            host.group = [](Text& content) { content += u"【改】"; };
            const BatchSummary s = RunOver(tree, host);
            EXPECT_TRUE(tree.Read(c.name) == c.bytes) << c.name;
            EXPECT_EQ(s.converted, 0) << c.name;
            ASSERT_EQ(s.skipped.size(), 1u) << c.name << "\n" << ToUtf8(s.text);
            EXPECT_EQ(s.skipped[0].kind, FileOutcome::NotBack) << c.name;
            EXPECT_EQ(s.skipped[0].Reason(), Text(c.reason)) << c.name;
            EXPECT_NE(s.text.find(tree.Path(c.name) + u"：" + c.reason), Text::npos) << ToUtf8(s.text);
        }
    }
}

// Texts in encodings the program does not read (Korean, Japanese, Latin-1 German), which GBK reads
// byte-wise, were taken as GBK, and 到繁体 rewrote them into other characters. They are left alone,
// and the reason says what they look like and only the way out that helps: choosing ANSI would garble
// them. So are texts whose few non-ASCII bytes one reading explained: Polish ISO-8859-2 and a Latin-1
// letter in UTF-8 were read as Big5, a Windows-1252 quote beside a pasted GBK line as GBK, Big5-HKSCS as
// Big5 with private-use characters. Where GBK and Big5 both read it, the reason shows both readings.
// Valid UTF-8 with an emoji and a dash is read as UTF-8: 到繁体 changes its Chinese and keeps the emoji.
TEST(ArticleReader, TextsNoEncodingReadsClearlyAreLeftAloneAndNamed) {
    auto encoded = [](const Text& text, const char* converter) {
        ByteBuffer bytes;
        EXPECT_TRUE(EncodeCharset(text, converter, bytes));
        return bytes;
    };
    const Text notRead = u"，本程序不处理这种编码，未改动（可先另存为 UTF-8 再处理）";
    const Text japanese = u"吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。\n";
    Text traditional;
    for (int i = 0; i < 4; ++i) traditional += u"這個指令會列出目錄中的檔案。使用者可以用選項來改變輸出的格式。\n";
    const std::map<std::string, std::pair<ByteBuffer, Text>> others = {
        {"euc-kr.txt",
         {encoded(u"대한민국은 민주공화국이다. 대한민국의 주권은 국민에게 있고, 모든 권력은 국민으로부터 나온다.\n",
                  "windows-949"),
          u"看起来是韩文（EUC-KR）" + notRead}},
        {"euc-jp.txt", {encoded(japanese, "EUC-JP"), u"看起来是日文（EUC-JP）" + notRead}},
        {"shift-jis.txt", {encoded(japanese, "windows-932"), u"看起来是日文（Shift-JIS）" + notRead}},
        {"latin-1.txt",
         {encoded(u"Größere Änderungen an der Konfiguration müssen über die Datei erfolgen.\n", "ISO-8859-1"),
          u"看起来是西文（WINDOWS-1252）" + notRead}},
        {"polish.txt", {encoded(u"Można pominąć ten krok.\n", "ISO-8859-2"), u"看起来是中欧文字（ISO-8859-2）" + notRead}},
        // One stray byte in a line of UTF-8 (its other readings give mojibake such as "ĂŞtre"): named by
        // that byte.
        {"utf8-stray-line.txt", {"Si vous s\xF4uhaitez " + Utf8(u"être averti\n"), u"第 10 字节不是有效的 UTF-8，未改动"}},
        {"cp1252-gbk.txt",
         {"It\x92s short.\n" + Gbk(u"这是一行粘贴进来的中文说明。\n") + "That\x92s all.\n",
          u"看起来是简体中文（GBK），但第 1 行像单字节编码 WINDOWS-1252，一个文件里有两种编码，未改动（可先改成一种编码、"
          u"另存为 UTF-8 再处理）"}},
        {"hkscs.txt",
         {encoded(traditional + u"佢哋喺度／唔係嘢\n", "big5-hkscs"), u"看起来是香港增补字符集（Big5-HKSCS）" + notRead}},
        // Troff lines and one line of Cantonese in Big5-HKSCS: GBK leads, but its reading holds private
        // use ("蔦抅濚" and U+E094 U+E527 U+E171), so it is never taken.
        {"hkscs-troff.txt",
         {encoded(u".de Sh \\\" Subsection\n.br\n.if t .Sp\n佢哋喺度／唔係嘢\n", "big5-hkscs"),
          u"看起来是香港增补字符集（Big5-HKSCS）" + notRead}},
        // "# ©O lamp" holds no Cyrillic letter: no language is named for it.
        {"big5-lamp.txt", {encoded(u"# 燈 lamp\n", "windows-950"), u"看起来是单字节编码 KOI8-R" + notRead}},
        // The readings that rival each other name Big5.
        {"big5-bulb.txt",
         {encoded(u"燈泡", "windows-950"),
          u"繁体中文（Big5）读作“燈泡”，UTF-16LE（无 BOM）读作“便瞪”，两种读法的可能性相近，未能确定编码，未改动"
          u"（是繁体中文（Big5）时在读入编码中选 Big5（繁体），是 UTF-16LE（无 BOM）时在读入编码中选 Unicode）"}},
        // Both readings common words: left alone, each named with its choice of 读入编码.
        {"both.txt",
         {encoded(u"總攬", "windows-950"),
          u"繁体中文（Big5）读作“總攬”，简体中文（GBK）读作“羆朋”，两种读法的可能性相近，未能确定编码，未改动"
          u"（是繁体中文（Big5）时在读入编码中选 Big5（繁体），是简体中文（GBK）时在读入编码中选 ANSI）"}},
    };
    const ByteBuffer emoji = Utf8(u"Build it – then run it 😀 简体中文\n", false);
    for (bool sideBySide : {false, true}) {
        BatchTree tree;
        for (const auto& [name, file] : others) tree.Put(name, file.first);
        tree.Put("emoji.txt", emoji);
        ReaderHost host;
        host.options = InPlace(true);
        host.sideBySide = sideBySide;
        host.group = [](Text& content) { ConvertChineseScript(content, 1); };
        const BatchSummary s = RunOver(tree, host);
        std::map<Text, Text> want;
        for (const auto& [name, file] : others) {
            EXPECT_TRUE(tree.Read(name) == file.first) << name;
            want[tree.Path(name)] = file.second;
        }
        EXPECT_EQ(SkippedReasons(s), want);
        EXPECT_EQ(s.converted, 1) << ToUtf8(s.text);
        EXPECT_TRUE(tree.Read("emoji.txt") == Utf8(u"Build it – then run it 😀 簡體中文\r\n", false))
            << tree.Read("emoji.txt");
    }
}

// Texts of one encoding that were left alone as "two encodings" (a frame of box drawing or a line with
// terminal colour codes in Big5, read per line with models that never held them), as Korean (Greek
// letters in English GBK) or as undecided (short titles, and words whose rival reading is no ordinary
// text: "¥xÆW", "«X»y", "Ίϊ΅ΩΡΗΕΑ", a Thai vowel with no consonant before it, "SCSöSż"): each is read
// as its own text.
TEST(ArticleReader, OneEncodingTextsWithFramesColourCodesAndGreekAreRead) {
    auto big5 = [](const Text& text) {
        ByteBuffer bytes;
        EXPECT_TRUE(EncodeCharset(text, "windows-950", bytes));
        return bytes;
    };
    // A word in a script's comment.
    auto script = [](const Text& word) { return u"#!/bin/sh\n# " + word + u"\nset -e\ncp -a \"$1\" \"$2\"\necho done\n"; };
    auto utf16 = [](const Text& text, const char* converter) {
        ByteBuffer bytes;
        EXPECT_TRUE(EncodeCharset(text, converter, bytes));
        return bytes;
    };
    Text greek;
    for (int i = 0; i < 6; ++i)
        greek += u"This program reads the input and writes the output. The angle α and β are given in degrees, "
                 u"and the resistance Ω in ohms.\n";
    const std::map<std::string, std::pair<ByteBuffer, Text>> files = {
        {"big5-frame.txt",
         {big5(u"名稱\n  ls - 列出目錄內容\n\n概述\n  ls [選項]... [檔案]...\n┌────┐\n│ 注意 │\n└────┘\n說明\n"), {}}},
        {"big5-colour.txt",
         {big5(u"望處雨收雲斷，憑闌悄悄，目送秋光。\n晚景蕭疏，堪動宋玉悲涼。\n    \x1b[36m-- 柳永《玉蝴蝶》\x1b[0m\n"), {}}},
        {"gbk-greek.txt", {Gbk(greek + u"此程序用于计算电阻。\n" + greek), {}}},
        {"big5-title.txt", {big5(u"泰語"), {}}},
        {"big5-title-2.txt", {big5(u"同步"), {}}},
        {"gbk-word.txt", {Gbk(u"Press the button labelled 确定 to continue.\n"), {}}},
        {"big5-taiwan.txt", {big5(script(u"台灣")), {}}},
        {"big5-russian.txt", {big5(script(u"俄語")), {}}},
        {"big5-line.txt", {big5(u"  * Update doc2 台灣 a:link{color:blue}\n"), {}}},
        {"gbk-place.txt", {Gbk(script(u"胡蒂亚帕")), {}}},
        {"gbk-thai.txt", {Gbk(script(u"亦即")), {}}},
        {"utf16be-place.txt", {utf16(u"千叶县", "UTF-16BE"), {}}},
        {"utf16be-lake.txt", {utf16(u"泽兰", "UTF-16BE"), {}}},
        {"utf16le-place.txt", {utf16(u"南基伍", "UTF-16LE"), {}}},
    };
    BatchTree tree;
    for (const auto& [name, file] : files) tree.Put(name, file.first);
    ReaderHost host;
    host.options = InPlace(false);
    std::multiset<Text> read;
    host.group = [&read](Text& content) {
        Text text;
        for (char16_t c : content)
            if (c != u'\r') text += c;
        read.insert(text);
    };
    const BatchSummary s = RunOver(tree, host);
    EXPECT_EQ(SkippedReasons(s), (std::map<Text, Text>{}));
    std::multiset<Text> want;
    for (const auto& [name, file] : files) {
        EXPECT_TRUE(tree.Read(name) == file.first) << name;
        Text text;
        const char* converter = name.starts_with("big5")      ? "windows-950"
                                : name.starts_with("utf16be") ? "UTF-16BE"
                                : name.starts_with("utf16le") ? "UTF-16LE"
                                                              : "windows-936";
        EXPECT_TRUE(DecodeCharset(file.first, converter, text));
        want.insert(text);
    }
    EXPECT_EQ(read, want);
}

// Chosen as ANSI, Korean, Japanese and Latin-1 files read as GBK gave "已处理" and garbled results,
// in place without a backup the only copy. A chosen encoding the bytes contradict is never taken
// silently now: where the result would take the place of the only copy (in place without a backup,
// or the source deleted without one) the file is left alone with what it looks like and how to
// confirm the choice; with a copy kept it is processed and the summary names it. Texts the choice
// fits (GBK Chinese, an English GBK text with one dash, ASCII) go through without a word.
TEST(ArticleReader, AChosenEncodingTheBytesContradictIsNeverTakenSilently) {
    auto encoded = [](const Text& text, const char* converter) {
        ByteBuffer bytes;
        EXPECT_TRUE(EncodeCharset(text, converter, bytes));
        return bytes;
    };
    const std::map<std::string, std::pair<ByteBuffer, Text>> contradicted = {
        {"euc-kr.txt", {encoded(u"한국어 제목입니다\n", "windows-949"), u"韩文（EUC-KR）"}},
        {"euc-jp.txt", {encoded(u"吾輩は猫である。名前はまだ無い。\n", "EUC-JP"), u"日文（EUC-JP）"}},
        {"shift-jis.txt", {encoded(u"吾輩は猫である。名前はまだ無い。\n", "windows-932"), u"日文（Shift-JIS）"}},
        {"latin-1.txt", {encoded(u"Übergröße der Datei\n", "ISO-8859-1"), u"西文（WINDOWS-1252）"}},
    };
    const std::map<std::string, ByteBuffer> fitting = {
        {"gbk.txt", Gbk(u"中文正文，第二句。\n")},
        {"dash.txt", Gbk(u"Copyright 1989–2006 Free Software Foundation\n")},
        {"ascii.txt", "plain text\n"},
    };
    const Text shown = u"ANSI（GBK）";
    struct Placing {
        const char* label;
        bool newLocation, deleteSource, noBackup;
        bool leftAlone;
    } placings[] = {
        {"in place, no backup", false, false, true, true},
        {"source deleted, no backup", true, true, true, true},
        {"in place, backup", false, false, false, false},
        {"result folder", true, false, true, false},
    };
    for (const Placing& p : placings) {
        BatchTree tree;
        for (const auto& [name, file] : contradicted) tree.Put(name, file.first);
        for (const auto& [name, bytes] : fitting) tree.Put(name, bytes);
        ReaderHost host;
        host.options.inputEncoding = 1;
        host.options.normalizeLineBreaks = false;
        host.options.saveToNewLocation = p.newLocation;
        host.options.deleteSource = p.deleteSource;
        host.options.noBackup = p.noBackup;
        host.group = [](Text& content) { content += u"【改】"; };
        const BatchSummary s = RunOver(tree, host);
        std::map<Text, Text> skipped, doubtful;
        for (const auto& [name, file] : contradicted) {
            if (p.leftAlone) {
                EXPECT_TRUE(tree.Read(name) == file.first) << p.label << " " << name;
                skipped[tree.Path(name)] = u"看起来是" + file.second + u"，按所选的读入编码 " + shown +
                                           u" 读出来会是乱码，而现在的设置不留原文件的副本，未改动（确实是 " + shown +
                                           u" 时，请取消“不允许备份”后再处理）";
            } else {
                doubtful[tree.Path(name)] =
                    u"看起来是" + file.second + u"，已按所选的读入编码 " + shown + u" 处理，结果可能是乱码，请核对";
            }
        }
        EXPECT_EQ(SkippedReasons(s), skipped) << p.label;
        std::map<Text, Text> named;
        for (const FileOutcome& f : s.doubtful) named[f.source] = f.doubt;
        EXPECT_EQ(named, doubtful) << p.label;
        EXPECT_EQ(s.converted, int32_t(fitting.size() + doubtful.size())) << p.label << "\n" << ToUtf8(s.text);
        if (!doubtful.empty()) {
            EXPECT_NE(s.text.find(u"其中 " + IntToText(int32_t(doubtful.size())) + u" 个看起来不是所选的读入编码，请核对结果："),
                      Text::npos)
                << ToUtf8(s.text);
            EXPECT_NE(BatchSummaryFileList(s).find(u"看起来不是所选的读入编码 4 个，请核对结果："), Text::npos);
        }
        if (!p.newLocation) {
            for (const auto& [name, bytes] : fitting) EXPECT_TRUE(tree.Read(name) == bytes + Gbk(u"【改】")) << name;
        }
    }
}

// A short traditional title that GBK reads as common characters too is left alone when detected; the
// choice Big5（繁体） of 读入编码 reads it as Big5, in place without a backup, and writes it back in Big5.
// A simplified text chosen as Big5 is contradicted like any other.
TEST(ArticleReader, TheBig5ChoiceRescuesAnUndecidedTraditionalFile) {
    auto big5 = [](const Text& text) {
        ByteBuffer bytes;
        EXPECT_TRUE(EncodeCharset(text, "windows-950", bytes));
        return bytes;
    };
    // A name of two characters: no word, and both Chinese readings are common characters.
    const ByteBuffer title = big5(u"Chinese version Copyright (c) 蘇勇\n");
    const ByteBuffer simplified = Gbk(u"这是一个测试文件，用于检查编码。这是一个测试文件。\n");
    BatchTree tree;
    tree.Put("title.txt", title);
    ReaderHost host;
    host.options = InPlace(false);
    host.group = [](Text& content) { content += u"【改】"; };
    {
        const BatchSummary s = RunOver(tree, host);
        ASSERT_EQ(SkippedReasons(s).count(tree.Path("title.txt")), 1u) << ToUtf8(s.text);
    }
    tree.Put("simplified.txt", simplified);
    host.options.inputEncoding = 5;
    host.summaries.clear();
    const BatchSummary s = RunOver(tree, host);
    EXPECT_EQ(s.converted, 1) << ToUtf8(s.text);
    EXPECT_TRUE(tree.Read("title.txt") == title + big5(u"【改】"));
    EXPECT_TRUE(tree.Read("simplified.txt") == simplified);
    EXPECT_EQ(SkippedReasons(s),
              (std::map<Text, Text>{{tree.Path("simplified.txt"),
                                     u"看起来是简体中文（GBK），按所选的读入编码 Big5（繁体） 读出来会是乱码，而现在的设置不留原文件的"
                                     u"副本，未改动（确实是 Big5（繁体） 时，请取消“不允许备份”后再处理）"}}));
}

// UTF-32 with its mark (FF FE 00 00) was read as UTF-16 with a mark, with no text check: its NUL units
// went through, and corrected line breaks made it invalid. It is read as UTF-32 now and written back as
// UTF-32 with its mark; a NUL unit in marked UTF-16 makes no text.
TEST(ArticleReader, Utf32WithItsMarkIsReadAsUtf32) {
    auto utf32 = [](const Text& text) {
        ByteBuffer b("\xFF\xFE\0\0", 4);
        ByteBuffer units;
        EXPECT_TRUE(EncodeCharset(text, "UTF-32LE", units));
        return b + units;
    };
    BatchTree tree;
    tree.Put("utf32.txt", utf32(u"第一行\n第二行 𠮷\n"));
    tree.Put("nul-unit.txt", Utf16Le(u"a\0b"s, true));
    ReaderHost host;
    host.options = InPlace(true);
    host.group = [](Text& content) { content += u"【改】"; };
    const BatchSummary s = RunOver(tree, host);
    EXPECT_EQ(s.converted, 1) << ToUtf8(s.text);
    EXPECT_EQ(Hex(tree.Read("utf32.txt")), Hex(utf32(u"第一行\r\n第二行 𠮷\r\n【改】")));
    EXPECT_TRUE(tree.Read("nul-unit.txt") == Utf16Le(u"a\0b"s, true));
    EXPECT_EQ(SkippedReasons(s),
              (std::map<Text, Text>{{tree.Path("nul-unit.txt"), u"不是文本文件（按 UTF-16 读出来含有空字符），未改动"}}));
}

// UTF-16 without a mark is read on the evidence of the whole text, with or without a line break: one
// line of Chinese with a space, a title with Latin letters, and Chinese alone (no NUL byte at all).
// Short lines of CJK alone were read as GBK, and line-break correction took the bytes 0D and 0A inside
// characters (不 U+4E0D, 名 U+540D, 上 U+4E0A) for line breaks: it added a byte, and the file was no
// UTF-16 any more.
TEST(ArticleReader, OneLineUtf16TextsAreRead) {
    const Text lines[] = {u"中文标题 原标题", u"中文标题原标题1 Title",
                          u"中文标题原标题",  u"关于本软件的使用说明",
                          u"但不起作",        u"莫名其妙",
                          u"天上人间",        u"不上不下的名字"};
    BatchTree tree;
    std::map<std::string, ByteBuffer> want;
    for (size_t i = 0; i < std::size(lines); ++i) {
        const std::string n = std::to_string(i);
        tree.Put("le" + n + ".txt", Utf16Le(lines[i], false));
        tree.Put("be" + n + ".txt", Utf16Be(lines[i], false));
        want["le" + n + ".txt"] = Utf16Le(lines[i] + u"【改】", false);
        want["be" + n + ".txt"] = Utf16Be(lines[i] + u"【改】", false);
    }
    ReaderHost host;
    host.options = InPlace(true);
    host.group = [](Text& content) { content += u"【改】"; };
    const BatchSummary s = RunOver(tree, host);
    EXPECT_EQ(s.converted, int32_t(want.size())) << ToUtf8(s.text);
    EXPECT_EQ(tree.Files(), want);
}

// A file changed while the batch runs is read again at its turn under the same rule: one that no
// longer gives back its bytes is left alone, whatever the workers read ahead.
TEST(ArticleReader, AFileChangedDuringTheBatchIsReadAgainExactly) {
    for (bool sideBySide : {false, true}) {
        BatchTree tree;
        for (const char* name : {"a.txt", "b.txt", "c.txt"}) tree.Put(name, Utf8(u"正文"));
        const ByteBuffer lossy = Utf8(u"正文 caf") + "\xE9";
        ReaderHost host;
        host.options = InPlace(false);
        host.sideBySide = sideBySide;
        host.group = [](Text& content) { content += u"【改】"; };
        int reads = 0;
        host.onOptions = [&] {
            if (++reads != 2) return;  // the first file's turn: the others are read ahead by now
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            tree.Put("c.txt", lossy);
        };
        const BatchSummary s = RunOver(tree, host);
        EXPECT_TRUE(tree.Read("c.txt") == lossy);
        EXPECT_TRUE(tree.Read("a.txt") == Utf8(u"正文【改】"));
        EXPECT_EQ(SkippedReasons(s),
                  (std::map<Text, Text>{{tree.Path("c.txt"), u"第 11 字节不是有效的 UTF-8，未改动"}}));
    }
}

// The identity an article is read with is that of the very file whose bytes were read, not of one
// the name held a moment before: at its turn the name is checked against that identity, so another
// file's identity could let these bytes pass for that file. Another thread keeps putting files of
// other sizes at the name meanwhile (seed 8662).
TEST(ArticleReader, TheIdentityReadWithIsThatOfTheBytesRead) {
    BatchTree tree;
    constexpr int kKinds = 7;
    const auto bytesOf = [](int k) { return ByteBuffer(size_t(100 + 37 * k), char('a' + k)); };
    for (int k = 0; k < kKinds; ++k) tree.Put("kind" + std::to_string(k), bytesOf(k));
    tree.Put("x.txt", bytesOf(0));
    const std::string name = ToUtf8(tree.Path("x.txt")), spare = ToUtf8(tree.Path("spare"));
    std::atomic<bool> done{false};
    // Each kind's file put at the name by a second name of it renamed over the name: a new file there
    // every few microseconds.
    std::thread writer([&] {
        std::minstd_rand rng(8662);
        while (!done.load()) {
            const std::string kind = ToUtf8(tree.Path("kind" + std::to_string(rng() % kKinds)));
            if (::link(kind.c_str(), spare.c_str()) == 0) (void)::rename(spare.c_str(), name.c_str());
            (void)::unlink(spare.c_str());  // left where the name held that file already
        }
    });
    const int rounds = RoundsUnderSanitizers(4000);
    int read = 0;
    for (int round = 0; round < rounds; ++round) {
        const Article a = ReadArticle(tree.Path("x.txt"), InPlace(false));
        if (!a.read) continue;
        ++read;
        // ASCII: one unit a byte, so the text's length is the byte count of the file read.
        ASSERT_EQ(a.identity.size, int64_t(a.content.size())) << "round " << round;
    }
    done = true;
    writer.join();
    EXPECT_GT(read, rounds / 2);
}

// Past the limit, an article is refused from as few of its bytes as show it: a file too large for any
// encoding from its size, UTF-16 from its byte count, anything else once the bytes read give more
// units than the limit in any encoding it may be read in. One just within the limit is read. (The
// limit is lowered.)
TEST(ArticleReader, LongArticlesAreRefusedFromAFewOfTheirBytes) {
    const LowArticleLimit lowLimit(1000);
    // A thousand units of running text.
    Text thousand;
    while (thousand.size() < 1000) thousand += u"这是一个测试文件，用于检查编码。";
    thousand.resize(1000);
    BatchTree tree;
    const ByteBuffer large(4004, 'a');
    tree.Put("large.txt", large);
    tree.Put("fits.txt", Utf8(thousand));     // 3,000 bytes, 1,000 units
    tree.Put("fits-gbk.txt", Gbk(thousand));  // 2,000 bytes, 1,000 units
    tree.Put("long.txt", Utf8(thousand + u"文"));
    tree.Put("long16.txt", Utf16Le(thousand + u"文", false));
    ReaderHost host;
    host.options = InPlace(false);
    host.group = [](Text& content) { content += u"【改】"; };
    const BatchSummary s = RunOver(tree, host);
    EXPECT_TRUE(tree.Read("fits.txt") == Utf8(thousand + u"【改】"));
    EXPECT_TRUE(tree.Read("fits-gbk.txt") == Gbk(thousand + u"【改】"));
    EXPECT_TRUE(tree.Read("large.txt") == large);
    EXPECT_EQ(s.converted, 2);
    const Text limit = u"，本程序一篇文章最多 1000 个字符（UTF-16 编码单元）";
    std::map<Text, Text> failures;
    for (const FileOutcome& f : s.failures) failures[f.source] = f.Reason();
    EXPECT_EQ(failures,
              (std::map<Text, Text>{
                  {tree.Path("large.txt"), u"读取失败：文件太大（4004 字节）" + limit},
                  {tree.Path("long.txt"), u"读取失败：文章太长（读到第 3003 字节已超过上限）" + limit},
                  {tree.Path("long16.txt"), u"读取失败：文章太长（1001 个字符）" + limit},
              }));
    // A chosen encoding counts its own way: as UTF-8 the same.
    BatchOptions utf8 = InPlace(false);
    utf8.inputEncoding = 2;
    EXPECT_EQ(ReadArticle(tree.Path("long.txt"), utf8).read.message,
              u"文章太长（读到第 3003 字节已超过上限）" + limit);

    // The bytes are read a slice at a time and no further than the limit is passed: 3,900 letters
    // in slices of 1,000 bytes are refused after the second.
    tree.Put("letters.txt", ByteBuffer(3900, 'a'));
    EXPECT_EQ(ArticlePastLimitInFile(tree.Path("letters.txt"), 3900, {}, 1000),
              u"文章太长（读到第 2000 字节已超过上限）" + limit);
    // A two-byte character cut by a slice's end is counted once, in the next slice.
    tree.Put("gbk.txt", Gbk(thousand));
    EXPECT_EQ(ArticlePastLimitInFile(tree.Path("gbk.txt"), 2000, u"ANSI", 999), u"");
    tree.Put("gbk-long.txt", Gbk(thousand + u"文"));
    EXPECT_EQ(ArticlePastLimitInFile(tree.Path("gbk-long.txt"), 2002, u"ANSI", 999),
              u"文章太长（读到第 2002 字节已超过上限）" + limit);
}
