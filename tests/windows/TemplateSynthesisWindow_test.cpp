/*
 * Drives the template synthesis window through its controls and compares what its boxes then hold.
 * A TEST_F test gets an open window w and a fixture f that answers for the clipboard and the
 * message boxes. Keywords go into the group panels and a template into templateBox; RunSynthesis
 * then acts on the button passed to it, so the same call starts a run, inserts a tag or pastes.
 * ExistingPanel gives null for a group not yet shown, while GetGroupInputPanel makes its panel.
 * The last tests check the size estimate that lets a run start, asks first or refuses it.
 */
#include "windows/TemplateSynthesisWindow.h"

#include <Qsci/qsciscintillabase.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/core/LargeBuffer.h"  // ZT_SANITIZER_ALLOCATOR
#include "text/TextHelpers.h"
#include "ToolWindowFixture.h"

namespace {

// Gives the same reading at each call, so rows built from it can be compared as literal text. The
// milliseconds and the calendar fields describe different moments, which shows which of them a tag
// was filled from.
ClockReading FixedClock() {
    ClockReading c;
    c.unixMilliseconds = 1'700'000'000'123;
    c.year = 2026, c.month = 3, c.day = 5, c.hour = 7, c.minute = 8, c.second = 9;
    return c;
}

}  // namespace

using TemplateSynthesisWindow = ToolWindowTest<rg_GuanJianCiMoBanGeChengChuangKouLei>;

TEST_F(TemplateSynthesisWindow, ControlsAndTheFirstGroupsPanel) {
    EXPECT_TRUE(w.ControlGetText().starts_with(u"模板合成工具  -  [1]代表第1组关键词"));
    EXPECT_EQ(w.shortGroupCombo.ControlId(), 101);
    EXPECT_EQ(w.group8Button.GetCaption(), u"[8]");
    EXPECT_EQ(w.group1Button.ControlId(), 104);
    EXPECT_EQ(w.resultLabel.ControlId(), 118);
    EXPECT_EQ(w.templateBox.CodeEditGetText(), rg_GuanJianCiMoBanGeChengChuangKouLei::kTemplatePreset);
    EXPECT_EQ(w.shortGroupCombo.GetText(), u"循环");
    // Only the shown group's panel exists, with the panel's own presets.
    rg_GuanJianCiBianJiKuangShuRuLei* panel = w.ExistingPanel(0);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(w.ExistingPanel(1), nullptr);
    EXPECT_EQ(panel->captionLabel.GetCaption(), u"关键词第1组");
    EXPECT_EQ(panel->keywordBox.CodeEditGetText(), u"一行一个关键词\r\n或一行一个网址");
    EXPECT_EQ(panel->recombineCombo.GetText(), u"无");
    // The sample pattern is already in the box but cannot be edited while the choice is 无.
    EXPECT_FALSE(panel->recombineDataEdit.ControlIsEnabled());
    EXPECT_EQ(panel->recombineDataEdit.ControlGetText(), rg_GuanJianCiBianJiKuangShuRuLei::kPatternSample);
    // Switching groups makes the next panel on demand, at the same place.
    w.groupSwitcher.CellSelected.Fire(w.groupSwitcher, 4);
    ASSERT_NE(w.ExistingPanel(4), nullptr);
    EXPECT_EQ(w.ExistingPanel(4)->captionLabel.GetCaption(), u"关键词第5组");
    // Cells count from 0, so cell 4 is group 5.
    EXPECT_EQ(w.ExistingPanel(4)->ControlGetLeft(), panel->ControlGetLeft());
}

TEST_F(TemplateSynthesisWindow, SynthesisOfThePresetsAndShortGroups) {
    w.clock = FixedClock;
    w.RunSynthesis(w.startButton);
    const TextList rows = TextSplit(w.resultBox.CodeEditGetText(), u"\r\n");
    // The preset keyword text has two lines, hence two rows. Asserted, because rows[0] is read
    // next.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NE(rows[0].find(u"必应搜索：一行一个关键词</a>"), Text::npos);
    // The keyword's first two characters as percent-encoded UTF-8, three bytes each.
    EXPECT_NE(rows[0].find(u"q=%E4%B8%80%E8%A1%8C"), Text::npos) << ToUtf8(rows[0]);
    EXPECT_EQ(w.startButton.GetCaption(), u"开始合成");

    struct Case {
        int32_t mode;
        const char16_t* expected;
    };
    w.GetGroupInputPanel(0)->keywordBox.CodeEditSetText(u"甲\r\n乙\r\n丙");
    w.GetGroupInputPanel(1)->keywordBox.CodeEditSetText(u"一");
    w.templateBox.CodeEditSetText(u"[1]-[2]");
    // Group 1 has three keywords and group 2 only one. Mode 0 starts the short group again, so 一
    // stands in each row; mode 1 leaves its place empty once it has run out, as in "乙-".
    for (const Case& c : {Case{0, u"甲-一\r\n乙-一\r\n丙-一"}, Case{1, u"甲-一\r\n乙-\r\n丙-"}}) {
        w.shortGroupCombo.SelectIndex(c.mode);
        w.RunSynthesis(w.startButton);
        EXPECT_EQ(w.resultBox.CodeEditGetText(), c.expected) << c.mode;
    }
    // One keyword per row for all three forms; upper-case forms are no tags.
    w.GetGroupInputPanel(0)->keywordBox.CodeEditSetText(u"中 文");
    w.templateBox.CodeEditSetText(u"[1]|[1u]|[1a]|[1U]");
    w.RunSynthesis(w.startButton);
    // [1u] writes the UTF-8 bytes percent-encoded and [1a] the GBK bytes: 中 is E4 B8 AD in the one
    // and D6 D0 in the other. The space becomes %20 in both.
    EXPECT_EQ(w.resultBox.CodeEditGetText(), u"中 文|%E4%B8%AD%20%E6%96%87|%D6%D0%20%CE%C4|[1U]");
    // Recombination through a fixed pattern and clock.
    rg_GuanJianCiBianJiKuangShuRuLei& panel = *w.GetGroupInputPanel(0);
    panel.recombineCombo.SelectIndex(1);
    panel.recombineDataEdit.ControlSetText(u"[关键词]/[年]-[月]-[日]/[时间戳]");
    w.templateBox.CodeEditSetText(u"[1]");
    w.RunSynthesis(w.startButton);
    // The pattern turns the keyword into a path before the template takes it. Month and day have
    // no leading zero, and the time stamp is in milliseconds.
    EXPECT_EQ(w.resultBox.CodeEditGetText(), u"中 文/2026-3-5/1700000000123");
    // No group tag: no rows.
    w.templateBox.CodeEditSetText(u"没有标签 [0] [10]");
    w.RunSynthesis(w.startButton);
    // Groups run from 1 to 9, so [0] and [10] are plain text. The empty result also replaces the
    // rows of the run before.
    EXPECT_EQ(w.resultBox.CodeEditGetText(), u"");
}

TEST_F(TemplateSynthesisWindow, GroupButtonsInsertTagsAtTheCaret) {
    w.templateBox.CodeEditSetText(u"中文ab");
    // The editor counts UTF-8 bytes: "中文a" is 7.
    w.templateBox.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 7);
    w.RunSynthesis(w.group5Button);
    EXPECT_EQ(w.templateBox.CodeEditGetText(), u"中文a[5]b");
    // The caret moves behind the inserted tag: 7 + 3 bytes is 10, and the four bytes of [5u] below
    // bring it to 14.
    EXPECT_EQ(w.templateBox.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS), 10);
    w.InsertGroupTag(w.group5Button);
    EXPECT_EQ(w.templateBox.CodeEditGetText(), u"中文a[5][5u]b");
    EXPECT_EQ(w.templateBox.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS), 14);
    // A selection is replaced; right clicks on other buttons do nothing.
    w.templateBox.SendScintilla(QsciScintillaBase::SCI_SETSEL, 0, 6);
    w.RunSynthesis(w.group9Button);
    // Bytes 0 to 6 were 中文, two characters of three bytes each.
    EXPECT_EQ(w.templateBox.CodeEditGetText(), u"[9]a[5][5u]b");
    w.InsertGroupTag(w.pasteButton);
    w.InsertGroupTag(w.startButton);
    EXPECT_EQ(w.templateBox.CodeEditGetText(), u"[9]a[5][5u]b");
    // 粘贴 replaces the template, its lines ending in CR LF.
    f.clipboard = u"[1]\n[2]";
    w.RunSynthesis(w.pasteButton);
    EXPECT_EQ(w.templateBox.CodeEditGetText(), u"[1]\r\n[2]");
}

TEST_F(TemplateSynthesisWindow, StateSurvivesClosingAndTheSettingsFile) {
    w.groupSwitcher.SelectedIndex = 2;
    w.groupSwitcher.RelayoutAndSelect(nullptr, 0);
    w.groupSwitcher.CellSelected.Fire(w.groupSwitcher, 2);
    // Good only until the window closes, which removes the panels; the test must not use it after
    // that.
    rg_GuanJianCiBianJiKuangShuRuLei& edited = *w.ExistingPanel(2);
    edited.keywordBox.CodeEditSetText(u"丙一\r\n丙二");
    edited.recombineCombo.SelectIndex(1);
    edited.recombineDataEdit.ControlSetText(u"[关键词].html\r\n[关键词]/");
    // Two lines on purpose: the line break has to come back unchanged from the settings file.
    w.templateBox.CodeEditSetText(u"第一行[3]\r\n第二行[3u]");
    w.shortGroupCombo.SelectIndex(1);
    ToolWindowFixture::Close(w);
    EXPECT_EQ(w.ExistingPanel(2), nullptr);
    EXPECT_TRUE(f.SettingsFileWritten()) << "the close saves the texts with the settings file";

    // Through the settings file, as at the next start.
    ASSERT_TRUE(f.Config().SaveToFile());
    f.Config().LoadFromFile(f.folder.Join("软件配置.ini"));
    // A second window object, so that nothing it shows can be left over from the members of w.
    rg_GuanJianCiMoBanGeChengChuangKouLei next;
    ToolWindowFixture::Open(next);
    EXPECT_EQ(next.groupSwitcher.SelectedIndex, 2);
    EXPECT_EQ(next.templateBox.CodeEditGetText(), u"第一行[3]\r\n第二行[3u]");
    // The short group choice was 1 at the close; neither it nor the result is kept.
    EXPECT_EQ(next.shortGroupCombo.GetSelectedIndex(), 0);
    EXPECT_EQ(next.resultBox.CodeEditGetText(), u"");
    rg_GuanJianCiBianJiKuangShuRuLei* panel = next.ExistingPanel(2);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->keywordBox.CodeEditGetText(), u"丙一\r\n丙二");
    EXPECT_EQ(panel->recombineCombo.GetSelectedIndex(), 1);
    EXPECT_TRUE(panel->recombineDataEdit.ControlIsEnabled());
    EXPECT_EQ(panel->recombineDataEdit.ControlGetText(), u"[关键词].html\r\n[关键词]/");
    ToolWindowFixture::Close(next);

    // A stored group outside 1-9 shows the first group.
    f.Config().currentSection = u"关键词组";
    // Goes into the section named just above, so currentSection has to be set first.
    f.Config().WriteInt(u"Varnix选择夹关键词组", 42);
    ToolWindowFixture::Open(next);
    EXPECT_EQ(next.groupSwitcher.SelectedIndex, 0);
    EXPECT_NE(next.ExistingPanel(0), nullptr);
    ToolWindowFixture::Close(next);
}

TEST(KeywordInputPanel, LayoutButtonsAndTheRecombineRule) {
    // The panel is tested without its window, so the fixture is made by hand. It comes first and
    // therefore outlives the panel, whose paste button reads the clipboard through its hooks.
    ToolWindowFixture f;
    rg_GuanJianCiBianJiKuangShuRuLei panel;
    QWidget host;
    host.resize(400, 700);
    ASSERT_TRUE(panel.ControlCreate(&host, 0, 0, 295, 600, 0xFFFF));
    host.show();
    Settle();
    panel.OnResize();
    EXPECT_EQ(panel.keywordBox.ControlGetHeight(), 424);
    EXPECT_EQ(panel.recombineDataEdit.ControlGetTop(), 493);
    // These numbers belong to a panel of 295 x 600: the lower box ends at 493 + 106 = 599, just
    // inside it.
    EXPECT_EQ(panel.recombineDataEdit.ControlGetHeight(), 106);
    EXPECT_EQ(panel.pasteButton.ControlGetLeft() + panel.pasteButton.ControlGetWidth(), 295);
    // Picking an item applies the rule; setting the index by code does not.
    panel.recombineCombo.SelectIndex(1);
    EXPECT_TRUE(panel.recombineDataEdit.ControlIsEnabled());
    panel.recombineCombo.SelectIndex(0);
    panel.recombineCombo.FireSelectionChanged();
    EXPECT_FALSE(panel.recombineDataEdit.ControlIsEnabled());
    panel.recombineCombo.SelectIndex(1);
    panel.recombineCombo.FireSelectionChanged();
    EXPECT_TRUE(panel.recombineDataEdit.ControlIsEnabled());
    f.clipboard = u"一\n二\r三";  // pasted lines end in CR LF in the box
    panel.OnButtonClick(panel.pasteButton);
    EXPECT_EQ(panel.keywordBox.CodeEditGetText(), u"一\r\n二\r\n三");
    panel.OnButtonClick(panel.clearButton);
    EXPECT_EQ(panel.keywordBox.CodeEditGetText(), u"");
}

TEST_F(TemplateSynthesisWindow, HugeRunsAreAskedAboutOrRefused) {
    // A 600 KB template over 200,000 keywords: about 240 GB, refused before anything is reserved.
    Text keywords;
    // The text ends in a line break, which adds no keyword: the count stays 200,000.
    for (int i = 0; i < 200'000; ++i) keywords += u"词" + IntToText(i) + u"\r\n";
    w.GetGroupInputPanel(0)->keywordBox.CodeEditSetText(keywords);
    w.templateBox.CodeEditSetText(Text(300'000, u'模') + u"[1]");
    // A marker: it must still be there after a run that was refused or declined.
    w.resultBox.CodeEditSetText(u"旧结果");
    w.RunSynthesis(w.startButton);
    ASSERT_EQ(f.messages.size(), 1u);
    EXPECT_NE(f.messages[0].find(u"合成结果将有 200000 条"), Text::npos) << ToUtf8(f.messages[0]);
    EXPECT_NE(f.messages[0].find(u"无法合成"), Text::npos);
    EXPECT_EQ(w.resultBox.CodeEditGetText(), u"旧结果");
    EXPECT_EQ(w.startButton.GetCaption(), u"开始合成");
    // Above the asking limit (300 MB): asked, and declined (the boxes answer no), nothing written.
    w.templateBox.CodeEditSetText(Text(800, u'模') + u"[1]");
    // 800 characters in 200,000 rows are 160 million, 320 MB at two bytes each, before the
    // keywords are counted.
    w.RunSynthesis(w.startButton);
    ASSERT_EQ(f.messages.size(), 2u);
    EXPECT_NE(f.messages[1].find(u"是否继续"), Text::npos);
    EXPECT_EQ(w.resultBox.CodeEditGetText(), u"旧结果");
    // Below it: runs without a question.
    w.templateBox.CodeEditSetText(u"<[1]>");
    w.RunSynthesis(w.startButton);
    EXPECT_EQ(f.messages.size(), 2u);
    EXPECT_EQ(TextSplit(w.resultBox.CodeEditGetText(), u"\r\n").size(), 200'000u);
}

namespace {

// The process's resident memory now, and the most it held since the last ResetPeakMemory (kB).
int64_t ProcStatusKb(const char* field) {
    // Gives -1 when the file cannot be opened or has no such field. `field` includes the colon,
    // and atoll skips the blanks after it and stops before "kB".
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    int64_t value = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, std::strlen(field)) == 0) value = std::atoll(line + std::strlen(field));
    std::fclose(f);
    return value;
}
// On Linux, writing 5 to clear_refs sets the peak (VmHWM) back to the present resident size. The
// write is buffered, so an error may show only in fclose; both results count, and the file is
// closed either way.
bool ResetPeakMemory() {
    FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f) return false;
    const bool done = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && done;
}

}  // namespace

TEST_F(TemplateSynthesisWindow, TheQuestionsSizeIsTheRunsPeakMemoryWhichGoesBackOnClose) {
    // A 2,000-character template (half Chinese) over 15,000 keywords, shown in the result box: the
    // memory the run takes at its peak is within 1.1 times what the window estimates (either way),
    // and most of it goes back when the window closes.
#ifdef ZT_SANITIZER_ALLOCATOR
    GTEST_SKIP() << "the sanitizer's allocator and shadow memory make the process's memory another measure";
#endif
    // Tried here only to skip early; the reset that counts comes right before the run.
    if (!ResetPeakMemory()) GTEST_SKIP() << "the peak memory of the process cannot be reset here";
    Text keywords;
    for (int i = 0; i < 15'000; ++i) keywords += u"关键词" + IntToText(i) + u"\r\n";
    w.GetGroupInputPanel(0)->keywordBox.CodeEditSetText(keywords);
    Text templateText;
    for (int i = 0; i < 250; ++i) templateText += u"模板文字abcd";
    templateText += u"[1]|[1u]";
    w.templateBox.CodeEditSetText(templateText);
    // Measures the same input the window will gather: these keywords without recombination. The
    // group number is ignored because the template names group 1 alone.
    const CombinationSize size = SynthesisMemory(MeasureSynthesis(templateText, [&](int32_t) {
        return SynthesisGroupInput{keywords, 0, Text()};
    }));
    // Any other verdict would bring up a message box, which the fixture answers with no, and there
    // would be no run to measure.
    ASSERT_EQ(JudgeCombinationSize(size), CombinationVerdict::Run) << size.bytes;
    Settle();
    // The baseline is read after pending work is handled and before the peak is reset, so the
    // difference below is the run's own share.
    const int64_t before = ProcStatusKb("VmRSS:");
    ASSERT_TRUE(ResetPeakMemory());
    w.RunSynthesis(w.startButton);
    const int64_t peak = ProcStatusKb("VmHWM:") - before;
    EXPECT_TRUE(f.messages.empty());
    EXPECT_EQ(w.resultBox.SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT), 15'000);
    const double estimate = double(size.bytes) / 1024;
    // With an estimate of 100,000 kB the peak may lie between about 90,900 and 110,000 kB.
    EXPECT_LE(peak, estimate * 1.1) << "estimated " << estimate << " kB";
    EXPECT_GE(peak, estimate / 1.1) << "estimated " << estimate << " kB";
    w.CloseWindow();
    Settle();
    // At most a quarter of the estimate may remain, 25,000 kB in that example.
    EXPECT_LE(ProcStatusKb("VmRSS:") - before, estimate / 4) << "after the close; peak " << peak << " kB";
}
