#include "windows/KeywordCombinationWindow.h"

#include <algorithm>
#include <vector>

#include "support/SanitizerRounds.h"
#include "text/TextHelpers.h"
#include "ToolWindowFixture.h"

namespace {

TextList Rows(const Text& text) {
    TextList rows = TextSplit(text, u"\r\n");
    if (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
}

Text NumberedLines(const char16_t* prefix, int n) {
    Text t;
    for (int i = 0; i < n; ++i) t += prefix + IntToText(i) + u"\r\n";
    return t;
}

// 300 x 300 x 100 = 9,000,000 rows: more than a moment's work, below the hard limit; the user agrees.
void FillLargeGroups(rg_GuanJianCiZuGeChuangKouLei& w) {
    w.group1Box.CodeEditSetText(NumberedLines(u"甲", 300));
    w.group2Box.CodeEditSetText(NumberedLines(u"乙", 300));
    w.group3Box.CodeEditSetText(Text());
    w.group4Box.CodeEditSetText(NumberedLines(u"丙", 100));
    w.confirmLargeRun = [](const Text&) { return true; };
}

}  // namespace

using KeywordCombinationWindow = ToolWindowTest<rg_GuanJianCiZuGeChuangKouLei>;

TEST_F(KeywordCombinationWindow, PresetTraversalAndMerge) {
    EXPECT_EQ(w.ControlGetText(), u"关键词组合助手 - 任意组可以留空");
    EXPECT_EQ(w.startLabel.ControlId(), 101);
    EXPECT_EQ(w.traverseButton.ControlId(), 116);
    EXPECT_EQ(w.resultBox.ControlId(), 132);
    EXPECT_EQ(w.separatorCombo.GetText(), u"无");

    w.RunCombination(w.traverseButton, 0);
    const Text out = w.resultBox.CodeEditGetText();
    const TextList rows = Rows(out);
    ASSERT_EQ(rows.size(), 9200u);
    EXPECT_EQ(rows[0], u"河北科技有限责任公司");
    EXPECT_EQ(rows[1], u"河北科技股份有限公司");
    EXPECT_TRUE(out.ends_with(u"股份公司\r\n"));
    EXPECT_TRUE(w.ControlGetText().starts_with(u"组合完成。用时 "));
    EXPECT_TRUE(w.ControlGetText().ends_with(u"。组合了 9200 条")) << ToUtf8(w.ControlGetText());
    EXPECT_EQ(w.traverseButton.GetCaption(), u"开始遍历组合");

    // Merge with "-": no empty field and no doubled or trailing separator.
    w.separatorCombo.SelectIndex(1);
    w.RunCombination(w.mergeButton, 0);
    const TextList merged = Rows(w.resultBox.CodeEditGetText());
    ASSERT_EQ(merged.size(), 50u);
    EXPECT_EQ(merged[0], u"河北-科技-有限责任公司");
    EXPECT_EQ(merged[7], u"安徽-硬件-股份公司");
    EXPECT_EQ(merged[8], u"福建-机械");
    EXPECT_EQ(merged[23], u"教育培训");
    EXPECT_TRUE(w.ControlGetText().ends_with(u"。组合了 50 条"));
}

TEST_F(KeywordCombinationWindow, TypedSeparatorTrimAndEmptyGroups) {
    for (rg_VarnixHuoHuaBianJiKuang1* box : w.GroupBoxes()) box->CodeEditSetText(Text());
    // All five empty: nothing written, 0 rows.
    w.RunCombination(w.traverseButton, 0);
    EXPECT_EQ(w.resultBox.CodeEditGetText(), u"");
    EXPECT_TRUE(w.ControlGetText().ends_with(u"。组合了 0 条"));

    w.group1Box.CodeEditSetText(u" a \r\n\r\nb");
    w.group3Box.CodeEditSetText(u"  \r\n\u3000");  // blanks only: an empty group between two others
    w.group5Box.CodeEditSetText(u"x\ny\rz");
    w.separatorCombo.EditPart.ControlSetText(u"<->");
    w.RunCombination(w.traverseButton, 0);
    EXPECT_EQ(Rows(w.resultBox.CodeEditGetText()),
              (TextList{u" a <->x", u" a <->y", u" a <->z", u"b<->x", u"b<->y", u"b<->z"}));
    w.trimBox.OnClick(1);
    EXPECT_EQ(w.trimBox.Checked, 1);
    w.RunCombination(w.traverseButton, 0);
    EXPECT_EQ(Rows(w.resultBox.CodeEditGetText())[0], u"a<->x");
}

TEST_F(KeywordCombinationWindow, DedupeAndShuffleTheResult) {
    w.resultBox.CodeEditSetText(u"b\r\na\r\nb\r\n\r\nc\r\na\r\n");
    w.RunCombination(w.dedupeButton, 0);
    EXPECT_EQ(w.resultBox.CodeEditGetText(), u"b\r\na\r\nc");
    EXPECT_TRUE(w.ControlGetText().ends_with(u"。去重后还有 3 条")) << ToUtf8(w.ControlGetText());
    EXPECT_EQ(w.dedupeButton.GetCaption(), u"去重");

    w.resultBox.CodeEditSetText(NumberedLines(u"行", 500));
    w.RunCombination(w.shuffleButton, 0);
    TextList shuffled = Rows(w.resultBox.CodeEditGetText());
    TextList original = Rows(NumberedLines(u"行", 500));
    EXPECT_NE(shuffled, original);
    std::sort(shuffled.begin(), shuffled.end());
    std::sort(original.begin(), original.end());
    EXPECT_EQ(shuffled, original);
    EXPECT_TRUE(w.ControlGetText().starts_with(u"打乱完成。"));
    EXPECT_FALSE(w.resultBox.CodeEditGetText().ends_with(u"\r\n"));

    w.RunCombination(w.copyResultButton, 0);
    EXPECT_EQ(f.clipboard, w.resultBox.CodeEditGetText());
    EXPECT_EQ(w.copyResultButton.GetCaption(), u"复制");
    // Pasted lines end in CR LF in the box, whatever ended them on the clipboard.
    f.clipboard = u"贴\n上\r下";
    w.RunCombination(w.pasteGroup3Button, 0);
    EXPECT_EQ(w.group3Box.CodeEditGetText(), u"贴\r\n上\r\n下");
    f.clipboard = u"甲\n乙";
    w.RunCombination(w.pasteResultButton, 0);
    EXPECT_EQ(w.resultBox.CodeEditGetText(), u"甲\r\n乙");
    w.RunCombination(w.clearGroup3Button, 0);
    EXPECT_EQ(w.group3Box.CodeEditGetText(), u"");
}

TEST_F(KeywordCombinationWindow, ASecondClickStopsALongTraversal) {
    FillLargeGroups(w);
    bool asked = false;
    w.confirmLargeRun = [&](const Text& question) {
        asked = true;
        EXPECT_NE(question.find(u"9000000"), Text::npos) << ToUtf8(question);
        return true;
    };
    QElapsedTimer sinceStop;
    Later(100, [&] {
        EXPECT_TRUE(w.IsRunning());
        EXPECT_NE(w.traverseButton.GetCaption(), u"开始遍历组合");
        sinceStop.start();
        w.RunCombination(w.traverseButton, 0);
    });
    w.RunCombination(w.traverseButton, 0);
    const long long shownMs = sinceStop.elapsed();  // the run stopped and its rows are in the result box
    EXPECT_TRUE(asked);
    const TextList rows = Rows(w.resultBox.CodeEditGetText());
    EXPECT_GT(rows.size(), 0u);
    EXPECT_LT(rows.size(), 9'000'000u);
    // The caption says that the run stopped, with the rows made and the rows a whole run gives.
    EXPECT_TRUE(w.ControlGetText().starts_with(u"组合已停止。用时 ")) << ToUtf8(w.ControlGetText());
    EXPECT_TRUE(w.ControlGetText().ends_with(u"。停止前组合了 " + IntToText(int64_t(rows.size())) + u" 条（共 9000000 条）"))
        << ToUtf8(w.ControlGetText());
    EXPECT_EQ(w.traverseButton.GetCaption(), u"开始遍历组合");
    std::printf("stop: the rows so far were shown %lld ms after the click, %zu rows\n", shownMs, rows.size());
}

// A result of many slices goes into the result box while messages are handled, with its progress on
// the button; it reads back exactly. A click during that stops the showing after whole rows, and the
// caption says how many rows the box holds; a close then still closes.
TEST_F(KeywordCombinationWindow, TheResultGoesInWhileTheWindowResponds) {
    // 3,000,000 rows; under the sanitizers, which make each row many times slower, 1,000,000 (still
    // more than 40 slices).
    const int firstGroup = kSanitizerRoundDivisor > 1 ? 100 : 300;
    const int64_t rowCount = int64_t(firstGroup) * 100 * 100;
    w.group1Box.CodeEditSetText(NumberedLines(u"甲", firstGroup));
    w.group2Box.CodeEditSetText(Text());
    w.group3Box.CodeEditSetText(NumberedLines(u"乙", 100));
    w.group4Box.CodeEditSetText(NumberedLines(u"丙", 100));
    w.separatorCombo.EditPart.ControlSetText(u"-");
    // Each group's words with their separator made once, not once per row.
    std::vector<Text> first, second, third;
    for (int i = 0; i < firstGroup; ++i) first.push_back(u"甲" + IntToText(i) + u"-乙");
    for (int i = 0; i < 100; ++i) second.push_back(IntToText(i) + u"-丙");
    for (int i = 0; i < 100; ++i) third.push_back(IntToText(i) + u"\r\n");
    Text expected;
    expected.reserve(size_t(rowCount) * 16);
    for (const Text& a : first)
        for (const Text& b : second)
            for (const Text& c : third) expected.append(a).append(b).append(c);
    ASSERT_GT(expected.size(), 40 * CodeEditBox::kSliceUnits);

    // Seen while showing: the progress caption, and other clicks on the result box wait.
    std::vector<Text> captions;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        const Text caption = w.traverseButton.GetCaption();
        if (!caption.starts_with(u"正在显示")) return;
        if (captions.empty()) {
            w.RunCombination(w.dedupeButton, 0);
            EXPECT_FALSE(w.ControlGetText().starts_with(u"去重完成")) << ToUtf8(w.ControlGetText());
        }
        captions.push_back(caption);
    });
    watcher.start(1);
    w.RunCombination(w.traverseButton, 0);
    watcher.stop();
    EXPECT_FALSE(captions.empty());
    EXPECT_TRUE(w.resultBox.CodeEditGetText() == expected);
    EXPECT_TRUE(w.ControlGetText().ends_with(u"。组合了 " + IntToText(rowCount) + u" 条")) << ToUtf8(w.ControlGetText());

    // A click on the button while the rows go in stops the showing after whole rows.
    bool clicked = false;
    QTimer stopper;
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        if (clicked || !w.traverseButton.GetCaption().starts_with(u"正在显示")) return;
        clicked = true;
        w.RunCombination(w.traverseButton, 0);
    });
    stopper.start(1);
    w.RunCombination(w.traverseButton, 0);
    stopper.stop();
    ASSERT_TRUE(clicked);
    const Text shown = w.resultBox.CodeEditGetText();
    EXPECT_LT(shown.size(), expected.size());
    EXPECT_TRUE(shown.ends_with(u"\r\n"));
    EXPECT_TRUE(expected.starts_with(shown));
    EXPECT_TRUE(w.ControlGetText().ends_with(u"。组合了 " + IntToText(rowCount) + u" 条；显示已停止，结果框中只有前 " +
                                             IntToText(int64_t(Rows(shown).size())) + u" 条"))
        << ToUtf8(w.ControlGetText());
    EXPECT_EQ(w.traverseButton.GetCaption(), u"开始遍历组合");
    EXPECT_FALSE(w.resultBox.CodeEditIsReadOnly());

    // A close while the rows go in: the showing ends and the window goes.
    clicked = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (clicked || !w.traverseButton.GetCaption().starts_with(u"正在显示")) return;
        clicked = true;
        w.CloseWindow();
    });
    closer.start(1);
    w.RunCombination(w.traverseButton, 0);
    closer.stop();
    EXPECT_TRUE(clicked);
    Settle();
    EXPECT_FALSE(w.HasWindow());
    EXPECT_FALSE(w.IsRunning());
}

TEST_F(KeywordCombinationWindow, ClosingDuringARunClosesAfterItStopped) {
    FillLargeGroups(w);
    bool closedAtOnce = true;
    Later(100, [&] {
        w.CloseWindow();
        closedAtOnce = !w.HasWindow();
    });
    w.RunCombination(w.traverseButton, 0);
    EXPECT_FALSE(closedAtOnce);
    Settle();
    EXPECT_FALSE(w.HasWindow());
    EXPECT_FALSE(w.IsRunning());
    // What the user typed was saved as the window went.
    rg_GuanJianCiZuGeChuangKouLei again;
    ToolWindowFixture::Open(again);
    EXPECT_EQ(again.group1Box.CodeEditGetText(), NumberedLines(u"甲", 300));
    ToolWindowFixture::Close(again);
}

TEST_F(KeywordCombinationWindow, HugeRunsAreAskedAboutOrRefused) {
    // Five groups of 200: 3.2e11 rows, refused before anything is written.
    for (rg_VarnixHuoHuaBianJiKuang1* box : w.GroupBoxes()) box->CodeEditSetText(NumberedLines(u"词", 200));
    w.resultBox.CodeEditSetText(u"旧结果");
    w.RunCombination(w.traverseButton, 0);
    ASSERT_EQ(f.messages.size(), 1u);
    EXPECT_NE(f.messages[0].find(u"无法组合"), Text::npos);
    EXPECT_EQ(w.resultBox.CodeEditGetText(), u"旧结果");
    EXPECT_EQ(w.traverseButton.GetCaption(), u"开始遍历组合");
    // Groups of megabytes: a merge of two 1 MB groups stays below the limits and runs.
    const Text big = NumberedLines(u"很长的关键词", 60'000);
    w.group1Box.CodeEditSetText(big);
    w.group2Box.CodeEditSetText(big);
    for (rg_VarnixHuoHuaBianJiKuang1* box : {&w.group3Box, &w.group4Box, &w.group5Box}) box->CodeEditSetText(Text());
    w.RunCombination(w.mergeButton, 0);
    EXPECT_EQ(Rows(w.resultBox.CodeEditGetText()).size(), 60'000u);
    // A traversal above the asking limit that the user declines writes nothing (the message box
    // answers no).
    w.group2Box.CodeEditSetText(NumberedLines(u"乙", 100));
    w.resultBox.CodeEditSetText(u"旧结果");
    w.RunCombination(w.traverseButton, 0);
    EXPECT_EQ(f.messages.size(), 2u);
    EXPECT_EQ(w.resultBox.CodeEditGetText(), u"旧结果");
}

TEST_F(KeywordCombinationWindow, GroupsAndOptionsSurviveClosing) {
    w.group3Box.CodeEditSetText(u"丁\r\n戊");
    w.withinRandomBox.OnClick(1);
    w.acrossRandomBox.OnClick(1);
    w.separatorCombo.EditPart.ControlSetText(u"~~");
    w.resultBox.CodeEditSetText(u"结果");
    ToolWindowFixture::Close(w);
    EXPECT_EQ(f.Value(u"关键词组合", u"Varnix选中框竖向随机"), f.Value(u"关键词组合", u"Varnix选中框横向随机"));
    EXPECT_EQ(f.Value(u"关键词组合", u"组合框横向间隔符.内容"), u"~~");
    EXPECT_TRUE(f.SettingsFileWritten()) << "the close saves the texts with the settings file";
    ToolWindowFixture::Open(w);
    EXPECT_EQ(w.group3Box.CodeEditGetText(), u"丁\r\n戊");
    EXPECT_EQ(w.group1Box.CodeEditGetText(), rg_GuanJianCiZuGeChuangKouLei::kGroup1Preset);
    EXPECT_EQ(w.withinRandomBox.Checked, 1);
    EXPECT_EQ(w.acrossRandomBox.Checked, 1);
    EXPECT_EQ(w.trimBox.Checked, 0);
    EXPECT_EQ(w.separatorCombo.GetText(), u"~~");
    EXPECT_EQ(w.resultBox.CodeEditGetText(), u"");
    // Random orders still give the complete product.
    w.RunCombination(w.traverseButton, 0);
    TextList rows = Rows(w.resultBox.CodeEditGetText());
    EXPECT_EQ(rows.size(), 23u * 50u * 2u * 8u);
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(std::unique(rows.begin(), rows.end()), rows.end());
}
