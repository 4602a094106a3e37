/*
 * Builds the position-insertion page, ties its controls to the settings record and keeps the
 * visible and enabled controls in step with two choices, the data source and the target position.
 * InitChildren creates the controls, BindEvents routes combos, buttons, drops and the timer to
 * their handlers, and OnCreated fills the position group before it loads the saved settings. The
 * long content texts live in the Name of their buttons, which the input box, file drops and the
 * binding table share. Dropped paths arrive one per event, are gathered in droppedPaths_ and are
 * handled once the last has come.
 */
#include "panels/PositionInsertPage.h"

#include <QPalette>

#include "controls/InputBox.h"
#include "panels/PageSetup.h"

namespace {

constexpr char16_t kPageFont[] = u"微软雅黑, 11, 0, 0, 0, 0, 0";
constexpr char16_t kRandomCaption[] = u"输入随机内容";
constexpr char16_t kSequenceCaption[] = u"输入顺序内容";

// Built on the first call and shared by 行号 and 非空行号. Negative entries count from the end, so -1 is
// the last line.
const Text& LineNumberList() {
    static const Text list = ListLines({u"1", u"2", u"3", u"5", u"10", u"-1", u"-2", u"-3", u"-5", u"-10"});
    return list;
}

// Serves both count combos; an entry is either a fixed number or a range such as 3-5.
const Text& CountList() {
    static const Text list = ListLines({u"1", u"3", u"5", u"10", u"1-3", u"3-5", u"1-5", u"3-10"});
    return list;
}

}  // namespace

const Text& PlaceholderHelp() {
    // The text begins with a line break so that OnButtonClicked can append it straight to a
    // prompt's last sentence.
    static const Text help =
        u"\r\n"
        u"可以使用 [标题] 代表文件名，还支持 "
        u"[标题BASE64编码_ANSI]、[标题BASE64编码_UTF8]、[标题BASE64编码_UTF16LE]、"
        u"[标题BASE64编码_UTF16BE]、[标题URL编码_ANSI]、[标题URL编码_UTF8]、[标题UCS2编码]、[标题UCS2编码2]、"
        u"[标题转义符编码_16进制]、[标题转义符编码2_16进制]、[标题转义符编码_10进制]、[标题转义符编码2_"
        u"10进制]\r\n"
        u"\r\n"
        u"还可以输入 [标题分词]、[标题分词3]、[内容分词]、[内容分词3]，数字可以自由填写，不写数字时默认为5，"
        u"0代表全部分词结果；[内容摘要]、[内容摘要150] 代表内容摘要，数字可以自由填写，不写数字时默认为130；"
        u"[字数]、[非空字数] 代表文章的字数\r\n"
        u"\r\n"
        u"标题按“（/(，, ”这些符号分割后取第一段就是短标题，可以使用 [短标题]、[短标题BASE64编码_ANSI] 等等";
    return help;
}

BindingTable<rg_WeiChaGongNeng> rg_WeiChaMianBanLei::Bindings() {
    using S = rg_WeiChaGongNeng;
    BindingTable<S> t;
    // The two drop-list combos go through Choice, while the editable ones go through PlainText or
    // Number because their text can be typed freely.
    t.Choice(&S::数据来源, 数据来源);
    // The binding is to the button's Name, so whatever OnButtonClicked or OnFilesDropped writes
    // there is what the settings take.
    t.PageText(&S::固定内容, 输入固定内容.Name);
    t.PageText(&S::随机内容, 输入随机内容.Name);
    t.PageText(&S::顺序内容, 输入顺序内容.Name);
    t.PageText(&S::关键词, 输入关键词.Name);
    t.PlainText(&S::随机数量, 随机数量);
    t.PlainText(&S::顺序数量, 顺序数量);
    t.Number(&S::某行号, 行号);
    t.Number(&S::非空某行号, 非空行号);
    t.PlainText(&S::内容提取方式, 内容格式);
    t.PlainText(&S::关键词行间隔符, 行间隔符);
    t.Option(&S::插入位置, positionGroup);
    t.Number(&S::指定行, 指定行号);
    t.Choice(&S::插入行类型, 插入行类型);
    t.PlainText(&S::定位字符, 定位字符);
    t.PlatformCheck(&S::全部字符, 全部);
    t.Number(&S::定位位置, 定位位置);
    return t;
}

std::array<rg_VarnixXuanZhongKuang1*, 13> rg_WeiChaMianBanLei::PositionBoxes() {
    // InitChildren pairs this order with its table of places and captions, and OnCreated adds the
    // boxes to positionGroup in it. Moving an entry would give boxes the wrong caption and change
    // the meaning of stored positions; 指定行, for example, is index 4.
    return {&头部,       &尾部,       &首行,         &尾行,   &指定行, &标题前, &标题后,
            &标题前或后, &替换原标题, &标题随机位置, &字符前, &字符后, &位置};
}

void rg_WeiChaMianBanLei::CreateInFrame(Control& child, int32_t x, int32_t y, int32_t width, int32_t height) {
    // The parent is 插入到, so that frame has to be created first. TakeChildId uses up an id on each
    // call, which makes the order of the calls in InitChildren decide the ids: 全部 gets 112 right
    // after the frame's 111.
    child.ControlCreate(插入到, ScaleDesignValue(x), ScaleDesignValue(y), ScaleDesignValue(width),
                        ScaleDesignValue(height), TakeChildId());
}

void rg_WeiChaMianBanLei::InitChildren() {
    PrepareChildren();
    const int32_t editable = rg_VarnixZuGeKuang1::kStyleEditable,
                  dropList = rg_VarnixZuGeKuang1::kStyleDropList;
    const auto contentButton = [this](rg_VarnixAnNiu1& b, const char16_t* caption, int32_t x, int32_t w) {
        SetUpIconButton(b, 515, 15, Text());
        b.SetCaption(caption);
        b.SetFontText(kPageFont);
        CreateChild(b, x, 6, w, 26);
        b.ReloadStateImages(false);
    };

    SetUpPageCombo(
        内容格式, u"内容格式",
        ListLines({u"{参数分隔符}其它分隔符", u"一行一个", u"使用|隔开", u"使用,隔开", u"使用\\n隔开",
                   u"使用|,\\n等隔开", u"<p>和</p>之间", u"<p>和</p>之间先找尾", u"<p和</p>之间",
                   u"<p和</p>之间先找尾", u"<div和</div>之间", u"<div和</div>之间先找尾"}),
        0, editable);
    CreateChild(内容格式, 422, 6, 262, 26);
    SetUpPageCombo(非空行号, u"行号", LineNumberList(), 0, editable);
    // 非空行号, 输入关键词, the two counts, 输入固定内容 and 行号 all start at x 173, y 6. They can share the spot
    // because RefreshOptionStates shows just the ones of the chosen source.
    非空行号.SetFontText(kPageFont);
    CreateChild(非空行号, 173, 6, 237, 26);
    非空行号.SetToolTip(u"行号从1开始，-1倒数第一行");
    contentButton(输入关键词, u"输入关键词", 173, 237);
    SetUpPageCombo(随机数量, u"随机数量", CountList(), 0, editable);
    SetUpPageCombo(顺序数量, u"顺序数量", CountList(), 0, editable);
    for (rg_VarnixZuGeKuang1* count : {&随机数量, &顺序数量}) {
        count->SetFontText(kPageFont);
        // A count ends at 173 + 109 = 282 and its content button runs from 288 to 288 + 122 = 410,
        // the same right edge as the single controls with 173 + 237.
        CreateChild(*count, 173, 6, 109, 26);
        count->SetToolTip(u"随机数量的话可以填比如3-5");
    }
    contentButton(输入固定内容, u"输入固定内容", 173, 237);
    SetUpPageCombo(行号, u"行号", LineNumberList(), 0, editable);
    行号.SetFontText(kPageFont);
    CreateChild(行号, 173, 6, 237, 26);
    行号.SetToolTip(u"行号从1开始，-1倒数第一行");
    contentButton(输入随机内容, kRandomCaption, 288, 122);
    输入随机内容.SetToolTip(u"拖放文件路径时自动输入该路径到随机内容");
    contentButton(输入顺序内容, kSequenceCaption, 288, 122);
    输入顺序内容.SetToolTip(u"拖放文件路径时自动输入该路径到顺序内容");
    // The order of the entries is the index that RefreshOptionStates tests, from 0 for fixed
    // content to 5 for the keyword line, so a new entry belongs at the end.
    SetUpPageCombo(
        数据来源, u"将",
        ListLines({u"固定内容", u"随机内容", u"顺序内容", u"指定行", u"指定行(不包括空行)", u"关键词所在行"}),
        0, dropList);
    CreateChild(数据来源, 13, 6, 147, 26);

    插入到.SetCaption(u"插入到");
    插入到.SetFontText(kPageFont);
    插入到.LineMode = 0;
    CreateChild(插入到, 13, 37, 928, 134);

    // The frame's controls, at places inside it.
    全部.ControlSetText(u"全部");
    全部.ControlSetFont(kPageFont);
    CreateInFrame(全部, 359, 97, 51, 24);
    // 全部 lies over the right end of the locator field (359 to 410 inside 192 to 413). Qt fills a
    // widget's background from its palette when autoFillBackground is on; the white fill hides the
    // field beneath.
    if (QWidget* w = 全部.Window()) {
        QPalette palette = w->palette();
        palette.setColor(QPalette::Window, Qt::white);
        w->setPalette(palette);
        w->setAutoFillBackground(true);
    }
    const auto stepEdit = [this](StepEditBox& edit, int32_t y, const char16_t* tip) {
        edit.ControlSetFont(kPageFont);
        edit.ControlSetText(u"3");
        edit.ControlSetTooltip(tip);
        // The field covers 522 to 567, inside the right part of the 位置 or 指定行 box in its row,
        // which runs from 446 to 574. That overlap is why the fields are raised at the end of
        // InitChildren.
        CreateInFrame(edit, 522, y, 45, 26);
    };
    stepEdit(定位位置, 96,
             u"输入字符位置，从1开始，将插入到该位置。如果位置为负值，-1代表倒数第1个字，-2倒数第2个字。");
    定位字符.ControlSetFont(kPageFont);
    定位字符.ControlSetText(u"的");
    CreateInFrame(定位字符, 192, 96, 221, 26);
    stepEdit(指定行号, 36,
             u"输入行号，从1开始，将插入到该行。如果行号为负值，-1代表倒数第一行，-2倒数第二行。");
    struct Place {
        int32_t x, y, w;
        const char16_t* caption;
    };
    // Row i belongs to box i of PositionBoxes. The loop below runs over the boxes, so a new
    // position needs an entry in both lists and a larger size in both.
    const Place places[13] = {
        {10, 36, 80, u"头部"},           {112, 36, 86, u"尾部"},        {203, 36, 118, u"首行"},
        {323, 36, 112, u"尾行"},         {446, 36, 128, u"指定行"},     {10, 65, 80, u"标题前"},
        {112, 65, 86, u"标题后"},        {203, 65, 118, u"标题前或后"}, {323, 65, 112, u"替换原标题"},
        {446, 65, 128, u"标题随机位置"}, {10, 96, 80, u"字符前"},       {112, 96, 86, u"字符后"},
        {446, 96, 128, u"位置"}};
    const auto boxes = PositionBoxes();
    for (size_t i = 0; i < boxes.size(); ++i) {
        Box& b = *boxes[i];
        SetUpPageBox(b, places[i].caption, i == 0);
        b.RadioStyle = 1;
        b.SetFontText(kPageFont);
        CreateInFrame(b, places[i].x, places[i].y, places[i].w, 26);
    }
    SetUpPageCombo(插入行类型, Text(),
                   ListLines({u"插入行头", u"插入行尾", u"插入新行", u"插入行头(非空)", u"插入行尾(非空)",
                              u"插入新行(非空)"}),
                   0, dropList);
    CreateInFrame(插入行类型, 590, 36, 134, 26);
    插入行类型.SetToolTip(u"非空的意思，就是空行不被计数，有内容才会计算为一行");
    SetUpPageCombo(行间隔符, u"行间隔符",
                   ListLines({u"{参数分隔符}其它分隔符", u"提取一行", u"提取所有行使用\\n隔开",
                              u"提取所有行使用|隔开", u"提取所有行使用,隔开"}),
                   0, editable);
    // Its parent is the page, not the frame, and it takes the same place as 内容格式. The two never
    // show together: this one needs source 5, the other source 1 or 2.
    CreateChild(行间隔符, 422, 6, 262, 26);

    // The fields stay in front of the position boxes they overlap (the locator field starts under the
    // right end of 字符后), and 全部 in front of the locator field.
    for (Control* over : {static_cast<Control*>(&定位字符), static_cast<Control*>(&全部),
                          static_cast<Control*>(&定位位置), static_cast<Control*>(&指定行号)})
        if (QWidget* w = over->Window()) w->raise();
    // EnableDrop takes the button's widget, so these calls come after both buttons have been
    // created.
    randomDrop.EnableDrop(输入随机内容.Window());
    sequenceDrop.EnableDrop(输入顺序内容.Window());
}

void rg_WeiChaMianBanLei::BindEvents() {
    for (rg_VarnixZuGeKuang1* combo :
         {&内容格式, &非空行号, &随机数量, &顺序数量, &行号, &数据来源, &插入行类型, &行间隔符})
        combo->SelectionChanged.Bind(events_, [this](rg_VarnixZuGeKuang1& c) {
            // Each of the eight combos arrives here with fromLoad 0, and the check at the top of
            // RefreshOptionStates lets just 数据来源 through.
            RefreshOptionStates(&c, 0);
            return 0;
        });
    for (rg_VarnixAnNiu1* button : {&输入关键词, &输入固定内容, &输入随机内容, &输入顺序内容})
        button->ConnectClicked(events_, [this](rg_VarnixAnNiu1& b) {
            OnButtonClicked(b);
            return 0;
        });
    for (Box* box : PositionBoxes())
        box->ConnectClicked(events_, [this](rg_VarnixAnNiu1& b) {
            RefreshPositionOptions(&b, 0);
            return 0;
        });
    for (auto [drop, button] :
         {std::pair{&randomDrop, &输入随机内容}, std::pair{&sequenceDrop, &输入顺序内容}})
        drop->DropEvent.Bind(events_, [this, target = button](rg_VarnixWenJianTuoFangLei&, int32_t count,
                                                              int32_t index, const Text& path, const Text&) {
            // The init-capture holds the button's pointer by value, so the handler still knows its
            // target after the loop has ended.
            CollectDrop(*target, count, index, path);
            return 0;
        });
    dropNoticeTimer.Tick.Bind(events_, [this](Timer&) {
        OnDropNoticeEnded();
        return 0;
    });
}

void rg_WeiChaMianBanLei::OnCreated() {
    // Starting from an empty group keeps the indexes at 0 to 12 even if this runs again.
    positionGroup = {};
    for (Box* box : PositionBoxes()) positionGroup.AddMember(*box);
    // The frame's picture goes behind the controls inside it.
    for (PaintBox* surface : {&插入到.DrawingBox, &插入到.VisibleBox})
        if (QWidget* w = surface->Window()) w->lower();
    // Comes last because Bindings ties 插入位置 to positionGroup, which needs its members before a
    // stored index can select one.
    ReloadSavedSettings();
}

void rg_WeiChaMianBanLei::RefreshOptionStates(Control* sender, int32_t fromLoad) {
    if (sender != &数据来源 && fromLoad != 1) return;
    const int32_t d = ComboChoice(数据来源);
    // With d = 1 the row shows 输入随机内容, 随机数量 and 内容格式; with d = 3 it shows 行号 alone.
    输入固定内容.ControlSetVisible(d == 0);
    输入随机内容.ControlSetVisible(d == 1);
    随机数量.ControlSetVisible(d == 1);
    输入顺序内容.ControlSetVisible(d == 2);
    顺序数量.ControlSetVisible(d == 2);
    行号.ControlSetVisible(d == 3);
    非空行号.ControlSetVisible(d == 4);
    输入关键词.ControlSetVisible(d == 5);
    行间隔符.ControlSetVisible(d == 5);
    内容格式.ControlSetVisible(d == 1 || d == 2);
}

void rg_WeiChaMianBanLei::RefreshPositionOptions(rg_VarnixAnNiu1* sender, int32_t fromLoad) {
    if (!sender && fromLoad != 1) return;
    // The selection is made before the Checked flags below are read, since they decide which
    // fields open. After a load there is no sender and the flags stand as loaded.
    if (sender) positionGroup.SelectButton(sender);
    const bool line = 指定行.Checked != 0;
    指定行号.ControlSetEnabled(line);
    // SetDisabled takes the opposite sense of ControlSetEnabled, hence the swapped 0 and 1.
    插入行类型.SetDisabled(line ? 0 : 1);
    // 字符前 and 字符后 share one locator field and 全部, so either of them enables both controls.
    const bool locator = 字符前.Checked != 0 || 字符后.Checked != 0;
    定位字符.ControlSetEnabled(locator);
    全部.ControlSetEnabled(locator);
    定位位置.ControlSetEnabled(位置.Checked != 0);
}

void rg_WeiChaMianBanLei::OnButtonClicked(rg_VarnixAnNiu1& button) {
    Text prompt;
    if (&button == &输入关键词)
        prompt = u"输入关键词，将提取包含该关键词的那一行内容。多个关键词使用|隔开";
    else if (&button == &输入顺序内容)
        prompt =
            u"输入顺序内容，一行一个（或按内容提取方式），如果输入的是文件路径，则读入该文件作为顺序内容（可"
            u"拖放文件路径）。"
            u"如果设置了数量，则提取该数量的顺序行" +
            PlaceholderHelp();
    else if (&button == &输入随机内容)
        prompt =
            u"输入随机内容，一行一个（或按内容提取方式），如果输入的是文件路径，则读入该文件作为随机内容（可"
            u"拖放文件路径）。"
            u"如果设置了数量，则提取该数量的随机行" +
            PlaceholderHelp();
    else if (&button == &输入固定内容)
        prompt = u"输入固定内容。" + PlaceholderHelp();
    else
        return;
    // The input box works on this copy. A return other than 1 leaves the button's Name, and so the
    // stored content, as it was.
    Text content = button.Name;
    if (RunInputBox(content, prompt, Text(), &content, 0, Text(), Text(), Text(), Window()) == 1)
        button.Name = content;
}

void rg_WeiChaMianBanLei::CollectDrop(rg_VarnixAnNiu1& target, int32_t count, int32_t index,
                                      const Text& path) {
    // Index 0 marks a new drop and discards paths left from one that did not finish. With three
    // files, indexes 0 and 1 are just stored, and index 2 passes the list on because 2 + 1 is not
    // below 3.
    if (index == 0) droppedPaths_.clear();
    droppedPaths_.push_back(path);
    if (index + 1 < count) return;
    // The list is taken out and the member emptied before the handler runs, so both buttons can
    // share droppedPaths_ without mixing their drops.
    const TextArray paths = std::move(droppedPaths_);
    droppedPaths_.clear();
    OnFilesDropped(target, paths);
}

void rg_WeiChaMianBanLei::OnFilesDropped(rg_VarnixAnNiu1& target, const TextArray& paths) {
    // The empty check also protects the access to paths[0] below.
    if ((&target != &输入随机内容 && &target != &输入顺序内容) || paths.empty()) return;
    target.Name = paths[0];
    target.SetCaption(kDropNotice);
    // A second drop within the second starts the second again.
    dropNoticeTimer.TimerSetInterval(0);
    dropNoticeTimer.TimerSetInterval(kDropNoticeMs);
}

void rg_WeiChaMianBanLei::OnDropNoticeEnded() {
    // Stops the timer first, so that one drop gives one notice period and not a repeated tick.
    dropNoticeTimer.TimerSetInterval(0);
    // One timer serves both buttons, so both captions are checked; a caption that is already right
    // is not set again.
    if (输入随机内容.GetCaption() != kRandomCaption) 输入随机内容.SetCaption(kRandomCaption);
    if (输入顺序内容.GetCaption() != kSequenceCaption) 输入顺序内容.SetCaption(kSequenceCaption);
}
