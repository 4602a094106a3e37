#include "base/core/Files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "base/core/Charset.h"
#include "base/core/Containers.h"
#include "base/core/Random.h"
#include "base/core/Sha1.h"

namespace fs = std::filesystem;

namespace {
struct TempDir {
    fs::path path;
    TempDir() {
        char tmpl[] = "/tmp/zt-files-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    Text Join(const char* name) const { return ToText((path / name).string()); }
};
}  // namespace

TEST(Files, AtomicWriteReplacesAndKeepsMode) {
    TempDir dir;
    Text p = dir.Join("文章.txt");
    ASSERT_TRUE(WriteFileAtomically(p, ByteBuffer("old")));
    chmod(ToUtf8(p).c_str(), 0640);
    ASSERT_TRUE(WriteFileAtomically(p, ByteBuffer("new content")));
    ByteBuffer b;
    ASSERT_TRUE(ReadWholeFile(p, b));
    EXPECT_EQ(b, "new content");
    struct stat st {};
    stat(ToUtf8(p).c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);  // no temp left
}

TEST(Files, FailedWriteLeavesOldFileIntact) {
    TempDir dir;
    Text p = dir.Join("a.ini");
    ASSERT_TRUE(WriteFileAtomically(p, ByteBuffer("good")));
    SetFileWriteFailureForTests([](const Text&) { return true; });
    EXPECT_FALSE(WriteFileAtomically(p, ByteBuffer("bad")));
    SetFileWriteFailureForTests(nullptr);
    ByteBuffer b;
    ASSERT_TRUE(ReadWholeFile(p, b));
    EXPECT_EQ(b, "good");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);

    // A folder that does not exist: failure, nothing created.
    EXPECT_FALSE(WriteFileAtomically(dir.Join("missing/x.txt"), ByteBuffer("x")));
    if (geteuid() != 0) {  // root ignores permission bits
        fs::permissions(dir.path, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_FALSE(WriteFileAtomically(p, ByteBuffer("bad")));
        fs::permissions(dir.path, fs::perms::owner_all);
        ASSERT_TRUE(ReadWholeFile(p, b));
        EXPECT_EQ(b, "good");
    }
}

TEST(Files, ProgramFolderOverride) {
    TempDir dir;
    SetProgramFolderForTests(ToText(dir.path.string()) + u"/");
    EXPECT_EQ(ProgramFolder(), ToText(dir.path.string()));
    SetProgramFolderForTests(u"");
    EXPECT_FALSE(ProgramFolder().empty());
}

TEST(Charset, AnsiIsGbkWithQuestionMarks) {
    EXPECT_EQ(TextToAnsi(u"中a"), ByteBuffer("\xD6\xD0"
                                             "a"));
    EXPECT_EQ(AnsiToText(ByteBuffer("\xD6\xD0\x00"
                                    "a",
                                    4)),
              Text(u"中\0a", 3));  // NUL does not cut
    EXPECT_EQ(TextToAnsi(u"\U0001F600x"), ByteBuffer("?x"));
    Text out;
    EXPECT_FALSE(DecodeCharset("abc", "no-such-charset", out));
    ASSERT_TRUE(DecodeCharset("\xA4\xA4", "Big5", out));
    EXPECT_EQ(out, u"中");
}

TEST(Sha1, KnownValue) {
    EXPECT_EQ(Sha1Hex(ByteBuffer("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(Random, RangeAndSeed) {
    SeedRandomForTests(1);
    int32_t first = RandomInRange(0, 1000000);
    SeedRandomForTests(1);
    EXPECT_EQ(RandomInRange(0, 1000000), first);
    for (int i = 0; i < 1000; ++i) {
        int32_t v = RandomInRange(5, -3);
        EXPECT_GE(v, -3);
        EXPECT_LE(v, 5);
        int32_t r = Random15();
        EXPECT_GE(r, 0);
        EXPECT_LE(r, 32767);
    }
    EXPECT_EQ(RandomInRange(INT32_MIN, INT32_MIN), INT32_MIN);
}
