/*
 * Builds the image replacement page and carries the progress text of the image checks to its
 * label. OnCreated forms two option groups, one for the target and one for the action, and then
 * loads the settings. Loads and clicks meet in RefreshOptionStates, which enables only the
 * controls that the chosen target and action need and leaves the 指定来路 box to RefreshActionOptions.
 * ImageStatusLine stores each text under a lock, and the label is then refreshed on the UI thread,
 * directly or through a posted notice.
 */
#include "panels/ImageReplacePage.h"

#include "base/core/PlatformHooks.h"
#include "base/ui/NoticeReceiver.h"
#include "controls/InputBox.h"
#include "panels/PageControls.h"

namespace {

constexpr int32_t kGroupLabelColour = 0x606060;
constexpr int32_t kStatusColour = 0x8000;

void SetUpImageCombo(rg_VarnixZuGeKuang1& c, const Text& title, const Text& list, int32_t selected,
                     int32_t style) {
    c.SetTitle(title);
    c.Style = style;
    c.SetListText(list);
    c.SelectIndex(selected);
}

// Calls SetDisabled only when the state really changes: an enabled combo (Disabled 0) asked to be
// usable is left untouched.
void SetUsable(rg_VarnixZuGeKuang1& combo, bool usable) {
    if ((combo.Disabled == 0) != usable) combo.SetDisabled(usable ? 0 : 1);
}

}  // namespace

// ---- the status line ----------------------------------------------------------------------------------

ImageStatusLine::ImageStatusLine() = default;
// Neither the mutex nor the receiver can be copied, so the copy begins with an empty text and no
// label; the page's copy constructor then attaches its own StatusLabel. Taking over label_ would
// make the copy write to the other page.
ImageStatusLine::ImageStatusLine(const ImageStatusLine&) : ImageCheckStatus() {}
ImageStatusLine::~ImageStatusLine() = default;

void ImageStatusLine::Attach(Label& label) {
    label_ = &label;
    // A second Attach changes the label but keeps the receiver. Attached off the UI thread, the
    // object gets no receiver, and texts set from other threads are then stored without being
    // shown.
    if (!receiver_ && IsUiThread()) receiver_ = std::make_unique<NoticeReceiver>();
}

void ImageStatusLine::SetStatusText(const Text& text) {
    {
        // The lock must be released before ShowLatest runs, because that calls StatusText, which
        // takes the same non-recursive mutex and would otherwise block on itself.
        std::lock_guard<std::mutex> hold(lock_);
        text_ = text;
    }
    // The posted call carries no text and reads the stored one when it runs. If three texts arrive
    // before the UI thread gets to the first notice, that notice already shows the third.
    if (IsUiThread())
        ShowLatest();
    else if (receiver_)
        receiver_->Post([this] { ShowLatest(); });
}

Text ImageStatusLine::StatusText() const {
    std::lock_guard<std::mutex> hold(lock_);
    return text_;
}

void ImageStatusLine::ShowLatest() {
    if (label_) label_->ControlSetText(StatusText());
}

// ---- the page -----------------------------------------------------------------------------------------

BindingTable<rg_TuPianTiHuanGongNeng> rg_TuPianTiHuanMianBanLei::Bindings() {
    using S = rg_TuPianTiHuanGongNeng;
    BindingTable<S> t;
    t.Number(&S::指定序号, 序号);
    // The new-image list has no box on the page, so the binding goes to the button's name text,
    // which OnButtonClicked edits.
    t.PageText(&S::新图片, 输入新图片.Name);
    t.PlainText(&S::随机数量, 数量);
    t.Option(&S::替换目标, targetGroup);
    t.Option(&S::替换动作, actionGroup);
    t.Choice(&S::中文图片地址, 中文地址);
    t.PlainText(&S::父地址, 相对父地址);
    t.Choice(&S::来路, 来路);
    t.PlainText(&S::指定来路, 指定来路);
    t.PlainText(&S::间隔秒, 间隔秒);
    return t;
}

void rg_TuPianTiHuanMianBanLei::InitChildren() {
    PrepareChildren();
    const int32_t editable = rg_VarnixZuGeKuang1::kStyleEditable,
                  dropList = rg_VarnixZuGeKuang1::kStyleDropList;
    // Every box made here is a radio box; the checked ones, 无法访问的图片 and 删除图片代码, are the choices
    // before any settings are loaded.
    const auto box = [this](Box& b, const Text& caption, bool checked, int32_t x, int32_t y, int32_t w) {
        b.SetCaption(caption);
        b.RadioStyle = 1;
        b.Checked = checked ? 1 : 0;
        CreateChild(b, x, y, w, 26);
    };
    const auto label = [this](Label& l, const Text& caption, int32_t colour, int32_t x, int32_t y, int32_t w,
                              int32_t h) {
        l.ControlSetFont(kPageEditFont);
        l.LabelSetColours(colour);
        l.ControlSetText(caption);
        CreateChild(l, x, y, w, h);
    };

    SetUpImageCombo(序号, u"序号", u"1\r\n2\r\n3\r\n4\r\n5\r\n-1\r\n-2\r\n-3\r\n-4\r\n-5", 0, editable);
    CreateChild(序号, 499, 6, 77, 26);

    SetUpIconButton(输入新图片, 515, 15, Text());
    输入新图片.SetCaption(u"输入新图片..");
    CreateChild(输入新图片, 743, 43, 118, 26);
    输入新图片.ReloadStateImages(false);

    // Index 4 is "1-3", so the default is a range and not a fixed number.
    SetUpImageCombo(数量, u"数量", u"1\r\n3\r\n5\r\n10\r\n1-3\r\n3-5\r\n1-5\r\n3-10", 4, editable);
    CreateChild(数量, 713, 6, 148, 26);

    box(随机图片, u"随机图片", false, 621, 6, 97);
    box(全部图片, u"全部图片", false, 269, 6, 110);
    label(替换目标标签, u"替换目标：", kGroupLabelColour, 13, 8, 92, 24);
    box(无法访问的图片, u"无法访问的图片", true, 109, 6, 141);
    无法访问的图片.SetToolTip(
        u"图片是404状态之类就是无法访问，本功能比较耗时。根据访问选项来判断图片是否无法访问。");
    box(指定图片, u"指定图片", false, 404, 6, 97);

    label(替换动作标签, u"替换动作：", kGroupLabelColour, 13, 44, 92, 24);
    box(删除图片代码, u"删除图片代码", true, 109, 43, 141);
    box(删除所在P段落, u"删除所在<P>段落", false, 404, 43, 172);
    删除所在P段落.SetToolTip(u"如果没有P，则仅删除图片代码本身");
    box(删除所在行, u"删除所在行", false, 269, 43, 142);
    box(替换为新图片, u"替换为新图片", false, 621, 43, 128);
    // The order is by position in the row, not by creation. Some neighbours overlap: 随机图片 covers
    // 621 to 718 while 数量 starts at 713.
    StackLeftToRight({&无法访问的图片, &全部图片, &指定图片, &序号, &随机图片, &数量});
    StackLeftToRight({&删除图片代码, &删除所在行, &删除所在P段落, &替换为新图片, &输入新图片});

    label(StatusLabel, Text(), kStatusColour, 13, 139, 941, 29);
    label(访问选项标签, u"访问选项：", kGroupLabelColour, 13, 95, 92, 24);

    SetUpImageCombo(中文地址, u"中文地址", u"无操作\r\n自动编码\r\nUTF8编码\r\nANSI编码", 0, dropList);
    CreateChild(中文地址, 109, 79, 147, 26);
    中文地址.SetToolTip(
        u"有些图片地址中可能使用了中文，这时可选是否对中文编码。选自动编码时根据文章编码决定。");
    // Index -1 names no row, so none of the sample addresses is preselected as the parent address.
    SetUpImageCombo(相对父地址, u"相对父地址",
                    u"http://www.example.com/\r\nhttps://www.example.com/\r\nhttps://www.example.com/images/", -1,
                    editable);
    CreateChild(相对父地址, 269, 79, 595, 26);
    相对父地址.SetToolTip(
        u"如果图片地址不是绝对地址（不是http和https开头），这里设置父地址，用于补充完整再判断图片。"
        u"没有设置父地址的相对地址会判断为无效。");
    // RefreshActionOptions compares with the position of "指定来路" in this list, 2, so a row added
    // before it would break that test.
    SetUpImageCombo(来路, u"来路", u"无来路\r\n自动来路\r\n指定来路", 0, dropList);
    CreateChild(来路, 269, 111, 109, 26);
    来路.SetToolTip(
        u"有些文章的图片在本地打开能显示，发表上去显示不了，这就是来路的问题。来路的设置与否直接影响图片是否"
        u"可以访问。"
        u"一般无来路比较常用，自动来路时软件会尝试多种可能来路。自动来路能访问的图片，就一定可以被Kelvast上传"
        u"，"
        u"因为Kelvast就是使用自动来路。");
    指定来路.ControlSetFont(kPageEditFont);
    指定来路.EditSetCueText(u"指定来路");
    CreateChild(指定来路, 378, 111, 486, 26);
    指定来路.ControlSetTooltip(u"指定来路时填入图片的来路地址，通常是图片来自的原始文章地址或首页地址");
    SetUpImageCombo(间隔秒, u"间隔秒", u"0\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9", 0, dropList);
    CreateChild(间隔秒, 109, 111, 147, 26);
    间隔秒.SetToolTip(u"如果图片快速访问被限制，可以设置每个图片访问的间隔秒");
}

void rg_TuPianTiHuanMianBanLei::BindEvents() {
    for (Box* b : TargetBoxes())
        b->ConnectClicked(events_, [this](rg_VarnixAnNiu1& sender) {
            RefreshOptionStates(&sender, 0);
            return 0;
        });
    for (Box* b : ActionBoxes())
        b->ConnectClicked(events_, [this](rg_VarnixAnNiu1& sender) {
            RefreshOptionStates(&sender, 0);
            return 0;
        });
    // Both events of each combo are bound, but RefreshActionOptions reacts to a click-time sender
    // only when it is 来路.
    for (auto* combo : {&序号, &数量, &中文地址, &相对父地址, &来路, &间隔秒})
        for (auto* event : {&combo->SelectionChanged, &combo->EditItemChosen})
            event->Bind(events_, [this](rg_VarnixZuGeKuang1& c) {
                RefreshActionOptions(&c, 0);
                return 0;
            });
    输入新图片.ConnectClicked(events_, [this](rg_VarnixAnNiu1& b) {
        OnButtonClicked(&b);
        return 0;
    });
}

void rg_TuPianTiHuanMianBanLei::OnCreated() {
    // Both groups are emptied and refilled before the load, because 替换目标 and 替换动作 are bound to
    // them and a repeated creation must not add a box twice.
    targetGroup = {};
    for (Box* b : TargetBoxes()) targetGroup.AddMember(*b);
    actionGroup = {};
    for (Box* b : ActionBoxes()) actionGroup.AddMember(*b);
    ReloadSavedSettings();
}

void rg_TuPianTiHuanMianBanLei::RefreshOptionStates(Control* sender, int32_t fromLoad) {
    bool targets = fromLoad == 1, actions = fromLoad == 1;
    // Only a click selects a box in its group. A load has no sender and refreshes from the boxes
    // as they already stand.
    if (fromLoad == 0) {
        for (Box* b : TargetBoxes())
            if (sender == b) {
                targetGroup.SelectButton(b);
                targets = true;
            }
        for (Box* b : ActionBoxes())
            if (sender == b) {
                actionGroup.SelectButton(b);
                actions = true;
            }
    }
    if (targets) {
        SetUsable(序号, 指定图片.Checked != 0);
        SetUsable(数量, 随机图片.Checked != 0);
        const bool checks = 无法访问的图片.Checked != 0;
        // The access options serve the test for unreachable images, so every other target switches
        // them off.
        for (auto* combo : {&中文地址, &相对父地址, &来路, &间隔秒}) SetUsable(*combo, checks);
        指定来路.ControlSetEnabled(checks);
        // Must follow the loop above, since it reads whether 来路 is disabled. It has the last word
        // on the 指定来路 box: with checks on and 来路 at row 0, the box ends up disabled. Passing 来路 as
        // sender gets the call past the early return on a click too.
        RefreshActionOptions(&来路, fromLoad);
    }
    if (actions) SetButtonUsable(输入新图片, 替换为新图片.Checked != 0);
}

void rg_TuPianTiHuanMianBanLei::RefreshActionOptions(Control* sender, int32_t fromLoad) {
    if (sender != &来路 && fromLoad != 1) return;
    指定来路.ControlSetEnabled(来路.Disabled == 0 && 来路.GetSelectedIndex() == 2);
}

void rg_TuPianTiHuanMianBanLei::OnButtonClicked(Control* sender) {
    if (sender != &输入新图片) return;
    // The input box works on a copy, and the button's name is replaced only on result 1, so any
    // other result keeps the old list.
    Text list = 输入新图片.Name;
    if (RunInputBox(list,
                    u"一行一个图片地址或图片代码。\r\n\r\n如果输入的是图片地址则保留原图片代码只是更换地址，"
                    u"输入的是图片代码则更换原先的图片代码。",
                    Text(), &list, 0, Text(), Text(), Text()) == 1)
        输入新图片.Name = list;
}
