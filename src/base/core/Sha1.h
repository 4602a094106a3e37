#pragma once

#include <cstddef>

#include "base/core/Text.h"

// SHA-1 of bytes as 40 lowercase hex digits.
Utf8Text Sha1Hex(const void* data, size_t size);
inline Utf8Text Sha1Hex(const ByteBuffer& bytes) {
    return Sha1Hex(bytes.data(), bytes.size());
}
