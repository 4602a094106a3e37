// The function group through the real main window: the group tool strip's buttons and the tree box's
// events change the tree and entryList together, selecting an entry shows its page, and the group
// comes back after a save and a new start, whatever was pasted into the pages; stored choices out of
// range select nothing.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

#include "base/core/Files.h"
#include "base/core/KeyState.h"
#include "base/core/NativePath.h"
#include "base/core/MessageBox.h"
#include "base/core/PlatformHooks.h"
#include "base/ui/ModalServices.h"
#include "base/ui/ProgramApplication.h"
#include "base/ui/QtText.h"
#include "base/ui/ReportBox.h"
#include "controls/InputBox.h"
#include "controls/TitleTip.h"
#include "engine/EngineBatchHost.h"
#include "engine/GlobalTables.h"
#include "panels/ConversionPage.h"
#include "panels/ReplacePage.h"
#include "support/TempFolder.h"
#include "text/TextHelpers.h"
#include "windows/ControlStateConfig.h"
#include "windows/MainWindow.h"

using namespace main_id;

namespace {

struct GroupWindowFixture {
    TempFolder folder;
    std::vector<Text> messages;
    int32_t answer = IDOK;
    bool ctrlDown = false;
    ScopedPlatformHooks hooks{[this](PlatformHooks& h) {
        h.messageBox = [this](const Text& text, int32_t, const Text&, void*) {
            messages.push_back(text);
            return answer;
        };
        h.isKeyDown = [this](int32_t key) { return ctrlDown && key == kKeyControl; };
    }};
    std::unique_ptr<rg_ZhuChuangKouLei> w;

    GroupWindowFixture() {
        SetProgramFolderForTests(folder.Join());
        Restart();
    }
    ~GroupWindowFixture() {
        w.reset();
        SetProgramFolderForTests(Text());
    }
    // A new start: the settings file read again, a new window made from it.
    void Restart() {
        w.reset();
        ControlStateConfiguration().LoadFromFile(folder.Join("软件配置.ini"));
        ControlStateConfiguration().controlKeyCache.clear();
        ForgetTitleTipTitle();
        w = std::make_unique<rg_ZhuChuangKouLei>();
        ASSERT_TRUE(w->FormCreate(nullptr, 10, 10, w->DesignWidth(), w->DesignHeight()));
    }

    // The replace page shows a find and replace text; the next 添加 or 修改 reads them.
    void ShowReplacePage(const Text& find, const Text& to) {
        rg_PaiBanGongNeng e;
        e.functionType = kReplaceType;
        e.replaceSettings.欲替换 = find;
        e.replaceSettings.替换成 = to;
        w->SetShownFunctionType(kReplaceType);
        w->WritePage(kReplaceType, e);
    }
    // While the returned guard lives, every file dialog chooses path.
    static ScopedPlatformHooks DialogsChoose(const Text& path) {
        return ScopedPlatformHooks([path](PlatformHooks& h) {
            h.fileDialog = [path](const FileDialogRequest&, Text& chosen) {
                chosen = path;
                return true;
            };
        });
    }
    void Click(rg_VarnixAnNiu1& b) { w->OnCommandClick(b, 0); }
    void RightClick(rg_VarnixAnNiu1& b) { w->OnCommandRightClick(b); }
    // The user clicks a row.
    void UserSelects(int32_t row) {
        w->groupTreeNodes.SelectedNode = row;
        w->groupTreeNodes.RaiseSelectionChangedEvent(row, 1, 0);
    }

    // The tree's rows as "group" and "  entry" lines.
    std::vector<Text> Rows() {
        std::vector<Text> rows;
        for (int32_t r = 0; r < w->TreeNodeCount(); ++r)
            rows.push_back((w->TreeRowTag(r) == 0 ? Text(u"  ") : Text()) + w->TreeRowText(r));
        return rows;
    }
    std::vector<Text> Finds() {
        std::vector<Text> finds;
        for (int32_t i = 0; i < w->entryList.Count(); ++i) finds.push_back(w->entryList[i].replaceSettings.欲替换);
        return finds;
    }
    // The tree and entryList agree: entry rows in list order, each entry's group name its group row's.
    void ExpectTreeMatchesList() {
        int32_t index = 0;
        Text group;
        for (int32_t r = 0; r < w->TreeNodeCount(); ++r) {
            if (w->TreeRowTag(r) == 1) {
                group = w->TreeRowText(r);
                continue;
            }
            ASSERT_LT(index, w->entryList.Count()) << "row " << r;
            rg_PaiBanGongNeng& e = w->entryList[index];
            EXPECT_EQ(e.GetGroupNameOrDefault(), group) << "row " << r;
            EXPECT_EQ(w->TreeRowText(r), e.GetDisplayName(w->entryList)) << "row " << r;
            EXPECT_EQ(w->TreeRowChecked(r), e.enabled != 0) << "row " << r;
            ++index;
        }
        EXPECT_EQ(index, w->entryList.Count());
    }
};

TEST(MainWindowGroup, AddInsertModifyAndDeleteThroughTheButtons) {
    GroupWindowFixture f;
    auto& w = *f.w;
    w.SetRunMode(1);
    ASSERT_EQ(w.TreeNodeCount(), 0);

    f.ShowReplacePage(u"甲", u"A");
    f.Click(w.addButton);  // an empty tree gets its "默认组" first
    f.ShowReplacePage(u"乙", u"B");
    f.Click(w.addButton);
    EXPECT_EQ(f.Rows(), (std::vector<Text>{u"默认组", u"  替换", u"  替换"}));
    EXPECT_EQ(f.Finds(), (std::vector<Text>{u"甲", u"乙"}));
    EXPECT_EQ(w.TreeSelectedRow(), 2);
    EXPECT_TRUE(w.entryList[0].groupName.empty());

    // Right click: before the selected entry.
    f.ShowReplacePage(u"丙", u"C");
    f.RightClick(w.addButton);
    EXPECT_EQ(f.Finds(), (std::vector<Text>{u"甲", u"丙", u"乙"}));
    EXPECT_EQ(w.TreeSelectedRow(), 2);

    // 修改 takes the page's settings into the selected entry, keeping its enabled flag and name.
    w.entryList[1].name = u"我的替换";
    w.SetTreeRowText(2, u"我的替换", false);
    w.entryList[1].enabled = 0;
    w.SetTreeRowChecked(2, false, false);
    f.ShowReplacePage(u"丁", u"D");
    f.Click(w.modifyButton);
    EXPECT_EQ(f.Finds(), (std::vector<Text>{u"甲", u"丁", u"乙"}));
    EXPECT_EQ(w.entryList[1].replaceSettings.替换成, u"D");
    EXPECT_EQ(w.entryList[1].name, u"我的替换");
    EXPECT_EQ(w.entryList[1].enabled, 0);
    EXPECT_EQ(w.modifyButton.GetCaption(), u"修改");  // "已修改" shown, then restored
    f.ExpectTreeMatchesList();

    // 删除 of an entry, then of the group with the rest (asked first; Cancel keeps it).
    f.Click(w.deleteButton);
    EXPECT_EQ(f.Finds(), (std::vector<Text>{u"甲", u"乙"}));
    f.ExpectTreeMatchesList();
    w.SelectTreeRow(0);
    f.answer = IDCANCEL;
    f.Click(w.deleteButton);
    EXPECT_EQ(w.entryList.Count(), 2);
    EXPECT_EQ(f.messages.back(), u"确定要删除【默认组】分组吗？分组下还有 2 个功能将会一起删除");
    f.answer = IDOK;
    f.Click(w.deleteButton);
    EXPECT_EQ(w.entryList.Count(), 0);
    EXPECT_EQ(w.TreeNodeCount(), 0);

    // Refusals say what is missing.
    f.messages.clear();
    for (rg_VarnixAnNiu1* b : {&w.modifyButton, &w.deleteButton, &w.moveUpButton, &w.copyEntriesButton})
        f.Click(*b);
    EXPECT_EQ(f.messages, (std::vector<Text>{u"先选中功能组中的一个功能才能修改！", u"先选中功能组中的一个功能才能删除！",
                                             u"先选中功能组中的一个功能才能上移！", u"先选中一个功能或分组才能复制！"}));
}

TEST(MainWindowGroup, DeleteKeyInTheTreeDeletesAsTheButtonDoes) {
    GroupWindowFixture f;
    auto& w = *f.w;
    w.Window()->show();
    w.SetRunMode(1);
    for (const char16_t* find : {u"甲", u"乙", u"丙"}) {
        f.ShowReplacePage(find, u"X");
        f.Click(w.addButton);
    }
    QWidget* canvas = w.groupTree.VisibleCanvas.Window();
    ASSERT_NE(canvas, nullptr);
    auto press = [&](Qt::KeyboardModifiers modifiers = Qt::NoModifier) { QTest::keyClick(canvas, Qt::Key_Delete, modifiers); };

    w.SelectTreeRow(2);
    press();
    EXPECT_EQ(f.Finds(), (std::vector<Text>{u"甲", u"丙"}));
    f.ExpectTreeMatchesList();
    // With a modifier, the key is not the command.
    w.SelectTreeRow(1);
    press(Qt::ShiftModifier);
    press(Qt::ControlModifier);
    EXPECT_EQ(w.entryList.Count(), 2);

    // A group asks first, as the button does.
    f.messages.clear();
    w.SelectTreeRow(0);
    f.answer = IDCANCEL;
    press();
    EXPECT_EQ(w.entryList.Count(), 2);
    EXPECT_EQ(f.messages, (std::vector<Text>{u"确定要删除【默认组】分组吗？分组下还有 2 个功能将会一起删除"}));

    // Not while the button is disabled: during a run or with the one-function run mode.
    w.SelectTreeRow(1);
    ASSERT_TRUE(w.BeginBatch());
    w.UpdateRunGuardStates();
    press();
    w.EndBatch();
    w.UpdateRunGuardStates();
    w.SetRunMode(0);
    press();
    EXPECT_EQ(w.entryList.Count(), 2);
    w.SetRunMode(1);
    press();
    EXPECT_EQ(f.Finds(), (std::vector<Text>{u"丙"}));
}

// After a delete the page shows the entry now selected, whichever way the delete came (button or
// key, an entry or a group before another), so that 修改 writes the page into the entry it shows.
TEST(MainWindowGroup, ThePageAfterADeleteShowsTheEntryNowSelected) {
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "Delete key" : "删除 button");
        GroupWindowFixture f;
        auto& w = *f.w;
        w.Window()->show();
        w.SetRunMode(1);
        for (const char16_t* find : {u"词0", u"词1", u"词2"}) {
            f.ShowReplacePage(find, Text(u"换") + find);
            f.Click(w.addButton);
        }
        const auto remove = [&] {
            if (byKey)
                QTest::keyClick(w.groupTree.VisibleCanvas.Window(), Qt::Key_Delete);
            else
                f.Click(w.deleteButton);
        };
        const auto shownFind = [&] {
            rg_PaiBanGongNeng shown;
            w.ReadPage(kReplaceType, shown);
            return shown.replaceSettings.欲替换 + u"/" + shown.replaceSettings.替换成;
        };
        f.UserSelects(2);
        EXPECT_EQ(shownFind(), u"词1/换词1");
        remove();
        ASSERT_EQ(f.Finds(), (std::vector<Text>{u"词0", u"词2"}));
        ASSERT_EQ(w.TreeSelectedRow(), 2);
        EXPECT_EQ(shownFind(), u"词2/换词2");
        // 修改 right away changes nothing of the entry now selected.
        f.Click(w.modifyButton);
        EXPECT_EQ(f.Finds(), (std::vector<Text>{u"词0", u"词2"}));
        EXPECT_EQ(w.entryList[1].replaceSettings.替换成, u"换词2");

        // A group deleted before another: the first entry of the next group shows.
        f.Click(w.addGroupButton);
        w.groupTree.CancelEdit();
        f.ShowReplacePage(u"词3", u"换词3");
        f.Click(w.addButton);
        w.SelectTreeRow(0);
        remove();
        ASSERT_EQ(f.Finds(), (std::vector<Text>{u"词3"}));
        if (w.TreeRowTag(w.TreeSelectedRow()) == 0) {
            EXPECT_EQ(shownFind(), u"词3/换词3");
        }
        f.ExpectTreeMatchesList();
    }
}

// With the one-function run mode the tree is greyed out, and it takes no change: a click on a check
// box is taken back and a row opens for no renaming, each with the notice that says why. The other
// modes take both.
TEST(MainWindowGroup, AGreyedTreeTakesNoChangeAndSaysWhy) {
    GroupWindowFixture f;
    auto& w = *f.w;
    w.Window()->show();
    w.SetRunMode(1);
    f.ShowReplacePage(u"甲", u"A");
    f.Click(w.addButton);
    QApplication::processEvents();
    rg_VarnixShuXingKuang& box = w.groupTree;
    // A click on the entry row's check box, where the user clicks it.
    const auto clickCheckBox = [&] {
        box.Redraw(-1);
        const int32_t row = box.DrawnRowOf(1);
        ASSERT_GE(row, 0);
        const QPoint at(box.RowCheckX[size_t(row)] + box.LastGlyphSize / 2 + box.CanvasLeft,
                        row * (box.LastRowHeight + box.RowGap) + box.RowMargin + box.LastRowHeight / 2);
        QTest::mouseClick(box.VisibleCanvas.Window(), Qt::LeftButton, Qt::NoModifier, at);
    };
    const auto hideNotice = [] {
        if (QWidget* n = RefusalNoticeWindow()) n->hide();
    };
    for (const int32_t mode : {0, 1}) {
        SCOPED_TRACE(mode == 0 ? "当前一个功能" : "功能组");
        w.SetRunMode(mode);
        hideNotice();
        EXPECT_EQ(w.groupTree.DisabledLook, mode == 0 ? 1 : 0);
        const bool wasEnabled = w.entryList[0].enabled != 0;
        clickCheckBox();
        EXPECT_EQ(w.entryList[0].enabled != 0, mode == 0 ? wasEnabled : !wasEnabled);
        EXPECT_EQ(w.TreeRowChecked(1), w.entryList[0].enabled != 0);
        EXPECT_EQ(ShownNoticeText(), mode == 0 ? Text(rg_ZhuChuangKouLei::kTreeLockedNotice) : Text());
        hideNotice();
        w.SelectTreeRow(1);
        const bool opened = box.BeginEditNode(1, -1) != 0;
        EXPECT_EQ(opened, mode != 0);
        if (opened) box.CancelEdit();
        EXPECT_EQ(ShownNoticeText(), mode == 0 ? Text(rg_ZhuChuangKouLei::kTreeLockedNotice) : Text());
        // An edit opened before the mode changed renames nothing.
        w.groupTree.RowEdited.Fire(w.groupTree, 1, u"替换", u"改名");
        EXPECT_EQ(w.entryList[0].name, mode == 0 ? Text() : Text(u"改名"));
        w.entryList[0].name.clear();
        w.SetTreeRowText(1, u"替换", false);
    }
    // What the clicks in the greyed tree did not change is not saved either.
    w.SetRunMode(0);
    const int32_t enabled = w.entryList[0].enabled;
    clickCheckBox();
    w.SaveOrLoadUiState(1, 0);
    f.Restart();
    ASSERT_EQ(f.w->entryList.Count(), 1);
    EXPECT_EQ(f.w->entryList[0].enabled, enabled);
    EXPECT_TRUE(f.w->entryList[0].name.empty());
}

TEST(MainWindowGroup, GroupsMovesCopyAndPasteKeepTreeAndListTogether) {
    GroupWindowFixture f;
    auto& w = *f.w;
    w.Window()->show();  // the rename field opens over a drawn row
    w.SetRunMode(1);
    for (const char16_t* find : {u"一", u"二"}) {
        f.ShowReplacePage(find, u"x");
        f.Click(w.addButton);
    }
    // 新分组: at the end, named by the count, selected and opened for renaming.
    f.Click(w.addGroupButton);
    EXPECT_EQ(w.TreeRowText(3), u"新分组二");
    EXPECT_EQ(w.TreeSelectedRow(), 3);
    EXPECT_EQ(w.groupTree.EditedNode(), 3);
    // The rename ends: the row shows the text and the group's entries will carry it.
    w.groupTree.EditField.ControlSetText(u"第二组");
    w.groupTree.CommitEdit();
    EXPECT_EQ(w.TreeRowText(3), u"第二组");

    f.ShowReplacePage(u"三", u"x");
    f.Click(w.addButton);  // the selected group gets it
    EXPECT_EQ(f.Rows(), (std::vector<Text>{u"默认组", u"  替换", u"  替换", u"第二组", u"  替换"}));
    EXPECT_EQ(w.entryList[2].groupName, u"第二组");

    // The first entry of the second group moves up into the first group, then past its last entry.
    w.SelectTreeRow(4);
    f.Click(w.moveUpButton);
    EXPECT_EQ(f.Finds(), (std::vector<Text>{u"一", u"二", u"三"}));
    EXPECT_EQ(w.entryList[2].groupName, Text());
    EXPECT_EQ(w.TreeSelectedRow(), 3);
    f.Click(w.moveUpButton);
    EXPECT_EQ(f.Finds(), (std::vector<Text>{u"一", u"三", u"二"}));
    f.ExpectTreeMatchesList();
    // And back down, across the group row.
    f.Click(w.moveDownButton);
    f.Click(w.moveDownButton);
    EXPECT_EQ(f.Finds(), (std::vector<Text>{u"一", u"二", u"三"}));
    EXPECT_EQ(w.entryList[2].groupName, u"第二组");
    f.ExpectTreeMatchesList();

    // A whole group moves up: its entries go first in entryList.
    w.SelectTreeRow(3);
    f.Click(w.moveUpButton);
    EXPECT_EQ(f.Finds(), (std::vector<Text>{u"三", u"一", u"二"}));
    EXPECT_EQ(w.TreeRowText(0), u"第二组");
    f.ExpectTreeMatchesList();

    // Copy the "默认组" group, paste it into the first group at its end; then one entry before another.
    w.SelectTreeRow(2);
    f.Click(w.copyEntriesButton);
    EXPECT_EQ(w.copyEntriesButton.GetCaption(), u"复制");
    w.SelectTreeRow(0);
    f.Click(w.pasteEntriesButton);
    EXPECT_EQ(f.Finds(), (std::vector<Text>{u"三", u"一", u"二", u"一", u"二"}));
    EXPECT_EQ(w.entryList[1].groupName, u"第二组");
    EXPECT_EQ(w.TreeSelectedRow(), 2);
    f.ExpectTreeMatchesList();
    w.SelectTreeRow(1);
    f.Click(w.pasteEntriesButton);
    EXPECT_EQ(f.Finds(), (std::vector<Text>{u"一", u"二", u"三", u"一", u"二", u"一", u"二"}));
    f.ExpectTreeMatchesList();
}

TEST(MainWindowGroup, TreeEventsSelectionShowsThePageChecksAndReuseDisplay) {
    GroupWindowFixture f;
    auto& w = *f.w;
    w.SetRunMode(1);
    f.ShowReplacePage(u"源", u"S");
    f.Click(w.addButton);
    f.ShowReplacePage(u"另", u"T");
    f.Click(w.addButton);

    // The user selects the first entry: its settings come into the replace page.
    w.SetShownFunctionType(kBlankLineType);
    f.UserSelects(1);
    EXPECT_EQ(w.ShownFunctionType(), kReplaceType);
    rg_PaiBanGongNeng shown;
    w.ReadPage(kReplaceType, shown);
    EXPECT_EQ(shown.replaceSettings.欲替换, u"源");
    EXPECT_EQ(shown.replaceSettings.替换成, u"S");

    // A check box click reaches the entry.
    w.groupTreeNodes.SetNodeCheckState(2, 0, false);
    w.groupTree.CheckChanged.Fire(w.groupTree, 2);
    EXPECT_EQ(w.entryList[1].enabled, 0);

    // Copy as reuse (right click) and paste: source and stub show their colours and markers.
    f.RightClick(w.copyEntriesButton);
    w.SelectTreeRow(0);
    f.Click(w.pasteEntriesButton);
    ASSERT_EQ(w.entryList.Count(), 3);
    auto marker = [&](int32_t row) {
        Text text = w.TreeRowText(row);
        w.groupTree.RowText.Fire(w.groupTree, row, text);
        return text;
    };
    EXPECT_EQ(marker(1), u"替换 #源");
    EXPECT_EQ(marker(3), u"替换 #复");
    EXPECT_EQ(w.groupTree.RowColour.Fire(w.groupTree, 1, 0x123456), HexTextToColour(u"#ab2323"));
    EXPECT_EQ(w.groupTree.RowColour.Fire(w.groupTree, 2, 0x123456), 0x123456);
    // Selecting the stub shows its source's settings; a right click jumps to the source.
    w.SetShownFunctionType(kBlankLineType);
    f.UserSelects(3);
    EXPECT_EQ(w.ShownFunctionType(), kReplaceType);
    w.groupTree.RightClicked.Fire(w.groupTree);
    EXPECT_EQ(w.TreeSelectedRow(), 1);
    // Renaming the source to its type's caption stores no name.
    w.groupTree.RowEdited.Fire(w.groupTree, 1, u"替换", u"替换");
    EXPECT_TRUE(w.entryList[0].name.empty());
    w.groupTree.RowEdited.Fire(w.groupTree, 1, u"替换", u"清理");
    EXPECT_EQ(w.entryList[0].name, u"清理");
    EXPECT_EQ(w.TreeRowText(3), u"清理");  // the stub follows its source's name
}

TEST(MainWindowGroup, SavedAndReloadedGivesTheSameGroup) {
    GroupWindowFixture f;
    {
        auto& w = *f.w;
        w.SetRunMode(2);
        f.ShowReplacePage(u"甲", u"A");
        f.Click(w.addButton);
        f.Click(w.addGroupButton);
        w.groupTree.CancelEdit();
        f.ShowReplacePage(u"乙", u"B");
        f.Click(w.addButton);
        f.ShowReplacePage(u"丙", u"C");
        f.Click(w.addButton);
        w.SetTreeRowChecked(4, false, false);
        w.groupTree.CheckChanged.Fire(w.groupTree, 4);
        w.SelectTreeRow(3);
        w.SaveOrLoadUiState(1, 0);
    }
    const std::vector<Text> rows = f.Rows(), finds = f.Finds();
    f.ShowReplacePage(u"页面", u"留下");  // the page's own state, saved with the window
    f.w->SaveOrLoadUiState(1, 0);
    f.Restart();
    // The replace page, made when first shown, gets its saved settings.
    rg_PaiBanGongNeng page;
    f.w->SetShownFunctionType(kReplaceType);
    f.w->ReadPage(kReplaceType, page);
    EXPECT_EQ(page.replaceSettings.欲替换, u"页面");
    EXPECT_EQ(page.replaceSettings.替换成, u"留下");
    EXPECT_EQ(f.Rows(), rows);
    EXPECT_EQ(f.Finds(), finds);
    EXPECT_EQ(f.w->TreeSelectedRow(), 3);
    EXPECT_EQ(f.w->entryList[2].enabled, 0);
    EXPECT_EQ(f.w->CurrentRunMode(), RunMode::FocusGroup);
    f.ExpectTreeMatchesList();
}

TEST(MainWindowGroup, GroupCommandsWaitForTheRun) {
    GroupWindowFixture f;
    auto& w = *f.w;
    w.SetRunMode(1);
    f.ShowReplacePage(u"甲", u"A");
    f.Click(w.addButton);
    ASSERT_TRUE(w.BeginBatch());
    w.UpdateRunGuardStates();
    EXPECT_EQ(w.addButton.State, rg_VarnixAnNiu1::kDisabled);
    EXPECT_EQ(w.copyEntriesButton.State, rg_VarnixAnNiu1::kNormal);
    for (rg_VarnixAnNiu1* b : {&w.addButton, &w.deleteButton, &w.moveUpButton, &w.pasteEntriesButton, &w.importButton})
        f.Click(*b);
    EXPECT_EQ(w.entryList.Count(), 1);
    EXPECT_EQ(w.TreeNodeCount(), 2);
    // A check box clicked meanwhile is taken back.
    w.groupTreeNodes.SetNodeCheckState(1, 0, false);
    w.groupTree.CheckChanged.Fire(w.groupTree, 1);
    EXPECT_EQ(w.entryList[0].enabled, 1);
    EXPECT_TRUE(w.TreeRowChecked(1));
    // No row opens for renaming, and an edit opened before the run leaves the row and entry alone.
    Text shown = w.TreeRowText(1);
    EXPECT_NE(w.groupTree.EditStarting.Fire(w.groupTree, 1, shown), 0);
    w.groupTree.RowEdited.Fire(w.groupTree, 1, u"替换", u"改名");
    w.groupTree.RowEdited.Fire(w.groupTree, 0, u"默认组", u"新组");
    EXPECT_EQ(f.Rows(), (std::vector<Text>{u"默认组", u"  替换"}));
    EXPECT_TRUE(w.entryList[0].name.empty());
    EXPECT_TRUE(w.entryList[0].groupName.empty());
    // A copy goes on, but not as reuse, which would mark its source in the group.
    w.SelectTreeRow(1);
    f.RightClick(w.copyEntriesButton);
    EXPECT_EQ(w.entryList[0].sourceMark, 0);
    EXPECT_EQ(w.copiedEntries.Count(), 0);
    f.Click(w.copyEntriesButton);
    ASSERT_EQ(w.copiedEntries.Count(), 1);
    EXPECT_EQ(w.copiedEntries[0].replaceSettings.欲替换, u"甲");
    w.EndBatch();
    EXPECT_EQ(w.groupTree.EditStarting.Fire(w.groupTree, 1, shown), 0);
    f.RightClick(w.copyEntriesButton);
    EXPECT_NE(w.entryList[0].sourceMark, 0);
}

TEST(MainWindowGroup, SchemeButtonsExportAndImportTheGroup) {
    GroupWindowFixture f;
    auto& w = *f.w;
    w.SetRunMode(1);
    for (const char16_t* find : {u"甲", u"乙"}) {
        f.ShowReplacePage(find, u"x");
        f.Click(w.addButton);
    }
    Text dialogPath;
    std::vector<Text> opened;
    ScopedPlatformHooks dialogs([&](PlatformHooks& h) {
        h.fileDialog = [&](const FileDialogRequest&, Text& chosen) {
            chosen = dialogPath;
            return !dialogPath.empty();
        };
    });
    int32_t menuChoice = 0;
    std::vector<Text> menus;
    ModalServices modal;
    modal.inputBox = [](const InputBoxRequest&, Text& inOut) {
        inOut = u"日常方案";
        return 1;
    };
    modal.popupMenu = [&](const Text& definition) {
        menus.push_back(definition);
        return menuChoice;
    };
    ScopedModalServices answers(modal);

    // Quick export into the scheme folder; 导出 through the save dialog.
    f.Click(w.quickExportButton);
    const Text quick = Schemes::SchemeFolder() + u"/日常方案.ini";
    EXPECT_TRUE(FileExists(quick));
    EXPECT_EQ(w.exportButton.GetCaption(), u"导出");
    dialogPath = f.folder.Join("导出.ini");
    f.Click(w.exportButton);
    EXPECT_TRUE(FileExists(dialogPath));

    // Quick import from the menu replaces the group; 导入 with Ctrl held appends.
    w.SelectTreeRow(0);
    f.Click(w.deleteButton);
    ASSERT_EQ(w.entryList.Count(), 0);
    menuChoice = kSchemeMenuFirstId;
    f.Click(w.quickImportButton);
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_NE(menus[0].find(u"方案：日常方案"), Text::npos);
    EXPECT_EQ(f.Finds(), (std::vector<Text>{u"甲", u"乙"}));
    f.ctrlDown = true;
    f.Click(w.importButton);
    EXPECT_EQ(f.Finds(), (std::vector<Text>{u"甲", u"乙", u"甲", u"乙"}));
    f.ctrlDown = false;
    f.Click(w.importButton);
    EXPECT_EQ(f.Finds(), (std::vector<Text>{u"甲", u"乙"}));
    f.ExpectTreeMatchesList();
    // The imported groups are open: their functions are in view.
    for (int32_t row = 0; row < w.TreeNodeCount(); ++row) {
        if (w.TreeRowTag(row) == 1) {
            EXPECT_GE(w.groupTreeNodes.GetNodeExpandState(row), 2) << "row " << row;
        }
    }
}

TEST(MainWindowGroup, BatchChoosesItsFolderOrFilesAndOffersTheBaseFolder) {
    GroupWindowFixture f;
    auto& w = *f.w;
    const Text base = f.folder.Join("文章");
    ASSERT_TRUE(CreateFolders(base));
    ASSERT_TRUE(WriteFileAtomically(base + u"/a.txt", ByteBuffer{0x61, 0x62, 0x63}));
    ASSERT_TRUE(WriteFileAtomically(base + u"/b.txt", ByteBuffer{0x61, 0x62}));
    w.SetRunMode(1);
    f.ShowReplacePage(u"a", u"z");
    f.Click(w.addButton);
    w.newLocationBox.SetChecked(0);
    w.noBackupBox.SetChecked(1);
    w.OnToggleClick(w.newLocationBox);

    std::vector<Text> opened, browsed;
    Text dialogChosen;
    ScopedPlatformHooks shell([&](PlatformHooks& h) {
        h.openInShell = [&](const Text& target) {
            opened.push_back(target);
            return true;
        };
        h.fileDialog = [&](const FileDialogRequest& request, Text& chosen) {
            EXPECT_TRUE(request.multiSelect);
            chosen = dialogChosen;
            return true;
        };
    });
    ModalServices modal;
    modal.folderBrowser = [&](const Text&, const Text&, Text& chosen) {
        browsed.push_back(base);
        chosen = base;
        return true;
    };
    ScopedModalServices answers(modal);
    // Without Ctrl the folder browser gives the folder; the summary offers it (results in place).
    f.messages.clear();
    f.Click(w.batchButton);
    ASSERT_EQ(browsed.size(), 1u);
    ASSERT_EQ(f.messages.size(), 1u);
    EXPECT_NE(f.messages[0].find(u"已处理 2 个！"), Text::npos) << ToUtf8(f.messages[0]);
    EXPECT_TRUE(f.messages[0].ends_with(u"\r\n确定后可以打开排版结果所在目录：" + base)) << ToUtf8(f.messages[0]);
    EXPECT_EQ(opened, (std::vector<Text>{base}));
    EXPECT_EQ(w.batchButton.GetCaption(), u"批量处理");

    // With Ctrl: several files from the open dialog.
    f.ctrlDown = true;
    dialogChosen = base + u"/a.txt" + Text(1, u'\0') + base + u"/b.txt";
    f.messages.clear();
    f.Click(w.batchButton);
    EXPECT_EQ(browsed.size(), 1u);
    ASSERT_EQ(f.messages.size(), 1u);
    EXPECT_NE(f.messages[0].find(u"已处理 2 个！"), Text::npos);
}

// A window whose 新位置保存 box the user turns on while the batch still runs.
class BoxTurnedOnDuringTheBatch : public rg_ZhuChuangKouLei {
  public:
    void FinishRun() override {
        newLocationBox.SetChecked(1);
        OnToggleClick(newLocationBox);
        rg_ZhuChuangKouLei::FinishRun();
    }
};

TEST(MainWindowGroup, SummaryFollowsTheBatchsOwnOptions) {
    GroupWindowFixture f;
    f.w = std::make_unique<BoxTurnedOnDuringTheBatch>();
    ASSERT_TRUE(f.w->FormCreate(nullptr, 10, 10, f.w->DesignWidth(), f.w->DesignHeight()));
    auto& w = *f.w;
    const Text base = f.folder.Join("文章");
    ASSERT_TRUE(CreateFolders(base));
    ASSERT_TRUE(WriteFileAtomically(base + u"/a.txt", ByteBuffer{0x61, 0x62, 0x63}));
    w.SetRunMode(1);
    f.ShowReplacePage(u"a", u"z");
    f.Click(w.addButton);
    w.newLocationBox.SetChecked(0);
    w.noBackupBox.SetChecked(1);
    w.OnToggleClick(w.newLocationBox);
    ScopedPlatformHooks shell([&](PlatformHooks& h) { h.openInShell = [](const Text&) { return true; }; });
    ModalServices modal;
    modal.folderBrowser = [&](const Text&, const Text&, Text& chosen) {
        chosen = base;
        return true;
    };
    ScopedModalServices answers(modal);
    f.messages.clear();
    f.Click(w.batchButton);
    // The results went beside the sources, as the batch was told: their folder is offered.
    ASSERT_EQ(f.messages.size(), 1u);
    EXPECT_TRUE(f.messages[0].ends_with(u"\r\n确定后可以打开排版结果所在目录：" + base)) << ToUtf8(f.messages[0]);
    EXPECT_FALSE(FolderExists(base + u"/" + kResultFolderName));
    EXPECT_TRUE(w.newLocationBox.Checked);
}

// A tree of articles in two folders, with blank lines and titles the group changes.
void MakeArticles(const Text& base, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        const Text folder = base + (i % 2 ? u"/乙" : u"/甲");
        ASSERT_TRUE(CreateFolders(folder));
        std::string text = "第" + std::to_string(i) + "篇 原标题1\r\n\r\n\r\n正文 原标题2 内容\n\n结尾\r\n";
        ASSERT_TRUE(WriteFileAtomically(folder + u"/文章" + IntToText(i) + (i % 3 ? u".txt" : u".htm"),
                                        ByteBuffer(text.begin(), text.end())));
    }
}

// Every file under the folder, by its path inside it, with its bytes.
std::map<Text, ByteBuffer> FilesUnder(const Text& folder) {
    std::map<Text, ByteBuffer> files;
    for (const auto& item : std::filesystem::recursive_directory_iterator(ToUtf8(folder))) {
        if (!item.is_regular_file()) continue;
        ByteBuffer bytes;
        EXPECT_TRUE(ReadWholeFile(ToText(item.path().string()), bytes));
        files[ToText(item.path().string()).substr(folder.size())] = bytes;
    }
    return files;
}

struct GroupOnlyHost : EngineHost {
    int32_t rows = 0;
    int32_t TreeNodeCount() override { return rows; }
    int32_t TreeRowTag(int32_t row) override { return row == 0 ? 1 : 0; }
    int32_t TreeRowParent(int32_t row) override { return row == 0 ? -1 : 0; }
    bool IsRunModeButtonDown(RunMode mode) override { return mode == RunMode::FunctionGroup; }
};

// What the folder browser's path box shows.
Text ShownPathBox(QWidget* browser) {
    for (QLineEdit* edit : browser->findChildren<QLineEdit*>())
        if (edit->isVisible()) return TextFromQString(edit->text());
    return Text();
}

// A click in the middle of the folder browser's button with that control id.
void ClickBrowserButton(QWidget* browser, int32_t id) {
    for (QWidget* child : browser->findChildren<QWidget*>()) {
        if (child->property("zt_control_id").toInt() != id || child->parentWidget() != browser) continue;
        QWidget* target = child->childAt(child->rect().center());
        if (!target) target = child;
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(child, child->rect().center()));
        return;
    }
    ADD_FAILURE() << "no button " << id;
}

struct WindowBatchFixture : GroupWindowFixture {
    ModalServices modal;
    std::unique_ptr<ScopedModalServices> answers;
    Text chosenFolder;
    WindowBatchFixture() {
        auto& win = *w;
        win.SetRunMode(1);
        ShowReplacePage(u"原标题", u"新标题");
        Click(win.addButton);
        rg_PaiBanGongNeng blank;
        blank.functionType = kBlankLineType;
        blank.blankLineSettings.空行处理 = 1;
        win.SetShownFunctionType(kBlankLineType);
        win.WritePage(kBlankLineType, blank);
        Click(win.addButton);
        win.recursiveBox.SetChecked(1);
        modal.folderBrowser = [this](const Text&, const Text&, Text& chosen) {
            chosen = chosenFolder;
            return true;
        };
        answers = std::make_unique<ScopedModalServices>(modal);
        answer = IDCANCEL;  // the summary: nothing opened
    }
    // 新位置保存, 删除原文件 and 不允许备份 on, and the batch started at `remembered` through the real
    // folder browser (no answer for it), which `drive` works once it is shown with the focus in it.
    // False when the browser never showed.
    bool BatchDeletingOriginalsThroughTheBrowser(const Text& remembered, const std::function<void(QWidget*)>& drive) {
        answers.reset();
        auto& win = *w;
        win.batch.rememberedFolder = remembered;
        win.newLocationBox.SetChecked(1);
        win.OnToggleClick(win.newLocationBox);
        win.deleteSourceBox.SetChecked(1);
        win.noBackupBox.SetChecked(1);
        bool driven = false;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->focusWidget()) return;
            timer.stop();
            driven = true;
            drive(modal);
        });
        timer.start(10);
        Click(win.batchButton);
        return driven;
    }
    // The window shown and `count` articles under "文章", the folder the batch will be given.
    Text ShowWithArticles(int32_t count) {
        w->Window()->show();
        const Text base = folder.Join("文章");
        MakeArticles(base, count);
        chosenFolder = base;
        return base;
    }
};

TEST(MainWindowGroup, WindowBatchGivesTheHeadlessBatchsResultsByteForByte) {
    WindowBatchFixture f;
    auto& w = *f.w;
    const Text ui = f.folder.Join("界面/文章"), headless = f.folder.Join("无界面/文章");
    MakeArticles(ui, 24);
    MakeArticles(headless, 24);
    f.chosenFolder = ui;
    f.Click(w.batchButton);
    EXPECT_EQ(w.batch.processedCount, 24);

    GroupOnlyHost host;
    RunEngine engine(host);
    for (int32_t i = 0; i < w.entryList.Count(); ++i) engine.entryList.Add(w.entryList[i]);
    host.rows = 1 + engine.entryList.Count();
    EngineBatchHost batchHost(engine);
    batchHost.options = w.ReadOptions();
    BatchRun batch(batchHost);
    batch.StartOrStopBatch({}, {headless});

    const auto uiResults = FilesUnder(w.batch.batchBaseFolder + u"/排版结果");
    ASSERT_EQ(uiResults.size(), 24u);
    // The dropped folder's results keep its name; the chosen folder's go straight in.
    EXPECT_EQ(uiResults, FilesUnder(batch.batchBaseFolder + u"/排版结果/文章"));
    const Text sample = ToText(std::string(uiResults.begin()->second.begin(), uiResults.begin()->second.end()));
    EXPECT_NE(sample.find(u"新标题1\r\n正文"), Text::npos) << ToUtf8(sample);
}

// Results in place without a backup: a program named .txt stays byte for byte, and the summary names
// it, a named pipe and a socket that the walk found, each with its reason.
TEST(MainWindowGroup, WindowBatchNamesWhatItLeavesAlone) {
    WindowBatchFixture f;
    auto& w = *f.w;
    const Text base = f.folder.Join("文章");
    ASSERT_TRUE(CreateFolders(base));
    ByteBuffer program;
    ASSERT_TRUE(ReadWholeFile(u"/bin/true", program));
    ASSERT_TRUE(WriteFileAtomically(base + u"/x.txt", program));
    ASSERT_TRUE(WriteFileAtomically(base + u"/ok.txt", ByteBuffer("原标题")));
    ASSERT_EQ(::mkfifo(ToUtf8(base + u"/pipe.txt").c_str(), 0600), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string sockPath = ToUtf8(base + u"/sock.txt");
    ASSERT_LT(sockPath.size(), sizeof(address.sun_path));
    std::memcpy(address.sun_path, sockPath.c_str(), sockPath.size() + 1);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(sock);
    w.newLocationBox.SetChecked(0);
    w.noBackupBox.SetChecked(1);
    w.OnToggleClick(w.newLocationBox);
    f.chosenFolder = base;
    f.Click(w.batchButton);

    ByteBuffer after;
    ASSERT_TRUE(ReadWholeFile(base + u"/x.txt", after));
    EXPECT_TRUE(after == program);
    ASSERT_EQ(f.messages.size(), 1u);
    const Text& summary = f.messages[0];
    EXPECT_NE(summary.find(u"已处理 1 个！"), Text::npos) << ToUtf8(summary);
    for (const Text& named : {base + u"/x.txt：不是文本文件", base + u"/pipe.txt：这是一个命名管道，不是普通文件，未改动",
                              base + u"/sock.txt：这是一个套接字，不是普通文件，未改动"})
        EXPECT_NE(summary.find(named), Text::npos) << ToUtf8(named) << "\n" << ToUtf8(summary);
}

// The lines of a text, whether CR LF or LF ends them.
std::vector<Text> SummaryListLines(const Text& text) {
    std::vector<Text> lines(1);
    for (char16_t c : text) {
        if (c == u'\n')
            lines.emplace_back();
        else if (c != u'\r')
            lines.back() += c;
    }
    return lines;
}

// A batch that leaves many files alone: the summary's message names the first few, and the list
// below it names every one with its reason; the list is copied and saved whole, and the box answers
// as the message box would.
TEST(MainWindowGroup, WindowBatchSummaryListsEveryFileLeftAlone) {
    WindowBatchFixture f;
    auto& w = *f.w;
    const Text base = f.folder.Join("文章");
    ASSERT_TRUE(CreateFolders(base));
    constexpr int32_t kBinaries = 14;
    const ByteBuffer binary(
        std::string("\x7F"
                    "ELF\0\0\0\0\x01\0\0\0\0\0\0\0\x02\0\0\0\0\0\0\0",
                    24));
    for (int32_t i = 0; i < kBinaries; ++i)
        ASSERT_TRUE(WriteFileAtomically(base + u"/b" + IntToText(i) + u".txt", binary));
    ASSERT_TRUE(WriteFileAtomically(base + u"/ok.txt", ByteBuffer("原标题")));
    w.newLocationBox.SetChecked(0);
    w.noBackupBox.SetChecked(1);
    w.OnToggleClick(w.newLocationBox);
    f.chosenFolder = base;

    const Text saved = f.folder.Join("列表.txt");
    Text copied, shownMessage, shownList;
    int32_t answer = 0;
    ScopedPlatformHooks desk([&](PlatformHooks& h) {
        h.reportBox = [&](const Text& text, const Text& list, int32_t flags, const Text& caption,
                          void* owner) {
            QTimer::singleShot(20, [&] {
                QWidget* box = QApplication::activeModalWidget();
                ASSERT_NE(box, nullptr);
                shownMessage = TextFromQString(box->findChild<QLabel*>("message")->text());
                shownList = TextFromQString(box->findChild<QPlainTextEdit*>("list")->toPlainText());
                box->findChild<QPushButton*>("copy")->click();
                box->findChild<QPushButton*>("save")->click();
                // 取消: the folder beside the results is not opened.
                box->findChild<QPushButton*>("answer" + QString::number(IDCANCEL))->click();
            });
            answer = RunQtReportBox(text, list, flags, caption, static_cast<QWidget*>(owner));
            return answer;
        };
        h.setClipboardText = [&](const Text& text) { copied = text; };
        h.fileDialog = [&](const FileDialogRequest& request, Text& chosen) {
            EXPECT_TRUE(request.save);
            chosen = saved;
            return true;
        };
    });
    f.Click(w.batchButton);

    EXPECT_EQ(answer, IDCANCEL);
    EXPECT_TRUE(f.messages.empty());
    EXPECT_NE(shownMessage.find(u"跳过 14 个，未改动："), Text::npos) << ToUtf8(shownMessage);
    EXPECT_NE(shownMessage.find(u"……"), Text::npos);
    // Every binary by name in the list, one a line under its heading.
    Text expected = u"跳过 14 个，未改动：";
    std::vector<Text> names;
    for (int32_t i = 0; i < kBinaries; ++i) names.push_back(base + u"/b" + IntToText(i) + u".txt");
    std::sort(names.begin(), names.end());
    const std::vector<Text> lines = SummaryListLines(shownList);
    ASSERT_EQ(lines.size(), size_t(kBinaries + 1)) << ToUtf8(shownList);
    EXPECT_EQ(lines[0], expected);
    std::vector<Text> listed(lines.begin() + 1, lines.end());
    std::sort(listed.begin(), listed.end());
    for (int32_t i = 0; i < kBinaries; ++i)
        EXPECT_EQ(listed[size_t(i)], names[size_t(i)] + u"：不是文本文件（含有空字节），未改动");
    // Copied and saved as shown, with CR LF between the lines.
    const std::vector<Text> copiedLines = SummaryListLines(copied);
    EXPECT_EQ(copiedLines, lines);
    ByteBuffer file;
    ASSERT_TRUE(ReadWholeFile(saved, file));
    EXPECT_EQ(std::string(file.begin(), file.end()), ToUtf8(copied + u"\r\n"));
    EXPECT_NE(copied.find(u"\r\n"), Text::npos);
}

TEST(MainWindowGroup, PanelChangedDuringABatchLeavesItsOptionsAsTheyWere) {
    WindowBatchFixture f;
    auto& w = *f.w;
    constexpr int32_t kCount = 400;
    const Text base = f.ShowWithArticles(kCount);
    const auto sources = FilesUnder(base);
    ASSERT_EQ(w.newLocationBox.Checked, 1);
    // Messages pumped between every two files, so that the watch below sees each file's end however
    // fast the batch goes.
    w.batchPumpInterval = {};
    // Once the batch has converted a file, the panel says: results in place.
    int32_t changedAfter = -1;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (w.batch.processedCount == 0) return;
        watch.stop();
        changedAfter = w.batch.processedCount;
        w.newLocationBox.SetChecked(0);
    });
    watch.start(0);
    f.Click(w.batchButton);
    ASSERT_GT(changedAfter, 0);
    ASSERT_LT(changedAfter, kCount) << "the panel was not changed during the batch";
    EXPECT_EQ(w.batch.processedCount, kCount);
    // Every result went where the batch began putting them; no source was rewritten.
    auto after = FilesUnder(base);
    std::erase_if(after, [](const auto& file) { return file.first.starts_with(u"/排版结果/"); });
    EXPECT_EQ(after, sources);
    EXPECT_EQ(FilesUnder(w.batch.batchBaseFolder + u"/排版结果").size(), size_t(kCount));
    // The next batch reads the panel as it is now.
    EXPECT_FALSE(w.ReadOptions().saveToNewLocation);
}

TEST(MainWindowGroup, BatchStoppedHalfwayOrClosedLeavesEverySourceWhole) {
    for (const bool close : {false, true}) {
        WindowBatchFixture f;
        auto& w = *f.w;
        w.Window()->show();
        const Text base = f.folder.Join("文章");
        MakeArticles(base, 400);
        const auto sources = FilesUnder(base);
        f.chosenFolder = base;
        w.batchPumpInterval = {};
        // Once the batch runs and pumps messages between its files: 停止批量处理, or the window's close.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (w.batchButton.GetCaption() != u"停止批量处理" || w.batch.processedCount < 3) return;
            watch.stop();
            if (close) {
                // Asked first: 取消 goes on with the batch, 确定 stops it and keeps the window open
                // until it has stopped.
                EXPECT_EQ(w.OnClose(), 1);
                EXPECT_EQ(w.batchButton.GetCaption(), u"停止批量处理");
                f.answer = IDOK;
                EXPECT_EQ(w.OnClose(), 1);
                f.answer = IDCANCEL;
            } else {
                f.Click(w.batchButton);
            }
        });
        watch.start(0);
        f.Click(w.batchButton);
        EXPECT_LT(w.batch.processedCount, 400) << "close " << close;
        auto after = FilesUnder(base);
        std::erase_if(after, [](const auto& file) { return file.first.starts_with(u"/排版结果/"); });
        EXPECT_EQ(after, sources) << "close " << close;
        EXPECT_EQ(w.batchButton.GetCaption(), u"批量处理");
        // Either way the summary says that the batch was stopped and how many files were left;
        // after a close it says that the program ends (it does once events run again, which would
        // end this test program: the window goes first).
        const Text question =
            u"正在批量处理，要停止批量处理并关闭程序吗？\r\n（已处理的文章已经保存，其余的文章不会改动）";
        // (The first start's notice about the batch options comes first.)
        std::erase_if(f.messages, [](const Text& m) { return m.starts_with(u"注意"); });
        ASSERT_EQ(f.messages.size(), close ? 3u : 1u);
        if (close) {
            EXPECT_EQ(f.messages[0], question);
            EXPECT_EQ(f.messages[1], question);
        }
        const Text& summary = f.messages.back();
        EXPECT_TRUE(summary.starts_with(u"已处理")) << ToUtf8(summary);
        EXPECT_NE(summary.find(u"批量处理已停止，还有 " + IntToText(400 - w.batch.processedCount) +
                               u" 个文件没有处理"),
                  Text::npos)
            << ToUtf8(summary);
        EXPECT_EQ(summary.ends_with(u"\r\n程序将在这个提示关闭后退出。"), close) << ToUtf8(summary);
        f.w.reset();
    }
}

// In the death test's own process: a handler throws while a 400-file window batch converts; the
// guard ends the program. Says on standard error how the batch ended, and exits with the loop's code.
[[noreturn]] void HandlerThrowsDuringABatch() {
    WindowBatchFixture f;
    auto& w = *f.w;
    constexpr int32_t kCount = 400;
    const Text base = f.ShowWithArticles(kCount);
    const auto sources = FilesUnder(base);
    SetSaveOnUnhandledException([&w] { w.OnProgramEnding(); });
    w.batchPumpInterval = {};
    int32_t thrownAfter = -1;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (w.batch.processedCount < 3) return;
        watch.stop();
        thrownAfter = w.batch.processedCount;
        DeliverGuarded([]() -> bool { throw std::runtime_error("a handler failed"); });
    });
    watch.start(0);
    f.Click(w.batchButton);
    const int32_t processed = w.batch.processedCount;
    auto after = FilesUnder(base);
    std::erase_if(after, [](const auto& file) { return file.first.starts_with(u"/排版结果/"); });
    const auto results = FilesUnder(w.batch.batchBaseFolder + u"/排版结果");
    bool whole = results.size() == size_t(processed);
    for (const auto& [path, bytes] : results) {
        const std::string text(bytes.begin(), bytes.end());
        whole = whole && text.find("新标题2") != std::string::npos && text.ends_with("结尾");
    }
    bool summary = false;
    for (const Text& m : f.messages) summary = summary || m.starts_with(u"已处理");
    std::fprintf(stderr, "thrown after %d, converted %d of %d\n", thrownAfter, processed, kCount);
    std::fprintf(stderr, "stopped at the next file: %s\n", processed <= thrownAfter + 1 ? "yes" : "no");
    std::fprintf(stderr, "sources whole: %s, results whole: %s, summary: %s\n", after == sources ? "yes" : "no",
                 whole ? "yes" : "no", summary ? "shown" : "none");
    // std::exit runs no destructor of this function's objects: the test's folder goes here.
    std::error_code ec;
    std::filesystem::remove_all(f.folder.path, ec);
    std::exit(UnhandledExceptionExitCode());
}

TEST(MainWindowGroup, AnExceptionThatEndsTheProgramStopsTheBatchAtItsNextFile) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(HandlerThrowsDuringABatch(), testing::ExitedWithCode(1),
                "stopped at the next file: yes\nsources whole: yes, results whole: yes, summary: none\n");
}

TEST(MainWindowGroup, AnEditedPreviewTitleShowsAtOnce) {
    GroupWindowFixture f;
    auto& w = *f.w;
    ModalServices modal;
    modal.inputBox = [](const InputBoxRequest&, Text& inOut) {
        inOut = u"新的标题";
        return 1;
    };
    ScopedModalServices answers(modal);
    w.EditPreviewTitle(w.sourceLabel);
    EXPECT_EQ(w.sourceLabel.GetCaption(), u"预览原文：新的标题");
    EXPECT_EQ(w.previewTitle, u"新的标题");
}

// The page of the type, shown as a click on its cell shows it.
PageFrame& ShowPage(GroupWindowFixture& f, int32_t type) {
    f.w->SetShownFunctionType(type);
    PageFrame* page = f.w->pageHost.Pages().ExistingPage(type);
    EXPECT_TRUE(page && page->HasWindow()) << type;
    return *page;
}

// Every key an entry or a page writes, in its stored form (long texts marked as such).
struct StoredKeys : IniWriter {
    TextToTextMap keys;
    void WriteIniValue(const Text& key, const Text& storedText) override { keys[key] = storedText; }
    FileResult WriteIniLongText(const Text& key, const Text& value) override {
        keys[u"(side file) " + key] = value;
        return FileResult::Success();
    }
};

TextToTextMap KeysOf(const rg_PaiBanGongNeng& entry, int32_t type) {
    StoredKeys stored;
    (void)entry.WriteIni(stored);
    entry.VisitSettings(type, [&](const auto& settings) { (void)settings.WriteIni(stored); });
    return stored.keys;
}

std::vector<TextToTextMap> GroupKeys(rg_ZhuChuangKouLei& w) {
    std::vector<TextToTextMap> keys;
    for (int32_t i = 0; i < w.entryList.Count(); ++i) keys.push_back(KeysOf(w.entryList[i], w.entryList[i].functionType));
    return keys;
}

std::vector<TextToTextMap> PageKeys(GroupWindowFixture& f) {
    std::vector<TextToTextMap> keys;
    for (int32_t t = 0; t < kFunctionTypeCount; ++t) {
        if (t == kNoneType) continue;
        ShowPage(f, t);
        rg_PaiBanGongNeng page;
        f.w->ReadPage(t, page);
        keys.push_back(KeysOf(page, t));
    }
    return keys;
}

// Ctrl+V into the field as a user presses it; a field disabled by the page's present options is
// enabled for the paste, as the user would by choosing them.
void PasteInto(QLineEdit& edit, const Text& text) {
    std::vector<QWidget*> disabled;
    for (QWidget* w = &edit; w; w = w->parentWidget())
        if (w->testAttribute(Qt::WA_Disabled)) disabled.push_back(w);
    for (QWidget* w : disabled) w->setEnabled(true);
    QGuiApplication::clipboard()->setText(ToQString(text));
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    for (QWidget* w : disabled) w->setEnabled(false);
}

// Lines copied from other programs (LF or lone CR line ends) whose next line looks like a section or
// a key, pasted into every one-line box and editable combo of every page: each field keeps them with
// CR LF, and after a save and a new start the group and the pages give back every key as it was.
TEST(MainWindowGroup, LinesPastedIntoEveryOneLineFieldSurviveARestart) {
    GroupWindowFixture f;
    const Text pasted[] = {u"，\n[其它]", u"a\n[x]\nk=v", u"〔〕\r[索引8]\r提取方法=3", u"7\n[功能组]\r功能数=0\n"};
    const Text kept[] = {u"，\r\n[其它]", u"a\r\n[x]\r\nk=v", u"〔〕\r\n[索引8]\r\n提取方法=3",
                         u"7\r\n[功能组]\r\n功能数=0\r\n"};
    size_t fields = 0;
    for (int32_t t = 0; t < kFunctionTypeCount; ++t) {
        if (t == kNoneType) continue;
        PageFrame& page = ShowPage(f, t);
        for (QLineEdit* edit : page.Window()->findChildren<QLineEdit*>()) {
            if (edit->isReadOnly()) continue;
            const size_t k = fields++ % std::size(pasted);
            PasteInto(*edit, pasted[k]);
            EXPECT_EQ(TextFromQString(edit->text()), kept[k]) << "page " << t << ", field " << fields;
        }
        f.w->OnCommandClick(f.w->addButton, 0);  // one entry of every page
    }
    EXPECT_GT(fields, 40u);
    ASSERT_EQ(f.w->entryList.Count(), kFunctionTypeCount - 1);
    const std::vector<TextToTextMap> group = GroupKeys(*f.w), pages = PageKeys(f);
    f.w->SaveOrLoadUiState(1, 0);

    f.Restart();
    ASSERT_EQ(f.w->entryList.Count(), kFunctionTypeCount - 1);
    EXPECT_EQ(GroupKeys(*f.w), group);
    EXPECT_EQ(PageKeys(f), pages);
}

// A settings file from elsewhere whose choices lie outside the lists: the entries and the pages
// select nothing (never the nearest item), and a page's own "no selection" comes back as saved.
TEST(MainWindowGroup, StoredChoicesOutOfRangeSelectNothing) {
    GroupWindowFixture f;
    f.w.reset();
    {
        rg_VarnixPeiZhiLei file;
        file.LoadFromFile(f.folder.Join("软件配置.ini"));
        file.currentSection = u"功能组";
        file.WriteInt(u"功能数", 2);
        file.WriteInt(u"功能索引", 99);
        file.WriteInt(u"0_索引", kReplaceType);
        file.WriteInt(u"0_替换目标", 5);
        file.WriteInt(u"1_索引", kConversionType);
        file.WriteInt(u"1_字符格式", 9);
        file.currentSection = u"索引0";
        file.WriteInt(u"替换目标", 5);
        file.currentSection = u"索引6";
        file.WriteInt(u"字符格式", 9);
        ASSERT_TRUE(file.SaveToFile());
    }
    f.Restart();
    ASSERT_EQ(f.w->entryList.Count(), 2);
    EXPECT_EQ(f.w->entryList[0].replaceSettings.替换目标, -1);
    EXPECT_EQ(f.w->entryList[1].conversionSettings.字符格式, -1);

    auto& conversion = static_cast<rg_ZhuaiHuanMianBanLei&>(ShowPage(f, kConversionType));
    for (RadioButton* r : {&conversion.选原始内容, &conversion.选ANSI, &conversion.选UTF8, &conversion.选Unicode,
                           &conversion.选UnicodeBE})
        EXPECT_EQ(r->RadioGetChecked(), 0);
    auto& replace = static_cast<rg_TiHuanMianBanLei&>(ShowPage(f, kReplaceType));
    EXPECT_EQ(replace.替换目标.GetSelectedIndex(), -1);

    // The page as it is, without a selection, added and saved: no selection after a new start.
    f.w->OnCommandClick(f.w->addButton, 0);
    ASSERT_EQ(f.w->entryList.Count(), 3);
    EXPECT_EQ(f.w->entryList[2].replaceSettings.替换目标, -1);
    f.w->SaveOrLoadUiState(1, 0);
    f.Restart();
    ASSERT_EQ(f.w->entryList.Count(), 3);
    EXPECT_EQ(f.w->entryList[2].replaceSettings.替换目标, -1);
    EXPECT_EQ(static_cast<rg_TiHuanMianBanLei&>(ShowPage(f, kReplaceType)).替换目标.GetSelectedIndex(), -1);
}

}  // namespace

namespace {
// Every file under a folder, by relative path, with its bytes.
std::map<std::string, std::string> FilesUnder(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
        if (!e.is_regular_file()) continue;
        ByteBuffer bytes;
        EXPECT_TRUE(ReadWholeFile(ToText(e.path().string()), bytes));
        files[std::filesystem::relative(e.path(), folder).string()] = std::string(bytes.begin(), bytes.end());
    }
    return files;
}
}  // namespace

TEST(MainWindowGroup, FailedSaveLeavesTheSchemeOrSettingsAndTheirListsAsTheyWere) {
    // The scheme file (or the settings file) fails when it is written or when it is put in place,
    // after its lists were written: the old file and the old lists stay, byte for byte.
    for (const bool settingsFile : {false, true}) {
        for (const FileAccess failing : {FileAccess::Write, FileAccess::Place}) {
            SCOPED_TRACE(std::string(settingsFile ? "settings" : "scheme") +
                         (failing == FileAccess::Write ? ", write" : ", place"));
            GroupWindowFixture f;
            auto& w = *f.w;
            w.SetRunMode(1);
            f.ShowReplacePage(u"旧一\r\n旧二", u"x");
            f.Click(w.addButton);
            const Text scheme = f.folder.Join("方案.ini");
            const auto dialogs = GroupWindowFixture::DialogsChoose(scheme);
            f.Click(w.exportButton);
            w.SaveOrLoadUiState(1, 0);
            ASSERT_TRUE(FileExists(scheme));
            const auto before = FilesUnder(f.folder.path);
            ASSERT_GE(before.size(), 3u);

            w.entryList[0].replaceSettings.欲替换 = u"新一\r\n新二";
            w.entryList[0].name = u"新名";
            const Text target = settingsFile ? f.folder.Join("软件配置.ini") : scheme;
            f.messages.clear();
            {
                ScopedFileErrorForTests fail([&](FileAccess a, const Text& p) { return a == failing && p == target ? EIO : 0; });
                if (settingsFile)
                    w.SaveOrLoadUiState(1, 0);
                else
                    f.Click(w.exportButton);
            }
            ASSERT_EQ(f.messages.size(), 1u);
            EXPECT_NE(f.messages[0].find(settingsFile ? u"设置未能保存" : u"导出失败，方案没有保存"), Text::npos);
            EXPECT_EQ(FilesUnder(f.folder.path), before);

            // Once the disk takes it again, the same save lands whole.
            if (settingsFile)
                w.SaveOrLoadUiState(1, 0);
            else
                f.Click(w.exportButton);
            EXPECT_NE(FilesUnder(f.folder.path), before);
        }
    }
}

TEST(MainWindowGroup, ImportWithCtrlKeepsEachCopysReuseSource) {
    GroupWindowFixture f;
    auto& w = *f.w;
    // A source "@" -> "S@" and an entry that reuses it.
    w.SetRunMode(1);
    f.ShowReplacePage(u"@", u"S@");
    f.Click(w.addButton);
    f.Click(w.addButton);
    ASSERT_EQ(w.entryList.Count(), 2);
    w.entryList[0].sourceMark = 1234;
    w.entryList[1].reuseMark = 1234;

    const Text scheme = f.folder.Join("方案.ini");
    const auto dialogs = GroupWindowFixture::DialogsChoose(scheme);
    f.Click(w.exportButton);
    f.Click(w.importButton);
    f.ctrlDown = true;
    f.Click(w.importButton);
    f.ctrlDown = false;
    ASSERT_EQ(w.entryList.Count(), 4);
    EXPECT_EQ(w.entryList[0].sourceMark, 1234);  // the group that was there stays as it was
    EXPECT_EQ(w.entryList[1].reuseMark, 1234);
    EXPECT_NE(w.entryList[2].sourceMark, 1234);
    EXPECT_EQ(w.entryList[3].reuseMark, w.entryList[2].sourceMark);

    w.entryList[2].replaceSettings.替换成 = u"Z@";
    w.SetRunMode(2);  // the focus group: the appended copy
    w.SelectTreeRow(4);
    w.sourceBox.CodeEditSetText(u"@");
    w.RunPreview(0);
    EXPECT_EQ(w.resultBox.CodeEditGetText(), u"ZZ@");
    w.SelectTreeRow(1);
    w.RunPreview(0);
    EXPECT_EQ(w.resultBox.CodeEditGetText(), u"SS@");
    f.ExpectTreeMatchesList();
}

namespace {

// True when the notice window starts just below the control and reaches under it (it may be moved
// sideways to stay on the screen).
bool UnderControl(const QWidget& notice, const QWidget& control) {
    const QRect c(control.mapToGlobal(QPoint(0, 0)), control.size());
    const QRect n = notice.geometry();
    return n.top() >= c.bottom() && n.top() <= c.bottom() + 20 && n.left() <= c.right() && n.right() >= c.left();
}

}  // namespace

TEST(MainWindowGroup, CommandsThatWaitForTheUserAreRefusedWhileABatchConverts) {
    WindowBatchFixture f;
    auto& w = *f.w;
    w.Window()->show();
    // The test platform's screen is smaller than the window: 导出 scrolled into view, where its
    // notice can show under it.
    QApplication::processEvents();
    w.Scroller()->ensureWidgetVisible(w.exportButton.Window());
    const Text base = f.folder.Join("文章");
    MakeArticles(base, 400);
    f.chosenFolder = base;
    w.batchPumpInterval = {};
    int32_t inputBoxes = 0;
    f.answers.reset();
    f.modal.inputBox = [&inputBoxes](const InputBoxRequest&, Text&) { return ++inputBoxes, 0; };
    f.answers = std::make_unique<ScopedModalServices>(f.modal);
    // 导出's save dialog: the real one would wait under the batch; this one chooses a scheme file.
    int32_t fileDialogs = 0;
    const Text scheme = f.folder.Join("方案.ini");
    ScopedPlatformHooks dialogs([&fileDialogs, scheme](PlatformHooks& h) {
        h.fileDialog = [&fileDialogs, scheme](const FileDialogRequest&, Text& chosen) {
            chosen = scheme;
            return ++fileDialogs, true;
        };
    });
    // Once the batch converts: 导出, the preview-title edit, a page's input box and a tool window's
    // run, each of which would wait in a loop of its own under the batch's.
    int32_t convertedBefore = -1;
    Text filterTitle;
    // Each refusal is said in a notice that stays over the clicks and keys that follow: what it said,
    // and for the tool window's run, whether it lay under the button that was clicked.
    std::vector<QString> notices;
    bool underStartButton = false, underExportButton = false, underQuickExport = false, underTitleLabel = false;
    const auto noticeText = [] {
        auto* label = qobject_cast<QLabel*>(RefusalNoticeWindow());
        return label ? label->text() : QString();
    };
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (w.batch.processedCount == 0) return;
        watch.stop();
        convertedBefore = w.batch.processedCount;
        w.OnCommandClick(w.exportButton, 0);
        notices.push_back(noticeText());
        if (QWidget* n = RefusalNoticeWindow()) {
            underExportButton = UnderControl(*n, *w.exportButton.Window());
            n->hide();
        }
        w.EditPreviewTitle(w.sourceLabel);
        notices.push_back(noticeText());
        if (QWidget* n = RefusalNoticeWindow()) {
            underTitleLabel = UnderControl(*n, *w.sourceLabel.Window());
            n->hide();
        }
        w.OnCommandClick(w.quickExportButton, 0);
        notices.push_back(noticeText());
        if (QWidget* n = RefusalNoticeWindow()) {
            underQuickExport = UnderControl(*n, *w.quickExportButton.Window());
            n->hide();
        }
        Text edited;
        RunInputBox(u"页面的值", u"", Text(), &edited, 0, Text(), Text(), Text(), w.Window());
        notices.push_back(noticeText());
        w.lineFilterWindow.OpenOrRaise();
        w.lineFilterWindow.OnButtonClick(w.lineFilterWindow.startButton);
        notices.push_back(noticeText());
        if (QWidget* n = RefusalNoticeWindow(); n && w.lineFilterWindow.startButton.Window())
            underStartButton = UnderControl(*n, *w.lineFilterWindow.startButton.Window());
        filterTitle = w.lineFilterWindow.ControlGetText();
        // A row's check in the tree is taken back, and the notice says why.
        if (QWidget* n = RefusalNoticeWindow()) n->hide();
        w.groupTree.CheckChanged.Fire(w.groupTree, 1);
        notices.push_back(noticeText());
    });
    watch.start(0);
    f.Click(w.batchButton);
    ASSERT_GT(convertedBefore, 0);
    ASSERT_LT(convertedBefore, 400) << "the commands came after the batch";
    EXPECT_EQ(w.batch.processedCount, 400);
    EXPECT_EQ(inputBoxes, 0);
    EXPECT_EQ(fileDialogs, 0);
    EXPECT_FALSE(PathExists(scheme));
    ASSERT_EQ(notices.size(), 6u);
    for (const QString& notice : notices) EXPECT_EQ(TextFromQString(notice), kRefusedDuringBatch);
    EXPECT_TRUE(underExportButton);
    EXPECT_TRUE(underQuickExport) << "the quick export's refusal shows under its icon";
    EXPECT_TRUE(underTitleLabel) << "the title's refusal shows under the label";
    EXPECT_TRUE(underStartButton);
    EXPECT_EQ(filterTitle, u"整行过滤助手") << "the refusal is not left in the title";
    EXPECT_EQ(RefusalNoticeWindow(), nullptr) << "the notice goes when the batch ends";
    // Afterwards they work again.
    w.EditPreviewTitle(w.sourceLabel);
    EXPECT_EQ(inputBoxes, 1);
    f.Click(w.exportButton);
    EXPECT_EQ(fileDialogs, 1);
    EXPECT_TRUE(PathExists(scheme));
    w.lineFilterWindow.CloseWindow();
}

namespace {

// Gives every text member a value of its own holding a lone CR, a lone LF and CR LF; numbers and
// truth values keep their defaults.
struct LineBreakValues : IniReader {
    static bool IsChoice(const Text& stored) {
        return stored == u"真" || stored == u"假" ||
               (!stored.empty() && stored.find_first_not_of(u"-0123456789") == Text::npos);
    }
    Text ReadIniValue(const Text& key, const Text& defaultText) override {
        return IsChoice(defaultText) ? defaultText : IniTextToStored(u"一\r二\n三\r\n" + key + u"\n");
    }
    Text ReadIniLongText(const Text& key, const Text&) override { return u"\r长\n文\r\n" + key; }
};

}  // namespace

// Texts holding a lone CR, a lone LF and CR LF in every kind of stored value: the settings of every
// function type's entry (one-line and multi-line fields, long texts in side files), the batch's
// folder, a favourite's name and path. After a save and a new start, and through a scheme file, each
// comes back character for character.
TEST(MainWindowGroup, LineBreaksOfEveryKindSurviveARestartAndASchemeFile) {
    GroupWindowFixture f;
    auto& w = *f.w;
    w.SetRunMode(1);
    for (int32_t t = 0; t < kFunctionTypeCount; ++t) {
        if (t == kNoneType) continue;
        ShowPage(f, t);
        f.Click(w.addButton);
    }
    ASSERT_EQ(w.entryList.Count(), kFunctionTypeCount - 1);
    LineBreakValues values;
    for (int32_t i = 0; i < w.entryList.Count(); ++i)
        w.entryList[i].VisitSettings(w.entryList[i].functionType, [&](auto& s) { s.ReadIni(values); });
    const std::vector<TextToTextMap> group = GroupKeys(w);
    size_t withBreaks = 0;
    for (const TextToTextMap& keys : group)
        for (const auto& [key, value] : keys) withBreaks += value.find(u'\x1F') != Text::npos || key.starts_with(u"(side");
    EXPECT_GT(withBreaks, 40u);
    const Text folder = u"/tmp/批量\r目\n录\r\n/";
    w.batch.rememberedFolder = folder;
    rg_VarnixPeiZhiLei& config = ControlStateConfiguration();
    config.currentSection = u"目录树_收藏夹";
    config.WriteText(u"1名称", u"收\r藏\n夹\r\n");
    config.WriteText(u"1路径", u"/tmp/a\rb\nc\r\nd/");
    const Text scheme = f.folder.Join("方案.ini");
    {
        const auto dialogs = GroupWindowFixture::DialogsChoose(scheme);
        f.Click(w.exportButton);
    }
    w.SaveOrLoadUiState(1, 0);

    f.Restart();
    EXPECT_EQ(GroupKeys(*f.w), group);
    EXPECT_EQ(f.w->batch.rememberedFolder, folder);
    rg_VarnixPeiZhiLei& again = ControlStateConfiguration();
    again.currentSection = u"目录树_收藏夹";
    EXPECT_EQ(again.ReadText(u"1名称"), u"收\r藏\n夹\r\n");
    EXPECT_EQ(again.ReadText(u"1路径"), u"/tmp/a\rb\nc\r\nd/");

    // The scheme file gives the same group to a window that holds another.
    f.w->entryList[0].replaceSettings.替换成 = u"别的";
    {
        const auto dialogs = GroupWindowFixture::DialogsChoose(scheme);
        f.Click(f.w->importButton);
    }
    EXPECT_EQ(GroupKeys(*f.w), group);
}

// Names that look alike (a zero-width space, a no-break space) or hold a line feed: the summary shows
// those characters as code points, each name on its line.
TEST(MainWindowGroup, WindowBatchSummaryShowsInvisibleCharacters) {
    WindowBatchFixture f;
    auto& w = *f.w;
    const Text base = f.folder.Join("文章");
    ASSERT_TRUE(CreateFolders(base));
    const Text names[] = {u"pipe.txt", u"pipe\u200B.txt", u"pipe\u00A0.txt", u"pi\npe.txt"};
    for (const Text& name : names) ASSERT_EQ(::mkfifo(PathToNative(base + u"/" + name).c_str(), 0600), 0);
    f.chosenFolder = base;
    f.Click(w.batchButton);
    ASSERT_EQ(f.messages.size(), 1u);
    const Text& summary = f.messages[0];
    for (const char16_t* shown : {u"pipe.txt", u"pipe<U+200B>.txt", u"pipe<U+00A0>.txt", u"pi<U+000A>pe.txt"})
        EXPECT_NE(summary.find(u"\r\n" + base + u"/" + shown + u"：这是一个命名管道"), Text::npos)
            << ToUtf8(shown) << "\n" << ToUtf8(summary);
    EXPECT_EQ(summary.find(u'\n' + Text(u"pe.txt")), Text::npos);
}

// The batch's folder picked in the real folder browser with the keys and 确定: "a"+LF+"b", beside its
// CR LF look-alike. With 删除原文件 and 不允许备份 the picked folder's articles go; the other folder's
// stay byte for byte.
TEST(MainWindowGroup, WindowBatchRunsOnTheFolderPickedInTheBrowser) {
    WindowBatchFixture f;
    auto& w = *f.w;
    const Text base = f.folder.Join("文章");
    const Text lf = base + u"/a\nb", crlf = base + u"/a\r\nb";
    MakeArticles(lf, 3);
    MakeArticles(crlf, 3);
    const auto sibling = FilesUnder(crlf);
    Text shownPath;
    ASSERT_TRUE(f.BatchDeletingOriginalsThroughTheBrowser(base, [&](QWidget* browser) {
        QTest::keyClick(browser->focusWidget(), Qt::Key_Right);  // opens 文章
        QTest::keyClick(browser->focusWidget(), Qt::Key_Down);   // its first folder: "a"+LF+"b"
        shownPath = ShownPathBox(browser);
        ClickBrowserButton(browser, 103);
    }));
    // The path box shows the line feed by its code point; the batch runs on the folder itself.
    EXPECT_EQ(shownPath, base + u"/a<U+000A>b/");
    EXPECT_EQ(w.batch.processedCount, 3);
    EXPECT_EQ(FilesUnder(crlf), sibling);
    EXPECT_FALSE(PathExists(lf + u"/甲/文章0.htm"));
}

// The batch's folder pasted into the real folder browser with its paste button: a hidden folder, which
// the tree does not list, while the browser shows the last batch's folder, reached with the keys. With
// 删除原文件 and 不允许备份 the batch runs on the pasted folder; the earlier folder's files stay byte
// for byte, and Delete in the tree after the paste asks about nothing.
TEST(MainWindowGroup, WindowBatchRunsOnAPastedHiddenFolder) {
    WindowBatchFixture f;
    auto& w = *f.w;
    const Text base = f.folder.Join("文章");
    const Text earlier = base + u"/上次", hidden = base + u"/.隐藏";
    MakeArticles(earlier, 3);
    MakeArticles(hidden, 3);
    const auto kept = FilesUnder(earlier);
    QGuiApplication::clipboard()->setText(QString::fromStdU16String(hidden));
    Text shownBefore, shownAfter;
    ASSERT_TRUE(f.BatchDeletingOriginalsThroughTheBrowser(earlier, [&](QWidget* browser) {
        QWidget* tree = browser->focusWidget();
        QTest::keyClick(tree, Qt::Key_Down);  // 上次's first folder
        QTest::keyClick(tree, Qt::Key_Up);    // 上次 again
        shownBefore = ShownPathBox(browser);
        ClickBrowserButton(browser, 106);  // the paste button
        shownAfter = ShownPathBox(browser);
        QTest::keyClick(tree, Qt::Key_Delete);
        ClickBrowserButton(browser, 103);  // 确定
    }));
    EXPECT_EQ(shownBefore, earlier + u"/");
    EXPECT_EQ(shownAfter, hidden);
    for (const Text& said : f.messages) EXPECT_EQ(said.find(u"回收站"), Text::npos) << ToUtf8(said);
    EXPECT_EQ(w.batch.processedCount, 3);
    EXPECT_EQ(FilesUnder(earlier), kept);
    EXPECT_FALSE(PathExists(hidden + u"/甲/文章0.htm"));
    EXPECT_EQ(FilesUnder(hidden + u"/排版结果").size(), 3u);
}
