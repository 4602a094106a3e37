/*
 * Builds the find-and-replace page, whose ten engines share two text boxes and nine options, and
 * lays it out anew for the chosen engine. An engine's index in EngineBoxes selects its captions
 * and the options it shows, and RefreshOptionStates turns these into visibility, columns and
 * widths. OnCreated measures the freshly created controls and fills engineGroup before it loads
 * the saved settings, because the layout relies on those measures. Two hidden combos with preset
 * expressions and regex syntax appear when the mouse enters their buttons, insert text into the
 * search box and hide again when the mouse leaves or their list closes.
 */
#include "panels/ReplacePage.h"

#include <algorithm>
#include <cmath>

#include "base/core/PlatformHooks.h"
#include "base/ui/Pictures.h"
#include "controls/ControlHelpers.h"
#include "controls/InputBox.h"
#include "panels/PageControls.h"
#include "panels/PageSetup.h"
#include "panels/ReplacePageData.h"
#include "text/TextHelpers.h"

namespace {

// Text colour that sets the engine boxes apart from the option boxes, which keep their default.
constexpr int32_t kEngineColour = 0x800080;
constexpr char16_t kSmallFont[] = u"微软雅黑, 10, 0, 0, 0, 0, 0";

// An empty caption is not set, which leaves the help and paste buttons as plain icons. Callers run
// ReloadStateImages themselves once the button has been created.
void SetUpIconButton(rg_VarnixAnNiu1& b, int32_t resource, const Text& caption) {
    b.SourceNormal = LoadResourceData(resource);
    b.PictureWidth = 15;
    b.PictureHeight = 15;
    if (!caption.empty()) b.SetCaption(caption);
    b.SetFontText(kSmallFont);
}

// The engine flag adds the radio look and the colour. That just one engine stays checked is the
// work of engineGroup, through SelectButton in RefreshOptionStates.
void SetUpOptionBox(rg_VarnixXuanZhongKuang1& box, const Text& caption, bool engine, bool checked) {
    box.SetCaption(caption);
    box.Checked = checked ? 1 : 0;
    if (engine) {
        box.RadioStyle = 1;
        box.TextNormal = kEngineColour;
    }
}

}  // namespace

// Rows follow the order of EngineBoxes. Engines 7 and 9 have no replace caption because
// RefreshOptionStates hides the replace side for them.
EngineCaptions ReplaceEngineCaptions(int32_t engine) {
    static const EngineCaptions captions[10] = {
        {u"被替换内容 (分隔符隔开多个)", u"替换成内容 (分隔符隔开多个)"},
        {u"过滤词", u"替换词 (随机选择)"},
        {u"匹配表达式", u"替换表达式"},
        {u"匹配表达式", u"替换表达式"},
        {u"通配表达式(*和?)", u"替换成"},
        {u"被替换内容", u"替换成内容"},
        {u"关键词 (一行一个)", u"替换词 (一行一个，随机选择)"},
        {u"删除词 (一行一个)", u""},
        {u"删除词 (一行一个)", u"替换词 (一行一个，随机选择)"},
        {u"提取词 (一行一个)", u""},
    };
    // An index outside 0 to 9, such as -1 for no selection, falls back to the captions of engine
    // 0.
    return engine >= 0 && engine < 10 ? captions[engine] : captions[0];
}

// The flags stand in the order of OptionControls, so both lists must change together. The target
// matters for engine 1 alone. Engine 0 shows five options, engine 2 shows three (忽略大小写, 全局匹配,
// 匹配多行), and engines 6 to 9 show none.
std::array<bool, 9> ReplaceOptionVisibility(int32_t e, int32_t target) {
    const auto in = [e](std::initializer_list<int32_t> set) {
        for (int32_t v : set)
            if (v == e) return true;
        return false;
    };
    return {
        in({0, 1}),                        // 分隔符
        in({0, 3, 5}),                     // 替换次数
        e == 1,                            // 替换目标
        e == 1 && target != 2,             // 替换组合
        e == 0,                            // 极速模式
        e == 0,                            // 空白用首个
        !in({1, 3, 6, 7, 8, 9}),           // 忽略大小写
        e == 2,                            // 全局匹配
        in({2, 3}),                        // 匹配多行
    };
}

rg_TiHuanMianBanLei::rg_TiHuanMianBanLei() {
    BindHoverLeft();
}

// The base is the one thing copied here; the page's own members are not taken from the other page.
// The hover handler is bound afresh because its lambda holds this, which has to be the new page.
rg_TiHuanMianBanLei::rg_TiHuanMianBanLei(const rg_TiHuanMianBanLei& other)
    : SettingsPage<rg_TiHuanMianBanLei, rg_TiHuanGongNeng>(other) {
    BindHoverLeft();
}

void rg_TiHuanMianBanLei::BindHoverLeft() {
    hoverTracker.Left.Bind(events_, [this](rg_VarnixYiRuYiChuShiJianLei&, Control& control, Control&, int32_t) {
        OnPopupHoverLeft(control);
        return 0;
    });
}

std::array<rg_VarnixXuanZhongKuang1*, 10> rg_TiHuanMianBanLei::EngineBoxes() {
    // The position in this list is the engine number used across the page: in the captions, the
    // visibility rules, the stored setting and the tests in RefreshOptionStates. Reordering it
    // would turn saved engines into different ones.
    return {&对应替换, &过滤, &正则, &增强正则, &通配, &普通替换, &随机替换, &删除整行, &替换整行, &提取整行};
}

std::array<Control*, 9> rg_TiHuanMianBanLei::OptionControls() {
    return {&分隔符, &替换次数, &替换目标, &替换组合, &极速模式, &空白用首个, &忽略大小写, &全局匹配, &匹配多行};
}

BindingTable<rg_TiHuanGongNeng> rg_TiHuanMianBanLei::Bindings() {
    using S = rg_TiHuanGongNeng;
    BindingTable<S> t;
    t.LongText(&S::欲替换, 欲替换框);
    t.LongText(&S::替换成, 替换成框);
    // engineGroup has no members until OnCreated, so settings can be loaded into it only from
    // there on.
    t.Option(&S::替换引擎, engineGroup);
    t.Check(&S::极速模式, 极速模式);
    t.PlainText(&S::分隔符号, 分隔符);
    t.PlainText(&S::替换次数, 替换次数);
    t.PlainText(&S::替换组合, 替换组合);
    t.Check(&S::空组用首组, 空白用首个);
    t.Check(&S::忽略大小写, 忽略大小写);
    t.Check(&S::全局匹配, 全局匹配);
    t.Check(&S::匹配多行, 匹配多行);
    // 替换目标 is a drop list and is bound by Choice, unlike the editable combos above. 预设表达式 and 正则语法
    // have no binding, since they merely insert text.
    t.Choice(&S::替换目标, 替换目标);
    return t;
}

void rg_TiHuanMianBanLei::InitChildren() {
    PrepareChildren();
    const int32_t editable = rg_VarnixZuGeKuang1::kStyleEditable, dropList = rg_VarnixZuGeKuang1::kStyleDropList;

    // One pass makes a pop-up combo and then its button, which keeps each pair together in
    // creation order.
    for (auto [combo, title, list, selected, y] :
         {std::tuple{&预设表达式, u"预设表达式", &PresetListText(), 1, 64},
          std::tuple{&正则语法, u"正则语法", &SyntaxListText(), 0, 37}}) {
        combo->NoTabStop = 1;
        combo->SetFontText(kSmallFont);
        SetUpPageCombo(*combo, title, *list, selected, dropList);
        combo->SetItemImage(513, 0);
        combo->UseSmallItemImages();
        // Hidden until OnButtonHover shows it, which also moves it, so the place given below is
        // just a starting point.
        combo->ControlSetVisible(false);
        CreateChild(*combo, 75, y, 533, 22);
        if (combo == &预设表达式) {
            SetUpIconButton(预设, 513, u"预设");
            CreateChild(预设, 155, 7, 51, 22);
            预设.ReloadStateImages(false);
            预设.SetToolTip(u"弹出预设表达式，点击插入");
        } else {
            SetUpIconButton(语法, 513, u"语法");
            CreateChild(语法, 208, 7, 51, 22);
            语法.ReloadStateImages(false);
            语法.SetToolTip(u"弹出正则语法，点击插入");
        }
    }

    SetUpOptionBox(通配, u"通配", true, false);
    CreateChild(通配, 879, 139, 128, 26);
    通配.SetToolTip(u"通过通配符来简单匹配文本进行替换");
    SetUpOptionBox(增强正则, u"增强正则", true, false);
    CreateChild(增强正则, 781, 139, 112, 26);
    增强正则.SetToolTip(u"Deelx正则库提供的正则，规则比VBS更强");
    SetUpOptionBox(正则, u"正则", true, false);
    CreateChild(正则, 711, 139, 76, 26);
    正则.SetToolTip(u"系统提供的VBS正则");
    SetUpOptionBox(过滤, u"过滤", true, false);
    CreateChild(过滤, 641, 139, 73, 26);
    过滤.SetToolTip(u"使用分隔符隔开多个过滤词和替换词，随机选择一个替换词替换到过滤词处，替换词留空则是删除过滤词");
    SetUpOptionBox(极速模式, u"极速模式", false, true);
    CreateChild(极速模式, 828, 61, 122, 26);
    极速模式.SetToolTip(u"大量查找组和替换组时速度提升百倍以上。但极个别情况替换逻辑不一样，详情请看帮助按钮");

    // The paste buttons end flush with their boxes: 285 + 22 = 307 = 6 + 301 for the search box
    // and 605 + 22 = 627 = 326 + 301 for the replace box.
    for (auto* paste : {&粘贴欲替换, &粘贴替换成}) {
        SetUpIconButton(*paste, kPasteIcon, Text());
        CreateChild(*paste, paste == &粘贴欲替换 ? 285 : 605, 7, 22, 22);
        paste->ReloadStateImages(false);
        paste->SetToolTip(u"粘贴");
    }

    SetUpOptionBox(匹配多行, u"匹配多行", false, true);
    CreateChild(匹配多行, 828, 115, 122, 26);
    匹配多行.SetToolTip(
        u"使 ^ 符号除了能够匹配字符串开始位置外，还能匹配换行符（\\n）之后的位置；使 $ 符号除了能够匹配字符串结束位置外，"
        u"还能匹配换行符之前的位置。单行模式(SINGLELINE) 和 多行模式(MULTILINE) 虽然听起来相互矛盾，但却是作用在不同的地方。"
        u"因此它们是可以组合使用的。在指定了 多行模式(MULTILINE)之后，如果需要仅匹配字符串开始和结束位置，可以使用 \\A 和 \\Z。");
    SetUpOptionBox(空白用首个, u"空白用首个", false, true);
    CreateChild(空白用首个, 828, 13, 122, 26);
    空白用首个.SetToolTip(u"替换成使用分隔符隔开的多个内容，任何一个内容为空白时是否使用第一个内容");
    SetUpOptionBox(全局匹配, u"全局匹配", false, true);
    CreateChild(全局匹配, 828, 89, 122, 26);
    全局匹配.SetToolTip(u"全局匹配就会替换全部，否则仅替换一个");

    // Entry 1, the \n separator, is preselected and fits the sample texts below, which hold one
    // item per line.
    SetUpPageCombo(分隔符, u"分隔符", ListLines({u"{124}", u"\\n", u",", u"，", u"没有"}), 1, editable);
    CreateChild(分隔符, 658, 17, 153, 26);
    分隔符.SetToolTip(u"隔开多个内容的分隔符。分隔符为空时，【替换+】为无分隔。【过滤】为\"\\n\"也就是回车换行当分隔");

    SetUpOptionBox(忽略大小写, u"忽略大小写", false, true);
    CreateChild(忽略大小写, 828, 37, 122, 26);
    忽略大小写.SetToolTip(u"替换时忽略英文字母的大小写");

    // The order matters: index 2, which extracts the line, makes ReplaceOptionVisibility drop
    // 替换组合.
    SetUpPageCombo(替换目标, u"替换目标", ListLines({u"过滤词", u"过滤词所在行", u"提取过滤词所在行"}), 0,
                   dropList);
    替换目标.ControlSetVisible(false);
    CreateChild(替换目标, 658, 80, 153, 26);
    SetUpPageCombo(替换次数, u"替换次数",
                   ListLines({u"全部", u"替换1次", u"替换2次", u"替换3次", u"替换5次", u"替换10次",
                              u"替换100次", u"其它自填"}),
                   0, editable);
    CreateChild(替换次数, 658, 49, 153, 26);

    SetUpIconButton(帮助, 514, Text());
    CreateChild(帮助, 261, 7, 22, 22);
    帮助.ReloadStateImages(false);
    帮助.SetToolTip(u"帮助");

    // Selection -1 starts the combo with no entry chosen; as its tip says, an empty combination
    // stands for [替词].
    SetUpPageCombo(替换组合, u"替换组合",
                   ListLines({u"[原词]", u"[替词]", u"[原词]-[替词]", u"----[替词]----", u"==[原词]==",
                              u"【[原词]】", u"【[替词]】"}),
                   -1, editable);
    CreateChild(替换组合, 658, 111, 153, 26);
    替换组合.SetToolTip(u"支持使用[原词]、[替词]等组合作为最终替换内容，留空默认为[替词]");

    for (auto [box, text, x] : {std::tuple{&欲替换框, u"原标题1\r\n原标题2\r\n原标题3", 6},
                                std::tuple{&替换成框, u"新标题1\r\n新标题2\r\n新标题3", 326}}) {
        box->ControlSetFont(kPageEditFont);
        CreateChild(*box, x, 33, 301, 100);
        box->CodeEditSetText(text);
        // Lets the box take dropped files, which reach OnFilesDropped through the FilesDropped
        // binding.
        box->CodeEditAcceptFiles(true);
    }
    欲替换框.ControlSetTooltip(
        u"多组对应替换时可在欲替换引用[标题] (极速模式不可用)。可拖入一个文件路径保存欲替换（关键词列表）数据");
    替换成框.ControlSetTooltip(u"多组对应替换时可在替换成引用[标题]，可拖入一个文件路径保存替换成（替换词列表）数据");

    替换成标签.SetCaption(u"替换成");
    CreateChild(替换成标签, 326, 3, 301, 30);
    选项标签.SetCaption(u"选项");
    选项标签.LineMode = 0;
    CreateChild(选项标签, 647, 3, 301, 131);
    欲替换标签.SetCaption(u"欲替换");
    CreateChild(欲替换标签, 6, 3, 301, 30);

    for (auto [box, caption, x, w, tip] :
         {std::tuple{&提取整行, u"提取整行", 541, 99, u"一行一个关键词。将出现关键词的整行提取出来"},
          std::tuple{&删除整行, u"删除整行", 443, 99, u"一行一个删除词。将出现删除词的整行删除"},
          std::tuple{&替换整行, u"替换整行", 343, 99, u"一行一个删除词和替换词。将出现删除词的整行替换为替换词"},
          std::tuple{&随机替换, u"随机替换", 245, 99,
                     u"一行一个关键词和替换词，随机选择一个替换词替换到关键词处，替换词留空则是删除关键词"},
          std::tuple{&对应替换, u"对应替换", 148, 99, u"使用分隔符隔开多个内容，对应顺序替换"},
          std::tuple{&普通替换, u"普通替换", 50, 101, u"无分隔符的整体替换，支持单独输入回车键代表空行"}}) {
        // 对应替换 alone starts checked. It is engine 0, whose options are the ones that start out
        // visible, so 替换目标 was hidden above.
        SetUpOptionBox(*box, caption, true, box == &对应替换);
        CreateChild(*box, x, 139, w, 26);
        box->SetToolTip(tip);
    }
    引擎标签.SetCaption(u"引擎");
    CreateChild(引擎标签, 6, 139, 53, 26);
    // Listed from left to right by design place, not by engine number. The design widths overlap
    // slightly: 普通替换 ends at 50 + 101 = 151 while 对应替换 starts at 148.
    StackLeftToRight({&引擎标签, &普通替换, &对应替换, &随机替换, &替换整行, &删除整行, &提取整行, &过滤, &正则, &增强正则,
                      &通配});
    // The help and paste buttons sit at the right ends of the headings made after them.
    for (Control* button : {static_cast<Control*>(&预设), static_cast<Control*>(&语法), static_cast<Control*>(&帮助),
                            static_cast<Control*>(&粘贴欲替换), static_cast<Control*>(&粘贴替换成)})
        if (QWidget* w = button->Window()) w->raise();
}

void rg_TiHuanMianBanLei::BindEvents() {
    for (auto* combo : {&预设表达式, &正则语法, &分隔符, &替换目标, &替换次数, &替换组合}) {
        combo->SelectionChanged.Bind(events_, [this](rg_VarnixZuGeKuang1& c) {
            OnComboItemChosen(c);
            return 0;
        });
        // Bound for every combo here, though OnPopupListClosed acts just for the two pop-ups.
        combo->ListClosed.Bind(events_, [this](rg_VarnixZuGeKuang1& c) {
            OnPopupListClosed(c);
            return 0;
        });
        if (combo != &替换组合)
            combo->MouseMoved.Bind(events_, [this](rg_VarnixZuGeKuang1& c, int32_t x, int32_t y, int32_t) {
                // Tracks the mouse over the pop-up itself, so that leaving it raises the Left
                // event that hides it.
                if (&c == &预设表达式 || &c == &正则语法) hoverTracker.TrackMouseEnter(c, x, y);
                return 0;
            });
    }
    for (auto* button : {&预设, &语法, &帮助, &粘贴欲替换, &粘贴替换成}) {
        button->ConnectClicked(events_, [this](rg_VarnixAnNiu1& b) {
            OnButtonClicked(b);
            return 0;
        });
        button->MouseMoved.Bind(events_, [this](rg_VarnixAnNiu1& b, int32_t x, int32_t y, int32_t) {
            OnButtonHover(b, x, y);
            return 0;
        });
    }
    for (Box* box : EngineBoxes())
        box->ConnectClicked(events_, [this](rg_VarnixAnNiu1& b) {
            // With fromLoad 0 the clicked box becomes the selected engine before the page is laid
            // out.
            RefreshOptionStates(&b, 0);
            return 0;
        });
    // These boxes use the same handler, but RefreshOptionStates returns early for a sender that is
    // not an engine box, so a click on them changes no layout.
    for (Box* box : {&极速模式, &匹配多行, &空白用首个, &全局匹配, &忽略大小写})
        box->ConnectClicked(events_, [this](rg_VarnixAnNiu1& b) {
            RefreshOptionStates(&b, 0);
            return 0;
        });
    for (auto* box : {&欲替换框, &替换成框})
        box->FilesDropped.Bind(events_, [this](CodeEditBox& b, const TextArray& paths) {
            // The downcast holds because the handler is bound to these two boxes alone, and both
            // are of that type.
            OnFilesDropped(static_cast<rg_VarnixHuoHuaBianJiKuang1&>(b), paths);
            return 0;
        });
}

void rg_TiHuanMianBanLei::OnCreated() {
    const double factor = std::max(1.0, DpiFactor());
    // Widths are measured before ReloadSavedSettings, while the controls still have their created
    // size. RefreshOptionStates later widens 欲替换标签 and needs this value to set it back.
    labelWidth = 欲替换标签.ControlGetWidth();
    designWidth = int32_t(kReplaceDesignWidth * factor);
    comboWidth = 分隔符.ControlGetWidth();
    comboHeight = 分隔符.ControlGetHeight();
    engineGroup = {};
    for (Box* box : EngineBoxes()) engineGroup.AddMember(*box);
    ReloadSavedSettings();
}

void rg_TiHuanMianBanLei::RefreshOptionStates(Control* sender, int32_t fromLoad) {
    const auto engines = EngineBoxes();
    Box* engineSender = nullptr;
    for (Box* box : engines)
        if (sender == box) engineSender = box;
    // Any sender but an engine box ends here, null included, so a refresh after loading has to
    // pass one of the ten.
    if (!engineSender) return;
    // With another fromLoad value the sender serves merely to pass the check above, and the engine
    // already selected in the group is used.
    if (fromLoad == 0) engineGroup.SelectButton(engineSender);

    const double factor = std::max(1.0, DpiFactor());
    // The page margin is 10 design units: 15 at a factor of 1.5, and never below 10 because the
    // factor is held at 1 or more.
    const int32_t m = int32_t(10 * factor);
    const int32_t e = engineGroup.GetSelectedIndex();
    const auto visible = ReplaceOptionVisibility(e, 替换目标.GetSelectedIndex());
    const bool twoRegex = e == 2 || e == 3;
    预设.ControlSetVisible(twoRegex);
    语法.ControlSetVisible(twoRegex);

    const EngineCaptions captions = ReplaceEngineCaptions(e);
    欲替换标签.SetCaption(captions.search);
    const bool oneBox = e == 7 || e == 9;
    // The old caption stays for engines 7 and 9, where the label is hidden anyway.
    if (!oneBox) 替换成标签.SetCaption(captions.replace);

    // The visible options in columns of three rows beside the replace box.
    const int32_t rowHeight = 替换成框.ControlGetHeight() / 3;
    const int32_t x0 = 选项标签.ControlGetLeft() + m;
    const int32_t y0 = 替换成框.ControlGetTop();
    const int32_t step = comboWidth + m;
    // Counted before the loop because the width of each option depends on the total.
    const int32_t shownCount = int32_t(std::count(visible.begin(), visible.end(), true));
    const auto options = OptionControls();
    int32_t k = 0;
    for (size_t i = 0; i < options.size(); ++i) {
        Control& option = *options[i];
        if (!visible[i]) {
            option.ControlSetVisible(false);
            continue;
        }
        // k counts visible options only, so hidden ones leave no gap. For engine 0, with a box
        // height of 100, a combo of 153 by 26 and m = 10, the fourth option (k = 3) starts the
        // second column at x0 + 163, and its top is y0 + (33 - 26) / 2 = y0 + 3.
        const int32_t left = x0 + (k / 3) * step;
        const int32_t top = y0 + (k % 3) * rowHeight + (rowHeight - comboHeight) / 2;
        // Up to three options form a single column and stretch to the right margin; more than
        // three keep the combo width so that the columns fit side by side.
        const int32_t width = shownCount <= 3 ? designWidth - m - left : comboWidth;
        option.ControlMove(left, top, width, -1);
        option.ControlSetVisible(true);
        // The options are made before the frame label around them, which would cover them.
        if (QWidget* w = option.Window()) w->raise();
        ++k;
    }
    const bool anyOption = shownCount > 0;
    选项标签.ControlSetVisible(anyOption);
    替换成标签.ControlSetVisible(!oneBox);
    替换成框.ControlSetVisible(!oneBox);
    粘贴替换成.ControlSetVisible(!oneBox);

    if (oneBox) {
        // The search side takes over the room of the hidden replace side and ends one margin
        // before this edge.
        const int32_t right = anyOption ? 选项标签.ControlGetLeft() - m : designWidth;
        欲替换标签.ControlMove(kKeepPosition, kKeepPosition, right - m - 欲替换标签.ControlGetLeft(), -1);
        // The width is read back from the heading just moved, so the heading must be moved first.
        欲替换框.ControlMove(kKeepPosition, kKeepPosition, 欲替换标签.ControlGetWidth(), -1);
    } else {
        // Without options, as for engines 6 and 8, the replace side reaches to the right margin;
        // otherwise it returns to the measured width.
        const int32_t w2 = anyOption ? labelWidth : designWidth - m - 替换成标签.ControlGetLeft();
        替换成标签.ControlMove(kKeepPosition, kKeepPosition, w2, -1);
        替换成框.ControlMove(kKeepPosition, kKeepPosition, 替换成标签.ControlGetWidth(), -1);
        粘贴替换成.ControlMove(替换成框.ControlGetLeft() + 替换成框.ControlGetWidth() - 粘贴替换成.ControlGetWidth(),
                             kKeepPosition);
        // Sets back the search side, which engine 7 or 9 may have widened earlier.
        欲替换标签.ControlMove(kKeepPosition, kKeepPosition, labelWidth, -1);
        欲替换框.ControlMove(kKeepPosition, kKeepPosition, labelWidth, -1);
    }

    // The top row, right to left from the search box's right edge.
    粘贴欲替换.ControlMove(欲替换框.ControlGetLeft() + 欲替换框.ControlGetWidth() - 粘贴欲替换.ControlGetWidth(),
                         kKeepPosition);
    // Each button is placed against the left edge of the one moved just before it, so this order
    // has to stay: paste, help, 语法, 预设.
    帮助.ControlMove(粘贴欲替换.ControlGetLeft() - 帮助.ControlGetWidth(), kKeepPosition);
    if (twoRegex) {
        语法.ControlMove(帮助.ControlGetLeft() - 语法.ControlGetWidth(), kKeepPosition);
        预设.ControlMove(语法.ControlGetLeft() - 预设.ControlGetWidth(), kKeepPosition);
    }
}

void rg_TiHuanMianBanLei::OnComboItemChosen(rg_VarnixZuGeKuang1& combo) {
    if (&combo == &预设表达式 || &combo == &正则语法) {
        const Text item = combo.GetItemText(combo.GetSelectedIndex());
        const TextList pieces = TextSplit(item, kRowPieceSeparator, true, true);
        // A row without a separator has nothing to insert and is passed over, which also covers an
        // empty item text.
        if (pieces.size() < 2) return;
        // Preset rows carry the text to insert in their second piece, syntax rows in their first.
        // It replaces the selection in the search box.
        欲替换框.ReplaceSelection(&combo == &预设表达式 ? pieces[1] : pieces[0]);
    } else if (&combo == &替换目标) {
        // 普通替换 is passed just to get past the sender check; fromLoad 1 keeps the current engine.
        // The refresh is needed because the target decides whether 替换组合 shows.
        RefreshOptionStates(&普通替换, 1);
    }
}

void rg_TiHuanMianBanLei::OnButtonClicked(rg_VarnixAnNiu1& button) {
    if (&button == &帮助) {
        // The help goes in as the box's text with a null result pointer, so edits made there are
        // not taken over.
        RunInputBox(ReplaceEngineHelpText(), Text(), Text(), nullptr, 0, Text(), Text(), Text());
    } else if (&button == &粘贴欲替换 || &button == &粘贴替换成) {
        (&button == &粘贴欲替换 ? 欲替换框 : 替换成框).PasteFromClipboard(true, button.Window());
    }
}

void rg_TiHuanMianBanLei::OnButtonHover(Control& control, int32_t x, int32_t y) {
    rg_VarnixZuGeKuang1* popup = nullptr;
    rg_VarnixAnNiu1* button = nullptr;
    if (&control == &预设) {
        popup = &预设表达式;
        button = &预设;
    } else if (&control == &语法) {
        popup = &正则语法;
        button = &语法;
    } else {
        return;
    }
    // Mouse moves keep coming while the pointer is over the button; the pop-up is placed and shown
    // only when the tracker answers 1.
    if (hoverTracker.TrackMouseEnter(control, x, y) != 1) return;
    const int32_t m = int32_t(10 * std::max(1.0, DpiFactor()));
    // The pop-up is laid over its button, starting at the same corner, so the mouse is already on
    // it when it appears. It is moved before it is shown, so it does not flash at its old place.
    popup->ControlMove(button->ControlGetLeft(), button->ControlGetTop(), designWidth - m - button->ControlGetLeft(),
                       -1);
    popup->ControlSetVisible(true);
    // The headings and text boxes were created after the pop-up and would otherwise cover it.
    if (QWidget* w = popup->Window()) w->raise();
}

void rg_TiHuanMianBanLei::OnFilesDropped(rg_VarnixHuoHuaBianJiKuang1& box, const TextArray& paths) {
    // The first path itself becomes the whole text of the box; the file is not read here, and
    // further paths are ignored.
    if ((&box == &欲替换框 || &box == &替换成框) && !paths.empty()) box.CodeEditSetText(paths[0]);
}

void rg_TiHuanMianBanLei::OnPopupHoverLeft(Control& control) {
    // While the list is open the mouse leaves the combo to reach the entries, so the combo stays.
    // OnPopupListClosed hides it once the list closes.
    for (auto* popup : {&预设表达式, &正则语法})
        if (&control == popup && !popup->Open) popup->ControlSetVisible(false);
}

void rg_TiHuanMianBanLei::OnPopupListClosed(rg_VarnixZuGeKuang1& combo) {
    // Runs whether or not an entry was chosen, so a pop-up does not stay behind over the heading.
    if (&combo == &预设表达式 || &combo == &正则语法) combo.ControlSetVisible(false);
}
