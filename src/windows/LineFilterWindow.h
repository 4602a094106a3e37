// rg_ZhengHangGuoLuChuangKouLei: the whole-line filter tool window ("整行过滤助手"). Every line of the
// source text that holds one of the keywords is deleted, replaced by a line of the new list, or
// extracted. Its four inputs persist in section "整行过滤".
#pragma once

#include "views/ProgramCodeEditBox.h"
#include "windows/ToolWindow.h"

class rg_VarnixMFCZuJianPeiZhiLei;

class rg_ZhengHangGuoLuChuangKouLei : public IdentityObject<rg_ZhengHangGuoLuChuangKouLei, ToolWindow> {
  public:
    rg_ZhengHangGuoLuChuangKouLei();
    ~rg_ZhengHangGuoLuChuangKouLei() override;

    rg_VarnixAnNiu1 pasteSourceButton;             // 101
    rg_VarnixAnNiu1 copyResultButton;              // 102
    rg_VarnixXuanZhongKuang1 replaceModeBox;       // 103
    rg_VarnixAnNiu1 pasteNewListButton;            // 104
    rg_VarnixAnNiu1 pasteKeywordsButton;           // 105
    rg_VarnixHuoHuaBianJiKuang1 keywordListBox;    // 106
    rg_VarnixHuoHuaBianJiKuang1 newListBox;        // 107
    rg_VarnixHuoHuaBianJiKuang1 sourceBox;         // 108
    rg_VarnixAnNiu1 startButton;                   // 109
    rg_VarnixAnNiu1 clearKeywordsButton;           // 110
    rg_VarnixBiaoQian13 keywordListLabel;          // 111
    rg_VarnixAnNiu1 clearNewListButton;            // 112
    rg_VarnixBiaoQian13 newListLabel;              // 113
    rg_VarnixXuanZhongKuang1 extractModeBox;       // 114
    rg_VarnixXuanZhongKuang1 deleteModeBox;        // 115
    rg_VarnixBiaoQian13 sourceLabel;               // 116
    rg_VarnixBiaoQian13 resultLabel;               // 117
    rg_VarnixHuoHuaBianJiKuang1 resultBox;         // 118
    rg_VarnixBiaoQian13 modeFrameLabel;            // 119
    rg_VarnixXuanZhongKuangChanXuanLei1 modeGroup;  // delete 0, replace 1, extract 2

    static const char16_t kKeywordSample[];
    static const char16_t kSourceSample[];
    static const char16_t kNewListSample[];

    void InitChildren() override { BuildControls(); }
    void BuildControls();
    void BindEvents() override;
    int OnCreated();
    int OnDestroyed();
    int OnButtonClick(rg_VarnixAnNiu1& sender);
    int OnModeBoxClicked(rg_VarnixAnNiu1& sender);
    void SaveOrLoadState(int32_t save, int32_t noFileWrite) override;
    void UpdateNewListCaption();
    void RunFilter();
    // 0 delete, 1 replace, 2 extract.
    int32_t FilterMode() const { return modeGroup.GetSelectedIndex(); }

    ZT_IDENTITY(rg_Varnix_GongNengChuangKou, rg_ZhengHangGuoLuChuangKouLei)

    // True while a large saved source text still goes into its box after the window was shown.
    bool SourceLoading() const { return sourceLoading_; }

  private:
    // The saved source text: at once when it is small, otherwise once the window shows, slice by
    // slice while messages are handled, the box saying how far it has come.
    void LoadSavedSource(rg_VarnixMFCZuJianPeiZhiLei& config);
    void FillSavedSource();
    EventTargetRef events_;
    bool sourceLoading_ = false;
    uint64_t sourceLoads_ = 0;  // a window made again starts a new fill; the old one ends
};
