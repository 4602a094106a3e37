/*
 * Splits paths and addresses at "/", writes whole files, reads colour texts and hands folders or
 * web addresses to the desktop. The name helpers build on each other: the extension and the bare
 * name are cut from GetFileNamePart, and WriteBytesToFile finds the folder to create with
 * GetFolderPart. Key state, opening and the clipboard go through the platform hooks, and each hook
 * is tested before it is called because it may be unset.
 */
#include "services/PathHelpers.h"

#include <sys/stat.h>
#include <unistd.h>

#include "base/core/Files.h"
#include "base/core/MessageBox.h"
#include "base/core/PlatformHooks.h"

namespace {

// The host whose "www." label is dropped when an address of it is opened.
constexpr char16_t kPortalHost[] = u"www.baidu.com";

int32_t LastSlash(const Text& path) {
    return TextFindLast(path, u"/");
}

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Writing must not replace a file the user protected; a rename alone would not notice.
bool TargetRefusesWrites(const Text& path) {
    const Utf8Text p = ToUtf8(path);
    struct stat st {};
    // A path that cannot be examined, such as a file that does not exist yet, is not refused here;
    // the write itself decides.
    if (::stat(p.c_str(), &st) != 0) return false;
    if (S_ISDIR(st.st_mode)) return true;
    // The mode bits are tested as well because access() lets root write regardless of them: 0444 &
    // 0222 is 0, so such a file is refused even for root.
    return (st.st_mode & 0222) == 0 || ::access(p.c_str(), W_OK) != 0;
}

bool StartsWithHttpScheme(const Text& address) {
    return TextStartsWith(address, u"http://", true) || TextStartsWith(address, u"https://", true);
}
}  // namespace

Text RemoveTrailingBackslash(const Text& path) {
    if (path.size() > 1 && path.back() == u'/') return path.substr(0, path.size() - 1);
    return path;
}

Text EnsureTrailingBackslash(const Text& path) {
    if (!path.empty() && path.back() == u'/') return path;
    return path + u"/";
}

Text EnsureTrailingSlash(const Text& url) {
    return EnsureTrailingBackslash(url);
}

Text GetFolderPart(const Text& path, int32_t slashFlag) {
    int32_t at = LastSlash(path);
    if (at < 0) return Text();
    if (at == 0 && slashFlag == 0) return u"/";
    return path.substr(0, size_t(at));
}

Text GetFileNamePart(const Text& path, int32_t) {
    int32_t at = LastSlash(path);
    return at < 0 ? path : path.substr(size_t(at) + 1);
}

Text GetFileNameWithoutExtension(const Text& path) {
    Text name = GetFileNamePart(path);
    // The folder is already gone, so a dot in a folder name does not count. "a.tar.gz" gives
    // "a.tar", and ".profile" gives an empty text.
    int32_t dot = TextFindLast(name, u".");
    return dot < 0 ? name : name.substr(0, size_t(dot));
}

Text GetFileExtension(const Text& path) {
    Text name = GetFileNamePart(path);
    int32_t dot = TextFindLast(name, u".");
    return dot < 0 ? Text() : name.substr(size_t(dot) + 1);
}

bool WriteBytesToFile(const Text& path, const ByteBuffer& bytes) {
    Text folder = GetFolderPart(path);
    if (!folder.empty() && !FolderExists(folder)) CreateFolders(folder);
    if (path.empty() || TargetRefusesWrites(path)) return false;
    return WriteFileAtomically(path, bytes) || WriteFileAtomically(path, bytes);
}

bool IsKeyDown(int32_t virtualKey) {
    const auto hooks = CurrentPlatformHooks();
    return hooks->isKeyDown && hooks->isKeyDown(virtualKey);
}

int32_t HexTextToColour(const Text& text) {
    int32_t hash = TextFind(text, u"#");
    Text digits = hash >= 0 ? text.substr(size_t(hash) + 1) : TextRight(text, 6);
    uint32_t value = 0;
    // "#FF8000" gives the bytes FF, 80 and 00, placed from the low end up: 0xFF + 0x8000 = 33023.
    // An odd last digit is ignored, and a fourth pair fills the top byte.
    for (size_t i = 0, byte = 0; i + 1 < digits.size() && byte < 4; i += 2, ++byte) {
        int hi = HexDigit(digits[i]), lo = HexDigit(digits[i + 1]);
        // A bad low digit makes the whole byte FF, while a bad high digit counts as F: "1G" gives
        // FF and "G1" gives F1.
        uint32_t b = lo < 0 ? 0xFF : uint32_t(((hi < 0 ? 0xF : hi) << 4) | lo);
        value |= b << (8 * byte);
    }
    return int32_t(value);
}

int32_t OpenInShell(const Text& target, const Text&) {
    const auto shell = CurrentPlatformHooks();
    const bool isAddress = TextFind(target, u"://") >= 0;
    if (isAddress && StartsWithHttpScheme(target)) {
        Text address = target;
        const Text portal = kPortalHost;
        // The "://" and "/" around the host keep longer host names from matching; an address that
        // ends right after the host is left unchanged.
        TextReplace(address, u"://" + portal + u"/", u"://" + portal.substr(4) + u"/");
        if (shell->openInShell) shell->openInShell(address);
        return 1;
    }
    // Addresses with other schemes skip the folder test and end at the clipboard, as does a folder
    // the hook fails to open.
    if (!isAddress && FolderExists(target) && shell->openInShell && shell->openInShell(target)) return 1;
    if (shell->setClipboardText) shell->setClipboardText(target);
    ShowMessageBox(
        u"打开失败：" + target + u"\r\n\r\n" + u"已将该地址复制，请手动到" + u"我的电脑" + u"粘贴打开！",
        MB_OK | MB_ICONINFORMATION, u"信息:");
    return 0;
}

bool rg_VarnixWenJianDouXieLei::Equals(const ObjectBase& other) const {
    const auto* o = dynamic_cast<const rg_VarnixWenJianDouXieLei*>(&other);
    // Equality means the same handle, null flag and tag; file contents are not compared.
    return o && o->IsNull() == IsNull() && o->tag == tag && o->Handle() == Handle();
}
