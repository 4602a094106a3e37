/*
 * Tests the word-list page at two levels. SplitCombinedWordList and MergeWordLists are checked
 * against tables first, and then the same work is driven through the page's own handler. That
 * handler talks to the user through an input box and message boxes, so Answers supplies scripted
 * replies and records what was shown. The tests that show the page set a DPI factor, build a
 * PageFixture and only then call Show. The rest covers pasting, dropped paths, very large lists
 * and the preview.
 */
#include "panels/WordListPage.h"

#include <gtest/gtest.h>

#include "PagePreview.h"
#include "base/core/MessageBox.h"
#include "base/ui/ModalServices.h"
#include "support/ScopedDpi.h"
#include "support/TempFolder.h"

namespace {

// Also the text the page offers when a split starts, so SplitAndMergeButtons compares against it.
// It has no line end after the last line, which lets a split and merge reproduce it exactly.
const Text kSample = u"如果=假如,假设\r\n美好=美丽,好看,漂亮\r\n强大=无敌,牛鼻,牛逼,牛X,强悍";

// Answers the input box with a fixed text (or cancels it) and records the message boxes.
struct Answers {
    // Cancelled boxes are recorded too, so the size counts how often a box was opened, not how
    // often it was accepted.
    std::vector<InputBoxRequest> boxes;
    std::vector<Text> messages, captions;
    Text typed;
    int32_t result = 1;
    // The lambdas here and in hooks capture this, so an Answers must stay where it was built. Both
    // members come last in order to be destroyed first, before the vectors they write to.
    ScopedModalServices modal{ModalServices{[this](const InputBoxRequest& r, Text& inOut) {
                                                boxes.push_back(r);
                                                // Only an accepted box that takes input receives the
                                                // typed text; a cancelled box or one that merely
                                                // shows a result keeps the content the page passed
                                                // in.
                                                if (result == 1 && r.inputMode) inOut = typed;
                                                return result;
                                            },
                                            {},
                                            {}}};
    ScopedPlatformHooks hooks{[this](PlatformHooks& h) {
        h.messageBox = [this](const Text& text, int32_t flags, const Text& caption, void*) {
            // Runs for every message box shown while an Answers is alive, so each test using one
            // checks the flags without asking for it.
            EXPECT_EQ(flags, MB_OK | MB_ICONINFORMATION);
            messages.push_back(text);
            captions.push_back(caption);
            return IDOK;
        };
    }};
};

}  // namespace

TEST(WordListPageTest, EveryFieldBoundOnceAndRoundTrip) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    auto& page = f.Show<rg_CiTiHuanMianBanLei>(kWordListReplaceType);
    ExpectEveryFieldBoundOnce<rg_CiTiHuanGongNeng>(page.Bindings());
    ExpectRandomRoundTrip<rg_CiTiHuanGongNeng>(page, 11);
    EXPECT_EQ(page.替换词框.ControlId(), 111);
    EXPECT_EQ(page.粘贴原始词.ControlId(), 106);
}

TEST(WordListPageTest, SplitTable) {
    struct Case {
        const char16_t* input;
        const char16_t* separator;
        const char16_t* sources;
        const char16_t* replacements;
        int32_t count;
        bool several;
    };
    // A part that is blank after trimming does not count. In the second case " =b " and "c=" are
    // each left with one part and skipped, while "x = y" gives x and y, hence a count of 1.
    const Case cases[] = {
        {kSample.c_str(), u"=", u"如果\r\n美好\r\n强大",
         u"假如,假设\r\n美丽,好看,漂亮\r\n无敌,牛鼻,牛逼,牛X,强悍", 3, false},
        // Fewer than two parts: skipped; blank lines vanish; pieces are trimmed.
        {u"单独\r\n\r\n =b \r\nx = y\r\nc=", u"=", u"x", u"y", 1, false},
        // The first line with three parts: the replacements keep the separator.
        {u"a=b=c\r\nd=e", u"=", u"a\r\nd", u"b=c\r\ne", 2, true},
        {u"d=e\r\na=b=c", u"=", u"d\r\na", u"e\r\nb=c", 2, false},
        // A separator of two characters splits at either and joins with both.
        {u"a=b:c\r\nd:e", u"=:", u"a\r\nd", u"b=:c\r\ne", 2, true},
        // An empty separator or one no line holds: nothing.
        {u"a=b\r\nc=d", u"", u"", u"", 0, false},
        {u"a=b", u"这个分隔符比每一行都长", u"", u"", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.input) + " | " + ToUtf8(c.separator));
        const SplitWordLists s = SplitCombinedWordList(c.input, c.separator);
        // Compared as UTF-8 so that a failure prints readable text.
        EXPECT_EQ(ToUtf8(s.sourceWords), ToUtf8(c.sources));
        EXPECT_EQ(ToUtf8(s.replacementWords), ToUtf8(c.replacements));
        EXPECT_EQ(s.count, c.count);
        EXPECT_EQ(s.firstHadSeveral, c.several);
    }
}

TEST(WordListPageTest, MergeTable) {
    struct Case {
        const char16_t* sources;
        const char16_t* replacements;
        const char16_t* separator;
        const char16_t* merged;
        int32_t count;
    };
    // The source words decide how many lines come out. In the first case b and c have no partner
    // and end in a bare "=". In the second the blank lines go first, so a meets x, b meets y, and
    // the surplus z is dropped.
    const Case cases[] = {
        {u"a\r\nb\r\nc", u"x", u"=", u"a=x\r\nb=\r\nc=", 3},
        {u"a\r\n\r\nb", u"\r\nx\r\ny\r\nz", u":", u"a:x\r\nb:y", 2},
        {u"", u"x", u"=", u"", 0},
        {u"a", u"x", u"", u"ax", 1},
    };
    for (const Case& c : cases) {
        const MergedWordLists m = MergeWordLists(c.sources, c.replacements, c.separator);
        EXPECT_EQ(ToUtf8(m.merged), ToUtf8(c.merged));
        EXPECT_EQ(m.count, c.count);
    }
    // Split then merge gives the combined list back.
    const SplitWordLists s = SplitCombinedWordList(kSample, u"=");
    // Exact only because each sample line holds one "=" with text on both sides and no spaces to
    // trim.
    EXPECT_EQ(ToUtf8(MergeWordLists(s.sourceWords, s.replacementWords, u"=").merged), ToUtf8(kSample));
}

TEST(WordListPageTest, SplitAndMergeButtons) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    auto& page = f.Show<rg_CiTiHuanMianBanLei>(kWordListReplaceType);
    Answers answers;

    // The split input starts with the sample; the user's text replaces it.
    answers.typed = u"甲=乙=丙\r\n丁=戊";
    // One handler serves the split, merge and paste buttons and tells them apart by the button
    // passed in.
    page.SplitOrMergeWordLists(&page.拆分);
    // ASSERT, because the next lines index boxes[0] and must not run when no box was opened.
    ASSERT_EQ(answers.boxes.size(), 1u);
    EXPECT_EQ(ToUtf8(answers.boxes[0].content), ToUtf8(kSample));
    EXPECT_EQ(ToUtf8(answers.boxes[0].title), ToUtf8(u"输入要拆分的两组词，一行一个："));
    EXPECT_EQ(ToUtf8(page.原始词框.CodeEditGetText()), ToUtf8(u"甲\r\n丁"));
    EXPECT_EQ(ToUtf8(page.替换词框.CodeEditGetText()), ToUtf8(u"乙=丙\r\n戊"));
    // 甲=乙=丙 leaves 乙=丙 as the replacement side, so the combo has to name "=" as what divides those
    // words.
    EXPECT_EQ(ToUtf8(ComboText(page.子分隔符)), "=") << "a first line of three parts";
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(ToUtf8(answers.messages[0]), ToUtf8(u"已拆分2条！已显示在原始词和替换词。"));
    EXPECT_EQ(ToUtf8(answers.captions[0]), ToUtf8(u"信息:"));
    // The button's Name carries the last accepted split text, so it cannot be treated as a fixed
    // identifier.
    EXPECT_EQ(ToUtf8(page.拆分.Name), ToUtf8(answers.typed));

    // Cancelled: nothing changes.
    answers.result = 0;
    page.SplitOrMergeWordLists(&page.拆分);
    EXPECT_EQ(ToUtf8(page.原始词框.CodeEditGetText()), ToUtf8(u"甲\r\n丁"));
    EXPECT_EQ(answers.messages.size(), 1u);

    // No line with the separator: both boxes empty, a count of 0.
    answers.result = 1;
    answers.typed = u"没有分隔符";
    page.SplitOrMergeWordLists(&page.拆分);
    // A split that finds nothing still overwrites the boxes, which held 甲, 丁 and their
    // replacements until now, and still reports its count.
    EXPECT_EQ(page.原始词框.CodeEditGetText(), u"");
    EXPECT_EQ(page.替换词框.CodeEditGetText(), u"");
    EXPECT_EQ(ToUtf8(answers.messages.back()), ToUtf8(u"已拆分0条！已显示在原始词和替换词。"));

    page.原始词框.CodeEditSetText(u"a\r\nb\r\nc");
    page.替换词框.CodeEditSetText(u"x");
    page.数据分隔符.SelectIndex(1);
    page.SplitOrMergeWordLists(&page.合并);
    // Three split inputs, the cancelled one included, and the box with the merge result.
    ASSERT_EQ(answers.boxes.size(), 4u);
    EXPECT_EQ(ToUtf8(answers.boxes.back().content), ToUtf8(u"a:x\r\nb:\r\nc:"));
    EXPECT_EQ(ToUtf8(answers.boxes.back().prompt), ToUtf8(u"使用分隔符将原始词和替换词合并后的结果(3)："));
    EXPECT_EQ(answers.boxes.back().title, u"");
    EXPECT_FALSE(answers.boxes.back().inputMode);
}

TEST(WordListPageTest, PasteAndDrop) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    auto& page = f.Show<rg_CiTiHuanMianBanLei>(kWordListReplaceType);
    Text clip = u"剪贴板\r\n第二行";
    // The hook reads clip by reference on each paste, so assigning to clip below changes what the
    // next paste sees.
    ScopedPlatformHooks hooks([&](PlatformHooks& h) { h.readClipboard = [&](bool, const ClipboardProgress&, uint64_t) { return ClipboardContent::OfText(clip); }; });
    page.SplitOrMergeWordLists(&page.粘贴替换词);
    EXPECT_EQ(ToUtf8(page.替换词框.CodeEditGetText()), ToUtf8(clip));
    clip = u"甲\n乙\r丙";  // copied on Linux: the box's lines end in CR LF all the same
    page.SplitOrMergeWordLists(&page.粘贴原始词);
    EXPECT_EQ(page.原始词框.CodeEditGetText(), u"甲\r\n乙\r\n丙");
    clip.clear();
    page.SplitOrMergeWordLists(&page.粘贴原始词);
    EXPECT_EQ(page.原始词框.CodeEditGetText(), u"甲\r\n乙\r\n丙") << "an empty clipboard leaves the box as it was";
    EXPECT_EQ(ShownNoticeText(), u"剪贴板是空的，没有粘贴任何内容。");

    TextArray paths;
    paths.push_back(u"/tmp/词表一.txt");
    paths.push_back(u"/tmp/词表二.txt");
    // Fires the event directly in place of a real drop. Two paths arrive, but only the first goes
    // into the box, replacing the pasted text.
    page.替换词框.FilesDropped.Fire(page.替换词框, paths);
    EXPECT_EQ(ToUtf8(page.替换词框.CodeEditGetText()), ToUtf8(u"/tmp/词表一.txt"));
}

TEST(WordListPageTest, MegabyteListsAndALargeSplit) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    auto& page = f.Show<rg_CiTiHuanMianBanLei>(kWordListReplaceType);
    Text words, combined;
    for (int i = 0; i < 100000; ++i) {
        const Text n = IntToText(i);
        words += u"原始词" + n + u"\r\n";
        combined += u"词" + n + u"=替换" + n + u",备选" + n + u"\r\n";
    }
    // Each line has 3 characters, the digits and a line end: 500,000 units plus 488,890 digits
    // make 988,890, and doubling that for two-byte units gives 1,977,780 bytes.
    ASSERT_GT(words.size() * 2, 1'000'000u);
    rg_PaiBanGongNeng entry;
    entry.wordListReplaceSettings.原始词 = words;
    entry.wordListReplaceSettings.替换词 = combined;
    entry.wordListReplaceSettings.两词分隔符 = u"=";
    page.LoadEntry(entry);
    rg_PaiBanGongNeng back;
    page.ReadEntry(back);
    // EXPECT_TRUE on a comparison keeps a failure from printing megabytes of text. The trailing
    // line end must survive the round trip as well.
    EXPECT_TRUE(back.wordListReplaceSettings.原始词 == words);
    EXPECT_TRUE(back.wordListReplaceSettings.替换词 == combined);

    // A split of 100,000 lines through the page never pumps messages (nothing re-enters the page).
    int pumps = 0;
    ScopedPlatformHooks counting([&](PlatformHooks& h) { h.pumpMessages = [&] { ++pumps; }; });
    Answers answers;
    answers.typed = combined;
    page.SplitOrMergeWordLists(&page.拆分);
    // The combined text ends in a line end, and the blank remainder after it must not raise the
    // count to 100001.
    EXPECT_EQ(ToUtf8(answers.messages.back()), ToUtf8(u"已拆分100000条！已显示在原始词和替换词。"));
    EXPECT_EQ(pumps, 0);
    const Text sources = page.原始词框.CodeEditGetText();
    // Ten units are three words of two units and the two line ends between them.
    EXPECT_EQ(sources.substr(0, 10), u"词0\r\n词1\r\n词2");
}

TEST(WordListPageTest, PreviewThroughThePageEqualsTheIniSection) {
    ScopedDpiFactor dpi(1.0);
    TempFolder folder;
    PageFixture f;
    f.config.LoadFromFile(folder.Join("软件配置.ini"));
    auto& page = f.Show<rg_CiTiHuanMianBanLei>(kWordListReplaceType);
    rg_CiTiHuanGongNeng stored;
    stored.原始词 = u"苹果\r\n香蕉";
    stored.替换词 = u"梨子\r\n橘子";
    stored.子分隔符 = u"没有";
    stored.两词分隔符 = u":";
    const Text article = u"苹果和香蕉";
    // Words pair up by line: 苹果 becomes 梨子 and 香蕉 becomes 橘子, while 和 is in neither list and
    // stays.
    EXPECT_EQ(ToUtf8(ExpectSamePreviewBothWays(f, kWordListReplaceType, stored, article).throughPage),
              ToUtf8(u"梨子和橘子"));
    // The combo follows the stored 两词分隔符, which shows that the entry really went through the
    // page's controls.
    EXPECT_EQ(ToUtf8(ComboText(page.数据分隔符)), ":");
}

TEST(WordListPageTest, ReviewPictures) {
    // Makes no expectation of its own; it only draws the page at two scale factors.
    for (double factor : {1.0, 1.5}) SavePagePicture<rg_CiTiHuanMianBanLei>("word-list-page", factor);
}
