// Path, file and shell helpers. Paths use "/" as their separator; the slash flag of the folder and
// file-name helpers keeps its meaning for callers (non-zero: the text is an address), but both kinds
// split at "/".
#pragma once

#include <cstdint>
#include <functional>

#include "base/core/FileStream.h"
#include "base/core/ObjectBase.h"
#include "base/core/Text.h"

// The path without its last character when that is "/" (one at most). The root "/" stays "/".
Text RemoveTrailingBackslash(const Text& path);
// The path + "/" unless it already ends with "/"; an empty path gives "/".
Text EnsureTrailingBackslash(const Text& path);
// The address + "/" unless it already ends with "/"; an empty text gives "/".
Text EnsureTrailingSlash(const Text& url);
// The text before the last "/", empty when there is none. For a path (slash flag 0) whose only
// separator is the leading one, the folder is the root "/".
Text GetFolderPart(const Text& path, int32_t slashFlag = 0);
// The text after the last "/"; the whole text when there is none.
Text GetFileNamePart(const Text& path, int32_t slashFlag = 0);
// The file name cut before its last "."; the whole name when it holds none.
Text GetFileNameWithoutExtension(const Text& path);
// The text after the last "." of the file name, without the dot; empty when there is none.
Text GetFileExtension(const Text& path);

// Writes the bytes as the whole file, creating the missing folders first. The file is replaced
// through a temporary file and a rename, so the old file stays intact when the write fails; one
// failed attempt is retried. A file without write permission is left alone (false), as a program
// opening it for writing would be refused. False for an empty path.
bool WriteBytesToFile(const Text& path, const ByteBuffer& bytes);

// Virtual-key codes the program asks about.
constexpr int32_t kKeyShift = 0x10;
constexpr int32_t kKeyControl = 0x11;
constexpr int32_t kKeyAlt = 0x12;
// True when the key is down now. The window layer installs the answer; without it no key is down.
bool IsKeyDown(int32_t virtualKey);
void SetKeyStateHook(std::function<bool(int32_t virtualKey)> hook);

// A colour value (red in the low byte) from hexadecimal text: the digits after the first "#", or
// the last six characters when there is no "#".
int32_t HexTextToColour(const Text& text);

// What the window layer lends to OpenInShell.
struct ShellHooks {
    // Opens an existing folder in the file manager or an http(s) address in the browser, without
    // a shell; true on success.
    std::function<bool(const Text& target)> open;
    std::function<void(const Text& text)> setClipboardText;
};
void SetShellHooks(ShellHooks hooks);

// Opens a folder or an http(s) address. Only existing folders and http or https addresses are
// opened: a file could be a program or a launcher, and other schemes could start anything. A target
// that cannot be opened is put on the clipboard and a message box says so; then 0 is returned. Addresses give
// 1 once handed on. The parameters are not passed on (callers pass none).
int32_t OpenInShell(const Text& target, const Text& parameters = Text());

// A file reader and writer shared by its copies.
class rg_VarnixWenJianDouXieLei : public FileStream, public Object<rg_VarnixWenJianDouXieLei> {
  public:
    ZT_OBJECT(rg_Varnix_MingLingJi, rg_VarnixWenJianDouXieLei)
    bool Equals(const ObjectBase& other) const override;
};
