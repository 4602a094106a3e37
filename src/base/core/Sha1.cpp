#include "base/core/Sha1.h"

#include <openssl/evp.h>

#include <new>

Utf8Text Sha1Hex(const void* data, size_t size) {
    Sha1Stream sha;
    sha.Update(data, size);
    return sha.Hex();
}

Sha1Stream::Sha1Stream() : context_(EVP_MD_CTX_new()) {
    if (!context_ || EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(context_), EVP_sha1(), nullptr) != 1)
        throw std::bad_alloc();
}

Sha1Stream::~Sha1Stream() {
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(context_));
}

void Sha1Stream::Update(const void* data, size_t size) {
    if (size > 0) EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(context_), data, size);
}

Utf8Text Sha1Stream::Hex() {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(context_), md, &len);
    static const char* hex = "0123456789abcdef";
    Utf8Text out;
    for (unsigned int i = 0; i < len; ++i) {
        out.push_back(hex[md[i] >> 4]);
        out.push_back(hex[md[i] & 15]);
    }
    return out;
}
