#include "panels/LineInsertPage.h"

#include "controls/InputBox.h"
#include "panels/PageControls.h"

namespace {

constexpr int32_t kPlaceholderColour = 0x5353;
constexpr int32_t kPairColour = 0x80;
constexpr char16_t kInsertTip[] = u"点击输入到编辑框当前位置";

}  // namespace

const Text& LineInsertKeywordDescription() {
    static const Text text = u"一行一个关键词，按顺序调用";
    return text;
}

const Text& LineInsertAcrosticDescription() {
    static const Text text =
        u"输入用于藏头引用效果的文字，然后在行首、行尾插入 #藏头# 即可实现逐个字符插入到行首或行尾。\r\n\r\n"
        u"下面是一些符号数字，可输入引用：\r\n\r\n㈠㈡㈢㈣㈤㈥㈦㈧㈨㈩\r\nⅠⅡⅢⅣⅤⅥⅦⅧⅨⅩ\r\n①②③④⑤⑥⑦⑧⑨⑩\r\n"
        u"⒈⒉⒊⒋⒌⒍⒎⒏⒐⒑⒒⒓⒔⒕⒖⒗⒘⒙⒚⒛\r\n⑴⑵⑶⑷⑸⑹⑺⑻⑼⑽⑾⑿⒀⒁⒂⒃⒄⒅⒆⒇";
    return text;
}

const Text& LineInsertContainsDescription() {
    static const Text text =
        u"该行必须包含的内容（多个使用|隔开），包含则插入。\r\n"
        u"PS：输入的关键词默认会删除首尾空白字符，如需保留，请在全部输入内容的前面插入一个$1$，代表保留空白字符";
    return text;
}

const Text& LineInsertExcludesDescription() {
    static const Text text =
        u"该行不能包含的内容（多个使用|隔开），不包含才会插入。\r\n"
        u"PS：输入的关键词默认会删除首尾空白字符，如需保留，请在全部输入内容的前面插入一个$1$，代表保留空白字符";
    return text;
}

BindingTable<rg_HangChaGongNeng> rg_HangChaMianBanLei::Bindings() {
    using S = rg_HangChaGongNeng;
    BindingTable<S> t;
    t.PlainText(&S::行首内容, 行首框);
    t.PlainText(&S::行尾内容, 行尾框);
    t.Check(&S::仅限非空行, 仅限非空行);
    t.Check(&S::仅插第一行, 仅插第一行);
    t.Check(&S::编号每篇重置, 编号每篇重置);
    t.Check(&S::关键词每次更换, 关键词每次更换);
    t.Check(&S::行包含, 行包含);
    t.PageText(&S::包含内容, 包含输入.Name);
    t.Check(&S::行不含, 行不含);
    t.PageText(&S::不含内容, 不含输入.Name);
    t.PageText(&S::藏头, 藏头按钮.Name);
    t.PageText(&S::关键词, 关键词按钮.Name);
    return t;
}

std::array<rg_VarnixAnNiu1*, 7> rg_HangChaMianBanLei::PlaceholderButtons() {
    return {&关键词占位, &数字编号, &字母编号, &简体编号, &繁体编号, &罗马编号, &藏头占位};
}

void rg_HangChaMianBanLei::InitChildren() {
    PrepareChildren();
    SetUpCheckBox(关键词每次更换, u"关键词每次更换", false);
    CreateChild(关键词每次更换, 789, 86, 144, 24);
    关键词每次更换.SetToolTip(u"如果连续多次引用 #关键词#，是否每次更换新关键词");

    // The small picture buttons beside #藏头# and #关键词#.
    const auto pictureOnly = [this](Button& b, int32_t x, const Text& tip) {
        SetUpIconButton(b, 515, 13, Text());
        b.Margin = 0;
        b.DeriveStateColours(kPlaceholderColour);
        CreateChild(b, x, 139, 19, 22);
        b.ReloadStateImages(false);
        b.SetToolTip(tip);
    };
    const auto placeholder = [this](Button& b, const Text& caption, int32_t x, int32_t w) {
        b.SetCaption(caption);
        b.DeriveStateColours(kPlaceholderColour);
        CreateChild(b, x, 139, w, 22);
        b.SetToolTip(kInsertTip);
    };
    const auto listButton = [this](Button& b, int32_t y, int32_t h) {
        SetUpIconButton(b, 515, 16, Text());
        b.SetCaption(u"输入");
        CreateChild(b, 865, y, 64, h);
        b.ReloadStateImages(false);
    };
    const auto paste = [this](Button& b, int32_t x, int32_t y) {
        SetUpIconButton(b, kPasteIcon, 13, Text());
        b.SetCaption(u"粘贴");
        b.SetFontText(kPageSmallFont);
        CreateChild(b, x, y, 51, 22);
        b.ReloadStateImages(false);
    };
    const auto textBox = [this](EditBox& box, const Text& text, int32_t x, int32_t y) {
        box.EditSetMultiLine(true);
        box.EditSetVerticalScrollBar(true);
        box.ControlSetFont(kPageEditFont);
        box.ControlSetText(text);
        CreateChild(box, x, y, 367, 95);
    };

    pictureOnly(关键词按钮, 647, u"输入关键词");
    placeholder(关键词占位, u"#关键词#", 571, 77);
    段落标签按钮.SetCaption(u"<p>|</p>");
    段落标签按钮.DeriveStateColours(kPairColour);
    CreateChild(段落标签按钮, 674, 139, 85, 22);
    段落标签按钮.SetToolTip(u"点击覆盖到编辑框当前位置");
    pictureOnly(藏头按钮, 543, u"输入藏头");
    listButton(包含输入, 113, 22);
    paste(粘贴行首, 322, 5);
    行首标签.SetCaption(u"插入行首的内容");
    CreateChild(行首标签, 6, 6, 367, 30);
    textBox(行首框, u"<p>", 6, 38);
    paste(粘贴行尾, 708, 5);
    行尾标签.SetCaption(u"插入行尾的内容");
    CreateChild(行尾标签, 392, 5, 367, 30);
    textBox(行尾框, u"</p>", 392, 37);
    placeholder(数字编号, u"#数字编号#", 6, 96);
    placeholder(字母编号, u"#字母编号#", 101, 96);
    placeholder(简体编号, u"#简体编号#", 195, 96);
    placeholder(繁体编号, u"#繁体编号#", 290, 96);
    placeholder(罗马编号, u"#罗马编号#", 385, 96);
    SetUpCheckBox(编号每篇重置, u"编号每篇重置", false);
    CreateChild(编号每篇重置, 789, 59, 128, 24);
    placeholder(藏头占位, u"#藏头#", 479, 65);
    SetUpCheckBox(行包含, u"行包含", false);
    CreateChild(行包含, 789, 113, 83, 24);
    listButton(不含输入, 139, 24);
    SetUpCheckBox(行不含, u"行不含", false);
    CreateChild(行不含, 789, 139, 83, 24);
    SetUpCheckBox(仅限非空行, u"仅限非空行", false);
    CreateChild(仅限非空行, 789, 6, 128, 24);
    SetUpCheckBox(仅插第一行, u"仅插第一行", false);
    CreateChild(仅插第一行, 789, 33, 128, 24);
    // The paste buttons sit on their labels and the 输入 buttons on their check boxes, all made after
    // them: raised, so they stay in front.
    for (Button* b : {&粘贴行首, &粘贴行尾, &包含输入, &不含输入})
        if (QWidget* w = b->Window()) w->raise();
}

void rg_HangChaMianBanLei::BindEvents() {
    // The insertion target follows the focus of the two text boxes only: a button or check box taking
    // the focus leaves it.
    for (EditBox* box : {&行首框, &行尾框})
        box->FocusGained.Bind(events_, [this](Control& c) {
            OnControlFocused(c);
            return 0;
        });
    for (Button* b : {&关键词按钮, &关键词占位, &段落标签按钮, &藏头按钮, &包含输入, &粘贴行首, &粘贴行尾, &数字编号,
                      &字母编号, &简体编号, &繁体编号, &罗马编号, &藏头占位, &不含输入})
        b->ConnectClicked(events_, [this](Button& sender) {
            OnButtonClicked(sender);
            return 0;
        });
    for (Box* box : {&关键词每次更换, &编号每篇重置, &行包含, &行不含, &仅限非空行, &仅插第一行})
        box->ConnectClicked(events_, [this](Button& sender) {
            RefreshOptionStates(&sender, 0);
            return 0;
        });
}

void rg_HangChaMianBanLei::OnControlFocused(Control& sender) {
    if (&sender == &行首框) insertTarget = 0;
    if (&sender == &行尾框) insertTarget = 1;
}

void rg_HangChaMianBanLei::RefreshOptionStates(Control* sender, int32_t fromLoad) {
    if (fromLoad == 1 || sender == &行包含) SetButtonUsable(包含输入, 行包含.Checked != 0);
    if (fromLoad == 1 || sender == &行不含) SetButtonUsable(不含输入, 行不含.Checked != 0);
}

void rg_HangChaMianBanLei::EditButtonList(Button& button, const Text& description) {
    Text edited = button.Name;
    if (RunInputBox(button.Name, description, Text(), &edited, 0, Text(), Text(), Text(), Window()) == 1)
        button.Name = edited;
}

void rg_HangChaMianBanLei::OnButtonClicked(Button& sender) {
    for (Button* b : PlaceholderButtons())
        if (&sender == b) {
            EditBox& box = TargetBox();
            box.EditReplaceSelection(sender.GetCaption());
            box.ControlSetFocus();
            return;
        }
    if (&sender == &段落标签按钮) {
        行首框.ControlSetText(u"<p>");
        行尾框.ControlSetText(u"</p>");
    } else if (&sender == &粘贴行首 || &sender == &粘贴行尾) {
        if (std::optional<Text> text = PageTextToPaste(sender)) (&sender == &粘贴行首 ? 行首框 : 行尾框).ControlSetText(*text);
    } else if (&sender == &关键词按钮) {
        EditButtonList(sender, LineInsertKeywordDescription());
    } else if (&sender == &藏头按钮) {
        EditButtonList(sender, LineInsertAcrosticDescription());
    } else if (&sender == &包含输入) {
        EditButtonList(sender, LineInsertContainsDescription());
    } else if (&sender == &不含输入) {
        EditButtonList(sender, LineInsertExcludesDescription());
    }
}
