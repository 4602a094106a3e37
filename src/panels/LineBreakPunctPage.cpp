#include "panels/LineBreakPunctPage.h"

#include "controls/InputBox.h"
#include "panels/PageControls.h"
#include "text/TextHelpers.h"

namespace {

void SetUpPunctCombo(rg_VarnixZuGeKuang1& c, const Text& title, const Text& list, int32_t style) {
    c.SetTitle(title);
    c.Style = style;
    c.SetListText(list);
    c.SelectIndex(0);
}

}  // namespace

int32_t LineBreakSentenceCount(const Text& operation) {
    return page_transfer::ReadNumber(KeepNumericChars(operation));
}

BindingTable<rg_HuanHangBiaoDianGongNeng> rg_HuanHangBiaoDianMianBanLei::Bindings() {
    using S = rg_HuanHangBiaoDianGongNeng;
    BindingTable<S> t;
    t.Check(&S::删除原文换行自动补充句号, 删原换行时补充句号);
    t.PlainText(&S::插入换行数, 插入换行);
    t.PlainText(&S::换行操作, 换行操作);
    t.Check(&S::标点句子, 标点视为句子);
    t.Check(&S::删除原文换行, 删除原文换行);
    t.Choice(&S::标点操作, 标点操作);
    t.PlainText(&S::更多标点, 更多标点);
    t.Check(&S::英文文章, 英文文章);
    t.PlainText(&S::忽略内置, 忽略内置);
    return t;
}

void rg_HuanHangBiaoDianMianBanLei::InitChildren() {
    PrepareChildren();
    const int32_t editable = rg_VarnixZuGeKuang1::kStyleEditable;

    删原换行时补充句号.SetCaption(u"删原换行时补充句号");
    CreateChild(删原换行时补充句号, 767, 16, 205, 26);
    SetUpPunctCombo(插入换行, u"插入换行", u"2-2个\r\n2-3个", editable);
    CreateChild(插入换行, 461, 16, 154, 26);
    SetUpPunctCombo(换行操作, u"换行操作", u"无操作\r\n将4-7个句子\r\n将3-9个句子\r\n将5-10个句子\r\n其它自己填",
               editable);
    CreateChild(换行操作, 14, 16, 184, 26);
    标点视为句子.SetCaption(u"标点视为句子");
    CreateChild(标点视为句子, 216, 16, 140, 26);
    标点视为句子.SetToolTip(
        u"默认是只有句号才是句子的结束，这里可以设置任何标点都可以作为句子结束进行分割处理。");
    删除原文换行.SetCaption(u"删除原文换行");
    CreateChild(删除原文换行, 631, 16, 134, 26);
    SetUpPunctCombo(标点操作, u"标点操作", u"无操作\r\n英文标点到中文\r\n中文标点到英文\r\n删除多余标点",
               rg_VarnixZuGeKuang1::kStyleDropList);
    CreateChild(标点操作, 14, 58, 184, 63);

    SetUpIconButton(帮助, 514, 15, Text());
    帮助.UseWhiteBackground();
    CreateChild(帮助, 894, 61, 22, 22);
    帮助.ReloadStateImages(false);

    const Text moreHint = u"内置了常见标点进行操作，你可以在此补充更多标点，连续输入多个符号不需要分隔";
    更多标点.ControlSetFont(kPageEditFont);
    更多标点.EditSetCueText(moreHint);
    CreateChild(更多标点, 294, 58, 625, 26);
    更多标点.ControlSetTooltip(moreHint);
    // The help button sits over the box's right end.
    if (QWidget* w = 帮助.Window()) w->raise();

    英文文章.SetCaption(u"英文文章");
    CreateChild(英文文章, 356, 16, 102, 26);

    const Text ignoreHint = u"你可以在这里设置忽略不需要处理的内置标点，连续输入多个符号不需要分隔";
    忽略内置.ControlSetFont(kPageEditFont);
    忽略内置.EditSetCueText(ignoreHint);
    CreateChild(忽略内置, 294, 96, 625, 26);
    忽略内置.ControlSetTooltip(ignoreHint);

    for (auto [label, caption, y] :
         {std::tuple{&更多标点标签, u"更多标点：", 58}, std::tuple{&忽略内置标签, u"忽略内置：", 96}}) {
        label->ControlSetFont(kPageEditFont);
        label->ControlSetText(caption);
        CreateChild(*label, 216, y, 77, 26);
    }
}

void rg_HuanHangBiaoDianMianBanLei::BindEvents() {
    for (auto* combo : {&插入换行, &换行操作, &标点操作}) {
        // A row chosen from the list or by the wheel, and a typed change of the edit part.
        for (auto* event : {&combo->SelectionChanged, &combo->EditItemChosen})
            event->Bind(events_, [this](rg_VarnixZuGeKuang1& c) {
                RefreshOptionStates(&c, 0);
                return 0;
            });
        combo->EditPart.TextChanged.Bind(events_, [this, combo](EditBox&) {
            RefreshOptionStates(combo, 0);
            return 0;
        });
    }
    for (rg_VarnixAnNiu1* button :
         {static_cast<rg_VarnixAnNiu1*>(&删原换行时补充句号), static_cast<rg_VarnixAnNiu1*>(&标点视为句子),
          static_cast<rg_VarnixAnNiu1*>(&删除原文换行), static_cast<rg_VarnixAnNiu1*>(&英文文章), &帮助})
        button->ConnectClicked(events_, [this](rg_VarnixAnNiu1& b) {
            ShowHelp(&b);
            return 0;
        });
}

void rg_HuanHangBiaoDianMianBanLei::RefreshOptionStates(Control* sender, int32_t fromLoad) {
    if (fromLoad == 1 || sender == &换行操作) {
        const bool breaks = LineBreakSentenceCount(ComboText(换行操作)) >= 1;
        for (Box* box : {&标点视为句子, &删除原文换行, &删原换行时补充句号}) SetButtonUsable(*box, breaks);
        插入换行.SetDisabled(breaks ? 0 : 1);
    }
    if (fromLoad == 1 || sender == &标点操作) {
        const bool punct = 标点操作.GetSelectedIndex() != 0;
        更多标点.ControlSetEnabled(punct);
        忽略内置.ControlSetEnabled(punct);
        SetButtonUsable(帮助, punct);
    }
}

void rg_HuanHangBiaoDianMianBanLei::ShowHelp(Control* sender) {
    if (sender != &帮助) return;
    RunInputBox(
        u"已内置常用标点自动转换。如果内置标点无法满足您当前处理需求，可以自定义更多标点，多个要处理的标点连"
        u"在一起，"
        u"不需要分隔。\r\n\r\n这些更多标点，如果是中转英，将从全角转成半角，如果是英转中，将从半角转全角。",
        Text(), u"更多标点", nullptr, 0, Text(), Text(), Text());
}
