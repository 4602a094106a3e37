#include "services/Shell.h"

#include <mutex>

#include "base/core/Files.h"
#include "base/core/MessageBox.h"

namespace {
std::mutex g_hookLock;
ShellHooks g_shell;

// The host whose "www." label is dropped when an address of it is opened.
constexpr char16_t kPortalHost[] = u"www.baidu.com";

bool StartsWithHttpScheme(const Text& address) {
    return TextStartsWith(address, u"http://", true) || TextStartsWith(address, u"https://", true);
}
}  // namespace

void SetShellHooks(ShellHooks hooks) {
    std::lock_guard<std::mutex> lock(g_hookLock);
    g_shell = std::move(hooks);
}

int32_t OpenInShell(const Text& target, const Text&) {
    ShellHooks shell;
    {
        std::lock_guard<std::mutex> lock(g_hookLock);
        shell = g_shell;
    }
    const bool isAddress = TextFind(target, u"://") >= 0;
    if (isAddress && StartsWithHttpScheme(target)) {
        Text address = target;
        const Text portal = kPortalHost;
        TextReplace(address, u"://" + portal + u"/", u"://" + portal.substr(4) + u"/");
        if (shell.open) shell.open(address);
        return 1;
    }
    if (!isAddress && FolderExists(target) && shell.open && shell.open(target)) return 1;
    if (shell.setClipboardText) shell.setClipboardText(target);
    ShowMessageBox(
        u"打开失败：" + target + u"\r\n\r\n" + u"已将该地址复制，请手动到" + u"我的电脑" + u"粘贴打开！",
        MB_OK | MB_ICONINFORMATION, u"信息:");
    return 0;
}
