// File names on disk are bytes, usually UTF-8. A name that is not valid UTF-8 must still be reachable:
// each byte that cannot be decoded is carried as the lone surrogate U+DC80 + (byte - 0x80), and turned
// back into the same byte on the way out, so listing a folder and opening what it listed finds the
// same file.
#pragma once

#include <string>
#include <string_view>

#include "base/core/Text.h"

Text PathFromNative(std::string_view bytes);
std::string PathToNative(TextView path);
