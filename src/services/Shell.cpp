#include "services/Shell.h"

#include "base/core/Files.h"
#include "base/core/MessageBox.h"
#include "base/core/PlatformHooks.h"

namespace {

// The host whose "www." label is dropped when an address of it is opened.
constexpr char16_t kPortalHost[] = u"www.baidu.com";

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
    ShowMessageBox(
        u"打开失败：" + target + u"\r\n\r\n" + u"已将该地址复制，请手动到" + u"我的电脑" + u"粘贴打开！",
        MB_OK | MB_ICONINFORMATION, u"信息:");
    return 0;
}
