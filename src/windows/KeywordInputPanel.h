// rg_GuanJianCiBianJiKuangShuRuLei: the panel of one keyword group of the template synthesis
// window: a caption, the keywords (one per line), whether each keyword is recombined through a
// random pattern line, the pattern lines, and buttons to clear and paste the keywords and to show
// the help on pattern items. The owner saves and restores its controls and reads them.
#pragma once

#include <memory>

#include "base/ui/LayoutContainer.h"
#include "base/ui/StandardControls.h"
#include "controls/Button.h"
#include "controls/CaptionLabel.h"
#include "controls/ComboBox.h"
#include "text/TextList.h"
#include "views/ProgramCodeEditBox.h"

// A multi-line edit field with a vertical scroll bar; its text uses CR LF line breaks.
class MultiLineEditBox : public Object<MultiLineEditBox, EditBox> {
  public:
    Text ControlGetText() const override;
    void ControlSetText(const Text& text) override;

    ZT_OBJECT(, MultiLineEditBox)

  protected:
    QWidget* MakeWindow(QWidget* parent) override;
};

// The help on the items of recombination patterns.
extern const Text RecombineHelpText;

class rg_GuanJianCiBianJiKuangShuRuLei : public IdentityObject<rg_GuanJianCiBianJiKuangShuRuLei, LayoutContainer> {
  public:
    static constexpr int32_t kDesignWidth = 295;
    static constexpr int32_t kDesignHeight = 581;
    static const char16_t kPatternSample[];
    static const char16_t kKeywordSample[];

    rg_GuanJianCiBianJiKuangShuRuLei() = default;
    ~rg_GuanJianCiBianJiKuangShuRuLei() override;
    static std::unique_ptr<rg_GuanJianCiBianJiKuangShuRuLei> CreateInstance();

    rg_VarnixWenBenZuQuChuLei keywordTaker;
    rg_VarnixWenBenZuQuChuLei recombineDataTaker;
    rg_VarnixAnNiu1 helpButton;                // 101
    rg_VarnixZuGeKuang1 recombineCombo;        // 102 "无" / "随机取一行"
    MultiLineEditBox recombineDataEdit;        // 103
    rg_VarnixAnNiu1 clearButton;               // 104 "清空"
    rg_VarnixAnNiu1 pasteButton;               // 105 "粘贴"
    rg_VarnixHuoHuaBianJiKuang1 keywordBox;    // 106
    rg_VarnixBiaoQian13 captionLabel;          // 107

    int32_t DesignWidth() const override;
    int32_t DesignHeight() const override;
    void InitChildren() override { BuildControls(); }
    void BuildControls();
    void BindEvents() override;
    int OnResize();
    int OnButtonClick(rg_VarnixAnNiu1& sender);
    int OnRecombineChoicePicked(rg_VarnixZuGeKuang1& sender);
    // The pattern box is enabled exactly while a recombination is chosen.
    void ApplyRecombineRule();

    ZT_IDENTITY(rg_Varnix_GongNengChuangKou, rg_GuanJianCiBianJiKuangShuRuLei)

  private:
    EventTargetRef events_;
};
