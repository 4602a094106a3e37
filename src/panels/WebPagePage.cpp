/*
 * Builds the web page settings controls, ties them to the fields of rg_WangYeGongNeng and keeps
 * their enabled states in step with the check boxes. InitChildren gives captions, starting choices
 * and positions; BindEvents then routes clicks to OnButtonClicked or RefreshOptionStates, and
 * Bindings pairs control values with stored fields. After a load, RefreshOptionStates runs with
 * fromLoad 1, so the states follow the loaded check marks without a click. The anchor list has no
 * edit control: its text is the Name of 输入锚链, which Bindings and the input box share.
 */
#include "panels/WebPagePage.h"

#include "controls/InputBox.h"
#include "panels/PageControls.h"
#include "panels/PageSetup.h"

namespace {

// Serves both as the starting text of 标签范围 and as the example in its help, so a change here keeps
// the two alike.
constexpr char16_t kDefaultTagRange[] =
    u"head|style|object|script|<div id=\"sm\">|<span class=\"sm\">|div,id=sm|span,class=content||div,style=";

}  // namespace

const Text& WebPageTagRangeHelp() {
    // Built on the first call and kept, so the returned reference stays valid. The first piece
    // must be a Text: two character arrays cannot be joined with +.
    static const Text help =
        Text(u"格式比如这样：") + kDefaultTagRange +
        u"\r\n\r\n"
        u"支持三种写法：\r\n"
        u"1、head|style|object|script    只写标签名\r\n"
        u"2、<div id=\"sm\">|<span class=\"sm\">    和Plovenn的精确标签语法一样\r\n"
        u"3、div,id=sm|span,class=content|div,style=    标签名加属性条件，省略了<、>和引号等符号。"
        u"div,style= 只写了属性名而没有属性值，带有该属性的标签都能匹配\r\n"
        u"第3种写法可以写多个属性，也可以不写属性值，比如 div,style,id,class "
        u"，这时只要有其中一个属性即可匹配；"
        u"如果选中了【所有参数】，则要求三个属性全部具备才匹配。\r\n"
        u"三种写法可以混合使用，多个标签之间使用|隔开。";
    return help;
}

const Text& WebPageAttributeHelp() {
    static const Text help =
        u"标签属性，也就是 <div class=\"sm\">中的class=\"sm\"，其中class是属性名，sm是属性值。\r\n\r\n"
        u"删除属性时如果没有指定标签，就是对所有标签进行操作。";
    return help;
}

const Text& WebPageTagHelp() {
    static const Text help =
        u"只需填入标签名即可，不需要包含</>这些符号。多个标签名以|隔开，如br|p|div\r\n\r\n"
        u"删除HTML是删除标签头和标签尾，如<p>是标签头，</"
        u"p>是标签尾；而删除标签范围则是删除标签头和标签尾之间的所有内容。";
    return help;
}

// Control and field names differ in places, such as 标签本身 with 标签名 and 标签属性 with 属性名, so pair them
// by this table and not by name. Choice is used for the four drop-list combos; the editable ones
// go through Percent, PlainText or Number, because the user can type a value that is not in the
// list.
BindingTable<rg_WangYeGongNeng> rg_WangYeMianBanLei::Bindings() {
    using S = rg_WangYeGongNeng;
    BindingTable<S> t;
    t.Check(&S::删除标签范围, 删除标签范围);
    t.PlainText(&S::标签范围, 标签范围);
    t.Check(&S::参数包含匹配, 参数包含);
    t.Check(&S::所有参数匹配, 所有参数);
    t.Check(&S::一个标签, 一个标签);
    t.Check(&S::提取, 提取);
    t.Percent(&S::概率, 概率);
    t.Check(&S::删除HTML, 删除HTML);
    t.PlainText(&S::标签本身, 标签名);
    t.Choice(&S::空行处理, 空行);
    t.Choice(&S::空格处理, 空格);
    t.Choice(&S::缩进处理, 缩进);
    t.Check(&S::加入段落标签, 加入段落标签);
    t.Check(&S::删除标签属性, 删除标签属性);
    t.PlainText(&S::标签属性, 属性名);
    t.Check(&S::网页转义符解码, 网页转义符解码);
    t.Check(&S::UCS2解码, UCS2解码);
    t.Check(&S::URL解码, URL解码);
    t.Check(&S::URLUTF8解码, URLUTF8解码);
    t.Check(&S::Img加标题, Img加标题);
    t.Check(&S::替换锚链, 替换锚链代码);
    // Binds the Name text of the button rather than a control's value, so whatever OnButtonClicked
    // stores there is what the page carries.
    t.PageText(&S::输入锚链, 输入锚链.Name);
    t.Number(&S::替换数量, 替换数量);
    t.Choice(&S::替换目标, 替换目标);
    t.Check(&S::输入按顺序调用, 输入按顺序调用);
    t.Check(&S::目标按顺序替换, 目标按顺序替换);
    return t;
}

void rg_WangYeMianBanLei::InitChildren() {
    PrepareChildren();
    const int32_t editable = rg_VarnixZuGeKuang1::kStyleEditable,
                  dropList = rg_VarnixZuGeKuang1::kStyleDropList;
    // Shared height and setup for the check boxes. They start unchecked unless the last argument
    // is given, which only 目标按顺序替换 does.
    const auto box = [this](Box& b, const char16_t* caption, int32_t x, int32_t y, int32_t w,
                            bool checked = false) {
        SetUpPageBox(b, caption, checked);
        CreateChild(b, x, y, w, 26);
    };

    输入锚链.SourceNormal = LoadResourceData(515);
    输入锚链.SetCaption(u"输入锚链");
    CreateChild(输入锚链, 134, 74, 115, 26);
    输入锚链.ReloadStateImages(false);
    box(目标按顺序替换, u"目标按顺序替换", 795, 74, 147, true);
    SetUpPageCombo(概率, u"概率", ListLines({u"100%", u"70%", u"50%", u"30%", u"10%"}), 0, editable);
    CreateChild(概率, 829, 41, 94, 26);
    概率.SetToolTip(u"删除或提取概率，默认100%");
    box(提取, u"提取", 769, 41, 70);
    提取.SetToolTip(u"默认是删除匹配到的标签，选中本选项则可以提取出来");
    box(一个标签, u"一个标签", 671, 41, 102);
    一个标签.SetToolTip(u"是否仅删除匹配到的第一个标签，否则是删除全部标签");
    box(所有参数, u"所有参数", 573, 41, 102);
    所有参数.SetToolTip(
        u"多个参数时，是否要求全部匹配，比如 class=\"sm\" id=\"mm\"   否则只匹配一个即可删除。");
    box(加入段落标签, u"加入段落标签", 809, 138, 125);
    box(UCS2解码, u"UCS2解码(如\\u6DFC)", 257, 106, 192);
    // Both buttons lie inside the combo before them: 标签名 runs from 134 to 459 and its button from
    // 424 to 446. Moving or narrowing a combo means changing the button's x here as well.
    for (auto [help, x] : {std::pair{&属性帮助, 887}, std::pair{&标签帮助, 424}}) {
        SetUpIconButton(*help, 514, 15, true, true);
        CreateChild(*help, x, 8, 22, 22);
        help->ReloadStateImages(false);
    }
    box(网页转义符解码, u"网页转义符解码(如&nbsp;)", 6, 106, 237);
    SetUpPageCombo(标签名, u"标签名",
                   ListLines({u"{参数分隔符}=", u"所有标签", u"所有标签但保留：img", u"所有标签但保留：img|p",
                              u"指定标签：br|p|img", u"指定标签：img", u"指定标签：br", u"指定标签：p",
                              u"指定标签：X（不删除任何标签）", u"其它自己参照修改"}),
                   0, editable);
    CreateChild(标签名, 134, 6, 325, 26);
    SetUpPageCombo(
        属性名, u"属性名",
        ListLines({u"{参数分隔符}=", u"所有属性", u"所有属性但保留：src", u"所有属性但保留：src|href|target",
                   u"指定属性：class|id|style", u"指定属性：class", u"指定属性：id", u"指定属性：style",
                   u"所有属性，指定标签：div", u"所有属性但保留：src|href|target，指定标签：div|span",
                   u"指定属性：class|id|style，指定标签：a|p|img", u"其它自己参照修改"}),
        2, editable);
    CreateChild(属性名, 597, 6, 325, 26);
    box(URLUTF8解码, u"URL-UTF8解码", 594, 106, 147);
    box(URL解码, u"URL解码", 475, 106, 109);
    box(删除HTML, u"删除HTML", 6, 6, 128);
    删除HTML.SetToolTip(u"删除HTML标签代码，保留普通文字");
    box(删除标签属性, u"删除标签属性", 475, 6, 134);
    删除标签属性.SetToolTip(u"删除标签中的属性");
    SetUpIconButton(编辑标签范围, 515, 15, true, true);
    CreateChild(编辑标签范围, 435, 43, 22, 22);
    编辑标签范围.ReloadStateImages(false);
    标签范围.ControlSetFont(kPageEditFont);
    标签范围.ControlSetText(kDefaultTagRange);
    CreateChild(标签范围, 134, 41, 325, 26);
    box(删除标签范围, u"删除标签范围", 6, 41, 134);
    删除标签范围.SetToolTip(
        u"删除标签所属范围的全部内容，包括脚本代码或普通文字，可以使用Plovenn的精确标签语法");
    box(参数包含, u"参数包含", 475, 41, 101);
    参数包含.SetToolTip(u"包含时，class=\"sm\" 可以匹配到class=\"smsoft\" 或 class=\"smok\"  ");
    SetUpPageCombo(空行, u"空行", ListLines({u"无处理", u"删除", u"间行"}), 0, dropList);
    CreateChild(空行, 6, 138, 256, 26);
    SetUpPageCombo(空格, u"空格", ListLines({u"无处理", u"删行首", u"删行尾", u"删行首尾", u"删全部"}), 0,
                   dropList);
    CreateChild(空格, 272, 138, 256, 26);
    SetUpPageCombo(缩进, u"缩进",
                   ListLines({u"无处理", u"1Tab", u"2半角", u"3半角", u"4半角", u"6半角", u"8半角", u"2全角",
                              u"4全角", u"2&nbsp;", u"4&nbsp;"}),
                   0, dropList);
    CreateChild(缩进, 539, 138, 256, 26);
    box(Img加标题, u"Img.Alt加上文章标题", 759, 106, 192);
    box(替换锚链代码, u"替换锚链代码", 6, 74, 134);
    box(输入按顺序调用, u"输入按顺序调用", 651, 74, 147);
    SetUpPageCombo(替换数量, u"替换数量", ListLines({u"全部", u"3", u"5", u"10"}), 0, editable);
    CreateChild(替换数量, 262, 74, 197, 26);
    SetUpPageCombo(替换目标, u"替换目标", ListLines({u"关键词", u"网址", u"整个锚链"}), 1, dropList);
    CreateChild(替换目标, 475, 74, 160, 26);

    // Each row's controls reach over the left ends of their right neighbours (a check box's blank end
    // over the next box, the tag-range edit's frame and first letter, a combo's title), and the icon
    // buttons lie over the right ends of the boxes before them: each goes above the one on its left.
    StackLeftToRight({&删除HTML, &标签名, &标签帮助, &删除标签属性, &属性名, &属性帮助});
    StackLeftToRight({&删除标签范围, &标签范围, &编辑标签范围, &参数包含, &所有参数, &一个标签, &提取, &概率});
    StackLeftToRight({&替换锚链代码, &输入锚链, &替换数量, &替换目标, &输入按顺序调用, &目标按顺序替换});
}

void rg_WangYeMianBanLei::BindEvents() {
    for (rg_VarnixAnNiu1* button : {&输入锚链, &属性帮助, &标签帮助, &编辑标签范围})
        button->ConnectClicked(events_, [this](rg_VarnixAnNiu1& b) {
            OnButtonClicked(b);
            return 0;
        });
    // All sixteen boxes share one handler, but only the seven named in a step of
    // RefreshOptionStates change anything; a click on 提取, for instance, matches no step. A new
    // dependency therefore needs both a place in this list and a step there.
    for (Box* b : {&目标按顺序替换, &提取, &一个标签, &所有参数, &加入段落标签, &UCS2解码, &网页转义符解码,
                   &URLUTF8解码, &URL解码, &删除HTML, &删除标签属性, &删除标签范围, &参数包含, &Img加标题,
                   &替换锚链代码, &输入按顺序调用})
        b->ConnectClicked(events_, [this](rg_VarnixAnNiu1& sender) {
            RefreshOptionStates(&sender, 0);
            return 0;
        });
}

void rg_WangYeMianBanLei::RefreshOptionStates(Control* sender, int32_t fromLoad) {
    // Decides whether a step runs: always with fromLoad 1, when the sender is not looked at and
    // may be null, otherwise only if the sender is one of the step's boxes.
    const auto step = [&](std::initializer_list<const Control*> senders) {
        if (fromLoad == 1) return true;
        for (const Control* c : senders)
            if (c == sender) return true;
        return false;
    };
    if (step({&替换锚链代码})) {
        const bool on = 替换锚链代码.Checked != 0;
        // The casts give the list a single element type; a button pointer and check box pointers
        // together would not let the loop deduce one.
        for (rg_VarnixAnNiu1* b :
             {static_cast<rg_VarnixAnNiu1*>(&输入锚链), static_cast<rg_VarnixAnNiu1*>(&输入按顺序调用),
              static_cast<rg_VarnixAnNiu1*>(&目标按顺序替换)})
            SetButtonUsable(*b, on);
        // SetDisabled takes the opposite sense of the check mark: 0 enables the combo and 1
        // disables it.
        替换数量.SetDisabled(on ? 0 : 1);
        替换目标.SetDisabled(on ? 0 : 1);
    }
    // The box just clicked wins and the other is cleared. With fromLoad 1 both lines run, so if
    // both boxes were loaded as checked, this one clears URL解码 and the next finds nothing to do:
    // URLUTF8解码 remains. Swapping the lines would reverse that.
    if (step({&URLUTF8解码}) && URLUTF8解码.Checked && URL解码.Checked) URL解码.SetChecked(0);
    if (step({&URL解码}) && URL解码.Checked && URLUTF8解码.Checked) URLUTF8解码.SetChecked(0);
    // 一个标签 is a sender here as well because the state of 概率 depends on it, not only on 删除标签范围.
    if (step({&删除标签范围, &一个标签})) {
        const bool on = 删除标签范围.Checked != 0;
        标签范围.ControlSetEnabled(on);
        for (rg_VarnixAnNiu1* b :
             {static_cast<rg_VarnixAnNiu1*>(&编辑标签范围), static_cast<rg_VarnixAnNiu1*>(&参数包含),
              static_cast<rg_VarnixAnNiu1*>(&所有参数), static_cast<rg_VarnixAnNiu1*>(&一个标签),
              static_cast<rg_VarnixAnNiu1*>(&提取)})
            SetButtonUsable(*b, on);
        // Enabled only while ranges are removed and not just the first match: with 删除标签范围 checked
        // and 一个标签 unchecked the value is 0, in the other three combinations 1.
        概率.SetDisabled(on && !一个标签.Checked ? 0 : 1);
    }
    if (step({&删除标签属性})) 属性名.SetDisabled(删除标签属性.Checked ? 0 : 1);
    if (step({&删除HTML})) 标签名.SetDisabled(删除HTML.Checked ? 0 : 1);
}

void rg_WangYeMianBanLei::OnButtonClicked(rg_VarnixAnNiu1& button) {
    if (&button == &输入锚链) {
        // The input box works on a copy, used as both its starting text and its result. The copy
        // goes back to the button only when the call returns 1, so any other result keeps the old
        // list.
        Text list = 输入锚链.Name;
        if (RunInputBox(list, kAnchorListPrompt, Text(), &list, 0, Text(), Text(), Text(), Window()) == 1)
            输入锚链.Name = list;
    } else if (&button == &编辑标签范围) {
        Text range = 标签范围.ControlGetText();
        if (RunInputBox(range, WebPageTagRangeHelp(), Text(), &range, 0, Text(), Text(), Text(), Window()) ==
            1)
            标签范围.ControlSetText(range);
    } else if (&button == &属性帮助) {
        // The null result pointer makes this a display only: the help text is shown and nothing is
        // read back.
        RunInputBox(WebPageAttributeHelp(), Text(), Text(), nullptr, 0, Text(), Text(), Text(), Window());
    } else if (&button == &标签帮助) {
        RunInputBox(WebPageTagHelp(), Text(), Text(), nullptr, 0, Text(), Text(), Text(), Window());
    }
}
