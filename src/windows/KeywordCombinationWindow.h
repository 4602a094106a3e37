// rg_GuanJianCiZuGeChuangKouLei: the keyword combination tool window ("关键词组合助手"). Up to five
// keyword groups give, by traversal, every combination of one keyword per group, or, by merge, line i
// of every group joined; the result can be shuffled, deduplicated, copied and pasted over. Groups and
// options persist in section "关键词组合".
#pragma once

#include <array>

#include "views/ProgramCodeEditBox.h"
#include "windows/ToolWindow.h"

class rg_GuanJianCiZuGeChuangKouLei : public IdentityObject<rg_GuanJianCiZuGeChuangKouLei, ToolWindow> {
  public:
    rg_GuanJianCiZuGeChuangKouLei();
    ~rg_GuanJianCiZuGeChuangKouLei() override;

    rg_VarnixBiaoQian13 startLabel;                  // 101 "开始组合"
    rg_VarnixAnNiu1 clearGroup1Button;               // 102
    rg_VarnixAnNiu1 mergeButton;                     // 103 "开始合并组合"
    rg_VarnixZuGeKuang1 separatorCombo;              // 104 "横向间隔符"
    rg_VarnixXuanZhongKuang1 acrossRandomBox;        // 105 "横向随机"
    rg_VarnixXuanZhongKuang1 withinRandomBox;        // 106 "竖向随机"
    rg_VarnixXuanZhongKuang1 trimBox;                // 107 "首尾删空"
    rg_VarnixAnNiu1 pasteGroup4Button;               // 108
    rg_VarnixAnNiu1 pasteGroup2Button;               // 109
    rg_VarnixAnNiu1 pasteGroup1Button;               // 110
    rg_VarnixHuoHuaBianJiKuang1 group1Box;           // 111
    rg_VarnixHuoHuaBianJiKuang1 group2Box;           // 112
    rg_VarnixHuoHuaBianJiKuang1 group3Box;           // 113
    rg_VarnixHuoHuaBianJiKuang1 group4Box;           // 114
    rg_VarnixAnNiu1 pasteGroup3Button;               // 115
    rg_VarnixAnNiu1 traverseButton;                  // 116 "开始遍历组合"
    rg_VarnixAnNiu1 shuffleButton;                   // 117 "打乱"
    rg_VarnixAnNiu1 dedupeButton;                    // 118 "去重"
    rg_VarnixAnNiu1 pasteResultButton;               // 119 "粘贴"
    rg_VarnixAnNiu1 copyResultButton;                // 120 "复制"
    rg_VarnixBiaoQian13 group1Label;                 // 121
    rg_VarnixAnNiu1 clearGroup2Button;               // 122
    rg_VarnixAnNiu1 clearGroup3Button;               // 123
    rg_VarnixAnNiu1 clearGroup4Button;               // 124
    rg_VarnixBiaoQian13 group2Label;                 // 125
    rg_VarnixBiaoQian13 group3Label;                 // 126
    rg_VarnixBiaoQian13 group4Label;                 // 127
    rg_VarnixAnNiu1 pasteGroup5Button;               // 128
    rg_VarnixHuoHuaBianJiKuang1 group5Box;           // 129
    rg_VarnixAnNiu1 clearGroup5Button;               // 130
    rg_VarnixBiaoQian13 group5Label;                 // 131
    rg_VarnixHuoHuaBianJiKuang1 resultBox;           // 132

    static const char16_t kGroup1Preset[];
    static const char16_t kGroup2Preset[];
    static const char16_t kGroup4Preset[];

    // The group boxes, labels and buttons by group (0-4).
    std::array<rg_VarnixHuoHuaBianJiKuang1*, 5> GroupBoxes();
    std::array<rg_VarnixAnNiu1*, 5> ClearButtons();
    std::array<rg_VarnixAnNiu1*, 5> PasteButtons();

    void InitChildren() override { BuildControls(); }
    void BuildControls();
    void BindEvents() override;
    void SaveOrLoadState(int32_t save, int32_t noFileWrite) override;
    // The click handler: merge mode 1 only for the merge started by "开始合并组合".
    int RunCombination(rg_VarnixAnNiu1& sender, int32_t mergeMode);
    void Shuffle();
    void Dedupe();

    // Asks before a run whose result is large and refuses one beyond the limits; true to go on.
    // Tests replace it.
    std::function<bool(const Text& question)> confirmLargeRun;
    std::function<void(const Text& message)> reportRefusal;

    ZT_IDENTITY(rg_Varnix_GongNengChuangKou, rg_GuanJianCiZuGeChuangKouLei)

  private:
    void RunCombinationOf(bool merge);
    bool handingOver_ = false;
    EventTargetRef events_;
};
