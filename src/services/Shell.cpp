#include "services/Shell.h"

#include "base/core/Files.h"
#include "base/core/MessageBox.h"
#include "base/core/PlatformHooks.h"
#include "text/FileNames.h"

namespace {

// The host whose "www." label is dropped when an address of it is opened.
constexpr char16_t kPortalHost[] = u"www.baidu.com";

constexpr char16_t kPasteItYourself[] = u"已将该地址复制，请打开文件管理器，按 Ctrl+L 后粘贴到地址栏打开！";

bool StartsWithHttpScheme(const Text& address) {
    return TextStartsWith(address, u"http://", true) || TextStartsWith(address, u"https://", true);
}
}  // namespace

int32_t OpenInShell(const Text& target, const Text&) {
    const auto shell = CurrentPlatformHooks();
    const bool isAddress = TextFind(target, u"://") >= 0;
    if (isAddress && StartsWithHttpScheme(target)) {
        Text address = target;
        const Text portal = kPortalHost;
        TextReplace(address, u"://" + portal + u"/", u"://" + portal.substr(4) + u"/");
        if (shell->openInShell) shell->openInShell(address);
        return 1;
    }
    if (!isAddress && FolderExists(target) && shell->openInShell && shell->openInShell(target)) return 1;
    if (shell->setClipboardText) shell->setClipboardText(target);
    // Said as a Linux desktop has it: a file manager's location bar takes a pasted path (Ctrl+L).
    // The clipboard has the target itself; the message shows it as other file messages do.
    ShowMessageBox(u"打开失败：" + ShownName(target) + u"\r\n\r\n" + kPasteItYourself, MB_OK | MB_ICONINFORMATION,
                   u"信息:");
    return 0;
}
