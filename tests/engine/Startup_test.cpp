#include "engine/Startup.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <utility>

#include <sys/stat.h>

#include "base/core/Files.h"
#include "base/core/FolderInstances.h"
#include "base/core/PathHelpers.h"
#include "base/core/Utf16Bytes.h"
#include "engine/Config.h"
#include "support/KilledChild.h"
#include "support/SanitizerRounds.h"
#include "support/TempFolder.h"
#include "text/FileNames.h"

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
    Text Start(const std::function<void()>& window = nullptr) {
        Text seenByWindow = u"<no window>";
        rg_startup_class program([&] {
            GlobalConfiguration().currentSection = u"主界面";
            seenByWindow = GlobalConfiguration().ReadText(u"标记", u"<empty>");
            if (window) window();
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
    // Files already in the new folder are in the way: renamed and named, never written over.
    in.Put(in.program + u"/ini/[主界面]原文", ByteBuffer("newer text"));
    in.Put(in.program + u"/排版方案/新闻.ini", ByteBuffer("newer scheme"));
    in.Put(in.program + u"/排版方案/新闻.迁移前.ini", ByteBuffer("taken"));
    SettingsFileNotice().clear();

    EXPECT_EQ(in.Start(), u"旧");
    EXPECT_EQ(in.Read(in.program + u"/软件配置.ini"), Settings(u"[主界面]\r\n标记=旧\r\n"));
    EXPECT_EQ(in.Read(in.program + u"/ini/[主界面]原文"), "src");
    EXPECT_EQ(in.Read(in.program + u"/排版方案/新闻.ini"), "scheme");
    EXPECT_EQ(in.Read(in.program + u"/排版方案/子/深.ini"), "deep");
    EXPECT_EQ(in.Read(in.program + u"/ini/软件配置.迁移前[主界面]原文"), "newer text");
    EXPECT_EQ(in.Read(in.program + u"/排版方案/新闻.迁移前 (2).ini"), "newer scheme");
    EXPECT_EQ(in.Read(in.program + u"/排版方案/新闻.迁移前.ini"), "taken");
    const Text notice = SettingsFileNotice();
    EXPECT_NE(notice.find(u"没有被覆盖"), Text::npos) << ToUtf8(notice);
    EXPECT_NE(notice.find(u"软件配置.迁移前[主界面]原文"), Text::npos) << ToUtf8(notice);
    EXPECT_NE(notice.find(u"新闻.迁移前 (2).ini"), Text::npos) << ToUtf8(notice);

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

// The notice names the settings files as other file messages name files: a folder name that prints
// nothing is shown by its code point.
TEST(Startup, TheNoticeShowsTheSettingsFilesAsMessagesDo) {
    Installations in;
    in.program = in.dir.Join("配\u200B置/zeltrac");
    SetProgramFolderForTests(in.program);
    ByteBuffer noise;
    for (int i = 0; i < 4096; ++i) noise += char((i * 7919 + 13) % 251);
    in.Put(in.program + u"/软件配置.ini", noise);
    SettingsFileNotice().clear();
    in.Start();
    const Text notice = std::exchange(SettingsFileNotice(), Text());
    const Text shown = in.dir.Join("配<U+200B>置/zeltrac");
    EXPECT_NE(notice.find(shown + u"/软件配置.ini\r\n"), Text::npos) << ToUtf8(notice);
    EXPECT_NE(notice.find(shown + u"/软件配置.未能读出.ini"), Text::npos) << ToUtf8(notice);
    EXPECT_EQ(notice.find(u"\u200B"), Text::npos) << ToUtf8(notice);
}

// A settings file cut short is set aside like an unreadable one, also where only its function group
// shows the cut; its long texts in "ini" go with it, and this session's saves leave them as they were.
TEST(Startup, ACutShortSettingsFileIsSetAsideWithItsLongTexts) {
    const Text head = u"[主界面]\r\n标记=旧\r\n[功能组]\r\n0_名称=甲\r\n0_索引=0\r\n";
    const struct {
        const char* what;
        ByteBuffer bytes;
        bool setAside;
    } cases[] = {
        {"whole", Settings(head + u"功能数=1\r\n"), false},
        {"half a character", Settings(head + u"功能数=1\r\n").substr(0, 61), true},
        {"last line cut", Settings(head + u"功能数=1"), true},
        {"no count", Settings(head), true},
        {"fewer entries than the count", Settings(head + u"功能数=2\r\n"), true},
        {"an older file cut before its group", Settings(u"[主界面]\r\n标记=旧\r\n"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Installations in;
        const Text settings = in.program + u"/软件配置.ini";
        const Text sideFile = in.program + u"/ini/[功能组]0_欲替换";
        const ByteBuffer longText = TextToUtf16LeBytes(u"旧的长文本");
        in.Put(settings, c.bytes);
        in.Put(sideFile, longText);
        SettingsFileNotice().clear();

        EXPECT_EQ(in.Start(), c.setAside ? u"<empty>" : u"旧");
        const Text notice = std::exchange(SettingsFileNotice(), Text());
        const Text aside = in.program + u"/软件配置.未能读出.ini";
        if (!c.setAside) {
            EXPECT_TRUE(notice.empty()) << ToUtf8(notice);
            EXPECT_FALSE(PathExists(aside));
            continue;
        }
        EXPECT_NE(notice.find(u"文件不完整"), Text::npos) << ToUtf8(notice);
        EXPECT_NE(notice.find(aside), Text::npos) << ToUtf8(notice);
        EXPECT_EQ(in.Read(aside), c.bytes);
        rg_VarnixPeiZhiLei& config = GlobalConfiguration();
        config.currentSection = u"功能组";
        ASSERT_TRUE(config.WriteLongText(u"0_欲替换", u"本次的长文本"));
        config.SetValue(u"主界面", u"标记", u"新");
        ASSERT_TRUE(config.SaveToFile());
        rg_VarnixNeiCunPeiZhiJiLei saved;  // this session's settings only
        saved.LoadFromFile(settings);
        EXPECT_TRUE(saved.ReadFailure(settings));
        EXPECT_EQ(saved.sectionIndex.size() - saved.sectionIndex.count(kSideFileRecordSection), 1u);
        EXPECT_EQ(saved.GetValue(u"主界面", u"标记", u""), u"新");
        // The file set aside still reads with its own long text.
        rg_VarnixPeiZhiLei kept;
        kept.LoadFromFile(aside);
        kept.currentSection = u"功能组";
        EXPECT_EQ(kept.ReadLongText(u"0_欲替换"), u"旧的长文本");
    }
}

// A settings file the program wrote, cut at any byte and so at every line end (between sections too,
// where the store sees whole sections), is set aside with the one notice, and the session starts on
// defaults. A cut that keeps the end line lost nothing and starts with the file; a file of no bytes
// beside its long texts is cut too.
TEST(Startup, EveryCutOfAWrittenSettingsFileIsSetAside) {
    Installations in;
    const Text settings = in.program + u"/软件配置.ini";
    const Text aside = in.program + u"/软件配置.未能读出.ini";
    ASSERT_TRUE(CreateFolders(in.program));
    in.Start();
    rg_VarnixPeiZhiLei& config = GlobalConfiguration();
    config.currentSection = u"主界面";
    config.WriteText(u"标记", u"旧");
    config.WriteText(u"预览标题", u"一\r\n二");
    config.currentSection = u"功能组";
    config.WriteInt(u"功能数", 1);
    config.WriteText(u"0_名称", u"甲");
    ASSERT_TRUE(config.WriteLongText(u"0_欲替换", u"长文本"));
    config.currentSection = u"索引0";
    config.WriteText(u"替换成", u"乙");
    ASSERT_TRUE(config.SaveToFile());
    const ByteBuffer whole = in.Read(settings);

    for (size_t n = 0; n < whole.size(); ++n) {
        const bool lineEnd = n >= 4 && whole.compare(n - 4, 4, ByteBuffer("\r\0\n\0", 4)) == 0;
        SCOPED_TRACE(testing::Message() << "cut to " << n << " of " << whole.size() << " bytes" << (lineEnd ? ", at a line end" : ""));
        const ByteBuffer cut = whole.substr(0, n);
        std::ofstream(ToUtf8(settings), std::ios::binary | std::ios::trunc).write(cut.data(), std::streamsize(n));
        SettingsFileNotice().clear();
        const Text seen = in.Start();
        const Text notice = std::exchange(SettingsFileNotice(), Text());
        if (n >= whole.size() - 2) {  // (a cut between the last CR and LF keeps the end line whole)
            EXPECT_EQ(seen, u"旧");
            EXPECT_TRUE(notice.empty()) << ToUtf8(notice);
            EXPECT_FALSE(SettingsSaveRefused());
            EXPECT_FALSE(PathExists(aside));
            continue;
        }
        EXPECT_EQ(seen, u"<empty>");
        EXPECT_NE(notice.find(u"文件不完整"), Text::npos) << ToUtf8(notice);
        EXPECT_EQ(in.Read(aside), cut);
        EXPECT_FALSE(PathExists(settings));
        // Ready for the next cut: the long texts that went aside with it back under their names, as at
        // the start.
        std::error_code ec;
        const std::string asidePrefix = ToUtf8(u"软件配置.未能读出");
        for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(ToUtf8(in.program + u"/ini"))))
            if (const std::string name = e.path().filename().string(); name.starts_with(asidePrefix))
                std::filesystem::rename(e.path(), e.path().parent_path() / name.substr(asidePrefix.size()), ec);
        std::filesystem::remove(std::filesystem::path(ToUtf8(aside)), ec);
    }
}

// The settings save on close, killed at any step: the next start-up reads the settings file and its
// long texts as of one save, the old or the new, and leaves no hidden file.
TEST(Startup, ASettingsSaveKilledAtAnyStepStartsWithOneWholeSave) {
    int outcomes[2] = {0, 0};
    for (int k = 1, result = -1; result != 0; ++k) {
        ASSERT_LT(k, 100);
        Installations in;
        const Text settings = in.program + u"/软件配置.ini";
        in.Put(settings, Settings(u"[主界面]\r\n标记=旧\r\n"));
        in.Put(in.program + u"/ini/[主界面]原文", TextToUtf16LeBytes(u"旧原文"));
        in.Start();
        result = RunInChildKilledAtStep(k, [&] {
            rg_VarnixPeiZhiLei& config = GlobalConfiguration();
            config.currentSection = u"主界面";
            SafeWriteBatch files(SafeWriteBatch::Placement::Together, config.filePath);
            config.WriteText(u"标记", u"新");
            if (!config.WriteLongText(u"原文", u"新原文", &files) || !config.WriteLongText(u"另文", u"新", &files))
                _exit(2);
            Text path;
            if (!config.SaveToFile(path, files) || !files.Commit()) _exit(3);
        });
        ASSERT_TRUE(result == 0 || result == -SIGKILL) << result;
        SettingsFileNotice().clear();
        const Text mark = in.Start();
        EXPECT_TRUE(SettingsFileNotice().empty()) << ToUtf8(SettingsFileNotice());
        ASSERT_TRUE(mark == u"旧" || mark == u"新") << "killed at step " << k;
        const bool isNew = mark == u"新";
        ++outcomes[isNew];
        rg_VarnixPeiZhiLei& config = GlobalConfiguration();
        config.currentSection = u"主界面";
        EXPECT_EQ(config.ReadLongText(u"原文"), isNew ? u"新原文" : u"旧原文") << "killed at step " << k;
        EXPECT_EQ(config.ReadLongText(u"另文", u"<none>"), isNew ? u"新" : u"<none>") << "killed at step " << k;
        for (const auto& e : std::filesystem::recursive_directory_iterator(in.dir.path))
            EXPECT_NE(e.path().filename().string()[0], '.') << e.path() << ", killed at step " << k;
    }
    EXPECT_GT(outcomes[0], 0);
    EXPECT_GT(outcomes[1], 0);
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

// A settings folder that cannot be used at all (here a file stands where it should be) is said to be
// so, with the folder and the cause: no save was interrupted. The session saves nothing.
TEST(Startup, ASettingsFolderThatCannotBeUsedIsNamedWithItsCause) {
    Installations in;
    in.Put(in.dir.Join("config/file"), ByteBuffer("x"));
    SetProgramFolderForTests(in.dir.Join("config/file/zeltrac"));
    SettingsFileNotice().clear();
    in.Start();
    EXPECT_TRUE(SettingsSaveRefused());
    const Text notice = std::exchange(SettingsFileNotice(), Text());
    EXPECT_TRUE(notice.starts_with(u"无法使用保存设置的文件夹（路径中有一级不是文件夹）：\r\n" +
                                   ShownName(in.dir.Join("config/file/zeltrac"))))
        << ToUtf8(notice);
    EXPECT_EQ(notice.find(u"中断"), Text::npos) << ToUtf8(notice);
}

// A second instance started on the same settings is told so at its first activation, with what it
// means, and the instances there before are told when it starts; an instance that ended leaves no
// such mark.
TEST(Startup, ASecondInstanceOnTheSameSettingsIsTold) {
    Installations in;
    in.Put(in.program + u"/软件配置.ini", Settings(u"[主界面]\r\n标记=一\r\n"));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t first = ::fork();
    if (first == 0) {
        FolderUse use(in.program, FolderUseKind::Settings);  // as the first instance's start-up marks it
        if (::write(ready[1], "r", 1) != 1) ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    SettingsFileNotice().clear();
    EXPECT_EQ(in.Start(), u"一");
    EXPECT_NE(SettingsFileNotice().find(u"另一个窗口也在使用同一份设置"), Text::npos) << ToUtf8(SettingsFileNotice());
    // The window there first knew at its start; a third that starts now is told to both, once.
    EXPECT_EQ(NewWindowsOnSettingsNotice(), Text());
    const pid_t third = ::fork();
    if (third == 0) {
        FolderUse use(in.program, FolderUseKind::Settings);  // as its start-up marks it
        FolderInstanceMark mark(in.program, FolderUseKind::Settings);
        if (::write(ready[1], "r", 1) != 1) ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    const Text told = NewWindowsOnSettingsNotice();
    EXPECT_NE(told.find(u"进程 " + IntToText(int64_t(third)) + u"）刚刚打开了同一份设置"), Text::npos) << ToUtf8(told);
    EXPECT_EQ(told.find(IntToText(int64_t(first))), Text::npos) << ToUtf8(told);
    EXPECT_EQ(NewWindowsOnSettingsNotice(), Text());
    for (const pid_t pid : {first, third}) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    ::close(ready[0]);
    ::close(ready[1]);

    Installations again;
    again.Put(again.program + u"/软件配置.ini", Settings(u"[主界面]\r\n标记=二\r\n"));
    SettingsFileNotice().clear();
    EXPECT_EQ(again.Start(), u"二");
    EXPECT_TRUE(SettingsFileNotice().empty()) << ToUtf8(SettingsFileNotice());
    // A window that started alone is told of one that starts after it.
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t later = ::fork();
    if (later == 0) {
        FolderUse use(again.program, FolderUseKind::Settings);
        FolderInstanceMark mark(again.program, FolderUseKind::Settings);
        if (::write(ready[1], "r", 1) != 1) ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    const Text toldAlone = NewWindowsOnSettingsNotice();
    EXPECT_NE(toldAlone.find(u"进程 " + IntToText(int64_t(later)) + u"）刚刚打开了同一份设置"), Text::npos) << ToUtf8(toldAlone);
    EXPECT_EQ(NewWindowsOnSettingsNotice(), Text());
    ::kill(later, SIGKILL);
    ::waitpid(later, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
}

// The settings file records its long texts. At start-up a long text that is not what the record says
// (cut, emptied, of another save, a pipe, a link, missing, or one the record does not name) is not
// used: the entry reads the empty text, the file is renamed beside itself byte for byte, the notice
// names the entry, and the rest of the group loads. The next save records the session's texts again.
TEST(Startup, ALongTextThatIsNotTheRecordedOneIsSetAsideAndNamed) {
    const ByteBuffer other = TextToUtf16LeBytes(u"条目9的词");  // as long as the saved one
    const struct {
        const char* what;
        std::function<void(const std::string& file)> damage;
        const char* why;
        bool present;
    } cases[] = {
        {"cut", [](const std::string& f) { std::filesystem::resize_file(f, 4); }, "被截短", true},
        {"emptied", [](const std::string& f) { std::filesystem::resize_file(f, 0); }, "被截短", true},
        {"of another save",
         [&](const std::string& f) { std::ofstream(f, std::ios::binary | std::ios::trunc) << other; },
         "另一次保存", true},
        {"a pipe", [](const std::string& f) { std::filesystem::remove(f), ::mkfifo(f.c_str(), 0600); }, "命名管道", true},
        {"a link within the folder",
         [](const std::string& f) {
             // (to a name that is no side file: one would be set aside as named by no record)
             const std::filesystem::path target = std::filesystem::path(f).parent_path() / "链接目标";
             std::filesystem::rename(f, target);
             std::filesystem::create_symlink(target, f);
         },
         "链接", true},
        {"missing", [](const std::string& f) { std::filesystem::remove(f); }, "不见了", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Installations in;
        ASSERT_TRUE(CreateFolders(in.program));
        in.Start();
        rg_VarnixPeiZhiLei& config = GlobalConfiguration();
        config.currentSection = u"功能组";
        config.WriteInt(u"功能数", 2);
        config.WriteInt(u"0_索引", 0);
        config.WriteInt(u"1_索引", 0);
        ASSERT_TRUE(config.WriteLongText(u"0_欲替换", u"条目1的词"));
        ASSERT_TRUE(config.WriteLongText(u"1_欲替换", u"条目2的词"));
        ASSERT_TRUE(config.SaveToFile());
        const std::string side = ToUtf8(in.program + u"/ini/[功能组]1_欲替换");
        c.damage(side);
        const ByteBuffer damaged = in.Read(in.program + u"/ini/[功能组]1_欲替换");
        // A file the record does not name, where an entry's list would be.
        in.Put(in.program + u"/ini/[功能组]0_替换成", TextToUtf16LeBytes(u"换3"));

        SettingsFileNotice().clear();
        Text first, second, extra;
        in.Start([&] {
            rg_VarnixPeiZhiLei& loaded = GlobalConfiguration();
            loaded.currentSection = u"功能组";
            first = loaded.ReadLongText(u"0_欲替换", u"<默认>");
            second = loaded.ReadLongText(u"1_欲替换", u"<默认>");
            extra = loaded.ReadLongText(u"0_替换成", u"<默认>");
        });
        EXPECT_EQ(first, u"条目1的词");
        EXPECT_EQ(second, u"");  // not even the default, which may be another entry's list
        EXPECT_EQ(extra, u"");
        const Text notice = std::exchange(SettingsFileNotice(), Text());
        EXPECT_NE(notice.find(u"第 2 个功能的“欲替换”"), Text::npos) << ToUtf8(notice);
        EXPECT_NE(notice.find(ToText(c.why)), Text::npos) << ToUtf8(notice);
        EXPECT_NE(notice.find(u"记录中没有它"), Text::npos) << ToUtf8(notice);
        const std::string aside = ToUtf8(in.program + u"/ini/未能使用.[功能组]1_欲替换");
        EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(aside)), c.present);
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(side)));
        if (c.present && std::string(c.what) != "a pipe") {
            EXPECT_EQ(in.Read(ToText(aside)), damaged);
        }
        if (std::string(c.what) == "a pipe") {
            EXPECT_TRUE(std::filesystem::is_fifo(aside));
        }

        // The session's texts are recorded by its save, and the next start uses them without a word.
        rg_VarnixPeiZhiLei& config2 = GlobalConfiguration();
        config2.currentSection = u"功能组";
        ASSERT_TRUE(config2.WriteLongText(u"1_欲替换", u"新的词"));
        ASSERT_TRUE(config2.WriteLongText(u"0_替换成", u"新换"));
        ASSERT_TRUE(config2.SaveToFile());
        in.Start([&] {
            rg_VarnixPeiZhiLei& loaded = GlobalConfiguration();
            loaded.currentSection = u"功能组";
            second = loaded.ReadLongText(u"1_欲替换", u"<默认>");
            extra = loaded.ReadLongText(u"0_替换成", u"<默认>");
        });
        EXPECT_EQ(second, u"新的词");
        EXPECT_EQ(extra, u"新换");
        EXPECT_TRUE(SettingsFileNotice().empty()) << ToUtf8(SettingsFileNotice());
    }
}

// A settings file of an earlier version records no long texts: they load as they always did, and
// the first save records them, also those this session never read.
TEST(Startup, AnEarlierSettingsFileLoadsAsBeforeAndItsSaveRecordsEveryLongText) {
    Installations in;
    const Text settings = in.program + u"/软件配置.ini";
    in.Put(settings, Settings(u"[功能组]\r\n功能数=1\r\n0_索引=0\r\n[主界面]\r\n标记=旧\r\n"));
    in.Put(in.program + u"/ini/[功能组]0_欲替换", TextToUtf16LeBytes(u"旧"));
    in.Put(in.program + u"/ini/[工具]未读", TextToUtf16LeBytes(u"没有读过"));
    SettingsFileNotice().clear();
    Text seen;
    in.Start([&] {
        GlobalConfiguration().currentSection = u"功能组";
        seen = GlobalConfiguration().ReadLongText(u"0_欲替换");
    });
    EXPECT_EQ(seen, u"旧");
    EXPECT_TRUE(SettingsFileNotice().empty()) << ToUtf8(SettingsFileNotice());
    ASSERT_TRUE(GlobalConfiguration().SaveToFile());
    in.Start([&] {
        GlobalConfiguration().currentSection = u"工具";
        seen = GlobalConfiguration().ReadLongText(u"未读");
    });
    EXPECT_TRUE(GlobalConfiguration().HasSideFileRecord());
    EXPECT_EQ(seen, u"没有读过");
    EXPECT_TRUE(SettingsFileNotice().empty()) << ToUtf8(SettingsFileNotice());
}

// The user's settings file kept as a link among dotfiles: every save writes the file it leads to and
// leaves the link as it was (its own relative text too); the long texts stay beside the link, and the
// next start reads the saved settings without a word.
TEST(Startup, ALinkedSettingsFileStaysALink) {
    Installations in;
    const Text settings = in.program + u"/软件配置.ini";
    const Text kept = in.dir.Join("dotfiles/软件配置.ini");
    in.Put(kept, Settings(u"[主界面]\r\n标记=旧\r\n"));
    ASSERT_TRUE(CreateFolders(in.program));
    std::filesystem::create_symlink("../../dotfiles/软件配置.ini", ToUtf8(settings));
    EXPECT_EQ(in.Start(), u"旧");
    for (const bool together : {true, false}) {
        SCOPED_TRACE(together ? "saved with its long texts" : "saved alone");
        rg_VarnixPeiZhiLei& config = GlobalConfiguration();
        const Text mark = together ? u"新" : u"再新";
        config.currentSection = u"主界面";
        config.WriteText(u"标记", mark);
        if (together) {
            SafeWriteBatch files(SafeWriteBatch::Placement::Together, config.filePath);
            ASSERT_TRUE(config.WriteLongText(u"原文", u"长文本", &files));
            Text path;
            ASSERT_TRUE(config.SaveToFile(path, files));
            ASSERT_TRUE(files.Commit());
        } else {
            ASSERT_TRUE(config.SaveToFile());
        }
        EXPECT_TRUE(std::filesystem::is_symlink(ToUtf8(settings)));
        EXPECT_EQ(std::filesystem::read_symlink(ToUtf8(settings)).string(), "../../dotfiles/软件配置.ini");
        rg_VarnixNeiCunPeiZhiJiLei onDisk;
        onDisk.LoadFromFile(kept);
        EXPECT_EQ(onDisk.GetValue(u"主界面", u"标记", u""), mark);
        EXPECT_TRUE(PathExists(in.program + u"/ini/[主界面]原文"));
        EXPECT_FALSE(PathExists(in.dir.Join("dotfiles/ini")));
        SettingsFileNotice().clear();
        Text text;
        EXPECT_EQ(in.Start([&] {
            GlobalConfiguration().currentSection = u"主界面";
            text = GlobalConfiguration().ReadLongText(u"原文");
        }), mark);
        EXPECT_EQ(text, u"长文本");
        EXPECT_TRUE(SettingsFileNotice().empty()) << ToUtf8(SettingsFileNotice());
    }
}

// A settings file kept as a link is checked as the file it leads to. An empty or cut one is set
// aside as that file (its bytes beside the link, where its long texts are), the link stays, and the
// session's save makes the new file it leads to; so does the first save through a link whose file
// is missing.
TEST(Startup, ALinkedSettingsFileIsCheckedAndSetAsideAsTheFileItLeadsTo) {
    const struct {
        const char* what;
        bool exists;
        ByteBuffer bytes;
    } cases[] = {
        {"empty beside its long texts", true, ByteBuffer()},
        {"cut", true, Settings(Text(kIniHeadLine) + u"\r\n[主界面]\r\n标记=旧\r\n")},
        {"missing", false, ByteBuffer()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Installations in;
        const Text settings = in.program + u"/软件配置.ini";
        const Text kept = in.dir.Join("dotfiles/软件配置.ini");
        ASSERT_TRUE(CreateFolders(in.dir.Join("dotfiles")));
        ASSERT_TRUE(CreateFolders(in.program));
        if (c.exists) {
            in.Put(kept, c.bytes);
            in.Put(in.program + u"/ini/[功能组]0_欲替换", TextToUtf16LeBytes(u"旧的长文本"));
        }
        std::filesystem::create_symlink("../../dotfiles/软件配置.ini", ToUtf8(settings));
        SettingsFileNotice().clear();

        EXPECT_EQ(in.Start(), u"<empty>");
        const Text notice = std::exchange(SettingsFileNotice(), Text());
        const Text aside = in.program + u"/软件配置.未能读出.ini";
        if (c.exists) {
            EXPECT_NE(notice.find(kept + u"\r\n"), Text::npos) << ToUtf8(notice);
            EXPECT_NE(notice.find(aside), Text::npos) << ToUtf8(notice);
            EXPECT_NE(notice.find(u"链接保持不变"), Text::npos) << ToUtf8(notice);
            EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(ToUtf8(aside))));
            EXPECT_EQ(in.Read(aside), c.bytes);
            rg_VarnixPeiZhiLei asideConfig;  // still reads with its own long text
            asideConfig.LoadFromFile(aside);
            asideConfig.currentSection = u"功能组";
            EXPECT_EQ(asideConfig.ReadLongText(u"0_欲替换"), u"旧的长文本");
        } else {
            EXPECT_TRUE(notice.empty()) << ToUtf8(notice);
            EXPECT_FALSE(PathExists(aside));
        }

        rg_VarnixPeiZhiLei& config = GlobalConfiguration();
        config.SetValue(u"主界面", u"标记", u"新");
        config.SetValue(u"功能组", u"功能数", u"0");  // as the window saves an empty group
        {
            SafeWriteBatch files(SafeWriteBatch::Placement::Together, config.filePath);
            Text path;
            ASSERT_TRUE(config.SaveToFile(path, files));
            ASSERT_TRUE(files.Commit());
        }
        EXPECT_TRUE(std::filesystem::is_symlink(ToUtf8(settings)));
        EXPECT_EQ(std::filesystem::read_symlink(ToUtf8(settings)).string(), "../../dotfiles/软件配置.ini");
        rg_VarnixNeiCunPeiZhiJiLei onDisk;
        onDisk.LoadFromFile(kept);
        EXPECT_EQ(onDisk.GetValue(u"主界面", u"标记", u""), u"新");
        EXPECT_EQ(in.Start(), u"新");
        EXPECT_TRUE(SettingsFileNotice().empty()) << ToUtf8(SettingsFileNotice());
        SettingsFileNotice().clear();
    }
}

// A save that does not complete leaves the settings as the last whole save left them. A long text
// handed over in pieces to a save with the settings file is written beside its side file and put in
// place only with it; and every save records its long texts, none included, so that one left by an
// unfinished save of an earlier version is never taken.
TEST(Startup, ASaveThatDoesNotCompleteLeavesTheLastWholeSave) {
    const auto pieces = [](const Text& text) {
        Utf16LePieces p;
        p.empty = text.empty();
        p.each = [text](const std::function<bool(std::string_view)>& take) {
            take(std::string_view(reinterpret_cast<const char*>(text.data()), text.size() * 2));
        };
        return p;
    };
    for (const bool lastSaveHadText : {true, false}) {
        SCOPED_TRACE(lastSaveHadText ? "the last save had a long text" : "the last save had none");
        Installations in;
        ASSERT_TRUE(CreateFolders(in.program + u"/ini"));
        in.Start();
        const Text side = in.program + u"/ini/[主界面]原文";
        const auto save = [&](const Text* text) {
            rg_VarnixPeiZhiLei& config = GlobalConfiguration();
            config.currentSection = u"主界面";
            SafeWriteBatch files(SafeWriteBatch::Placement::Together, config.filePath);
            if (text) {
                EXPECT_TRUE(config.WriteLongText(u"原文", pieces(*text), &files, true, true));
            }
            Text path;
            FileResult saved = config.SaveToFile(path, files);
            return saved ? files.Commit() : saved;
        };
        const Text last = u"上次保存的原文";
        ASSERT_TRUE(save(lastSaveHadText ? &last : nullptr));
        {
            const Text folder = in.program;
            ScopedFileErrorForTests readOnly([&](FileAccess access, const Text& path) {
                return access == FileAccess::Write && GetFolderPart(path) == folder ? EACCES : 0;
            });
            const Text declined = u"没有保存的原文";
            EXPECT_FALSE(save(&declined));
        }
        EXPECT_EQ(in.Read(side), lastSaveHadText ? TextToUtf16LeBytes(last) : ByteBuffer());
        for (const auto& e : std::filesystem::directory_iterator(ToUtf8(in.program + u"/ini")))
            EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
        // What an earlier version's unfinished save left beside a file of no long texts.
        if (!lastSaveHadText) in.Put(side, TextToUtf16LeBytes(u"早先版本没有保存完的原文"));

        SettingsFileNotice().clear();
        Text text;
        in.Start([&] {
            GlobalConfiguration().currentSection = u"主界面";
            text = GlobalConfiguration().ReadLongText(u"原文");
        });
        EXPECT_EQ(text, lastSaveHadText ? last : Text());
        const Text notice = std::exchange(SettingsFileNotice(), Text());
        EXPECT_EQ(notice.find(u"记录中没有它") != Text::npos, !lastSaveHadText) << ToUtf8(notice);
    }
}

namespace {
// A together-save of the settings as the windows make one: the function group's lists rewritten whole
// (so that the lists of entries gone are removed once it is in place), the other texts as given.
FileResult SaveWithLists(const std::vector<std::pair<Text, Text>>& lists, const std::vector<std::pair<Text, Text>>& others = {}) {
    rg_VarnixPeiZhiLei& config = GlobalConfiguration();
    SafeWriteBatch files(SafeWriteBatch::Placement::Together, config.filePath);
    config.DeleteValue(u"功能组", Text());
    config.RewriteSideFilesOf(u"功能组");
    config.currentSection = u"功能组";
    config.WriteInt(u"功能数", int32_t(lists.size()));
    for (const auto& [key, text] : lists) {
        config.WriteInt(key.substr(0, key.find(u'_')) + u"_索引", 0);  // "n_…": entry n's list
        if (FileResult r = config.WriteLongText(key, text, &files); !r) return r;
    }
    for (const auto& [key, text] : others) {
        config.currentSection = key.substr(0, key.find(u'|'));
        if (FileResult r = config.WriteLongText(key.substr(key.find(u'|') + 1), text, &files); !r) return r;
    }
    Text path;
    FileResult saved = config.SaveToFile(path, files);
    return saved ? files.Commit() : saved;
}

// Every file directly in the folder, by name, with its bytes (links by their text).
std::map<std::string, ByteBuffer> FilesIn(const Text& folder) {
    std::map<std::string, ByteBuffer> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(ToUtf8(folder), ec)) {
        ByteBuffer bytes;
        if (e.is_symlink())
            bytes = std::filesystem::read_symlink(e.path()).string();
        else
            (void)ReadWholeFile(ToText(e.path().string()), bytes);
        files[e.path().filename().string()] = bytes;
    }
    return files;
}
}  // namespace

// A settings file that is gone (deleted, or a link to a file that is not there) while "ini" holds its
// long texts: they go aside together under one prefix, are named at start, and no save of the session
// removes or replaces them; the next start says nothing more.
TEST(Startup, TheLongTextsOfAMissingSettingsFileAreSetAsideAndKept) {
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "a link to a missing file" : "deleted");
        Installations in;
        const Text settings = in.program + u"/软件配置.ini";
        ASSERT_TRUE(CreateFolders(in.program));
        in.Start();
        ASSERT_TRUE(SaveWithLists({{u"0_欲替换", u"甲的列表"}, {u"1_欲替换", u"乙的列表"}},
                                  {{u"主界面|原文", u"上次的原文"}}));
        const std::map<std::string, ByteBuffer> before = FilesIn(in.program + u"/ini");
        ASSERT_EQ(before.size(), 3u);
        ASSERT_TRUE(RemoveFile(settings));
        const Text target = in.dir.Join("dotfiles/软件配置.ini");
        if (linked) {
            ASSERT_TRUE(CreateFolders(GetFolderPart(target)));
            std::filesystem::create_symlink(ToUtf8(target), ToUtf8(settings));
        }

        SettingsFileNotice().clear();
        Text list;
        in.Start([&] {
            GlobalConfiguration().currentSection = u"功能组";
            list = GlobalConfiguration().ReadLongText(u"0_欲替换", u"<默认>");
        });
        EXPECT_EQ(list, u"<默认>") << "a list without its group is not used";
        const Text notice = std::exchange(SettingsFileNotice(), Text());
        EXPECT_NE(notice.find(u"设置文件不见了"), Text::npos) << ToUtf8(notice);
        EXPECT_NE(notice.find(u"软件配置.缺失"), Text::npos) << ToUtf8(notice);
        EXPECT_EQ(notice.find(u"链接") != Text::npos, linked) << ToUtf8(notice);
        std::map<std::string, ByteBuffer> aside;
        for (const auto& [name, bytes] : before) aside[ToUtf8(u"软件配置.缺失") + name] = bytes;
        EXPECT_EQ(FilesIn(in.program + u"/ini"), aside);

        // The session's save, which rewrites the group's lists, keeps them.
        ASSERT_TRUE(SaveWithLists({{u"0_欲替换", u"本次的列表"}}));
        std::map<std::string, ByteBuffer> now = FilesIn(in.program + u"/ini");
        for (const auto& [name, bytes] : aside) EXPECT_EQ(now[name], bytes) << name;
        EXPECT_EQ(std::filesystem::is_symlink(ToUtf8(settings)), linked);
        if (linked) {
            EXPECT_TRUE(FileExists(target));
        }
        in.Start();
        EXPECT_TRUE(SettingsFileNotice().empty()) << ToUtf8(SettingsFileNotice());
    }
}

// A settings file that is a link into a folder that is missing (a disk not mounted yet), or to a
// folder: the session starts on defaults, says where the link leads, and writes nothing: the link
// stays a link and the long texts stay as they are, so that the file comes back whole once it is there.
TEST(Startup, ASettingsLinkThatLeadsNowhereStaysAndNothingIsWrittenOverIt) {
    for (const bool toAFolder : {false, true}) {
        SCOPED_TRACE(toAFolder ? "a link to a folder" : "a link into a missing folder");
        Installations in;
        const Text settings = in.program + u"/软件配置.ini";
        ASSERT_TRUE(CreateFolders(in.program));
        in.Start();
        rg_VarnixPeiZhiLei& config = GlobalConfiguration();
        config.SetValue(u"主界面", u"标记", u"盘上的");
        ASSERT_TRUE(SaveWithLists({{u"0_欲替换", u"甲的列表"}}));
        const Text disk = in.dir.Join("disk");
        ASSERT_TRUE(CreateFolders(disk));
        ASSERT_TRUE(MoveFileNoReplace(settings, disk + u"/软件配置.ini"));
        const std::string leadsTo = toAFolder ? ToUtf8(disk) : ToUtf8(in.dir.Join("unmounted/软件配置.ini"));
        std::filesystem::create_symlink(leadsTo, ToUtf8(settings));
        const std::map<std::string, ByteBuffer> lists = FilesIn(in.program + u"/ini");

        SettingsFileNotice().clear();
        EXPECT_EQ(in.Start(), u"<empty>");
        EXPECT_TRUE(SettingsSaveRefused());
        const Text notice = std::exchange(SettingsFileNotice(), Text());
        EXPECT_NE(notice.find(ToText(leadsTo)), Text::npos) << ToUtf8(notice);
        EXPECT_NE(notice.find(toAFolder ? u"不是普通文件" : u"不存在"), Text::npos) << ToUtf8(notice);
        EXPECT_NE(notice.find(u"不会保存"), Text::npos) << ToUtf8(notice);
        const FileResult saved = SaveWithLists({{u"0_欲替换", u"本次的列表"}});
        EXPECT_FALSE(saved);
        ASSERT_TRUE(std::filesystem::is_symlink(ToUtf8(settings)));
        EXPECT_EQ(std::filesystem::read_symlink(ToUtf8(settings)).string(), leadsTo);
        EXPECT_EQ(FilesIn(in.program + u"/ini"), lists);
        EXPECT_FALSE(PathExists(in.dir.Join("unmounted")));

        // Where the link leads a file again, the next start has everything back.
        if (!toAFolder) {
            ASSERT_TRUE(CreateFolders(in.dir.Join("unmounted")));
            ASSERT_TRUE(MoveFileNoReplace(disk + u"/软件配置.ini", in.dir.Join("unmounted/软件配置.ini")));
            Text list;
            EXPECT_EQ(in.Start([&] {
                GlobalConfiguration().currentSection = u"功能组";
                list = GlobalConfiguration().ReadLongText(u"0_欲替换");
            }), u"盘上的");
            EXPECT_EQ(list, u"甲的列表");
            EXPECT_TRUE(SettingsFileNotice().empty()) << ToUtf8(SettingsFileNotice());
        }
    }
}

// A settings file its owner made read-only (0444), directly or behind a link, is not replaced: the
// save is refused, saying how to allow it, and goes through once the file may be written.
TEST(Startup, AReadOnlySettingsFileIsNotReplaced) {
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "behind a link" : "the file itself");
        Installations in;
        const Text settings = in.program + u"/软件配置.ini";
        const Text file = linked ? in.dir.Join("dotfiles/软件配置.ini") : settings;
        ASSERT_TRUE(CreateFolders(in.program));
        in.Put(file, Settings(u"[主界面]\r\n标记=旧\r\n"));
        if (linked) std::filesystem::create_symlink(ToUtf8(file), ToUtf8(settings));
        ASSERT_EQ(::chmod(ToUtf8(file).c_str(), 0444), 0);
        const ByteBuffer kept = in.Read(file);
        EXPECT_EQ(in.Start(), u"旧");
        GlobalConfiguration().SetValue(u"主界面", u"标记", u"新");
        for (const bool together : {true, false}) {
            const FileResult refused = together ? SaveWithLists({}) : GlobalConfiguration().SaveToFile();
            EXPECT_FALSE(refused);
            EXPECT_NE(refused.message.find(u"只读"), Text::npos) << ToUtf8(refused.message);
            EXPECT_NE(refused.message.find(u"chmod u+w '" + file + u"'"), Text::npos) << ToUtf8(refused.message);
            EXPECT_EQ(in.Read(file), kept);
            EXPECT_EQ(std::filesystem::is_symlink(ToUtf8(settings)), linked);
        }
        ASSERT_EQ(::chmod(ToUtf8(file).c_str(), 0644), 0);
        ASSERT_TRUE(SaveWithLists({}));
        EXPECT_EQ(std::filesystem::is_symlink(ToUtf8(settings)), linked);
        rg_VarnixNeiCunPeiZhiJiLei onDisk;
        onDisk.LoadFromFile(file);
        EXPECT_EQ(onDisk.GetValue(u"主界面", u"标记", u""), u"新");
    }
}

// Long texts that the window does not read at start (a tool window's, a list past the group's last
// entry) are checked against the record all the same: one the record does not name, one of other
// content (of the same size), and one the record names that is gone are named at start, and those
// there are set aside; no save of the session removes them.
TEST(Startup, EveryLongTextThatIsNotTheRecordedOneIsNamedAtStart) {
    Installations in;
    ASSERT_TRUE(CreateFolders(in.program));
    in.Start();
    ASSERT_TRUE(SaveWithLists({{u"0_欲替换", u"甲的列表"}},
                              {{u"关键词组合|关键词组1", u"词一"}, {u"关键词组合|关键词组2", u"词二"}}));
    const Text ini = in.program + u"/ini/";
    in.Put(ini + u"[功能组]5_欲替换", TextToUtf16LeBytes(u"别人放的"));
    in.Put(ini + u"[关键词组合]关键词组1", TextToUtf16LeBytes(u"词三"));  // as long as the saved one
    ASSERT_TRUE(RemoveFile(ini + u"[关键词组合]关键词组2"));

    SettingsFileNotice().clear();
    Text list;
    in.Start([&] {
        GlobalConfiguration().currentSection = u"功能组";
        list = GlobalConfiguration().ReadLongText(u"0_欲替换");
    });
    EXPECT_EQ(list, u"甲的列表");
    const Text notice = std::exchange(SettingsFileNotice(), Text());
    for (const char16_t* named : {u"[功能组]5_欲替换）：记录中没有它", u"[关键词组合]关键词组1：内容与记录不符",
                                  u"[关键词组合]关键词组2：文件不见了"})
        EXPECT_NE(notice.find(named), Text::npos) << ToUtf8(named) << "\n" << ToUtf8(notice);
    EXPECT_EQ(notice.find(u"[功能组]0_"), Text::npos) << ToUtf8(notice);
    ASSERT_TRUE(SaveWithLists({}));
    EXPECT_EQ(in.Read(ini + u"未能使用.[功能组]5_欲替换"), TextToUtf16LeBytes(u"别人放的"));
    EXPECT_EQ(in.Read(ini + u"未能使用.[关键词组合]关键词组1"), TextToUtf16LeBytes(u"词三"));
    in.Start();
    EXPECT_TRUE(SettingsFileNotice().empty()) << ToUtf8(SettingsFileNotice());
}

// A save that drops entries removes their lists only while each holds what the program wrote there;
// one changed by another hand meanwhile stays, and the next start sets it aside and names it.
TEST(Startup, ASaveRemovesOnlyTheListsItCanShowItWrote) {
    Installations in;
    ASSERT_TRUE(CreateFolders(in.program));
    in.Start();
    ASSERT_TRUE(SaveWithLists({{u"0_欲替换", u"甲"}, {u"1_欲替换", u"乙"}, {u"2_欲替换", u"丙"}}));
    const Text ini = in.program + u"/ini/";
    in.Put(ini + u"[功能组]2_欲替换", TextToUtf16LeBytes(u"别人改的"));
    ASSERT_TRUE(SaveWithLists({{u"0_欲替换", u"甲"}}));
    EXPECT_FALSE(PathExists(ini + u"[功能组]1_欲替换"));
    EXPECT_EQ(in.Read(ini + u"[功能组]2_欲替换"), TextToUtf16LeBytes(u"别人改的"));
    SettingsFileNotice().clear();
    in.Start();
    const Text notice = std::exchange(SettingsFileNotice(), Text());
    EXPECT_NE(notice.find(u"[功能组]2_欲替换）：记录中没有它"), Text::npos) << ToUtf8(notice);
    EXPECT_EQ(in.Read(ini + u"未能使用.[功能组]2_欲替换"), TextToUtf16LeBytes(u"别人改的"));
    for (const auto& e : std::filesystem::directory_iterator(ToUtf8(ini)))
        EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
}

// Whatever another hand puts in "ini" between two sessions (a list past the group's end, a list or a
// text of other content, the settings file deleted) is never lost: at every step every content it
// wrote is still the content of some file there, set aside or not, while the sessions save groups of
// random sizes that drop lists. Random steps against that plain model.
TEST(Startup, NothingAnotherHandPutsInTheSettingsFolderIsLost) {
    std::mt19937 random(20250416);
    const int rounds = RoundsUnderSanitizers(12);
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        Installations in;
        ASSERT_TRUE(CreateFolders(in.program + u"/ini"));
        in.Start();
        std::vector<ByteBuffer> theirs;
        int written = 0;
        for (int step = 0; step < 25; ++step) {
            SCOPED_TRACE(testing::Message() << "step " << step);
            if (random() % 2 == 0) {
                std::vector<std::pair<Text, Text>> lists;
                for (uint32_t i = 0, n = random() % 5; i < n; ++i)
                    lists.emplace_back(IntToText(int64_t(i)) + u"_欲替换", u"列表" + IntToText(++written));
                ASSERT_TRUE(SaveWithLists(lists, {{u"关键词组合|关键词组1", u"词" + IntToText(++written)}}));
            } else {
                const uint32_t what = random() % 4;
                if (what == 3) {
                    (void)RemoveFile(in.program + u"/软件配置.ini");
                } else {
                    const Text name = what == 0   ? u"[关键词组合]关键词组1"
                                      : what == 1 ? u"[功能组]" + IntToText(int64_t(random() % 6)) + u"_欲替换"
                                                  : u"[主界面]原文";
                    theirs.push_back(TextToUtf16LeBytes(u"别人的" + IntToText(++written)));
                    in.Put(in.program + u"/ini/" + name, theirs.back());
                }
                SettingsFileNotice().clear();
                in.Start([&] {
                    GlobalConfiguration().currentSection = u"功能组";
                    for (int i = 0; i < 4; ++i) (void)GlobalConfiguration().ReadLongText(IntToText(i) + u"_欲替换");
                });
            }
            std::set<ByteBuffer> present;
            for (const auto& [name, bytes] : FilesIn(in.program + u"/ini")) present.insert(bytes);
            for (const ByteBuffer& bytes : theirs)
                ASSERT_TRUE(present.count(bytes)) << Utf16LeBytesToText(bytes).size() << " " << ToUtf8(Utf16LeBytesToText(bytes));
        }
    }
}
