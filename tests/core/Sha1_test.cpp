// The program's SHA-1 against the crypto library's, with and without the processor's SHA instructions.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>
#include <string>

#include "base/core/Sha1.h"

namespace {

std::string LibraryHex(const std::string& bytes) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EXPECT_EQ(EVP_Digest(bytes.data(), bytes.size(), md, &length, EVP_sha1(), nullptr), 1);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out.push_back(hex[md[i] >> 4]);
        out.push_back(hex[md[i] & 15]);
    }
    return out;
}

struct PlainOnly {
    explicit PlainOnly(bool plain) { sha1_detail::UseProcessorInstructions(!plain); }
    ~PlainOnly() { sha1_detail::UseProcessorInstructions(true); }
};

}  // namespace

TEST(Sha1, SameAsTheCryptoLibrary) {
    std::mt19937 random(7);
    std::string bytes(3 * 1024 * 1024 + 37, '\0');
    for (char& c : bytes) c = char(random());
    for (bool plain : {false, true}) {
        SCOPED_TRACE(plain ? "plain code" : "processor instructions where the processor has them");
        PlainOnly mode(plain);
        // Every length around the padding's edges (55, 56, 63, 64 bytes into a block) and across blocks.
        for (size_t size = 0; size <= 200; ++size) {
            const std::string part = bytes.substr(0, size);
            ASSERT_EQ(Sha1Hex(part.data(), part.size()), LibraryHex(part)) << size;
        }
        ASSERT_EQ(Sha1Hex(bytes.data(), bytes.size()), LibraryHex(bytes));
        // Handed over in pieces of every size, not on block boundaries.
        for (int round = 0; round < 20; ++round) {
            const size_t size = random() % 20000;
            Sha1Stream sha;
            for (size_t at = 0; at < size;) {
                const size_t piece = std::min<size_t>(size - at, random() % (round < 10 ? 70 : 5000));
                sha.Update(bytes.data() + at, piece);
                at += piece;
            }
            ASSERT_EQ(sha.Hex(), LibraryHex(bytes.substr(0, size))) << size;
        }
    }
}

// RFC 2202's vectors, a key shorter than a block and one longer (hashed first).
TEST(Sha1, HmacOfTheStandardVectors) {
    EXPECT_EQ(HmacSha1Hex(std::string(20, '\x0b'), "Hi There"), "b617318655057264e28bc0b6fb378c8ef146be00");
    EXPECT_EQ(HmacSha1Hex("Jefe", "what do ya want for nothing?"), "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
    EXPECT_EQ(HmacSha1Hex(std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First"),
              "aa4ae5e15272d00e95705637ce8a3b55ed402112");
}
