// rg_DiQuMianBanLei: the settings page of type 8, extract. Five methods in one option group (head and
// tail markers, exact tag, regular expression, wildcard expression, JSON path); the page relabels the
// two marker boxes for the chosen method, widens the head box over the tail box where the tail box has
// no use, and enables the options that apply.
#pragma once

#include "base/ui/StandardControls.h"
#include "controls/Button.h"
#include "controls/CheckBox.h"
#include "controls/ComboBox.h"
#include "panels/PageFrame.h"

class rg_DiQuMianBanLei : public SettingsPage<rg_DiQuMianBanLei, rg_DiQuGongNeng> {
  public:
    static constexpr int32_t kType = kExtractType;
    using Box = rg_VarnixXuanZhongKuang1;
    using Button = rg_VarnixAnNiu1;

    // Members in creation order (control ids 101-119).
    Button 粘贴头标记;
    Box 先找尾标记;
    EditBox 头标记框;
    Box 通配表达式, 正则表达式, 精确标签, 头尾标记;
    Label 头标记标签, 提取方法标签, 提取选项标签;
    Box 提取时包含标记, 提取删除;
    rg_VarnixZuGeKuang1 提取数量;
    Box JSON路径;
    Button 粘贴尾标记;
    EditBox 尾标记框;
    Label 尾标记标签;
    Button 模板帮助, 帮助;
    rg_VarnixXuanZhongKuangChanXuanLei1 methodGroup;

    BindingTable<rg_DiQuGongNeng> Bindings();
    void InitChildren() override;
    void BindEvents() override;
    void RefreshAfterLoad() override { RefreshOptionStates(nullptr, 1); }

    // The method boxes in group order (index = the stored method).
    std::array<Box*, 5> MethodBoxes();
    // Relabels, enables, sizes and places the controls for the chosen method. A click on a method box
    // selects it first; clicks on the two plain options change nothing else.
    void RefreshOptionStates(Control* sender, int32_t fromLoad);
    void OnButtonClicked(Button& button);

    ZT_OBJECT(, rg_DiQuMianBanLei, 粘贴头标记, 先找尾标记, 头标记框, 通配表达式, 正则表达式, 精确标签,
              头尾标记, 头标记标签, 提取方法标签, 提取选项标签, 提取时包含标记, 提取删除, 提取数量, JSON路径,
              粘贴尾标记, 尾标记框, 尾标记标签, 模板帮助, 帮助, methodGroup)

  protected:
    void OnCreated() override;

  private:
    void RaisePasteButtons();
};

// The captions of the head and tail labels for a method (0-4).
struct ExtractLabels {
    const char16_t* head;
    const char16_t* tail;
};
ExtractLabels ExtractMethodLabels(int32_t method);
// The two help texts.
const Text& ExtractTemplateHelpText();
const Text& ExtractPageHelpText();
