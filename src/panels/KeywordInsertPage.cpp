/*
 * Builds the keyword insertion page, where one set of combos describes the keywords, how often
 * they are inserted and where in title and body. Bindings links each setting to its control, and
 * InitChildren lays several controls over the same place, of which RefreshOptionStates shows those
 * that fit the chosen body position. Combo changes go to RefreshOptionStates, button clicks to
 * OnButtonClicked and dropped files to OnFilesDropped. RefreshOptionStates works from row
 * positions, so the order of the combo lists and its comparisons belong together.
 */
#include "panels/KeywordInsertPage.h"

#include "controls/InputBox.h"
#include "panels/PageControls.h"
#include "panels/PageSetup.h"
#include "text/TextHelpers.h"

const Text& KeywordInsertHelp() {
    static const Text help =
        u"关键词再组合： * 或 #关键词# 代表关键词，** 或 #标题# 代表标题\r\n\r\n"
        u"标题间隔符(插入分隔符)：关键词插入到标题时，关键词和原标题之间的间隔符号。"
        u"可以写多个符号，使用|隔开，每次随机选用其中一个\r\n\r\n"
        u"标点符号组：按多个符号把正文分成句子，比如句号、逗号、换行符或其它任何符号，多个符号使用|隔开，"
        u"换行符写成\\n这两个字符\r\n\r\n"
        u"插入次数：没有选择时就是插入一次\r\n\r\n"
        u"标题只插一次：插入次数大于1时，标题和正文都会插入该数量的关键词，选中本选项则标题只插入一个\r\n\r\n"
        u"每隔指定字数：换行符、汉字、数字和字母都各算一个字，每隔该字数插入一个关键词。"
        u"遇到网页标签和英文单词时会移到最近的位置避开它们，所以最终位置只是接近准确的位置\r\n\r\n"
        u"注1：避开网页标签最耗时间，避开单词次之，两者都不避开最快\r\n\r\n"
        u"本功能包含了Tazmir软件的关键词插入功能。";
    return help;
}

BindingTable<rg_CiChaGongNeng> rg_CiChaMianBanLei::Bindings() {
    using S = rg_CiChaGongNeng;
    BindingTable<S> t;
    t.Choice(&S::取词自, 关键词来源);
    t.LongText(&S::关键词列表, 关键词框);
    t.PlainText(&S::关键词再组合, 关键词再组合);
    t.PlainText(&S::插入的次数, 插入的次数);
    t.Choice(&S::插入到正文, 插入到正文);
    t.PlainText(&S::定位符号组, 定位符号组);
    t.Choice(&S::插入符号位置, 符号位置);
    t.PlainText(&S::每隔字数, 间隔字符数);
    // One combo serves two fields, because its text may be a single percentage or a range such as
    // "10%-50%".
    t.PercentRange(&S::百分比1, &S::百分比2, 百分比);
    t.Choice(&S::插入到标题, 插入到标题);
    t.PlainText(&S::标题间隔符, 标题间隔符);
    t.Check(&S::标题仅插一次, 标题仅插一次);
    t.Check(&S::每次换词, 换词);
    t.Check(&S::顺序调用, 顺序);
    t.Check(&S::避开单词, 避开单词);
    t.Check(&S::避开HTML, 避开HTML);
    t.Check(&S::标题插入首行, 标题插首行);
    return t;
}

void rg_CiChaMianBanLei::InitChildren() {
    PrepareChildren();
    const int32_t editable = rg_VarnixZuGeKuang1::kStyleEditable,
                  dropList = rg_VarnixZuGeKuang1::kStyleDropList;
    // Places boxes in the top row only, since y is fixed at 5; 标题仅插一次 sits at 76 and is therefore
    // created by hand.
    const auto box = [this](Box& b, const char16_t* caption, int32_t x, int32_t w, bool checked = false) {
        SetUpPageBox(b, caption, checked);
        CreateChild(b, x, 5, w, 26);
    };

    box(标题插首行, u"标题插首行", 835, 109);
    box(避开HTML, u"避开HTML", 712, 109);
    box(避开单词, u"避开单词", 605, 102);
    box(顺序, u"顺序", 525, 72);
    顺序.SetToolTip(u"是否顺序调用关键词，默认是随机");
    SetUpPageCombo(关键词来源, u"关键词来源",
                   ListLines({u"关键词列表", u"标题分词", u"内容分词", u"标题内容分词"}), 0, dropList);
    CreateChild(关键词来源, 6, 5, 245, 26);
    SetUpIconButton(帮助, 514, 15, true, true);
    CreateChild(帮助, 209, 112, 21, 22);
    帮助.SetToolTip(u"帮助");
    SetUpIconButton(粘贴, kPasteIcon, 13, true, false);
    CreateChild(粘贴, 209, 139, 21, 22);
    粘贴.SetToolTip(u"粘贴关键词");
    SetUpIconButton(模板, 509, 0, false, true);
    CreateChild(模板, 915, 112, 29, 50);
    for (rg_VarnixAnNiu1* icon : {&帮助, &粘贴, &模板}) icon->ReloadStateImages(false);
    SetUpPageBox(换词, u"换词", true);
    CreateChild(换词, 451, 5, 72, 26);
    换词.SetToolTip(u"每次调用关键词都切换新的关键词");
    // The row order is used as numbers in RefreshOptionStates: 2 is "符号随机位置", 3 "每隔字数", 8 "字比例位置"
    // and 9 "行比例位置". The preselected row 1 is "随机位置".
    SetUpPageCombo(插入到正文, u"插入到正文",
                   ListLines({u"没有", u"随机位置", u"符号随机位置", u"每隔字数", u"首部", u"尾部", u"首行",
                              u"尾行", u"字比例位置", u"行比例位置"}),
                   1, dropList);
    CreateChild(插入到正文, 259, 40, 179, 26);
    // Row 4, "5次", is preselected; the combo is editable, so other counts or ranges can be typed.
    SetUpPageCombo(插入的次数, u"插入的次数",
                   ListLines({u"1次", u"2次", u"3次", u"4次", u"5次", u"1-3次", u"3-5次", u"1-5次",
                              u"0次代表插入全部关键词", u"其它自己改"}),
                   4, editable);
    CreateChild(插入的次数, 259, 5, 179, 26);
    SetUpPageBox(标题仅插一次, u"标题仅插一次");
    CreateChild(标题仅插一次, 828, 76, 128, 26);
    // Row 0 is "没有"; every later row inserts into the title, which is why RefreshOptionStates
    // tests for a choice above 0.
    SetUpPageCombo(插入到标题, u"插入到标题",
                   ListLines({u"没有", u"随机位置", u"标题前", u"标题后", u"标题前或后", u"替换原标题"}), 0,
                   dropList);
    CreateChild(插入到标题, 259, 76, 179, 26);
    SetUpPageCombo(标题间隔符, u"标题间隔符",
                   ListLines({u"{参数分隔符}其它分隔符", u"没有", u" |，", u",|，|、"}), 1, editable);
    CreateChild(标题间隔符, 451, 76, 365, 26);
    SetUpPageCombo(
        关键词再组合, u"关键词再组合为锚文本或图片代码",
        ListLines(
            {u"{参数分隔符}其它分隔符",
             u"<a href=\"http://www.example.com/\">*</a>|<strong>*</strong>|"
             u"<a href=\"example.com\">*</a>",
             u"<img src=\"*\" />", u"<strong>*</strong>",
             u"<a href=\"https://www.example.com/\" target=\"_blank\">*</a>",
             u"<a href=\"https://www.example.com/\" target=\"_blank\" alt=\"*\"><img src=\"*\" /></a>"}),
        0, editable);
    // The box is two rows high: its edit part takes several lines, from the top, with a scroll bar.
    关键词再组合.UseMultiLineEdit(true);
    CreateChild(关键词再组合, 259, 112, 659, 50);
    关键词框.ControlSetFont(kPageEditFont);
    CreateChild(关键词框, 6, 37, 245, 125);
    关键词框.CodeEditSetText(
        u"【关键词1】\r\n【关键词2】\r\n【关键词3】\r\n【关键词4】\r\n【关键词5】\r\n【关键词6】\r\n【关键词7"
        u"】\r\n"
        u"【关键词8】\r\n【关键词9】\r\n【关键词10】");
    // Needed for the FilesDropped handler bound in BindEvents, which turns dropped files into the
    // keyword list.
    关键词框.CodeEditAcceptFiles(true);
    关键词框.ControlSetTooltip(u"可以拖动本地图片文件到这里，然后到【关键词再组合】设置图片代码");
    SetUpPageCombo(
        定位符号组, u"定位符号组",
        ListLines({u"{参数分隔符}其它分隔符", u"。|\\n|，|,|!|?|！|？", u"<p>|</p>|<br>|</br>|</ br><br >"}),
        0, editable);
    // This combo and 符号位置 together fill 451 to 944 (759 + 185), exactly the area that 间隔字符数 and
    // 百分比 each take alone (451 + 493). The three sets are alternatives and must not be visible
    // together.
    CreateChild(定位符号组, 451, 40, 304, 26);
    SetUpPageCombo(符号位置, Text(), ListLines({u"符号前插入", u"符号后插入", u"前后随机插入"}), 0, dropList);
    CreateChild(符号位置, 759, 40, 185, 26);
    // Zero and negative numbers name fixed places and positive ones a distance in characters. Row
    // 1, the middle of the text, is preselected.
    SetUpPageCombo(
        间隔字符数, u"间隔字符数",
        ListLines({u"0、在首位置插入", u"-1、在中间位置插入", u"-2、三分之一位置插入",
                   u"-3、四分之一位置插入", u"-4、五分之一位置插入", u"-5、六分之一位置插入",
                   u"大于0则按字数间隔插入", u"100", u"200", u"300", u"100-200", u"200-300", u"100-300"}),
        1, editable);
    CreateChild(间隔字符数, 451, 40, 493, 26);
    SetUpPageCombo(百分比, u"百分比",
                   ListLines({u"0%", u"10%", u"30%", u"50%", u"70%", u"90%", u"100%", u"0%-50%", u"10%-50%",
                              u"30%-80%"}),
                   2, editable);
    CreateChild(百分比, 451, 40, 493, 26);

    // The icon buttons lie over the keyword box and the template combo, which are made after them.
    for (rg_VarnixAnNiu1* icon : {&帮助, &粘贴, &模板})
        if (QWidget* w = icon->Window()) w->raise();
}

void rg_CiChaMianBanLei::BindEvents() {
    // The casts give the list a single pointer type, without which the loop over mixed check boxes
    // and buttons would not compile. OnButtonClicked has branches for the three icon buttons only,
    // so clicks on the check boxes pass through it without effect.
    for (rg_VarnixAnNiu1* b :
         {static_cast<rg_VarnixAnNiu1*>(&标题插首行), static_cast<rg_VarnixAnNiu1*>(&避开HTML),
          static_cast<rg_VarnixAnNiu1*>(&避开单词), static_cast<rg_VarnixAnNiu1*>(&顺序),
          static_cast<rg_VarnixAnNiu1*>(&换词), static_cast<rg_VarnixAnNiu1*>(&标题仅插一次), &帮助, &粘贴,
          &模板})
        b->ConnectClicked(events_, [this](rg_VarnixAnNiu1& sender) {
            OnButtonClicked(sender);
            return 0;
        });
    // All ten combos report here, though only 关键词来源, 插入到标题 and 插入到正文 change other controls.
    for (rg_VarnixZuGeKuang1* combo : {&关键词来源, &插入到正文, &插入的次数, &插入到标题, &标题间隔符,
                                       &关键词再组合, &定位符号组, &符号位置, &间隔字符数, &百分比})
        combo->SelectionChanged.Bind(events_, [this](rg_VarnixZuGeKuang1& c) {
            RefreshOptionStates(&c, 0);
            return 0;
        });
    关键词框.FilesDropped.Bind(events_, [this](CodeEditBox& b, const TextArray& paths) {
        OnFilesDropped(b, paths);
        return 0;
    });
}

// Works from the sender alone: one call updates the controls that depend on that combo, and a null
// or other sender changes nothing. The second argument is not looked at.
void rg_CiChaMianBanLei::RefreshOptionStates(Control* sender, int32_t) {
    if (sender == &关键词来源) {
        const int32_t i = ComboChoice(关键词来源);
        // The typed list matters only for row 0, "关键词列表"; rows 1 to 3 take the words from the
        // title or body. No choice (-1) is treated like row 0.
        关键词框.ControlSetEnabled(i == 0 || i == -1);
    } else if (sender == &插入到标题) {
        // Both "没有" (0) and no choice (-1) count as off, so the separator and the insert-once box
        // are usable only when something goes into the title.
        const bool on = ComboChoice(插入到标题) > 0;
        标题间隔符.SetDisabled(on ? 0 : 1);
        SetButtonUsable(标题仅插一次, on);
    } else if (sender == &插入到正文) {
        const int32_t i = ComboChoice(插入到正文);
        间隔字符数.ControlSetVisible(i == 3);
        // The symbol combos are the set for all remaining positions. Row 3 shows only 间隔字符数, rows
        // 8 and 9 only 百分比, and row 1 shows 定位符号组 and 符号位置 but, by the lines below, disabled.
        const bool locator = i != 3 && i != 8 && i != 9;
        定位符号组.ControlSetVisible(locator);
        符号位置.ControlSetVisible(locator);
        百分比.ControlSetVisible(i == 8 || i == 9);
        // Only row 2 inserts at symbols. For the other rows that show these two combos they stay
        // visible but disabled, so the area is not left empty.
        定位符号组.SetDisabled(i == 2 ? 0 : 1);
        符号位置.SetDisabled(i == 2 ? 0 : 1);
    }
}

void rg_CiChaMianBanLei::OnButtonClicked(rg_VarnixAnNiu1& button) {
    if (&button == &帮助) {
        // Shown for reading only: there is no result pointer and the return value is not used.
        RunInputBox(KeywordInsertHelp(), Text(), Text(), nullptr, 0, Text(), Text(), Text(), Window());
    } else if (&button == &粘贴) {
        关键词框.PasteFromClipboard(true, button.Window());
    } else if (&button == &模板) {
        // The pattern is edited as a copy and goes back into the combo only on result 1, so
        // leaving the input box in another way keeps the combo's text.
        Text pattern = ComboText(关键词再组合);
        if (RunInputBox(pattern, kTemplatePrompt, Text(), &pattern, 0, Text(), Text(), Text(), Window()) == 1)
            LoadComboText(关键词再组合, pattern);
    }
}

void rg_CiChaMianBanLei::OnFilesDropped(Control& target, const TextArray& paths) {
    // An empty drop must stop here, because joining no paths would replace the keywords with an
    // empty text.
    if (&target != &关键词框 || paths.empty()) return;
    // The paths replace the whole list, one per line, so each file counts as a keyword: dropping
    // a.png and b.png gives two lines. An image template such as <img src="*" /> can then take
    // each path in place of the star.
    关键词框.CodeEditSetText(JoinTextArray(paths, u"\r\n"));
}
