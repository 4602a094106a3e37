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
