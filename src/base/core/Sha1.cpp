#include "base/core/Sha1.h"

// The digest functions themselves, not the provider layer: they need no library start (which reads
// the system's OpenSSL configuration and fetches an implementation), yet run the same machine code.
// The start-up check of settings and side files hashes a few small buffers, so that start would be
// most of its cost; the web access still starts the library, with its configuration, when it is
// first used.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>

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

Utf8Text Sha1Stream::Hex() {
    unsigned char md[SHA_DIGEST_LENGTH];
    SHA1_Final(md, static_cast<SHA_CTX*>(context_));
    static const char* hex = "0123456789abcdef";
    Utf8Text out;
    for (unsigned char byte : md) {
        out.push_back(hex[byte >> 4]);
        out.push_back(hex[byte & 15]);
    }
    return out;
}
