#include "windows/TemplateSynthesisWindow.h"

#include <Qsci/qsciscintillabase.h>

#include <QApplication>
#include <QTimer>
#include <algorithm>

#include "base/core/LargeBuffer.h"
#include "base/core/MessageBox.h"
#include "base/core/Text.h"
#include "base/ui/Dpi.h"
#include "windows/ControlStateConfig.h"

namespace {

constexpr char16_t kSynthesisSection[] = u"关键词组";
constexpr char16_t kSynthesisStartCaption[] = u"开始合成";
constexpr char16_t kSynthesisCopyCaption[] = u"复制";
constexpr char16_t kSynthesisCaption[] = u"模板合成";
constexpr int32_t kGroupTheme = 0x4891;

Text GroupCaption(int32_t index) {
    return u"关键词第" + IntToText(index + 1) + u"组";
}

}  // namespace

const char16_t rg_GuanJianCiMoBanGeChengChuangKouLei::kTemplatePreset[] =
    u"<a href=\"https://www.bing.com/search?q=[1u]\" target=\"_blank\">必应搜索：[1]</a><br>";

rg_GuanJianCiMoBanGeChengChuangKouLei::rg_GuanJianCiMoBanGeChengChuangKouLei() {
    ControlSetText(
        u"模板合成工具  -  [1]代表第1组关键词，[1u]经过UTF8编码，[1a]经过ANSI编码（也就是GBK），其他组以此类推");
}

rg_GuanJianCiMoBanGeChengChuangKouLei::~rg_GuanJianCiMoBanGeChengChuangKouLei() {
    events_.Detach();
}

std::array<rg_VarnixAnNiu1*, rg_GuanJianCiMoBanGeChengChuangKouLei::kGroupCount>
rg_GuanJianCiMoBanGeChengChuangKouLei::GroupButtons() {
    return {&group1Button, &group2Button, &group3Button, &group4Button, &group5Button,
            &group6Button, &group7Button, &group8Button, &group9Button};
}

rg_GuanJianCiBianJiKuangShuRuLei* rg_GuanJianCiMoBanGeChengChuangKouLei::ExistingPanel(int32_t index) const {
    return index >= 0 && index < kGroupCount ? panels_[size_t(index)].get() : nullptr;
}

void rg_GuanJianCiMoBanGeChengChuangKouLei::BindEvents() {
    BindCloseRequest();
    Created.Bind(events_, [this](LayoutContainer&) { return OnCreated(); });
    Destroyed.Bind(events_, [this](LayoutContainer&) { return OnDestroyed(); });
    for (rg_VarnixAnNiu1* b : GroupButtons()) {
        b->ConnectClicked(events_, [this](rg_VarnixAnNiu1& sender) { return RunSynthesis(sender); });
        b->RightClicked.Bind(events_, [this](rg_VarnixAnNiu1& sender) { return InsertGroupTag(sender); });
    }
    for (rg_VarnixAnNiu1* b : {&pasteButton, &startButton, &copyButton})
        b->ConnectClicked(events_, [this](rg_VarnixAnNiu1& sender) { return RunSynthesis(sender); });
    for (rg_VarnixAnNiu1* b : {&pasteButton, &startButton})
        b->RightClicked.Bind(events_, [this](rg_VarnixAnNiu1& sender) { return InsertGroupTag(sender); });
    groupSwitcher.CellSelected.Bind(events_, [this](rg_VarnixXuanZeGa3&, int32_t index) { return OnGroupSwitched(index); });
}

void rg_GuanJianCiMoBanGeChengChuangKouLei::BuildControls() {
    BindEvents();
    const std::array<rg_VarnixAnNiu1*, kGroupCount> groupButtons = GroupButtons();
    auto groupButton = [&](int32_t index) {
        rg_VarnixAnNiu1& b = *groupButtons[size_t(index)];
        const Text number = IntToText(index + 1);
        SetUpToolButton(b, u"[" + number + u"]", kGroupTheme, 0, kToolFont16);
        b.SetToolTip(u"点击插入 [" + number + u"] 到模板内容，右击则插入[" + number + u"u]");
        CreateChild(b, 574 + 61 * index, 7, 63, 37);
    };
    shortGroupCombo.SetTitle(u"组员不足时");
    shortGroupCombo.SetListText(u"循环\r\n留空");
    shortGroupCombo.SetFontText(kToolFont16);
    CreateChild(shortGroupCombo, 942, 168, 181, 37);
    shortGroupCombo.SelectIndex(0);
    groupButton(7);
    groupButton(8);
    for (int32_t i = 0; i < 7; ++i) groupButton(i);
    SetUpToolButton(pasteButton, u"粘贴", 0x4F4F, 0, kToolFont16);
    CreateChild(pasteButton, 457, 7, 101, 37);
    templateBox.ControlSetFont(kToolFont11);
    LimitToArticleLength(templateBox, events_);
    CreateChild(templateBox, 334, 50, 789, 107);
    templateBox.CodeEditSetWrapMode(2);
    templateBox.CodeEditSetText(kTemplatePreset);
    SetUpToolLabel(templateLabel, u"模板内容", -2, kToolFont16);
    CreateChild(templateLabel, 334, 7, 120, 37);
    groupSwitcher.SetCellsText(u"1|2|3|4|5|6|7|8|9");
    groupSwitcher.ExtraPadding = 5;
    groupSwitcher.RowHeight = 32;
    groupSwitcher.SharedToolTip = 1;
    groupSwitcher.ToolTips = {Text(u"点击分组号可以切换不同关键词组")};
    CreateChild(groupSwitcher, 5, 551, 323, 32);
    resultBox.ControlSetFont(kToolFont11);
    LimitToArticleLength(resultBox, events_);
    CreateChild(resultBox, 334, 211, 789, 377);
    SetUpToolButton(startButton, kSynthesisStartCaption, 0x8000, 500, kToolFont16);
    CreateChild(startButton, 574, 168, 352, 37);
    RenderToolButtonIcon(startButton);
    SetUpToolButton(copyButton, kSynthesisCopyCaption, 0xE03058, 0, kToolFont16);
    CreateChild(copyButton, 457, 168, 101, 37);
    SetUpToolLabel(resultLabel, u"合成结果", -2, kToolFont16);
    CreateChild(resultLabel, 334, 168, 120, 37);
}

int rg_GuanJianCiMoBanGeChengChuangKouLei::OnCreated() {
    SaveOrLoadState(0, 0);
    RaisePanel(groupSwitcher.SelectedIndex);
    SayTextsSetAside(kSynthesisSection);
    return 0;
}

int rg_GuanJianCiMoBanGeChengChuangKouLei::OnDestroyed() {
    // The state was saved by the close (the window's own, or the main window's), or given up with it.
    for (std::unique_ptr<rg_GuanJianCiBianJiKuangShuRuLei>& panel : panels_) panel.reset();
    // A result of hundreds of megabytes leaves that much free memory that the allocator keeps for
    // reuse: it goes back to the system once the window's boxes are gone.
    QTimer::singleShot(0, qApp, [] { ReleaseSpareMemory(true); });
    return 0;
}

int rg_GuanJianCiMoBanGeChengChuangKouLei::OnGroupSwitched(int32_t index) {
    RaisePanel(index);
    return 0;
}

void rg_GuanJianCiMoBanGeChengChuangKouLei::RaisePanel(int32_t index) {
    if (rg_GuanJianCiBianJiKuangShuRuLei* panel = GetGroupInputPanel(index))
        if (QWidget* w = panel->Window()) w->raise();
}

rg_GuanJianCiBianJiKuangShuRuLei* rg_GuanJianCiMoBanGeChengChuangKouLei::GetGroupInputPanel(int32_t index) {
    if (index < 0 || index >= kGroupCount) return nullptr;
    std::unique_ptr<rg_GuanJianCiBianJiKuangShuRuLei>& slot = panels_[size_t(index)];
    if (slot) return slot.get();
    slot = rg_GuanJianCiBianJiKuangShuRuLei::CreateInstance();
    rg_GuanJianCiBianJiKuangShuRuLei& panel = *slot;
    if (HasWindow()) {
        const double f = std::max(1.0, DpiFactor());
        const int32_t top = templateLabel.ControlGetTop();
        panel.ControlCreate(ChildArea(), groupSwitcher.ControlGetLeft() + int32_t(5 * f), top,
                            groupSwitcher.ControlGetWidth() - int32_t(16 * f),
                            groupSwitcher.ControlGetTop() - int32_t(5 * f) - top, 0xFFFF);
    }
    panel.captionLabel.SetCaption(GroupCaption(index));
    rg_VarnixMFCZuJianPeiZhiLei& config = ControlStateConfiguration();
    config.currentSection = kSynthesisSection;
    config.saveMode = 0;
    SaveOrLoadPanel(panel);
    panel.ApplyRecombineRule();
    panel.ControlSetVisible(true);
    SayTextsSetAside(kSynthesisSection);
    return &panel;
}

void rg_GuanJianCiMoBanGeChengChuangKouLei::SaveOrLoadPanel(rg_GuanJianCiBianJiKuangShuRuLei& panel) {
    rg_VarnixMFCZuJianPeiZhiLei& config = ControlStateConfiguration();
    const Text key = panel.captionLabel.GetCaption();
    config.SaveOrLoadCodeEditBox(panel.keywordBox, key, true);
    config.SaveOrLoadComboBox(panel.recombineCombo, key + u"再组合", 0);
    config.SaveOrLoadEditBox(panel.recombineDataEdit, key + u"再组合数据");
}

void rg_GuanJianCiMoBanGeChengChuangKouLei::SaveOrLoadState(int32_t save, int32_t noFileWrite) {
    rg_VarnixMFCZuJianPeiZhiLei& config = ControlStateConfiguration();
    config.currentSection = kSynthesisSection;
    config.saveMode = save;
    for (std::unique_ptr<rg_GuanJianCiBianJiKuangShuRuLei>& panel : panels_)
        if (panel) SaveOrLoadPanel(*panel);
    config.SaveOrLoadTabSelector(groupSwitcher, u"关键词组");
    if (save == 0 && (groupSwitcher.SelectedIndex < 0 || groupSwitcher.SelectedIndex >= kGroupCount)) {
        // A stored group outside 1-9 shows the first group.
        groupSwitcher.SelectedIndex = 0;
        if (groupSwitcher.HasWindow()) groupSwitcher.RelayoutAndSelect(nullptr, 0);
    }
    config.SaveOrLoadCodeEditBox(templateBox, u"模板内容", false);
    if (save == 1 && noFileWrite == 0) static_cast<void>(config.SaveToFile());
}

int rg_GuanJianCiMoBanGeChengChuangKouLei::RunSynthesis(rg_VarnixAnNiu1& sender) {
    if (&sender == &startButton) {
        Synthesize();
    } else if (&sender == &copyButton) {
        if (copyButton.GetCaption() != kSynthesisCopyCaption) return 0;
        ToolSetClipboardText(resultBox.CodeEditGetText());
        BeginRun();
        FlashCopied(copyButton, kSynthesisCopyCaption);
        EndRun();
    } else if (&sender == &pasteButton) {
        templateBox.PasteFromClipboard(true, sender.Window());
    } else {
        for (rg_VarnixAnNiu1* b : GroupButtons())
            if (&sender == b) InsertIntoTemplate(b->GetCaption());
    }
    return 0;
}

int rg_GuanJianCiMoBanGeChengChuangKouLei::InsertGroupTag(rg_VarnixAnNiu1& sender) {
    for (rg_VarnixAnNiu1* b : GroupButtons()) {
        if (&sender != b) continue;
        Text tag = b->GetCaption();
        if (!tag.empty() && tag.back() == u']') tag.insert(tag.size() - 1, u"u");
        InsertIntoTemplate(tag);
    }
    return 0;
}

void rg_GuanJianCiMoBanGeChengChuangKouLei::InsertIntoTemplate(const Text& text) {
    const intptr_t start = templateBox.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
    templateBox.ReplaceSelection(text);
    // The editor counts positions in UTF-8 bytes.
    const intptr_t caret = start + intptr_t(ToUtf8(text).size());
    templateBox.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, uintptr_t(caret));
    templateBox.ControlSetFocus();
}

void rg_GuanJianCiMoBanGeChengChuangKouLei::Synthesize() {
    if (startButton.GetCaption() != kSynthesisStartCaption || RunRefused(startButton)) return;
    startButton.SetCaption(u"准备合成");
    const Text templateText = templateBox.CodeEditGetText();
    int32_t shortGroupMode = shortGroupCombo.GetSelectedIndex();
    if (shortGroupMode != 1) shortGroupMode = 0;
    // Each used group's input, read once: the size is known before anything is written.
    std::array<SynthesisGroupInput, kGroupCount> inputs;
    const auto readGroup = [this, &inputs](int32_t group) {
        SynthesisGroupInput& input = inputs[size_t(group)];
        if (rg_GuanJianCiBianJiKuangShuRuLei* panel = GetGroupInputPanel(group)) {
            input.keywords = panel->keywordBox.CodeEditGetText();
            input.recombineIndex = panel->recombineCombo.GetSelectedIndex();
            input.recombineData = panel->recombineDataEdit.ControlGetText();
            panel->keywordTaker.SetItemsFromText(input.keywords);
            panel->recombineDataTaker.SetItemsFromText(input.recombineData);
        }
        return input;
    };
    const CombinationSize size = SynthesisMemory(MeasureSynthesis(templateText, readGroup));
    const CombinationVerdict verdict = JudgeCombinationSize(size);
    const Text amount =
        u"合成结果将有 " + IntToText(int64_t(size.rows)) + u" 条，合成和显示约需 " + MegabytesText(size.bytes) + u" MB 内存";
    if (verdict == CombinationVerdict::Refuse) {
        ControlMessageBox(size.overflow ? Text(u"合成结果的大小超出了可以计算的范围，无法合成。请减少关键词或缩短模板后再试。")
                                        : amount + u"，超过了上限（" + IntToText(int64_t(kCombinationMaxRows)) +
                                              u" 条或 " + MegabytesText(kCombinationMaxBytes) +
                                              u" MB），无法合成。请减少关键词或缩短模板后再试。",
                          MB_OK | MB_ICONWARNING, kSynthesisCaption);
        startButton.SetCaption(kSynthesisStartCaption);
        return;
    }
    if (verdict == CombinationVerdict::Ask &&
        ControlMessageBox(amount + u"，需要较多的内存和时间。是否继续？", MB_YESNO | MB_ICONQUESTION, kSynthesisCaption) !=
            IDYES) {
        startButton.SetCaption(kSynthesisStartCaption);
        return;
    }
    startButton.SetCaption(u"正在合成");
    {
        const Text result = SynthesizeTemplate(
            templateText, [&inputs](int32_t group) { return inputs[size_t(group)]; }, shortGroupMode, clock);
        // Swapped out, not assigned: a text assigned an empty one keeps its storage.
        std::array<SynthesisGroupInput, kGroupCount>().swap(inputs);
        // The keyword lists and texts the run made are gone: their memory goes back before the
        // result box takes its own, so the two do not add up.
        ReleaseSpareMemory(true);
        // Slice by slice: no whole UTF-8 copy and no undo copy of a result of hundreds of megabytes.
        resultBox.CodeEditSetTextInSlices(result, nullptr);
    }
    startButton.SetCaption(kSynthesisStartCaption);
}

namespace {
// What the result box's index of lines takes a line, with the room it grows by, and what the
// hand-over's slices and the box's own small buffers take besides (measured).
constexpr uint64_t kResultLineBytes = 18;
constexpr uint64_t kHandOverBytes = 4 << 20;
}  // namespace

CombinationSize SynthesisMemory(CombinationSize size) {
    // The run reads the used groups' keywords: the text out of each box and the copy it splits, the
    // list split out of it that the panel keeps and the run's own (the size measure's before it,
    // whose memory the run's takes over), and the rows written as the program's text (UTF-16).
    CheckedCount reading{size.keywordBytes};
    reading.Add(size.keywordTextBytes);
    reading.Mul(2);
    reading.Add(size.bytes);
    // Then what the run made for itself goes back, and the result goes into the box: its UTF-8 bytes
    // and, for a result the box does not build aside, a style byte for each, each buffer made once
    // for the whole text with room to type in and filled then, and an index of its lines; the
    // result's UTF-16 and the panel's list stay.
    CheckedCount showing{size.utf8Bytes + 1 + CodeEditBox::TypingRoom(size_t(size.utf8Bytes))};
    if (size.bytes / 2 <= CodeEditBox::kBuiltAsideUnits) showing.Mul(2);
    CheckedCount lines{size.rows};
    lines.Mul(kResultLineBytes);
    showing.Add(lines);
    showing.Add(size.bytes);
    showing.Add(size.keywordBytes);
    showing.Add(kHandOverBytes);
    size.bytes = std::max(reading.value, showing.value);
    size.overflow = size.overflow || reading.overflow || showing.overflow;
    return size;
}
