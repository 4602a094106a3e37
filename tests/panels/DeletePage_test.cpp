/*
 * Drives the delete settings page the way a user or stored settings would, and checks what comes
 * back. A PageFixture hosts the page; the tests put values in through LoadEntry, clicks or direct
 * edits of the controls, and take them out through ReadEntry or by asking which controls are
 * usable. EnableTable and ExpectGoverned keep the enabling rule as data, so one loop can check a
 * switched row and its neighbours alike. Two tests go a step further and run the settings read
 * from the page on sample text. Scoped objects stand in for the input box and the clipboard while
 * a test needs them.
 */
#include "panels/DeletePage.h"

#include <gtest/gtest.h>

#include "PageChecks.h"
#include "PagePreview.h"
#include "base/ui/ModalServices.h"
#include "support/ScopedDpi.h"

namespace {

using DeletePanel = rg_ShanChuMianBanLei;

// What one switch governs: windowed controls, custom buttons and boxes (state 3), combo boxes.
struct Governed {
    rg_VarnixXuanZhongKuang1* option;
    std::vector<Control*> windows;
    std::vector<rg_VarnixAnNiu1*> customs;
    std::vector<rg_VarnixZuGeKuang1*> combos;
};

// The rows hold pointers into the page, so the table must not outlive it. 输入替换内容 is listed under
// 删之间内容 although its state also depends on 之间模式; the table therefore holds for modes such as 0 and
// 1, not for 2 and 3.
std::vector<Governed> EnableTable(DeletePanel& p) {
    return {
        {&p.删非数母汉, {&p.保留字符框}, {}, {}},
        {&p.删连续数字, {&p.连续数字框}, {}, {}},
        {&p.删指定单字, {&p.指定单字框, &p.粘贴指定单字}, {}, {}},
        {&p.删指定内容, {&p.指定内容框}, {&p.逐行}, {&p.指定内容类型}},
        {&p.删之间内容,
         {&p.左边框, &p.右边框, &p.替换内容框},
         {&p.粘贴左边, &p.输入左边, &p.粘贴右边, &p.输入右边, &p.粘贴替换内容, &p.输入替换内容, &p.先右},
         {&p.之间模式}},
    };
}

// The three kinds report their state differently: windows through ControlIsEnabled, custom buttons
// through Usable, and combos through a Disabled number that must be exactly 0 or 1.
void ExpectGoverned(const Governed& g, bool on) {
    for (Control* c : g.windows) EXPECT_EQ(c->ControlIsEnabled(), on) << "window " << c->ControlId();
    for (rg_VarnixAnNiu1* b : g.customs) EXPECT_EQ(Usable(*b), on) << "custom " << b->ControlId();
    for (rg_VarnixZuGeKuang1* c : g.combos) EXPECT_EQ(c->Disabled, on ? 0 : 1) << "combo " << c->ControlId();
}

}  // namespace

TEST(DeletePageTest, EveryFieldBoundOnceAndRoundTrip) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    auto& page = f.Show<DeletePanel>(kDeleteType);
    ExpectEveryFieldBoundOnce<rg_ShanChuGongNeng>(page.Bindings());
    ExpectRandomRoundTrip<rg_ShanChuGongNeng>(page, 7);
    EXPECT_EQ(page.输入右边.ControlId(), 101);
    EXPECT_EQ(page.删之间内容.ControlId(), 136);
}

TEST(DeletePageTest, InitialTextsAreValuesThePreviewUses) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    auto& page = f.Show<DeletePanel>(kDeleteType);
    rg_PaiBanGongNeng entry;
    page.ReadEntry(entry);
    // A reference into entry, not a copy, so it shows new values once entry is read again.
    const rg_ShanChuGongNeng& s = entry.deleteSettings;
    EXPECT_EQ(s.指定内容, u"删除连续的一串内容，或这些内容的前面内容、后面内容");
    EXPECT_EQ(s.指定单字, u"输入任意个不重复单字，将逐个全部删除，换行使用\\n代表");
    EXPECT_EQ(s.左边内容, u"要删除内容的左边内容");
    EXPECT_EQ(s.右边内容, u"要删除内容的右边内容");
    EXPECT_EQ(s.连续数字, 5);
    EXPECT_EQ(page.指定内容框.EditCueText(), s.指定内容) << "the cue repeats the value";

    // Switched on with its initial text, the step deletes that text.
    Click(page.删指定内容);
    // The first read was taken with the switch off. Without this second read the preview would run
    // settings that delete nothing.
    page.ReadEntry(entry);
    // The sample is 甲, the initial text, then 乙; deleting the middle leaves 甲乙.
    EXPECT_EQ(PreviewWith(kDeleteType, entry.deleteSettings,
                          u"甲删除连续的一串内容，或这些内容的前面内容、后面内容乙"),
              u"甲乙");
}

TEST(DeletePageTest, EachSwitchEnablesItsRow) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    f.area.show();
    auto& page = f.Show<DeletePanel>(kDeleteType);
    const auto table = EnableTable(page);

    rg_PaiBanGongNeng off;  // every switch off
    page.LoadEntry(off);
    for (const Governed& g : table) ExpectGoverned(g, false);
    for (rg_VarnixAnNiu1* b : {&page.粘贴保留字符, &page.输入指定内容, &page.粘贴指定内容})
        EXPECT_TRUE(Usable(*b)) << "left alone by the rules";

    for (const Governed& g : table) {
        SCOPED_TRACE(ToUtf8(g.option->GetCaption()));
        // Each pass starts with all switches off, turns one on, checks the whole table, and turns
        // it off again. A pass that left its switch on would make the next row's check of the
        // others fail.
        Click(*g.option);
        ExpectGoverned(g, true);
        // Rows are told apart by address, so both loops must iterate by reference; a copied row
        // would never equal g and would be expected off while it is on.
        for (const Governed& other : table)
            if (&other != &g) ExpectGoverned(other, false);
        Click(*g.option);
        ExpectGoverned(g, false);
    }

    // Disabled small boxes ignore clicks; a load with all on enables everything at once.
    Click(page.先右);
    // 先右 belongs to the 删之间内容 row, whose switch is off again after the loop, so the click must not
    // check it.
    EXPECT_EQ(page.先右.Checked, 0);
    rg_PaiBanGongNeng on;
    for (int32_t rg_ShanChuGongNeng::*flag :
         {&rg_ShanChuGongNeng::删非数母汉, &rg_ShanChuGongNeng::删连续数字, &rg_ShanChuGongNeng::删指定单字,
          &rg_ShanChuGongNeng::删指定内容, &rg_ShanChuGongNeng::删之间内容})
        on.deleteSettings.*flag = 1;
    page.LoadEntry(on);
    for (const Governed& g : table) ExpectGoverned(g, true);
}

TEST(DeletePageTest, ReplacementInputFollowsBetweenMode) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    auto& page = f.Show<DeletePanel>(kDeleteType);
    struct Case {
        int32_t between, mode;
        bool usable;
    };
    // The input button needs the switch on and a mode other than 2 or 3. Mode -1, nothing
    // selected, counts as usable: {1, -1} gives true, while {0, 0} gives false because the switch
    // alone closes it.
    const Case cases[] = {
        {0, 0, false}, {0, 2, false}, {1, 0, true}, {1, 1, true}, {1, 2, false}, {1, 3, false}, {1, -1, true},
    };
    for (const Case& c : cases) {
        rg_PaiBanGongNeng entry;
        entry.deleteSettings.删之间内容 = c.between;
        entry.deleteSettings.之间模式 = c.mode;
        page.LoadEntry(entry);
        EXPECT_EQ(Usable(page.输入替换内容), c.usable) << c.between << " " << c.mode;
        EXPECT_EQ(page.替换内容框.ControlIsEnabled(), c.between == 1) << "the box follows the switch only";
        EXPECT_EQ(Usable(page.粘贴替换内容), c.between == 1);
    }
    // Choosing in the list: extracting disables the input, deleting enables it again; the content
    // type list changes nothing.
    page.之间模式.SelectIndex(2);
    // The last loaded case left the switch on with mode -1, so the button starts usable here and
    // the change to unusable comes from the mode. The test raises the change event itself after
    // SelectIndex.
    page.之间模式.FireSelectionChanged();
    EXPECT_FALSE(Usable(page.输入替换内容));
    page.指定内容类型.SelectIndex(3);
    // The button is unusable before this event and must stay so; a handler that re-enabled it for
    // any combo would show up here.
    page.指定内容类型.FireSelectionChanged();
    EXPECT_FALSE(Usable(page.输入替换内容));
    page.之间模式.SelectIndex(1);
    page.之间模式.FireSelectionChanged();
    EXPECT_TRUE(Usable(page.输入替换内容));
}

TEST(DeletePageTest, InputAndPasteButtons) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    auto& page = f.Show<DeletePanel>(kDeleteType);
    InputBoxRequest seen;
    int32_t answer = 1;
    ModalServices answers;
    // seen and answer are captured by reference, so changing answer later changes how the next box
    // closes. The text is replaced just for answer 1, which acts as confirmation; any other value
    // leaves it untouched.
    answers.inputBox = [&](const InputBoxRequest& r, Text& inOut) {
        seen = r;
        if (answer == 1) inOut = u"编辑后\r\n两行";
        return answer;
    };
    ScopedModalServices modal(answers);
    // The box's current text must arrive as the dialog's content, and the edited text must return
    // to the same box with its line break intact.
    page.左边框.ControlSetText(u"原来");
    page.OnButtonClicked(page.输入左边);
    EXPECT_EQ(seen.content, u"原来");
    EXPECT_EQ(seen.prompt, u"要删除内容的左边内容");
    EXPECT_TRUE(seen.inputMode);
    EXPECT_EQ(page.左边框.ControlGetText(), u"编辑后\r\n两行");
    EXPECT_TRUE(page.输入左边.Name.empty()) << "the scratch text is emptied";

    page.OnButtonClicked(page.输入指定内容);
    EXPECT_EQ(seen.title, u"删指定内容");

    // From here the box is cancelled. 右边框 has not been edited in this test, so it must still show
    // its initial text.
    answer = 0;
    page.OnButtonClicked(page.输入右边);
    EXPECT_EQ(page.右边框.ControlGetText(), u"要删除内容的右边内容") << "cancelled: unchanged";

    Text clip = u"剪贴板";
    // The hook reads clip when a paste happens, not when it is installed, so assigning clip is
    // enough to change the clipboard.
    ScopedPlatformHooks hooks([&](PlatformHooks& h) { h.readClipboard = [&](bool, const ClipboardProgress&, uint64_t) { return ClipboardContent::OfText(clip); }; });
    struct Paste {
        rg_VarnixAnNiu1* button;
        EditBox* box;
    };
    for (const Paste& p :
         {Paste{&page.粘贴保留字符, &page.保留字符框}, Paste{&page.粘贴指定内容, &page.指定内容框},
          Paste{&page.粘贴指定单字, &page.指定单字框}, Paste{&page.粘贴左边, &page.左边框},
          Paste{&page.粘贴右边, &page.右边框}, Paste{&page.粘贴替换内容, &page.替换内容框}}) {
        // Refilled on each pass because the previous one ended with clip emptied.
        clip = u"剪贴板";
        page.OnButtonClicked(*p.button);
        EXPECT_EQ(p.box->ControlGetText(), u"剪贴板");
        clip.clear();
        // The second paste finds an empty clipboard. The box still has the text of the first
        // paste, so an overwrite with nothing would be noticed.
        page.OnButtonClicked(*p.button);
        EXPECT_EQ(p.box->ControlGetText(), u"剪贴板") << "an empty clipboard leaves the box as it was";
        EXPECT_EQ(ShownNoticeText(), u"剪贴板是空的，没有粘贴任何内容。");
    }
}

TEST(DeletePageTest, RunLengthReadsItsLeadingNumber) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    auto& page = f.Show<DeletePanel>(kDeleteType);
    // Digits count up to the first other character, and a leading space is skipped: "12x" gives 12
    // and " 7" gives 7. Text without a leading number gives 0, not the box's initial 5.
    for (auto [text, value] :
         {std::pair{u"12x", 12}, std::pair{u"abc", 0}, std::pair{u"", 0}, std::pair{u" 7", 7}}) {
        page.连续数字框.ControlSetText(text);
        rg_PaiBanGongNeng entry;
        page.ReadEntry(entry);
        EXPECT_EQ(entry.deleteSettings.连续数字, value) << ToUtf8(text);
    }
}

TEST(DeletePageTest, PreviewEqualsTheSameSettingsFromAnIniSection) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    f.area.show();
    auto& page = f.Show<DeletePanel>(kDeleteType);
    Click(page.删数字);
    Click(page.删指定单字);
    page.指定单字框.ControlSetText(u"的了");
    Click(page.删之间内容);
    page.左边框.ControlSetText(u"[");
    page.右边框.ControlSetText(u"]");
    page.替换内容框.ControlSetText(u"*");
    // No change event follows; ReadEntry takes the mode from the list's selection, so the settings
    // are complete without one.
    page.之间模式.SelectIndex(1);
    rg_PaiBanGongNeng entry;
    page.ReadEntry(entry);

    // The section also spells out 连续数字 and 指定内容, which the test never touches on the page: these
    // are the page's initial values, and their switches stay off.
    const auto fromIni = SettingsFromIniSection<rg_ShanChuGongNeng>(
        u"删数字=真\r\n删指定单字=真\r\n指定单字=的了\r\n删之间内容=真\r\n之间模式=1\r\n左边内容=["
        u"\r\n右边内容=]\r\n"
        u"替换内容=*\r\n指定内容类型=0\r\n连续数字=5\r\n指定内容="
        u"删除连续的一串内容，或这些内容的前面内容、后面内容\r\n");
    // Traced: the digits 1 and 2 go, 的 and 了 go, and the stretch from [ to ] including both
    // brackets becomes *. What remains is 我书*完.
    const Text sample = u"我的书1了[注2]完";
    const Text viaPage = PreviewWith(kDeleteType, entry.deleteSettings, sample);
    EXPECT_EQ(viaPage, u"我书*完");
    EXPECT_EQ(viaPage, PreviewWith(kDeleteType, fromIni, sample));
}

TEST(DeletePageTest, MegabyteListsStayWhole) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    auto& page = f.Show<DeletePanel>(kDeleteType);
    // Each append adds three UTF-16 units, so the loop ends at 349526 appends with 1048578 units,
    // just past 1 << 20.
    Text big;
    while (big.size() < 1 << 20) big += u"词语|";
    rg_PaiBanGongNeng entry;
    entry.deleteSettings.指定内容 = big;
    entry.deleteSettings.其它保留字符 = big;
    page.LoadEntry(entry);
    rg_PaiBanGongNeng back;
    page.ReadEntry(back);
    EXPECT_EQ(back.deleteSettings.指定内容.size(), big.size());
    // Compared inside EXPECT_TRUE, so a failure does not print two texts of a million characters.
    EXPECT_TRUE(back.deleteSettings.其它保留字符 == big);
}
