#pragma once

#include <cstddef>
#include <cstdint>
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
    Sha1Stream(const Sha1Stream&) = delete;
    Sha1Stream& operator=(const Sha1Stream&) = delete;

    void Update(const void* data, size_t size);
    // The digest of every byte given so far, as Sha1Hex writes it; nothing may be added afterwards.
    Utf8Text Hex();

  private:
    uint32_t state_[5];
    uint64_t length_ = 0;  // bytes given so far
    unsigned char pending_[64];
    size_t pendingSize_ = 0;
};

// HMAC-SHA-1 (RFC 2104) of data under key, as 40 lowercase hex digits: a mark only the key's holder
// can make.
Utf8Text HmacSha1Hex(std::string_view key, std::string_view data);

namespace sha1_detail {
// Whether the processor's SHA instructions are used (when it has them); tests turn them off to check
// the code other processors run too.
void UseProcessorInstructions(bool use);
}  // namespace sha1_detail
