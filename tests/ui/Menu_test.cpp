/*
 * Checks how menu definition texts are parsed, how captions are shown with their shortcuts, and
 * how the native Qt menu behaves. DefinitionText turns the item tables into texts,
 * ParseMenuDefinition turns these back into items, and the tests compare the two ends. The last
 * test builds a Menu from such a text and opens it; MenuPopup returns only after the popup has
 * closed, so a timer started beforehand has to choose the item or close the menu.
 */
#include "base/ui/Menu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>

#include "base/ui/LayoutContainer.h"
#include "base/ui/QtText.h"

namespace {

// One row of a menu table. ctrl and shift are the modifiers of key, and the defaults stand for an
// item without a shortcut.
struct Item {
    int32_t level;
    const char16_t* caption;
    int32_t id;
    const char16_t* key = u"";
    int ctrl = 0, shift = 0;
};

// A definition text in the program's format: the format line, then eleven lines per item (twelve
// with the image index of format 2); a separator is an item without caption and id.
Text DefinitionText(int format, const std::vector<Item>& items) {
    // Any format but 2 is written as 1. Each later line brings its own line break in front, so the
    // text ends without one.
    Text t = format == 2 ? u"2" : u"1";
    for (const Item& i : items) {
        const bool separator = i.caption[0] == 0;
        // The order is fixed: level, the text twice (for name and caption), id, an empty line,
        // key, Ctrl, Shift, separator, and two state flags. The row for F5 becomes 1, 读入, 读入,
        // 60002, empty, F5, 0, 0, 0, 0, 0.
        for (const Text& line :
             {IntToText(i.level), Text(i.caption), Text(i.caption), IntToText(i.id), Text(), Text(i.key),
              IntToText(i.ctrl), IntToText(i.shift), IntToText(separator), Text(u"0"), Text(u"0")})
            t += u"\n" + line;
        // The parsed image index must be -1 in both formats: format 2 reads it from this line,
        // while format 1 has no such line.
        if (format == 2) t += u"\n-1";
    }
    return t;
}

// The three context menus of the editors and the directory tree.
const std::vector<Item> kCodeEditMenu = {{0, u"顶级菜单", 8000},
                                         {1, u"复制(&O)", 8003},
                                         {1, u"粘贴(&P)", 8004},
                                         {1, u"", 0},
                                         {1, u"剪切(&C)", 8002},
                                         {1, u"删除(&D)", 8005},
                                         {1, u"撤销(&U)", 8001},
                                         {1, u"全选(&A)", 8006},
                                         {1, u"", 0},
                                         {1, u"复制全部", 8007},
                                         {1, u"粘贴全部", 8008}};
const std::vector<Item> kRichEditMenu = {{0, u"顶级菜单", 9000},
                                         {1, u"撤销(&U)", 9001},
                                         {1, u"", 0},
                                         {1, u"剪切(&C)", 9002},
                                         {1, u"复制(&O)", 9003},
                                         {1, u"粘贴(&P)", 9004},
                                         {1, u"删除(&D)", 9005},
                                         {1, u"", 0},
                                         {1, u"全选(&A)", 9006}};
// The tests reach into this table by position, so a row added or moved shifts their indices. It
// has 17 rows: the top item and 16 below it, separators included.
const std::vector<Item> kFolderTreeMenu = {{0, u"顶级菜单", 60000},
                                           {1, u"读入", 60002, u"F5"},
                                           {1, u"打开", 60003, u"F3"},
                                           {1, u"", 0},
                                           {1, u"重命名", 60005, u"F2"},
                                           {1, u"删除", 60006, u"Del"},
                                           {1, u"新建", 60014},
                                           {1, u"", 0},
                                           {1, u"复制名称", 60008, u"C", 1, 1},
                                           {1, u"复制路径", 60009, u"C", 1, 0},
                                           {1, u"跳转剪贴板路径", 60017},
                                           {1, u"", 0},
                                           {1, u"批量选中", 60011},
                                           {1, u"刷新子目录", 60012},
                                           {1, u"加入收藏夹", 60013, u"F7"},
                                           {1, u"", 0},
                                           {1, u"重建目录树", 60016}};

// Writes -1 for a separator, whose own id is 0, so one comparison checks the ids, their order and
// the places of the separators.
std::vector<int32_t> Ids(const std::vector<MenuItemDefinition>& items) {
    std::vector<int32_t> ids;
    for (const auto& i : items) ids.push_back(i.separator ? -1 : i.id);
    return ids;
}

TEST(Menu, TheProgramsMenuTextsParseToTheirItems) {
    const struct {
        int format;
        const std::vector<Item>* items;
        std::vector<int32_t> ids;  // -1: a separator
    } menus[] = {
        {2, &kCodeEditMenu, {8000, 8003, 8004, -1, 8002, 8005, 8001, 8006, -1, 8007, 8008}},
        {1, &kRichEditMenu, {9000, 9001, -1, 9002, 9003, 9004, 9005, -1, 9006}},
        {1,
         &kFolderTreeMenu,
         {60000, 60002, 60003, -1, 60005, 60006, 60014, -1, 60008, 60009, 60017, -1, 60011, 60012, 60013, -1,
          60016}},
    };
    for (const auto& m : menus) {
        std::vector<MenuItemDefinition> items;
        // The first id, such as 8000, tells in a failure message which of the three menus did not
        // parse.
        ASSERT_TRUE(ParseMenuDefinition(DefinitionText(m.format, *m.items), items)) << m.ids[0];
        EXPECT_EQ(Ids(items), m.ids);
        EXPECT_EQ(items[0].level, 0);
        for (size_t i = 1; i < items.size(); ++i) EXPECT_EQ(items[i].level, 1) << i;
        for (const auto& i : items) {
            EXPECT_EQ(i.image, -1);
            EXPECT_EQ(i.name, i.caption);
            if (i.separator) {
                EXPECT_TRUE(i.caption.empty() && i.id == 0);
            }
        }
    }
    std::vector<MenuItemDefinition> tree;
    ASSERT_TRUE(ParseMenuDefinition(DefinitionText(1, kFolderTreeMenu), tree));
    // A tab parts the caption from the shortcut, Ctrl comes before Shift, and an item without a
    // key gets no tab at all.
    EXPECT_EQ(MenuItemShownCaption(tree[1]), u"读入\tF5");
    EXPECT_EQ(MenuItemShownCaption(tree[8]), u"复制名称\tCtrl+Shift+C");
    EXPECT_EQ(MenuItemShownCaption(tree[9]), u"复制路径\tCtrl+C");
    EXPECT_EQ(MenuItemShownCaption(tree[6]), u"新建");
}

TEST(Menu, TextsThatAreNotMenus) {
    // Ends in a line break and "0", so cutting two characters below removes the last item's
    // eleventh line whole and leaves it with ten.
    const Text good = DefinitionText(1, kRichEditMenu);
    const Text cases[] = {
        u"",
        u"3\n0\na\na\n1\n\n\n0\n0\n0\n0\n0",   // an unknown format
        good.substr(0, good.size() - 2),       // the last item cut short
        u"1\n0\na\na\nx\n\n\n0\n0\n0\n0\n0",   // an id that is no number
        u"1\n-1\na\na\n1\n\n\n0\n0\n0\n0\n0",  // a negative level
    };
    for (const Text& t : cases) {
        // Starts with one item, so that the check for an empty list proves that a failed parse
        // clears what was there.
        std::vector<MenuItemDefinition> items(1);
        EXPECT_FALSE(ParseMenuDefinition(t, items)) << ToUtf8(t);
        EXPECT_TRUE(items.empty());
    }
    std::vector<MenuItemDefinition> items;
    EXPECT_TRUE(ParseMenuDefinition(good + u"\n", items)) << "a closing line break is allowed";
    // The list still holds the nine items of the parse before; items[0] being the new item shows
    // that parsing replaces the list. The last two lines are the state flags, which DefinitionText
    // always writes as 0.
    EXPECT_TRUE(ParseMenuDefinition(u"1\n0\n&A\nA\n5\n\n\n0\n0\n0\n1\n1", items));
    EXPECT_TRUE(items[0].checked);
    EXPECT_TRUE(items[0].disabled);
}

TEST(Menu, NativeMenuStatesAndCommands) {
    Menu menu(DefinitionText(1, kFolderTreeMenu));
    // The popup is the submenu under the top item, so its action n is row n + 1 of the table:
    // action 7 is row 8, 复制名称.
    QMenu* popup = menu.MenuFirstPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(TextFromQString(menu.MenuGetNativeMenu()->actions()[0]->text()), u"顶级菜单");
    ASSERT_EQ(popup->actions().size(), 16);
    EXPECT_TRUE(popup->actions()[2]->isSeparator());
    EXPECT_EQ(TextFromQString(popup->actions()[7]->text()), u"复制名称\tCtrl+Shift+C");

    EXPECT_TRUE(menu.MenuIsItemEnabled(60006));
    menu.MenuSetItemEnabled(60006, false);
    EXPECT_FALSE(menu.MenuIsItemEnabled(60006));
    // An unknown id reads as disabled, which a caller cannot tell from an item that was switched
    // off.
    EXPECT_FALSE(menu.MenuIsItemEnabled(12345));
    menu.MenuSetItemEnabled(12345, true);  // unknown: nothing happens

    // Copies share the native menu and its states.
    Menu copy = menu;
    EXPECT_TRUE(copy.Equals(menu));
    EXPECT_FALSE(copy.MenuIsItemEnabled(60006));
    // Equality means the same native menu: a second menu built from the same text is not equal.
    EXPECT_FALSE(Menu(DefinitionText(1, kFolderTreeMenu)).Equals(menu));

    // Choosing an item raises it as the owner's menu command.
    LayoutContainer owner;
    ASSERT_TRUE(owner.ControlCreate(static_cast<QWidget*>(nullptr), 0, 0, 100, 100, 0));
    owner.Window()->show();
    EventTargetRef receiver;
    int32_t command = 0;
    owner.MenuCommand.Bind(receiver, [&](Control&, int32_t id) { return command = id; });
    // Has to be queued before MenuPopup, which does not return while the menu is open; the timer
    // fires inside that wait.
    QTimer::singleShot(0, owner.Window(), [&] {
        auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_EQ(shown, popup);
        // Each action carries its command id as data, so the item is found by id, not by caption
        // or place.
        for (QAction* a : shown->actions())
            if (a->data().toInt() == 60009) a->trigger();
        // Triggering an action from code leaves the menu open; closing it is what lets MenuPopup
        // return.
        shown->close();
    });
    // The choice arrives twice, as the return value and through the owner's MenuCommand.
    EXPECT_EQ(menu.MenuPopup(owner, 10, 10), 60009);
    EXPECT_EQ(command, 60009);

    // Closed without a choice: 0 and no command.
    command = 0;
    // The handler would leave 60009 in command from the first popup, so the reset above is needed
    // to show that none was raised this time.
    QTimer::singleShot(0, owner.Window(), [] { QApplication::activePopupWidget()->close(); });
    EXPECT_EQ(menu.MenuPopup(owner, 10, 10), 0);
    EXPECT_EQ(command, 0);
}

}  // namespace
