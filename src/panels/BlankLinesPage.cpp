/*
 * Builds the blank-lines settings page and ties its boxes to the stored settings. The bindings
 * name three option groups and two check boxes, so a saved option reaches its radio box through
 * the group it belongs to. InitChildren creates the boxes with their starting states, and
 * OnCreated then fills the groups and loads the saved values. That order matters: a load before
 * the groups have members would find no box to check.
 */
#include "panels/BlankLinesPage.h"

#include "panels/PageControls.h"

namespace {

// Sets the look and the starting state only; the box still has to be placed by CreateChild.
void SetUpBox(rg_VarnixXuanZhongKuang1& box, const Text& caption, bool option, bool checked = false) {
    box.SetCaption(caption);
    box.RadioStyle = option ? 1 : 0;
    box.Checked = checked ? 1 : 0;
}

}  // namespace

BindingTable<rg_KongHangGongNeng> rg_KongHangMianBanLei::Bindings() {
    using S = rg_KongHangGongNeng;
    BindingTable<S> t;
    t.Option(&S::空行处理, blankLineGroup);
    t.Option(&S::空格处理, spaceGroup);
    t.Check(&S::逐行处理, 逐行处理);
    t.Option(&S::缩进处理, indentGroup);
    t.Check(&S::加入段落标签, 加入段落标签);
    return t;
}

void rg_KongHangMianBanLei::InitChildren() {
    PrepareChildren();
    SetUpBox(逐行处理, u"逐行处理", false, true);
    CreateChild(逐行处理, 747, 59, 107, 26);
    逐行处理.SetToolTip(u"没有逐行处理的话就是处理全文的首部或尾部空格");

    struct Option {
        Box& box;
        const char16_t* caption;
        int32_t x, y, w;
    };
    const Option options[] = {
        {缩进4个nbsp, u"4个&nbsp;", 533, 133, 117}, {缩进2个nbsp, u"2个&nbsp;", 395, 133, 123},
        {缩进4个全角, u"4个全角", 272, 133, 91},    {缩进2个全角, u"2个全角", 150, 133, 91},
        {缩进8个半角, u"8个半角", 395, 105, 123},   {缩进4个半角, u"4个半角", 272, 105, 91},
        {缩进2个半角, u"2个半角", 150, 105, 91},    {缩进1个Tab符, u"1个Tab符", 533, 105, 117},
        {不处理缩进, u"不处理缩进", 16, 120, 128},  {删除尾空格, u"删除尾空格", 598, 58, 151},
        {删除首空格, u"删除首空格", 443, 58, 151},  {删除首尾空格, u"删除首尾空格", 272, 58, 165},
        {删除空格, u"删除空格", 150, 58, 117},      {不处理空格, u"不处理空格", 16, 58, 128},
        {保持间隔一行, u"保持间隔一行", 272, 10, 165}, {删除空行, u"删除空行", 150, 10, 117},
        {不处理空行, u"不处理空行", 16, 10, 128},
    };
    for (const Option& o : options) {
        // Matched by address, so the table needs no extra column. Each group gets exactly one box
        // checked at the start.
        const bool leaveAlone = &o.box == &不处理缩进 || &o.box == &不处理空格 || &o.box == &不处理空行;
        SetUpBox(o.box, o.caption, true, leaveAlone);
        if (leaveAlone) o.box.TextNormal = kLeaveAloneColour;
        CreateChild(o.box, o.x, o.y, o.w, 27);
    }
    不处理缩进.SetToolTip(u"选中不处理缩进");
    不处理空格.SetToolTip(u"选中不处理空格");
    不处理空行.SetToolTip(u"选中不处理空行");

    SetUpBox(加入段落标签, u"加入段落标签", false);
    CreateChild(加入段落标签, 443, 10, 151, 26);
}

void rg_KongHangMianBanLei::OnCreated() {
    // Emptied first, so that a second run does not add the same boxes twice.
    blankLineGroup = {};
    spaceGroup = {};
    indentGroup = {};
    // The order of adding gives each box its number in the group, whatever the creation order:
    // 不处理空行 is 0, 删除空行 1, 保持间隔一行 2. Reordering would change what saved settings mean.
    for (Box* b : {&不处理空行, &删除空行, &保持间隔一行}) blankLineGroup.AddMember(*b);
    for (Box* b : {&不处理空格, &删除空格, &删除首尾空格, &删除首空格, &删除尾空格}) spaceGroup.AddMember(*b);
    for (Box* b : {&不处理缩进, &缩进2个半角, &缩进4个半角, &缩进8个半角, &缩进2个全角, &缩进4个全角, &缩进2个nbsp,
                   &缩进4个nbsp, &缩进1个Tab符})
        indentGroup.AddMember(*b);
    ReloadSavedSettings();
}
