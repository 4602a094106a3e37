#include "windows/LineFilterWindow.h"

#include <set>

#include "base/ui/ModalServices.h"
#include "base/ui/PasteText.h"
#include "text/ArticleLimit.h"
#include "text/TextHelpers.h"
#include "ToolWindowFixture.h"

namespace {

TextList Lines(const Text& text) {
    return text.empty() ? TextList() : TextSplit(text, u"\r\n");
}

// A left click on a custom-drawn button, as the mouse gives it: press, then release over it.
void Click(rg_VarnixAnNiu1& button) {
    button.OnClick(3);
    button.OnButtonUp(3);
}

}  // namespace

using LineFilterWindow = ToolWindowTest<rg_ZhengHangGuoLuChuangKouLei>;

TEST_F(LineFilterWindow, ControlsSamplesAndCaptions) {
    EXPECT_EQ(w.ControlGetText(), u"整行过滤助手");
    EXPECT_EQ(w.pasteSourceButton.ControlId(), 101);
    EXPECT_EQ(w.startButton.ControlId(), 109);
    EXPECT_EQ(w.modeFrameLabel.ControlId(), 119);
    EXPECT_EQ(w.startButton.GetCaption(), u"开始过滤");
    EXPECT_EQ(w.FilterMode(), 0);
    EXPECT_EQ(Lines(w.sourceBox.CodeEditGetText()).size(), 6u);
    EXPECT_EQ(Lines(w.keywordListBox.CodeEditGetText()).size(), 3u);
    // Modes 0 and 2 need no new list; mode 1 enables it.
    EXPECT_FALSE(w.newListBox.ControlIsEnabled());
    EXPECT_EQ(w.newListLabel.GetCaption(), u"新列表（无需设置）");
    w.replaceModeBox.OnClick(1);
    EXPECT_EQ(w.FilterMode(), 1);
    EXPECT_TRUE(w.newListBox.ControlIsEnabled());
    EXPECT_EQ(w.newListLabel.GetCaption(), u"新列表");
    w.extractModeBox.OnClick(1);
    EXPECT_EQ(w.FilterMode(), 2);
    EXPECT_FALSE(w.newListBox.ControlIsEnabled());
}

// The three 粘贴 buttons with a picture only on the clipboard (or nothing, or a text that could not
// be had) leave their boxes as they were, and a notice under the button says why.
TEST_F(LineFilterWindow, PasteButtonsWithoutTextLeaveTheirBoxes) {
    ClipboardContent picture;
    picture.kind = ClipboardContent::Kind::NoText;
    ClipboardContent failed;
    failed.kind = ClipboardContent::Kind::Unreadable;
    const struct {
        rg_VarnixAnNiu1* button;
        rg_VarnixHuoHuaBianJiKuang1* box;
    } pastes[] = {{&w.pasteSourceButton, &w.sourceBox},
                  {&w.pasteKeywordsButton, &w.keywordListBox},
                  {&w.pasteNewListButton, &w.newListBox}};
    for (const ClipboardContent& content : {picture, ClipboardContent(), failed}) {
        f.clipboardOther = content;
        for (const auto& p : pastes) {
            const Text before = p.box->CodeEditGetText();
            ASSERT_FALSE(before.empty());
            Click(*p.button);
            EXPECT_EQ(p.box->CodeEditGetText(), before);
            EXPECT_EQ(ShownNoticeText(), WhyNothingPasted(content, false));
        }
    }
}

// The tool window's boxes take no more than the preview boxes: a paste past the length an article
// may hold (lowered for the test) is refused with the preview boxes' message, the box unchanged.
TEST_F(LineFilterWindow, BoxesRefuseTextsLongerThanAnArticle) {
    struct LowLimit {
        LowLimit() { SetArticleUnitLimitForTests(10); }
        ~LowLimit() { SetArticleUnitLimitForTests(0); }
    } lowLimit;
    // The limit is set when the boxes are made.
    ToolWindowFixture::Close(w);
    ToolWindowFixture::Open(w);
    f.clipboard = Text(11, u'字');
    for (rg_VarnixHuoHuaBianJiKuang1* box : {&w.sourceBox, &w.keywordListBox, &w.newListBox}) {
        const Text before = box->CodeEditGetText();
        f.messages.clear();
        box->RunMenuCommand(rg_HuoHuaBianJiKuangYouJianCaiChanLei::kPasteAll);
        EXPECT_EQ(box->CodeEditGetText(), before);
        ASSERT_EQ(f.messages.size(), 1u);
        EXPECT_EQ(f.messages[0], u"文本太长（11 个字符），本程序一篇文章最多 10 个字符（UTF-16 编码单元），未放入文本框。");
    }
    f.clipboard = Text(10, u'字');
    f.messages.clear();
    Click(w.pasteSourceButton);
    EXPECT_EQ(w.sourceBox.CodeEditGetText(), Text(10, u'字'));
    EXPECT_TRUE(f.messages.empty());
}

TEST_F(LineFilterWindow, EachModeOverTheSamples) {
    const TextList source = Lines(w.sourceBox.CodeEditGetText());
    const TextList matching = {u"www.usa.gov", u"www.github.com", u"www.people.com.cn", u"www.baidu.com"};

    w.modeGroup.SelectIndex(0);
    w.OnButtonClick(w.startButton);
    EXPECT_EQ(w.resultBox.CodeEditGetText(), u"www.wikipedia.org\r\nwww.python.org\r\n");
    w.OnButtonClick(w.copyResultButton);
    EXPECT_EQ(f.clipboard, u"www.wikipedia.org\r\nwww.python.org\r\n");
    EXPECT_TRUE(w.ControlGetText().starts_with(u"过滤完成。用时 ")) << ToUtf8(w.ControlGetText());
    EXPECT_EQ(w.startButton.GetCaption(), u"开始过滤");

    w.modeGroup.SelectIndex(2);
    w.OnButtonClick(w.startButton);
    EXPECT_EQ(Lines(w.resultBox.CodeEditGetText()), matching);

    // Replace: the four matching lines become four different new lines, the others stay in place.
    w.modeGroup.SelectIndex(1);
    w.OnButtonClick(w.startButton);
    const TextList replaced = Lines(w.resultBox.CodeEditGetText());
    ASSERT_EQ(replaced.size(), source.size());
    std::set<Text> drawn;
    for (size_t i = 0; i < source.size(); ++i) {
        if (std::find(matching.begin(), matching.end(), source[i]) != matching.end()) {
            EXPECT_TRUE(replaced[i].starts_with(u"新的文本")) << ToUtf8(replaced[i]);
            drawn.insert(replaced[i]);
        } else {
            EXPECT_EQ(replaced[i], source[i]);
        }
    }
    EXPECT_EQ(drawn.size(), 4u);

    // An empty new list leaves empty lines; blank keyword lines change nothing.
    w.newListBox.CodeEditSetText(Text());
    w.keywordListBox.CodeEditSetText(u".gov\r\n\r\n");
    w.OnButtonClick(w.startButton);
    EXPECT_EQ(Lines(w.resultBox.CodeEditGetText())[0], u"");
    EXPECT_EQ(Lines(w.resultBox.CodeEditGetText()).size(), source.size());
}

// A result longer than a box holds (its UTF-8 bytes, lowered for the test) is not shown, nor is the
// last result, and the window says so.
TEST_F(LineFilterWindow, AResultPastWhatTheBoxHoldsIsNotShown) {
    struct FewBytes {
        FewBytes() { CodeEditBox::SetMostBytesForTests(100); }
        ~FewBytes() { CodeEditBox::SetMostBytesForTests(0); }
    } fewBytes;
    w.sourceBox.CodeEditSetText(u"甲甲\r\n乙\r\n丙丙");
    w.keywordListBox.CodeEditSetText(u"乙");
    w.newListBox.CodeEditSetText(Text(30, u'新'));  // 90 bytes in place of the line of 乙
    w.modeGroup.SelectIndex(1);
    w.resultBox.CodeEditSetText(u"旧结果");
    w.OnButtonClick(w.startButton);
    EXPECT_EQ(w.resultBox.CodeEditGetText(), u"");
    EXPECT_EQ(w.ControlGetText(), u"过滤完成，但结果太长（UTF-8 编码 106 字节），结果框最多容纳 100 字节，未显示。");
    EXPECT_EQ(w.startButton.GetCaption(), u"开始过滤");
}

TEST_F(LineFilterWindow, InputsSurviveClosingWithTheSettingsFile) {
    w.sourceBox.CodeEditSetText(u"甲\r\n乙");
    w.keywordListBox.CodeEditSetText(u"乙");
    w.newListBox.CodeEditSetText(u"丙");
    w.modeGroup.SelectIndex(1);
    w.resultBox.CodeEditSetText(u"不保存");
    ToolWindowFixture::Close(w);
    EXPECT_FALSE(w.HasWindow());
    EXPECT_EQ(f.Value(u"整行过滤", u"过滤模式"), u"1");
    EXPECT_TRUE(f.SettingsFileWritten()) << "the close saves the texts with the settings file";
    // Opening again builds a new window over the saved state.
    ToolWindowFixture::Open(w);
    EXPECT_EQ(w.sourceBox.CodeEditGetText(), u"甲\r\n乙");
    EXPECT_EQ(w.keywordListBox.CodeEditGetText(), u"乙");
    EXPECT_EQ(w.newListBox.CodeEditGetText(), u"丙");
    EXPECT_EQ(w.FilterMode(), 1);
    EXPECT_EQ(w.resultBox.CodeEditGetText(), u"");
    ToolWindowFixture::Close(w);

    // A stored mode outside the three leaves the first.
    f.Config().currentSection = u"整行过滤";
    f.Config().WriteInt(u"过滤模式", 7);
    ToolWindowFixture::Open(w);
    EXPECT_EQ(w.FilterMode(), 0);
}

TEST_F(LineFilterWindow, LongKeywordLinesAndALargeSource) {
    const Text longKeyword(100'000, u'字');
    Text source;
    for (int i = 0; i < 20'000; ++i) source += (i % 1000 == 0 ? longKeyword : u"第" + IntToText(i) + u"行") + u"\r\n";
    w.sourceBox.CodeEditSetText(source);
    w.keywordListBox.CodeEditSetText(longKeyword + u"\r\n第5行");
    w.modeGroup.SelectIndex(2);
    w.OnButtonClick(w.startButton);
    const TextList kept = Lines(w.resultBox.CodeEditGetText());
    ASSERT_EQ(kept.size(), 21u);  // 20 long lines and 第5行
    EXPECT_EQ(kept[1], u"第5行");
}

TEST_F(LineFilterWindow, PasteButtonsTakeTextWithLinuxLineBreaks) {
    // A licence text as a Linux system keeps it (lines end in LF), keywords copied from a Linux editor.
    const Text licence = u"GNU GENERAL PUBLIC LICENSE\n   Version 3, 29 June 2007\n\n"
                         u"Everyone is permitted to copy and distribute verbatim copies\n"
                         u"of this license document, but changing it is not allowed.\n\n"
                         u"The GNU General Public License is a free, copyleft license for\n"
                         u"software and other kinds of works.\n";
    f.clipboard = licence;
    Click(w.pasteSourceButton);
    f.clipboard = u"License\nsoftware\nGNU";
    Click(w.pasteKeywordsButton);
    EXPECT_EQ(w.sourceBox.CodeEditGetText(), u"GNU GENERAL PUBLIC LICENSE\r\n   Version 3, 29 June 2007\r\n\r\n"
                                             u"Everyone is permitted to copy and distribute verbatim copies\r\n"
                                             u"of this license document, but changing it is not allowed.\r\n\r\n"
                                             u"The GNU General Public License is a free, copyleft license for\r\n"
                                             u"software and other kinds of works.\r\n");
    EXPECT_EQ(Lines(w.keywordListBox.CodeEditGetText()), (TextList{u"License", u"software", u"GNU"}));
    w.modeGroup.SelectIndex(0);
    Click(w.startButton);
    EXPECT_EQ(w.resultBox.CodeEditGetText(), u"   Version 3, 29 June 2007\r\n\r\n"
                                             u"Everyone is permitted to copy and distribute verbatim copies\r\n"
                                             u"of this license document, but changing it is not allowed.\r\n\r\n");
    EXPECT_TRUE(w.ControlGetText().starts_with(u"过滤完成。")) << ToUtf8(w.ControlGetText());

    // The new list too: two lines pasted, two different lines drawn.
    w.replaceModeBox.OnClick(1);
    f.clipboard = u"甲\n乙";
    Click(w.pasteNewListButton);
    EXPECT_EQ(w.newListBox.CodeEditGetText(), u"甲\r\n乙");
    f.clipboard = u"License\rsoftware";
    Click(w.pasteKeywordsButton);
    Click(w.startButton);
    const TextList replaced = Lines(w.resultBox.CodeEditGetText());
    ASSERT_EQ(replaced.size(), 9u);
    EXPECT_EQ(replaced[0], u"GNU GENERAL PUBLIC LICENSE");  // keywords match in their letter case
    EXPECT_EQ((std::set<Text>{replaced[6], replaced[7]}), (std::set<Text>{u"甲", u"乙"}));
}

TEST_F(LineFilterWindow, ClosingDuringALongFilterStopsIt) {
    // The close asked for while the filter works ends the filter and then closes the window, the
    // result box untouched; the window opened again shows its own title, not the stop. Each mode
    // (they search alike, in one pass): many keywords under a first pair that every position of the
    // source holds, none found, so that a block of lines takes seconds to search.
    Text blankSource;
    for (int i = 0; i < 2'000; ++i) blankSource.append(100, u' ').append(u"\r\n");
    Text blankKeywords;
    for (int i = 0; i < 20'000; ++i) blankKeywords += u"  甲" + IntToText(i) + u"\r\n";
    for (int32_t mode : {0, 1, 2}) {
        const std::string at = "mode " + std::to_string(mode);
        if (!w.HasWindow()) w.OpenOrRaise();
        EXPECT_EQ(w.ControlGetText(), u"整行过滤助手") << at;
        w.sourceBox.CodeEditSetText(blankSource);
        w.keywordListBox.CodeEditSetText(blankKeywords);
        w.newListBox.CodeEditSetText(u"新行");
        w.modeGroup.SelectIndex(mode);
        w.resultBox.CodeEditSetText(u"旧结果");
        Later(0, [&] { w.CloseWindow(); });
        w.OnButtonClick(w.startButton);
        EXPECT_EQ(w.resultBox.CodeEditGetText(), u"旧结果") << at;
        EXPECT_EQ(w.ControlGetText(), u"过滤已停止。") << at;
        Settle();
        EXPECT_FALSE(w.HasWindow()) << at;
    }
}

// A saved source text of megabytes goes into its box once the window shows, slice by slice while
// messages are handled, the box saying how far it has come; the filter waits for it, with a notice.
// A close meanwhile leaves the saved text as it was.
TEST(LineFilterWindowSavedSource, ALargeOneFillsTheBoxOnceTheWindowShows) {
    ToolWindowFixture f;
    Text source;
    for (int i = 0; i < 100'000; ++i) source += u"第" + IntToText(i) + u"行 www.example.com\r\n";
    const auto save = [&] {
        f.Config().currentSection = u"整行过滤";
        ASSERT_TRUE(f.Config().WriteLongText(u"Varnix火花编辑框待处理文本", source));
    };
    const auto saved = [&] {
        f.Config().currentSection = u"整行过滤";
        return f.Config().ReadLongText(u"Varnix火花编辑框待处理文本", u"<none>");
    };
    save();
    rg_ZhengHangGuoLuChuangKouLei w;
    std::vector<Text> notes;
    bool shownFirst = false, closeMeanwhile = false;
    std::vector<Text> noticesMeanwhile;
    ScopedPlatformHooks pump([&](PlatformHooks& h) {
        h.pumpMessages = [&, real = h.pumpMessages] {
            if (notes.empty()) {
                shownFirst = w.Window() && w.Window()->isVisible() && w.SourceLoading();
                w.RunFilter();  // refused meanwhile
                EXPECT_EQ(w.resultBox.CodeEditGetText(), u"");
            }
            if (w.HasWindow()) notes.push_back(w.sourceBox.CodeEditBusyNote());
            if (closeMeanwhile && notes.size() == 2) w.CloseWindow();
            real();
        };
    });
    ToolWindowFixture::Open(w);
    while (w.SourceLoading()) QApplication::processEvents();
    EXPECT_TRUE(shownFirst);
    EXPECT_TRUE(w.sourceBox.CodeEditGetText() == source);
    EXPECT_FALSE(w.sourceBox.CodeEditHoldsInput());
    const std::set<Text> distinct(notes.begin(), notes.end());
    EXPECT_GE(distinct.size(), 2u);
    for (const Text& note : distinct) EXPECT_TRUE(TextStartsWith(note, u"正在载入上次的原文")) << ToUtf8(note);
    ToolWindowFixture::Close(w);
    EXPECT_TRUE(saved() == source);

    // Closed before the text is all in: the saved text stays whole.
    notes.clear();
    closeMeanwhile = true;
    ToolWindowFixture::Open(w);
    for (int i = 0; i < 100 && w.HasWindow(); ++i) Settle();
    EXPECT_FALSE(w.HasWindow());
    EXPECT_TRUE(saved() == source);
}
