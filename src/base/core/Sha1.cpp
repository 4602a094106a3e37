#include "base/core/Sha1.h"

// The digest functions themselves, not the provider layer: they need no library start (which reads
// the system's OpenSSL configuration and fetches an implementation), yet run the same machine code.
// The start-up check of settings and side files hashes a few small buffers, so that start would be
// most of its cost; the web access still starts the library, with its configuration, when it is
// first used.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>

#include <cstring>
#include <new>

Utf8Text Sha1Hex(const void* data, size_t size) {
    Sha1Stream sha;
    sha.Update(data, size);
    return sha.Hex();
}

Sha1Stream::Sha1Stream() : context_(new SHA_CTX) {
    if (SHA1_Init(static_cast<SHA_CTX*>(context_)) != 1) {
        delete static_cast<SHA_CTX*>(context_);
        throw std::bad_alloc();
    }
}

Sha1Stream::~Sha1Stream() {
    delete static_cast<SHA_CTX*>(context_);
}

void Sha1Stream::Update(const void* data, size_t size) {
    if (size > 0) SHA1_Update(static_cast<SHA_CTX*>(context_), data, size);
}

namespace {
Utf8Text HexOf(const unsigned char* md, size_t size) {
    static const char* hex = "0123456789abcdef";
    Utf8Text out;
    for (size_t i = 0; i < size; ++i) {
        out.push_back(hex[md[i] >> 4]);
        out.push_back(hex[md[i] & 15]);
    }
    return out;
}
}  // namespace

Utf8Text Sha1Stream::Hex() {
    unsigned char md[SHA_DIGEST_LENGTH];
    SHA1_Final(md, static_cast<SHA_CTX*>(context_));
    return HexOf(md, sizeof md);
}

Utf8Text HmacSha256Hex(std::string_view key, std::string_view data) {
    constexpr size_t kBlock = 64;
    unsigned char block[kBlock] = {};
    SHA256_CTX context;
    if (key.size() > kBlock) {
        SHA256_Init(&context);
        SHA256_Update(&context, key.data(), key.size());
        SHA256_Final(block, &context);
    } else {
        std::memcpy(block, key.data(), key.size());
    }
    unsigned char pad[kBlock], inner[SHA256_DIGEST_LENGTH], md[SHA256_DIGEST_LENGTH];
    for (size_t i = 0; i < kBlock; ++i) pad[i] = block[i] ^ 0x36;
    SHA256_Init(&context);
    SHA256_Update(&context, pad, kBlock);
    SHA256_Update(&context, data.data(), data.size());
    SHA256_Final(inner, &context);
    for (size_t i = 0; i < kBlock; ++i) pad[i] = block[i] ^ 0x5c;
    SHA256_Init(&context);
    SHA256_Update(&context, pad, kBlock);
    SHA256_Update(&context, inner, sizeof inner);
    SHA256_Final(md, &context);
    return HexOf(md, sizeof md);
}
