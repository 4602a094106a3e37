// Texts as raw UTF-16 bytes (no byte order mark, no terminator), the form of the settings file and
// of the long-text side files.
#pragma once

#include <string_view>

#include "base/core/Text.h"

ByteBuffer TextToUtf16LeBytes(TextView text);
ByteBuffer TextToUtf16BeBytes(TextView text);
// Pairs of bytes as UTF-16LE code units; an odd last byte is dropped.
Text Utf16LeBytesToText(std::string_view bytes);
