// rg_GuanJianCiMoBanGeChengChuangKouLei: the keyword template synthesis tool window. "[n]" in the
// template stands for the current keyword of group n (1-9), "[nu]" for it percent-encoded as UTF-8
// and "[na]" as GBK; one filled copy of the template is written per keyword row. Each group is edited
// in its own keyword input panel, made when first shown or used. The template, the groups and the
// current group persist in section "关键词组".
#pragma once

#include <array>
#include <memory>

#include "controls/SelectionGrid.h"
#include "functions/KeywordTools.h"
#include "windows/KeywordInputPanel.h"
#include "windows/ToolWindow.h"

class rg_GuanJianCiMoBanGeChengChuangKouLei : public IdentityObject<rg_GuanJianCiMoBanGeChengChuangKouLei, ToolWindow> {
  public:
    static constexpr int32_t kGroupCount = 9;
    static const char16_t kTemplatePreset[];

    rg_GuanJianCiMoBanGeChengChuangKouLei();
    ~rg_GuanJianCiMoBanGeChengChuangKouLei() override;

    rg_VarnixZuGeKuang1 shortGroupCombo;                 // 101 "组员不足时": 循环 / 留空
    rg_VarnixAnNiu1 group8Button, group9Button;          // 102, 103
    rg_VarnixAnNiu1 group1Button, group2Button, group3Button, group4Button, group5Button, group6Button,
        group7Button;                                    // 104-110
    rg_VarnixAnNiu1 pasteButton;                         // 111
    rg_VarnixHuoHuaBianJiKuang1 templateBox;             // 112
    rg_VarnixBiaoQian13 templateLabel;                   // 113 "模板内容"
    rg_VarnixXuanZeGa3 groupSwitcher;                    // 114
    rg_VarnixHuoHuaBianJiKuang1 resultBox;               // 115
    rg_VarnixAnNiu1 startButton;                         // 116 "开始合成"
    rg_VarnixAnNiu1 copyButton;                          // 117 "复制"
    rg_VarnixBiaoQian13 resultLabel;                     // 118 "合成结果"

    // The group buttons by group (0-8).
    std::array<rg_VarnixAnNiu1*, kGroupCount> GroupButtons();
    // The group's panel when it was made (no panel is made here).
    rg_GuanJianCiBianJiKuangShuRuLei* ExistingPanel(int32_t index) const;

    void InitChildren() override { BuildControls(); }
    void BuildControls();
    void BindEvents() override;
    int OnCreated();
    int OnDestroyed();
    int OnGroupSwitched(int32_t index);
    int RunSynthesis(rg_VarnixAnNiu1& sender);
    int InsertGroupTag(rg_VarnixAnNiu1& sender);
    // Inserts text at the caret (over the selection) and puts the caret after it.
    void InsertIntoTemplate(const Text& text);
    // The panel of group index (0-8), made, placed and loaded on first use; null outside 0-8.
    rg_GuanJianCiBianJiKuangShuRuLei* GetGroupInputPanel(int32_t index);
    void SaveOrLoadState(int32_t save, int32_t noFileWrite) override;
    void Synthesize();

    // The clock of the date and time items (tests fix it).
    ToolClock clock = ReadLocalClock;

    ZT_IDENTITY(rg_Varnix_GongNengChuangKou, rg_GuanJianCiMoBanGeChengChuangKouLei)

  private:
    void SaveOrLoadPanel(rg_GuanJianCiBianJiKuangShuRuLei& panel);
    void RaisePanel(int32_t index);
    std::array<std::unique_ptr<rg_GuanJianCiBianJiKuangShuRuLei>, kGroupCount> panels_;
    EventTargetRef events_;
};

// The size of a synthesis as the window judges it: `bytes` the memory that the run and the result
// box take at their peak (what the limits act on and the question says), from what MeasureSynthesis
// gave.
CombinationSize SynthesisMemory(CombinationSize size);
