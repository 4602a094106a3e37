/*
 * Checks OpenInShell with the desktop, clipboard and message box replaced by fakes that record
 * their arguments. Folders and web addresses reach the desktop; other targets are refused with a
 * message and put on the clipboard for the user to paste.
 */
#include "services/Shell.h"

#include <gtest/gtest.h>

#include "base/core/MessageBox.h"
#include "base/core/PathHelpers.h"
#include "base/core/PlatformHooks.h"
#include "support/TempFolder.h"

TEST(Shell, OpenInShellOpensOnlyFoldersAndWebAddresses) {
    TempFolder dir;
    ASSERT_TRUE(WriteBytesToFile(dir.Join("run.sh"), ByteBuffer("#!/bin/sh\n")));
    TextList opened, clipboard, messages;
    bool openSucceeds = true;
    PlatformHooks fakes;
    fakes.openInShell = [&](const Text& t) { return opened.push_back(t), openSucceeds; };
    fakes.setClipboardText = [&](const Text& t) { clipboard.push_back(t); };
    fakes.messageBox = [&](const Text& m, int32_t flags, const Text& caption, void* owner) {
        EXPECT_EQ(flags, MB_ICONINFORMATION);
        EXPECT_EQ(owner, nullptr);
        messages.push_back(caption + m);
        return IDOK;
    };
    // Declared after the locals that the fakes capture, so it is destroyed before them.
    ScopedPlatformHooks hooks(std::move(fakes));

    EXPECT_EQ(OpenInShell(dir.Join()), 1);
    EXPECT_EQ(OpenInShell(u"https://www.baidu.com/s?wd=1"), 1);
    EXPECT_EQ(OpenInShell(u"HTTP://example.org/"), 1);
    EXPECT_EQ(opened, (TextList{dir.Join(), u"https://baidu.com/s?wd=1", u"HTTP://example.org/"}));
    EXPECT_TRUE(messages.empty());

    const Text missing = dir.Join("没有");
    for (const Text& refused : {missing, dir.Join("run.sh"), Text(u"file:///etc/passwd"), Text(u"smb://h/x")})
        EXPECT_EQ(OpenInShell(refused), 0) << ToUtf8(refused);
    EXPECT_EQ(opened.size(), 3u);
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(clipboard.front(), missing);
    EXPECT_EQ(messages.front(),
              u"信息:打开失败：" + missing + u"\r\n\r\n已将该地址复制，请打开文件管理器，按 Ctrl+L 后粘贴到地址栏打开！");

    // The message shows a path as other file messages do; the clipboard has the path itself.
    const Text odd = dir.Join("a\rb\xE2\x80\x8B");
    // The name holds a carriage return and a zero-width space. The message spells them out as
    // <U+000D> and <U+200B>, but the clipboard keeps the real characters, since a path with the
    // visible form would not match the folder.
    EXPECT_EQ(OpenInShell(odd), 0);
    EXPECT_EQ(clipboard.back(), odd);
    EXPECT_EQ(messages.back(), u"信息:打开失败：" + dir.Join("a<U+000D>b<U+200B>") +
                                   u"\r\n\r\n已将该地址复制，请打开文件管理器，按 Ctrl+L 后粘贴到地址栏打开！");

    // A folder the desktop cannot open is reported too; an address never is.
    openSucceeds = false;
    EXPECT_EQ(OpenInShell(dir.Join()), 0);
    EXPECT_EQ(OpenInShell(u"https://example.org/"), 1);
    // Four refusals, the odd name and the folder that failed to open.
    EXPECT_EQ(messages.size(), 6u);
}
