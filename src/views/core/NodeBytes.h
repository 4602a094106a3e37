// Byte searches and little-endian integers over the tree box's node buffer and its snapshots.
#pragma once

#include <string.h>  // memmem, memrchr

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "base/core/Text.h"

namespace node_bytes {

// First occurrence of pattern at or after from (clamped to the buffer); -1 when none or when the
// pattern is empty.
inline int32_t Find(std::string_view bytes, std::string_view pattern, int64_t from) {
    const int64_t size = int64_t(bytes.size());
    if (pattern.empty()) return -1;
    from = std::clamp<int64_t>(from, 0, size);
    if (size - from < int64_t(pattern.size())) return -1;
    if (pattern.size() > 16) {
        const void* hit = memmem(bytes.data() + from, size_t(size - from), pattern.data(), pattern.size());
        return hit ? int32_t(static_cast<const char*>(hit) - bytes.data()) : -1;
    }
    // Markers and level patterns are short and the hits lie close together, where memmem's set-up
    // per call costs more than the search: look for the first byte, then compare.
    const char* const data = bytes.data();
    const int64_t lastStart = size - int64_t(pattern.size());
    for (int64_t p = from; p <= lastStart;) {
        const void* hit = memchr(data + p, pattern[0], size_t(lastStart - p + 1));
        if (!hit) return -1;
        p = static_cast<const char*>(hit) - data;
        size_t k = 1;
        while (k < pattern.size() && data[p + int64_t(k)] == pattern[k]) ++k;
        if (k == pattern.size()) return int32_t(p);
        ++p;
    }
    return -1;
}

// Last occurrence of pattern that ends at or before lastByte; -1 when none.
inline int32_t FindBackward(std::string_view bytes, std::string_view pattern, int64_t lastByte) {
    if (pattern.empty()) return -1;
    const int64_t length = int64_t(pattern.size());
    int64_t start = std::min(lastByte - length + 1, int64_t(bytes.size()) - length);
    while (start >= 0) {
        // In windows: the match is usually near, and a sanitizer checks the whole range handed to
        // memrchr, not just the bytes up to the match.
        const int64_t low = std::max<int64_t>(0, start - 255);
        const void* hit = memrchr(bytes.data() + low, pattern[0], size_t(start - low + 1));
        if (!hit) {
            start = low - 1;
            continue;
        }
        const int64_t p = static_cast<const char*>(hit) - bytes.data();
        if (memcmp(bytes.data() + p, pattern.data(), pattern.size()) == 0) return int32_t(p);
        start = p - 1;
    }
    return -1;
}

// Bytes outside the buffer read as 0.
inline int32_t ReadInt32(std::string_view bytes, int64_t pos) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const int64_t at = pos + i;
        if (at >= 0 && at < int64_t(bytes.size())) value |= uint32_t(uint8_t(bytes[size_t(at)])) << (8 * i);
    }
    return int32_t(value);
}

inline void AppendInt32(ByteBuffer& out, int32_t value) {
    const uint32_t u = uint32_t(value);
    for (int i = 0; i < 4; ++i) out.push_back(char((u >> (8 * i)) & 0xFF));
}

}  // namespace node_bytes
