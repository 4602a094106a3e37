// rg_ShanChuMianBanLei: the settings page of type 7, delete. Switches for classes of text, runs of
// digits, single characters, a given piece of content (with what comes before or after it) and the text
// between a left and a right marker. Small "输入" buttons open the input box on a box's text, "粘贴"
// buttons fill a box from the clipboard. Each switch enables the controls of its own row.
#pragma once

#include "base/ui/StandardControls.h"
#include "controls/Button.h"
#include "controls/CheckBox.h"
#include "controls/ComboBox.h"
#include "panels/PageFrame.h"

class rg_ShanChuMianBanLei : public SettingsPage<rg_ShanChuMianBanLei, rg_ShanChuGongNeng> {
  public:
    static constexpr int32_t kType = kDeleteType;
    using Box = rg_VarnixXuanZhongKuang1;
    using Button = rg_VarnixAnNiu1;

    // Members in creation order (control ids 101-136).
    Button 输入右边;
    Box 先右, 删常见符号, 删常见标点;
    EditBox 连续数字框;
    Box 删邮箱;
    Button 输入替换内容;
    Box 删数字;
    Button 粘贴保留字符;
    EditBox 保留字符框;
    Box 删字母;
    Button 输入指定内容, 粘贴指定内容;
    Box 逐行;
    EditBox 指定内容框;
    Box 删超链接, 删汉字;
    Button 粘贴指定单字;
    EditBox 指定单字框;
    rg_VarnixZuGeKuang1 指定内容类型;
    Button 输入左边, 粘贴左边;
    EditBox 左边框;
    Button 粘贴右边;
    EditBox 右边框;
    Label 到;
    Button 粘贴替换内容;
    EditBox 替换内容框;
    Box 删连续数字, 删电话号码;
    rg_VarnixZuGeKuang1 之间模式;
    Box 删文本网址, 删指定单字, 删非数母汉, 删指定内容, 删之间内容;

    BindingTable<rg_ShanChuGongNeng> Bindings();
    void InitChildren() override;
    void BindEvents() override;
    void RefreshAfterLoad() override { RefreshOptionStates(nullptr, 1); }

    // Enables the controls of the rows whose switch is the sender (every row with fromLoad 1).
    void RefreshOptionStates(Control* sender, int32_t fromLoad);
    // For combo 之间模式: the input button of the replacement is usable only while the between texts
    // are deleted and replaced (not extracted). Other senders change nothing.
    void RefreshBetweenOptions(Control* sender);
    // A paste button fills its box from the clipboard; an input button edits its box in the input box.
    void OnButtonClicked(Button& button);

    ZT_OBJECT(, rg_ShanChuMianBanLei, 输入右边, 先右, 删常见符号, 删常见标点, 连续数字框, 删邮箱,
              输入替换内容, 删数字, 粘贴保留字符, 保留字符框, 删字母, 输入指定内容, 粘贴指定内容, 逐行,
              指定内容框, 删超链接, 删汉字, 粘贴指定单字, 指定单字框, 指定内容类型, 输入左边, 粘贴左边,
              左边框, 粘贴右边, 右边框, 到, 粘贴替换内容, 替换内容框, 删连续数字, 删电话号码, 之间模式,
              删文本网址, 删指定单字, 删非数母汉, 删指定内容, 删之间内容)
};
