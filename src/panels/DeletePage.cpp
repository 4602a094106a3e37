/*
 * Builds the settings page for deleting content: rows of switches, each with the edit boxes,
 * buttons and lists that belong to it. Bindings links the controls to the stored settings, and
 * InitChildren creates and places them. BindEvents then routes three kinds of events: switches to
 * RefreshOptionStates, which enables a row's controls, the paste and input buttons to
 * OnButtonClicked, which fills the edit box next to them, and list selections to
 * RefreshBetweenOptions. The last of these is also called by RefreshOptionStates, because one
 * button depends on both a switch and a list.
 */
#include "panels/DeletePage.h"

#include <QWidget>

#include "controls/InputBox.h"
#include "panels/PageControls.h"

namespace {

constexpr int32_t kInputIcon = 515;

// The symbols 删常见符号 deletes, shown as its tool tip.
constexpr char16_t kCommonSymbols[] = u"~@#￥%…&$|*^_+<>`-=—（）()｛｝{}[]:：\"“”《》'\\/、";

// An empty cue or tip means there is none, and the call is left out.
void SetUpEdit(EditBox& box, const Text& text, const Text& cue, const Text& tip) {
    box.ControlSetFont(kPageEditFont);
    box.ControlSetText(text);
    if (!cue.empty()) box.EditSetCueText(cue);
    if (!tip.empty()) box.ControlSetTooltip(tip);
}

}  // namespace

BindingTable<rg_ShanChuGongNeng> rg_ShanChuMianBanLei::Bindings() {
    using S = rg_ShanChuGongNeng;
    BindingTable<S> t;
    t.Check(&S::删文本网址, 删文本网址);
    t.Check(&S::删超链接, 删超链接);
    t.Check(&S::删邮箱, 删邮箱);
    t.Check(&S::删电话号码, 删电话号码);
    t.Check(&S::删数字, 删数字);
    t.Check(&S::删字母, 删字母);
    t.Check(&S::删汉字, 删汉字);
    t.Check(&S::删常见标点, 删常见标点);
    t.Check(&S::删常见符号, 删常见符号);
    t.Check(&S::删非数母汉, 删非数母汉);
    t.PlainText(&S::其它保留字符, 保留字符框);
    t.Check(&S::删连续数字, 删连续数字);
    t.Number(&S::连续数字, 连续数字框);
    t.Check(&S::删指定单字, 删指定单字);
    t.PlainText(&S::指定单字, 指定单字框);
    t.Check(&S::删指定内容, 删指定内容);
    t.PlainText(&S::指定内容, 指定内容框);
    t.Choice(&S::指定内容类型, 指定内容类型);
    t.Check(&S::逐行删除, 逐行);
    t.Check(&S::删之间内容, 删之间内容);
    t.Choice(&S::之间模式, 之间模式);
    t.PlainText(&S::左边内容, 左边框);
    t.PlainText(&S::右边内容, 右边框);
    t.PlainText(&S::替换内容, 替换内容框);
    t.Check(&S::先找右边, 先右);
    return t;
}

void rg_ShanChuMianBanLei::InitChildren() {
    PrepareChildren();
    const auto button = [this](Button& b, int32_t icon, const Text& tip, int32_t x, int32_t y) {
        // The input icon is drawn at 16 and the paste icon at 15; the button itself is 26 square
        // in both cases.
        SetUpIconButton(b, icon, icon == kInputIcon ? 16 : 15, tip);
        CreateChild(b, x, y, 26, 26);
        b.ReloadStateImages(false);
    };
    const auto box = [this](Box& b, const Text& caption, const Text& tip, int32_t x, int32_t y, int32_t w) {
        b.SetCaption(caption);
        if (!tip.empty()) b.SetToolTip(tip);
        CreateChild(b, x, y, w, 26);
    };
    // The two small boxes that lie over the right end of an edit box.
    const auto smallBox = [this](Box& b, const Text& caption, const Text& tip, int32_t x, int32_t y,
                                 int32_t w) {
        b.SetCaption(caption);
        b.SetToolTip(tip);
        b.SetFontText(kPageSmallFont);
        // The same white in all four states, so hovering, pressing or disabling the box shows no
        // coloured patch on top of the edit box.
        b.BackNormal = b.BackHover = b.BackPressed = b.BackDisabled = 0xFFFFFF;
        CreateChild(b, x, y, w, 20);
    };
    const auto edit = [this](EditBox& b, const Text& text, const Text& cue, const Text& tip, int32_t x,
                             int32_t y, int32_t w) {
        SetUpEdit(b, text, cue, tip);
        CreateChild(b, x, y, w, 26);
    };
    const auto combo = [this](rg_VarnixZuGeKuang1& c, const Text& list, const Text& tip, int32_t x, int32_t y,
                              int32_t w) {
        c.Style = rg_VarnixZuGeKuang1::kStyleDropList;
        c.SetListText(list);
        // The first row is the choice until a saved setting replaces it; the list must be set
        // before a row can be selected.
        c.SelectIndex(0);
        if (!tip.empty()) c.SetToolTip(tip);
        CreateChild(c, x, y, w, 26);
    };

    // Rows: 1 at 7, 2 at 38, 3 at 70, 4 at 101, 5 at 134; switches lead each row at x 13.
    button(输入右边, kInputIcon, u"输入", 606, 134);
    // It covers the end of 右边框, which runs from 404 to 604: the box spans 542 to 602 and, at 20
    // high from 137, leaves 3 above and below within the row's 26. Moving or resizing the edit box
    // means moving this one too.
    smallBox(先右, u"先右", u"是否先找右边内容再找左边内容", 542, 137, 60);
    box(删常见符号, u"删常见符号", kCommonSymbols, 834, 7, 108);
    box(删常见标点, u"删常见标点", u"?？!！;；,，。", 722, 7, 108);
    连续数字框.EditSetCentred(true);
    edit(连续数字框, u"5", Text(), Text(), 828, 38, 38);
    box(删邮箱, u"删邮箱", Text(), 229, 7, 82);
    button(输入替换内容, kInputIcon, u"输入", 868, 134);
    box(删数字, u"删数字", Text(), 427, 7, 82);
    button(粘贴保留字符, kPasteIcon, u"粘贴", 682, 38);
    edit(保留字符框, Text(), u"输入不想删除的其它字符",
         u"因为本选项是删除数字字母汉字换行之外的全部字符，如果有哪些字符不想删除可以这里输入", 125, 38, 555);
    box(删字母, u"删字母", Text(), 513, 7, 82);
    button(输入指定内容, kInputIcon, u"输入", 742, 101);
    button(粘贴指定内容, kPasteIcon, Text(), 770, 101);
    // It ends at 738, just inside the right edge of 指定内容框 at 125 + 615 = 740.
    smallBox(逐行, u"逐行", u"是否逐行删除指定内容的前边或后边", 683, 104, 55);
    const Text content = u"删除连续的一串内容，或这些内容的前面内容、后面内容";
    edit(指定内容框, content, content, content, 125, 101, 615);
    box(删超链接, u"删超链接", u"不影响代码之外的纯文本网址", 125, 7, 100);
    box(删汉字, u"删汉字", Text(), 599, 7, 82);
    button(粘贴指定单字, kPasteIcon, u"粘贴", 912, 70);
    // The doubled backslash makes the user see a backslash and an n, the way to type a line break
    // in this one-line field.
    edit(指定单字框, u"输入任意个不重复单字，将逐个全部删除，换行使用\\n代表",
         u"输入任意个不重复单字，将逐个全部删除，换行使用\\n代表", u"输入任意个不重复单字，将逐个全部删除",
         125, 70, 785);
    combo(指定内容类型, u"本身内容\r\n及前面内容\r\n及后面内容\r\n的前面内容\r\n的后面内容", Text(), 800, 101,
          140);
    button(输入左边, kInputIcon, u"输入", 327, 134);
    button(粘贴左边, kPasteIcon, u"粘贴", 353, 134);
    edit(左边框, u"要删除内容的左边内容", u"要删除内容的左边内容", u"要删除内容的左边内容", 125, 134, 200);
    button(粘贴右边, kPasteIcon, u"粘贴", 632, 134);
    edit(右边框, u"要删除内容的右边内容", u"要删除内容的右边内容", u"要删除内容的右边内容", 404, 134, 200);
    到.ControlSetFont(kPageEditFont);
    到.ControlSetText(u"到");
    CreateChild(到, 383, 134, 20, 26);
    button(粘贴替换内容, kPasteIcon, u"粘贴", 894, 134);
    edit(替换内容框, Text(), Text(), u"被删除内容替换为的新内容，不填则不替换", 796, 134, 70);
    box(删连续数字, u"删连续数字", Text(), 716, 38, 108);
    box(删电话号码, u"删电话号码", Text(), 315, 7, 108);
    // The row order matters: RefreshBetweenOptions takes every index above 1 as extracting, so a
    // new mode has to go to the matching side of that limit.
    combo(之间模式, u"删除并替换为\r\n删除并替换为2\r\n提取中间内容\r\n提取中间内容2",
          u"2，就是包括左边内容和右边内容", 662, 134, 130);
    box(删文本网址, u"删文本网址", u"不影响超链接", 13, 7, 108);
    box(删指定单字, u"删指定单字", u"输入任意个不重复单字，将逐个全部删除", 13, 70, 108);
    box(删非数母汉, u"删非数母汉", Text(), 13, 38, 108);
    box(删指定内容, u"删指定内容", Text(), 13, 101, 108);
    box(删之间内容, u"删之间内容", Text(), 13, 134, 108);
    // The two small boxes lie over the right ends of edit boxes made after them.
    for (Box* b : {&先右, &逐行})
        if (QWidget* w = b->Window()) w->raise();
}

void rg_ShanChuMianBanLei::BindEvents() {
    // The handler passes the clicked box on, so that only the row it leads is refreshed. Switches
    // without dependent controls, such as 删邮箱, match no row and change nothing.
    for (Box* b : {&先右, &删常见符号, &删常见标点, &删邮箱, &删数字, &删字母, &逐行, &删超链接, &删汉字,
                   &删连续数字, &删电话号码, &删文本网址, &删指定单字, &删非数母汉, &删指定内容, &删之间内容})
        b->ConnectClicked(events_, [this](Button& sender) {
            RefreshOptionStates(&sender, 0);
            return 0;
        });
    for (Button* b : {&输入右边, &输入替换内容, &粘贴保留字符, &输入指定内容, &粘贴指定内容, &粘贴指定单字,
                      &输入左边, &粘贴左边, &粘贴右边, &粘贴替换内容})
        b->ConnectClicked(events_, [this](Button& sender) {
            OnButtonClicked(sender);
            return 0;
        });
    for (auto* c : {&指定内容类型, &之间模式})
        c->SelectionChanged.Bind(events_, [this](rg_VarnixZuGeKuang1& sender) {
            RefreshBetweenOptions(&sender);
            return 0;
        });
}

// Each block handles the row led by one switch. On a load all five run; on a click only the row of
// the sender does, so clicking 删连续数字 touches 连续数字框 and leaves the other rows as they are.
void rg_ShanChuMianBanLei::RefreshOptionStates(Control* sender, int32_t fromLoad) {
    const auto rowOf = [&](Box& option) { return fromLoad == 1 || sender == &option; };
    if (rowOf(删非数母汉)) 保留字符框.ControlSetEnabled(删非数母汉.Checked != 0);
    if (rowOf(删连续数字)) 连续数字框.ControlSetEnabled(删连续数字.Checked != 0);
    if (rowOf(删指定单字)) {
        const bool on = 删指定单字.Checked != 0;
        指定单字框.ControlSetEnabled(on);
        粘贴指定单字.ControlSetEnabled(on);
    }
    if (rowOf(删指定内容)) {
        const bool on = 删指定内容.Checked != 0;
        指定内容框.ControlSetEnabled(on);
        指定内容类型.SetDisabled(on ? 0 : 1);
        SetButtonUsable(逐行, on);
    }
    if (rowOf(删之间内容)) {
        const bool on = 删之间内容.Checked != 0;
        for (EditBox* b : {&左边框, &右边框, &替换内容框}) b->ControlSetEnabled(on);
        // The element type is written out because 先右 is a Box and the others are Buttons; a plain
        // list of mixed pointers has no single type to deduce.
        for (Button* b : std::initializer_list<Button*>{&粘贴左边, &输入左边, &粘贴右边, &输入右边,
                                                        &粘贴替换内容, &输入替换内容, &先右})
            SetButtonUsable(*b, on);
        之间模式.SetDisabled(on ? 0 : 1);
        // This has to come after the loop, which sets 输入替换内容 by the switch alone. With the row
        // switched on and mode 2 selected, the loop enables the button and this call disables it
        // again.
        RefreshBetweenOptions(&之间模式);
    }
}

void rg_ShanChuMianBanLei::RefreshBetweenOptions(Control* sender) {
    // Both lists share one handler, and a new choice in 指定内容类型 affects no other control.
    if (sender != &之间模式) return;
    // Modes 2 and 3 extract the between texts, so there is nothing to replace them with.
    const bool extracting = 之间模式.GetSelectedIndex() > 1;
    // The switch is tested along with the mode, so a change of mode cannot enable the button while
    // its row is off.
    SetButtonUsable(输入替换内容, 删之间内容.Checked != 0 && !extracting);
}

// Looks the button up in two tables, first the paste buttons and then the input buttons, and stops
// at the first match. A new button needs an entry in one of them as well as in BindEvents, or its
// click does nothing.
void rg_ShanChuMianBanLei::OnButtonClicked(Button& button) {
    struct Paste {
        Button* button;
        EditBox* box;
    };
    for (const Paste& p : {Paste{&粘贴保留字符, &保留字符框}, Paste{&粘贴指定内容, &指定内容框},
                           Paste{&粘贴指定单字, &指定单字框}, Paste{&粘贴左边, &左边框},
                           Paste{&粘贴右边, &右边框}, Paste{&粘贴替换内容, &替换内容框}})
        if (&button == p.button) {
            // Without a result the edit box keeps its text; otherwise the pasted text replaces all
            // of it and is not inserted at the cursor.
            if (std::optional<Text> text = PageTextToPaste(button)) p.box->ControlSetText(*text);
            return;
        }

    struct Input {
        Button* button;
        EditBox* box;
        const char16_t* description;
        const char16_t* caption;
    };
    // The description is the prompt handed to the input box, and the caption may be empty, as for
    // the three buttons of the between row.
    const Input inputs[] = {
        {&输入指定内容, &指定内容框, u"删除连续的一串内容，或这些内容的前面内容、后面内容：", u"删指定内容"},
        {&输入左边, &左边框, u"要删除内容的左边内容", u""},
        {&输入右边, &右边框, u"要删除内容的右边内容", u""},
        {&输入替换内容, &替换内容框, u"被删除内容替换为的新内容，不填则不替换", u""},
    };
    for (const Input& in : inputs) {
        if (&button != in.button) continue;
        // The button's name holds the edited text while the input box is open.
        if (RunInputBox(in.box->ControlGetText(), in.description, in.caption, &button.Name, 0, Text(), Text(),
                        Text(), Window()) == 1) {
            // Only result 1 takes the edited text over; after any other result the edit box stays
            // as it was. The name is cleared once the text has been copied, since it served only
            // to carry it.
            in.box->ControlSetText(button.Name);
            button.Name.clear();
        }
        return;
    }
}
