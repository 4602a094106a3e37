// Fixed hashes of bytes. Their values are stored in caches and sets (the icon cache's keys, the
// word lists' tables compiled into the program), so the arithmetic never changes. Header-only, so
// that the build's own tools can make those tables with the program's very hashes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The 32-bit hash of a byte buffer: length, then x5 + each little-endian word, then each left-over
// byte, masked to 31 bits.
inline int32_t ByteBufferHash(std::string_view bytes) {
    const size_t n = bytes.size();
    uint32_t x = uint32_t(n);
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const auto* b = reinterpret_cast<const uint8_t*>(bytes.data() + i);
        x = x * 5 + (uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
    }
    for (; i < n; ++i) x = x * 5 + uint8_t(bytes[i]);
    return int32_t(x & 0x7FFFFFFFu);
}

// A fixed 64-bit hash of a byte window; 0 for no bytes.
inline int64_t HashBytes64(std::string_view bytes) {
    const size_t n = bytes.size();
    if (n == 0) return 0;
    uint64_t h = 0;
    for (size_t k = 1; k <= n; ++k) {
        // The product is a signed 32-bit value (wrapping), sign-extended to 64 bits.
        const int32_t product = int32_t(uint32_t(uint8_t(bytes[k - 1])) * uint32_t(k));
        h = h * 31 + uint64_t(int64_t(product));
    }
    return int64_t(uint64_t(n) * h + uint64_t(uint32_t(ByteBufferHash(bytes))));
}
