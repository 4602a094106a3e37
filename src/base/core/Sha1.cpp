#include "base/core/Sha1.h"

#include <openssl/evp.h>

Utf8Text Sha1Hex(const void* data, size_t size) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(data, size, md, &len, EVP_sha1(), nullptr);
    static const char* hex = "0123456789abcdef";
    Utf8Text out;
    for (unsigned int i = 0; i < len; ++i) {
        out.push_back(hex[md[i] >> 4]);
        out.push_back(hex[md[i] & 15]);
    }
    return out;
}
