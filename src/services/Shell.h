// Opening folders and web addresses with the desktop's programs.
#pragma once

#include <cstdint>

#include "base/core/Text.h"

// Opens a folder or an http(s) address through the window layer's openInShell platform hook
// (base/core/PlatformHooks.h). Only existing folders and http or https addresses are
// opened: a file could be a program or a launcher, and other schemes could start anything. A target
// that cannot be opened is put on the clipboard and a message box says so; then 0 is returned. Addresses give
// 1 once handed on. The parameters are not passed on (callers pass none).
int32_t OpenInShell(const Text& target, const Text& parameters = Text());
