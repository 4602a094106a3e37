#include "panels/ParagraphPage.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QTest>

#include "PageChecks.h"
#include "PagePreview.h"
#include "base/ui/ModalServices.h"
#include "support/ScopedDpi.h"

namespace {

using ParagraphPanel = rg_DuanLaMianBanLei;

// Whether a dependent control takes input, whatever its kind.
bool Usable(Control* c) {
    if (auto* button = dynamic_cast<rg_VarnixAnNiu1*>(c)) return button->State != rg_VarnixAnNiu1::kDisabled;
    if (auto* combo = dynamic_cast<rg_VarnixZuGeKuang1*>(c)) return combo->Disabled == 0;
    return c->ControlIsEnabled();
}

struct EnableRow {
    rg_VarnixXuanZhongKuang1* box;
    std::vector<Control*> dependents;
};

std::vector<EnableRow> ParagraphEnableTable(ParagraphPanel& p) {
    return {
        {&p.删除行左右, {&p.左边删除数框, &p.右边删除数框}},
        {&p.摘取段落, {&p.按比例, &p.按段落数, &p.比例框, &p.段落数1框, &p.段落数2框, &p.摘取位置}},
        {&p.删除指定段落, {&p.指定段落框}},
        {&p.按符号打乱, {&p.打乱符号框}},
        {&p.删除段落序号, {&p.删行头空, &p.重新添加序号, &p.定义序号格式, &p.每篇序号归零, &p.忽略标签, &p.归零标签}},
        {&p.删除行行号, {&p.行号框, &p.空行不计数}},
        {&p.删除行包含, {&p.行包含框, &p.包含编辑按钮}},
        {&p.删除行不含, {&p.行不含框, &p.不含编辑按钮}},
        {&p.删除行字数, {&p.行字数框, &p.行字数大小, &p.忽略首尾空}},
    };
}

}  // namespace

TEST(ParagraphPageTest, EveryFieldBoundOnceAndRoundTrip) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    auto& page = f.Show<ParagraphPanel>(kParagraphType);
    ExpectEveryFieldBoundOnce<rg_DuanLaGongNeng>(page.Bindings());
    ExpectRandomRoundTrip<rg_DuanLaGongNeng>(page, 5);
}

TEST(ParagraphPageTest, BuiltState) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    auto& page = f.Show<ParagraphPanel>(kParagraphType);
    EXPECT_EQ(page.每篇序号归零.ControlId(), 101);
    EXPECT_EQ(page.分隔线.ControlGetLeft(), 352);
    EXPECT_EQ(page.分隔线.ControlGetWidth(), 1);
    EXPECT_EQ(page.摘取段落.ControlId(), 140);
    EXPECT_EQ(page.序号格式按钮.Name, u"[数字].");
    EXPECT_EQ(page.打乱符号框.ControlGetText(), u"。|！|!|，|,|？|?|\\n");
    EXPECT_EQ(page.打乱符号框.EditCueText(), u"使用|隔开多个符号，\\n代表换行符，不填为换行");
    // The excerpt place list is given as LF pairs (item, value): four items.
    ASSERT_EQ(page.摘取位置.ItemCount(), 4);
    EXPECT_EQ(page.摘取位置.GetItemText(3), u"随机位置");
    // The tag lists keep the bar inside their items.
    ASSERT_EQ(page.忽略标签.ItemCount(), 2);
    EXPECT_EQ(page.忽略标签.GetItemText(1), u"h2|h3|strong");
}

// Each operation's check box enables its own controls: all off after a load of all-off settings,
// then a click on each check box enables its row and nothing else; a load of all-on enables all.
TEST(ParagraphPageTest, EnableTable) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    f.area.show();
    auto& page = f.Show<ParagraphPanel>(kParagraphType);
    rg_PaiBanGongNeng off;
    page.LoadEntry(off);
    const auto table = ParagraphEnableTable(page);
    for (const EnableRow& row : table)
        for (Control* c : row.dependents) EXPECT_FALSE(Usable(c)) << ToUtf8(row.box->GetCaption());
    for (size_t i = 0; i < table.size(); ++i) {
        Click(*table[i].box);
        ASSERT_EQ(table[i].box->Checked, 1);
        for (size_t j = 0; j < table.size(); ++j)
            for (Control* c : table[j].dependents)
                EXPECT_EQ(Usable(c), j <= i) << ToUtf8(table[i].box->GetCaption()) << " clicked; row " << j;
    }
    Click(page.删除段落序号);
    EXPECT_FALSE(page.忽略标签.Disabled == 0);
    EXPECT_TRUE(Usable(&page.行号框)) << "other rows keep theirs";
}

// (删除段落序号, 重新添加序号, 定义序号格式) → (输入 button, 添加缩进, 删行头空), after a load and after a
// click on the platform check box.
TEST(ParagraphPageTest, NumberingOptionsDependOnThreeBoxes) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    f.area.show();
    auto& page = f.Show<ParagraphPanel>(kParagraphType);
    struct Case {
        int32_t numbering, readd, custom;
        bool button, indent, trim;
    };
    const Case cases[] = {
        {0, 1, 1, false, false, false}, {1, 0, 0, false, false, true}, {1, 1, 0, false, true, true},
        {1, 0, 1, true, false, true},   {1, 1, 1, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.numbering << c.readd << c.custom);
        rg_PaiBanGongNeng entry;
        auto& s = ParagraphPanel::SettingsIn(entry);
        s.重置段落序号 = c.numbering;
        s.删除行序再添加 = c.readd;
        s.自定义序号格式 = c.custom;
        page.LoadEntry(entry);
        EXPECT_EQ(Usable(&page.序号格式按钮), c.button);
        EXPECT_EQ(page.添加缩进.ControlIsEnabled(), c.indent);
        EXPECT_EQ(page.删行头空.ControlIsEnabled(), c.trim);
    }
    // Now all on: a user click on 定义序号格式 (off) disables the button; on 重新添加序号, 添加缩进.
    QTest::mouseClick(page.定义序号格式.Window(), Qt::LeftButton, {}, QPoint(8, 13));
    EXPECT_EQ(page.定义序号格式.CheckBoxGetChecked(), 0);
    EXPECT_FALSE(Usable(&page.序号格式按钮));
    QTest::mouseClick(page.重新添加序号.Window(), Qt::LeftButton, {}, QPoint(8, 13));
    EXPECT_FALSE(page.添加缩进.ControlIsEnabled());
}

TEST(ParagraphPageTest, SpecialConversions) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    auto& page = f.Show<ParagraphPanel>(kParagraphType);
    rg_PaiBanGongNeng entry;
    auto& s = ParagraphPanel::SettingsIn(entry);
    s.行号 = -2;
    s.指定段落序号 = 0;
    s.比例值 = 30;
    s.摘取类型 = 0;
    s.左边删除数 = 0;
    s.忽略标签 = u"h2|h3|strong";
    s.归零标签 = u"em|b";
    page.LoadEntry(entry);
    EXPECT_EQ(page.行号框.ControlGetText(), u"-2");
    EXPECT_EQ(page.指定段落框.ControlGetText(), u"") << "blank at zero";
    EXPECT_EQ(page.比例框.ControlGetText(), u"30%");
    EXPECT_EQ(page.左边删除数框.ControlGetText(), u"0");
    EXPECT_EQ(page.按比例.RadioGetChecked(), 1);
    EXPECT_EQ(page.按段落数.RadioGetChecked(), 0);
    EXPECT_EQ(page.忽略标签.GetSelectedIndex(), 1);
    EXPECT_EQ(page.归零标签.GetSelectedIndex(), -1) << "a list of the user's own is no row";

    struct Typed {
        EditBox* box;
        const char16_t* text;
        int32_t rg_DuanLaGongNeng::*field;
        int32_t expected;
    };
    const Typed typed[] = {{&page.比例框, u"abc", &rg_DuanLaGongNeng::比例值, 0},
                           {&page.比例框, u" 45%", &rg_DuanLaGongNeng::比例值, 45},
                           {&page.行号框, u"", &rg_DuanLaGongNeng::行号, 0},
                           {&page.段落数1框, u"-7段", &rg_DuanLaGongNeng::段落数1, -7},
                           {&page.行字数框, u"99999999999", &rg_DuanLaGongNeng::行字数, INT32_MAX}};
    for (const Typed& t : typed) {
        t.box->ControlSetText(t.text);
        rg_PaiBanGongNeng back;
        page.ReadEntry(back);
        EXPECT_EQ(ParagraphPanel::SettingsIn(back).*t.field, t.expected) << ToUtf8(t.text);
    }
    rg_PaiBanGongNeng back;
    page.ReadEntry(back);
    EXPECT_EQ(ParagraphPanel::SettingsIn(back).归零标签, u"em|b");
    EXPECT_EQ(ParagraphPanel::SettingsIn(back).摘取类型, 0);

    // Neither radio checked reads 1.
    page.按比例.RadioSetChecked(false);
    page.ReadEntry(back);
    EXPECT_EQ(ParagraphPanel::SettingsIn(back).摘取类型, 1);
}

TEST(ParagraphPageTest, EditorsAndTheirScratchTexts) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    f.area.show();
    auto& page = f.Show<ParagraphPanel>(kParagraphType);
    page.删除行包含.Checked = page.删除行不含.Checked = page.删除段落序号.Checked = 1;
    page.定义序号格式.CheckBoxSetChecked(true);
    page.RefreshOptionStates(nullptr, 1);

    InputBoxRequest seen;
    int32_t answer = 1;
    Text reply;
    ScopedModalServices modal(InputBoxAnswer([&](const InputBoxRequest& r, Text& inOut) {
        seen = r;
        inOut = reply;
        return answer;
    }));
    // 确定 with a text that begins with $1$: the box takes it unchanged, the scratch is emptied.
    reply = u"$1$ 甲 | 乙 ";
    Click(page.包含编辑按钮);
    EXPECT_EQ(seen.content, u"中国|行省|联邦州");
    EXPECT_EQ(seen.title, u"包含删除");
    EXPECT_EQ(seen.prompt, ParagraphContainsDescription());
    EXPECT_EQ(page.行包含框.ControlGetText(), u"$1$ 甲 | 乙 ");
    EXPECT_TRUE(page.包含编辑按钮.Name.empty());
    // 取消: the box keeps its text and a scratch left from before is emptied too.
    answer = 0;
    page.不含编辑按钮.Name = u"上次的结果";
    Click(page.不含编辑按钮);
    EXPECT_EQ(seen.title, u"不包含删除");
    EXPECT_EQ(page.行不含框.ControlGetText(), u"中国|行省|联邦州");
    EXPECT_TRUE(page.不含编辑按钮.Name.empty());
    // The numbering format is its button's name: 确定 replaces it, 取消 keeps it.
    answer = 1;
    reply = u"【[数字]】";
    Click(page.序号格式按钮);
    EXPECT_EQ(seen.content, u"[数字].");
    EXPECT_EQ(seen.title, u"序号格式");
    EXPECT_EQ(page.序号格式按钮.Name, u"【[数字]】");
    answer = 0;
    Click(page.序号格式按钮);
    EXPECT_EQ(page.序号格式按钮.Name, u"【[数字]】");
    EXPECT_NE(ParagraphNumberFormatDescription().find(u"ⅠⅡⅢⅣⅤⅥⅦⅧⅨⅩⅪⅫ"), Text::npos);
}

// Stored values out of range or of the wrong kind: numbers are brought into range as the section is
// read, a choice out of range selects nothing; the page then shows and reads back a defined state.
TEST(ParagraphPageTest, BadStoredValuesGiveADefinedState) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    f.config.currentSection = u"索引5";
    f.config.WriteText(u"行字数大小", u"9");
    f.config.WriteText(u"摘取位置", u"-4");
    f.config.WriteText(u"比例值", u"abc");
    f.config.WriteText(u"摘取类型", u"7");
    const Text huge = Text(100 * 1024, u'号') + u"[数字]";
    f.config.WriteText(u"序号格式", huge);
    auto& page = f.Show<ParagraphPanel>(kParagraphType);
    EXPECT_EQ(page.行字数大小.GetSelectedIndex(), -1);
    EXPECT_EQ(page.摘取位置.GetSelectedIndex(), -1);
    EXPECT_EQ(page.比例框.ControlGetText(), u"0%");
    EXPECT_EQ(page.按段落数.RadioGetChecked(), 1);
    rg_PaiBanGongNeng back;
    page.ReadEntry(back);
    EXPECT_EQ(ParagraphPanel::SettingsIn(back).序号格式, huge);

    // Loaded from an entry as it is (not through the section): a choice beyond the list selects none
    // and reads back -1.
    rg_PaiBanGongNeng entry;
    ParagraphPanel::SettingsIn(entry).行字数大小 = 9;
    page.LoadEntry(entry);
    page.ReadEntry(back);
    EXPECT_EQ(ParagraphPanel::SettingsIn(back).行字数大小, -1);
}

TEST(ParagraphPageTest, PreviewThroughThePageMatchesTheSavedForm) {
    ScopedDpiFactor dpi(1.0);
    rg_DuanLaGongNeng s;
    s.删除行包含 = 1;
    s.行包含 = u"删我|也删";
    s.删除行行号 = 1;
    s.行号 = -1;
    s.行号非空 = 1;
    s.重置段落序号 = 1;
    s.删除行序再添加 = 1;
    s.自定义序号格式 = 1;
    s.序号格式 = u"【[数字]】";
    s.删除行头空白 = 1;
    s.忽略标签 = u"h2|h3";
    PageFixture f;
    const PreviewResults shown = ExpectSamePreviewBothWays(
        f, rg_DuanLaMianBanLei::kType, s, u"1. 第一段\r\n删我这一行\r\n2. 第二段\r\n3. 第三段\r\n尾行\r\n");
    EXPECT_EQ(shown.throughPage.find(u"删我"), Text::npos) << ToUtf8(shown.throughPage);
}
