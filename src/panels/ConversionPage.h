// rg_ZhuaiHuanMianBanLei: the settings page of type 6, conversions: 25 kinds (script, case, width,
// byte and escape encodings, URL and Base64 coding, pinyin) as one option group, and below them one of
// four option strips at a time, with the options of the chosen kind.
#pragma once

#include <array>

#include "base/ui/ShapePanel.h"
#include "base/ui/StandardControls.h"
#include "controls/CheckBox.h"
#include "controls/ComboBox.h"
#include "panels/PageFrame.h"

class rg_ZhuaiHuanMianBanLei : public SettingsPage<rg_ZhuaiHuanMianBanLei, rg_ZhuaiHuanGongNeng> {
  public:
    static constexpr int32_t kType = kConversionType;
    static constexpr int32_t kKindCount = 25;
    using Box = rg_VarnixXuanZhongKuang1;
    using Button = rg_VarnixAnNiu1;

    // Members in declaration order, which is also the creation order (ids 101-148). The strips hold
    // the controls listed after them up to the next strip or kind.
    ShapePanel 字符格式条;
    RadioButton 选UnicodeBE, 选Unicode, 选原始内容;
    Label 字符格式标签;
    RadioButton 选UTF8, 选ANSI;
    CheckBox 逐行转换;
    ShapePanel 编码范围条;
    Box 换行;
    Label 编码包括标签;
    Box ASCII字符, 连接符;
    ShapePanel 扩展条;
    Label 扩展选项标签;
    CheckBox 同时转换文件名;
    Box 到拼音, HTML转义解码, 到半角, 到全角, 到小写, 到大写, 到简体, 到繁体, Bytes编码, Bytes解码, BytesHex编码,
        BytesHex解码, BytesBin编码, BytesBin解码, UCS2编码, UCS2解码, HTML转义编码, HTML转义Hex解码, HTML转义Hex编码,
        URL编码, URL解码, URL_UTF8解码, URL_UTF8编码, Base64编码, Base64解码;
    ShapePanel 拼音条;
    EditBox 替换格式框;
    Box 首字母大写;
    rg_VarnixZuGeKuang1 拼音概率;
    Label 拼音概率标签;
    Box 带音调, 替换格式;
    rg_VarnixXuanZhongKuangChanXuanLei1 kindGroup;

    BindingTable<rg_ZhuaiHuanGongNeng> Bindings();
    void InitChildren() override;
    void BindEvents() override;
    void RefreshAfterLoad() override { RefreshOptionStates(nullptr, 1); }

    // The kind boxes by kind number (the stored 转换类型).
    std::array<Box*, kKindCount> KindBoxes();
    // The checked kind, -1 when none is.
    int32_t CheckedKind() const;

    // A click on a kind makes it the one chosen and shows its strip; 替换格式 enables its box. fromLoad
    // 1 derives everything from the values in the page.
    void RefreshOptionStates(Control* sender, int32_t fromLoad);

    ZT_OBJECT(, rg_ZhuaiHuanMianBanLei, 字符格式条, 选UnicodeBE, 选Unicode, 选原始内容, 字符格式标签, 选UTF8, 选ANSI,
              逐行转换, 编码范围条, 换行, 编码包括标签, ASCII字符, 连接符, 扩展条, 扩展选项标签, 同时转换文件名, 到拼音,
              HTML转义解码, 到半角, 到全角, 到小写, 到大写, 到简体, 到繁体, Bytes编码, Bytes解码, BytesHex编码,
              BytesHex解码, BytesBin编码, BytesBin解码, UCS2编码, UCS2解码, HTML转义编码, HTML转义Hex解码,
              HTML转义Hex编码, URL编码, URL解码, URL_UTF8解码, URL_UTF8编码, Base64编码, Base64解码, 拼音条, 替换格式框,
              首字母大写, 拼音概率, 拼音概率标签, 带音调, 替换格式, kindGroup)

  protected:
    void OnCreated() override;

  private:
    // Creates a strip's child at a place in the strip's own design coordinates, with the page's next id.
    void CreateInStrip(Control& child, ShapePanel& strip, int32_t x, int32_t y, int32_t width, int32_t height);
};

// Which strip a kind shows: 0 character format, 1 encoding scope, 2 extension, 3 pinyin, -1 none.
int32_t ConversionStripOfKind(int32_t kind);
