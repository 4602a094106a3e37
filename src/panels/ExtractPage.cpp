/*
 * Builds the extract page and keeps its layout in step with the chosen method. InitChildren
 * creates the controls, then OnCreated puts the five method boxes into methodGroup and loads the
 * saved settings. A load and a click on an option box both end in RefreshOptionStates, which takes
 * the method from methodGroup and derives captions, enabled states, widths and button positions
 * from it. The paste and help buttons take a separate path through OnButtonClicked and leave the
 * layout alone.
 */
#include "panels/ExtractPage.h"

#include <QWidget>

#include "controls/InputBox.h"
#include "panels/PageControls.h"

namespace {

constexpr int32_t kHelpIcon = 514;

// These values are positions in MethodBoxes and in the label table of ExtractMethodLabels, and
// also the stored method, so the three orders must change together or saved settings would select
// another method.
enum Method { kHeadTail = 0, kExactTag = 1, kRegex = 2, kWildcard = 3, kJsonPath = 4 };

}  // namespace

ExtractLabels ExtractMethodLabels(int32_t method) {
    static const ExtractLabels labels[5] = {
        {u"头标记：", u"尾标记："}, {u"标签代码：", u"不用填"}, {u"表达式：", u"提取模板："},
        {u"通配符：", u"不用填"},   {u"JSON路径：", u"不用填"},
    };
    // An index outside 0 to 4 gets the first pair, so -1 or 5 reads as head and tail markers
    // instead of running off the table.
    return method >= 0 && method < 5 ? labels[method] : labels[0];
}

const Text& ExtractTemplateHelpText() {
    static const Text text =
        u"使用正则表达式提取时：\r\n\r\n可以通过【提取模板】输入<0>代表提取到的全部内容，<1>"
        u"代表提取到的内容中第1个子内容，"
        u"<2>"
        u"第2个子内容，以此类推。\r\n\r\n提取模板清空，则提取匹配到的全部内容\r\n\r\n如果不是提取而是删除，则"
        u"不能使用提取模板。";
    return text;
}

const Text& ExtractPageHelpText() {
    static const Text text =
        u"头尾标记，就是提取头文本和尾文本之间的内容。\r\n\r\n"
        u"精确标签，输入标签代码即可提取该标签，例如输入<p>就是提取全部p标签；输入<span "
        u"class=sm>就是提取全部带有"
        u"class=sm属性的span标签。\r\n\r\n"
        u"正则表达式，可以使用专门的正则表达式学习工具学习，这里不再详述。\r\n\r\n"
        u"通配表达式，*代表任意个任意字符，?代表一个字符。\r\n\r\n"
        u"JSON路径，通常用于提取JSON数组每个元素的某个节点：例如节点data.items.[179].id，就输入data.items.[]."
        u"id，"
        u"也就是删除中括号里的数组序号；保留序号则只提取该元素的节点。";
    return text;
}

BindingTable<rg_DiQuGongNeng> rg_DiQuMianBanLei::Bindings() {
    using S = rg_DiQuGongNeng;
    BindingTable<S> t;
    // The method is bound to the group, not to the five boxes, so the group must have its members
    // before settings are loaded.
    t.Option(&S::提取方法, methodGroup);
    t.PlainText(&S::头标记, 头标记框);
    t.PlainText(&S::尾标记, 尾标记框);
    t.Check(&S::先找尾标记, 先找尾标记);
    t.Check(&S::提取时包含标记, 提取时包含标记);
    t.PlainText(&S::提取数量, 提取数量);
    t.Check(&S::提取删除, 提取删除);
    return t;
}

std::array<rg_VarnixXuanZhongKuang1*, 5> rg_DiQuMianBanLei::MethodBoxes() {
    return {&头尾标记, &精确标签, &正则表达式, &通配表达式, &JSON路径};
}

void rg_DiQuMianBanLei::InitChildren() {
    PrepareChildren();
    // The tip text also picks the icon: "粘贴" gives the paste icon and any other tip the help icon,
    // so rewording a paste tip changes its picture.
    const auto iconButton = [this](Button& b, int32_t x, int32_t y, const Text& tip) {
        SetUpIconButton(b, tip == u"粘贴" ? kPasteIcon : kHelpIcon, 14, tip);
        b.UseWhiteBackground();
        CreateChild(b, x, y, 21, 21);
        b.ReloadStateImages(false);
    };
    const auto markerBox = [this](EditBox& b, int32_t x) {
        b.EditSetMultiLine(true);
        b.ControlSetFont(kPageEditFont);
        CreateChild(b, x, 54, 262, 51);
    };
    const auto box = [this](Box& b, const Text& caption, bool method, int32_t x, int32_t y, int32_t w) {
        b.SetCaption(caption);
        b.RadioStyle = method ? 1 : 0;
        CreateChild(b, x, y, w, 26);
    };
    const auto label = [this](Label& l, const Text& caption, int32_t x, int32_t y, int32_t w) {
        l.ControlSetFont(kPageEditFont);
        l.ControlSetText(caption);
        CreateChild(l, x, y, w, 26);
    };

    iconButton(粘贴头标记, 342, 83, u"粘贴");
    box(先找尾标记, u"先找尾标记", false, 102, 122, 122);
    markerBox(头标记框, 102);
    box(通配表达式, u"通配表达式", true, 533, 14, 140);
    box(正则表达式, u"正则表达式", true, 378, 14, 146);
    box(精确标签, u"精确标签", true, 243, 14, 126);
    box(头尾标记, u"头尾标记", true, 102, 14, 132);
    label(头标记标签, u"头标记：", 13, 54, 86);
    label(提取方法标签, u"提取方法：", 13, 14, 86);
    label(提取选项标签, u"提取选项：", 13, 122, 86);
    box(提取时包含标记, u"提取时包含标记", false, 237, 122, 160);
    box(提取删除, u"不提取，而是从原文删除", false, 589, 122, 211);
    提取数量.Style = rg_VarnixZuGeKuang1::kStyleEditable;
    提取数量.SetTitle(u"提取数量");
    提取数量.SetListText(u"所有\r\n第1个\r\n第2个\r\n第3个\r\n第-1个\r\n第-2个\r\n第-3个");
    // Row 0 is "所有", so a page without a loaded amount extracts every match.
    提取数量.SelectIndex(0);
    提取数量.SetToolTip(u"负数代表倒数第几个，-1倒数第一个，-2倒数第2个");
    CreateChild(提取数量, 403, 122, 141, 26);
    box(JSON路径, u"JSON路径", true, 682, 14, 140);
    iconButton(粘贴尾标记, 752, 83, u"粘贴");
    markerBox(尾标记框, 513);
    label(尾标记标签, u"尾标记：", 430, 54, 80);
    iconButton(模板帮助, 486, 83, u"帮助");
    // Set up outside iconButton because this button carries a caption and is larger than the 21 by
    // 21 icons.
    SetUpIconButton(帮助, kHelpIcon, 16, u"帮助");
    帮助.SetCaption(u"帮助");
    CreateChild(帮助, 845, 14, 83, 26);
    帮助.ReloadStateImages(false);
    // The paste buttons lie over the corners of the boxes made after them.
    RaisePasteButtons();
}

void rg_DiQuMianBanLei::RaisePasteButtons() {
    for (Button* b : {&粘贴头标记, &粘贴尾标记})
        if (QWidget* w = b->Window()) w->raise();
}

void rg_DiQuMianBanLei::BindEvents() {
    // 先找尾标记 and 提取时包含标记 are bound too, but RefreshOptionStates returns early for them.
    for (Box* b :
         {&先找尾标记, &通配表达式, &正则表达式, &精确标签, &头尾标记, &提取时包含标记, &提取删除, &JSON路径})
        b->ConnectClicked(events_, [this](Button& sender) {
            RefreshOptionStates(&sender, 0);
            return 0;
        });
    for (Button* b : {&粘贴头标记, &粘贴尾标记, &模板帮助, &帮助})
        b->ConnectClicked(events_, [this](Button& sender) {
            OnButtonClicked(sender);
            return 0;
        });
}

void rg_DiQuMianBanLei::OnCreated() {
    // Emptying the group first keeps members from piling up if the controls are created again.
    // Filling it has to come before ReloadSavedSettings, since Bindings ties 提取方法 to the group.
    methodGroup = {};
    for (Box* b : MethodBoxes()) methodGroup.AddMember(*b);
    ReloadSavedSettings();
}

void rg_DiQuMianBanLei::RefreshOptionStates(Control* sender, int32_t fromLoad) {
    const auto methods = MethodBoxes();
    bool methodSender = false;
    for (Box* b : methods)
        if (sender == b) {
            methodGroup.SelectButton(b);
            methodSender = true;
        }
    // 提取删除 passes although it is no method box, because with the regular expression method it
    // decides whether the tail box is enabled.
    if (fromLoad != 1 && !methodSender && sender != &提取删除) return;

    // One rule for a load and a click: the method is the one the page reads back, so a stored method
    // that checks no box shows the first method's layout, as it is saved.
    const int32_t method = methodGroup.GetSelectedIndex();
    const ExtractLabels labels = ExtractMethodLabels(method);
    头标记标签.ControlSetText(labels.head);
    尾标记标签.ControlSetText(labels.tail);

    const bool headTail = method == kHeadTail, tag = method == kExactTag, regex = method == kRegex;
    // For a regular expression this box holds the extraction template, which has no meaning when
    // the matches are deleted, so 提取删除 turns it off.
    尾标记框.ControlSetEnabled(headTail || (regex && 提取删除.Checked == 0));
    SetButtonUsable(先找尾标记, headTail);
    SetButtonUsable(提取时包含标记, headTail || tag);
    提取时包含标记.SetCaption(tag ? u"提取时包含标签" : u"提取时包含标记");

    const int32_t headLeft = 头标记框.ControlGetLeft();
    const int32_t tailRight = 尾标记框.ControlGetLeft() + 尾标记框.ControlGetWidth();
    // The head box keeps the tail box's width while both are in use, otherwise it reaches to the
    // tail box's right edge. With the creation sizes that is 262, or 513 + 262 - 102 = 673.
    const int32_t headWidth = headTail || regex ? 尾标记框.ControlGetWidth() : tailRight - headLeft;
    头标记框.ControlMove(kKeepPosition, kKeepPosition, headWidth, -1);
    模板帮助.ControlSetVisible(regex);
    // The button follows the right edge of the head box with a gap of 2: at width 673 its left is
    // 102 + 673 - 21 - 2 = 752, the same column as 粘贴尾标记.
    粘贴头标记.ControlMove(headLeft + headWidth - 粘贴头标记.ControlGetWidth() - 2, kKeepPosition);
    RaisePasteButtons();
}

void rg_DiQuMianBanLei::OnButtonClicked(Button& button) {
    if (&button == &粘贴头标记 || &button == &粘贴尾标记) {
        // Without a text to paste the box keeps what it has.
        if (std::optional<Text> text = PageTextToPaste(button))
            (&button == &粘贴头标记 ? 头标记框 : 尾标记框).ControlSetText(*text);
    } else if (&button == &模板帮助) {
        // No result pointer is passed and the return value is ignored, so the input box only
        // displays the text.
        RunInputBox(ExtractTemplateHelpText(), Text(), u"提取模板", nullptr, 0, Text(), Text(), Text(),
                    Window());
    } else if (&button == &帮助) {
        RunInputBox(ExtractPageHelpText(), Text(), u"提取", nullptr, 0, Text(), Text(), Text(), Window());
    }
}
