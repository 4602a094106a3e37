#pragma once

#include <cstddef>
#include <string_view>

#include "base/core/Text.h"

// SHA-1 of bytes as 40 lowercase hex digits.
Utf8Text Sha1Hex(const void* data, size_t size);
inline Utf8Text Sha1Hex(const ByteBuffer& bytes) {
    return Sha1Hex(bytes.data(), bytes.size());
}

// The same over bytes handed over piece by piece, for contents never held whole.
class Sha1Stream {
  public:
    Sha1Stream();
    ~Sha1Stream();
    Sha1Stream(const Sha1Stream&) = delete;
    Sha1Stream& operator=(const Sha1Stream&) = delete;

    void Update(const void* data, size_t size);
    // The digest of every byte given so far, as Sha1Hex writes it; nothing may be added afterwards.
    Utf8Text Hex();

  private:
    void* context_;  // the library's digest context
};

// HMAC-SHA-256 of data under key, as 64 lowercase hex digits.
Utf8Text HmacSha256Hex(std::string_view key, std::string_view data);
