// rg_WangYeMianBanLei: the settings page of type 1, web page: removing tag ranges, tags and tag
// attributes, decoding escapes, replacing anchor code, and the handling of blank lines, spaces and
// indents. The check boxes enable the controls that belong to them (RefreshOptionStates); the anchor
// list is a text of the page, carried by the 输入锚链 button and edited in the input box.
#pragma once

#include "controls/Button.h"
#include "controls/CheckBox.h"
#include "controls/ComboBox.h"
#include "panels/PageFrame.h"

class rg_WangYeMianBanLei : public SettingsPage<rg_WangYeMianBanLei, rg_WangYeGongNeng> {
  public:
    static constexpr int32_t kType = kWebPageType;
    using Box = rg_VarnixXuanZhongKuang1;

    // Members in declaration order (control ids 101-129).
    rg_VarnixAnNiu1 输入锚链;  // its name text is the anchor list
    Box 目标按顺序替换;
    rg_VarnixZuGeKuang1 概率;
    Box 提取, 一个标签, 所有参数, 加入段落标签, UCS2解码;
    rg_VarnixAnNiu1 属性帮助, 标签帮助;
    Box 网页转义符解码;
    rg_VarnixZuGeKuang1 标签名, 属性名;
    Box URLUTF8解码, URL解码, 删除HTML, 删除标签属性;
    rg_VarnixAnNiu1 编辑标签范围;
    EditBox 标签范围;
    Box 删除标签范围, 参数包含;
    rg_VarnixZuGeKuang1 空行, 空格, 缩进;
    Box Img加标题, 替换锚链代码, 输入按顺序调用;
    rg_VarnixZuGeKuang1 替换数量, 替换目标;

    BindingTable<rg_WangYeGongNeng> Bindings();
    void InitChildren() override;
    void BindEvents() override;
    void RefreshAfterLoad() override { RefreshOptionStates(nullptr, 1); }

    // The enabled states that follow the check boxes, and the two URL decoders excluding each other.
    // A step runs for its own check boxes as sender, every step with fromLoad 1.
    void RefreshOptionStates(Control* sender, int32_t fromLoad);
    void OnButtonClicked(rg_VarnixAnNiu1& button);

    ZT_OBJECT(, rg_WangYeMianBanLei, 输入锚链, 目标按顺序替换, 概率, 提取, 一个标签, 所有参数, 加入段落标签,
              UCS2解码, 属性帮助, 标签帮助, 网页转义符解码, 标签名, 属性名, URLUTF8解码, URL解码, 删除HTML,
              删除标签属性, 编辑标签范围, 标签范围, 删除标签范围, 参数包含, 空行, 空格, 缩进, Img加标题,
              替换锚链代码, 输入按顺序调用, 替换数量, 替换目标)
};

// The texts of the page's boxes.
const Text& WebPageTagRangeHelp();
const Text& WebPageAttributeHelp();
const Text& WebPageTagHelp();
inline constexpr char16_t kAnchorListPrompt[] =
    u"根据替换目标，输入对应的关键词或网址或整个锚链代码，一行一个：";
