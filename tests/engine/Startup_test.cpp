#include "engine/Startup.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <utility>

#include "base/core/Files.h"
#include "base/core/Utf16Bytes.h"
#include "engine/Config.h"
#include "support/TempFolder.h"

namespace {
ByteBuffer Settings(const Text& text) {
    return ByteBuffer("\xFF\xFE", 2) + TextToUtf16LeBytes(text);
}

// A program folder and an older installation beside it, in a temporary folder.
struct Installations {
    TempFolder dir;
    Text program = dir.Join("config/zeltrac");
    Text older = dir.Join("config/Varnix·Morvane");
    Installations() { SetProgramFolderForTests(program); }
    ~Installations() {
        SetProgramFolderForTests(Text());
        GlobalConfiguration().LoadFromFile(Text());
    }
    void Put(const Text& path, const ByteBuffer& bytes) {
        (void)CreateFolders(path.substr(0, path.rfind(u'/')));
        ASSERT_TRUE(WriteFileAtomically(path, bytes));
    }
    static ByteBuffer Read(const Text& path) {
        ByteBuffer b;
        (void)ReadWholeFile(path, b);
        return b;
    }

    // Runs start-up; the window callback reports what the configuration held at that moment.
    Text Start() {
        Text seenByWindow = u"<no window>";
        rg_startup_class program([&] {
            GlobalConfiguration().currentSection = u"主界面";
            seenByWindow = GlobalConfiguration().ReadText(u"标记", u"<empty>");
            return true;
        });
        EXPECT_EQ(ProgramObject(), &program);
        EXPECT_EQ(program.StartProgram(), 1);
        EXPECT_TRUE(program.MainWindowCreated());
        EXPECT_FALSE(ProductDescription().empty());
        return seenByWindow;
    }
};
}  // namespace

TEST(Startup, MigratesAnOlderInstallationOnce) {
    Installations in;
    in.Put(in.older + u"/软件配置.ini", Settings(u"[主界面]\r\n标记=旧\r\n"));
    in.Put(in.older + u"/ini/[主界面]原文", ByteBuffer("src"));
    in.Put(in.older + u"/排版方案/新闻.ini", ByteBuffer("scheme"));
    in.Put(in.older + u"/排版方案/子/深.ini", ByteBuffer("deep"));
    in.Put(in.program + u"/ini/[主界面]原文", ByteBuffer("stale"));  // overwritten by the older copy

    EXPECT_EQ(in.Start(), u"旧");
    EXPECT_EQ(in.Read(in.program + u"/软件配置.ini"), Settings(u"[主界面]\r\n标记=旧\r\n"));
    EXPECT_EQ(in.Read(in.program + u"/ini/[主界面]原文"), "src");
    EXPECT_EQ(in.Read(in.program + u"/排版方案/新闻.ini"), "scheme");
    EXPECT_EQ(in.Read(in.program + u"/排版方案/子/深.ini"), "deep");

    // Once the settings file exists the older installation is left alone.
    in.Put(in.older + u"/软件配置.ini", Settings(u"[主界面]\r\n标记=更旧\r\n"));
    in.Put(in.older + u"/排版方案/新闻.ini", ByteBuffer("changed"));
    EXPECT_EQ(in.Start(), u"旧");
    EXPECT_EQ(in.Read(in.program + u"/排版方案/新闻.ini"), "scheme");
}

TEST(Startup, PresentSettingsFileIsLoadedWithoutMigration) {
    Installations in;
    in.Put(in.program + u"/软件配置.ini", Settings(u"[主界面]\r\n标记=现\r\n"));
    in.Put(in.older + u"/软件配置.ini", Settings(u"[主界面]\r\n标记=旧\r\n"));
    in.Put(in.older + u"/排版方案/a.ini", ByteBuffer("a"));
    EXPECT_EQ(in.Start(), u"现");
    EXPECT_FALSE(FolderExists(in.program + u"/排版方案"));
    EXPECT_FALSE(FolderExists(in.program + u"/ini"));
}

TEST(Startup, OlderInstallationWithoutSettingsFile) {
    Installations in;
    in.Put(in.older + u"/ini/[主界面]原文", ByteBuffer("src"));
    EXPECT_EQ(in.Start(), u"<empty>");
    EXPECT_FALSE(FileExists(in.program + u"/软件配置.ini"));
    EXPECT_EQ(in.Read(in.program + u"/ini/[主界面]原文"), "src");
    EXPECT_TRUE(FolderExists(in.program + u"/排版方案"));  // created even though the older one has none
}

TEST(Startup, NoOlderInstallation) {
    Installations in;
    (void)CreateFolders(in.program);
    EXPECT_EQ(in.Start(), u"<empty>");
    EXPECT_FALSE(FolderExists(in.program + u"/ini"));
    EXPECT_FALSE(FolderExists(in.program + u"/排版方案"));
    EXPECT_FALSE(FileExists(in.program + u"/软件配置.ini"));
}

// A settings file that cannot be read is kept, byte for byte, under a new name beside it; the session
// starts on defaults, saves its settings, and the notice names both files once.
TEST(Startup, AnUnreadableSettingsFileIsSetAsideAndTheSessionSaves) {
    Installations in;
    const Text settings = in.program + u"/软件配置.ini";
    ByteBuffer noise;
    for (int i = 0; i < 4096; ++i) noise += char((i * 7919 + 13) % 251);  // no ini text in any encoding
    in.Put(settings, noise);
    SettingsFileNotice().clear();

    EXPECT_EQ(in.Start(), u"<empty>");
    const Text aside = in.program + u"/软件配置.未能读出.ini";
    EXPECT_EQ(in.Read(aside), noise);
    EXPECT_FALSE(SettingsSaveRefused());
    const Text notice = std::exchange(SettingsFileNotice(), Text());
    EXPECT_NE(notice.find(settings), Text::npos) << ToUtf8(notice);
    EXPECT_NE(notice.find(aside), Text::npos) << ToUtf8(notice);
    GlobalConfiguration().SetValue(u"主界面", u"标记", u"新");
    EXPECT_TRUE(GlobalConfiguration().SaveToFile());
    EXPECT_EQ(in.Start(), u"新");
    EXPECT_TRUE(SettingsFileNotice().empty()) << "a readable file is not set aside";

    // A second damaged file never replaces the first one set aside.
    in.Put(settings, noise + "2");
    in.Start();
    EXPECT_EQ(in.Read(aside), noise);
    EXPECT_EQ(in.Read(in.program + u"/软件配置.未能读出 (2).ini"), noise + "2");
    SettingsFileNotice().clear();
}

// Where it cannot be moved it stays untouched, no save writes over it, and the notice says what to do.
TEST(Startup, AnUnreadableSettingsFileThatCannotBeMovedIsNeverWrittenOver) {
    Installations in;
    const Text settings = in.program + u"/软件配置.ini";
    const ByteBuffer noise("\x01\x02\x03\xFE\xFD\x00\x07", 7);
    in.Put(settings, noise);
    SettingsFileNotice().clear();
    {
        ScopedFileErrorForTests refuse([](FileAccess access, const Text& path) {
            return access == FileAccess::Write && path.find(u"未能读出") != Text::npos ? EACCES : 0;
        });
        in.Start();
    }
    EXPECT_TRUE(SettingsSaveRefused());
    const Text notice = std::exchange(SettingsFileNotice(), Text());
    EXPECT_NE(notice.find(settings), Text::npos) << ToUtf8(notice);
    EXPECT_NE(notice.find(u"重新启动"), Text::npos) << ToUtf8(notice);
    GlobalConfiguration().SetValue(u"主界面", u"标记", u"新");
    EXPECT_FALSE(GlobalConfiguration().SaveToFile());
    EXPECT_EQ(in.Read(settings), noise);
}
