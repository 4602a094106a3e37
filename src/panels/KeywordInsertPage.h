// rg_CiChaMianBanLei: the settings page of type 2, keyword insertion: where the keywords come from, the
// keyword list, the template that recombines each keyword into anchor or image code, how many keywords
// go into the content and where, and how a keyword goes into the title. Three combos steer the others
// (RefreshOptionStates); the four locator combos share one place and show one group at a time. The
// 百分比 combo holds two settings as one text ("10%-50%").
#pragma once

#include "controls/Button.h"
#include "controls/CheckBox.h"
#include "controls/ComboBox.h"
#include "panels/PageFrame.h"
#include "views/ProgramCodeEditBox.h"

class rg_CiChaMianBanLei : public SettingsPage<rg_CiChaMianBanLei, rg_CiChaGongNeng> {
  public:
    static constexpr int32_t kType = kKeywordInsertType;
    using Box = rg_VarnixXuanZhongKuang1;

    // Members in declaration order (control ids 101-120).
    Box 标题插首行, 避开HTML, 避开单词, 顺序;
    rg_VarnixZuGeKuang1 关键词来源;
    rg_VarnixAnNiu1 帮助, 粘贴, 模板;
    Box 换词;
    rg_VarnixZuGeKuang1 插入到正文, 插入的次数;
    Box 标题仅插一次;
    rg_VarnixZuGeKuang1 插入到标题, 标题间隔符, 关键词再组合;
    rg_VarnixHuoHuaBianJiKuang1 关键词框;  // several lines, takes dropped files
    rg_VarnixZuGeKuang1 定位符号组, 符号位置, 间隔字符数, 百分比;

    BindingTable<rg_CiChaGongNeng> Bindings();
    void InitChildren() override;
    void BindEvents() override;
    // The three steering combos in the order a load refreshes them.
    void RefreshAfterLoad() override {
        RefreshOptionStates(&插入到标题, 1);
        RefreshOptionStates(&插入到正文, 1);
        RefreshOptionStates(&关键词来源, 1);
    }

    // The states that follow the sender's choice (关键词来源, 插入到标题 or 插入到正文); any other sender
    // changes nothing. fromLoad is not used.
    void RefreshOptionStates(Control* sender, int32_t fromLoad);
    void OnButtonClicked(rg_VarnixAnNiu1& button);
    // Files dropped on the keyword box replace its text, one path a line.
    void OnFilesDropped(Control& target, const TextArray& paths);

    ZT_OBJECT(, rg_CiChaMianBanLei, 标题插首行, 避开HTML, 避开单词, 顺序, 关键词来源, 帮助, 粘贴, 模板, 换词,
              插入到正文, 插入的次数, 标题仅插一次, 插入到标题, 标题间隔符, 关键词再组合, 关键词框,
              定位符号组, 符号位置, 间隔字符数, 百分比)
};

const Text& KeywordInsertHelp();
inline constexpr char16_t kTemplatePrompt[] =
    u"使用 * 代表关键词列表中的关键词，使用 ** 代表文档标题。当然你也可以使用 #关键词#、#标题#，效果一样。"
    u"自由组合，如果留空则默认为 *";
