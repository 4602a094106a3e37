/*
 * Exercises a settings page on which a data source choice decides what the top row shows and a
 * group of thirteen position boxes decides which fields take input. The tests feed the page by
 * loading an entry, by clicks and direct handler calls, or through the configuration section, then
 * look at the controls and at the entry the page reads back. Content entered or dropped for a
 * button is kept in the button's Name and returns from there as a setting. Each test builds its
 * own PageFixture at scale 1.0, so no page state passes from one to the next.
 */
#include "panels/PositionInsertPage.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QToolButton>
#include <memory>

#include "PageChecks.h"
#include "PagePreview.h"
#include "PageStates.h"
#include "support/EventWait.h"
#include "support/ScopedDpi.h"

namespace {

using PositionPanel = rg_WeiChaMianBanLei;

}  // namespace

TEST(PositionInsertPageTest, ControlsInIdOrderInsideTheirFrame) {
    // The scale has to be set before the page is built, because the pixel places checked below
    // hold for factor 1.0.
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    auto& page = f.Show<PositionPanel>(kPositionInsertType);
    EXPECT_EQ(page.内容格式.ControlId(), 101);
    EXPECT_EQ(page.插入到.ControlId(), 111);
    EXPECT_EQ(page.全部.ControlId(), 112);
    EXPECT_EQ(page.位置.ControlId(), 128);
    EXPECT_EQ(page.行间隔符.ControlId(), 130);
    // The frame's controls sit at places inside it, in front of its picture.
    QWidget* frame = page.插入到.Window();
    // The frame's children are read below, so a null frame must end the test here.
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(page.全部.Window()->parentWidget(), frame);
    EXPECT_EQ(page.全部.ControlGetLeft(), 359);
    EXPECT_EQ(page.指定行号.ControlGetTop(), 36);
    const QObjectList stack = frame->children();
    // Qt stacks sibling widgets in child order, the later ones in front. A picture with a higher
    // index than 头部 would cover it.
    EXPECT_LT(stack.indexOf(page.插入到.VisibleBox.Window()), stack.indexOf(page.头部.Window()));
    std::vector<Text> captions;
    for (const rg_VarnixAnNiu1* b : page.positionGroup.Members) captions.push_back(b->GetCaption());
    // The order is more than looks: a box's index in the group is the stored 插入位置. 指定行 has to stay
    // at 4, 字符前 and 字符后 at 10 and 11, and 位置 at 12, or saved settings would mean another place.
    EXPECT_EQ(captions, (std::vector<Text>{u"头部", u"尾部", u"首行", u"尾行", u"指定行", u"标题前",
                                           u"标题后", u"标题前或后", u"替换原标题", u"标题随机位置",
                                           u"字符前", u"字符后", u"位置"}));
    EXPECT_EQ(ToUtf8(page.内容格式.GetText()), "一行一个");
    // The item shows a backslash and an n as two characters, not a line break.
    EXPECT_EQ(ToUtf8(page.内容格式.GetItemText(3)), "使用\\n隔开");
    EXPECT_EQ(ToUtf8(page.行间隔符.GetItemText(2)), "提取所有行使用|隔开");
    EXPECT_EQ(ToUtf8(page.定位字符.ControlGetText()), "的");
}

TEST(PositionInsertPageTest, EveryFieldBoundOnceAndRoundTrip) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    auto& page = f.Show<PositionPanel>(kPositionInsertType);
    // A field without a row would not travel between entry and page, and one with two rows would
    // be written twice by a single read.
    ExpectEveryFieldBoundOnce<rg_WeiChaGongNeng>(page.Bindings());
    ExpectRandomRoundTrip<rg_WeiChaGongNeng>(page, 3, 8);
}

// The data source in → the top row's shown controls out.
TEST(PositionInsertPageTest, DataSourceTable) {
    struct Case {
        int32_t source;
        const char16_t* shown;
    };
    // The expected text lists the visible controls in the order of the top array, a blank after
    // each: source 1 gives 108, 104 and then 101, whose row is last. -1 and 6 lie outside the six
    // sources and show none of them.
    const Case cases[] = {
        {0, u"106 "},
        {1, u"108 104 101 "},
        {2, u"109 105 101 "},
        {3, u"107 "},
        {4, u"102 "},
        {5, u"103 130 "},
        {-1, u""},
        {6, u""},
    };
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    f.area.show();
    auto& page = f.Show<PositionPanel>(kPositionInsertType);
    const std::pair<const char16_t*, Control*> top[] = {
        {u"106", &page.输入固定内容}, {u"108", &page.输入随机内容}, {u"104", &page.随机数量},
        {u"109", &page.输入顺序内容}, {u"105", &page.顺序数量},     {u"107", &page.行号},
        {u"102", &page.非空行号},     {u"103", &page.输入关键词},   {u"130", &page.行间隔符},
        {u"101", &page.内容格式},
    };
    for (const Case& c : cases) {
        for (bool fromLoad : {true, false}) {
            if (fromLoad) {
                rg_PaiBanGongNeng entry;
                PositionPanel::SettingsIn(entry).数据来源 = c.source;
                page.LoadEntry(entry);
            } else {
                page.数据来源.SelectIndex(c.source);
                // The page is told which combo changed, as the refresh depends on it; the check
                // after the loop passes a different one.
                page.RefreshOptionStates(&page.数据来源, 0);
            }
            Text shown;
            for (const auto& [name, control] : top)
                if (control->ControlIsVisible()) shown += Text(name) + u" ";
            EXPECT_EQ(ToUtf8(shown), ToUtf8(c.shown)) << c.source << (fromLoad ? " loaded" : " chosen");
        }
        rg_PaiBanGongNeng back;
        page.ReadEntry(back);
        // A number that fits no item is not kept: loading 6 selects nothing, so -1 comes back
        // instead of 6.
        EXPECT_EQ(PositionPanel::SettingsIn(back).数据来源, c.source >= 0 && c.source <= 5 ? c.source : -1);
    }
    // The last case, 6, left the row empty. Selecting 0 and then naming 行号 as the changed combo
    // must leave it empty, which also shows that SelectIndex alone does not refresh the row.
    page.数据来源.SelectIndex(0);
    page.RefreshOptionStates(&page.行号, 0);
    EXPECT_FALSE(page.输入固定内容.ControlIsVisible()) << "another combo refreshes nothing";
}

// The checked position in → the enabled fields out; after a load and after a click.
TEST(PositionInsertPageTest, PositionFieldsTable) {
    struct Case {
        int32_t position;
        bool line, locator, place;
    };
    // Only 4, 10, 11 and 12 need further input: 4 a line, 10 and 11 a character to look for, 12 a
    // place. 13 and -1 are just outside the group and enable nothing.
    const Case cases[] = {{0, false, false, false},  {4, true, false, false},  {9, false, false, false},
                          {10, false, true, false},  {11, false, true, false}, {12, false, false, true},
                          {13, false, false, false}, {-1, false, false, false}};
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    f.area.show();
    auto& page = f.Show<PositionPanel>(kPositionInsertType);
    const auto check = [&](const Case& c, const char* how) {
        // The trace tells failures apart, as these checks run up to three times for one position.
        SCOPED_TRACE(testing::Message() << "position " << c.position << " " << how);
        EXPECT_EQ(IsEnabled(page.指定行号), c.line);
        EXPECT_EQ(IsEnabled(page.插入行类型), c.line);
        EXPECT_EQ(IsEnabled(page.定位字符), c.locator);
        EXPECT_EQ(IsEnabled(page.全部), c.locator);
        EXPECT_EQ(IsEnabled(page.定位位置), c.place);
    };
    for (const Case& c : cases) {
        rg_PaiBanGongNeng entry;
        PositionPanel::SettingsIn(entry).插入位置 = c.position;
        // Both values are filled in for every position, though their controls are enabled only at
        // 10 and 11, so the read back covers them while disabled too.
        PositionPanel::SettingsIn(entry).定位字符 = u"之";
        PositionPanel::SettingsIn(entry).全部字符 = 1;
        page.LoadEntry(entry);
        check(c, "loaded");
        rg_PaiBanGongNeng back;
        page.ReadEntry(back);
        const bool inRange = c.position >= 0 && c.position <= 12;
        // An option group with nothing checked reads as 0, unlike a combo, which gives -1:
        // positions 13 and -1 both come back as 0.
        EXPECT_EQ(PositionPanel::SettingsIn(back).插入位置, inRange ? c.position : 0) << "none checked reads as 头部";
        EXPECT_EQ(ToUtf8(PositionPanel::SettingsIn(back).定位字符), "之") << "disabled fields keep their values";
        EXPECT_EQ(PositionPanel::SettingsIn(back).全部字符, 1);
        // From here the position is an index into PositionBoxes. An out-of-range one has no box,
        // and -1 cast to size_t would become a huge index.
        if (!inRange) continue;
        // Starting from 头部 makes the next click a real change of position. For position 0 both
        // clicks hit the same box, which must stay checked.
        Click(*page.PositionBoxes()[0]);
        Click(*page.PositionBoxes()[size_t(c.position)]);
        check(c, "clicked");
        // An option box must not switch off like a check box, or the group would be left with no
        // position.
        Click(*page.PositionBoxes()[size_t(c.position)]);
        EXPECT_EQ(page.positionGroup.GetSelectedIndex(), c.position) << "a click on the checked one keeps it";
        EXPECT_EQ(page.PositionBoxes()[size_t(c.position)]->Checked, 1);
        check(c, "clicked again");
    }
}

TEST(PositionInsertPageTest, NumberFieldsAndStepArrows) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    auto& page = f.Show<PositionPanel>(kPositionInsertType);
    rg_PaiBanGongNeng entry;
    PositionPanel::SettingsIn(entry).某行号 = -2;
    PositionPanel::SettingsIn(entry).指定行 = -1;
    PositionPanel::SettingsIn(entry).插入位置 = 12;  // 位置: its field is enabled
    page.LoadEntry(entry);
    EXPECT_EQ(ToUtf8(page.行号.GetText()), "-2");
    EXPECT_EQ(page.行号.GetSelectedIndex(), 6) << "the list item -2";
    EXPECT_EQ(ToUtf8(page.指定行号.ControlGetText()), "-1") << "typed numbers below the arrows' range stay";
    // The text goes into the combo's edit part, so it need not match a list item. 三 is a numeral
    // word and not a digit, hence the 0 read below.
    page.非空行号.EditPart.ControlSetText(u"第三行");
    rg_PaiBanGongNeng back;
    page.ReadEntry(back);
    EXPECT_EQ(PositionPanel::SettingsIn(back).某行号, -2);
    EXPECT_EQ(PositionPanel::SettingsIn(back).指定行, -1);
    EXPECT_EQ(PositionPanel::SettingsIn(back).非空某行号, 0) << "a text without digits reads as 0";

    struct Step {
        const char16_t* text;
        int32_t delta;
        const char* after;
    };
    // The text is read as a number, stepped, then held within 0 to 100: 250 - 1 is 249 and becomes
    // 100, and abc counts as 0 and becomes 1. The largest int32_t plus 1 must not wrap to a
    // negative number, which would end as 0.
    for (const Step& s :
         {Step{u"3", 1, "4"}, Step{u"100", 1, "100"}, Step{u"0", -1, "0"}, Step{u"-1", 1, "0"},
          Step{u"abc", 1, "1"}, Step{u"250", -1, "100"}, Step{u"2147483647", 1, "100"}})
        EXPECT_EQ(ToUtf8(SteppedNumberText(s.text, s.delta, 0, 100)), s.after) << ToUtf8(s.text);

    // The arrows of the field step its text.
    page.定位位置.ControlSetText(u"7");
    // The arrows are found by object name, so renaming them breaks this lookup. Position 12,
    // loaded above, keeps the field enabled; Qt ignores click() on a disabled button.
    auto* up = page.定位位置.Window()->findChild<QToolButton*>("stepUp");
    auto* down = page.定位位置.Window()->findChild<QToolButton*>("stepDown");
    ASSERT_TRUE(up && down);
    // 7 goes to 8, 9 and back to 8, so both arrows have to work to reach the result.
    up->click();
    up->click();
    down->click();
    EXPECT_EQ(ToUtf8(page.定位位置.ControlGetText()), "8");
}

TEST(PositionInsertPageTest, DroppedPathsAndTheNotice) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    auto& page = f.Show<PositionPanel>(kPositionInsertType);
    page.OnFilesDropped(page.头部, {u"/a.txt"});
    EXPECT_TRUE(page.输入随机内容.Name.empty()) << "other targets change nothing";
    // Two paths dropped at once: the first is the content.
    page.randomDrop.DropEvent.Fire(page.randomDrop, 2, 0, u"/内容/一.txt", u".txt");
    page.randomDrop.DropEvent.Fire(page.randomDrop, 2, 1, u"/内容/二.txt", u".txt");
    EXPECT_EQ(ToUtf8(page.输入随机内容.Name), "/内容/一.txt");
    // The caption only announces the drop for a while; the path is in Name, where the read back
    // below finds it.
    EXPECT_EQ(ToUtf8(page.输入随机内容.GetCaption()), ToUtf8(kDropNotice));
    // A second drop within the second, on the other button.
    page.OnFilesDropped(page.输入顺序内容, {u"/内容/三.txt"});
    EXPECT_EQ(ToUtf8(page.输入顺序内容.Name), "/内容/三.txt");
    EXPECT_EQ(ToUtf8(page.输入顺序内容.GetCaption()), ToUtf8(kDropNotice));
    rg_PaiBanGongNeng back;
    page.ReadEntry(back);
    EXPECT_EQ(ToUtf8(PositionPanel::SettingsIn(back).随机内容), "/内容/一.txt");
    EXPECT_EQ(ToUtf8(PositionPanel::SettingsIn(back).顺序内容), "/内容/三.txt");

    // A page that goes while its notice runs leaves nothing behind that fires.
    {
        // This fixture is destroyed at the end of the block with its notice still running. A
        // callback that outlived it would act on a dead page during the wait below.
        auto other = std::make_unique<PageFixture>();
        auto& gone = other->Show<PositionPanel>(kPositionInsertType);
        gone.OnFilesDropped(gone.输入随机内容, {u"/x.txt"});
    }
    // qWait keeps the event loop running, without which no timer could fire.
    QTest::qWait(PositionPanel::kDropNoticeMs + 200);  // the gone page's notice would have ended by now
    // An interval of 0 marks the stopped timer. Polling for it lets a slow machine take longer
    // without failing the test.
    EXPECT_TRUE(QTest::qWaitFor([&] { return page.dropNoticeTimer.TimerInterval() == 0; }, kEventWaitMs));
    EXPECT_EQ(ToUtf8(page.输入随机内容.GetCaption()), "输入随机内容");
    EXPECT_EQ(ToUtf8(page.输入顺序内容.GetCaption()), "输入顺序内容");
    EXPECT_EQ(page.dropNoticeTimer.TimerInterval(), 0) << "the timer stops after the notice";
}

TEST(PositionInsertPageTest, ContentInputBoxes) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    auto& page = f.Show<PositionPanel>(kPositionInsertType);
    // The reply is the box's opening text plus a mark, so the Name afterwards shows both what the
    // box was opened with and that the reply was stored: 词 becomes 词+, and an empty content
    // becomes +.
    InputBoxAnswers boxes([](const InputBoxRequest& r) { return r.content + u"+"; });
    auto& asked = boxes.asked;
    auto& answer = boxes.answer;
    page.输入关键词.Name = u"词";
    page.OnButtonClicked(page.输入关键词);
    EXPECT_EQ(ToUtf8(asked.back().prompt), "输入关键词，将提取包含该关键词的那一行内容。多个关键词使用|隔开");
    EXPECT_EQ(ToUtf8(page.输入关键词.Name), "词+");
    for (rg_VarnixAnNiu1* b : {&page.输入固定内容, &page.输入随机内容, &page.输入顺序内容}) {
        page.OnButtonClicked(*b);
        const Text& prompt = asked.back().prompt;
        EXPECT_TRUE(asked.back().inputMode);
        // Compares the end of the prompt, cut to the length of the help text, with that help text.
        EXPECT_EQ(prompt.substr(prompt.size() - PlaceholderHelp().size()), PlaceholderHelp());
        EXPECT_EQ(ToUtf8(b->Name), "+");
    }
    // rfind from position 0 can match only at the very start, so this asks whether the prompt
    // begins with the text. Entry 0 was the keyword box, which makes entry 1 the fixed content.
    EXPECT_EQ(asked[1].prompt.rfind(u"输入固定内容。\r\n可以使用 [标题] 代表文件名", 0), 0u);
    answer = 0;
    page.OnButtonClicked(page.输入随机内容);
    EXPECT_EQ(ToUtf8(page.输入随机内容.Name), "+") << "cancel leaves the content";
    page.OnButtonClicked(page.头部);
    // One keyword box, three content boxes and the cancelled one make five, as a request is
    // recorded before it is answered. 头部 opens none.
    EXPECT_EQ(asked.size(), 5u);
}

TEST(PositionInsertPageTest, BadValuesFromTheSettingsFile) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    f.area.show();
    // The values must be in the section before Show, because the page loads its section when first
    // shown.
    f.config.currentSection = u"索引3";
    f.config.WriteText(u"插入位置", u"20");
    f.config.WriteText(u"数据来源", u"-3");
    f.config.WriteText(u"插入行类型", u"9");
    f.config.WriteText(u"指定行", u"很多");
    f.config.WriteText(u"全部字符", u"1");
    auto& page = f.Show<PositionPanel>(kPositionInsertType);
    // Choices out of range select nothing (an option group reads that as 0).
    EXPECT_EQ(page.positionGroup.GetSelectedIndex(), 0);
    // 20 is not pulled back to 12, the last position, which would enable this field.
    EXPECT_FALSE(IsEnabled(page.定位位置));
    EXPECT_EQ(page.数据来源.GetSelectedIndex(), -1);
    // Likewise -3 is not raised to 0, the source that shows this button.
    EXPECT_FALSE(page.输入固定内容.ControlIsVisible());
    EXPECT_EQ(page.插入行类型.GetSelectedIndex(), -1);
    // 很多 holds no digits, so it counts as 0, and this field shows the zero instead of staying
    // blank.
    EXPECT_EQ(ToUtf8(page.指定行号.ControlGetText()), "0");
}

TEST(PositionInsertPageTest, PreviewThroughThePageEqualsTheSavedSection) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    rg_WeiChaGongNeng s;
    // Source 0 takes the fixed content, and position 4 uses the line given in 指定行, here the second
    // of three.
    s.数据来源 = 0;
    s.固定内容 = u"【插入的内容】";
    s.插入位置 = 4;
    s.指定行 = 2;
    s.插入行类型 = 2;
    const Text article = u"第一行\r\n第二行\r\n第三行";
    const PreviewResults r = ExpectSamePreviewBothWays(f, kPositionInsertType, s, article);
    // Both ways would also agree if neither changed anything, so the result is compared with the
    // untouched article as well.
    EXPECT_NE(r.throughPage, article) << "the function did its work";
    EXPECT_EQ(ToUtf8(r.throughPage), ToUtf8(r.throughSection));
}
