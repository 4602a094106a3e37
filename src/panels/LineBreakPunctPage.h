// rg_HuanHangBiaoDianMianBanLei: the settings page of type 10, line breaks and punctuation. The
// sentence count of 换行操作 decides whether the line-break options apply; the punctuation operation
// decides whether the two punctuation boxes and their help do.
#pragma once

#include "base/ui/StandardControls.h"
#include "controls/Button.h"
#include "controls/CheckBox.h"
#include "controls/ComboBox.h"
#include "panels/PageFrame.h"

class rg_HuanHangBiaoDianMianBanLei
    : public SettingsPage<rg_HuanHangBiaoDianMianBanLei, rg_HuanHangBiaoDianGongNeng> {
  public:
    static constexpr int32_t kType = kLineBreakPunctType;
    using Box = rg_VarnixXuanZhongKuang1;

    // Members in creation order.
    Box 删原换行时补充句号;
    rg_VarnixZuGeKuang1 插入换行, 换行操作;
    Box 标点视为句子, 删除原文换行;
    rg_VarnixZuGeKuang1 标点操作;
    rg_VarnixAnNiu1 帮助;
    EditBox 更多标点;
    Box 英文文章;
    EditBox 忽略内置;
    Label 更多标点标签, 忽略内置标签;

    BindingTable<rg_HuanHangBiaoDianGongNeng> Bindings();
    void InitChildren() override;
    void BindEvents() override;
    void RefreshAfterLoad() override { RefreshOptionStates(nullptr, 1); }

    // Enables the line-break options when 换行操作 names at least one sentence (fromLoad 1 or that
    // combo as sender), and the punctuation boxes and help unless 标点操作 is 无操作 (fromLoad 1 or
    // that combo as sender).
    void RefreshOptionStates(Control* sender, int32_t fromLoad);
    // The help button shows the help of 更多标点; any other sender: nothing.
    void ShowHelp(Control* sender);

    ZT_OBJECT(, rg_HuanHangBiaoDianMianBanLei, 删原换行时补充句号, 插入换行, 换行操作, 标点视为句子,
              删除原文换行, 标点操作, 帮助, 更多标点, 英文文章, 忽略内置, 更多标点标签, 忽略内置标签)
};

// The sentence count that a 换行操作 text names: the leading integer of its digits, "-", "," and ".";
// 0 when there is none ("无操作", "其它自己填").
int32_t LineBreakSentenceCount(const Text& operation);
