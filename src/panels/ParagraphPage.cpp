/*
 * Builds the paragraph settings page, ties its controls to the fields of the settings class and
 * keeps dependent controls enabled or disabled to match their check boxes. Line deletion options
 * stand left of a divider, paragraph options right of it. Clicks on the custom boxes go to
 * RefreshOptionStates, clicks on the platform boxes and radio buttons to RefreshDependentOptions;
 * the first calls the second when the numbering box is involved. In both, fromLoad 1 refreshes
 * everything and 0 only what the sender governs. Three buttons open an input box for longer texts.
 */
#include "panels/ParagraphPage.h"

#include <QPointer>

#include "controls/InputBox.h"
#include "panels/PageControls.h"

namespace {

constexpr char16_t kKeywordSample[] = u"中国|行省|联邦州";
// The tag lists of 忽略标签 and 归零标签: the separator line keeps the bar inside the items.
constexpr char16_t kTagList[] = u"{参数分隔符}其它分隔符\r\nh2|h3\r\nh2|h3|strong";
constexpr int32_t kRowHeight = 26;

// The list must be set before row 0 can be read back as text. An empty title leaves the combo's
// title as it was.
void SetUpCombo(rg_VarnixZuGeKuang1& combo, const Text& title, const Text& list) {
    if (!title.empty()) combo.SetTitle(title);
    combo.SetListText(list);
    // By text, so that a combo that allows typing shows the row in its edit part too.
    combo.SelectText(combo.GetItemText(0));
}

void SetComboUsable(rg_VarnixZuGeKuang1& combo, bool usable) {
    combo.SetDisabled(usable ? 0 : 1);
}

}  // namespace

const Text& ParagraphContainsDescription() {
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid.
    static const Text text =
        u"如果某行中包含了输入的关键词则将其删除。多个关键词使用|隔开。\r\n\r\n"
        u"PS：输入的关键词默认会删除首尾空白字符，如需保留，请在全部输入内容的前面插入一个$1$，代表保留空白字符";
    return text;
}

const Text& ParagraphExcludesDescription() {
    static const Text text =
        u"如果某行中没有包含输入的关键词则将其删除。多个关键词使用|隔开。\r\n\r\n"
        u"PS：输入的关键词默认会删除首尾空白字符，如需保留，请在全部输入内容的前面插入一个$1$，代表保留空白字符";
    return text;
}

const Text& ParagraphNumberFormatDescription() {
    static const Text text =
        u"引用举例：\r\n[数字]. \r\n[数字]、\r\n([数字])\r\n【[数字]】\r\n\r\n"
        u"还可以引用[中文数字]、[点号数字]最多20个、[括号数字]最多20个、[括号中文数字]最多10个、[圆圈数字]最多10、"
        u"[罗马数字]最多12个，超出范围则回归首序号循环。\r\n\r\n"
        u"[点号数字] ⒈⒉⒊⒋⒌⒍⒎⒏⒐⒑⒒⒓⒔⒕⒖⒗⒘⒙⒚⒛\r\n[括号数字] ⑴⑵⑶⑷⑸⑹⑺⑻⑼⑽⑾⑿⒀⒁⒂⒃⒄⒅⒆⒇\r\n"
        u"[括号中文数字] ㈠㈡㈢㈣㈤㈥㈦㈧㈨㈩\r\n[圆圈数字] ①②③④⑤⑥⑦⑧⑨⑩\r\n[罗马数字] ⅠⅡⅢⅣⅤⅥⅦⅧⅨⅩⅪⅫ";
    return text;
}

// Each row holds a pointer to a control of this page, so the table must not be used after the page
// is gone. Rows are loaded and read in the order given here.
BindingTable<rg_DuanLaGongNeng> rg_DuanLaMianBanLei::Bindings() {
    using S = rg_DuanLaGongNeng;
    BindingTable<S> t;
    t.Check(&S::删除行行号, 删除行行号);
    // 0 is shown as an empty box, which lets the cue text appear, and an empty box reads back as
    // 0.
    t.BlankAtZero(&S::行号, 行号框);
    t.PlatformCheck(&S::行号非空, 空行不计数);
    t.Check(&S::删除行包含, 删除行包含);
    t.PlainText(&S::行包含, 行包含框);
    t.Check(&S::删除行不含, 删除行不含);
    t.PlainText(&S::行不含, 行不含框);
    t.Check(&S::删除行字数, 删除行字数);
    t.Number(&S::行字数, 行字数框);
    t.Choice(&S::行字数大小, 行字数大小);
    t.PlatformCheck(&S::行字数忽略空, 忽略首尾空);
    t.Check(&S::删除行左右, 删除行左右);
    t.Number(&S::左边删除数, 左边删除数框);
    t.Number(&S::右边删除数, 右边删除数框);
    t.Check(&S::摘取段落, 摘取段落);
    // The order of the two buttons fixes the stored value: 按比例 is 0 and 按段落数 is 1. Swapping them
    // would reverse the meaning of saved settings.
    t.InvertedChoice(&S::摘取类型, 按比例, 按段落数);
    t.Percent(&S::比例值, 比例框);
    t.Number(&S::段落数1, 段落数1框);
    t.Number(&S::段落数2, 段落数2框);
    t.Choice(&S::摘取位置, 摘取位置);
    t.Check(&S::打乱段落, 按段落打乱);
    t.Check(&S::按符号打乱, 按符号打乱);
    t.PlainText(&S::打乱符号, 打乱符号框);
    t.Check(&S::删除最后段落, 删除最后段落);
    t.Check(&S::删除指定段落, 删除指定段落);
    t.BlankAtZero(&S::指定段落序号, 指定段落框);
    t.Check(&S::重置段落序号, 删除段落序号);
    t.PlatformCheck(&S::删除行头空白, 删行头空);
    t.PlatformCheck(&S::删除行序再添加, 重新添加序号);
    t.PlatformCheck(&S::添加行头缩进, 添加缩进);
    t.PlatformCheck(&S::自定义序号格式, 定义序号格式);
    // The number format lives in the button's Name, not in its caption, so this row works on that
    // text directly.
    t.PageText(&S::序号格式, 序号格式按钮.Name);
    t.PlatformCheck(&S::序号每篇重置, 每篇序号归零);
    t.PlainText(&S::忽略标签, 忽略标签);
    t.PlainText(&S::归零标签, 归零标签);
    return t;
}

void rg_DuanLaMianBanLei::InitChildren() {
    PrepareChildren();
    // Rows of the two blocks, left of and right of the divider.
    const int32_t row[5] = {7, 39, 72, 104, 134};
    const auto check = [this](CheckBox& box, const Text& caption, bool checked, int32_t x, int32_t y, int32_t w) {
        box.ControlSetText(caption);
        box.ControlSetFont(kPageEditFont);
        CreateChild(box, x, y, w, kRowHeight);
        // The state is set after the child is created, since a platform check box without a widget
        // reads as unchecked.
        box.CheckBoxSetChecked(checked);
    };
    const auto edit = [this](EditBox& box, const Text& text, const Text& cue, int32_t x, int32_t y, int32_t w,
                             bool centred = true) {
        box.ControlSetFont(kPageEditFont);
        box.ControlSetText(text);
        box.EditSetCueText(cue);
        box.EditSetCentred(centred);
        CreateChild(box, x, y, w, kRowHeight);
    };
    const auto box = [this](Box& b, const Text& caption, int32_t x, int32_t y, int32_t w) {
        SetUpCheckBox(b, caption, false);
        CreateChild(b, x, y, w, kRowHeight);
    };
    const auto pictureButton = [this](Button& b, const Text& caption, int32_t x, int32_t y, int32_t w) {
        SetUpIconButton(b, 515, 16, Text());
        // SetUpIconButton was given an empty text, so the caption has to follow it. An empty
        // caption leaves the picture alone, as on the two 26 unit wide edit buttons.
        if (!caption.empty()) b.SetCaption(caption);
        CreateChild(b, x, y, w, kRowHeight);
        b.ReloadStateImages(false);
    };

    check(每篇序号归零, u"每篇序号归零", false, 826, row[3], 120);
    check(删行头空, u"删行头空", true, 632, row[3], 92);
    // The doubled backslash puts a backslash and an n into the box, not a line break; the cue text
    // explains that pair to the user. This is the one edit box that is not centred.
    edit(打乱符号框, u"。|！|!|，|,|？|?|\\n", u"使用|隔开多个符号，\\n代表换行符，不填为换行", 636, row[1], 306, false);
    打乱符号框.ControlSetTooltip(u"使用|隔开多个符号，\\n代表换行符，不填为换行");
    box(按符号打乱, u"按符号打乱", 494, row[1], 120);
    // The divider between the line block and the paragraph block: a grey line, 1 unit wide.
    分隔线.LabelSetColours(-1, 0xC0C0C0);
    // The left block reaches 351 at most (忽略首尾空, 253 + 98) and the right one starts at 365, so the
    // line at 352 touches neither. New or wider controls on the left must keep to that limit.
    CreateChild(分隔线, 352, 1, 1, 166);
    // This is the default format; it is the text the PageText row in Bindings loads and reads,
    // while the button itself shows 输入.
    序号格式按钮.Name = u"[数字].";
    pictureButton(序号格式按钮, u"输入", 497, row[4], 64);
    edit(指定段落框, Text(), u"-1尾段落，-2倒数第二段落", 636, row[0], 306);
    box(删除最后段落, u"删除最后段落", 365, row[0], 128);
    pictureButton(包含编辑按钮, Text(), 318, row[1], 26);
    edit(行号框, Text(), u"-1或-2倒数行", 126, row[0], 110);
    行号框.ControlSetTooltip(u"-1代表尾行，-2代表倒数第二行");
    box(删除行行号, u"删除行.行号", 13, row[0], 112);
    edit(行包含框, kKeywordSample, Text(), 126, row[1], 188);
    box(删除行包含, u"删除行.包含", 13, row[1], 112);
    pictureButton(不含编辑按钮, Text(), 318, row[2], 26);
    edit(行不含框, kKeywordSample, Text(), 126, row[2], 188);
    edit(行字数框, u"10", Text(), 126, row[3], 40);
    // The row order is the stored value, since this combo is bound as a Choice: 大于删除 is 0 and 不等删除
    // is 3. Reordering the rows would change what saved settings mean.
    SetUpCombo(行字数大小, Text(), u"大于删除\r\n小于删除\r\n等于删除\r\n不等删除");
    CreateChild(行字数大小, 170, row[3], 80, kRowHeight);
    box(按段落打乱, u"按段落打乱", 365, row[1], 120);
    范围连字符.ControlSetText(u"-");
    范围连字符.ControlSetFont(kPageEditFont);
    CreateChild(范围连字符, 697, row[2], 10, kRowHeight);
    edit(段落数1框, u"3", Text(), 664, row[2], 32);
    按段落数.ControlSetText(u"按段落数");
    按段落数.ControlSetFont(kPageEditFont);
    CreateChild(按段落数, 578, row[2], 86, kRowHeight);
    // Matches the value 1 of 摘取类型, which is also what a read gives when 按比例 is not checked.
    按段落数.RadioSetChecked(true);
    edit(比例框, u"50%", Text(), 530, row[2], 44);
    edit(段落数2框, u"5", Text(), 707, row[2], 32);
    摘取位置.SetFontText(kPageEditFont);
    // Four rows in the combo's pairs form: item text, then its value, lines separated by LF alone.
    SetUpCombo(摘取位置, u"摘取位置", u"开头位置\n0\n中间位置\n0\n尾部位置\n0\n随机位置\n0");
    CreateChild(摘取位置, 745, row[2], 197, kRowHeight);
    按比例.ControlSetText(u"按比例");
    按比例.ControlSetFont(kPageEditFont);
    CreateChild(按比例, 460, row[2], 70, kRowHeight);
    box(删除指定段落, u"删除指定段落", 494, row[0], 128);
    check(重新添加序号, u"重新添加序号", true, 494, row[3], 128);
    check(定义序号格式, u"定义序号格式", false, 365, row[4], 128);
    check(添加缩进, u"添加缩进", true, 728, row[3], 92);
    box(删除段落序号, u"删除段落序号", 365, row[3], 128);
    edit(左边删除数框, Text(), u"左边删除数", 126, row[4], 108);
    左边删除数框.ControlSetTooltip(u"每行左边删除的字符数，不填则不删除");
    edit(右边删除数框, Text(), u"右边删除数", 238, row[4], 106);
    右边删除数框.ControlSetTooltip(u"每行右边删除的字符数，不填则不删除");
    check(空行不计数, u"空行不计数", true, 242, row[0], 106);
    空行不计数.ControlSetTooltip(u"是否只有非空行才计数行号");
    check(忽略首尾空, u"忽略首尾空", true, 253, row[3], 98);
    忽略首尾空.ControlSetTooltip(u"是否忽略每行的首尾空白字符不计字数");
    // Both combos differ only in title, tip and position: the first spans 567 to 752 and the
    // second starts at 757, which leaves a gap of 5.
    for (auto [combo, title, tip, x] :
         {std::tuple{&忽略标签, u"忽略标签", u"遇到段落中包含这些标签时忽略重置序号", 567},
          std::tuple{&归零标签, u"归零标签", u"遇到段落中包含这些标签时把序号归零", 757}}) {
        combo->SetFontText(kPageEditFont);
        // Typing allowed, so that a tag list of the user's own (not a row) is shown and kept.
        combo->Style = rg_VarnixZuGeKuang1::kStyleEditable;
        // The style has to be set before this call, so that the row selected inside SetUpCombo
        // also appears in the edit part.
        SetUpCombo(*combo, title, kTagList);
        CreateChild(*combo, x, row[4], 185, kRowHeight);
        combo->SetToolTip(tip);
    }
    box(删除行不含, u"删除行.不含", 13, row[2], 112);
    box(删除行字数, u"删除行.字数", 13, row[3], 112);
    box(删除行左右, u"删除行.左右", 13, row[4], 112);
    box(摘取段落, u"摘取段落", 365, row[2], 95);
}

void rg_DuanLaMianBanLei::BindEvents() {
    // The clicked box is passed on with fromLoad 0, so only the controls it governs are touched.
    // 按段落打乱 and 删除最后段落 govern none, and their clicks change no states.
    for (Box* b : {&按符号打乱, &删除最后段落, &删除行行号, &删除行包含, &按段落打乱, &删除指定段落, &删除段落序号,
                   &删除行不含, &删除行字数, &删除行左右, &摘取段落})
        b->ConnectClicked(events_, [this](Button& sender) {
            RefreshOptionStates(&sender, 0);
            return 0;
        });
    // Of these, 定义序号格式 and 重新添加序号 have dependents in RefreshDependentOptions; the others match no
    // branch there.
    for (CheckBox* b : {&每篇序号归零, &删行头空, &重新添加序号, &定义序号格式, &添加缩进, &空行不计数, &忽略首尾空})
        b->Clicked.Bind(events_, [this](CheckBox& sender) {
            RefreshDependentOptions(&sender, 0);
            return 0;
        });
    for (RadioButton* r : {&按段落数, &按比例})
        r->Clicked.Bind(events_, [this](RadioButton& sender) {
            RefreshDependentOptions(&sender, 0);
            return 0;
        });
    for (Button* b : {&序号格式按钮, &包含编辑按钮, &不含编辑按钮})
        b->ConnectClicked(events_, [this](Button& sender) {
            OnButtonClicked(sender);
            return 0;
        });
}

// Each block copies the state of one custom box to the controls that depend on it. With fromLoad 1
// every block runs and sender may be null; with 0 at most one block runs. A new box with
// dependents needs a block here and a place in the list in BindEvents.
void rg_DuanLaMianBanLei::RefreshOptionStates(Control* sender, int32_t fromLoad) {
    const auto applies = [&](Box& box) { return fromLoad == 1 || sender == &box; };
    if (applies(删除行左右)) {
        const bool on = 删除行左右.Checked != 0;
        左边删除数框.ControlSetEnabled(on);
        右边删除数框.ControlSetEnabled(on);
    }
    if (applies(摘取段落)) {
        const bool on = 摘取段落.Checked != 0;
        // The list type is spelled out because the controls are of different classes and no common
        // type could be deduced from the braces.
        for (Control* c : std::initializer_list<Control*>{&按比例, &按段落数, &比例框, &段落数1框, &段落数2框})
            c->ControlSetEnabled(on);
        // The custom combo is switched through its disabled flag rather than ControlSetEnabled,
        // hence the separate call.
        SetComboUsable(摘取位置, on);
    }
    if (applies(删除指定段落)) 指定段落框.ControlSetEnabled(删除指定段落.Checked != 0);
    if (applies(按符号打乱)) 打乱符号框.ControlSetEnabled(按符号打乱.Checked != 0);
    if (applies(删除段落序号)) {
        const bool on = 删除段落序号.Checked != 0;
        // Everything in the numbering group first follows the main box alone; the finer conditions
        // are applied at the end of this block.
        for (CheckBox* c : {&删行头空, &重新添加序号, &添加缩进, &定义序号格式, &每篇序号归零}) c->ControlSetEnabled(on);
        SetButtonUsable(序号格式按钮, on);
        SetComboUsable(忽略标签, on);
        SetComboUsable(归零标签, on);
        // Must come last, as it narrows what was just enabled. With the main box checked and
        // 定义序号格式 unchecked, the format button is made usable above and unusable again here.
        RefreshDependentOptions(nullptr, 1);
    }
    if (applies(删除行行号)) {
        const bool on = 删除行行号.Checked != 0;
        行号框.ControlSetEnabled(on);
        空行不计数.ControlSetEnabled(on);
    }
    if (applies(删除行包含)) {
        行包含框.ControlSetEnabled(删除行包含.Checked != 0);
        SetButtonUsable(包含编辑按钮, 删除行包含.Checked != 0);
    }
    if (applies(删除行不含)) {
        行不含框.ControlSetEnabled(删除行不含.Checked != 0);
        SetButtonUsable(不含编辑按钮, 删除行不含.Checked != 0);
    }
    if (applies(删除行字数)) {
        const bool on = 删除行字数.Checked != 0;
        行字数框.ControlSetEnabled(on);
        SetComboUsable(行字数大小, on);
        忽略首尾空.ControlSetEnabled(on);
    }
}

// Handles the second level, where a control depends on the numbering box and on a platform box as
// well. Loading does not raise the page's handlers, so a full pass with fromLoad 1 is needed to
// bring these states in line.
void rg_DuanLaMianBanLei::RefreshDependentOptions(Control* sender, int32_t fromLoad) {
    // A platform check box without a widget reads as unchecked.
    const bool numbering = 删除段落序号.Checked != 0;
    if (fromLoad == 1 || sender == &定义序号格式)
        SetButtonUsable(序号格式按钮, numbering && 定义序号格式.CheckBoxGetChecked() != 0);
    if (fromLoad == 1 || sender == &重新添加序号) {
        // Indenting needs both boxes, but 删行头空 follows the numbering box alone: with numbering on
        // and 重新添加序号 off, the first is disabled and the second stays enabled.
        添加缩进.ControlSetEnabled(numbering && 重新添加序号.CheckBoxGetChecked() != 0);
        删行头空.ControlSetEnabled(numbering);
    }
}

// Opens an input box filled with the text of the edit box and copies the result back on
// confirmation. The button's Name serves as the buffer for the result and is left empty
// afterwards, so these buttons must not keep anything else in it.
void rg_DuanLaMianBanLei::EditKeywordBox(Button& button, EditBox& box, const Text& description,
                                        const Text& caption) {
    // The page (and the name text) can go while the box is open: then the run gives 0 and writes
    // nothing, and nothing here is touched again.
    QPointer<QWidget> page(Window());
    const int32_t confirmed =
        RunInputBox(box.ControlGetText(), description, caption, &button.Name, 0, Text(), Text(), Text(), Window());
    // button and box belong to the page, so this test has to stand before any use of them after
    // the run.
    if (page.isNull()) return;
    if (confirmed == 1) box.ControlSetText(button.Name);
    // Emptied after 取消 too, so that no result of this edit is left for the next one.
    button.Name.clear();
}

// The sender's address picks the case; an unknown button does nothing.
void rg_DuanLaMianBanLei::OnButtonClicked(Button& sender) {
    if (&sender == &包含编辑按钮) {
        EditKeywordBox(sender, 行包含框, ParagraphContainsDescription(), u"包含删除");
    } else if (&sender == &不含编辑按钮) {
        EditKeywordBox(sender, 行不含框, ParagraphExcludesDescription(), u"不包含删除");
    } else if (&sender == &序号格式按钮) {
        // Here Name is the setting itself, not a spare buffer, so the edit goes into a copy. Name
        // changes only when the run gives 1; after any other result the old format stays.
        Text edited = sender.Name;
        if (RunInputBox(sender.Name, ParagraphNumberFormatDescription(), u"序号格式", &edited, 0, Text(), Text(),
                        Text(), Window()) == 1)
            sender.Name = edited;
    }
}
