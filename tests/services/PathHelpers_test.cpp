/*
 * Checks helpers for paths and files: cutting a path into parts, reading a colour from hex text,
 * writing a buffer to disk, opening a folder or address on the desktop, and sharing one open file
 * between copies. Tests that touch the disk work inside a TempFolder, and failures are provoked
 * through hooks for file writes, the shell and the message box. Those hooks capture locals of the
 * test by reference, so they have to be taken out again before the test returns.
 */
#include "services/PathHelpers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/core/Files.h"
#include "base/core/MessageBox.h"
#include "support/TempFolder.h"

TEST(PathHelpers, SplitsPaths) {
    struct Case {
        const char16_t* path;
        const char16_t *folder, *name, *base, *ext;
    };
    // The name is what follows the last slash, and the last dot inside the name separates base
    // from extension. So b.tar.gz gives b.tar and gz, .hidden has an empty base, and the dot in
    // the folder a.d does not count.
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
    // With the second argument 1, the root is not kept: /x gives an empty folder here but "/" in
    // the table above.
    EXPECT_EQ(GetFolderPart(u"/x", 1), u"");

    // One slash is removed per call, and a lone "/" stays because removing it would turn the root
    // into an empty path.
    EXPECT_EQ(RemoveTrailingBackslash(u"/a//"), u"/a/");
    EXPECT_EQ(RemoveTrailingBackslash(u""), u"");
    EXPECT_EQ(RemoveTrailingBackslash(u"/"), u"/");
    EXPECT_EQ(EnsureTrailingBackslash(u""), u"/");
    EXPECT_EQ(EnsureTrailingBackslash(u"/a"), u"/a/");
    EXPECT_EQ(EnsureTrailingSlash(u"http://h/"), u"http://h/");
}

TEST(PathHelpers, HexTextToColour) {
    struct Case {
        const char16_t* text;
        uint32_t colour;
    };
    // Each pair of digits is one byte, and the first pair lands in the lowest byte. FF8000 is
    // therefore FF + (80 << 8) + (00 << 16) = 0x0080FF, and a fourth pair fills the top byte.
    const Case cases[] = {
        {u"#FF8000", 0x0080FFu},  // red in the low byte
        {u"#11223344", 0x44332211u},
        {u"#abc", 0xABu},              // odd last digit ignored
        {u"color:112233", 0x332211u},  // no "#": the last six characters
        {u"#G1", 0xF1u},               // non-hex high digit counts as F
        {u"#1G", 0xFFu},               // non-hex low digit makes the byte FF
        {u"", 0u},
    };
    // The cast compares the bits as unsigned, so a fourth byte of 0x80 or more would not show up
    // as a negative number.
    for (const Case& c : cases) EXPECT_EQ(uint32_t(HexTextToColour(c.text)), c.colour) << ToUtf8(c.text);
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
    // The hook returns true to make an attempt fail. With failures at 1 the first attempt fails
    // and the second goes through; with 2 both fail, and a third attempt would wrongly write
    // "lost".
    SetFileWriteFailureForTests([&](const Text&) { return failures-- > 0; });
    EXPECT_TRUE(WriteBytesToFile(deep, ByteBuffer("new")));
    failures = 2;
    EXPECT_FALSE(WriteBytesToFile(deep, ByteBuffer("lost")));
    // The hook refers to the local failures, and the writes below must work normally again.
    SetFileWriteFailureForTests(nullptr);
    ASSERT_TRUE(ReadWholeFile(deep, got));
    EXPECT_EQ(got, "new");

    // A read-only file is neither replaced nor deleted (also when running as root).
    const Text locked = dir.Join("locked.txt");
    ASSERT_TRUE(WriteBytesToFile(locked, ByteBuffer("keep")));
    // The folder itself stays writable, so replacing the file by a rename would still succeed. The
    // refusal has to come from looking at the file's mode.
    chmod(ToUtf8(locked).c_str(), 0444);
    EXPECT_FALSE(WriteBytesToFile(locked, ByteBuffer("over")));
    ASSERT_TRUE(ReadWholeFile(locked, got));
    EXPECT_EQ(got, "keep");
}

TEST(PathHelpers, OpenInShellOpensOnlyFoldersAndWebAddresses) {
    TempFolder dir;
    ASSERT_TRUE(WriteBytesToFile(dir.Join("run.sh"), ByteBuffer("#!/bin/sh\n")));
    TextList opened, clipboard, messages;
    bool openSucceeds = true;
    // The comma expression records the text and then returns openSucceeds as it is at that moment,
    // so changing the variable later changes the answer of the hook.
    SetShellHooks({[&](const Text& t) { return opened.push_back(t), openSucceeds; },
                   [&](const Text& t) { clipboard.push_back(t); }});
    auto previous = SetMessageBoxHandler([&](const Text& m, int32_t flags, const Text& caption, void* owner) {
        EXPECT_EQ(flags, MB_ICONINFORMATION);
        EXPECT_EQ(owner, nullptr);
        messages.push_back(caption + m);
        return IDOK;
    });

    EXPECT_EQ(OpenInShell(dir.Join()), 1);
    EXPECT_EQ(OpenInShell(u"https://www.baidu.com/s?wd=1"), 1);
    EXPECT_EQ(OpenInShell(u"HTTP://example.org/"), 1);
    EXPECT_EQ(opened, (TextList{dir.Join(), u"https://baidu.com/s?wd=1", u"HTTP://example.org/"}));
    EXPECT_TRUE(messages.empty());

    const Text missing = dir.Join("没有");
    // run.sh exists but is a file, so it is refused just like the missing folder and the two
    // schemes other than http and https.
    for (const Text& refused : {missing, dir.Join("run.sh"), Text(u"file:///etc/passwd"), Text(u"smb://h/x")})
        EXPECT_EQ(OpenInShell(refused), 0) << ToUtf8(refused);
    EXPECT_EQ(opened.size(), 3u);
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(clipboard.front(), missing);
    // The handler stores caption and message joined together, so the text starts with the caption
    // and its colon.
    EXPECT_EQ(messages.front(),
              u"信息:打开失败：" + missing + u"\r\n\r\n已将该地址复制，请手动到我的电脑粘贴打开！");

    // A folder the desktop cannot open is reported too; an address never is.
    openSucceeds = false;
    EXPECT_EQ(OpenInShell(dir.Join()), 0);
    EXPECT_EQ(OpenInShell(u"https://example.org/"), 1);
    // Four refusals and the folder that failed to open; the failed address returned 1 and added no
    // message.
    EXPECT_EQ(messages.size(), 5u);
    SetShellHooks({});
    SetMessageBoxHandler(previous);
}

TEST(PathHelpers, FileReaderWriterIsSharedByItsCopies) {
    TempFolder dir;
    const Text path = dir.Join("shared.bin");
    rg_VarnixWenJianDouXieLei file;
    ASSERT_TRUE(file.Open(path, "w+b"));
    rg_VarnixWenJianDouXieLei copy = file;
    auto clone = file.Clone();
    EXPECT_TRUE(copy.Equals(file));
    EXPECT_TRUE(clone->Equals(file));
    ASSERT_TRUE(copy.Write("abc", 3));
    // The three bytes were written through the copy, yet the original reports the new position.
    EXPECT_EQ(file.Tell(), 3);  // one file, one position

    rg_VarnixWenJianDouXieLei other;
    // Opening the same path again gives a separate file object, so equality follows the open file
    // and not its name.
    ASSERT_TRUE(other.Open(path, "rb"));
    EXPECT_FALSE(other.Equals(file));
    // This gives up only this object's share. The file stays open as long as the copy still holds
    // it.
    file.ResetToDefaults();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(copy.IsOpen());
}
