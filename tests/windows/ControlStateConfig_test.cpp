/*
 * Checks how window places and control states become setting texts and come back from them. The
 * same SaveOrLoad call works in both directions: saveMode 1 writes the control's state into the
 * config and 0 puts the stored value into the control, so a test has to set the mode, and the
 * section, before each call. Round trips change the control between saving and loading, otherwise
 * a load that did nothing would pass. The place functions take the screens as arguments and so do
 * not depend on the real display.
 */
#include "windows/ControlStateConfig.h"

#include <gtest/gtest.h>

#include "base/core/PlatformHooks.h"
#include "base/ui/Dpi.h"
#include "controls/CheckBox.h"
#include "controls/ComboBox.h"
#include "controls/SelectionGrid.h"
#include "views/ProgramCodeEditBox.h"
#include "support/TempFolder.h"

#include <fstream>

namespace {

TEST(ControlStateConfig, WindowPlaceTexts) {
    struct Case {
        const char16_t* stored;
        bool parsed;
        StoredWindowPlace place;
    };
    // Blanks around a number are ignored, so the second text parses like the first, apart from its
    // state.
    const Case cases[] = {
        {u"100,50,800,600,0", true, {100, 50, 800, 600, 0}},
        {u" 100 , 50,800,600,3 ", true, {100, 50, 800, 600, 3}},
        {u"100", true, {100, 0, 0, 0, 0}},              // padded with zeros
        {u"1,2,3,4,2,9,9", true, {1, 2, 3, 4, 2}},      // cut to five
        {u", , ,", false, {}},                          // no piece
        {u"", false, {}},
    };
    for (const Case& c : cases) {
        StoredWindowPlace p;
        // The length of the stored text is printed to tell which case failed.
        ASSERT_EQ(ParseWindowPlace(c.stored, p), c.parsed) << Text(c.stored).size();
        if (!c.parsed) continue;
        EXPECT_EQ(p.left, c.place.left);
        EXPECT_EQ(p.top, c.place.top);
        EXPECT_EQ(p.width, c.place.width);
        EXPECT_EQ(p.height, c.place.height);
        EXPECT_EQ(p.state, c.place.state);
    }
    // The factor becomes part of the window position key, so its text must stay the same from run
    // to run: no trailing zeros, and no decimal point for whole factors.
    EXPECT_EQ(DpiFactorKeyText(1), u"1");
    EXPECT_EQ(DpiFactorKeyText(1.25), u"1.25");
    EXPECT_EQ(DpiFactorKeyText(1.5), u"1.5");
    EXPECT_EQ(DpiFactorKeyText(2), u"2");
}

TEST(ControlStateConfig, APlaceOnNoScreenMovesToThePrimaryScreen) {
    // The second screen adjoins the first on the right and covers x from 1600 up to 2880.
    const std::vector<QRect> screens = {QRect(0, 0, 1600, 1000), QRect(1600, 0, 1280, 1024)};
    EXPECT_EQ(PlaceOnAScreen(QRect(1700, 10, 800, 600), screens, screens[0]), QRect(1700, 10, 800, 600));
    // On no screen at all, the window goes to the corner of the primary one and keeps its size.
    // The next case is also wider than that screen, so 2000 is cut to 1600.
    EXPECT_EQ(PlaceOnAScreen(QRect(-5000, 40, 800, 600), screens, screens[0]), QRect(0, 0, 800, 600));
    EXPECT_EQ(PlaceOnAScreen(QRect(9000, 9000, 2000, 600), screens, screens[0]), QRect(0, 0, 1600, 600));
    // Larger than its screen (a 144-dpi window on a 1600x1000 screen), or partly off it: made to fit.
    EXPECT_EQ(PlaceOnAScreen(QRect(100, 50, 1920, 1080), screens, screens[0]), QRect(0, 0, 1600, 1000));
    // Moved only as far as needed: x rises from -30 to 0, and y falls from 700 to 1000 - 600 =
    // 400.
    EXPECT_EQ(PlaceOnAScreen(QRect(-30, 700, 800, 600), screens, screens[0]), QRect(0, 400, 800, 600));
    // The middle of this window lies on the second screen, so it is fitted there: 1600 + 1280 -
    // 800 = 2080.
    EXPECT_EQ(PlaceOnAScreen(QRect(2500, 10, 800, 600), screens, screens[0]), QRect(2080, 10, 800, 600));
}

TEST(ControlStateConfig, OnlyAUsablePlaceOnAScreenIsRestored) {
    const std::vector<QRect> screens = {QRect(0, 0, 1600, 1000), QRect(1600, 0, 1280, 1024)};
    const QSize minimum(426, 240);  // a third of the main window's design size
    struct Case {
        QRect stored;
        bool usable;
    };
    // The minimum is inclusive and applies to width and height separately: 1280x30 fails on its
    // height alone, although it is wide enough.
    const Case cases[] = {
        {QRect(100, 100, 1280, 720), true},
        {QRect(1700, 10, 800, 600), true},      // on the second screen
        {QRect(-30, 700, 800, 600), true},      // partly off: fitted later
        {QRect(100, 100, 426, 240), true},      // just large enough
        {QRect(100, 100, 1280, 5), false},      // never shows
        {QRect(100, 100, 1280, 30), false},     // a strip
        {QRect(100, 100, 5, 720), false},       // a sliver
        {QRect(100, 100, 0, 0), false},
        {QRect(100, 100, -800, 600), false},
        {QRect(-5000, 40, 800, 600), false},    // on a screen that is gone
        {QRect(9000, 9000, 2000, 600), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StoredPlaceUsable(c.stored, screens, minimum), c.usable)
            << c.stored.x() << "," << c.stored.y() << "," << c.stored.width() << "," << c.stored.height();
    // A minimum larger than every screen asks for no more than the screen.
    EXPECT_TRUE(StoredPlaceUsable(QRect(0, 0, 800, 600), {QRect(0, 0, 800, 600)}, QSize(1280, 720)));
    // Without screens no place is usable, however large it is.
    EXPECT_FALSE(StoredPlaceUsable(QRect(0, 0, 800, 600), {}, minimum));
}

TEST(ControlStateConfig, KeysFollowTheFirstNameAndTheDpiFactor) {
    rg_VarnixMFCZuJianPeiZhiLei config;
    config.currentSection = u"主界面";
    rg_VarnixXuanZhongKuang1 box;
    box.SetCaption(u"自动换行");
    box.Checked = 1;
    config.saveMode = 1;
    // With an empty name the key is the control's prefix followed by its caption. The config
    // remembers it for this control, which is why the new caption below does not start a second
    // entry.
    config.SaveOrLoadCheckBox(box, Text());
    EXPECT_EQ(config.GetValue(u"主界面", u"Varnix选中框自动换行", u""), u"真");
    // The caption changed: the same key as before.
    box.SetCaption(u"别的");
    box.Checked = 0;
    config.SaveOrLoadCheckBox(box, Text());
    EXPECT_EQ(config.GetValue(u"主界面", u"Varnix选中框自动换行", u""), u"假");
    // Loading sets the state without a click.
    int clicks = 0;
    EventTargetRef receiver;
    box.Clicked.Bind(receiver, [&](rg_VarnixAnNiu1&) { return ++clicks; });
    // Written straight into the config, so the load has to change Checked from 0 to 1; with equal
    // values the test could not show that no click is raised.
    config.SetValue(u"主界面", u"Varnix选中框自动换行", u"真");
    config.saveMode = 0;
    config.SaveOrLoadCheckBox(box, Text());
    EXPECT_EQ(box.Checked, 1);
    EXPECT_EQ(clicks, 0);
    // A given key is used as given, and not kept.
    EXPECT_EQ(config.ResolveKey(&box, kCheckBoxPrefix, u"其它", u"x"), u"Varnix选中框其它");

    rg_VarnixAnNiu1 button;
    button.SetCaption(u"批量处理");
    // Holds a "|" and a line break, which must survive being stored as a setting value.
    button.Name = u"/data/文章|甲\r\n乙";
    config.saveMode = 1;
    config.SaveOrLoadButton(button, Text());
    button.Name.clear();
    config.saveMode = 0;
    config.SaveOrLoadButton(button, Text());
    EXPECT_EQ(button.Name, u"/data/文章|甲\r\n乙");

    Form window;
    for (double factor : {1.0, 1.5}) {
        // Replaces the factor for one round only. Each factor writes under its own key, so the
        // second save leaves the place stored for the first one alone.
        ScopedPlatformHooks dpi([&](PlatformHooks& h) { h.dpiFactor = factor; });
        config.saveMode = 1;
        config.SaveOrLoadWindowPosition(window, u"主窗口");
    }
    // The form was never created, so its place is saved as zeros.
    EXPECT_EQ(config.GetValue(u"主界面", u"窗口位置<DPI1>主窗口", u""), u"0,0,0,0,0");
    EXPECT_EQ(config.GetValue(u"主界面", u"窗口位置<DPI1.5>主窗口", u""), u"0,0,0,0,0");
}

TEST(ControlStateConfig, ComboCodeEditAndTabSelectorRoundTrip) {
    rg_VarnixMFCZuJianPeiZhiLei config;
    config.currentSection = u"主界面";
    Form form;
    form.FormCreate(nullptr, 0, 0, 420, 320);
    rg_VarnixZuGeKuang1 encoding, filter;
    encoding.SetTitle(u"读入编码");
    encoding.SetListText(u"自动识别\r\nANSI\r\nUTF-8");
    filter.SetTitle(u"过滤器");
    filter.Style = rg_VarnixZuGeKuang1::kStyleEditable;
    // The first line in braces is not an item: index 0 is the line with the three patterns, as the
    // saved content below shows, and index 1 is "*.txt".
    filter.SetListText(u"{参数分隔符}其它分隔符\r\n*.htm|*.html|*.txt\r\n*.txt");
    rg_VarnixHuoHuaBianJiKuang1 source;
    ASSERT_TRUE(encoding.ControlCreate(form, 0, 0, 160, 26, 102));
    ASSERT_TRUE(filter.ControlCreate(form, 0, 40, 160, 26, 112));
    ASSERT_TRUE(source.ControlCreate(form, 0, 80, 300, 200, 116));
    encoding.SelectIndex(2);
    filter.SelectIndex(0);
    source.CodeEditSetText(u"原文|一\r\n二");
    rg_VarnixXuanZeGa3 tabs;
    tabs.SetCellsText(u"替换|网页|空行");
    ASSERT_TRUE(tabs.ControlCreate(form, 0, 290, 400, 30, 133));
    ASSERT_EQ(tabs.CellCount(), 3);
    tabs.SelectedIndex = 2;

    config.saveMode = 1;
    // The last argument picks what is stored: 0 the selected index, 1 the text, under a key that
    // ends in ".内容".
    config.SaveOrLoadComboBox(encoding, u"输入编码", 0);
    config.SaveOrLoadComboBox(filter, Text(), 1);
    config.SaveOrLoadCodeEditBox(source, u"原文", false);
    config.SaveOrLoadTabSelector(tabs, u"Varnix选择夹1");
    EXPECT_EQ(config.GetValue(u"主界面", u"组合框输入编码", u""), u"2");
    // The filter's key comes from its title; its item keeps its "|".
    EXPECT_EQ(config.GetValue(u"主界面", u"组合框过滤器.内容", u""), u"*.htm|*.html|*.txt");
    // The prefix is put before the given name even though that name already starts with it, hence
    // the doubled words in the key.
    EXPECT_EQ(config.GetValue(u"主界面", u"Varnix选择夹Varnix选择夹1", u""), u"2");

    // Every control gets another state than the saved one, so the checks after the load cannot
    // pass by accident.
    encoding.SelectIndex(0);
    filter.SelectIndex(1);
    source.CodeEditSetText(u"x");
    tabs.SelectedIndex = 0;
    config.saveMode = 0;
    config.SaveOrLoadComboBox(encoding, u"输入编码", 0);
    config.SaveOrLoadComboBox(filter, Text(), 1);
    config.SaveOrLoadCodeEditBox(source, u"原文", false);
    config.SaveOrLoadTabSelector(tabs, u"Varnix选择夹1");
    EXPECT_EQ(encoding.GetSelectedIndex(), 2);
    EXPECT_EQ(filter.GetText(), u"*.htm|*.html|*.txt");
    EXPECT_EQ(source.CodeEditGetText(), u"原文|一\r\n二");
    EXPECT_EQ(tabs.SelectedIndex, 2);
    // Content values other than 0 and 1 do nothing.
    config.saveMode = 1;
    config.SaveOrLoadComboBox(encoding, u"别的", 7);
    // The default comes back only if the key does not exist, which shows that nothing was written.
    EXPECT_EQ(config.GetValue(u"主界面", u"组合框别的", u"无"), u"无");
}

TEST(ControlStateConfig, ChosenPathsOfAMultiSelectDialog) {
    // Each path ends with a NUL, added as a character because a NUL inside a literal would end the
    // text there. The blank in the second name must not split it, and the last NUL must not yield
    // an empty path.
    const Text chosen = Text(u"/a/x.txt") + u'\0' + u"/a/名 字.htm" + u'\0';
    EXPECT_EQ(ChosenPathList(chosen), (TextList{u"/a/x.txt", u"/a/名 字.htm"}));
    EXPECT_TRUE(ChosenPathList(Text()).empty());
}

// A long text whose side file cannot be written is not dropped: the failure is kept until the window's
// save reports it, and only the first one is kept.
TEST(ControlStateConfig, ALongTextThatCannotBeWrittenIsReported) {
    TempFolder folder;
    // A plain file takes the name that the folder needs, so the folder cannot be created. The
    // temporary stream closes at the end of this statement, before the config touches the path.
    std::ofstream(folder.path / "ini") << "a file where the folder of long texts should be";
    rg_VarnixMFCZuJianPeiZhiLei config;
    config.filePath = folder.Join("软件配置.ini");
    config.currentSection = u"主界面";
    Form form;
    form.FormCreate(nullptr, 0, 0, 320, 240);
    rg_VarnixHuoHuaBianJiKuang1 source;
    ASSERT_TRUE(source.ControlCreate(form, 0, 0, 300, 200, 116));
    source.CodeEditSetText(u"用户的原文");
    config.saveMode = 1;
    // Nothing has been written yet, so the result counts as success.
    EXPECT_TRUE(config.TakeWriteFailure());
    // The flag sends the text to a side file whatever its length; these five characters would fit
    // into the settings. The round trip above passes false and needs no folder.
    config.SaveOrLoadCodeEditBox(source, u"原文", true);
    config.SaveOrLoadCodeEditBox(source, u"原文二", true);
    // Taking the failure also clears it, so the result is kept in a variable for both checks.
    const FileResult failure = config.TakeWriteFailure();
    EXPECT_FALSE(failure);
    EXPECT_FALSE(failure.message.empty());
    EXPECT_TRUE(config.TakeWriteFailure()) << "a reported failure is forgotten";
}

}  // namespace
