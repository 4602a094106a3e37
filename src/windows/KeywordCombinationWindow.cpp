/*
 * Clicks on the buttons and check boxes all arrive in RunCombination, which tells them apart by
 * the sender's address. A combination run copies the groups and options, measures the result
 * before building it, collects the rows in one text and then hands that text to the result box in
 * slices. Messages are handled in the middle of a run, so a handler can be entered again while
 * another is still at work. The button captions, stopRequest, handingOver_ and the BeginRun/EndRun
 * pair keep such clicks from disturbing the run.
 */
#include "windows/KeywordCombinationWindow.h"

#include <QApplication>
#include <algorithm>

#include "base/core/MessageBox.h"
#include "base/core/MessagePump.h"
#include "functions/KeywordTools.h"
#include "functions/TextOps.h"
#include "services/Clocks.h"
#include "windows/ControlStateConfig.h"

namespace {

// Names the configuration section in SaveOrLoadState, so a changed value no longer finds the
// groups and options stored under the old one.
constexpr char16_t kSection[] = u"关键词组合";
// These captions double as state: a handler compares the button's caption with the idle one here
// to learn whether its work is already going on. Each path that changes a caption therefore has to
// put the same constant back.
constexpr char16_t kTraverseCaption[] = u"开始遍历组合";
constexpr char16_t kMergeCaption[] = u"开始合并组合";
constexpr char16_t kBusyCaption[] = u"正在组合中..";
constexpr char16_t kShuffleCaption[] = u"打乱";
constexpr char16_t kDedupeCaption[] = u"去重";
constexpr char16_t kCopyCaption[] = u"复制";
constexpr int32_t kLabelColour = 0xE03058;
constexpr int32_t kClearTheme = 0xFF0090;
constexpr int32_t kPasteTheme = 0x4F4F;
// The columns are 224 apart, the last one 225. With boxes 213 wide this leaves gaps of 11, and 12
// before the fifth.
constexpr int32_t kColumnLeft[5] = {9, 233, 457, 681, 906};
constexpr int64_t kCaptionEvery = 10'000;
constexpr int64_t kCaptionIntervalMs = 100;
// While the result is being shown, messages are handled at most about 20 times a second, however
// short the slices are.
constexpr int64_t kPumpIntervalMs = 50;

}  // namespace

// With the three presets and the two other groups empty, a traversal gives 23 x 50 x 8 = 9,200
// rows, just under one step of kCaptionEvery.
const char16_t rg_GuanJianCiZuGeChuangKouLei::kGroup1Preset[] =
    u"河北\r\n山西\r\n辽宁\r\n吉林\r\n黑龙江\r\n江苏\r\n浙江\r\n安徽\r\n福建\r\n江西\r\n山东\r\n河南\r\n湖北\r\n湖南\r\n"
    u"广东\r\n广西\r\n海南\r\n台湾\r\n四川\r\n贵州\r\n云南\r\n陕西\r\n甘肃";
const char16_t rg_GuanJianCiZuGeChuangKouLei::kGroup2Preset[] =
    u"科技\r\n信息技术\r\n互联网\r\n电子\r\n通信\r\n软件开发\r\n网络安全\r\n硬件\r\n机械\r\n自动化\r\n智能科技\r\n"
    u"生物科技\r\n医疗器械\r\n医药\r\n制药\r\n环保\r\n新能源\r\n金融\r\n投资\r\n证券\r\n保险\r\n咨询\r\n顾问\r\n"
    u"教育培训\r\n文化传媒\r\n广告\r\n设计\r\n建筑工程\r\n房地产\r\n物业管理\r\n酒店管理\r\n餐饮\r\n食品\r\n零售\r\n"
    u"批发\r\n电子商务\r\n物流\r\n供应链管理\r\n法律服务\r\n会计审计\r\n人力资源\r\n市场营销\r\n国际贸易\r\n制造业\r\n"
    u"加工\r\n包装\r\n纺织\r\n服装\r\n家具\r\n玩具";
const char16_t rg_GuanJianCiZuGeChuangKouLei::kGroup4Preset[] =
    u"有限责任公司\r\n股份有限公司\r\n集团公司\r\n控股公司\r\n独资公司\r\n合伙企业\r\n有限公司\r\n股份公司";

rg_GuanJianCiZuGeChuangKouLei::rg_GuanJianCiZuGeChuangKouLei() {
    ControlSetText(u"关键词组合助手 - 任意组可以留空");
    // Any answer but IDYES counts as a no. Both callbacks capture this, so a copy of them must not
    // outlive the window.
    confirmLargeRun = [this](const Text& question) {
        return ControlMessageBox(question, MB_YESNO | MB_ICONQUESTION, u"关键词组合") == IDYES;
    };
    reportRefusal = [this](const Text& message) { ControlMessageBox(message, MB_OK | MB_ICONWARNING, u"关键词组合"); };
}

// The handlers capture this. The destructor body runs before any member is destroyed, so they are
// cut off while all the controls still exist.
rg_GuanJianCiZuGeChuangKouLei::~rg_GuanJianCiZuGeChuangKouLei() {
    events_.Detach();
}

// This array and the two below must keep the same order: index i ties a box to its clear and paste
// buttons, and for the boxes also to the stored key number i + 1.
std::array<rg_VarnixHuoHuaBianJiKuang1*, 5> rg_GuanJianCiZuGeChuangKouLei::GroupBoxes() {
    return {&group1Box, &group2Box, &group3Box, &group4Box, &group5Box};
}

std::array<rg_VarnixAnNiu1*, 5> rg_GuanJianCiZuGeChuangKouLei::ClearButtons() {
    return {&clearGroup1Button, &clearGroup2Button, &clearGroup3Button, &clearGroup4Button, &clearGroup5Button};
}

std::array<rg_VarnixAnNiu1*, 5> rg_GuanJianCiZuGeChuangKouLei::PasteButtons() {
    return {&pasteGroup1Button, &pasteGroup2Button, &pasteGroup3Button, &pasteGroup4Button, &pasteGroup5Button};
}

void rg_GuanJianCiZuGeChuangKouLei::BindEvents() {
    BindCloseRequest();
    // Restoring has to wait for Created, because BindEvents runs at the top of BuildControls, when
    // none of the children has been made yet.
    Created.Bind(events_, [this](LayoutContainer&) {
        SaveOrLoadState(0, 0);
        SayTextsSetAside(kSection);
        return 0;
    });
    // The state was saved by the close (the window's own, or the main window's), or given up with it.
    auto handler = [this](rg_VarnixAnNiu1& sender) { return RunCombination(sender, 0); };
    // One handler serves every button, always with merge mode 0. Merging is chosen by the sender
    // being mergeButton, not by that argument.
    for (rg_VarnixAnNiu1* b : ClearButtons()) b->ConnectClicked(events_, handler);
    for (rg_VarnixAnNiu1* b : PasteButtons()) b->ConnectClicked(events_, handler);
    for (rg_VarnixAnNiu1* b : {&mergeButton, &traverseButton, &shuffleButton, &dedupeButton, &pasteResultButton,
                               &copyResultButton})
        b->ConnectClicked(events_, handler);
    // RunCombination has no branch for the check boxes, so a click on them falls through it. Their
    // Checked values are read when a run starts.
    for (rg_VarnixAnNiu1* b : {static_cast<rg_VarnixAnNiu1*>(&acrossRandomBox),
                               static_cast<rg_VarnixAnNiu1*>(&withinRandomBox), static_cast<rg_VarnixAnNiu1*>(&trimBox)})
        b->ConnectClicked(events_, handler);
}

// Binds the events first, then makes the children in the order in which the header numbers them.
// The texts and selections set here are the defaults that a restored state replaces.
void rg_GuanJianCiZuGeChuangKouLei::BuildControls() {
    BindEvents();
    auto small = [&](rg_VarnixAnNiu1& b, const char16_t* caption, int32_t theme, int32_t x, int32_t y) {
        SetUpToolButton(b, caption, theme, 0);
        b.PictureWidth = b.PictureHeight = 17;
        CreateChild(b, x, y, 53, 23);
    };
    auto large = [&](rg_VarnixAnNiu1& b, const char16_t* caption, int32_t icon, int32_t x, int32_t y, int32_t w) {
        SetUpToolButton(b, caption, -1, icon, kToolFont16);
        CreateChild(b, x, y, w, 48);
        RenderToolButtonIcon(b);
    };
    auto label = [&](rg_VarnixBiaoQian13& l, const char16_t* caption, int32_t x, int32_t y, int32_t w) {
        SetUpToolLabel(l, caption, kLabelColour);
        CreateChild(l, x, y, w, 27);
    };
    // A null preset leaves the box empty. The length limit is attached before the box gets any
    // text, so it is already in place for the preset and for a restored text.
    auto box = [&](rg_VarnixHuoHuaBianJiKuang1& b, int32_t group, const char16_t* preset) {
        b.ControlSetFont(kToolFont11);
        LimitToArticleLength(b, events_);
        CreateChild(b, kColumnLeft[group], group < 2 ? 41 : 39, 213, 217);
        if (preset) b.CodeEditSetText(preset);
    };
    auto check = [&](rg_VarnixXuanZhongKuang1& c, const char16_t* caption, const char16_t* tip, int32_t x) {
        c.SetCaption(caption);
        c.SetToolTip(tip);
        c.SetFontText(kToolFont11);
        CreateChild(c, x, 269, 100, 30);
    };
    // Both buttons are 53 wide and hang from the right edge of their column. For group 0, clear
    // starts at 9 + 213 - 105 = 117 and paste at 169, so they overlap by one pixel and paste ends
    // at 222, where the box ends.
    auto clearX = [](int32_t group) { return kColumnLeft[group] + 213 - 105; };
    auto pasteX = [](int32_t group) { return kColumnLeft[group] + 213 - 53; };

    label(startLabel, u"开始组合", 9, 270, 100);
    small(clearGroup1Button, u"清空", kClearTheme, clearX(0), 9);
    large(mergeButton, kMergeCaption, 501, 595, 306, 389);
    separatorCombo.SetTitle(u"横向间隔符");
    // Being editable, the combo can hold a separator that is not in the list. This is why
    // SaveOrLoadState keeps its text and not its index.
    separatorCombo.Style = rg_VarnixZuGeKuang1::kStyleEditable;
    separatorCombo.SetListText(u"无\r\n-\r\n_\r\n,\r\n;\r\n.\r\n，");
    separatorCombo.SetFontText(kToolFont11);
    CreateChild(separatorCombo, 446, 269, 539, 30);
    separatorCombo.SelectIndex(0);
    check(acrossRandomBox, u"横向随机", u"不选则按顺序。横向就是不同关键词组之间", 330);
    check(withinRandomBox, u"竖向随机", u"不选则按顺序。竖向是同组关键词内部之间", 222);
    check(trimBox, u"首尾删空", u"是否删除关键词的首尾空白字符", 114);
    small(pasteGroup4Button, u"粘贴", kPasteTheme, pasteX(3), 9);
    small(pasteGroup2Button, u"粘贴", kPasteTheme, pasteX(1), 9);
    small(pasteGroup1Button, u"粘贴", kPasteTheme, pasteX(0), 9);
    box(group1Box, 0, kGroup1Preset);
    box(group2Box, 1, kGroup2Preset);
    box(group3Box, 2, nullptr);
    box(group4Box, 3, kGroup4Preset);
    small(pasteGroup3Button, u"粘贴", kPasteTheme, pasteX(2), 9);
    large(traverseButton, kTraverseCaption, 502, 9, 306, 575);
    large(shuffleButton, kShuffleCaption, 503, 995, 407, 123);
    large(dedupeButton, kDedupeCaption, 504, 995, 361, 123);
    large(pasteResultButton, u"粘贴", 505, 995, 495, 123);
    large(copyResultButton, kCopyCaption, 506, 995, 541, 123);
    label(group1Label, u"关键词组1", kColumnLeft[0], 7, 106);
    small(clearGroup2Button, u"清空", kClearTheme, clearX(1), 9);
    small(clearGroup3Button, u"清空", kClearTheme, clearX(2), 9);
    small(clearGroup4Button, u"清空", kClearTheme, clearX(3), 9);
    label(group2Label, u"关键词组2", kColumnLeft[1], 7, 106);
    label(group3Label, u"关键词组3", kColumnLeft[2], 7, 106);
    label(group4Label, u"关键词组4", kColumnLeft[3], 7, 106);
    small(pasteGroup5Button, u"粘贴", kPasteTheme, pasteX(4), 9);
    box(group5Box, 4, nullptr);
    small(clearGroup5Button, u"清空", kClearTheme, clearX(4), 9);
    label(group5Label, u"关键词组5", kColumnLeft[4], 7, 106);
    resultBox.ControlSetFont(kToolFont11);
    LimitToArticleLength(resultBox, events_);
    CreateChild(resultBox, 9, 362, 975, 228);
}

// Works in both directions with the same calls: save 1 stores the controls' states, 0 restores
// them. Since both directions build the keys here, they cannot drift apart.
void rg_GuanJianCiZuGeChuangKouLei::SaveOrLoadState(int32_t save, int32_t noFileWrite) {
    rg_VarnixMFCZuJianPeiZhiLei& config = ControlStateConfiguration();
    // The configuration object is shared by the whole program, so its section and direction may be
    // left from another window and must be set before the first control is handled.
    config.currentSection = kSection;
    config.saveMode = save;
    const std::array<rg_VarnixHuoHuaBianJiKuang1*, 5> boxes = GroupBoxes();
    // The key carries the group number, counted from 1: the first box is stored under
    // "Varnix火花编辑框关键词组1". Reordering GroupBoxes would load texts into the wrong groups.
    for (size_t i = 0; i < boxes.size(); ++i)
        config.SaveOrLoadCodeEditBox(*boxes[i], u"关键词组" + IntToText(int64_t(i + 1)), true);
    // An empty key makes the caption part of the key, here "Varnix选中框竖向随机". A changed caption in
    // BuildControls would thus lose the user's stored choice.
    config.SaveOrLoadCheckBox(withinRandomBox, Text());
    config.SaveOrLoadCheckBox(trimBox, Text());
    config.SaveOrLoadCheckBox(acrossRandomBox, Text());
    config.SaveOrLoadComboBox(separatorCombo, Text(), 1);
    // With noFileWrite set, the values stay in the configuration object and writing the file is
    // left to the caller.
    if (save == 1 && noFileWrite == 0) static_cast<void>(config.SaveToFile());
}

// Handles every click, including those that arrive from the message handling inside a run. The
// traverse button is not held back during the hand-over, because a second click on it is the stop
// request. Before the hand-over, shuffle, dedupe, copy and paste still act on the previous result,
// which the run then replaces.
int rg_GuanJianCiZuGeChuangKouLei::RunCombination(rg_VarnixAnNiu1& sender, int32_t mergeMode) {
    // While a result goes into the result box, what would read or replace it waits.
    if (handingOver_ && (&sender == &mergeButton || &sender == &pasteResultButton || &sender == &copyResultButton ||
                         &sender == &shuffleButton || &sender == &dedupeButton))
        return 0;
    const std::array<rg_VarnixHuoHuaBianJiKuang1*, 5> boxes = GroupBoxes();
    const std::array<rg_VarnixAnNiu1*, 5> clear = ClearButtons(), paste = PasteButtons();
    // At most one of these ten comparisons holds. For the other buttons the loop does nothing and
    // the chain below decides.
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (&sender == clear[i]) boxes[i]->CodeEditSetText(Text());
        if (&sender == paste[i]) boxes[i]->PasteFromClipboard(true, sender.Window());
    }
    if (&sender == &mergeButton) {
        RunCombinationOf(true);
    } else if (&sender == &traverseButton) {
        RunCombinationOf(mergeMode == 1);
    } else if (&sender == &pasteResultButton) {
        resultBox.PasteFromClipboard(true, sender.Window());
    } else if (&sender == &copyResultButton) {
        // Another caption means that an earlier click is still being acknowledged, so this one is
        // dropped.
        if (copyResultButton.GetCaption() != kCopyCaption) return 0;
        ToolSetClipboardText(resultBox.CodeEditGetText());
        BeginRun();
        FlashCopied(copyResultButton, kCopyCaption);
        EndRun();
    } else if (&sender == &shuffleButton) {
        Shuffle();
    } else if (&sender == &dedupeButton) {
        Dedupe();
    }
    return 0;
}

// Starts a run, or asks the running one to stop when its button is clicked again. Every early
// return lies before BeginRun, so a refused or declined run changes neither the result box nor the
// caption.
void rg_GuanJianCiZuGeChuangKouLei::RunCombinationOf(bool merge) {
    rg_VarnixAnNiu1& button = merge ? mergeButton : traverseButton;
    const Text idle = merge ? kMergeCaption : kTraverseCaption;
    // The stop is only a request: the run notices it in its next callback, after this nested call
    // has returned.
    if (button.GetCaption() != idle) {
        stopRequest = 1;
        return;
    }
    if (RunRefused(button)) return;
    const bool trim = trimBox.Checked != 0;
    // The texts and options are copied before any message is handled, so typing into a group box
    // or changing a check box during the run does not affect it.
    std::vector<Text> texts;
    for (rg_VarnixHuoHuaBianJiKuang1* box : GroupBoxes()) texts.push_back(box->CodeEditGetText());
    const KeywordGroups groups = CollectKeywordGroups(texts, trim);
    texts.clear();
    CombinationOptions options;
    options.separator = separatorCombo.GetText();
    options.randomWithinGroups = withinRandomBox.Checked != 0;
    options.randomAcrossGroups = acrossRandomBox.Checked != 0;

    // The size is known before anything is written: a run that would not fit is refused, a large
    // one asked about.
    const CombinationSize size = MeasureCombination(groups, options.separator, merge);
    const CombinationVerdict verdict = JudgeCombinationSize(size);
    if (verdict == CombinationVerdict::Refuse) {
        if (reportRefusal)
            reportRefusal(size.overflow ? Text(u"组合结果的条数超出了可以计算的范围，无法组合。请减少关键词后再试。")
                                        : u"组合结果将有 " + IntToText(int64_t(size.rows)) + u" 条，约 " +
                                              MegabytesText(size.bytes) + u" MB，超过了上限（" +
                                              IntToText(int64_t(kCombinationMaxRows)) + u" 条或 " +
                                              MegabytesText(kCombinationMaxBytes) +
                                              u" MB），无法组合。请减少关键词后再试。");
        return;
    }
    // Without a callback the large run goes ahead unasked, whereas a refused one ends above even
    // when nobody can be told.
    if (verdict == CombinationVerdict::Ask && confirmLargeRun &&
        !confirmLargeRun(u"组合结果将有 " + IntToText(int64_t(size.rows)) + u" 条，约 " + MegabytesText(size.bytes) +
                         u" MB，需要较多的内存和时间。是否继续？"))
        return;

    // A merge run inside a traversal's message pump leaves the traversal's stop request alone.
    const bool nested = IsRunning();
    // A request left from an earlier run would otherwise end this one at its first callback.
    if (!nested) stopRequest = 0;
    button.SetCaption(kBusyCaption);
    // From here to EndRun there is no return, which keeps the pair balanced. IsRunning is read
    // before this call, as it would otherwise report this run itself.
    BeginRun();
    rg_VarnixShiJianCeLiangLei clock;
    Text output;
    int64_t rows = 0;
    if (merge) {
        rows = CombineByMerge(groups, options, output);
    } else {
        // The count on the button follows every 10,000 rows, but is drawn at most ten times a
        // second: a redraw costs more than thousands of rows.
        PumpBudget budget;
        int64_t lastCaptionMs = rg_VarnixShiJianCeLiangLei::NowTick();
        rows = CombineByTraversal(groups, options, output, [&](int64_t written) {
            if (written % kCaptionEvery == 0) {
                const int64_t now = rg_VarnixShiJianCeLiangLei::NowTick();
                if (now - lastCaptionMs >= kCaptionIntervalMs) {
                    button.SetCaption(u"已组合 " + IntToText(written) + u" 条");
                    lastCaptionMs = now;
                }
            }
            // Handling messages here is what lets the second click on the button reach
            // stopRequest, which is tested right after.
            budget.Poll();
            // True ends the traversal. The callback for the slices below has the opposite sense:
            // there true means go on.
            return stopRequest != 0;
        });
    }
    // A stop that came after the last row changed nothing: the run is complete.
    const bool stopped = !merge && uint64_t(rows) < size.rows;
    // Millions of rows take the editor seconds to take in: they go in slices while messages are
    // handled, so the stop and the close still work. A window that closes skips the rest.
    size_t shownUnits = output.size();
    if (!ClosePending()) {
        // The request that ended the traversal has done its work. Left set, it would also stop the
        // display of the rows combined so far.
        if (!nested) stopRequest = 0;
        handingOver_ = true;
        button.SetCaption(u"正在显示 0%");
        // Keys typed into the result box meanwhile go in once the result is all there.
        resultBox.CodeEditHoldInput(u"正在显示组合结果……", true);
        // A slice takes milliseconds: the clock is read after each.
        int64_t lastCaptionMs = rg_VarnixShiJianCeLiangLei::NowTick(), lastPumpMs = lastCaptionMs;
        shownUnits = resultBox.CodeEditSetTextInSlices(output, [&](size_t done) {
            const int64_t now = rg_VarnixShiJianCeLiangLei::NowTick();
            if (now - lastCaptionMs >= kCaptionIntervalMs) {
                // The share is counted in text units, not rows: 300,000 of 1,200,000 units gives
                // 25%.
                button.SetCaption(u"正在显示 " + IntToText(int64_t(done * 100 / output.size())) + u"%");
                lastCaptionMs = now;
            }
            if (now - lastPumpMs >= kPumpIntervalMs) {
                ProcessPendingMessages();
                // The clock is read again because the handlers may have taken long. If they start
                // at 1,000 ms and take 80, the next turn comes at 1,130, whereas counting from
                // 1,000 would make it due at once.
                lastPumpMs = rg_VarnixShiJianCeLiangLei::NowTick();
            }
            // In a nested merge stopRequest belongs to the outer traversal, so only a pending
            // close ends the display.
            return (nested || stopRequest == 0) && !ClosePending();
        });
        handingOver_ = false;
        resultBox.CodeEditReleaseInput();
    }
    const bool cut = shownUnits < output.size() && !ClosePending();
    // Counts line feeds in the part that was shown, so a row cut in its middle is left out:
    // "a\r\nb\r\nc" counts as 2. This has to happen before the output is emptied below.
    const int64_t rowsShown =
        cut ? int64_t(std::count(output.begin(), output.begin() + ptrdiff_t(shownUnits), u'\n')) : rows;
    output.clear();
    output.shrink_to_fit();
    QApplication::beep();
    // The clock started before the first row, so the time given includes the display in the result
    // box.
    Text status = stopped ? u"组合已停止。" + clock.Lap(Text()) + u"。停止前组合了 " + IntToText(rows) + u" 条（共 " +
                                IntToText(int64_t(size.rows)) + u" 条）"
                          : u"组合完成。" + clock.Lap(Text()) + u"。组合了 " + IntToText(rows) + u" 条";
    if (cut) status += u"；显示已停止，结果框中只有前 " + IntToText(rowsShown) + u" 条";
    ControlSetText(status);
    // Only with the idle caption back does the next click start a run and not ask for a stop.
    button.SetCaption(idle);
    EndRun();
}

// Works on a copy of the result and puts it back whole. The time in the title covers the shuffling
// but not the refilling of the box.
void rg_GuanJianCiZuGeChuangKouLei::Shuffle() {
    if (shuffleButton.GetCaption() != kShuffleCaption) return;
    Text text = resultBox.CodeEditGetText();
    rg_VarnixShiJianCeLiangLei clock;
    shuffleButton.SetCaption(u"打乱中");
    BeginRun();
    ShuffleLines(text);
    shuffleButton.SetCaption(kShuffleCaption);
    ControlSetText(u"打乱完成。" + clock.Lap(Text()));
    resultBox.CodeEditSetText(text);
    EndRun();
}

// DedupeResultLines shortens the text in place and returns the number of lines left, which goes
// into the title. As in Shuffle, the time is taken before the box is refilled.
void rg_GuanJianCiZuGeChuangKouLei::Dedupe() {
    if (dedupeButton.GetCaption() != kDedupeCaption) return;
    Text text = resultBox.CodeEditGetText();
    rg_VarnixShiJianCeLiangLei clock;
    dedupeButton.SetCaption(u"去重中");
    const int32_t kept = DedupeResultLines(text);
    dedupeButton.SetCaption(kDedupeCaption);
    ControlSetText(u"去重完成。" + clock.Lap(Text()) + u"。去重后还有 " + IntToText(kept) + u" 条");
    resultBox.CodeEditSetText(text);
}
