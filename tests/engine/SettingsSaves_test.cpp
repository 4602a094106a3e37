// Two instances of the program on one settings folder: each window's settings save (on close, before
// a preview or a batch) lands whole, and a save never leaves the settings file beside side files of
// another save, in whichever order the windows close.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "GroupTreeFixture.h"
#include "base/core/Files.h"
#include "engine/Config.h"
#include "support/TempFolder.h"

namespace {
constexpr char kSixteen[] = "默认组: 名0 名1 名2 名3 名4 名5 名6 名7 名8 名9 a b c d e f";

// Each entry's replace list names its entry, so a list that shifted to another entry shows.
void BuildWithLists(GroupTreeFixture& f, const std::string& layout) {
    f.Build(layout);
    for (auto& e : f.engine.entryList) e->replaceSettings.欲替换 = u"列表" + e->GetDisplayName(f.engine.entryList);
}

// A window: its group loaded from the settings as start-up loads it.
void LoadWindow(GroupTreeFixture& f, rg_VarnixPeiZhiLei& config, const Text& settings) {
    ASSERT_TRUE(FinishInterruptedSave(settings));
    config.LoadFromFile(settings);
    ASSERT_TRUE(f.engine.LoadFunctionGroup(config, 0, -1, 0));
}

// A window in a process of its own: it loads, waits for its turn, makes its change and saves.
pid_t StartWindow(const Text& settings, int loaded, int go, const std::function<void(GroupTreeFixture&, rg_VarnixPeiZhiLei&)>& change) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    GroupTreeFixture f;
    rg_VarnixPeiZhiLei config;
    LoadWindow(f, config, settings);
    char c = 0;
    if (::write(loaded, "l", 1) != 1 || ::read(go, &c, 1) != 1) ::_exit(3);
    change(f, config);
    ::_exit(f.engine.SaveSettingsWithGroup(config) ? 0 : 2);
}
}  // namespace

// The first window deletes 名0 and closes; the second changes only a batch option and closes (in the
// other order too). The second's settings file names the sixteen entries it loaded, so it must write
// their lists again though its memory says they did not change: afterwards every entry has its own
// list, and the group is the one of the window closed last.
TEST(SettingsSaves, TwoWindowsClosedInEitherOrderLeaveOneWholeGroup) {
    for (const bool deleterFirst : {true, false}) {
        SCOPED_TRACE(deleterFirst ? "the deleting window closes first" : "the deleting window closes last");
        TempFolder dir;
        const Text settings = dir.Join("软件配置.ini");
        {
            GroupTreeFixture f;
            rg_VarnixPeiZhiLei config;
            config.LoadFromFile(settings);
            BuildWithLists(f, kSixteen);
            ASSERT_TRUE(f.engine.SaveSettingsWithGroup(config));
        }
        int loaded[2], go[2][2];
        ASSERT_EQ(::pipe(loaded), 0);
        for (auto& p : go) ASSERT_EQ(::pipe(p), 0);
        const pid_t deleter = StartWindow(settings, loaded[1], go[0][0], [](GroupTreeFixture& f, rg_VarnixPeiZhiLei&) {
            BuildWithLists(f, "默认组: 名1 名2 名3 名4 名5 名6 名7 名8 名9 a b c d e f");
        });
        const pid_t optionChanger = StartWindow(settings, loaded[1], go[1][0], [](GroupTreeFixture&, rg_VarnixPeiZhiLei& config) {
            config.SetValue(u"批量", u"选项", u"1");
        });
        char c;
        for (int i = 0; i < 2; ++i) ASSERT_EQ(::read(loaded[0], &c, 1), 1);
        const pid_t order[2] = {deleterFirst ? deleter : optionChanger, deleterFirst ? optionChanger : deleter};
        for (const pid_t window : order) {
            ASSERT_EQ(::write(go[window == deleter ? 0 : 1][1], "g", 1), 1);
            int status = 0;
            ASSERT_EQ(::waitpid(window, &status, 0), window);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
        for (int fd : {loaded[0], loaded[1], go[0][0], go[0][1], go[1][0], go[1][1]}) ::close(fd);

        GroupTreeFixture after;
        rg_VarnixPeiZhiLei config;
        LoadWindow(after, config, settings);
        EXPECT_EQ(after.engine.entryList.Count(), deleterFirst ? 16 : 15);
        for (auto& e : after.engine.entryList)
            EXPECT_EQ(ToUtf8(e->replaceSettings.欲替换), "列表" + ToUtf8(e->GetDisplayName(after.engine.entryList)));
        EXPECT_EQ(ToUtf8(config.GetValue(u"批量", u"选项", u"0")), deleterFirst ? "1" : "0");
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path))
            EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
    }
}

// An entry deleted and the next one changed into a type without lists: the save's record and the
// folder "ini" hold only the lists of the entries saved, none of the deleted entry's under the
// number another entry has now. The same holds for a scheme exported again over an older one.
TEST(SettingsSaves, ASaveKeepsAndRecordsOnlyTheListsOfItsEntries) {
    for (const char* name : {"软件配置.ini", "方案.ini"}) {
        SCOPED_TRACE(name);
        TempFolder dir;
        const Text main = dir.Join(name);
        GroupTreeFixture f;
        rg_VarnixPeiZhiLei config;
        config.LoadFromFile(main);
        BuildWithLists(f, "默认组: a b");
        ASSERT_TRUE(f.engine.SaveSettingsWithGroup(config));
        const std::string prefix = std::string(name) == "方案.ini" ? "方案" : "";
        ASSERT_TRUE(std::filesystem::exists(dir.path / "ini" / (prefix + "[功能组]1_欲替换")));

        f.Build("默认组: b", 4);  // a deleted, b a type without lists
        ASSERT_TRUE(f.engine.SaveSettingsWithGroup(config));
        for (const auto& e : std::filesystem::directory_iterator(dir.path / "ini"))
            EXPECT_EQ(e.path().filename().string().find("[功能组]"), std::string::npos) << e.path();
        rg_VarnixNeiCunPeiZhiJiLei onDisk;
        onDisk.LoadFromFile(main);
        if (auto record = onDisk.sectionIndex.find(kSideFileRecordSection); record != onDisk.sectionIndex.end()) {
            for (const auto& [key, value] : *onDisk.MapAt(record->second)) {
                EXPECT_EQ(value.find(u"[功能组]"), Text::npos) << ToUtf8(value);
            }
        }

        // Changed back, the entry starts from empty lists, not the deleted entry's.
        f.Build("默认组: b");
        ASSERT_TRUE(f.engine.SaveSettingsWithGroup(config));
        GroupTreeFixture after;
        rg_VarnixPeiZhiLei loaded;
        LoadWindow(after, loaded, main);
        EXPECT_EQ(ToUtf8(after.Entry(0).replaceSettings.欲替换), "");
        EXPECT_TRUE(loaded.TakeSideFileMismatchText().empty());
    }
}

// A list that another program changed on disk during the session is kept under a name of its own
// before the save puts this window's list there, and named; one this window does not write again
// stays as it is. Another window's save is no other hand: its lists are replaced whole, as before.
TEST(SettingsSaves, AListChangedElsewhereIsKeptBeforeASaveReplacesIt) {
    for (const bool otherWindow : {false, true}) {
        SCOPED_TRACE(otherWindow ? "another window saved" : "another program wrote the lists");
        TempFolder dir;
        const Text settings = dir.Join("软件配置.ini");
        {
            GroupTreeFixture f;
            rg_VarnixPeiZhiLei config;
            config.LoadFromFile(settings);
            BuildWithLists(f, "默认组: a b");
            ASSERT_TRUE(f.engine.SaveSettingsWithGroup(config));
        }
        GroupTreeFixture f;
        rg_VarnixPeiZhiLei config;
        config.setAsideSideFiles = true;
        LoadWindow(f, config, settings);
        const std::filesystem::path first = dir.path / "ini" / "[功能组]0_欲替换";
        const std::filesystem::path second = dir.path / "ini" / "[功能组]1_欲替换";
        const auto read = [](const std::filesystem::path& p) {
            ByteBuffer bytes;
            (void)ReadWholeFile(ToText(p.string()), bytes);
            return std::string(bytes.data(), bytes.size());
        };
        if (otherWindow) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                GroupTreeFixture g;
                rg_VarnixPeiZhiLei other;
                LoadWindow(g, other, settings);
                g.Entry(0).replaceSettings.欲替换 = u"另一个窗口的列表";
                g.Entry(1).replaceSettings.欲替换 = u"另一个窗口的列表";
                ::_exit(g.engine.SaveSettingsWithGroup(other) ? 0 : 2);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        } else {
            ASSERT_TRUE(WriteFileAtomically(ToText(first.string()), ByteBuffer("edited by hand, first")));
            ASSERT_TRUE(WriteFileAtomically(ToText(second.string()), ByteBuffer("edited by hand, second")));
        }
        const std::string secondBefore = read(second);
        f.Entry(0).replaceSettings.欲替换 = u"本窗口的新列表";
        ASSERT_TRUE(f.engine.SaveSettingsWithGroup(config));

        const std::filesystem::path kept = dir.path / "ini" / "别处改动.[功能组]0_欲替换";
        const Text told = config.TakeChangedElsewhereText();
        if (otherWindow) {
            EXPECT_FALSE(std::filesystem::exists(kept));
            EXPECT_TRUE(told.empty()) << ToUtf8(told);
        } else {
            EXPECT_EQ(read(kept), "edited by hand, first");
            EXPECT_EQ(read(second), secondBefore);  // not written again, so not touched
            EXPECT_NE(told.find(u"别处改动.[功能组]0_欲替换"), Text::npos) << ToUtf8(told);
        }
        GroupTreeFixture after;
        rg_VarnixPeiZhiLei loaded;
        LoadWindow(after, loaded, settings);
        EXPECT_EQ(after.Entry(0).replaceSettings.欲替换, u"本窗口的新列表");
    }
}
