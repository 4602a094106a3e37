// rg_CiTiHuanMianBanLei: the settings page of type 11, word-list replacement: the source words and
// their replacements in two code edit boxes (either may name a file instead), the sub-separator of the
// replacements, and a tool that splits one combined list (source, separator, replacements per line)
// into the two boxes or merges the boxes back into one list.
#pragma once

#include "controls/Button.h"
#include "controls/CaptionLabel.h"
#include "controls/ComboBox.h"
#include "panels/PageFrame.h"
#include "views/ProgramCodeEditBox.h"

class rg_CiTiHuanMianBanLei : public SettingsPage<rg_CiTiHuanMianBanLei, rg_CiTiHuanGongNeng> {
  public:
    static constexpr int32_t kType = kWordListReplaceType;

    // Members in creation order. The split button's name text keeps the last split input.
    rg_VarnixBiaoQian13 辅助工具;
    rg_VarnixZuGeKuang1 数据分隔符;
    rg_VarnixAnNiu1 拆分, 合并;
    rg_VarnixZuGeKuang1 子分隔符;
    rg_VarnixAnNiu1 粘贴原始词;
    rg_VarnixBiaoQian13 原始词标签;
    rg_VarnixAnNiu1 粘贴替换词;
    rg_VarnixBiaoQian13 替换词标签;
    rg_VarnixHuoHuaBianJiKuang1 原始词框, 替换词框;

    rg_CiTiHuanMianBanLei();

    BindingTable<rg_CiTiHuanGongNeng> Bindings();
    void InitChildren() override;
    void BindEvents() override;

    // The split, merge and paste buttons, by sender.
    void SplitOrMergeWordLists(Control* sender);
    // A drop on either box: the first path becomes the box's text (the function reads that file).
    void OnFilesDropped(rg_VarnixHuoHuaBianJiKuang1& box, const TextArray& paths);

    ZT_OBJECT(, rg_CiTiHuanMianBanLei, 辅助工具, 数据分隔符, 拆分, 合并, 子分隔符, 粘贴原始词, 原始词标签,
              粘贴替换词, 替换词标签, 原始词框, 替换词框)
};

// The two lists of one combined list: every line split at any character of separator (pieces trimmed,
// empty ones dropped); a line of fewer than two pieces is skipped; the replacements are the pieces
// after the first, joined by the whole separator. Blank lines vanish. Linear in the text's length.
struct SplitWordLists {
    Text sourceWords, replacementWords;
    int32_t count = 0;
    // Whether the first line taken had three or more pieces (then the replacements hold the separator).
    bool firstHadSeveral = false;
};
SplitWordLists SplitCombinedWordList(TextView combined, TextView separator);

// Line i of the source words, the separator and line i of the replacements, per source line (blank
// lines of either list dropped; missing replacements are empty). count: the source lines.
struct MergedWordLists {
    Text merged;
    int32_t count = 0;
};
MergedWordLists MergeWordLists(TextView sourceWords, TextView replacementWords, TextView separator);
