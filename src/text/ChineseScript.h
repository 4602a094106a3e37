// Simplified and traditional Chinese script conversion over the program's built-in tables.
#pragma once

#include <cstdint>

#include "base/core/Text.h"

// Converts simplified Chinese to traditional (toTraditional non-zero) or back, as OpenCC's s2t and t2s
// configurations do, over the program's built-in copy of their dictionaries: at each position the
// longest phrase of the phrase dictionary takes its first candidate (杂志 → 雜誌, 雜誌 → 杂志), failing
// any phrase the character takes the first candidate of the character dictionary, else it stays.
// The result always has the length of the source in code units, so positions in it stay valid: a
// candidate of another length is not taken (a phrase's characters then convert one by one). NUL and
// surrogates that form no pair stay as they are and end every phrase. Returns false, leaving the text
// unchanged, only when the built-in tables are damaged.
bool ConvertChineseScript(Text& text, int32_t toTraditional);
