// rg_KongHangMianBanLei: the settings page of type 14, blank lines: three option groups (blank lines,
// spaces, indent) and two check boxes. Nothing on it depends on anything else, so it binds only its
// created event; the option boxes keep one checked member per group by themselves.
#pragma once

#include "controls/CheckBox.h"
#include "panels/PageFrame.h"

class rg_KongHangMianBanLei : public SettingsPage<rg_KongHangMianBanLei, rg_KongHangGongNeng> {
  public:
    static constexpr int32_t kType = kBlankLineType;
    using Box = rg_VarnixXuanZhongKuang1;

    Box 逐行处理;
    Box 缩进4个nbsp, 缩进2个nbsp, 缩进4个全角, 缩进2个全角, 缩进8个半角, 缩进4个半角, 缩进2个半角, 缩进1个Tab符,
        不处理缩进;
    Box 删除尾空格, 删除首空格, 删除首尾空格, 删除空格, 不处理空格;
    Box 保持间隔一行, 删除空行, 不处理空行;
    Box 加入段落标签;
    rg_VarnixXuanZhongKuangChanXuanLei1 blankLineGroup, spaceGroup, indentGroup;

    BindingTable<rg_KongHangGongNeng> Bindings();
    void InitChildren() override;

    ZT_OBJECT(, rg_KongHangMianBanLei, 逐行处理, 缩进4个nbsp, 缩进2个nbsp, 缩进4个全角, 缩进2个全角, 缩进8个半角,
              缩进4个半角, 缩进2个半角, 缩进1个Tab符, 不处理缩进, 删除尾空格, 删除首空格, 删除首尾空格, 删除空格,
              不处理空格, 保持间隔一行, 删除空行, 不处理空行, 加入段落标签, blankLineGroup, spaceGroup, indentGroup)

  protected:
    void OnCreated() override;
};
