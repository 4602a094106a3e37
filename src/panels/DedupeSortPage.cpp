/*
 * Builds the dedupe and sort settings page and keeps its options in step with the chosen kinds.
 * Bindings connects the stored fields to two option groups, text fields, number fields and check
 * boxes. OnCreated fills both groups before it loads the saved settings, since the stored kinds
 * are applied through them. Clicks on the boxes and finished loads both reach RefreshOptionStates,
 * which reads the checked states and enables or disables the dependent controls.
 */
#include "panels/DedupeSortPage.h"

#include "panels/PageControls.h"

BindingTable<rg_QuChongPaiXuGongNeng> rg_QuChongPaiXuMianBanLei::Bindings() {
    using S = rg_QuChongPaiXuGongNeng;
    BindingTable<S> t;
    t.Option(&S::去重类型, dedupeGroup);
    t.PlainText(&S::分隔符, 去重分隔符);
    t.PlainText(&S::子分隔符, 子分隔符);
    t.Number(&S::子序号, 子序号);
    t.Check(&S::删除首尾空, 删除首尾空);
    t.Check(&S::删除空行, 删除空行);
    t.Option(&S::排序类型, sortGroup);
    t.Number(&S::指定序号, 指定序号);
    // One box stands for both directions: checked sorts from small to large, unchecked from large
    // to small.
    t.Check(&S::排序方向, 从小到大);
    t.PlainText(&S::排序分隔符, 排序分隔符);
    return t;
}

std::array<rg_VarnixXuanZhongKuang1*, 4> rg_QuChongPaiXuMianBanLei::DedupeBoxes() {
    return {&不去重, &删除重复, &提取重复, &提取非重复};
}

// This order numbers the stored sort kinds: 不排序 is 0 and 按指定序号数值 is 6. The creation order in
// InitChildren differs and has no effect on it.
std::array<rg_VarnixXuanZhongKuang1*, 7> rg_QuChongPaiXuMianBanLei::SortBoxes() {
    return {&不排序, &按字节数, &按字符数, &按文本, &按拼音, &按数值, &按指定序号数值};
}

void rg_QuChongPaiXuMianBanLei::InitChildren() {
    PrepareChildren();
    // A field box: an editable combo box without list and drop button, used as a titled text field.
    const auto field = [this](Field& f, const Text& title, const Text& tip, const Text& text, int32_t x,
                              int32_t y, int32_t w) {
        f.Style = Field::kStyleEditable;
        f.DropButtonHidden = 1;
        f.SetTitle(title);
        f.SetToolTip(tip);
        CreateChild(f, x, y, w, 26);
        // The starting text is set after the control exists, and an empty one is skipped. Only 子序号
        // starts with a text, the 1 that means the first part.
        if (!text.empty()) f.SelectText(text);
    };
    const auto box = [this](Box& b, const Text& caption, bool option, bool checked, int32_t x, int32_t y,
                            int32_t w) {
        b.SetCaption(caption);
        b.RadioStyle = option ? 1 : 0;
        b.Checked = checked ? 1 : 0;
        CreateChild(b, x, y, w, 26);
    };

    field(排序分隔符, u"排序分隔符", u"用于将排序文本分割的符号，留空就是一行一个文本", Text(), 112, 133,
          144);
    field(子序号, u"子序号", u"指定要去重的子文本的序号，从1开始", u"1", 416, 48, 112);
    field(子分隔符, u"子分隔符",
          u"去重文本分割后，是否再次分割为多个子文本并对子文本去重。留空就不使用子文本去重", Text(), 272, 48,
          128);
    field(去重分隔符, u"去重分隔符", u"用于将去重文本分割的符号，留空就是一行一个文本", Text(), 112, 48, 144);
    指定序号.EditSetCentred(true);
    指定序号.ControlSetFont(kPageEditFont);
    指定序号.ControlSetText(u"1");
    CreateChild(指定序号, 805, 98, 38, 26);

    box(提取非重复, u"提取非重复", true, false, 352, 11, 122);
    box(提取重复, u"提取重复", true, false, 229, 11, 110);
    box(删除重复, u"删除重复", true, false, 112, 11, 110);
    box(不去重, u"不去重", true, true, 13, 11, 90);
    box(按文本, u"按文本", true, false, 352, 98, 83);
    box(按字符数, u"按字符数", true, false, 231, 98, 103);
    box(按字节数, u"按字节数", true, false, 112, 98, 103);
    box(不排序, u"不排序", true, true, 13, 98, 90);
    box(按拼音, u"按拼音", true, false, 458, 98, 83);
    box(按数值, u"按数值", true, false, 564, 98, 83);
    box(按指定序号数值, u"按指定序号数值", true, false, 670, 98, 133);  // ends before the number box
    box(从小到大, u"从小到大  (否则从大到小)", false, true, 272, 133, 230);
    box(删除首尾空, u"删除首尾空", false, false, 670, 48, 122);
    box(删除空行, u"删除空行", false, false, 564, 48, 104);  // ends before 删除首尾空
    for (Box* b : {&不去重, &不排序}) {
        b->TextNormal = kLeaveAloneColour;
        // The colour changes after the box was created, so it has to be redrawn to show it.
        b->Redraw();
    }
    不去重.SetToolTip(u"选中不去重");
    不排序.SetToolTip(u"选中不排序");
}

void rg_QuChongPaiXuMianBanLei::BindEvents() {
    for (Box* b : {&提取非重复, &提取重复, &删除重复, &不去重, &按文本, &按字符数, &按字节数, &不排序,
                   &按拼音, &按数值, &按指定序号数值, &从小到大, &删除首尾空, &删除空行})
        b->ConnectClicked(events_, [this](rg_VarnixAnNiu1& sender) {
            RefreshOptionStates(&sender, 0);
            return 0;
        });
}

void rg_QuChongPaiXuMianBanLei::OnCreated() {
    // Both groups are emptied before filling, so a repeated call cannot enter a box twice.
    dedupeGroup = {};
    for (Box* b : DedupeBoxes()) dedupeGroup.AddMember(*b);
    sortGroup = {};
    for (Box* b : SortBoxes()) sortGroup.AddMember(*b);
    ReloadSavedSettings();
}

void rg_QuChongPaiXuMianBanLei::RefreshOptionStates(Control* sender, int32_t fromLoad) {
    bool sortSender = false;
    // A null sender, as passed on a load, matches no box; fromLoad opens the sort part in that
    // case.
    for (Box* b : SortBoxes()) sortSender = sortSender || sender == b;
    if (fromLoad == 1 || sortSender) {
        const bool unsorted = 不排序.Checked != 0;
        // The number field belongs to one sort kind only. With 按文本 chosen it is disabled, while
        // the separator and the direction stay usable.
        指定序号.ControlSetEnabled(按指定序号数值.Checked != 0);
        排序分隔符.SetDisabled(unsorted ? 1 : 0);
        SetButtonUsable(从小到大, !unsorted);
    }
    // Read from the box and not from the sender: a click on 删除重复 unchecks 不去重 through the group,
    // and the fields become usable.
    const bool noDedupe = 不去重.Checked != 0;
    for (Field* f : {&去重分隔符, &子分隔符, &子序号}) f->SetDisabled(noDedupe ? 1 : 0);
    for (Box* b : {&删除空行, &删除首尾空}) SetButtonUsable(*b, !noDedupe);
}
