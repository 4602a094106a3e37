// Settings that hold a list may instead name a file that holds it.
#pragma once

#include "base/core/Text.h"

// True when text is an absolute path of an existing regular file. Anything else (relative names,
// folders, several lines) is list text.
bool IsListFilePath(const Text& text);
// The list a setting stands for: the content of the file it names (encoding detected; an unreadable
// file gives an empty text), or the setting itself.
Text ReadListSource(const Text& source);
