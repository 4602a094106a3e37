/*
 * Runs the path splitting functions over one table of slash-separated paths, checks the helpers
 * that trim or append a slash, then writes and reads back files in a temporary folder. The file
 * test is one sequence: each read or refusal is measured against what the write before it left, so
 * its steps depend on their order.
 */
#include "base/core/PathHelpers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/core/Files.h"
#include "support/TempFolder.h"

TEST(PathHelpers, SplitsPaths) {
    struct Case {
        const char16_t* path;
        const char16_t *folder, *name, *base, *ext;
    };
    // The last dot of the file name alone splits base from extension: "b.tar.gz" gives "b.tar" and
    // "gz", ".hidden" gives an empty base, and the dot in the folder "/a.d" does not count.
    const Case cases[] = {
        {u"/home/u/文章.txt", u"/home/u", u"文章.txt", u"文章", u"txt"},
        {u"/a/b.tar.gz", u"/a", u"b.tar.gz", u"b.tar", u"gz"},
        {u"/a/.hidden", u"/a", u".hidden", u"", u"hidden"},
        {u"/a/name.", u"/a", u"name.", u"name", u""},
        {u"/a.d/noext", u"/a.d", u"noext", u"noext", u""},
        {u"/a/", u"/a", u"", u"", u""},
        {u"file.txt", u"", u"file.txt", u"file", u"txt"},
        {u"/x", u"/", u"x", u"x", u""},  // the folder of a root entry is the root
        {u"", u"", u"", u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.path));
        EXPECT_EQ(GetFolderPart(c.path), c.folder);
        EXPECT_EQ(GetFileNamePart(c.path), c.name);
        EXPECT_EQ(GetFileNameWithoutExtension(c.path), c.base);
        EXPECT_EQ(GetFileExtension(c.path), c.ext);
    }
    // Addresses keep the plain rule.
    EXPECT_EQ(GetFolderPart(u"http://h/a/b.html", 1), u"http://h/a");
    // With 1 as second argument the root gets no special treatment: "/x" gives "" here but "/" in
    // the table.
    EXPECT_EQ(GetFolderPart(u"/x", 1), u"");

    // Just one slash is removed per call, and a lone "/" stays, since without it the root would
    // become an empty path.
    EXPECT_EQ(RemoveTrailingBackslash(u"/a//"), u"/a/");
    EXPECT_EQ(RemoveTrailingBackslash(u""), u"");
    EXPECT_EQ(RemoveTrailingBackslash(u"/"), u"/");
    EXPECT_EQ(EnsureTrailingBackslash(u""), u"/");
    EXPECT_EQ(EnsureTrailingBackslash(u"/a"), u"/a/");
    EXPECT_EQ(EnsureTrailingSlash(u"http://h/"), u"http://h/");
}

TEST(PathHelpers, WriteBytesToFile) {
    TempFolder dir;
    const Text deep = dir.Join("a/b/c/out.bin");
    ASSERT_TRUE(WriteBytesToFile(deep, ByteBuffer("abc")));  // creates the folder chain
    ByteBuffer got;
    ASSERT_TRUE(ReadWholeFile(deep, got));
    EXPECT_EQ(got, "abc");
    EXPECT_TRUE(WriteBytesToFile(deep, ByteBuffer()));  // empty buffer: an empty file
    ASSERT_TRUE(ReadWholeFile(deep, got));
    EXPECT_TRUE(got.empty());
    EXPECT_FALSE(WriteBytesToFile(u"", ByteBuffer("x")));

    // One failed attempt is retried; two leave the old file as it was.
    ASSERT_TRUE(WriteBytesToFile(deep, ByteBuffer("old")));
    int failures = 1;
    SetFileWriteFailureForTests([&](const Text&) { return failures-- > 0; });
    EXPECT_TRUE(WriteBytesToFile(deep, ByteBuffer("new")));
    // The hook holds this counter by reference, so setting it arms the hook again; at 2, both the
    // first attempt and its retry fail.
    failures = 2;
    EXPECT_FALSE(WriteBytesToFile(deep, ByteBuffer("lost")));
    // Clears the hook before the local it refers to goes out of scope. The checks since its
    // installation are EXPECTs, so a failing one still gets here.
    SetFileWriteFailureForTests(nullptr);
    ASSERT_TRUE(ReadWholeFile(deep, got));
    EXPECT_EQ(got, "new");

    // A read-only file is neither replaced nor deleted (also when running as root).
    const Text locked = dir.Join("locked.txt");
    ASSERT_TRUE(WriteBytesToFile(locked, ByteBuffer("keep")));
    chmod(ToUtf8(locked).c_str(), 0444);
    const FileResult refused = WriteBytesToFile(locked, ByteBuffer("over"));
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.message, u"没有权限");
    ASSERT_TRUE(ReadWholeFile(locked, got));
    EXPECT_EQ(got, "keep");
}
