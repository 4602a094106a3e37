#include "base/core/Sha1.h"

// The program's own SHA-1, so that no crypto library is loaded at start-up, which hashes the settings
// file and its side files. Processors with the SHA extensions run the block function in those
// instructions (as fast as the crypto library on such a processor). Others run the plain code for
// small inputs; for long ones (a saved text at the close) they open the crypto library at that first
// use and run its block function, several times as fast as the plain code there.

#include <dlfcn.h>
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>

#include <atomic>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define ZT_SHA1_X86 1
#endif

namespace {

inline uint32_t Rotl(uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

inline uint32_t LoadBigEndian(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

void CompressPlain(uint32_t state[5], const unsigned char* data, size_t blocks) {
    for (; blocks > 0; --blocks, data += 64) {
        uint32_t w[80];
        for (int i = 0; i < 16; ++i) w[i] = LoadBigEndian(data + 4 * i);
        for (int i = 16; i < 80; ++i) w[i] = Rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
        const auto round = [&](uint32_t f, uint32_t k, uint32_t word) {
            const uint32_t t = Rotl(a, 5) + f + e + k + word;
            e = d;
            d = c;
            c = Rotl(b, 30);
            b = a;
            a = t;
        };
        for (int i = 0; i < 20; ++i) round(d ^ (b & (c ^ d)), 0x5A827999, w[i]);
        for (int i = 20; i < 40; ++i) round(b ^ c ^ d, 0x6ED9EBA1, w[i]);
        for (int i = 40; i < 60; ++i) round((b & c) | (d & (b | c)), 0x8F1BBCDC, w[i]);
        for (int i = 60; i < 80; ++i) round(b ^ c ^ d, 0xCA62C1D6, w[i]);
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
    }
}

#ifdef ZT_SHA1_X86

// Four rounds at a time: group g (rounds 4g to 4g+3) takes message words W[4g..4g+3], kept in a ring
// of four registers; groups from 4 on derive theirs from the four groups before.
#define ZT_SHA1_TARGET __attribute__((target("sha,sse4.1,ssse3")))

template <int F>
ZT_SHA1_TARGET inline void ShaNiGroups(int first, __m128i (&w)[4], __m128i& abcd, __m128i& before) {
    for (int g = first; g < 5 * F + 5; ++g) {
        __m128i& slot = w[g % 4];
        slot = _mm_sha1msg2_epu32(_mm_xor_si128(_mm_sha1msg1_epu32(slot, w[(g + 1) % 4]), w[(g + 2) % 4]), w[(g + 3) % 4]);
        const __m128i e = _mm_sha1nexte_epu32(before, slot);
        before = abcd;
        abcd = _mm_sha1rnds4_epu32(abcd, e, F);
    }
}

ZT_SHA1_TARGET void CompressShaNi(uint32_t state[5], const unsigned char* data, size_t blocks) {
    const __m128i byteSwap = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
    __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
    __m128i e0 = _mm_set_epi32(int(state[4]), 0, 0, 0);
    for (; blocks > 0; --blocks, data += 64) {
        const __m128i abcdBefore = abcd, eBefore = e0;
        __m128i w[4];
        for (int i = 0; i < 4; ++i)
            w[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i)), byteSwap);
        // Groups 0 to 3 take the block's own words.
        __m128i before = abcd;
        abcd = _mm_sha1rnds4_epu32(abcd, _mm_add_epi32(e0, w[0]), 0);
        for (int g = 1; g < 4; ++g) {
            const __m128i e = _mm_sha1nexte_epu32(before, w[g]);
            before = abcd;
            abcd = _mm_sha1rnds4_epu32(abcd, e, 0);
        }
        ShaNiGroups<0>(4, w, abcd, before);
        ShaNiGroups<1>(5, w, abcd, before);
        ShaNiGroups<2>(10, w, abcd, before);
        ShaNiGroups<3>(15, w, abcd, before);
        e0 = _mm_sha1nexte_epu32(before, eBefore);
        abcd = _mm_add_epi32(abcd, abcdBefore);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
    state[4] = uint32_t(_mm_extract_epi32(e0, 3));
}

bool ProcessorHasSha() {
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    const bool ssse3 = c & (1u << 9), sse41 = c & (1u << 19);
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
    return ssse3 && sse41 && (b & (1u << 29));
}

#endif

// The crypto library's one-block function carries on from this file's state, put in the library's
// digest state (only its header is used here, for that state's layout).
using LibraryBlockFunction = decltype(&SHA1_Transform);

// The library's block function, opened at the first long input; null when the library is missing.
LibraryBlockFunction LibraryBlocks() {
    static LibraryBlockFunction function = [] {
        void* library = dlopen("libcrypto.so.3", RTLD_NOW | RTLD_LOCAL);
        return library ? reinterpret_cast<LibraryBlockFunction>(dlsym(library, "SHA1_Transform")) : nullptr;
    }();
    return function;
}

constexpr size_t kLibraryFromBlocks = 1024;  // 64 KB in one piece

std::atomic<bool> useProcessorInstructions{true};

void Compress(uint32_t state[5], const unsigned char* data, size_t blocks) {
#ifdef ZT_SHA1_X86
    static const bool hasSha = ProcessorHasSha();
    if (hasSha && useProcessorInstructions.load(std::memory_order_relaxed)) {
        CompressShaNi(state, data, blocks);
        return;
    }
#endif
    if (blocks >= kLibraryFromBlocks) {
        if (const LibraryBlockFunction function = LibraryBlocks()) {
            SHA_CTX library{state[0], state[1], state[2], state[3], state[4], 0, 0, {}, 0};
            for (; blocks > 0; --blocks, data += 64) function(&library, data);
            const uint32_t after[5] = {library.h0, library.h1, library.h2, library.h3, library.h4};
            std::memcpy(state, after, sizeof after);
            return;
        }
    }
    CompressPlain(state, data, blocks);
}

}  // namespace

void sha1_detail::UseProcessorInstructions(bool use) {
    useProcessorInstructions.store(use, std::memory_order_relaxed);
}

Utf8Text Sha1Hex(const void* data, size_t size) {
    Sha1Stream sha;
    sha.Update(data, size);
    return sha.Hex();
}

Sha1Stream::Sha1Stream() : state_{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0} {}

void Sha1Stream::Update(const void* data, size_t size) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    length_ += size;
    if (pendingSize_ > 0) {
        const size_t take = std::min(size, sizeof pending_ - pendingSize_);
        std::memcpy(pending_ + pendingSize_, p, take);
        pendingSize_ += take;
        p += take;
        size -= take;
        if (pendingSize_ < sizeof pending_) return;
        Compress(state_, pending_, 1);
        pendingSize_ = 0;
    }
    if (size >= 64) {
        Compress(state_, p, size / 64);
        p += size / 64 * 64;
        size %= 64;
    }
    if (size > 0) std::memcpy(pending_, p, size);
    pendingSize_ = size;
}

Utf8Text Sha1Stream::Hex() {
    // Padding: a 1 bit, zeros up to 8 bytes short of a block, then the length in bits, big-endian.
    const uint64_t bits = length_ * 8;
    unsigned char tail[72] = {0x80};
    const size_t padding = (pendingSize_ < 56 ? 56 : 120) - pendingSize_;
    for (int i = 0; i < 8; ++i) tail[padding + i] = (unsigned char)(bits >> (56 - 8 * i));
    Update(tail, padding + 8);
    static const char* hex = "0123456789abcdef";
    Utf8Text out;
    out.reserve(40);
    for (uint32_t word : state_)
        for (int shift = 28; shift >= 0; shift -= 4) out.push_back(hex[(word >> shift) & 15]);
    return out;
}

Utf8Text HmacSha1Hex(std::string_view key, std::string_view data) {
    constexpr size_t kBlock = 64;
    const auto digest = [](const Utf8Text& hex, unsigned char* out) {
        const auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
        for (size_t i = 0; i < 20; ++i) out[i] = static_cast<unsigned char>(nibble(hex[2 * i]) << 4 | nibble(hex[2 * i + 1]));
    };
    unsigned char block[kBlock] = {};
    if (key.size() > kBlock) {
        digest(Sha1Hex(key.data(), key.size()), block);
    } else {
        std::memcpy(block, key.data(), key.size());
    }
    unsigned char pad[kBlock], inner[20];
    for (size_t i = 0; i < kBlock; ++i) pad[i] = block[i] ^ 0x36;
    Sha1Stream innerHash;
    innerHash.Update(pad, kBlock);
    innerHash.Update(data.data(), data.size());
    digest(innerHash.Hex(), inner);
    for (size_t i = 0; i < kBlock; ++i) pad[i] = block[i] ^ 0x5c;
    Sha1Stream outerHash;
    outerHash.Update(pad, kBlock);
    outerHash.Update(inner, sizeof inner);
    return outerHash.Hex();
}
