// Texts as raw UTF-16 bytes (no byte order mark, no terminator), the form of the settings file and
// of the long-text side files.
#pragma once

#include <functional>
#include <string_view>

#include "base/core/Text.h"

ByteBuffer TextToUtf16LeBytes(TextView text);
ByteBuffer TextToUtf16BeBytes(TextView text);
// The text's UTF-16LE bytes without a copy: on a little-endian machine its own storage, elsewhere a
// converted copy kept in `copy`. For large texts that are only read as bytes (hashed, written).
std::string_view Utf16LeBytesView(TextView text, ByteBuffer& copy);
// A text's UTF-16LE bytes handed over in pieces, front to back, for a text too large to copy whole
// (an editor's document of hundreds of megabytes): `each` gives `take` every piece in order and
// stops once `take` returns false. `empty` says whether there is any byte at all.
struct Utf16LePieces {
    bool empty = true;
    std::function<void(const std::function<bool(std::string_view bytes)>& take)> each;
};
// The text's bytes as one piece, from its own storage on a little-endian machine (see
// Utf16LeBytesView). The text and `copy` must outlive the pieces.
Utf16LePieces Utf16LePiecesOf(TextView text, ByteBuffer& copy);
// Pairs of bytes as UTF-16LE code units; an odd last byte is dropped.
Text Utf16LeBytesToText(std::string_view bytes);
