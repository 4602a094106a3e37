#include "text/WordListReplace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "base/core/Charset.h"
#include "base/core/Files.h"
#include "base/core/Random.h"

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

    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "zt_wordlist_test";
    std::filesystem::create_directories(dir);
    const Text path = ToText((dir / "词表.txt").string());
    // Written in GBK: the encoding is detected.
    ASSERT_TRUE(WriteFileAtomically(path, TextToAnsi(u"美好的\r\n 坏 \r\n")));
    replacer.LoadSourceWords(path, u"\r\n");
    EXPECT_EQ(replacer.SourceWords, (TextArray{u"美好的", u"坏", u""}));
    // A folder, a relative name or a missing file is list text.
    const Text folder = ToText(dir.string());
    for (const Text& notAFile : {folder, Text(u"词表.txt"), folder + u"/missing.txt"}) {
        replacer.LoadSourceWords(notAFile, u"\r\n");
        EXPECT_EQ(replacer.SourceWords, (TextArray{notAFile}));
    }
    std::filesystem::remove_all(dir);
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
