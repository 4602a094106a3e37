/*
 * Checks how a function group and its settings pages are written to an ini configuration and read
 * back. Some tests fill a fake host and an engine with entries, a selected row, a run mode or page
 * values, save, and look at the raw keys and side files. Others set keys by hand, load them, and
 * look at the entries and tree rows that result. Section 功能组 holds the head values and the
 * entries' keys, each prefixed with the entry's number, while 索引 plus a type number holds one
 * page. The stored selection is a tree row, so tests that depend on it show the tree before
 * saving.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "FakeEngineHost.h"
#include "base/core/Files.h"
#include "support/TempFolder.h"

namespace {

// Keys of a section whose names start with prefix.
TextList KeysOf(rg_VarnixPeiZhiLei& config, const Text& section, const Text& prefix = Text()) {
    TextList keys;
    auto it = config.sectionIndex.find(section);
    // A section that does not exist gives the same empty list as one without matching keys, so
    // callers can test for absence with empty().
    if (it == config.sectionIndex.end()) return keys;
    for (const auto& [key, value] : *config.MapAt(it->second))
        if (TextStartsWith(key, prefix)) keys.push_back(key);
    return keys;
}

// The fallback text lets a test tell an absent key from one stored with an empty value.
Text Value(rg_VarnixPeiZhiLei& config, const Text& section, const Text& key) {
    return config.GetValue(section, key, u"<missing>");
}

// The engine keeps to the host given here, so host must stay declared before engine: it is built
// first and destroyed last. Loading from a path inside dir gives the configuration its location,
// and the side files then appear below that folder, under ini.
struct LayoutFixture {
    TempFolder dir;
    FakeEngineHost host;
    RunEngine engine{host};
    rg_VarnixPeiZhiLei config;
    LayoutFixture() { config.LoadFromFile(dir.Join("方案.ini")); }
    void Show() { host.ShowGroup(engine.entryList); }
};

TEST(GroupIniLayout, EachEntryWritesTheSixKeysAndThoseOfItsOwnType) {
    // Indexed by function type: how many settings keys a type has beyond the six common ones. The
    // next table says how many of those go to side files and so are missing from the section.
    const int32_t keysOfType[] = {12, 26, 18, 17, 12, 35, 12, 25, 7, 10, 9, 4, 10, 0, 5};
    const int32_t longKeysOfType[] = {2, 1, 1, 3, 0, 2, 0, 0, 0, 0, 0, 2, 1, 0, 0};
    LayoutFixture f;
    for (int32_t t = 0; t < kFunctionTypeCount; ++t) f.engine.entryList.Add(MakeEntry(t));
    // A type beyond the known range is still saved, but with the six common keys only. It makes
    // the count 16 and is entry 15 in the loop below.
    f.engine.entryList.Add(MakeEntry(99));
    f.Show();
    f.host.SetMode(RunMode::FocusGroup);
    f.host.selected = 3;
    f.host.shownType = 12;
    ASSERT_TRUE(f.engine.SaveFunctionGroup(f.config, 0));

    EXPECT_EQ(Value(f.config, u"功能组", u"功能数"), u"16");
    EXPECT_EQ(Value(f.config, u"功能组", u"功能组选中项"), u"3");
    EXPECT_EQ(Value(f.config, u"功能组", u"功能索引"), u"12");
    EXPECT_EQ(Value(f.config, u"功能组", u"启用多功能"), u"2");
    int32_t total = 0;
    for (int32_t t = 0; t <= kFunctionTypeCount; ++t) {
        // The underscore matters: a bare "1" would also match the keys of entries 10 to 15.
        const Text prefix = IntToText(t) + u"_";
        const int32_t own = t < kFunctionTypeCount ? keysOfType[t] : 0;
        const int32_t side = t < kFunctionTypeCount ? longKeysOfType[t] : 0;
        // For type 0 this is 6 + 12 - 2 = 16 keys left in the section.
        EXPECT_EQ(int32_t(KeysOf(f.config, u"功能组", prefix).size()), 6 + own - side) << "type " << t;
        for (const char16_t* k : {u"启用", u"索引", u"名称", u"分组名", u"源头标记值", u"复用标记值"})
            EXPECT_NE(Value(f.config, u"功能组", prefix + k), u"<missing>");
        total += own;
    }
    // This sum is taken from keysOfType alone, so it guards the table against a mistaken edit; the
    // saved keys are checked inside the loop.
    EXPECT_EQ(total, 202);
    EXPECT_EQ(Value(f.config, u"功能组", u"0_启用"), u"真");
    EXPECT_EQ(Value(f.config, u"功能组", u"7_索引"), u"7");
    EXPECT_TRUE(FileExists(f.dir.Join("ini/方案[功能组]0_欲替换")));  // long texts in side files
    EXPECT_TRUE(FileExists(f.dir.Join("ini/方案[功能组]12_新图片")));
    // No page was created: no page section.
    EXPECT_TRUE(KeysOf(f.config, u"索引0").empty());

    // A shorter group saved later leaves nothing of the longer one behind.
    f.engine.entryList.Clear();
    f.engine.entryList.Add(MakeEntry(13));
    f.Show();
    ASSERT_TRUE(f.engine.SaveFunctionGroup(f.config, 0));
    // Four head values plus the six common keys, as type 13 has no settings of its own. A leftover
    // key of the 16 earlier entries would raise the number.
    EXPECT_EQ(KeysOf(f.config, u"功能组").size(), 4u + 6u);
}

TEST(GroupIniLayout, RunModeKeyAndHeadValues) {
    struct Case {
        const char16_t* stored;
        int32_t mode;  // -1: all three buttons up
    };
    // A leading number counts even with blanks before or text after it, a word for true gives 1
    // and other text gives 0. Numbers without a button, such as 7, release all three.
    const Case cases[] = {{u"1", 1},    {u"True", 1}, {u"真", 1},    {u"tRUE", 1}, {u"2", 2},  {u" 2x", 2},
                          {u"0", 0},    {u"假", 0},   {u"abc", 0},   {u"", 0},     {u"7", -1}, {u"-1", -1},
                          {u"+1", 1},   {u"01", 1}};
    for (const auto& c : cases) {
        LayoutFixture f;
        // Starting with the focus button down proves that a load really releases it, for instance
        // when 7 is stored.
        f.host.SetMode(RunMode::FocusGroup);
        f.config.SetValue(u"功能组", u"启用多功能", c.stored);
        // After the configuration come 0 to replace the group or 1 to append, -1 for the whole
        // group or a page's type, and 1 when loading from a scheme.
        ASSERT_TRUE(f.engine.LoadFunctionGroup(f.config, 0, -1, 0));
        for (RunMode m : {RunMode::CurrentFunction, RunMode::FunctionGroup, RunMode::FocusGroup})
            EXPECT_EQ(f.host.modeDown[m], int32_t(m) == c.mode) << ToUtf8(c.stored) << " button " << int32_t(m);
        // From a scheme the run mode stays.
        LayoutFixture g;
        g.host.SetMode(RunMode::FocusGroup);
        g.config.SetValue(u"功能组", u"启用多功能", c.stored);
        g.engine.LoadFunctionGroup(g.config, 0, -1, 1);
        EXPECT_TRUE(g.host.modeDown[RunMode::FocusGroup]);
        EXPECT_EQ(g.host.modeRedraws, 0);
    }

    // A shown type outside -1..14 is none, not the nearest cell; the count is capped and stops where
    // the entries end.
    for (auto [stored, shown] : {std::pair{u"99", -1}, {u"15", -1}, {u"-7", -1}, {u"14", 14}, {u"5", 5}, {u"x", 0}}) {
        LayoutFixture f;
        // A start value that no case expects, so a result of -1 or 0 must come from the load.
        f.host.shownType = 3;
        f.config.SetValue(u"功能组", u"功能索引", stored);
        f.config.SetValue(u"功能组", u"功能数", u"2147483647");
        f.config.SetValue(u"功能组", u"0_索引", u"7");
        // One key is enough for an entry to exist. Entries 0 and 1 are read, entry 2 has no key
        // and ends the reading, which gives two entries despite the huge count.
        f.config.SetValue(u"功能组", u"1_名称", u"乙");
        f.config.SetValue(u"功能组", u"3_名称", u"after a gap: not read");
        f.engine.LoadFunctionGroup(f.config, 0, -1, 0);
        EXPECT_EQ(f.host.shownType, shown) << ToUtf8(stored);
        ASSERT_EQ(f.engine.entryList.Count(), 2);
        EXPECT_EQ(f.engine.entryList[1].name, u"乙");
    }
}

TEST(GroupIniLayout, LoadInheritsSettingsButNotEntryKeys) {
    LayoutFixture f;
    auto set = [&](const char16_t* key, const char16_t* value) { f.config.SetValue(u"功能组", key, value); };
    set(u"功能数", u"3");
    set(u"0_索引", u"0");
    set(u"0_名称", u"第一");
    set(u"0_启用", u"真");
    set(u"0_替换次数", u"3");
    set(u"0_源头标记值", u"77");
    set(u"1_索引", u"0");
    set(u"2_索引", u"7");
    set(u"2_名称", u"删除");  // its type's caption: cleared
    f.engine.LoadFunctionGroup(f.config, 0, -1, 0);
    ASSERT_EQ(f.engine.entryList.Count(), 3);
    const rg_PaiBanGongNeng& second = f.engine.entryList[1];
    EXPECT_EQ(second.replaceSettings.替换次数, u"3");  // missing settings key: the previous entry's
    EXPECT_EQ(second.name, u"");                        // missing entry keys: their defaults
    EXPECT_EQ(second.enabled, 0);
    EXPECT_EQ(second.sourceMark, 0);
    EXPECT_EQ(f.engine.entryList[0].sourceMark, 77);
    EXPECT_EQ(f.engine.entryList[2].name, u"");
    // One group row and three entry rows, so entry i stands in row i + 1.
    ASSERT_EQ(f.host.rows.size(), 4u);
    EXPECT_EQ(f.host.rows[3].text, u"删除");
    EXPECT_EQ(f.host.rows[1].check, 1);
    EXPECT_EQ(f.host.rows[2].check, 0);
}

TEST(GroupIniLayout, TreeRowsAndAppendingWithCtrl) {
    LayoutFixture f;
    // An empty group name and 默认组 share a row when adjacent. Rows join only neighbours of one
    // group, so the last entry opens a second 默认组 row, number 6.
    for (auto group : {u"", u"默认组", u"乙", u"乙", u"默认组"}) f.engine.entryList.Add(MakeEntry(13, u"", group));
    f.Show();
    f.host.SetMode(RunMode::FunctionGroup);
    f.host.selected = 3;  // the group row of "乙"
    ASSERT_TRUE(f.engine.SaveFunctionGroup(f.config, 0));

    LayoutFixture g;
    g.host.SetMode(RunMode::FunctionGroup);
    g.engine.LoadFunctionGroup(f.config, 0, -1, 0);
    std::vector<std::pair<Text, int32_t>> rows;
    for (const auto& r : g.host.rows) rows.push_back({r.text, r.parent});
    const std::vector<std::pair<Text, int32_t>> expected = {
        {u"默认组", -1}, {u"无", 0}, {u"无", 0}, {u"乙", -1}, {u"无", 3}, {u"无", 3}, {u"默认组", -1}, {u"无", 6}};
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(g.host.selected, 3);
    EXPECT_EQ(g.host.expanded, std::set<int32_t>{3});
    EXPECT_TRUE(g.host.redrawOnInsert);

    // Import with Ctrl held: appended after the old entries, under a new group row even with the
    // same group name; the run mode of a scheme is not read.
    rg_VarnixPeiZhiLei scheme;
    scheme.SetValue(u"功能组", u"功能数", u"1");
    scheme.SetValue(u"功能组", u"0_索引", u"14");
    scheme.SetValue(u"功能组", u"0_分组名", u"默认组");
    scheme.SetValue(u"功能组", u"启用多功能", u"0");
    g.engine.LoadFunctionGroup(scheme, 1, -1, 1);
    ASSERT_EQ(g.engine.entryList.Count(), 6);
    EXPECT_EQ(g.engine.entryList[5].functionType, 14);
    ASSERT_EQ(g.host.rows.size(), 10u);
    EXPECT_EQ(g.host.rows[8].text, u"默认组");
    EXPECT_EQ(g.host.rows[9].parent, 8);
    EXPECT_TRUE(g.host.modeDown[RunMode::FunctionGroup]);
}

TEST(GroupIniLayout, PageSections) {
    LayoutFixture f;
    f.config.SetValue(u"索引3", u"数据来源", u"5");  // page 3 never shown: its section stays
    f.config.SetValue(u"索引0", u"替换引擎", u"1");
    f.host.pages[0].replaceSettings.替换引擎 = 6;
    f.host.pages[0].replaceSettings.欲替换 = u"甲\r\n乙";
    // Merely indexing creates the page. Type 13 has no settings, so its section stays empty even
    // though the page exists.
    f.host.pages[13];
    ASSERT_TRUE(f.engine.SaveFunctionGroup(f.config, 0));
    EXPECT_EQ(Value(f.config, u"索引3", u"数据来源"), u"5");
    EXPECT_EQ(Value(f.config, u"索引0", u"替换引擎"), u"6");
    EXPECT_EQ(KeysOf(f.config, u"索引0").size(), 10u);  // twelve keys, two of them in side files
    EXPECT_TRUE(FileExists(f.dir.Join("ini/方案[索引0]欲替换")));
    EXPECT_TRUE(KeysOf(f.config, u"索引13").empty());
    // The save walks on to the last type's section, although page 14 was never created.
    EXPECT_EQ(f.config.currentSection, u"索引14");

    // Loading one page: the section's keys over the page's present values; the group stays.
    f.engine.entryList.Add(MakeEntry(0));
    // The section has no key for this field, so the 4 must survive the load while 数据来源 is taken
    // from the file.
    f.host.pages[3].positionInsertSettings.指定行 = 4;
    f.host.shownType = 9;
    ASSERT_TRUE(f.engine.LoadFunctionGroup(f.config, 0, 3, 0));
    EXPECT_EQ(f.host.pages[3].positionInsertSettings.数据来源, 5);
    EXPECT_EQ(f.host.pages[3].positionInsertSettings.指定行, 4);
    EXPECT_EQ(f.host.shownType, 9);
    EXPECT_EQ(f.engine.entryList.Count(), 1);
    // Emptied first, so the text can only come back from its side file, line break included.
    f.host.pages[0].replaceSettings.欲替换.clear();
    f.engine.LoadFunctionGroup(f.config, 0, 0, 0);
    EXPECT_EQ(f.host.pages[0].replaceSettings.欲替换, u"甲\r\n乙");
}

TEST(GroupIniLayout, FocusOnlySaveWritesTheFocusGroupAsItsOwnTree) {
    LayoutFixture f;
    for (auto [type, group] : {std::pair{0, u"甲"}, {7, u"甲"}, {4, u"乙"}, {5, u"乙"}, {6, u"乙"}})
        f.engine.entryList.Add(MakeEntry(type, u"", group));
    f.Show();  // rows: 甲, 0, 7, 乙, 4, 5, 6
    f.host.SetMode(RunMode::FocusGroup);
    f.host.selected = 5;
    // The last argument, 1, asks for the focus group only. Entries of 乙 are renumbered from 0, and
    // the selected row is counted from their group row: 5 - 3 = 2.
    ASSERT_TRUE(f.engine.SaveFunctionGroup(f.config, 1));
    EXPECT_EQ(Value(f.config, u"功能组", u"功能数"), u"3");
    EXPECT_EQ(Value(f.config, u"功能组", u"0_索引"), u"4");
    EXPECT_EQ(Value(f.config, u"功能组", u"2_索引"), u"6");
    EXPECT_EQ(Value(f.config, u"功能组", u"功能组选中项"), u"2");

    LayoutFixture g;
    g.host.SetMode(RunMode::FocusGroup);
    g.engine.LoadFunctionGroup(f.config, 0, -1, 0);
    EXPECT_EQ(g.host.selected, 2);
    // Passing -1 asks for the current selection. Row 2 less the one group row above it gives entry
    // 1, which is type 5.
    EXPECT_EQ(g.engine.TreeRowToEntryIndex(-1), 1);  // the same entry selected as before

    // An invalid selection is reset in the tree as well, and the whole group is saved.
    f.host.selected = 40;
    ASSERT_TRUE(f.engine.SaveFunctionGroup(f.config, 1));
    EXPECT_EQ(f.host.selected, -1);
    EXPECT_EQ(Value(f.config, u"功能组", u"功能数"), u"5");
    EXPECT_EQ(Value(f.config, u"功能组", u"功能组选中项"), u"-1");
}

TEST(GroupIniLayout, AWholeLoadIsRefusedWhileARunIsActive) {
    LayoutFixture f;
    f.config.SetValue(u"功能组", u"功能数", u"1");
    f.config.SetValue(u"功能组", u"0_索引", u"13");
    // An open batch counts as an active run; the same load succeeds once EndBatch has closed it.
    ASSERT_TRUE(f.engine.BeginBatch());
    EXPECT_FALSE(f.engine.LoadFunctionGroup(f.config, 0, -1, 0));
    f.engine.EndBatch();
    EXPECT_TRUE(f.engine.LoadFunctionGroup(f.config, 0, -1, 0));
    EXPECT_EQ(f.engine.entryList.Count(), 1);
}

}  // namespace

TEST(GroupIniLayout, ASideFileThatCannotBeWrittenIsReported) {
    LayoutFixture f;
    f.engine.entryList.Add(MakeEntry(0));
    f.engine.entryList.Add(MakeEntry(12));
    f.Show();
    // The replace list's side file fails as on a full disk; the others and every key are written.
    ScopedFileErrorForTests full([](FileAccess access, const Text& path) {
        // Returning 0 lets the access go ahead, so reads and the side files of other keys are
        // unaffected.
        return access == FileAccess::Write && path.find(u"0_欲替换") != Text::npos ? ENOSPC : 0;
    });
    // The save carries on after the failure and still returns the error, so a caller must check
    // the result even though the keys are there.
    const FileResult saved = f.engine.SaveFunctionGroup(f.config, 0);
    EXPECT_FALSE(saved);
    EXPECT_EQ(saved.error, ENOSPC);
    EXPECT_EQ(Value(f.config, u"功能组", u"功能数"), u"2");
    EXPECT_TRUE(FileExists(f.dir.Join("ini/方案[功能组]1_新图片")));
}
