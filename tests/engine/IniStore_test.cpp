#include "engine/IniStore.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <functional>

#include "base/core/Files.h"
#include "engine/Config.h"
#include "base/core/MessagePump.h"
#include "base/core/PlatformHooks.h"
#include "base/core/Random.h"
#include "base/core/Utf16Bytes.h"
#include "support/TempFolder.h"

namespace {
ByteBuffer Bom(const Text& text) {
    return ByteBuffer("\xFF\xFE", 2) + TextToUtf16LeBytes(text);
}

// The text a save writes for the sections' lines: between the head and the end line.
Text WrittenText(const Text& sections) {
    return kIniHeadLine + Text(u"\r\n") + sections + kIniEndLine + u"\r\n";
}

ByteBuffer Written(const Text& sections) {
    return Bom(WrittenText(sections));
}

// Replaces the file's bytes without flushing them to the disk: the tables of cuts write hundreds.
void PutCut(const Text& path, const ByteBuffer& bytes) {
    std::ofstream(ToUtf8(path), std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

ByteBuffer ReadIniBytes(const Text& path) {
    ByteBuffer b;
    (void)ReadWholeFile(path, b);
    return b;
}

struct FileId {
    ino_t inode = 0;
    timespec mtime{};
    bool operator==(const FileId& o) const {
        return inode == o.inode && mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec;
    }
};
FileId IdOf(const Text& path) {
    struct stat st {};
    ::stat(ToUtf8(path).c_str(), &st);
    return {st.st_ino, st.st_mtim};
}

// Uses up every free descriptor of the process while it lives (under a lowered limit, so quickly).
struct DescriptorsUsedUp {
    rlimit saved{};
    std::vector<int> fds;
    DescriptorsUsedUp() {
        ::getrlimit(RLIMIT_NOFILE, &saved);
        rlimit low = saved;
        low.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 256);
        ::setrlimit(RLIMIT_NOFILE, &low);
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) fds.push_back(fd);
    }
    ~DescriptorsUsedUp() {
        for (int fd : fds) ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &saved);
    }
};
}  // namespace

TEST(IniStore, WritesTheExactFileForm) {
    TempFolder dir;
    const Text path = dir.Join("软件配置.ini");
    rg_VarnixNeiCunPeiZhiJiLei store;
    store.SetValue(u"b", u"x", u"1");
    store.SetValue(u"a", u"k", u"v");
    store.SetValue(u"a", u"K", u"w");
    store.SetValue(u"功能组", u"2_名称", u"乙");
    store.SetValue(u"功能组", u"1_名称", u"甲");
    store.SetValue(u"功能组", u"10_名称", u"癸");
    store.SetValue(u"gone", u"only", u"1");
    EXPECT_EQ(store.DeleteValue(u"gone", u"only"), 0);  // a section left without keys is not written
    Text target = path;
    ASSERT_TRUE(store.SaveToFile(target));
    EXPECT_EQ(ReadIniBytes(path), Bom(u";本文件以“;文件结束”一行结尾，没有这一行就是不完整的文件\r\n"
                                   u"[a]\r\nK=w\r\nk=v\r\n[b]\r\nx=1\r\n"
                                   u"[功能组]\r\n10_名称=癸\r\n1_名称=甲\r\n2_名称=乙\r\n"
                                   u";文件结束\r\n"));

    rg_VarnixNeiCunPeiZhiJiLei loaded;
    loaded.LoadFromFile(path);
    EXPECT_EQ(loaded.sectionIndex.count(u"gone"), 0u);
    Text formatted;
    loaded.FormatIniText(formatted);
    store.FormatIniText(target);
    EXPECT_EQ(formatted, target);
    EXPECT_EQ(loaded.lastDigest, ComputeSha1Text(TextToUtf16LeBytes(formatted)));
}

TEST(IniStore, ParsesLeniently) {
    struct Case {
        const char16_t* text;
        const char16_t* section;
        const char16_t* key;
        const char16_t* value;  // nullptr: the key is missing
    };
    const Case cases[] = {
        {u"[s]\nk=v\nj=w", u"s", u"j", u"w"},                        // LF only
        {u"[s]\rk=v\rj=w\r", u"s", u"k", u"v"},                      // CR only
        {u"[s]\r\nk=a\nb\r\n", u"s", u"k", u"a\nb"},                 // lone LF inside a CR LF file
        {u"[s]\r\nk = v\r\n", u"s", u"k ", u" v"},                   // blanks kept on both sides
        {u"[s]\r\n=v\r\n", u"s", u"", u"v"},                         // empty key
        {u"[s]\r\na=b=c\r\n", u"s", u"a", u"b=c"},                   // value holding "="
        {u"k=v\r\n[s]\r\n", u"s", u"k", nullptr},                    // before the first section: ignored
        {u"[s]\r\nk=1\r\n[t]\r\n[s]\r\nk=2\r\n", u"s", u"k", u"2"},  // reopened section, last key wins
        {u"[s]\r\n[a\r\nb]=1\r\n", u"s", u"b]", u"1"},               // half brackets are key lines or nothing
        {u"[]\r\nk=v\r\n", u"", u"k", u"v"},
        {u"[a]b]\r\nk=v\r\n", u"a]b", u"k", u"v"},
        {u" [s]\r\nk=v\r\n", u"s", u"k", nullptr},  // not a section line
        // Line ends mixed by an editor: a key or section line after a lone LF or CR is a line.
        {u"[s]\r\na=1\nb=2\r\n", u"s", u"a", u"1"},
        {u"[s]\r\na=1\nb=2\r\n", u"s", u"b", u"2"},
        {u"[s]\r\na=1\r[t]\r\nk=2\r\n", u"t", u"k", u"2"},
        {u"[s]\ra=1\nb=2\r", u"s", u"b", u"2"},
        {u"[s]\r\nk=one\ntwo\rthree\r\n", u"s", u"k", u"one\ntwo\rthree"},  // a value's own breaks
        // A lone CR or LF at the very end of the text ends the last line.
        {u"[s]\r\na=1\nb=2\r\nc=3\n", u"s", u"c", u"3"},
        {u"[s]\r\na=1\r\nc=3\r", u"s", u"c", u"3"},
        {u"[s]\ra=1\rc=3\n", u"s", u"c", u"3"},
        {u"[s]\r\nc=3\n\r\n", u"s", u"c", u"3\n"},  // not at the very end: the value's own break
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.text));
        rg_VarnixNeiCunPeiZhiJiLei store;
        store.ParseIniText(c.text);
        Text got = store.GetValue(c.section, c.key, u"<missing>");
        EXPECT_EQ(got, c.value ? Text(c.value) : Text(u"<missing>"));
    }
}

// Keys are the program's own; one holding "=" does not survive the file form.
TEST(IniStore, KeysThatDoNotSurviveTheFileForm) {
    TempFolder dir;
    const Text path = dir.Join("x.ini");
    rg_VarnixNeiCunPeiZhiJiLei store;
    store.filePath = path;
    store.SetValue(u"s", u"a=b", u"1");
    ASSERT_TRUE(store.SaveToFile());
    rg_VarnixNeiCunPeiZhiJiLei loaded;
    loaded.LoadFromFile(path);
    EXPECT_EQ(loaded.GetValue(u"s", u"a", u""), u"b=1");
}

// Whatever a value holds, it stays on its line: set raw or through the typed writes, no line break of
// it reaches the file, so no following text becomes a key or a section. Every value reads back as it
// was written, a lone CR, a lone LF and CR LF each as itself.
TEST(IniStore, NoValueEndsItsLine) {
    struct Case {
        const char16_t* value;
        const char16_t* rawReadBack;  // the typed read of the value set raw (a stored form)
    };
    const Case cases[] = {
        {u"，\n[其它]", u"，\n[其它]"},
        {u"a\n[x]\n0_去重类型=0", u"a\n[x]\n0_去重类型=0"},
        {u"〔〕\r[索引8]\r提取方法=3", u"〔〕\r[索引8]\r提取方法=3"},
        {u"one\r\ntwo=2\r\nthree", u"one\r\ntwo=2\r\nthree"},
        {u"\n\r", u"\n\r"},
        {u"end\r", u"end\r"},
        {u"end\n", u"end\n"},
        {u"\r\n[s]\r\n", u"\r\n[s]\r\n"},
        {u"a\x1E" u"b", u"a\r\nb"},  // a stored separator has always meant CR LF
        {u"a\x1F\x1D" u"b", u"a\nb"},
    };
    TempFolder dir;
    const Text path = dir.Join("x.ini");
    rg_VarnixPeiZhiLei store;
    store.LoadFromFile(path);
    store.currentSection = u"typed";
    for (size_t i = 0; i < std::size(cases); ++i) {
        store.SetValue(u"raw", IntToText(int32_t(i)), cases[i].value);
        store.WriteText(IntToText(int32_t(i)), cases[i].value);
    }
    ASSERT_TRUE(store.SaveToFile());
    const Text file = Utf16LeBytesToText(ReadIniBytes(path).substr(2));
    // Two section lines, a key line per value, the head and the end line, and the record of no side
    // files (its section line and its digest).
    EXPECT_EQ(std::count(file.begin(), file.end(), u'\n'), std::ptrdiff_t(6 + 2 * std::size(cases))) << ToUtf8(file);
    EXPECT_EQ(std::count(file.begin(), file.end(), u'\r'), std::ptrdiff_t(6 + 2 * std::size(cases)));

    rg_VarnixPeiZhiLei loaded;
    loaded.LoadFromFile(path);
    EXPECT_EQ(loaded.sectionIndex.size(), 2u);
    for (const char16_t* section : {u"raw", u"typed"}) {
        loaded.currentSection = section;
        EXPECT_EQ(loaded.MapAt(loaded.sectionIndex[section])->size(), std::size(cases));
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(ToUtf8(cases[i].value));
            const Text expected = section == Text(u"raw") ? cases[i].rawReadBack : cases[i].value;
            EXPECT_EQ(loaded.ReadText(IntToText(int32_t(i))), expected) << ToUtf8(section);
        }
    }
    // What was read is written again as it was.
    Text again = path;
    ASSERT_TRUE(loaded.SaveToFile(again));
    EXPECT_EQ(Utf16LeBytesToText(ReadIniBytes(path).substr(2)), file);
}

TEST(IniStore, ReadsFilesThatAnEditorSavedAgain) {
    TempFolder dir;
    const Text path = dir.Join("软件配置.ini");
    const Text text = u"[主界面]\r\n宽=800\n高=600\r\n";
    const ByteBuffer forms[] = {
        ByteBuffer("\xEF\xBB\xBF") + ToUtf8(text),             // UTF-8 with its mark
        ToUtf8(text),                                          // UTF-8 without
        ByteBuffer("\xFE\xFF", 2) + TextToUtf16BeBytes(text),  // UTF-16BE
        TextToUtf16LeBytes(text),                              // UTF-16LE without its mark
    };
    for (const ByteBuffer& bytes : forms) {
        SCOPED_TRACE(bytes.substr(0, 4));
        ASSERT_TRUE(WriteFileAtomically(path, bytes));
        rg_VarnixNeiCunPeiZhiJiLei store;
        store.LoadFromFile(path);
        EXPECT_EQ(store.GetValue(u"主界面", u"宽", u"-"), u"800");
        EXPECT_EQ(store.GetValue(u"主界面", u"高", u"-"), u"600");
        EXPECT_TRUE(store.SaveToFile());
        EXPECT_EQ(ReadIniBytes(path), bytes);  // nothing changed, nothing written
        store.SetValue(u"主界面", u"宽", u"801");
        EXPECT_TRUE(store.SaveToFile());
        EXPECT_EQ(ReadIniBytes(path), Written(u"[主界面]\r\n宽=801\r\n高=600\r\n"));  // in the program's form
    }
}

TEST(IniStore, DeleteValue) {
    rg_VarnixNeiCunPeiZhiJiLei store;
    store.SetValue(u"s", u"k", u"v");
    store.SetValue(u"s", u"j", u"w");
    EXPECT_EQ(store.DeleteValue(u"none", u"k"), 1);
    EXPECT_EQ(store.DeleteValue(u"s", u"none"), 2);
    EXPECT_EQ(store.DeleteValue(u"s", u"k"), 0);
    EXPECT_EQ(store.DeleteValue(u"s", u""), 0);
    EXPECT_EQ(store.GetValue(u"s", u"j", u"-"), u"-");
    store.SetValue(u"s", u"n", u"1");  // a new section in place of the removed one
    EXPECT_EQ(store.sectionMaps.size(), 2u);
    Text text;
    store.FormatIniText(text);
    EXPECT_EQ(text, WrittenText(u"[s]\r\nn=1\r\n"));
}

TEST(IniStore, SavesOnlyChangedContent) {
    TempFolder dir;
    const Text path = dir.Join("软件配置.ini");
    {
        rg_VarnixNeiCunPeiZhiJiLei store;
        store.LoadFromFile(path);  // missing: empty, and an empty store writes no file
        EXPECT_TRUE(store.SaveToFile());
        EXPECT_FALSE(FileExists(path));
        store.SetValue(u"主界面", u"宽", u"800");
        ASSERT_TRUE(store.SaveToFile());
    }
    rg_VarnixNeiCunPeiZhiJiLei store;
    store.LoadFromFile(path);
    const FileId before = IdOf(path);
    EXPECT_TRUE(store.SaveToFile());
    store.SetValue(u"主界面", u"宽", u"800");  // the same value again
    EXPECT_TRUE(store.SaveToFile());
    EXPECT_TRUE(IdOf(path) == before);

    store.SetValue(u"主界面", u"宽", u"801");
    EXPECT_TRUE(store.SaveToFile());
    EXPECT_FALSE(IdOf(path) == before);
    EXPECT_EQ(ReadIniBytes(path), Written(u"[主界面]\r\n宽=801\r\n"));

    rg_VarnixNeiCunPeiZhiJiLei unnamed;  // no path at all
    unnamed.SetValue(u"s", u"k", u"v");
    EXPECT_FALSE(unnamed.SaveToFile());
}

TEST(IniStore, FailedSaveIsReportedAndRetried) {
    TempFolder dir;
    const Text folder = dir.Join("conf");
    ASSERT_TRUE(CreateFolders(folder));
    const Text path = folder + u"/软件配置.ini";
    rg_VarnixNeiCunPeiZhiJiLei store;
    store.LoadFromFile(path);
    store.SetValue(u"s", u"k", u"old");
    ASSERT_TRUE(store.SaveToFile());
    const ByteBuffer old = ReadIniBytes(path);
    store.SetValue(u"s", u"k", u"new");

    {
        ScopedFileErrorForTests refused(
            [](FileAccess access, const Text&) { return access == FileAccess::Write ? EACCES : 0; });
        const FileResult r = store.SaveToFile();
        EXPECT_FALSE(r);
        EXPECT_EQ(r.message, u"没有权限");
        EXPECT_FALSE(store.SaveToFile());  // still not written, still reported
        EXPECT_EQ(ReadIniBytes(path), old);
    }
    EXPECT_TRUE(store.SaveToFile());
    EXPECT_EQ(ReadIniBytes(path), Written(u"[s]\r\nk=new\r\n"));
}

TEST(IniStore, DamagedFilesLoadWhatTheyCanAndAreNotShrunk) {
    TempFolder dir;
    const Text path = dir.Join("软件配置.ini");
    SeedRandomForTests(7);
    ByteBuffer noise;
    for (int i = 0; i < 4096; ++i) noise.push_back(char(RandomInRange(0, 255)));
    const Text good = u"[s]\r\nk=v\r\n";
    const ByteBuffer cases[] = {
        noise,
        Bom(good) + "\x41",                                         // odd byte count
        TextToUtf16LeBytes(good),                                   // no byte order mark
        Bom(good + u"stray line\r\n[t]\r\nj=w\r\n").substr(0, 40),  // cut short in a line
        Bom(u"[s]\r\nbig=") + ByteBuffer(4u << 20, 'A'),            // a 4 MB line
        ByteBuffer("\xFF\xFE", 2),
        ByteBuffer("\xFF"),
    };
    for (const ByteBuffer& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        ASSERT_TRUE(WriteFileAtomically(path, bytes));
        rg_VarnixNeiCunPeiZhiJiLei store;
        EXPECT_TRUE(store.LoadFromFile(path));
        if (bytes.size() > (4u << 20)) {
            EXPECT_EQ(store.GetValue(u"s", u"big", u"").size(), 2u << 20);
        }
        EXPECT_TRUE(store.SaveToFile());  // nothing new to save: the file stays as it was
        EXPECT_EQ(ReadIniBytes(path).size(), bytes.size());
    }

    ASSERT_TRUE(WriteFileAtomically(path, TextToUtf16LeBytes(good)));
    rg_VarnixNeiCunPeiZhiJiLei store;
    store.LoadFromFile(path);
    EXPECT_EQ(store.GetValue(u"s", u"k", u""), u"v");
    store.SetValue(u"s", u"k2", u"v2");  // new content is written, in the program's form
    EXPECT_TRUE(store.SaveToFile());
    EXPECT_EQ(ReadIniBytes(path), Written(u"[s]\r\nk=v\r\nk2=v2\r\n"));
}

// A file without the head (of an earlier version) cut short anywhere but right after a whole key line
// shows it (half a character, the byte order mark alone, a last line without its line end, a last
// section without keys): it loads what it holds, and no save writes over it until a load of it
// succeeds.
TEST(IniStore, ACutShortFileIsNotWrittenOver) {
    TempFolder dir;
    const Text path = dir.Join("软件配置.ini");
    const Text text = u"[主界面]\r\n宽=800\r\n高=600\r\n[功能组]\r\n0_名称=甲\r\n功能数=1\r\n";
    for (const bool utf8 : {false, true}) {
        auto bytesOf = [&](const Text& t) { return utf8 ? ByteBuffer(ToUtf8(t)) : Bom(t); };
        const ByteBuffer form = bytesOf(text);
        std::vector<size_t> wholeLines;  // byte counts that end a key line (the byte order mark alone shows)
        for (size_t at = 0, end; (end = text.find(u"\r\n", at)) != Text::npos; at = end + 2)
            if (text[at] != u'[') wholeLines.push_back(bytesOf(text.substr(0, end + 2)).size());
        for (size_t n = 1; n < form.size(); ++n) {
            const bool shows = std::find(wholeLines.begin(), wholeLines.end(), n) == wholeLines.end();
            SCOPED_TRACE(testing::Message() << (utf8 ? "UTF-8 " : "") << n << " bytes");
            const ByteBuffer cut = form.substr(0, n);
            ASSERT_TRUE(WriteFileAtomically(path, cut));
            rg_VarnixNeiCunPeiZhiJiLei store;
            store.LoadFromFile(path);
            const FileResult read = store.ReadFailure(path);
            EXPECT_EQ(!read, shows) << ToUtf8(read.message);
            if (!utf8 && n > 60) {
                EXPECT_EQ(store.GetValue(u"主界面", u"宽", u""), u"800");
            }
            store.SetValue(u"主界面", u"宽", u"801");
            EXPECT_EQ(!store.SaveToFile(), shows);
            if (shows) {
                EXPECT_EQ(ReadIniBytes(path), cut);
            }
            // (Before its first whole section line, or with a UTF-8 character cut in half, a file is
            // of no known form: it reads as unknown.)
            if (shows && !utf8 && n > 16) {
                EXPECT_NE(read.message.find(u"文件不完整"), Text::npos) << ToUtf8(read.message);
            }
        }
    }
}

// A file the store wrote, cut at any byte (so also at every line end), shows it: its head announces
// the end line, which only a whole file has. Before the cuts stand keys and values that hold the
// head's and the end line's texts and line breaks; an editor's form of the file (UTF-8, LF line ends)
// is cut the same way. A cut that keeps the end line and its line end has lost nothing and reads
// whole.
TEST(IniStore, EveryCutOfAWrittenFileShows) {
    TempFolder dir;
    const Text path = dir.Join("软件配置.ini");
    rg_VarnixPeiZhiLei written;
    written.filePath = path;
    written.currentSection = u"主界面";
    written.WriteText(u"原文", u"第一行\r\n;文件结束\r\n[功能组]\n;文件结束");
    written.WriteText(kIniEndLine, kIniHeadLine);
    written.WriteText(u"空", u"");
    written.currentSection = u"功能组";
    written.WriteText(u"0_名称", kIniEndLine);
    written.WriteInt(u"功能数", 1);
    written.currentSection = u"索引0";
    written.WriteText(u"欲替换", u"甲");
    ASSERT_TRUE(written.SaveToFile());
    const ByteBuffer program = ReadIniBytes(path);
    Text lf = Utf16LeBytesToText(program.substr(2));
    TextReplace(lf, u"\r\n", u"\n");
    const struct {
        const char* form;
        ByteBuffer bytes;
        size_t wholeFrom;  // the cuts from here on keep the end line and its line end (a CR of CR LF)
    } forms[] = {
        {"as written", program, program.size() - 2},
        {"UTF-8, LF", "\xEF\xBB\xBF" + ToUtf8(lf), std::string::npos},
    };
    for (const auto& form : forms) {
        for (size_t n = 1; n < form.bytes.size(); ++n) {
            SCOPED_TRACE(testing::Message() << form.form << ", cut to " << n << " of " << form.bytes.size() << " bytes");
            const ByteBuffer cut = form.bytes.substr(0, n);
            PutCut(path, cut);
            rg_VarnixPeiZhiLei store;
            store.LoadFromFile(path);
            const FileResult read = store.ReadFailure(path);
            if (n >= form.wholeFrom) {
                EXPECT_TRUE(read) << ToUtf8(read.message);
                store.currentSection = u"主界面";
                EXPECT_EQ(store.ReadText(u"原文"), u"第一行\r\n;文件结束\r\n[功能组]\n;文件结束");
                EXPECT_EQ(store.ReadText(kIniEndLine), kIniHeadLine);
                EXPECT_EQ(store.GetValue(u"索引0", u"欲替换", u""), u"甲");
                continue;
            }
            EXPECT_FALSE(read);
            if (form.bytes == program) {  // (half a UTF-8 character makes a text of no known form)
                EXPECT_EQ(read.error, kFileCutShort) << ToUtf8(read.message);
                EXPECT_EQ(read.message.rfind(u"文件不完整", 0), 0u) << ToUtf8(read.message);
            }
            store.SetValue(u"主界面", u"宽", u"801");
            EXPECT_FALSE(store.SaveToFile());
            EXPECT_EQ(ReadIniBytes(path), cut);
        }
    }
    // No bytes at all is no cut the file can show: an empty store, as an empty file always gave.
    ASSERT_TRUE(WriteFileAtomically(path, ByteBuffer()));
    rg_VarnixPeiZhiLei store;
    store.LoadFromFile(path);
    EXPECT_TRUE(store.ReadFailure(path));
    EXPECT_TRUE(store.sectionIndex.empty());
}

// Hand edits: a file whose head was edited away or changed reads as a file of an earlier version
// does, by the old signs only; with the head kept, the end line decides, wherever it stands.
TEST(IniStore, HandEditsOfAWrittenFile) {
    const Text head = kIniHeadLine + Text(u"\r\n"), end = kIniEndLine + Text(u"\r\n");
    const Text body = u"[主界面]\r\n宽=800\r\n[索引0]\r\n欲替换=甲\r\n";
    const struct {
        const char* what;
        Text text;
        bool whole;
        const char16_t* width;  // 主界面/宽
    } cases[] = {
        {"as written", head + body + end, true, u"800"},
        {"head removed", body + end, true, u"800"},
        {"head removed, then cut before a section", u"[主界面]\r\n宽=800\r\n", true, u"800"},
        {"head changed, then cut before a section", u"；" + head.substr(1) + u"[主界面]\r\n宽=800\r\n", true, u"800"},
        {"head changed, last line cut", u"；" + head.substr(1) + u"[主界面]\r\n宽=8", false, u"8"},
        {"lines added after the end line", head + body + end + u"[其它]\r\n宽=1\r\n", true, u"800"},
        {"a value changed, LF line ends", kIniHeadLine + Text(u"\n[主界面]\n宽=801\n") + kIniEndLine + u"\n", true, u"801"},
        // As a file without the head shows a last line without its line end.
        {"end line without its line end", head + body + kIniEndLine, false, u"800"},
        {"end line removed", head + body, false, u"800"},
        {"end line changed", head + body + u";文件结\r\n", false, u"800"},
        {"head and end line only", head + end, true, u""},
    };
    TempFolder dir;
    const Text path = dir.Join("软件配置.ini");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteFileAtomically(path, Bom(c.text)));
        rg_VarnixNeiCunPeiZhiJiLei store;
        store.LoadFromFile(path);
        const FileResult read = store.ReadFailure(path);
        EXPECT_EQ(bool(read), c.whole) << ToUtf8(read.message);
        if (!c.whole) {
            EXPECT_EQ(read.error, kFileCutShort);
        }
        EXPECT_EQ(store.GetValue(u"主界面", u"宽", u""), c.width);
    }
}

TEST(IniStore, HandlersRunningDuringASaveCannotBreakIt) {
    TempFolder dir;
    const Text path = dir.Join("a.ini");
    rg_VarnixNeiCunPeiZhiJiLei store;
    store.filePath = path;
    for (int i = 0; i < 5; ++i) store.SetValue(u"s" + IntToText(i), u"k", u"v");
    int pumps = 0;
    {
        ScopedPlatformHooks hooks([&](PlatformHooks& h) {
            h.pumpMessages = [&] {
                // Adds sections (growing the map array) and removes one.
                if (pumps++ == 0) {
                    for (int i = 0; i < 50; ++i) store.SetValue(u"n" + IntToText(i), u"k", u"v");
                    store.DeleteValue(u"s4", u"");
                }
            };
        });
        EXPECT_TRUE(store.SaveToFile());
    }
    // The save wrote the store as it was when the save began.
    EXPECT_EQ(ReadIniBytes(path),
              Written(u"[s0]\r\nk=v\r\n[s1]\r\nk=v\r\n[s2]\r\nk=v\r\n[s3]\r\nk=v\r\n[s4]\r\nk=v\r\n"));
    Text text;
    store.FormatIniText(text);
    EXPECT_EQ(TextSplit(text, u"\r\n", false, true).size(), 54u * 2 + 2);
    EXPECT_TRUE(store.SaveToFile());  // the sections added meanwhile are written now
    rg_VarnixNeiCunPeiZhiJiLei loaded;
    loaded.LoadFromFile(path);
    EXPECT_EQ(loaded.sectionIndex.size(), 54u);
}

TEST(IniStore, AFileThatCouldNotBeReadIsNotOverwritten) {
    TempFolder dir;
    const Text path = dir.Join("软件配置.ini");
    const ByteBuffer good = Bom(u"[主界面]\r\n宽=800\r\n[功能组]\r\n0_名称=甲\r\n");
    const ByteBuffer noise("\x01\x02\x03 not settings \xC3", 18);
    auto failReads = [&](int error) {
        return [&path, error](FileAccess access, const Text& p) {
            return access == FileAccess::Read && p == path ? error : 0;
        };
    };
    const struct {
        const char* what;
        int error;
        std::function<void(rg_VarnixNeiCunPeiZhiJiLei&)> load;
    } cases[] = {
        {"no permission", EACCES,
         [&](auto& s) {
             ScopedFileErrorForTests f(failReads(EACCES));
             s.LoadFromFile(path);
         }},
        {"I/O error", EIO,
         [&](auto& s) {
             ScopedFileErrorForTests f(failReads(EIO));
             s.LoadFromFile(path);
         }},
        {"no free descriptor", EMFILE,
         [&](auto& s) {
             DescriptorsUsedUp used;
             s.LoadFromFile(path);
         }},
        {"nothing parses", EILSEQ,
         [&](auto& s) {
             ASSERT_TRUE(WriteFileAtomically(path, noise));
             s.LoadFromFile(path);
             ASSERT_TRUE(WriteFileAtomically(path, good));  // mended by the user meanwhile
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteFileAtomically(path, good));
        rg_VarnixNeiCunPeiZhiJiLei store;
        c.load(store);
        EXPECT_TRUE(store.sectionIndex.empty());
        EXPECT_TRUE(store.SaveToFile());  // nothing new: nothing to write
        store.SetValue(u"主界面", u"高", u"600");
        for (int attempt = 0; attempt < 2; ++attempt) {
            const FileResult r = store.SaveToFile();
            EXPECT_FALSE(r);
            EXPECT_EQ(r.error, c.error);
            EXPECT_NE(r.message.find(u"没有写入"), Text::npos);
        }
        Text other = dir.Join("另存.ini");  // another file may be written
        EXPECT_TRUE(store.SaveToFile(other));
        EXPECT_EQ(ReadIniBytes(path), good);

        store.LoadFromFile(path);  // a load that succeeds lifts the refusal
        store.SetValue(u"主界面", u"高", u"600");
        EXPECT_TRUE(store.SaveToFile());
        EXPECT_EQ(ReadIniBytes(path), Written(u"[主界面]\r\n宽=800\r\n高=600\r\n[功能组]\r\n0_名称=甲\r\n"));
    }
}

TEST(IniStore, SavingUnchangedContentToAnotherPathWritesIt) {
    TempFolder dir;
    const Text path = dir.Join("a.ini");
    ASSERT_TRUE(WriteFileAtomically(path, Written(u"[s]\r\nk=v\r\n")));
    rg_VarnixNeiCunPeiZhiJiLei store;
    store.LoadFromFile(path);
    Text other = dir.Join("b.ini");
    EXPECT_TRUE(store.SaveToFile(other));
    EXPECT_EQ(ReadIniBytes(other), ReadIniBytes(path));
    const FileId written = IdOf(other);
    EXPECT_TRUE(store.SaveToFile(other));  // now known to be there
    EXPECT_TRUE(IdOf(other) == written);
    store.SetValue(u"s", u"k", u"w");
    EXPECT_TRUE(store.SaveToFile(other));
    EXPECT_TRUE(store.SaveToFile());  // the loaded file is still behind
    EXPECT_EQ(ReadIniBytes(path), ReadIniBytes(other));
}

TEST(IniStore, AReloadDuringASaveDoesNotMixTwoContents) {
    TempFolder dir;
    const Text a = dir.Join("a.ini"), b = dir.Join("b.ini");
    const ByteBuffer bContent = Bom(u"[a]\r\nfrom=b\r\n[z]\r\nfrom=b\r\n");
    ASSERT_TRUE(WriteFileAtomically(b, bContent));
    rg_VarnixNeiCunPeiZhiJiLei store;
    store.filePath = a;
    store.SetValue(u"y", u"from", u"a");  // position 0, written second
    store.SetValue(u"x", u"from", u"a");  // position 1, written first
    FileResult saved;
    {
        ScopedPlatformHooks hooks([&](PlatformHooks& h) { h.pumpMessages = [&] { store.LoadFromFile(b); }; });
        saved = store.SaveToFile();
    }
    EXPECT_TRUE(saved);
    EXPECT_EQ(ReadIniBytes(a), Written(u"[x]\r\nfrom=a\r\n[y]\r\nfrom=a\r\n"));  // the store as it was
    EXPECT_EQ(ReadIniBytes(b), bContent);
    EXPECT_EQ(store.filePath, b);
    EXPECT_EQ(store.GetValue(u"z", u"from", u""), u"b");
}

TEST(IniStore, SectionPositionsOutsideTheListAreHarmless) {
    for (int32_t bad : {-1, 1, 1 << 28}) {
        SCOPED_TRACE(bad);
        rg_VarnixNeiCunPeiZhiJiLei store;
        store.SetValue(u"s", u"k", u"v");
        store.sectionIndex[u"bad"] = bad;
        BinaryStream out;
        store.WriteTo(out);
        rg_VarnixNeiCunPeiZhiJiLei read;
        BinaryStream in(out.Buffer());
        EXPECT_FALSE(read.ReadFrom(in));
        EXPECT_TRUE(read.sectionIndex.empty());
        EXPECT_TRUE(read.sectionMaps.empty());

        // The members are public: the methods check them too.
        EXPECT_EQ(store.GetValue(u"bad", u"k", u"-"), u"-");
        Text text;
        store.FormatIniText(text);
        EXPECT_EQ(text, WrittenText(u"[s]\r\nk=v\r\n"));
        EXPECT_EQ(store.DeleteValue(u"bad", u"k"), 2);
        store.SetValue(u"bad", u"k", u"w");
        EXPECT_EQ(store.GetValue(u"bad", u"k", u"-"), u"w");
        EXPECT_EQ(store.DeleteValue(u"bad", u""), 0);
    }
    rg_VarnixNeiCunPeiZhiJiLei shared;  // two names, one map
    shared.SetValue(u"s", u"k", u"v");
    shared.sectionIndex[u"t"] = 0;
    BinaryStream out;
    shared.WriteTo(out);
    BinaryStream in(out.Buffer());
    EXPECT_FALSE(rg_VarnixNeiCunPeiZhiJiLei().ReadFrom(in));
    // The configuration, derived from the store, refuses such a stream too and keeps what it held.
    rg_VarnixPeiZhiLei sharedConfig;
    sharedConfig.SetValue(u"s", u"k", u"v");
    sharedConfig.sectionIndex[u"t"] = 0;
    BinaryStream configOut;
    sharedConfig.WriteTo(configOut);
    rg_VarnixPeiZhiLei config;
    config.SetValue(u"keep", u"k", u"v");
    BinaryStream again(configOut.Buffer());
    EXPECT_FALSE(config.ReadFrom(again));
    EXPECT_EQ(again.Error(), BinaryStream::kReadError);
    EXPECT_EQ(config.GetValue(u"keep", u"k", u"-"), u"v");
}

TEST(IniStore, DigestTexts) {
    EXPECT_EQ(ComputeSha1Text(ByteBuffer()), u"da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(ComputeDigestText(ByteBuffer("abc"), 0x8004, 20), u"A9993E364706816ABA3E25717850C26C9CD0D89D");
    EXPECT_EQ(ComputeDigestText(ByteBuffer("abc"), 0x8003, 16), u"");
}
