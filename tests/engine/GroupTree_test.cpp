#include <gtest/gtest.h>

#include <memory>

#include "GroupTreeFixture.h"

namespace {

using F = GroupTreeFixture;

TEST(GroupTree, RowsAndEntryIndexesMapBothWays) {
    F f;
    f.Build("默认组: a b | 二: | 三: c");  // rows: 0 G, 1 a, 2 b, 3 G, 4 G, 5 c
    const int32_t toIndex[] = {-1, 0, 1, 1, 1, 2};
    for (int32_t row = 0; row < 6; ++row) EXPECT_EQ(f.tree.TreeRowToEntryIndex(row), toIndex[row]) << row;
    EXPECT_EQ(f.tree.TreeRowToEntryIndex(-1), -1);  // nothing selected
    f.Select(5);
    EXPECT_EQ(f.tree.TreeRowToEntryIndex(-1), 2);
    f.Select(9);  // out of range counts as none
    EXPECT_EQ(f.tree.TreeRowToEntryIndex(-1), -1);

    const int32_t toRow[] = {1, 2, 5, -1};
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(f.tree.EntryIndexToTreeRow(i), toRow[i]) << i;
    EXPECT_EQ(f.tree.EntryIndexToTreeRow(-1), -1);
}

TEST(GroupTree, NewGroupsAreNumberedInChineseNumeralsAndOpenForRenaming) {
    const std::pair<int32_t, const char*> names[] = {
        {1, "新分组一"}, {3, "新分组三"}, {10, "新分组一十"}, {21, "新分组二十一"}, {105, "新分组一百零五"}};
    for (auto [n, name] : names) EXPECT_EQ(ToUtf8(GroupTree::NewGroupName(n)), name);

    F f;
    f.Build("默认组: a | 二: b");
    f.tree.AddGroup();
    EXPECT_EQ(f.Layout(), "默认组: a | 二: b | 新分组三:");
    EXPECT_EQ(f.host.selected, 4);
    EXPECT_EQ(f.host.editedRow, 4);
    EXPECT_EQ(f.engine.entryList.Count(), 2);

    f.Select(3);  // entry b of group 二
    f.tree.InsertGroupBefore();
    EXPECT_EQ(f.Layout(), "默认组: a | 新分组四: | 二: b | 新分组三:");
    EXPECT_EQ(f.host.selected, 2);
    EXPECT_EQ(f.host.editedRow, 2);
    f.ExpectInSync();

    f.Select(-1);
    f.tree.InsertGroupBefore();
    EXPECT_EQ(f.LastBox(), "选中功能组中的已有功能或分组，才能在后面插入新分组");
    EXPECT_EQ(f.boxes.back().flags, MB_OK | MB_ICONINFORMATION);
    EXPECT_EQ(f.boxes.back().caption, "信息:");
    EXPECT_EQ(f.host.rows.size(), 6u);
}

TEST(GroupTree, AddEntryPlacesTheShownPageByVariantAndSelection) {
    struct Case {
        const char* layout;
        int32_t selected, variant;
        const char* expected;
        int32_t newRow;
    } cases[] = {
        {"", -1, 0, "默认组: 删除", 1},                           // empty tree: the default group first
        {"默认组: a | 二: b", -1, 0, "默认组: a 删除 | 二: b", 2},  // no selection: the first group
        {"默认组: a | 二: b", 3, 0, "默认组: a | 二: b 删除", 4},   // the selection's group, at its end
        {"默认组: a | 二: b c", 2, 1, "默认组: a | 二: 删除 b c", 3},  // right click on a group row: first
        {"默认组: a | 二: b c", 4, 1, "默认组: a | 二: b 删除 c", 4},  // right click on an entry: before it
        {"默认组: a | 二:", 2, 1, "默认组: a | 二: 删除", 3},           // an empty group
    };
    for (const Case& c : cases) {
        F f;
        if (*c.layout) f.Build(c.layout);
        f.host.shownType = 7;
        f.host.pages[7].deleteSettings.删汉字 = true;
        f.Select(c.selected);
        f.tree.AddEntry(c.variant);
        EXPECT_EQ(f.Layout(), c.expected) << c.layout;
        EXPECT_EQ(f.host.selected, c.newRow) << c.layout;
        f.ExpectInSync();
        rg_PaiBanGongNeng& added = f.Entry(f.tree.TreeRowToEntryIndex(c.newRow));
        EXPECT_EQ(added.functionType, 7);
        EXPECT_TRUE(added.deleteSettings.删汉字);
        EXPECT_EQ(added.enabled, 1);
        EXPECT_TRUE(f.boxes.empty());
    }

    F f;
    f.Build("默认组: a");
    f.tree.AddEntry(1);
    EXPECT_EQ(f.LastBox(), "选中功能组中的已有功能，才能在该功能后面插入新功能");
    f.host.shownType = 27;  // a type index out of range adds nothing
    f.Select(1);
    f.tree.AddEntry(0);
    EXPECT_EQ(f.boxes.size(), 2u);
    EXPECT_EQ(f.Layout(), "默认组: a");
}

TEST(GroupTree, ModifyTakesThePageAndKeepsIdentity) {
    F f;
    f.Build("默认组: a | 二: b");
    f.Entry(1).enabled = 0;
    f.host.rows[3].check = 0;
    f.Entry(1).sourceMark = 77;
    f.host.shownType = 0;
    f.host.pages[0].replaceSettings.欲替换 = u"x";
    f.Select(3);
    f.tree.ModifyEntry();
    // Same type: the own name, group, enabled flag and marks stay; the settings are the page's.
    EXPECT_EQ(ToUtf8(f.Entry(1).name), "b");
    EXPECT_EQ(ToUtf8(f.Entry(1).groupName), "二");
    EXPECT_EQ(f.Entry(1).enabled, 0);
    EXPECT_EQ(f.Entry(1).sourceMark, 77);
    EXPECT_EQ(ToUtf8(f.Entry(1).replaceSettings.欲替换), "x");
    ASSERT_EQ(f.host.captions.size(), 1u);
    EXPECT_EQ(f.host.captions[0].first, 149);
    EXPECT_EQ(ToUtf8(f.host.captions[0].second), "已修改");

    // Another type: the name read from the page (none) replaces the own one.
    f.host.shownType = 14;
    f.tree.ModifyEntry();
    EXPECT_EQ(f.Entry(1).functionType, 14);
    EXPECT_EQ(f.Layout(), "默认组: a | 二: -空行");
    f.ExpectInSync();

    f.Select(-1);
    f.tree.ModifyEntry();
    EXPECT_EQ(f.LastBox(), "先选中功能组中的一个功能才能修改！");
    f.Select(2);
    f.tree.ModifyEntry();
    EXPECT_EQ(f.LastBox(), "先选择分组下面某个功能，才能修改该功能");
    EXPECT_EQ(f.host.captions.size(), 2u);
}

TEST(GroupTree, ModifyingAReusingEntryAsksWhatToChange) {
    const std::string question =
        "这是一个复用功能，请选择操作：\r\n\r\n【是】修改到源功能\r\n【否】放弃复用，修改为新功能\r\n【取消】放弃修改动作\r\n\r\n"
        "(右击复用功能可跳转到源功能)";
    for (int32_t answer : {IDYES, IDNO, IDCANCEL}) {
        F f;
        f.Build("默认组: src stub");
        f.Entry(0).sourceMark = 5;
        f.Entry(1).reuseMark = 5;
        f.Entry(1).name.clear();
        f.Entry(1).functionType = kNoneType;
        f.host.rows[2].text = u"src";
        f.host.shownType = 0;
        f.host.pages[0].replaceSettings.欲替换 = u"new";
        f.answers = {answer};
        f.Select(2);
        f.tree.ModifyEntry();
        ASSERT_EQ(f.boxes.size(), 1u);
        EXPECT_EQ(f.boxes[0].text, question);
        EXPECT_EQ(f.boxes[0].flags, MB_YESNOCANCEL | MB_ICONINFORMATION);
        if (answer == IDYES) {  // the source changes; the stub still reuses it
            EXPECT_EQ(ToUtf8(f.Entry(0).replaceSettings.欲替换), "new");
            EXPECT_EQ(f.Entry(1).reuseMark, 5);
            EXPECT_EQ(f.Entry(1).GetReuseState(f.engine.entryList), 2);
        } else if (answer == IDNO) {  // the stub becomes an entry of its own with the page's settings
            EXPECT_EQ(f.Entry(1).reuseMark, 0);
            EXPECT_EQ(f.Entry(1).functionType, 0);
            EXPECT_EQ(ToUtf8(f.Entry(1).replaceSettings.欲替换), "new");
            EXPECT_TRUE(f.Entry(0).replaceSettings.欲替换.empty());
            EXPECT_EQ(f.Layout(), "默认组: src 替换");
        } else {
            EXPECT_TRUE(f.Entry(0).replaceSettings.欲替换.empty());
            EXPECT_EQ(f.Entry(1).reuseMark, 5);
            EXPECT_TRUE(f.host.captions.empty());
        }
        f.ExpectInSync();
    }
}

TEST(GroupTree, DeleteAsksForGroupsWithEntries) {
    F f;
    f.Build("默认组: a | 二: b c d e | 三: | 四: f");
    f.Select(2);
    f.answers = {IDCANCEL};
    f.tree.DeleteSelection();
    ASSERT_EQ(f.boxes.size(), 1u);
    EXPECT_EQ(f.boxes[0].text, "确定要删除【二】分组吗？分组下还有 4 个功能将会一起删除");
    EXPECT_EQ(f.boxes[0].flags, MB_OKCANCEL);
    EXPECT_EQ(f.Entries(), "a b c d e f");

    f.answers = {IDOK};
    f.tree.DeleteSelection();
    EXPECT_EQ(f.Layout(), "默认组: a | 三: | 四: f");
    EXPECT_EQ(f.Entries(), "a f");

    f.Select(2);  // the empty group goes without asking
    f.tree.DeleteSelection();
    EXPECT_EQ(f.boxes.size(), 2u);
    f.Select(1);
    f.tree.DeleteSelection();
    EXPECT_EQ(f.Layout(), "默认组: | 四: f");
    EXPECT_EQ(f.Entries(), "f");
    f.ExpectInSync();

    f.Select(-1);
    f.tree.DeleteSelection();
    EXPECT_EQ(f.LastBox(), "先选中功能组中的一个功能才能删除！");
}

TEST(GroupTree, MovesCrossGroupsAndCarryWholeGroups) {
    struct Case {
        const char* layout;
        int32_t selected;
        bool up;
        const char* expected;
        const char* entries;
        int32_t selectedAfter;
    } cases[] = {
        // The first entry of the second group joins the first group, the order of entries unchanged...
        {"默认组: a b | 二: c d", 4, true, "默认组: a b c | 二: d", "a b c d", 3},
        // ...and then swaps with the entry above.
        {"默认组: a b c | 二: d", 3, true, "默认组: a c b | 二: d", "a c b d", 2},
        // Out of the second group into an empty first group.
        {"一: | 二: c d", 2, true, "一: c | 二: d", "c d", 1},
        {"默认组: a b | 二: c", 1, true, "默认组: a b | 二: c", "a b c", 1},  // row 1 stays
        {"默认组: a b | 二: c", 2, false, "默认组: a | 二: b c", "a b c", 3},  // joins the next group first
        {"默认组: a b | 二: c", 1, false, "默认组: b a | 二: c", "b a c", 2},
        {"默认组: a b | 二: c", 4, false, "默认组: a b | 二: c", "a b c", 4},  // the last row stays
        // Groups move with their entries.
        {"一: a b c | 二: d e | 三: f", 0, false, "二: d e | 一: a b c | 三: f", "d e a b c f", 3},
        {"一: a b c | 二: d e | 三: f", 4, true, "二: d e | 一: a b c | 三: f", "d e a b c f", 0},
        {"一: a | 二: | 三: f", 2, false, "一: a | 三: f | 二:", "a f", 4},
        {"一: a | 二: b", 0, true, "一: a | 二: b", "a b", 0},   // the first group stays
        {"一: a | 二: b", 2, false, "一: a | 二: b", "a b", 2},  // the last group stays
    };
    for (const Case& c : cases) {
        F f;
        f.Build(c.layout);
        f.Select(c.selected);
        c.up ? f.tree.MoveSelectionUp() : f.tree.MoveSelectionDown();
        EXPECT_EQ(f.Layout(), c.expected) << c.layout << (c.up ? " up" : " down");
        EXPECT_EQ(f.Entries(), c.entries) << c.layout;
        EXPECT_EQ(f.host.selected, c.selectedAfter) << c.layout;
        f.ExpectInSync();
        EXPECT_TRUE(f.boxes.empty());
    }
    F f;
    f.Build("一: a");
    f.tree.MoveSelectionUp();
    EXPECT_EQ(f.LastBox(), "先选中功能组中的一个功能才能上移！");
    f.tree.MoveSelectionDown();
    EXPECT_EQ(f.LastBox(), "先选中功能组中的一个功能才能下移！");
}

TEST(GroupTree, CopyAndPasteClonesBeforeAnEntryOrAtAGroupsEnd) {
    F f;
    f.Build("一: a b c | 二: d");
    f.Entry(0).sourceMark = 9;
    f.Select(0);
    f.tree.CopyEntries(0);
    ASSERT_EQ(f.engine.copiedEntries.Count(), 3);
    EXPECT_EQ(f.engine.copiedEntries[0].sourceMark, 0);  // copies are independent
    EXPECT_EQ(f.Entry(0).sourceMark, 9);
    EXPECT_EQ(ToUtf8(f.host.captions.back().second), "已复制");
    EXPECT_EQ(f.host.captions.back().first, 145);

    f.Select(5);  // entry d: the three go before it, in order, the first selected
    f.tree.PasteEntries();
    EXPECT_EQ(f.Layout(), "一: a b c | 二: a b c d");
    EXPECT_EQ(f.host.selected, 5);
    f.ExpectInSync();

    f.Entry(1).enabled = 0;
    f.host.rows[2].check = 0;
    f.Select(2);
    f.tree.CopyEntries(0);
    f.Select(4);  // group 二: at its end, twice from one copy
    f.tree.PasteEntries();
    f.Select(4);
    f.tree.PasteEntries();
    EXPECT_EQ(f.Layout(), "一: a -b c | 二: a b c d -b -b");
    EXPECT_EQ(f.host.selected, 10);
    f.ExpectInSync();

    f.Select(-1);
    f.tree.PasteEntries();
    EXPECT_EQ(f.LastBox(), "先单击要粘贴到的分组才能粘贴！如果你想插入到指定功能前面，就单击该功能再粘贴");
    f.tree.CopyEntries(0);
    EXPECT_EQ(f.LastBox(), "先选中一个功能或分组才能复制！");
    f.engine.copiedEntries.Clear();
    f.Select(1);
    f.tree.PasteEntries();
    EXPECT_EQ(f.LastBox(), "先复制功能才能粘贴！");
}

TEST(GroupTree, CopyAsReuseLinksStubsToTheirSource) {
    F f;
    f.Build("一: a b | 二: c");
    f.Select(1);
    f.tree.CopyEntries(1);  // a gets a source mark; nothing reuses it yet
    const int64_t mark = f.Entry(0).sourceMark;
    ASSERT_NE(mark, 0);
    EXPECT_EQ(f.Entry(0).GetReuseState(f.engine.entryList), 4);
    EXPECT_EQ(f.engine.copiedEntries[0].functionType, kNoneType);
    EXPECT_EQ(f.engine.copiedEntries[0].reuseMark, mark);

    f.Select(3);
    f.tree.PasteEntries();
    EXPECT_EQ(f.Layout(), "一: a b | 二: c a");  // the stub shows its source's name
    EXPECT_EQ(f.Entry(0).GetReuseState(f.engine.entryList), 1);
    EXPECT_EQ(f.Entry(3).GetReuseState(f.engine.entryList), 2);

    // A plain copy of the stub reuses the same source.
    f.Select(5);
    f.tree.CopyEntries(0);
    f.Select(3);
    f.tree.PasteEntries();
    EXPECT_EQ(f.Entry(4).reuseMark, mark);
    f.ExpectInSync();

    // A copy as reuse whose source nobody came to reuse loses its mark at the next copy.
    f.Select(2);
    f.tree.CopyEntries(1);
    EXPECT_EQ(f.Entry(1).GetReuseState(f.engine.entryList), 4);
    f.Select(1);
    f.tree.CopyEntries(0);
    EXPECT_EQ(f.Entry(1).sourceMark, 0);
    EXPECT_EQ(f.Entry(0).sourceMark, mark);  // still reused

    // A group as reuse stubs; a reusing entry's stub points at the first source.
    f.Select(3);
    f.tree.CopyEntries(1);
    ASSERT_EQ(f.engine.copiedEntries.Count(), 3);
    for (auto& stub : f.engine.copiedEntries) {
        EXPECT_EQ(stub->functionType, kNoneType);
        EXPECT_TRUE(stub->name.empty());
    }
    EXPECT_EQ(f.engine.copiedEntries[0].reuseMark, f.Entry(2).sourceMark);  // c got a mark
    EXPECT_NE(f.Entry(2).sourceMark, 0);
    EXPECT_EQ(f.engine.copiedEntries[1].reuseMark, mark);
    EXPECT_EQ(f.engine.copiedEntries[2].reuseMark, mark);
}

// Two engines side by side, the second made last: each judges its entries against its own group,
// and an entry copied from one group to the other takes no link into the first along.
TEST(GroupTree, TwoEnginesJudgeReuseInTheirOwnGroups) {
    auto first = std::make_unique<F>();
    first->Build("一: src user");
    first->Entry(0).sourceMark = 1;
    first->Entry(1).reuseMark = 1;
    F second;
    second.Build("二: lost other");
    second.Entry(0).reuseMark = 1;  // its source is in the other group only
    second.Entry(1).sourceMark = 2;
    auto marker = [](F& f, int32_t row) {
        Text suffix;
        f.tree.GetReuseMarker(row, suffix);
        return ToUtf8(suffix);
    };
    EXPECT_EQ(marker(*first, 1), " #源");
    EXPECT_EQ(marker(*first, 2), " #复");
    EXPECT_EQ(marker(second, 1), " #无效复用");
    EXPECT_EQ(marker(second, 2), " #等待复用");

    ASSERT_TRUE(first->Entry(1).FindReuseSource(first->engine.entryList));
    second.engine.entryList.Add(first->Entry(1));
    EXPECT_EQ(second.Entry(2).cachedReuseSource, nullptr);
    first.reset();  // the first group goes; the copy never reaches into it
    EXPECT_EQ(&second.Entry(2).ResolveReuseSource(nullptr), &second.Entry(2));
    EXPECT_EQ(second.Entry(2).GetDisplayName(second.engine.entryList), u"user");
    EXPECT_EQ(marker(second, 1), " #无效复用");
}

TEST(GroupTree, ReuseColoursAndMarkers) {
    F f;
    f.Build("一: plain src user lost waiting");
    f.Entry(1).sourceMark = 1;
    f.Entry(2).reuseMark = 1;
    f.Entry(3).reuseMark = 2;
    f.Entry(4).sourceMark = 3;
    const int32_t stored = 0x123456;
    const std::pair<int32_t, const char*> expected[] = {
        {stored, ""}, {0x2323ab, " #源"}, {0xb32475, " #复"}, {0x008000, " #无效复用"}, {0x6e9ec6, " #等待复用"}};
    for (int32_t i = 0; i < 5; ++i) {
        Text suffix = u"x";
        EXPECT_EQ(f.tree.GetTreeRowColour(i + 1, stored), expected[i].first) << i;
        f.tree.GetReuseMarker(i + 1, suffix);
        EXPECT_EQ(ToUtf8(suffix), "x" + std::string(expected[i].second)) << i;
    }
    Text suffix;
    EXPECT_EQ(f.tree.GetTreeRowColour(0, stored), stored);  // group rows and rows out of range
    EXPECT_EQ(f.tree.GetTreeRowColour(40, stored), stored);
    f.tree.GetReuseMarker(0, suffix);
    EXPECT_TRUE(suffix.empty());

    // Deleting the source: its user turns into an invalid reuse.
    f.Select(2);
    f.tree.DeleteSelection();
    EXPECT_EQ(f.tree.GetTreeRowColour(2, stored), 0x008000);
}

TEST(GroupTree, ShiftAltAndCtrlShiftRangesSkipGroupRows) {
    struct Case {
        std::set<int32_t> keys;
        const char* expected;
    } cases[] = {
        {{kKeyShift}, "一: -a b c | 二: d e -f"},
        {{kKeyShift, kKeyAlt}, "一: -a b c | 二: d e -f"},
        {{kKeyAlt}, "一: -a -b -c | 二: -d -e -f"},
        {{kKeyShift, kKeyControl}, "一: -a -b -c | 二: -d -e -f"},
        {{}, "一: -a b -c | 二: -d e -f"},
    };
    for (const Case& c : cases) {
        F f;
        f.Build("一: -a b -c | 二: -d e -f");
        f.host.SetMode(RunMode::FunctionGroup);
        f.tree.OnTreeRowSelected(2, 1);
        f.keysDown = c.keys;
        f.tree.OnTreeRowSelected(6, 1);  // rows 2 to 6, the group row 4 among them
        EXPECT_EQ(f.Layout(), c.expected);
        f.ExpectInSync();
        EXPECT_EQ(f.tree.selectionAnchorRow, 6);
        // With the one-function run mode the group is greyed out: a range changes nothing.
        F greyed;
        greyed.Build("一: -a b -c | 二: -d e -f");
        greyed.host.SetMode(RunMode::CurrentFunction);
        greyed.tree.OnTreeRowSelected(2, 1);
        greyed.keysDown = c.keys;
        greyed.tree.OnTreeRowSelected(6, 1);
        EXPECT_EQ(greyed.Layout(), "一: -a b -c | 二: -d e -f");
    }
    F f;
    f.Build("一: -a -b");
    f.host.SetMode(RunMode::FunctionGroup);
    f.keysDown = {kKeyShift};
    f.tree.OnTreeRowSelected(2, 1);  // the first selection: no anchor, no range
    EXPECT_EQ(f.Layout(), "一: -a -b");
    f.tree.OnTreeRowSelected(-1, 0);
    EXPECT_EQ(f.tree.selectionAnchorRow, -1);

    f.host.rows[1].check = 1;  // a check box clicked
    f.tree.OnTreeRowChecked(1);
    EXPECT_EQ(f.Entry(0).enabled, 1);
}

TEST(GroupTree, SelectingAnEntryShowsTheSettingsThatRunForIt) {
    F f;
    f.Build("一: src user");
    f.Entry(0).functionType = 8;
    f.Entry(0).extractSettings.头标记 = u"<h>";
    f.Entry(0).sourceMark = 4;
    f.Entry(1).functionType = kNoneType;
    f.Entry(1).reuseMark = 4;
    f.host.pages[8];
    f.tree.OnTreeRowSelected(2, 0);  // the program's selection loads nothing
    EXPECT_EQ(f.host.shownType, 0);
    f.tree.OnTreeRowSelected(2, 1);
    EXPECT_EQ(f.host.shownType, 8);
    EXPECT_EQ(ToUtf8(f.host.pages[8].extractSettings.头标记), "<h>");
}

TEST(GroupTree, RenamingEntriesAndGroups) {
    F f;
    f.Build("一: a user | 二: b");
    f.Entry(0).sourceMark = 6;
    f.Entry(1).reuseMark = 6;
    f.Entry(1).name.clear();

    Text text = u"替换";  // the caption of its own type: no own name
    f.tree.OnTreeRowRenamed(1, text);
    EXPECT_TRUE(f.Entry(0).name.empty());
    EXPECT_EQ(ToUtf8(text), "替换");
    EXPECT_EQ(ToUtf8(f.host.rows[2].text), "替换");  // the reusing entry follows its source

    text = u"清理";
    f.tree.OnTreeRowRenamed(1, text);
    EXPECT_EQ(ToUtf8(f.Entry(0).name), "清理");
    EXPECT_EQ(ToUtf8(f.host.rows[2].text), "清理");
    EXPECT_TRUE(f.Entry(1).name.empty());

    text = u"";
    f.tree.OnTreeRowRenamed(3, text);  // a group renamed to nothing shows the default group
    EXPECT_EQ(ToUtf8(text), "默认组");
    EXPECT_TRUE(f.Entry(2).groupName.empty());
    text = u"三";
    f.tree.OnTreeRowRenamed(0, text);
    EXPECT_EQ(ToUtf8(f.Entry(0).groupName), "三");
    EXPECT_EQ(ToUtf8(f.Entry(1).groupName), "三");
    EXPECT_TRUE(f.Entry(2).groupName.empty());
}

// The tree a new process builds from the group as the close saves it, without the groups that hold
// no entry (only entries are stored).
std::string LayoutAfterRestart(F& f) {
    rg_VarnixPeiZhiLei stored;
    (void)f.engine.SaveFunctionGroup(stored, 0);  // only the keys matter here; no side-file folder
    F next;
    next.engine.LoadFunctionGroup(stored, 0, -1, 0);
    return next.Layout();
}

std::string WithoutEmptyGroups(const std::string& layout) {
    std::string out;
    size_t start = 0;
    while (start <= layout.size()) {
        size_t end = layout.find(" | ", start);
        if (end == std::string::npos) end = layout.size();
        const std::string part = layout.substr(start, end - start);
        if (!part.ends_with(":")) out += (out.empty() ? "" : " | ") + part;
        start = end + 3;
    }
    return out;
}

TEST(GroupTree, GroupsOfOneNameStayApartAcrossARestart) {
    struct Case {
        const char* layout;
        const char* what;
        int32_t row;
        const char16_t* newName;  // for "rename"
        const char* expected;
    } cases[] = {
        // A name another group has takes a number.
        {"甲: a | 乙: b", "rename", 2, u"甲", "甲: a | 甲(2): b"},
        {"甲: a | 乙: b | 甲(2): c", "rename", 2, u"甲", "甲: a | 甲(3): b | 甲(2): c"},
        {"默认组: a | 乙: b", "rename", 2, u"", "默认组: a | 默认组(2): b"},
        {"甲: a | 乙: b", "rename", 2, u"乙", "甲: a | 乙: b"},  // its own name
        // Groups of one name (an older settings file) that the removed or moved rows kept apart.
        {"甲: a | 乙: b | 甲: c", "delete", 2, nullptr, "甲: a | 甲(2): c"},
        {"甲: a | 乙: b | 甲: c", "delete", 3, nullptr, "甲: a | 乙: | 甲(2): c"},
        {"甲: a | 乙: b | 甲: c", "down", 2, nullptr, "甲: a | 甲(2): c | 乙: b"},
        {"甲: a | 乙: b | 甲: c", "up", 4, nullptr, "甲: a | 甲(2): c | 乙: b"},
        {"甲: a | 乙: b | 甲: c", "up", 3, nullptr, "甲: a b | 乙: | 甲(2): c"},
        {"甲: a | 乙: b | 甲: c", "down", 3, nullptr, "甲: a | 乙: | 甲(2): b c"},
        // Apart by other groups: left as they are.
        {"甲: a | 乙: b | 甲: c | 丙: d", "delete", 7, nullptr, "甲: a | 乙: b | 甲: c | 丙:"},
    };
    for (const Case& c : cases) {
        F f;
        f.Build(c.layout);
        f.Select(c.row);
        f.answers = {IDOK};
        const std::string what = c.what;
        if (what == "rename") {
            Text text = c.newName;
            f.tree.OnTreeRowRenamed(c.row, text);
            f.host.rows[size_t(c.row)].text = text;  // the tree shows what the handler left
        } else if (what == "delete") {
            f.tree.DeleteSelection();
        } else {
            what == "up" ? f.tree.MoveSelectionUp() : f.tree.MoveSelectionDown();
        }
        EXPECT_EQ(f.Layout(), c.expected) << c.layout << " " << c.what << " " << c.row;
        f.ExpectInSync();
        EXPECT_EQ(LayoutAfterRestart(f), WithoutEmptyGroups(c.expected)) << c.layout << " " << c.what << " " << c.row;
    }

    // A new group never takes a name a group has.
    F f;
    f.Build("新分组二: a");
    f.tree.AddGroup();
    EXPECT_EQ(f.Layout(), "新分组二: a | 新分组三:");
}

TEST(GroupTree, RightClickJumpsToTheSourceAndBack) {
    F f;
    f.Build("一: src other user user2");
    f.Entry(0).sourceMark = 8;
    f.Entry(1).sourceMark = 9;
    f.Entry(2).reuseMark = 8;
    f.Entry(3).reuseMark = 9;
    f.Select(3);
    f.tree.OnTreeRowRightClick();
    EXPECT_EQ(f.host.selected, 1);
    EXPECT_EQ(f.tree.jumpFromIndex, 2);
    EXPECT_EQ(f.tree.jumpSourceIndex, 0);
    f.tree.OnTreeRowRightClick();
    EXPECT_EQ(f.host.selected, 3);
    f.Select(2);  // a source that was not reached by the last jump
    f.tree.OnTreeRowRightClick();
    EXPECT_EQ(f.host.selected, 2);
    f.Select(0);
    f.tree.OnTreeRowRightClick();
    EXPECT_EQ(f.host.selected, 0);
}

}  // namespace
