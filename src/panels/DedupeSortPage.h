// rg_QuChongPaiXuMianBanLei: the settings page of type 9, dedupe and sort. Two independent option
// groups (how to dedupe, what to sort by), four one-line field boxes (combo boxes without list or drop
// button), the number box of the numbered sort key and three check boxes. "不去重" and "不排序" disable
// the options that only they make pointless.
#pragma once

#include "base/ui/StandardControls.h"
#include "controls/CheckBox.h"
#include "controls/ComboBox.h"
#include "panels/PageFrame.h"

class rg_QuChongPaiXuMianBanLei : public SettingsPage<rg_QuChongPaiXuMianBanLei, rg_QuChongPaiXuGongNeng> {
  public:
    static constexpr int32_t kType = kDedupeSortType;
    using Box = rg_VarnixXuanZhongKuang1;
    using Field = rg_VarnixZuGeKuang1;

    // Members in creation order (control ids 101-119).
    Field 排序分隔符, 子序号, 子分隔符, 去重分隔符;
    EditBox 指定序号;
    Box 提取非重复, 提取重复, 删除重复, 不去重;
    Box 按文本, 按字符数, 按字节数, 不排序, 按拼音, 按数值, 按指定序号数值;
    Box 从小到大, 删除首尾空, 删除空行;
    rg_VarnixXuanZhongKuangChanXuanLei1 dedupeGroup, sortGroup;

    BindingTable<rg_QuChongPaiXuGongNeng> Bindings();
    void InitChildren() override;
    void BindEvents() override;
    void RefreshAfterLoad() override { RefreshOptionStates(nullptr, 1); }

    // The boxes in group order (index = the stored kind).
    std::array<Box*, 4> DedupeBoxes();
    std::array<Box*, 7> SortBoxes();
    // The sort options follow the sort kind (after a load or a click on a sort box); the dedupe options
    // always follow "不去重".
    void RefreshOptionStates(Control* sender, int32_t fromLoad);

    ZT_OBJECT(, rg_QuChongPaiXuMianBanLei, 排序分隔符, 子序号, 子分隔符, 去重分隔符, 指定序号, 提取非重复,
              提取重复, 删除重复, 不去重, 按文本, 按字符数, 按字节数, 不排序, 按拼音, 按数值, 按指定序号数值,
              从小到大, 删除首尾空, 删除空行, dedupeGroup, sortGroup)

  protected:
    void OnCreated() override;
};
