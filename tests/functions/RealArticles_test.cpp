// The paragraph, blank-line, line-break/punctuation, dedupe-sort and word-list functions over real
// articles nobody here wrote: the pages of the Chinese Debian FAQ (package debian-faq-zh-cn). Set
// ZT_DUMP_DIR to keep each result for reading.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "base/core/Files.h"
#include "base/core/Random.h"
#include "functions/DedupeSort.h"
#include "support/FunctionRun.h"
#include "text/HtmlText.h"
#include "text/TextHelpers.h"
#include "text/Pinyin.h"

namespace {

const char kFaqFolder[] = "/usr/share/doc/debian/FAQ/zh-cn";

// A page that cannot be read gives an empty text, not a failure, so tests need a check that an
// empty page would not pass.
Text ReadPage(const char* name) {
    ByteBuffer bytes;
    if (!ReadWholeFile(ToText(std::string(kFaqFolder) + "/" + name), bytes)) return {};
    Text text = ToText(bytes);
    // The tests split on CR LF, so the page must use that break throughout.
    NormalizeLineBreaks(text, u"\r\n");
    return text;
}

// The page's text without its tags, one line per line of the page, blank lines included.
Text PlainText(Text page) {
    RemoveHtmlTags(page, Text(), Text(), u"script,head,style", Text());
    return page;
}

// Does nothing unless the variable is set. A folder that does not exist goes unnoticed, as the
// stream fails without throwing.
void Dump(const char* name, const Text& text) {
    if (const char* dir = std::getenv("ZT_DUMP_DIR")) std::ofstream(std::string(dir) + "/" + name) << ToUtf8(text);
}

// Has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper it
// would leave the test running.
#define REQUIRE_FAQ()                                                                                  \
    if (!std::filesystem::exists(kFaqFolder)) GTEST_SKIP() << kFaqFolder << " is not installed (debian-faq-zh-cn)"

// Counts matches that do not overlap: "aa" is found once in "aaa". The search text must not be
// empty, or the position would never advance and the loop would not end.
size_t CountOf(TextView text, TextView what) {
    size_t n = 0;
    for (size_t p = text.find(what); p != TextView::npos; p = text.find(what, p + what.size())) ++n;
    return n;
}

TEST(RealArticles, ParagraphNumberingOfAFaqPage) {
    REQUIRE_FAQ();
    const Text page = ReadPage("basic-defs.zh-cn.html");
    ASSERT_FALSE(page.empty());
    FunctionRun run;
    // Must be a reference, because the switches have to be set on the settings held by run.
    auto& s = run.Add(kParagraphType).paragraphSettings;
    s.重置段落序号 = s.删除行头空白 = s.删除行序再添加 = s.添加行头缩进 = 1;
    s.忽略标签 = u"h1|h2|h3";
    // h2 is in both lists on purpose: the title keeps its text and uses up no number, and the
    // paragraph after it starts again at 1.
    s.归零标签 = u"h2";
    const Text out = run.Apply(page);
    Dump("faq-numbered.html", out);
    // Every paragraph stays, the tags in the order they were in.
    EXPECT_EQ(CountOf(out, u"</p>"), CountOf(page, u"</p>"));
    Text tagsIn = page, tagsOut = out;
    // The flag is set before the character is added and cleared after it, so both angle brackets
    // are kept.
    auto onlyTags = [](Text& t) {
        Text tags;
        bool in = false;
        for (char16_t c : t) {
            if (c == u'<') in = true;
            if (in) tags += c;
            if (c == u'>') in = false;
        }
        t = tags;
    };
    onlyTags(tagsIn);
    onlyTags(tagsOut);
    std::erase(tagsOut, u' ');
    std::erase(tagsIn, u' ');
    // Line breaks are taken out of the page's tags alone. A tag may span lines in the page, but a
    // break left inside a tag of the output makes the comparison fail.
    std::erase(tagsIn, u'\r');
    std::erase(tagsIn, u'\n');
    EXPECT_EQ(tagsOut, tagsIn);
    // Each section (after a second-level title) counts from 1 again, without gaps.
    int32_t expected = 1, numbered = 0;
    for (const Text& unit : TextSplit(out, u"\r\n")) {
        if (unit.find(u"</h2>") != Text::npos) {
            expected = 1;
            continue;
        }
        // The two-space indent marks a numbered paragraph; units without it, such as ignored
        // titles, are passed over.
        const size_t at = unit.find(u"\u3000\u3000");
        if (at == Text::npos) continue;
        // Reads as many units as the number has digits, plus one for the full stop: three for
        // "12.".
        EXPECT_EQ(unit.substr(at + 2, IntToText(expected).size() + 1), IntToText(expected) + u".") << ToUtf8(unit);
        ++expected;
        ++numbered;
    }
    // Without a lower bound the loop would also pass on a page where nothing was numbered.
    EXPECT_GT(numbered, 10);
    // The old "1.1." style numbers in the titles are left alone, being ignored.
    EXPECT_NE(out.find(u"1.2.\u00A0什么是 Debian GNU/Linux？</h2>"), Text::npos);
}

TEST(RealArticles, ParagraphShuffleAndExtractionKeepUnits) {
    REQUIRE_FAQ();
    SeedRandomForTests(21);
    const Text page = ReadPage("support.zh-cn.html");
    FunctionRun keep;
    keep.Add(kParagraphType).paragraphSettings.删除指定段落 = 1;  // number 0: every unit, as it is
    // The baseline goes through the same function, so both lists hold units as it splits and
    // rewrites them, not raw page lines.
    TextList units = TextSplit(keep.Apply(page), u"\r\n");
    FunctionRun shuffle;
    shuffle.Add(kParagraphType).paragraphSettings.打乱段落 = 1;
    const Text shuffled = shuffle.Apply(page);
    Dump("faq-shuffled.html", shuffled);
    TextList shuffledUnits = TextSplit(shuffled, u"\r\n");
    // Order is compared before sorting; after it, equal lists mean that no unit was lost, added or
    // repeated.
    EXPECT_NE(shuffledUnits, units);
    std::sort(units.begin(), units.end());
    std::sort(shuffledUnits.begin(), shuffledUnits.end());
    EXPECT_EQ(shuffledUnits, units);
    EXPECT_GT(units.size(), 50u);

    FunctionRun extract;
    auto& s = extract.Add(kParagraphType).paragraphSettings;
    s.摘取段落 = 1;
    s.摘取类型 = 0;
    s.比例值 = 30;
    s.摘取位置 = 1;
    const Text middle = extract.Apply(page);
    Dump("faq-middle.html", middle);
    // Compares the first 20 units of text only, so differences further on in the paragraph do not
    // matter.
    EXPECT_NE(page.find(TextSplit(middle, u"\r\n").front().substr(0, 20)), Text::npos);
    // 30 percent of the paragraphs need not be 30 percent of the text, hence the loose bound of
    // one half.
    EXPECT_LT(middle.size(), page.size() / 2);
}

TEST(RealArticles, BlankLinesOfAPlainPage) {
    REQUIRE_FAQ();
    const Text plain = PlainText(ReadPage("kernel.zh-cn.html"));
    FunctionRun run;
    auto& s = run.Add(kBlankLineType).blankLineSettings;
    s.空行处理 = 2;
    s.空格处理 = 2;
    s.缩进处理 = 4;
    s.加入段落标签 = 1;
    const Text out = run.Apply(plain);
    Dump("faq-blank-lines.html", out);
    const TextList lines = TextSplit(out, u"\r\n");
    for (size_t i = 0; i < lines.size(); ++i) {
        // Text and blank lines must alternate, starting with text, so odd indexes are the blank
        // ones.
        if (i % 2 == 1) {
            EXPECT_EQ(lines[i], u"");
            continue;
        }
        EXPECT_TRUE(lines[i].starts_with(u"<p>\u3000\u3000")) << ToUtf8(lines[i]);
        EXPECT_TRUE(lines[i].ends_with(u"</p>")) << ToUtf8(lines[i]);
        // Index 5 is the first unit after "<p>" (3) and the indent (2); a blank there would mean
        // that old indentation was kept.
        EXPECT_FALSE(IsTrimUnit(lines[i][5])) << ToUtf8(lines[i]);
    }
    EXPECT_GT(lines.size(), 20u);
}

TEST(RealArticles, LineBreaksAndPunctuationOfAPlainPage) {
    REQUIRE_FAQ();
    SeedRandomForTests(8);
    Text plain = PlainText(ReadPage("pkg-basics.zh-cn.html"));
    FunctionRun run;
    auto& s = run.Add(kLineBreakPunctType).lineBreakPunctSettings;
    s.换行操作 = u"将3-9个句子";
    // Exactly two breaks per insertion, which is why the groups can be split at a double CR LF
    // below.
    s.插入换行数 = u"2-2个";
    // Blank lines of the page itself would otherwise be taken for group borders.
    s.删除原文换行 = 1;
    const Text out = run.Apply(plain);
    Dump("faq-sentences.txt", out);
    // Only line breaks moved: without them the text is the same.
    Text a = plain, b = out;
    std::erase_if(a, [](char16_t c) { return c == u'\r' || c == u'\n'; });
    std::erase_if(b, [](char16_t c) { return c == u'\r' || c == u'\n'; });
    EXPECT_EQ(a, b);
    for (const Text& paragraph : TextSplit(out, u"\r\n\r\n")) EXPECT_LE(CountOf(paragraph, u"。"), 9u);
    const size_t paragraphs = TextSplit(out, u"\r\n\r\n").size();
    EXPECT_GE(paragraphs, CountOf(plain, u"。") / 9);
    // With 90 full stops, groups of 3 to 9 sentences give between 90 / 9 = 10 and 90 / 3 + 1 = 31
    // paragraphs; the extra one allows for a short last group.
    EXPECT_LE(paragraphs, CountOf(plain, u"。") / 3 + 1);

    FunctionRun toEnglish;
    toEnglish.Add(kLineBreakPunctType).lineBreakPunctSettings.标点操作 = 2;
    const Text english = toEnglish.Apply(plain);
    Dump("faq-english-punctuation.txt", english);
    for (const char16_t* mark : {u"，", u"。", u"；", u"：", u"？", u"！", u"“", u"”"})
        EXPECT_EQ(english.find(mark), Text::npos) << ToUtf8(mark);
    FunctionRun runs;
    runs.Add(kLineBreakPunctType).lineBreakPunctSettings.标点操作 = 3;
    // Adds runs of marks at both ends, so the test does not depend on the page having some.
    const Text single = runs.Apply(u"真的！！！" + plain + u"好吗？？");
    // The second condition is needed because "真的！！" also starts with "真的！". At the end one check
    // is enough, since "好吗？？" does not end with "好吗？".
    EXPECT_TRUE(single.starts_with(u"真的！") && !single.starts_with(u"真的！！"));
    EXPECT_TRUE(single.ends_with(u"好吗？"));
}

TEST(RealArticles, DedupeAndPinyinSortOfFaqLines) {
    REQUIRE_FAQ();
    // Two pages are joined so that lines they share are there to be removed.
    Text plain = PlainText(ReadPage("pkg-basics.zh-cn.html")) + u"\r\n" + PlainText(ReadPage("pkgtools.zh-cn.html"));
    FunctionRun run;
    auto& s = run.Add(kDedupeSortType).dedupeSortSettings;
    s.去重类型 = 1;
    s.删除首尾空 = s.删除空行 = 1;
    s.排序类型 = 4;  // "按拼音"
    s.排序方向 = 1;
    const Text out = run.Apply(plain);
    Dump("faq-pinyin-sorted.txt", out);
    const TextList lines = TextSplit(out, u"\r\n");
    std::set<Text> distinct;
    for (const Text& line : TextSplit(plain, u"\r\n", true, true)) distinct.insert(line);
    EXPECT_EQ(std::set<Text>(lines.begin(), lines.end()), distinct);
    // The sets above would hide a repeated line; equal sizes rule it out.
    EXPECT_EQ(lines.size(), distinct.size());
    double previous = -1;
    for (const Text& line : lines) {
        const double key = TextCodeFraction(ConvertToPinyin(line, false, false, Text(), 0, u"汉字[拼音]", 100));
        // Keys may be equal, as different lines can share one, but must not fall.
        EXPECT_LE(previous, key) << ToUtf8(line);
        previous = key;
    }
}

TEST(RealArticles, WordListReplacementOfAPlainPage) {
    REQUIRE_FAQ();
    SeedRandomForTests(2);
    const Text plain = PlainText(ReadPage("choosing.zh-cn.html"));
    FunctionRun run;
    auto& s = run.Add(kWordListReplaceType).wordListReplaceSettings;
    s.原始词 = u"软件包\r\n发行版\r\nDebian";
    // Lines pair up with those of 原始词 by number; the first offers two alternatives, parted by
    // 子分隔符.
    s.替换词 = u"程序包|软件套件\r\n版本\r\n德彪";
    s.子分隔符 = u"|";
    const Text out = run.Apply(plain);
    Dump("faq-word-lists.txt", out);
    EXPECT_EQ(CountOf(out, u"软件包"), 0u);
    EXPECT_EQ(CountOf(out, u"发行版"), 0u);
    // Holds as long as the page has neither replacement word of its own.
    EXPECT_EQ(CountOf(out, u"程序包") + CountOf(out, u"软件套件"), CountOf(plain, u"软件包"));
    EXPECT_GT(CountOf(out, u"程序包"), 0u);
    // Both alternatives turn up in one page, so the choice is made per occurrence and not once per
    // article.
    EXPECT_GT(CountOf(out, u"软件套件"), 0u);
    EXPECT_EQ(CountOf(out, u"德彪"), CountOf(plain, u"Debian"));
}

}  // namespace
