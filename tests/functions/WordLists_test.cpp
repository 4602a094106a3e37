/*
 * Tests word list replacement through a run of the engine's preview, not by calling the step
 * directly. WordListSettings fills in the two lists and the separator of alternatives, and Replace
 * puts them on a fake host, runs the preview and returns the text the engine is left with. The
 * lists may be given as text or as the path of a file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "base/core/Random.h"
#include "engine/FakeEngineHost.h"
#include "support/TempFolder.h"

namespace {

// The host must have both the shown type and its settings before PreviewText runs. A failed
// preview is reported here, but the content is still returned and compared.
Text Replace(rg_CiTiHuanGongNeng settings, const Text& content) {
    FakeEngineHost host;
    RunEngine engine(host);
    host.shownType = kWordListReplaceType;
    host.pages[kWordListReplaceType].wordListReplaceSettings = settings;
    EXPECT_TRUE(engine.PreviewText(content, false, false));
    return engine.contentText;
}

rg_CiTiHuanGongNeng WordListSettings(const Text& words, const Text& replacements, const Text& separator) {
    rg_CiTiHuanGongNeng s;
    s.原始词 = words;
    s.替换词 = replacements;
    s.子分隔符 = separator;
    return s;
}

// Each of the two words has two alternatives, which makes four possible sentences. Forty runs are
// enough to meet them all, and the seed keeps the outcome repeatable.
TEST(WordListReplaceFunction, ListsAlternativesAndAlignment) {
    SeedRandomForTests(4);
    std::set<Text> seen;
    for (int i = 0; i < 40; ++i)
        seen.insert(Replace(WordListSettings(u"如果\r\n美好", u"假如,假设\r\n美丽,好看", u","), u"如果生活美好"));
    EXPECT_EQ(seen, (std::set<Text>{u"假如生活美丽", u"假如生活好看", u"假设生活美丽", u"假设生活好看"}));
    struct Case {
        const char16_t* words;
        const char16_t* replacements;
        const char16_t* separator;
        const char16_t* content;
        const char16_t* expected;
    };
    // In the first row the separator does not occur in the list, so the whole line "假如,假设" is one
    // replacement. In the second, "abc" is taken before its own beginning "ab", which gives "Xd"
    // and not "Ycd". Case matters: "AB" stays.
    const Case cases[] = {
        {u"如果\r\n美好", u"假如,假设\r\n美丽,好看", u"没有", u"如果", u"假如,假设"},
        {u"abc\r\nab", u"X\r\nY", u"", u"abcd ab", u"Xd Y"},
        {u"一\r\n二\r\n三", u"1\r\n2", u"", u"一二三四", u"12四"},   // no third entry: deleted
        {u"一\r\n\r\n三", u"1\r\n2\r\n3", u"", u"一二三", u"1二3"},  // an empty line keeps the pairing
        {u"ab", u"x", u"", u"AB ab", u"AB x"},
        {u" ab ", u" x ", u"", u"ab", u"x"},  // items are trimmed
    };
    for (const Case& c : cases)
        EXPECT_EQ(Replace(WordListSettings(c.words, c.replacements, c.separator), c.content), c.expected) << ToUtf8(c.content);
}

TEST(WordListReplaceFunction, ListsFromFiles) {
    const TempFolder temp;
    const std::filesystem::path& dir = temp.path;
    // The byte order mark must not become part of the first word, or 猫 would not be found. Each
    // stream is a temporary that closes at the end of its statement, so the files are complete
    // before they are read.
    std::ofstream(dir / "words.txt") << "\xEF\xBB\xBF" "猫\n狗\n";
    std::ofstream(dir / "repl.txt") << "cat\ndog\n";
    const Text words = ToText((dir / "words.txt").string()), repl = ToText((dir / "repl.txt").string());
    EXPECT_EQ(Replace(WordListSettings(words, repl, u""), u"猫和狗"), u"cat和dog");
    // A path that does not exist is the list itself.
    EXPECT_EQ(Replace(WordListSettings(words + u".missing", u"x", u""), u"a" + words + u".missing"), u"ax");
}

}  // namespace
