#include "engine/Config.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "base/core/Files.h"
#include "base/core/PathHelpers.h"
#include "base/core/Utf16Bytes.h"
#include "support/TempFolder.h"

namespace {
ByteBuffer ReadBytes(const Text& path) {
    ByteBuffer b;
    (void)ReadWholeFile(path, b);
    return b;
}
ino_t InodeOf(const Text& path) {
    struct stat st {};
    ::stat(ToUtf8(path).c_str(), &st);
    return st.st_ino;
}
}  // namespace

TEST(Config, TypedValuesRoundTripThroughTheFile) {
    TempFolder dir;
    const Text path = dir.Join("软件配置.ini");
    {
        rg_VarnixPeiZhiLei config;
        config.LoadFromFile(path);
        config.currentSection = u"主界面";
        config.WriteText(u"文本", u"一\r\n二\n三\x1E四\r五");
        config.WriteText(u"空", u"");
        config.WriteInt(u"最小", INT_MIN);
        config.WriteInt(u"最大", INT_MAX);
        config.WriteInt64(u"长最小", INT64_MIN);
        config.WriteInt64(u"长最大", INT64_MAX);
        config.WriteBool(u"真", true);
        config.WriteBool(u"假", false);
        ASSERT_TRUE(config.SaveToFile());
    }
    Text stored = Utf16LeBytesToText(ReadBytes(path));
    EXPECT_NE(stored.find(u"文本=一\x1E二\x1F\x1D三\x1F\x1E四\x1F\x1C五\r\n"), Text::npos);
    EXPECT_NE(stored.find(u"长最小=-9223372036854775808\r\n"), Text::npos);
    EXPECT_NE(stored.find(u"真=真\r\n"), Text::npos);
    EXPECT_NE(stored.find(u"假=假\r\n"), Text::npos);

    rg_VarnixPeiZhiLei config;
    config.LoadFromFile(path);
    config.currentSection = u"主界面";
    EXPECT_EQ(config.ReadText(u"文本"), u"一\r\n二\n三\x1E四\r五");  // each character as it was written
    EXPECT_EQ(config.ReadText(u"空", u"默认"), u"");
    EXPECT_EQ(config.ReadInt(u"最小"), INT_MIN);
    EXPECT_EQ(config.ReadInt(u"最大"), INT_MAX);
    EXPECT_EQ(config.ReadInt64(u"长最小"), INT64_MIN);
    EXPECT_EQ(config.ReadInt64(u"长最大"), INT64_MAX);
    EXPECT_TRUE(config.ReadBool(u"真"));
    EXPECT_FALSE(config.ReadBool(u"假", true));
}

TEST(Config, ReadsLooseValues) {
    rg_VarnixPeiZhiLei config;
    config.currentSection = u"s";
    struct Case {
        const char16_t* stored;
        int32_t asInt;
        int64_t asInt64;
        bool asBool;
    };
    const Case cases[] = {
        {u"12abc", 12, 12, false}, {u"abc", 0, 0, false},
        {u" -7", -7, -7, false},   {u"99999999999", INT_MAX, 99999999999, false},
        {u"真", 0, 0, true},       {u"1", 1, 1, false},
        {u"true", 0, 0, false},    {u"", 0, 0, false},
        // The 64-bit reading skips only code units up to U+0020 in front of the number.
        {u"\t\r\n 8", 8, 8, false},  {u"\u30007", 7, 0, false},
        {u"\u00A07", 7, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.stored));
        config.SetValue(u"s", u"k", c.stored);
        EXPECT_EQ(config.ReadInt(u"k", 5), c.asInt);
        EXPECT_EQ(config.ReadInt64(u"k"), c.asInt64);
        EXPECT_EQ(config.ReadBool(u"k", true), c.asBool);
    }
    EXPECT_EQ(config.ReadInt(u"missing", 5), 5);
    EXPECT_EQ(config.ReadInt64(u"missing"), 0);
    EXPECT_TRUE(config.ReadBool(u"missing", true));
    EXPECT_EQ(config.ReadText(u"missing",
                              u"a\x1E"
                              u"b"),
              u"a\r\nb");
    config.currentSection.clear();  // the section with the empty name
    config.WriteInt(u"k", 3);
    EXPECT_EQ(config.GetValue(u"", u"k", u""), u"3");
}

// A text the caller knows was edited is written without being compared, and what the side file held
// before is then not taken for its content: writing that back again writes it.
TEST(Config, AnEditedLongTextIsWrittenAndForgetsTheTextBefore) {
    TempFolder dir;
    rg_VarnixPeiZhiLei settings;
    settings.LoadFromFile(dir.Join("软件配置.ini"));
    settings.currentSection = u"主界面";
    const Text side = dir.Join("ini/[主界面]原文");
    ASSERT_TRUE(settings.WriteLongText(u"原文", u"甲"));
    ByteBuffer copy;
    ASSERT_TRUE(settings.WriteLongText(u"原文", Utf16LePiecesOf(u"乙", copy), nullptr, true));
    EXPECT_EQ(ReadBytes(side), TextToUtf16LeBytes(u"乙"));
    ASSERT_TRUE(settings.WriteLongText(u"原文", u"甲"));  // not the text last written any more
    EXPECT_EQ(ReadBytes(side), TextToUtf16LeBytes(u"甲"));
    const ino_t before = InodeOf(side);
    ASSERT_TRUE(settings.WriteLongText(u"原文", Utf16LePiecesOf(u"甲", copy), nullptr, true));
    EXPECT_NE(InodeOf(side), before);  // written without comparing
    EXPECT_EQ(ReadBytes(side), TextToUtf16LeBytes(u"甲"));

    // The settings file's record of it is of the text written: the next start reads it back rather
    // than setting it aside as a file that does not match.
    ASSERT_TRUE(settings.WriteLongText(u"原文", Utf16LePiecesOf(u"丙丁", copy), nullptr, true));
    ASSERT_TRUE(settings.SaveToFile());
    rg_VarnixPeiZhiLei next;
    next.LoadFromFile(dir.Join("软件配置.ini"));
    next.currentSection = u"主界面";
    EXPECT_EQ(next.ReadLongText(u"原文", u"-"), u"丙丁");
    EXPECT_TRUE(FileExists(side));
}

TEST(Config, LongTextSideFiles) {
    TempFolder dir;
    rg_VarnixPeiZhiLei settings, scheme;
    settings.LoadFromFile(dir.Join("软件配置.ini"));
    scheme.LoadFromFile(dir.Join("方案/新闻.ini"));
    settings.currentSection = u"主界面";
    scheme.currentSection = u"功能组";
    const Text source = u"第一行\r\n第二行\n";
    ASSERT_TRUE(settings.WriteLongText(u"原文", source));
    ASSERT_TRUE(scheme.WriteLongText(u"0_欲替换", u"甲|乙"));
    const Text settingsSide = dir.Join("ini/[主界面]原文");
    EXPECT_EQ(settings.LongTextPath(u"原文"), settingsSide);
    EXPECT_EQ(ReadBytes(settingsSide), TextToUtf16LeBytes(source));  // raw UTF-16LE, no mark
    EXPECT_TRUE(FileExists(dir.Join("方案/ini/新闻[功能组]0_欲替换")));
    EXPECT_EQ(settings.GetValue(u"主界面", u"原文", u"-"), u"-");  // never in the ini file

    // The same text again is not written; a changed one is.
    const ino_t first = InodeOf(settingsSide);
    EXPECT_TRUE(settings.WriteLongText(u"原文", source));
    EXPECT_EQ(InodeOf(settingsSide), first);
    EXPECT_TRUE(settings.WriteLongText(u"原文", source + u"x"));
    EXPECT_NE(InodeOf(settingsSide), first);

    // A fresh object reads it back, and writing it back unchanged writes nothing.
    rg_VarnixPeiZhiLei again;
    again.LoadFromFile(dir.Join("软件配置.ini"));
    again.currentSection = u"主界面";
    EXPECT_EQ(again.ReadLongText(u"原文", u"默认"), source + u"x");
    const ino_t second = InodeOf(settingsSide);
    EXPECT_TRUE(again.WriteLongText(u"原文", source + u"x"));
    EXPECT_EQ(InodeOf(settingsSide), second);

    // The empty text is written as an empty file whenever the side file is not one already.
    EXPECT_TRUE(again.WriteLongText(u"原文", u""));
    const ino_t emptied = InodeOf(settingsSide);
    EXPECT_NE(emptied, second);
    EXPECT_TRUE(again.WriteLongText(u"原文", u""));
    EXPECT_EQ(InodeOf(settingsSide), emptied);  // already empty: left alone
    EXPECT_EQ(again.ReadLongText(u"原文", u"默认"), u"");  // an existing empty file is the empty text
    ASSERT_TRUE(WriteBytesToFile(settingsSide, TextToUtf16LeBytes(u"别处写入")));  // changed outside
    EXPECT_TRUE(again.WriteLongText(u"原文", u""));
    EXPECT_EQ(again.ReadLongText(u"原文", u"默认"), u"");
    ASSERT_TRUE(RemoveFile(settingsSide));  // removed outside
    EXPECT_TRUE(again.WriteLongText(u"原文", u""));
    EXPECT_TRUE(FileExists(settingsSide));
    EXPECT_EQ(again.ReadLongText(u"原文", u"默认"), u"");

    // A missing side file gives the default, and writing the default back writes nothing.
    EXPECT_EQ(again.ReadLongText(u"词表", u"默认词"), u"默认词");
    EXPECT_TRUE(again.WriteLongText(u"词表", u"默认词"));
    EXPECT_FALSE(FileExists(again.LongTextPath(u"词表")));
}

// A long text handed over in pieces (as an editor hands out a large document) is gone through once
// per write, hashed as it is written: written when it changed, left alone when it did not, and
// known afterwards as the same text as its whole form. Into a batch it lands at the commit.
TEST(Config, LongTextInPiecesIsGoneThroughOnce) {
    TempFolder dir;
    rg_VarnixPeiZhiLei config;
    config.LoadFromFile(dir.Join("软件配置.ini"));
    config.currentSection = u"主界面";
    const Text parts[] = {u"第一段\r\n", u"", u"second 😀 part\r\n", u"末"};
    Text whole;
    for (const Text& part : parts) whole += part;
    size_t passes = 0;
    Utf16LePieces pieces;
    pieces.empty = false;
    pieces.each = [&](const std::function<bool(std::string_view)>& take) {
        ++passes;
        for (const Text& part : parts)
            if (!take(std::string_view(reinterpret_cast<const char*>(part.data()), part.size() * 2))) return;
    };
    const Text side = config.LongTextPath(u"原文");
    ASSERT_TRUE(config.WriteLongText(u"旧", u"x"));
    ASSERT_TRUE(config.WriteLongText(u"原文", u"旧的原文"));
    const ino_t old = InodeOf(side);
    ASSERT_TRUE(config.WriteLongText(u"原文", pieces));
    EXPECT_EQ(passes, 1u);
    EXPECT_EQ(ReadBytes(side), TextToUtf16LeBytes(whole));
    const ino_t written = InodeOf(side);
    EXPECT_NE(written, old);
    EXPECT_TRUE(config.WriteLongText(u"原文", pieces));  // unchanged: gone through, not written
    EXPECT_EQ(passes, 2u);
    EXPECT_EQ(InodeOf(side), written);
    EXPECT_TRUE(config.WriteLongText(u"原文", whole));  // the same text in its whole form
    EXPECT_EQ(InodeOf(side), written);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(ToUtf8(dir.Join("ini"))),
                            std::filesystem::directory_iterator()),
              2) << "nothing staged is left";

    SafeWriteBatch batch;
    EXPECT_TRUE(config.WriteLongText(u"另一个", pieces, &batch));
    EXPECT_FALSE(FileExists(config.LongTextPath(u"另一个")));
    ASSERT_TRUE(batch.Commit());
    EXPECT_EQ(ReadBytes(config.LongTextPath(u"另一个")), TextToUtf16LeBytes(whole));
    const ino_t placed = InodeOf(config.LongTextPath(u"另一个"));
    EXPECT_TRUE(config.WriteLongText(u"另一个", whole));  // known as placed
    EXPECT_EQ(InodeOf(config.LongTextPath(u"另一个")), placed);
    EXPECT_EQ(passes, 3u);
}

namespace {
// A second program that holds a side file mapped (shared) and writes into it on cue: 'w' writes the next
// change through the mapping (no msync: the page stays dirty), and each write is answered with 'w'.
struct MappingWriter {
    pid_t pid = -1;
    int commands[2] = {-1, -1}, answers[2] = {-1, -1};
    MappingWriter(const std::string& file, size_t size) {
        if (::pipe(commands) != 0 || ::pipe(answers) != 0) return;
        std::fflush(nullptr);
        pid = ::fork();
        if (pid != 0) {
            ::close(commands[0]);
            ::close(answers[1]);
            commands[0] = answers[1] = -1;
            return;
        }
        ::close(commands[1]);
        ::close(answers[0]);
        const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
        char* at = fd < 0 ? nullptr : static_cast<char*>(::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
        if (!at || at == MAP_FAILED) ::_exit(2);
        for (char c = 0, n = 0; ::read(commands[0], &c, 1) == 1 && c == 'w'; ++n) {
            // Another character of UTF-16 at the start: the size stays.
            at[0] = char(0x10 + n);
            at[1] = 0x4e;
            if (::write(answers[1], "w", 1) != 1) ::_exit(2);
        }
        ::_exit(0);
    }
    bool Write() {
        char c = 'w';
        return ::write(commands[1], &c, 1) == 1 && ::read(answers[0], &c, 1) == 1;
    }
    ~MappingWriter() {
        if (pid > 0) {
            ::close(commands[1]);
            ::waitpid(pid, nullptr, 0);
        }
        for (int fd : {commands[0], answers[0], answers[1]})
            if (fd >= 0) ::close(fd);
    }
};
}  // namespace

// A side file that another program changed after this session read it, in place or through a shared
// mapping it holds (which leaves the file's size, times and inode as they were: on a tmpfs always, on
// the disk while the page stays dirty), is kept under a name of its own ("别处改动.") before a write
// replaces it, byte for byte as it is then, and named; whichever way the write goes (on its own, or
// together with the settings file) and whatever the side file's size (a large one is read while the
// new text is written). One left as it was is simply replaced.
TEST(Config, ASideFileChangedSinceItWasReadIsKeptBeforeAWriteOverIt) {
    const ScopedUnsettledTimeForTests settled(std::chrono::milliseconds(15));
    enum Change { kNone, kInPlace, kMapped };
    std::vector<std::filesystem::path> roots = {TestTempRoot()};
    if (::access("/dev/shm", W_OK) == 0) roots.push_back("/dev/shm");
    for (const std::filesystem::path& root : roots)
        for (const bool large : {false, true})
            for (const bool together : {false, true})
                for (const Change change : {kNone, kInPlace, kMapped}) {
                    SCOPED_TRACE(root.string() + (large ? ", large" : ", small") + (together ? ", together" : ", on its own") +
                                 (change == kNone ? ", left as it was" : change == kInPlace ? ", written in place" : ", written through a mapping"));
                    TempFolder dir(root);
                    const Text settings = dir.Join("软件配置.ini");
                    const Text text = large ? Text(size_t(1) << 20, u'甲') : Text(u"甲乙丙");
                    {
                        rg_VarnixPeiZhiLei first;
                        first.LoadFromFile(settings);
                        first.currentSection = u"主界面";
                        ASSERT_TRUE(first.WriteLongText(u"原文", text));
                    }
                    const Text side = dir.Join("ini/[主界面]原文");
                    // The mapping writes once before the session reads the file, so that on the disk its
                    // page is dirty (and its times as that first write left them) when it writes again.
                    std::unique_ptr<MappingWriter> writer;
                    if (change == kMapped) {
                        writer = std::make_unique<MappingWriter>(ToUtf8(side), text.size() * 2);
                        ASSERT_TRUE(writer->Write());
                    }
                    ::usleep(30'000);  // left alone for longer than a read takes as unsettled
                    rg_VarnixPeiZhiLei config;
                    config.LoadFromFile(settings);
                    config.setAsideSideFiles = true;
                    config.currentSection = u"主界面";
                    ASSERT_EQ(config.ReadLongText(u"原文").size(), text.size());
                    if (change == kInPlace) {
                        const ByteBuffer other = TextToUtf16LeBytes(u"丁");
                        const int fd = ::open(ToUtf8(side).c_str(), O_WRONLY | O_CLOEXEC);
                        ASSERT_GE(fd, 0);
                        ASSERT_EQ(::pwrite(fd, other.data(), other.size(), 0), ssize_t(other.size()));
                        ::close(fd);
                    } else if (change == kMapped) {
                        ASSERT_TRUE(writer->Write());
                    }
                    const ByteBuffer changed = ReadBytes(side);
                    ByteBuffer copy;
                    if (together) {
                        SafeWriteBatch batch(SafeWriteBatch::Placement::Together, settings);
                        ASSERT_TRUE(config.WriteLongText(u"原文", Utf16LePiecesOf(u"新的原文", copy), &batch, true, true));
                        ASSERT_TRUE(batch.Commit());
                    } else {
                        ASSERT_TRUE(config.WriteLongText(u"原文", Utf16LePiecesOf(u"新的原文", copy), nullptr, true));
                    }
                    writer.reset();
                    EXPECT_EQ(ReadBytes(side), TextToUtf16LeBytes(u"新的原文"));
                    const Text kept = dir.Join("ini/别处改动.[主界面]原文");
                    EXPECT_EQ(FileExists(kept), change != kNone);
                    if (change != kNone && FileExists(kept)) {
                        EXPECT_TRUE(ReadBytes(kept) == changed);
                    }
                    EXPECT_EQ(config.TakeChangedElsewhereText().empty(), change == kNone);
                }
}

TEST(Config, LongTextWriteFailuresAreRetried) {
    TempFolder dir;
    rg_VarnixPeiZhiLei config;
    config.LoadFromFile(dir.Join("软件配置.ini"));
    config.currentSection = u"s";
    ASSERT_TRUE(config.WriteLongText(u"k", u"old"));
    SetFileWriteFailureForTests([](const Text&) { return true; });
    EXPECT_FALSE(config.WriteLongText(u"k", u"new"));
    EXPECT_FALSE(config.WriteLongText(u"k", u"new"));  // not taken as written
    SetFileWriteFailureForTests(nullptr);
    EXPECT_EQ(ReadBytes(config.LongTextPath(u"k")), TextToUtf16LeBytes(u"old"));
    EXPECT_TRUE(config.WriteLongText(u"k", u"new"));
    EXPECT_EQ(ReadBytes(config.LongTextPath(u"k")), TextToUtf16LeBytes(u"new"));

    // Names that cannot be a file here, and a configuration without a file, have no side file.
    for (const Text& key : {Text(u"../../escape"), Text(u"a\0b", 3)}) {
        EXPECT_FALSE(config.WriteLongText(key, u"x"));
        EXPECT_EQ(config.ReadLongText(key, u"默认"), u"默认");
    }
    rg_VarnixPeiZhiLei unnamed;
    EXPECT_FALSE(unnamed.WriteLongText(u"k", u"x"));
}

TEST(Config, ASideFileThatCouldNotBeReadIsNotOverwritten) {
    TempFolder dir;
    rg_VarnixPeiZhiLei config;
    config.LoadFromFile(dir.Join("软件配置.ini"));
    config.currentSection = u"主界面";
    const Text side = config.LongTextPath(u"原文");
    const ByteBuffer old = TextToUtf16LeBytes(u"两千字的原文");
    ASSERT_TRUE(WriteBytesToFile(side, old));
    {
        ScopedFileErrorForTests unreadable([&](FileAccess access, const Text& path) {
            return access == FileAccess::Read && path == side ? EIO : 0;
        });
        EXPECT_EQ(config.ReadLongText(u"原文", u"默认"), u"");
    }
    for (const Text& value : {Text(u"新"), Text()}) {
        const FileResult r = config.WriteLongText(u"原文", value);
        EXPECT_FALSE(r);
        EXPECT_EQ(r.error, EIO);
    }
    EXPECT_EQ(ReadBytes(side), old);
    EXPECT_EQ(config.ReadLongText(u"原文"), u"两千字的原文");  // read now: writes may follow
    EXPECT_TRUE(config.WriteLongText(u"原文", u"新"));
    EXPECT_EQ(ReadBytes(side), TextToUtf16LeBytes(u"新"));
}

TEST(Config, TwoObjectsKeepTheirOwnMemoryOfSideFiles) {
    TempFolder dir;
    rg_VarnixPeiZhiLei a, b;
    a.LoadFromFile(dir.Join("x.ini"));
    b.LoadFromFile(dir.Join("x.ini"));
    ASSERT_TRUE(a.WriteLongText(u"k", u"v"));
    const Text side = a.LongTextPath(u"k");
    EXPECT_EQ(side, dir.Join("ini/x[]k"));
    std::filesystem::remove(ToUtf8(side));
    EXPECT_TRUE(a.WriteLongText(u"k", u"v"));  // a believes the file is up to date
    EXPECT_FALSE(FileExists(side));
    EXPECT_TRUE(b.WriteLongText(u"k", u"v"));  // b writes at its first write
    EXPECT_TRUE(FileExists(side));
}

namespace {
// A settings class in the form the function types use: each ini member declared once.
class ReplaceSettings : public Object<ReplaceSettings> {
  public:
    Text find;
    Text content;
    int32_t engine;
    int32_t fast;
    Text count;
    TextArray working;  // filled before a run; never in the file
    ZT_OBJECT(zt_test, ReplaceSettings, ZT_INI_AS(LongText, find, u"欲替换", u""),
              ZT_INI(content, u"替换内容", u""), ZT_INI(engine, u"替换引擎", 0),
              ZT_INI_AS(Bool, fast, u"极速模式", 0), ZT_INI(count, u"替换次数", u"全部"), working)
};
}  // namespace

TEST(Config, ObjectIniMembersRoundTripThroughTheStore) {
    TempFolder dir;
    const Text path = dir.Join("方案.ini");
    ReplaceSettings written;
    written.find = u"甲\r\n乙";
    written.content = u"一\r\n二";
    written.engine = 3;
    written.fast = 1;
    written.working = {u"x"};
    {
        rg_VarnixPeiZhiLei config;
        config.LoadFromFile(path);
        ConfigIniAccess ini(config);
        config.currentSection = u"功能组";
        EXPECT_TRUE(written.WriteIni(ini, u"0_"));
        ASSERT_TRUE(config.SaveToFile());
    }
    // The same stored forms as the typed writes; the long text in its side file, which the record
    // of side files names.
    Text file = Utf16LeBytesToText(ReadBytes(path));
    const size_t record = file.find(u"[" + Text(kSideFileRecordSection) + u"]\r\n");
    ASSERT_NE(record, Text::npos);
    file.erase(record, file.rfind(kIniEndLine) - record);
    EXPECT_EQ(file,
              u"\uFEFF" + Text(kIniHeadLine) + u"\r\n[功能组]\r\n0_替换内容=一\x1E二\r\n0_替换引擎=3\r\n"
                   u"0_替换次数=全部\r\n0_极速模式=真\r\n" + kIniEndLine + u"\r\n");
    EXPECT_EQ(Utf16LeBytesToText(ReadBytes(dir.Join("ini/方案[功能组]0_欲替换"))), u"甲\r\n乙");

    rg_VarnixPeiZhiLei config;
    config.LoadFromFile(path);
    config.currentSection = u"功能组";
    ConfigIniAccess ini(config);
    ReplaceSettings read;
    read.ReadIni(ini, u"0_");
    EXPECT_EQ(read.find, written.find);
    EXPECT_EQ(read.content, written.content);
    EXPECT_EQ(read.engine, 3);
    EXPECT_EQ(read.fast, 1);
    EXPECT_EQ(read.count, u"全部");
    EXPECT_TRUE(read.working.empty());
    EXPECT_EQ(config.ReadBool(u"0_极速模式"), true);  // the typed read agrees

    // Keys of another entry are missing: the current values stay, or the defaults come back.
    read.ReadIni(ini, u"1_");
    EXPECT_EQ(read.engine, 3);
    read.ReadIni(ini, u"1_", IniMissingKey::TakeDefault);
    EXPECT_EQ(read.engine, 0);
    EXPECT_EQ(read.content, u"");
    EXPECT_EQ(read.count, u"全部");
}

TEST(Config, ListConfigKeysFilters) {
    rg_VarnixPeiZhiLei config;
    InstallGlobalConfiguration(&config);
    config.SetValue(u"树_收藏夹", u"0_名称", u"");
    config.SetValue(u"树_收藏夹", u"1_名称", u"");
    config.SetValue(u"树_收藏夹", u"1_路径", u"");
    config.SetValue(u"树_收藏夹", u"", u"");
    config.SetValue(u"其他", u"名称", u"");
    TextArray keys = {u"stale"};
    EXPECT_EQ(ListConfigKeys(keys, u"名称", u"", u"树_收藏夹", u"", u""), 2);
    EXPECT_EQ(keys, (TextArray{u"0_名称", u"1_名称"}));
    EXPECT_EQ(ListConfigKeys(keys, u"", u"0_", u"", u"", u"收藏"), 1);
    EXPECT_EQ(keys, (TextArray{u"名称"}));
    EXPECT_EQ(ListConfigKeys(keys, u"", u"", u"", u"收藏", u""), 4);  // the empty key passes here
    InstallGlobalConfiguration(nullptr);
    EXPECT_NE(&GlobalConfiguration(), &config);
}

TEST(Config, WorkersReadASnapshotThatSharesNothingWithTheStore) {
    rg_VarnixPeiZhiLei config;
    InstallGlobalConfiguration(&config);
    config.filePath = u"/tmp/软件配置.ini";
    config.currentSection = u"替换";
    config.WriteText(u"列表", u"甲\r\n乙");
    config.WriteInt(u"次数", 7);
    config.WriteBool(u"启用", true);
    config.WriteInt64(u"大小", 5000000000LL);
    config.SetValue(u"已删除", u"k", u"v");
    config.DeleteValue(u"已删除", u"");

    const ConfigurationSnapshot snapshot = SnapshotGlobalConfiguration();
    EXPECT_EQ(snapshot.filePath, config.filePath);
    EXPECT_EQ(snapshot.sections.size(), 1u);  // a deleted section is not copied

    // Workers read while the UI thread keeps changing the store.
    std::vector<std::thread> workers;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 3; ++t) {
        workers.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                if (snapshot.ReadText(u"替换", u"列表") != u"甲\r\n乙") ++wrong;
                if (snapshot.ReadInt(u"替换", u"次数") != 7 || snapshot.ReadInt(u"替换", u"无", -1) != -1)
                    ++wrong;
                if (!snapshot.ReadBool(u"替换", u"启用") || snapshot.ReadBool(u"无", u"启用")) ++wrong;
                if (snapshot.ReadInt64(u"替换", u"大小") != 5000000000LL) ++wrong;
                if (snapshot.GetValue(u"已删除", u"k", u"-") != u"-") ++wrong;
            }
        });
    }
    for (int i = 0; i < 200; ++i) {
        config.WriteInt(u"次数", i);
        config.SetValue(u"新" + IntToText(i), u"k", u"v");
    }
    for (auto& w : workers) w.join();
    EXPECT_EQ(wrong.load(), 0);
    InstallGlobalConfiguration(nullptr);
}

TEST(Config, OnlyItsOwnThreadMayTouchTheConfiguration) {
    GlobalConfiguration();  // this thread, the test program's first, owns it
    EXPECT_DEBUG_DEATH(std::thread([] { GlobalConfiguration(); }).join(), "belongs to the UI thread");
}
