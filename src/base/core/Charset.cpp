#include "base/core/Charset.h"

#include <unicode/ucnv.h>
#include <unicode/uset.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "base/core/CpuFeatures.h"
#include "base/core/LargeBuffer.h"

#if ZT_HAVE_CPU_FEATURES
#include <immintrin.h>
#define ZT_CHARSET_SSSE3 1
#endif

namespace {
struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

ConverterPtr OpenConverter(const char* name) {
    UErrorCode err = U_ZERO_ERROR;
    UConverter* c = ucnv_open(name, &err);
    if (U_FAILURE(err)) {
        if (c) ucnv_close(c);
        return nullptr;
    }
    return ConverterPtr(c);
}

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// How often a decoder tells its writer how much is still to come (see Utf16Writer::AtLeast).
constexpr size_t kPromiseStep = 64 * 1024;

// Eight bytes below 0x80 from bytes[i] on are written as eight units; false (and nothing
// written) when there are fewer or one is not ASCII. Runs of Latin text take this path.
bool PutEightAscii(std::string_view bytes, size_t i, Utf16Writer& out) {
    uint64_t word;
    if (i + 8 > bytes.size()) return false;
    std::memcpy(&word, bytes.data() + i, 8);
    if (word & 0x8080808080808080ull) return false;
    char16_t* to = out.Room(8);
    for (size_t k = 0; k < 8; ++k) to[k] = char16_t(uint8_t(bytes[i + k]));
    out.Advance(8);
    return true;
}

// An LF among the eight bytes from bytes[i] on; true when there are fewer (PutEightAscii takes
// none of them then either).
bool HasLineFeed(std::string_view bytes, size_t i) {
    uint64_t word;
    if (i + 8 > bytes.size()) return true;
    std::memcpy(&word, bytes.data() + i, 8);
    const uint64_t x = word ^ 0x0A0A0A0A0A0A0A0Aull;  // a zero byte where an LF was
    return ((x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull) != 0;
}

#if ZT_CHARSET_SSSE3
// The sixteen bytes at p widened to sixteen units at `to`, all of them written; how many of them lead
// below 0x80 (1-16 where the first is ASCII). SSE2, which every x86-64 has.
inline size_t WidenAsciiSixteen(const char* p, char16_t* to) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_unpacklo_epi8(v, _mm_setzero_si128()));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 8), _mm_unpackhi_epi8(v, _mm_setzero_si128()));
    return size_t(__builtin_ctz(unsigned(_mm_movemask_epi8(v)) | 0x10000u));
}
#endif

#if ZT_CHARSET_SSSE3
// Chinese text is mostly three-byte characters, and those take a vector path where the processor
// has SSSE3 (checked at run time; the baseline has only SSE2): 15 bytes give 5 units per step.

// The three-byte characters and the ASCII from bytes[i] on (with kCrLf, no LF), five characters or
// up to sixteen ASCII bytes a step while 16 bytes are left before end, up to the first byte that
// starts neither; the index after the last one taken. What is not taken (anything else, or the last
// few) is left to the caller's one-at-a-time path, which gives the same units.
template <bool kCrLf>
__attribute__((target("ssse3"))) size_t PutCharacterRunSsse3(const char* bytes, size_t i, size_t end,
                                                             Utf16Writer& out) {
    // Lane k (0-4) of `heads`: byte 3k in the high half, byte 3k + 1 in the low one; of `tails`:
    // byte 3k + 2. Lanes 5-7 repeat lane 4, so they pass or fail with it.
    const __m128i heads = _mm_setr_epi8(1, 0, 4, 3, 7, 6, 10, 9, 13, 12, 13, 12, 13, 12, 13, 12);
    const __m128i tails = _mm_setr_epi8(2, -1, 5, -1, 8, -1, 11, -1, 14, -1, 14, -1, 14, -1, 14, -1);
    // Written straight into room for many steps at a time, so that the writer's count is not
    // loaded and stored in every step.
    constexpr size_t kRoom = 1024;
    while (i + 16 <= end) {
        char16_t* const room = out.Room(kRoom);
        size_t put = 0;
        bool stopped = false;
        while (put + 16 <= kRoom && i + 16 <= end) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
            if (int8_t(bytes[i]) >= 0) {
                // ASCII markup and spaces between the characters: all sixteen written, those before
                // the first other byte (or LF) taken.
                unsigned stop = unsigned(_mm_movemask_epi8(v));
                if constexpr (kCrLf) stop |= unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(room + put), _mm_unpacklo_epi8(v, _mm_setzero_si128()));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(room + put + 8), _mm_unpackhi_epi8(v, _mm_setzero_si128()));
                const size_t taken = size_t(__builtin_ctz(stop | 0x10000u));
                put += taken;
                i += taken;
                if (taken == 0) {
                    stopped = true;
                    break;
                }
                continue;
            }
            const __m128i a = _mm_shuffle_epi8(v, heads), b = _mm_shuffle_epi8(v, tails);
            // 1110xxxx 10xxxxxx 10xxxxxx
            const __m128i form = _mm_and_si128(_mm_cmpeq_epi16(_mm_and_si128(a, _mm_set1_epi16(short(0xF0C0))),
                                                               _mm_set1_epi16(short(0xE080))),
                                               _mm_cmpeq_epi16(_mm_and_si128(b, _mm_set1_epi16(0x00C0)),
                                                               _mm_set1_epi16(0x0080)));
            const __m128i units = _mm_or_si128(
                _mm_or_si128(_mm_slli_epi16(_mm_and_si128(a, _mm_set1_epi16(0x0F00)), 4),
                             _mm_slli_epi16(_mm_and_si128(a, _mm_set1_epi16(0x003F)), 6)),
                _mm_and_si128(b, _mm_set1_epi16(0x003F)));
            // Overlong forms (below U+0800) and surrogate halves are not characters.
            const __m128i top = _mm_and_si128(units, _mm_set1_epi16(short(0xF800)));
            const __m128i bad = _mm_or_si128(_mm_cmpeq_epi16(top, _mm_setzero_si128()),
                                             _mm_cmpeq_epi16(top, _mm_set1_epi16(short(0xD800))));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(room + put), units);
            const unsigned valid = unsigned(_mm_movemask_epi8(_mm_andnot_si128(bad, form)));
            if (valid != 0xFFFF) {
                // The lanes before the first that fails are taken all the same (two mask bits a lane);
                // the next step sees whether ASCII follows.
                const size_t taken = size_t(__builtin_ctz(~valid)) / 2;
                put += taken;
                i += 3 * taken;
                if (taken == 0) {
                    stopped = true;
                    break;
                }
                continue;
            }
            put += 5;
            i += 15;
        }
        out.Advance(put);
        if (stopped) break;
    }
    return i;
}

// ASCII from bytes[i] on, sixteen bytes a step while sixteen are left before end, up to the first byte
// that is not ASCII (with kCrLf, or is an LF, which the caller's path writes); the index after the
// last byte taken. Runs of Latin text, digits and markup take this path (SSE2 is in every x86-64).
template <bool kCrLf>
size_t PutAsciiRunSse2(const char* bytes, size_t i, size_t end, Utf16Writer& out) {
    const __m128i zero = _mm_setzero_si128();
    while (i + 16 <= end) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        unsigned stop = unsigned(_mm_movemask_epi8(v));
        if constexpr (kCrLf) stop |= unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))));
        // All sixteen are written; only those before the stop are taken.
        char16_t* const to = out.Room(16);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 8), _mm_unpackhi_epi8(v, zero));
        if (stop != 0) {
            const size_t taken = size_t(__builtin_ctz(stop));
            out.Advance(taken);
            return i + taken;
        }
        out.Advance(16);
        i += 16;
    }
    return i;
}

// The encoding's counterpart: eight units at a time that take one byte (U+0000-U+007F) or three
// (U+0800-U+FFFF but no surrogate half), in any mix. Each lane's bytes are made in place (the first
// two in its 16-bit lane, the third packed after the lanes) and each half's four lanes are gathered
// into their places by one shuffle chosen by which of them take three bytes.
struct Utf8Gathers {
    alignas(16) int8_t shuffle[2][16][16];  // by half, then by its four lanes' three-byte bits
    uint8_t length[16];                     // the bytes the four lanes give
};

const Utf8Gathers& MakeUtf8Gathers() {
    static const Utf8Gathers gathers = [] {
        Utf8Gathers g{};
        for (int half = 0; half < 2; ++half)
            for (int mask = 0; mask < 16; ++mask) {
                int at = 0;
                for (int lane = 0; lane < 4; ++lane) {
                    g.shuffle[half][mask][at++] = int8_t(2 * lane);
                    if (mask >> lane & 1) {
                        g.shuffle[half][mask][at++] = int8_t(2 * lane + 1);
                        g.shuffle[half][mask][at++] = int8_t(8 + 4 * half + lane);
                    }
                }
                g.length[mask] = uint8_t(at);
                while (at < 16) g.shuffle[half][mask][at++] = -1;
            }
        return g;
    }();
    return gathers;
}

#endif
}  // namespace

const char* AnsiConverterName() {
    return "windows-936";
}
Text AnsiCharsetName() {
    return u"GBK";
}

bool CharsetKnown(const char* icuName) {
    return OpenConverter(icuName) != nullptr;
}

TextView Utf16Reader::Next() {
    if (next_ >= size_) return {};
    size_t count = std::min(kChunk, size_ - next_);
    const char16_t* units = nullptr;
    if (!fromBytes_) {
        units = text_.data() + next_;
    } else {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes_.data()) + 2 * next_;
        if (bigEndian_) {
            for (size_t i = 0; i < count; ++i) chunk_[i] = char16_t((p[2 * i] << 8) | p[2 * i + 1]);
        } else {
            static_assert(std::endian::native == std::endian::little, "UTF-16LE bytes are copied as units");
            std::memcpy(chunk_, p, count * 2);
        }
        units = chunk_;
    }
    // A pair split between two chunks would read as two lone halves.
    if (count > 1 && next_ + count < size_ && IsHighSurrogate(units[count - 1])) --count;
    next_ += count;
    return TextView(units, count);
}

// ---- UTF-8 ----------------------------------------------------------------------

namespace {

// kCrLf: every LF without a CR before it is written as CR LF. kExact: decoding stops at the first
// invalid sequence, whose offset is the result (kAllBytesBack when there is none); otherwise such a
// sequence becomes U+FFFD and decoding goes on.
template <bool kCrLf, bool kExact = false>
size_t DecodeUtf8Units(std::string_view s, Utf16Writer& out) {
    out.Reserve(kCrLf ? 2 * s.size() : s.size());
    const size_t n = s.size();
    auto cont = [&](size_t k) { return k < n && (uint8_t(s[k]) & 0xC0) == 0x80; };
#if ZT_CHARSET_SSSE3
    const bool vector = CpuHasSsse3();
#endif
    size_t i = 0, promised = 0;
    while (i < n) {
        if (i >= promised) {  // every 3 bytes give a unit at least
            out.AtLeast((n - i) / 3);
            out.Consumed(s.data() + i - (kCrLf && i > 0));  // the byte before an LF is looked at
            promised = i + kPromiseStep;
        }
        uint8_t b = uint8_t(s[i]);
        if (b < 0x80) {
#if ZT_CHARSET_SSSE3
            const size_t asciiStart = i;
            i = vector ? PutCharacterRunSsse3<kCrLf>(s.data(), i, std::min(n, promised), out)
                       : PutAsciiRunSse2<kCrLf>(s.data(), i, std::min(n, promised), out);
            if (i != asciiStart) continue;
#endif
            if ((!kCrLf || !HasLineFeed(s, i)) && PutEightAscii(s, i, out)) {
                i += 8;
            } else {
                if (kCrLf && b == '\n' && (i == 0 || s[i - 1] != '\r')) out.Put(u'\r');
                out.Put(char16_t(b));
                ++i;
            }
            continue;
        }
        if ((b & 0xF0) == 0xE0) {
            // A run of three-byte characters (Chinese text is mostly these, with ASCII between), up to
            // the next check of the room: each one is taken whole while it is valid; anything else
            // goes the long way.
            const size_t runEnd = std::min(n, promised);
            const size_t runStart = i;
#if ZT_CHARSET_SSSE3
            if (vector) i = PutCharacterRunSsse3<kCrLf>(s.data(), i, runEnd, out);
#endif
            while (i + 3 <= runEnd) {
                const uint8_t b0 = uint8_t(s[i]), b1 = uint8_t(s[i + 1]), b2 = uint8_t(s[i + 2]);
                if ((b0 & 0xF0) != 0xE0 || (b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80) break;
                const uint32_t c = ((b0 & 0x0Fu) << 12) | ((b1 & 0x3Fu) << 6) | (b2 & 0x3Fu);
                if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) break;
                out.Put(char16_t(c));
                i += 3;
            }
            if (i != runStart) continue;
        }
        uint32_t cp;
        size_t len;
        bool valid = true;
        if ((b & 0xE0) == 0xC0 && b >= 0xC2 && cont(i + 1)) {
            cp = ((b & 0x1Fu) << 6) | (uint8_t(s[i + 1]) & 0x3Fu);
            len = 2;
        } else if ((b & 0xF0) == 0xE0 && cont(i + 1) && cont(i + 2)) {
            cp = ((b & 0x0Fu) << 12) | ((uint8_t(s[i + 1]) & 0x3Fu) << 6) | (uint8_t(s[i + 2]) & 0x3Fu);
            len = 3;
            valid = cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF);
        } else if ((b & 0xF8) == 0xF0 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
            cp = ((b & 0x07u) << 18) | ((uint8_t(s[i + 1]) & 0x3Fu) << 12) | ((uint8_t(s[i + 2]) & 0x3Fu) << 6) |
                 (uint8_t(s[i + 3]) & 0x3Fu);
            len = 4;
            valid = cp >= 0x10000 && cp <= 0x10FFFF;
        } else {
            len = 1;
            valid = false;
        }
        if (!valid) {
            if constexpr (kExact) return i;
            cp = 0xFFFD;
        }
        i += len;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.Put(char16_t(0xD800 + (cp >> 10)));
            out.Put(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.Put(char16_t(cp));
        }
    }
    return kAllBytesBack;
}

}  // namespace

void DecodeUtf8(std::string_view bytes, Utf16Writer& out) {
    DecodeUtf8Units<false>(bytes, out);
}

size_t DecodeUtf8Exact(std::string_view bytes, Utf16Writer& out) {
    return DecodeUtf8Units<false, true>(bytes, out);
}

void DecodeUtf8CrLf(std::string_view bytes, Utf16Writer& out) {
    DecodeUtf8Units<true>(bytes, out);
}

void DecodeUtf8InPieces(size_t length, const std::function<std::string_view(size_t, size_t)>& range,
                        const std::function<bool(std::string_view)>& take, size_t sliceBytes) {
    const auto continuation = [](char b) { return (uint8_t(b) & 0xC0) == 0x80; };
    sliceBytes = std::max<size_t>(sliceBytes, 4);
    ByteBuffer units;  // one slice's UTF-16LE bytes, its room reused
    for (size_t from = 0; from < length;) {
        // Three bytes past the slice show where the next character starts.
        const size_t want = std::min(length - from, sliceBytes + 3);
        const std::string_view bytes = range(from, want);
        if (bytes.size() != want) return;
        size_t cut = want;
        if (from + want < length) {
            // The decoder reads a character from its first byte and at most three continuation bytes
            // after it, and looks no further: a cut before a byte that is no continuation byte splits
            // nothing. Of four continuation bytes in a row the fourth stands alone, so it starts one too.
            cut = sliceBytes;
            while (cut > sliceBytes - 3 && continuation(bytes[cut])) --cut;
            if (continuation(bytes[cut])) cut = sliceBytes;
        }
        units.clear();
        {
            Utf16Writer out(units);
            DecodeUtf8(bytes.substr(0, cut), out);
        }
        if (!take(units)) return;
        from += cut;
    }
}

size_t Utf8Length(TextView text) {
    // Every unit counts 1, 2 or 3 bytes (a lone surrogate half is written as U+FFFD, 3 bytes), and a
    // pair 4 rather than 3 + 3. Counted without branches, so that texts of hundreds of megabytes are
    // counted a vector at a time.
    const size_t n = text.size();
    if (n == 0) return 0;
    const char16_t* t = text.data();
    size_t bytes = 0, pairs = 0;
    for (size_t i = 0; i + 1 < n; ++i) {
        const char16_t c = t[i];
        bytes += 1u + unsigned(c >= 0x80) + unsigned(c >= 0x800);
        pairs += unsigned((c & 0xFC00) == 0xD800) & unsigned((t[i + 1] & 0xFC00) == 0xDC00);
    }
    const char16_t last = t[n - 1];
    bytes += 1u + unsigned(last >= 0x80) + unsigned(last >= 0x800);
    return bytes - 2 * pairs;
}

namespace {

// The character at t[i] as UTF-8 at o (a lone surrogate half as U+FFFD); i is left on its last unit.
inline char* PutUtf8Character(const char16_t* t, size_t& i, size_t n, char* o) {
    uint32_t cp = t[i];
    if (IsHighSurrogate(char16_t(cp)) && i + 1 < n && IsLowSurrogate(t[i + 1])) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (t[i + 1] - 0xDC00u);
        ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
        cp = 0xFFFD;
    }
    if (cp < 0x80) {
        *o++ = char(cp);
    } else if (cp < 0x800) {
        *o++ = char(0xC0 | (cp >> 6));
        *o++ = char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *o++ = char(0xE0 | (cp >> 12));
        *o++ = char(0x80 | ((cp >> 6) & 0x3F));
        *o++ = char(0x80 | (cp & 0x3F));
    } else {
        *o++ = char(0xF0 | (cp >> 18));
        *o++ = char(0x80 | ((cp >> 12) & 0x3F));
        *o++ = char(0x80 | ((cp >> 6) & 0x3F));
        *o++ = char(0x80 | (cp & 0x3F));
    }
    return o;
}

// The n units at t as UTF-8 at o (room for 3 bytes a unit); the end of what was written.
char* EncodeUtf8Units(const char16_t* t, size_t n, char* o) {
    for (size_t i = 0; i < n; ++i) o = PutUtf8Character(t, i, n, o);
    return o;
}

#if ZT_CHARSET_SSSE3
// The same eight units a step where each of them takes one byte or three (see Utf8Gathers); up to and
// with any other (two bytes, a surrogate half) one at a time.
__attribute__((target("ssse3"))) char* EncodeUtf8UnitsSsse3(const char16_t* t, size_t n, char* o) {
    const Utf8Gathers& gathers = MakeUtf8Gathers();
    size_t i = 0;
    // The stores reach 16 bytes past the second half's start, at most 28 past the step's; ten units
    // left give room for 30.
    while (i + 10 <= n) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i));
        const __m128i top = _mm_and_si128(units, _mm_set1_epi16(short(0xF800)));
        const __m128i notThree = _mm_or_si128(_mm_cmpeq_epi16(top, _mm_setzero_si128()),
                                              _mm_cmpeq_epi16(top, _mm_set1_epi16(short(0xD800))));
        const __m128i one = _mm_cmpeq_epi16(_mm_and_si128(units, _mm_set1_epi16(short(0xFF80))), _mm_setzero_si128());
        const unsigned taken = unsigned(_mm_movemask_epi8(_mm_or_si128(one, _mm_andnot_si128(notThree, _mm_set1_epi8(-1)))));
        if (taken != 0xFFFF) {
            const size_t stop = i + size_t(__builtin_ctz(~taken)) / 2 + 1;
            for (; i < stop; ++i) o = PutUtf8Character(t, i, n, o);
            continue;
        }
        // 1110xxxx 10xxxxxx in each three-byte lane, the lead byte first; the unit itself in the others.
        const __m128i lead = _mm_or_si128(_mm_srli_epi16(units, 12), _mm_set1_epi16(0xE0));
        const __m128i middle = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(units, 6), _mm_set1_epi16(0x3F)),
                                            _mm_set1_epi16(0x80));
        const __m128i last = _mm_or_si128(_mm_and_si128(units, _mm_set1_epi16(0x3F)), _mm_set1_epi16(0x80));
        const __m128i three = _mm_andnot_si128(notThree, _mm_set1_epi8(-1));
        const __m128i heads = _mm_or_si128(_mm_and_si128(three, _mm_or_si128(lead, _mm_slli_epi16(middle, 8))),
                                           _mm_andnot_si128(three, units));
        const __m128i lasts = _mm_packus_epi16(last, last);
        const unsigned lanes = unsigned(_mm_movemask_epi8(_mm_packs_epi16(three, _mm_setzero_si128())));
        const unsigned low = lanes & 15, high = lanes >> 4;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o),
                         _mm_shuffle_epi8(_mm_unpacklo_epi64(heads, lasts),
                                          _mm_load_si128(reinterpret_cast<const __m128i*>(gathers.shuffle[0][low]))));
        o += gathers.length[low];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o),
                         _mm_shuffle_epi8(_mm_unpackhi_epi64(heads, lasts),
                                          _mm_load_si128(reinterpret_cast<const __m128i*>(gathers.shuffle[1][high]))));
        o += gathers.length[high];
        i += 8;
    }
    for (; i < n; ++i) o = PutUtf8Character(t, i, n, o);
    return o;
}
#endif

}  // namespace

void EncodeUtf8(Utf16Reader& source, ByteBuffer& out) {
    ReserveLarge(out, source.Size() * 3);  // a unit gives at most 3 bytes, a pair 4
    ChunkAppender<ByteBuffer> appender(out);
#if ZT_CHARSET_SSSE3
    const bool vector = CpuHasSsse3();
#endif
    for (;;) {
        appender.AtLeast(source.Remaining());  // and every unit one byte at least
        const TextView t = source.Next();
        if (t.empty()) break;
        const size_t n = t.size();
        char* const start = appender.Room(n * 3);
#if ZT_CHARSET_SSSE3
        if (vector) {
            appender.Advance(size_t(EncodeUtf8UnitsSsse3(t.data(), n, start) - start));
            continue;
        }
#endif
        appender.Advance(size_t(EncodeUtf8Units(t.data(), n, start) - start));
    }
}

// ---- ICU converters ---------------------------------------------------------------

namespace {

struct TakeEveryChunk {
    bool operator()(const UChar*, size_t, bool) const { return true; }
};

// All the bytes through the converter into out, a chunk at a time; the converter's last error.
// check(units, count, last) sees each chunk before it is taken; when it answers false, the chunk is
// not taken and the result is U_INVALID_CHAR_FOUND.
template <class Check = TakeEveryChunk>
UErrorCode ToUnicode(UConverter* c, std::string_view bytes, Utf16Writer& out, Check&& check = {}) {
    const char* source = bytes.data();
    const char* const sourceEnd = source + bytes.size();
    UErrorCode err;
    do {
        UChar* const start = reinterpret_cast<UChar*>(out.Room(Utf16Writer::kSize));
        UChar* target = start;
        err = U_ZERO_ERROR;
        ucnv_toUnicode(c, &target, start + Utf16Writer::kSize, &source, sourceEnd, nullptr, true, &err);
        const size_t count = size_t(target - start);
        if (!check(start, count, err != U_BUFFER_OVERFLOW_ERROR)) return U_INVALID_CHAR_FOUND;
        out.Advance(count);
    } while (err == U_BUFFER_OVERFLOW_ERROR);
    return err;
}

// All the units through the converter into the appender, a chunk at a time (`last`: no more
// follow); the converter's last error.
UErrorCode FromUnicode(UConverter* c, TextView units, bool last, ChunkAppender<ByteBuffer>& appender) {
    const UChar* from = reinterpret_cast<const UChar*>(units.data());
    const UChar* const fromEnd = from + units.size();
    UErrorCode err;
    do {
        char* const start = appender.Room(appender.kSize);
        char* target = start;
        err = U_ZERO_ERROR;
        ucnv_fromUnicode(c, &target, start + appender.kSize, &from, fromEnd, nullptr, last, &err);
        appender.Advance(size_t(target - start));
    } while (err == U_BUFFER_OVERFLOW_ERROR);
    return err;
}

bool EncodeAnsi(Utf16Reader& source, ByteBuffer& out);
bool AnsiTableCovers(TextView text);

// Decodes through a converter and proves that the units give back the bytes: they go through a
// second converter as they come, and its bytes must be the bytes read, in order.
class ExactConverter {
  public:
    explicit ExactConverter(const char* icuName)
        : to_(OpenConverter(icuName)), back_(OpenConverter(icuName)) {
        UErrorCode err = U_ZERO_ERROR;
        if (to_) ucnv_setToUCallBack(to_.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
        if (back_)
            ucnv_setFromUCallBack(back_.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
        if (U_FAILURE(err)) to_.reset();
    }
    bool Open() const { return to_ && back_; }

    // The bytes on their own (the converters start afresh) into out: kAllBytesBack, or the offset of
    // the first byte that does not come back, where the decoding stops.
    size_t Decode(std::string_view bytes, Utf16Writer& out) {
        if (!Open()) return 0;
        ucnv_resetToUnicode(to_.get());
        ucnv_resetFromUnicode(back_.get());
        matched_ = 0;
        const UErrorCode err = ToUnicode(
            to_.get(), bytes, out,
            [&](const UChar* units, size_t count, bool last) { return GiveBack(bytes, units, count, last); });
        // A sequence the converter refused, or units that did not give back their bytes, end the
        // decoding there: everything before came back.
        if (U_FAILURE(err)) return matched_;
        return matched_ == bytes.size() ? kAllBytesBack : matched_;
    }

  private:
    // The units through the second converter; false at the first byte that differs.
    bool GiveBack(std::string_view bytes, const UChar* units, size_t count, bool last) {
        const UChar* from = units;
        char scratch[4096];
        UErrorCode e;
        do {
            char* target = scratch;
            e = U_ZERO_ERROR;
            ucnv_fromUnicode(back_.get(), &target, scratch + sizeof scratch, &from, units + count, nullptr,
                             last, &e);
            const size_t n = size_t(target - scratch);
            const size_t comparable = std::min(n, bytes.size() - matched_);
            const size_t same =
                size_t(std::mismatch(scratch, scratch + comparable, bytes.data() + matched_).first - scratch);
            matched_ += same;
            if (same < n) return false;
        } while (e == U_BUFFER_OVERFLOW_ERROR);
        return U_SUCCESS(e);
    }

    ConverterPtr to_, back_;
    size_t matched_ = 0;
};

// The two-byte code pages read through tables (see DoubleByteTables below); nullptr for any other.
struct DoubleByteTables;
const DoubleByteTables* TablesFor(const char* icuName);
size_t DecodeByTables(const DoubleByteTables& tables, std::string_view bytes, Utf16Writer& out, bool exact);

}  // namespace

bool DecodeCharset(std::string_view bytes, const char* icuName, Utf16Writer& out) {
    if (const DoubleByteTables* tables = TablesFor(icuName)) {
        DecodeByTables(*tables, bytes, out, false);
        return true;
    }
    ConverterPtr c = OpenConverter(icuName);
    if (!c) return false;
    if (bytes.empty()) return true;
    out.Reserve(bytes.size());  // hardly any charset gives more UTF-16 units than bytes
    if (U_FAILURE(ToUnicode(c.get(), bytes, out))) {
        out.Rewind();
        return false;
    }
    return true;
}

size_t DecodeCharsetExact(std::string_view bytes, const char* icuName, Utf16Writer& out) {
    if (const DoubleByteTables* tables = TablesFor(icuName)) return DecodeByTables(*tables, bytes, out, true);
    ExactConverter converter(icuName);
    if (!converter.Open()) return 0;
    out.Reserve(bytes.size());
    return converter.Decode(bytes, out);
}

bool DecodeCharset(std::string_view bytes, const char* icuName, Text& out) {
    out.clear();
    Utf16Writer writer(out);
    return DecodeCharset(bytes, icuName, writer);
}

bool EncodeCharset(Utf16Reader& source, const char* icuName, ByteBuffer& out) {
    if (std::strcmp(icuName, AnsiConverterName()) == 0) return EncodeAnsi(source, out);  // tables
    out.clear();
    ConverterPtr c = OpenConverter(icuName);
    if (!c) return false;
    if (source.AtEnd()) return true;
    UErrorCode err = U_ZERO_ERROR;
    ucnv_setSubstChars(c.get(), "?", 1, &err);  // not every converter takes a one-byte substitute
    // Reserved for the converter's worst case, so the buffer never moves.
    ReserveLarge(out, size_t(UCNV_GET_MAX_BYTES_FOR_STRING(source.Size(), ucnv_getMaxCharSize(c.get()))));
    bool ok = true;
    {
        ChunkAppender<ByteBuffer> appender(out);
        for (;;) {
            appender.AtLeast(source.Remaining() / 2);  // a character gives a byte at least
            const TextView chunk = source.Next();
            if (!ok || chunk.empty()) break;
            ok = U_SUCCESS(FromUnicode(c.get(), chunk, source.AtEnd(), appender));
        }
    }
    if (!ok) out.clear();
    return ok;
}

namespace {

struct UnencodableFound {
    std::u32string characters;
    size_t most = 0;
};

// Notes the character the converter cannot map and goes on without writing anything for it.
void NoteUnencodable(const void* context, UConverterFromUnicodeArgs*, const UChar*, int32_t, UChar32 codePoint,
                     UConverterCallbackReason reason, UErrorCode* err) {
    if (reason != UCNV_UNASSIGNED && reason != UCNV_ILLEGAL && reason != UCNV_IRREGULAR) return;
    auto* found = static_cast<UnencodableFound*>(const_cast<void*>(context));
    if (found->characters.size() < found->most && found->characters.find(char32_t(codePoint)) == std::u32string::npos)
        found->characters += char32_t(codePoint);
    *err = U_ZERO_ERROR;
}

}  // namespace

std::u32string UnencodableCharacters(TextView text, const char* icuName, size_t most) {
    UnencodableFound found;
    found.most = most;
    // A text of the ANSI code page's round-trip characters alone has nothing to find: its table says so
    // several times faster than a conversion.
    if (std::strcmp(icuName, AnsiConverterName()) == 0 && AnsiTableCovers(text)) return found.characters;
    ConverterPtr c = OpenConverter(icuName);
    if (!c || text.empty() || most == 0) return found.characters;
    UErrorCode err = U_ZERO_ERROR;
    ucnv_setFromUCallBack(c.get(), NoteUnencodable, &found, nullptr, nullptr, &err);
    if (U_FAILURE(err)) return found.characters;
    char scratch[1 << 14];
    const UChar* source = reinterpret_cast<const UChar*>(text.data());
    const UChar* const end = source + text.size();
    for (;;) {
        char* target = scratch;
        err = U_ZERO_ERROR;
        ucnv_fromUnicode(c.get(), &target, scratch + sizeof scratch, &source, end, nullptr, true, &err);
        if (err == U_BUFFER_OVERFLOW_ERROR && found.characters.size() < most) continue;
        break;
    }
    return found.characters;
}

bool EncodeCharset(TextView text, const char* icuName, ByteBuffer& out) {
    Utf16Reader source(text);
    return EncodeCharset(source, icuName, out);
}

// ---- Two-byte code pages ------------------------------------------------------------

namespace {

// A two-byte code page's characters as lookup tables (GBK, the "ANSI" code page, which every article
// the program reads may go through; Big5; GB18030's one- and two-byte characters), taken from ICU
// once: a table walk is several times faster than the converter. Anything the tables do not cover
// (invalid or unmapped bytes, GB18030's four-byte sequences) is left to ICU, so results are the same.
struct DoubleByteTables {
    static constexpr int kFirstLead = 0x81, kLastLead = 0xFE, kFirstTrail = 0x40, kLastTrail = 0xFE;
    const char* converter;
    char16_t single[256] = {};  // 0: not a character on its own
    // By the two bytes (lead * 256 + trail), 0 when they are no character: no range checks in the
    // decoding loop.
    std::vector<char16_t> pairs = std::vector<char16_t>(65536, 0);

    // The tables hold only characters that the encoder writes back as the same bytes; the few that
    // the code page maps one way only go to the converter like invalid bytes, so an exact decode
    // proves every character it takes from the tables.
    explicit DoubleByteTables(const char* icuName) : converter(icuName) {
        ConverterPtr c = OpenConverter(icuName);
        ConverterPtr back = OpenConverter(icuName);
        if (!c || !back) return;
        UErrorCode err = U_ZERO_ERROR;
        ucnv_setToUCallBack(c.get(), UCNV_TO_U_CALLBACK_SKIP, nullptr, nullptr, nullptr, &err);
        ucnv_setFromUCallBack(back.get(), UCNV_FROM_U_CALLBACK_SKIP, nullptr, nullptr, nullptr, &err);
        if (U_FAILURE(err)) return;
        // Every byte from 0x80 on its own and every lead with every trail, each followed by a line feed
        // so that none runs into the next, decoded in one go: a candidate is a character when exactly
        // one unit comes from its first byte. Candidate j (bytes first, then pairs) starts at offset
        // 2j for a byte and 256 + 3(j - 128) for a pair.
        constexpr int kTrails = kLastTrail - kFirstTrail + 1;
        constexpr size_t kCandidates = 128 + size_t(kLastLead - kFirstLead + 1) * kTrails;
        auto codeOf = [](size_t j) {
            return j < 128 ? uint16_t(0x80 + j)
                           : uint16_t((kFirstLead + int(j - 128) / kTrails) << 8 | (kFirstTrail + int(j - 128) % kTrails));
        };
        auto startOf = [](size_t j) { return j < 128 ? 2 * j : 256 + 3 * (j - 128); };
        std::string codes(startOf(kCandidates), '\n');
        for (size_t j = 0; j < kCandidates; ++j) {
            const uint16_t code = codeOf(j);
            if (j < 128) {
                codes[startOf(j)] = char(code);
            } else {
                codes[startOf(j)] = char(code >> 8);
                codes[startOf(j) + 1] = char(code & 0xFF);
            }
        }
        std::vector<UChar> units(codes.size() * 2);
        std::vector<int32_t> unitFrom(units.size());
        const char* source = codes.data();
        UChar* target = units.data();
        ucnv_toUnicode(c.get(), &target, units.data() + units.size(), &source, codes.data() + codes.size(),
                       unitFrom.data(), true, &err);
        if (U_FAILURE(err)) return;
        const size_t unitCount = size_t(target - units.data());
        std::vector<char16_t> decoded(codes.size(), 0);  // by offset in codes: the one unit from there
        for (size_t k = 0; k < unitCount; ++k) {
            const size_t at = size_t(unitFrom[k]);
            const bool alone = (k == 0 || unitFrom[k - 1] != unitFrom[k]) &&
                               (k + 1 == unitCount || unitFrom[k + 1] != unitFrom[k]);
            if (alone && !U16_IS_SURROGATE(units[k]) && units[k] != 0) decoded[at] = char16_t(units[k]);
        }
        // The characters found, encoded again in one go: a unit is kept when its bytes are the bytes it
        // came from (the few the code page maps one way only, and those it cannot write, are not).
        std::vector<uint16_t> found;  // by character found: its candidate's bytes
        std::vector<UChar> again;
        for (size_t j = 0; j < kCandidates; ++j)
            if (const char16_t unit = decoded[startOf(j)]) {
                found.push_back(codeOf(j));
                again.push_back(unit);
            }
        std::string bytes(again.size() * 4 + 16, '\0');
        std::vector<int32_t> byteFrom(bytes.size());
        const UChar* from = again.data();
        char* to = bytes.data();
        ucnv_fromUnicode(back.get(), &to, bytes.data() + bytes.size(), &from, again.data() + again.size(),
                         byteFrom.data(), true, &err);
        if (U_FAILURE(err)) return;
        // The bytes of each character are consecutive, in the characters' order.
        const size_t byteCount = size_t(to - bytes.data());
        for (size_t k = 0; k < byteCount;) {
            const size_t j = size_t(byteFrom[k]);
            size_t end = k + 1;
            while (end < byteCount && byteFrom[end] == byteFrom[k]) ++end;
            const uint16_t code = found[j];
            const bool same = code < 0x100 ? end - k == 1 && uint8_t(bytes[k]) == code
                                           : end - k == 2 && uint8_t(bytes[k]) == code >> 8 &&
                                                 uint8_t(bytes[k + 1]) == (code & 0xFF);
            k = end;
            if (!same) continue;
            if (code < 0x100)
                single[code] = again[j];
            else if (!single[code >> 8])
                pairs[code] = again[j];
        }
    }

    // Anything the tables do not cover (a byte or pair that is no character, a lead byte at the
    // end, a four-byte sequence) goes to the converter, up to and with the next byte below 0x30: such
    // a byte is never part of a longer character, so the converter ends there where it would have
    // ended reading on, and the tables take over again. kExact: the converter proves those bytes too
    // (ExactConverter), and decoding stops at the first byte that does not come back, whose offset
    // is the result (kAllBytesBack when every byte does).
    template <bool kExact = false>
    size_t Decode(std::string_view bytes, Utf16Writer& out) const {
        out.Reserve(bytes.size());
        const size_t n = bytes.size();
        ConverterPtr lenient;
        std::unique_ptr<ExactConverter> exact;
        size_t promised = 0;
        for (size_t i = 0; i < n;) {
            if (i >= promised) {  // every 2 bytes give a unit at least
                out.AtLeast((n - i) / 2);
                out.Consumed(bytes.data() + i);
                promised = i + kPromiseStep;
            }
            const uint8_t b = uint8_t(bytes[i]);
            if (b < 0x80 || (i + 1 < n && pairs[size_t(b) << 8 | uint8_t(bytes[i + 1])])) {
                // A run of ASCII and two-byte characters (the articles are mostly characters with ASCII
                // markup between) straight into the writer's room, up to the first byte the tables do
                // not take. The table holds a pair only where its lead byte is no character on its own.
                constexpr size_t kRun = 1024;
                const uint8_t* const first = reinterpret_cast<const uint8_t*>(bytes.data());
                const uint8_t* const end = first + n;
                const uint8_t* p = first + i;
                const uint8_t* const stop = first + std::min(n, i + kRun);  // a byte gives a unit at most
                const char16_t* const table = pairs.data();
                char16_t* const to = out.Room(kRun + 16);  // a vector step writes up to 16 past
                char16_t* o = to;
                while (p < stop) {
                    const unsigned lead = *p;
                    if (lead < 0x80) {
#if ZT_CHARSET_SSSE3
                        if (end - p >= 16) {
                            const size_t taken = WidenAsciiSixteen(reinterpret_cast<const char*>(p), o);
                            o += taken;
                            p += taken;
                            continue;
                        }
#endif
                        *o++ = char16_t(lead);
                        ++p;
                        continue;
                    }
                    if (p + 1 == end) break;
                    const char16_t unit = table[lead << 8 | p[1]];
                    if (!unit) break;
                    *o++ = unit;
                    p += 2;
                }
                i = size_t(p - first);
                out.Advance(size_t(o - to));
            } else if (single[b]) {
                out.Put(single[b]);
                ++i;
            } else {
                size_t end = i + 1;
                while (end < n && uint8_t(bytes[end]) >= 0x30) ++end;
                if (end < n) ++end;  // with that byte, the converter tells a cut sequence from an invalid one
                const std::string_view piece = bytes.substr(i, end - i);
                if constexpr (kExact) {
                    if (!exact) exact = std::make_unique<ExactConverter>(converter);
                    if (const size_t notBack = exact->Decode(piece, out); notBack != kAllBytesBack)
                        return i + notBack;
                } else {
                    if (!lenient) lenient = OpenConverter(converter);
                    if (lenient) {
                        ucnv_resetToUnicode(lenient.get());
                        ToUnicode(lenient.get(), piece, out);
                    }
                }
                i = end;
            }
        }
        return kAllBytesBack;
    }
};

const DoubleByteTables* TablesFor(const char* icuName) {
    if (std::strcmp(icuName, AnsiConverterName()) == 0) {
        static const DoubleByteTables gbk(AnsiConverterName());
        return &gbk;
    }
    if (std::strcmp(icuName, "windows-950") == 0) {
        static const DoubleByteTables big5("windows-950");
        return &big5;
    }
    if (std::strcmp(icuName, "gb18030") == 0) {
        static const DoubleByteTables gb18030("gb18030");
        return &gb18030;
    }
    return nullptr;
}

size_t DecodeByTables(const DoubleByteTables& tables, std::string_view bytes, Utf16Writer& out, bool exact) {
    return exact ? tables.Decode<true>(bytes, out) : tables.Decode(bytes, out);
}

// The ANSI code page's encoding as a table by code unit, taken from ICU once by one conversion of
// the characters it maps both ways: the bytes the converter writes for each on its own. Units the
// table has no bytes for (surrogates, characters the code page lacks or maps one way only, U+0000)
// are left to the converter, so results are the same.
struct AnsiEncodeTable {
    // The first byte in the low 8 bits and the second, if any, in the high ones; 0: the converter's.
    std::vector<uint16_t> bytes = std::vector<uint16_t>(65536, 0);

    AnsiEncodeTable() {
        ConverterPtr c = OpenConverter(AnsiConverterName());
        if (!c) return;
        UErrorCode err = U_ZERO_ERROR;
        ucnv_setFromUCallBack(c.get(), UCNV_FROM_U_CALLBACK_SKIP, nullptr, nullptr, nullptr, &err);
        // The characters with a mapping both ways; the converter's fallbacks stay with the converter.
        std::unique_ptr<USet, decltype(&uset_close)> set(uset_openEmpty(), &uset_close);
        ucnv_getUnicodeSet(c.get(), set.get(), UCNV_ROUNDTRIP_SET, &err);
        if (U_FAILURE(err)) return;
        // Converted a block at a time: no surrogates, so nothing is cut between blocks.
        constexpr size_t kBlock = 2048;
        UChar units[kBlock];
        char encoded[2 * kBlock];
        int32_t offsets[2 * kBlock];  // the unit each byte comes from
        size_t used = 0;
        auto convert = [&] {
            const UChar* from = units;
            char* to = encoded;
            UErrorCode e = U_ZERO_ERROR;
            ucnv_fromUnicode(c.get(), &to, encoded + 2 * kBlock, &from, units + used, offsets, true, &e);
            const size_t n = U_SUCCESS(e) ? size_t(to - encoded) : 0;
            for (size_t k = 0; k < n;) {
                size_t end = k + 1;
                while (end < n && offsets[end] == offsets[k]) ++end;
                const uint8_t first = uint8_t(encoded[k]), second = end - k == 2 ? uint8_t(encoded[k + 1]) : 0;
                if ((end - k == 1 && first != 0) || (end - k == 2 && first != 0 && second != 0))
                    bytes[units[size_t(offsets[k])]] = uint16_t(first | second << 8);
                k = end;
            }
            used = 0;
        };
        for (int32_t i = 0, count = uset_getItemCount(set.get()); i < count; ++i) {
            UChar32 first = 0, last = -1;
            UErrorCode e = U_ZERO_ERROR;
            uset_getItem(set.get(), i, &first, &last, nullptr, 0, &e);
            for (UChar32 u = std::max(first, 1); u <= std::min(last, 0xFFFF); ++u) {
                if (U16_IS_SURROGATE(u)) continue;
                units[used++] = UChar(u);
                if (used == kBlock) convert();
            }
        }
        if (used > 0) convert();
    }

    // tableOnly: a unit the table has no bytes for ends the encoding (false, out empty) instead of
    // going to the converter.
    bool Encode(Utf16Reader& source, ByteBuffer& out, bool tableOnly = false) const {
        out.clear();
        if (source.AtEnd()) return true;
        ReserveLarge(out, size_t(UCNV_GET_MAX_BYTES_FOR_STRING(source.Size(), 2)));
        bool ok;
        {
            ChunkAppender<ByteBuffer> appender(out);
            ok = EncodeInto(source, appender, tableOnly);
        }
        if (!ok) out.clear();
        return ok;
    }

    bool EncodeInto(Utf16Reader& source, ChunkAppender<ByteBuffer>& appender, bool tableOnly = false) const {
        ConverterPtr c;
        for (;;) {
            appender.AtLeast(source.Remaining() / 2);  // a character gives a byte at least
            const TextView t = source.Next();
            if (t.empty()) break;
            const size_t n = t.size();
            for (size_t i = 0; i < n;) {
                char* const start = appender.Room(2 * (n - i));
                char* o = start;
                // Four units a step where the table has bytes for all four (ASCII among them: the code
                // page writes it as itself), then one at a time up to the first it lacks.
                for (;;) {
                    for (; i + 4 <= n; i += 4) {
                        const uint16_t e0 = bytes[t[i]], e1 = bytes[t[i + 1]], e2 = bytes[t[i + 2]],
                                       e3 = bytes[t[i + 3]];
                        if ((e0 == 0) | (e1 == 0) | (e2 == 0) | (e3 == 0)) break;
                        o = PutAnsiBytes(o, e0);
                        o = PutAnsiBytes(o, e1);
                        o = PutAnsiBytes(o, e2);
                        o = PutAnsiBytes(o, e3);
                    }
                    const size_t stepEnd = std::min(n, i + 4);
                    for (; i < stepEnd && bytes[t[i]]; ++i) o = PutAnsiBytes(o, bytes[t[i]]);
                    if (i < stepEnd || i == n) break;
                }
                appender.Advance(size_t(o - start));
                if (i == n) break;
                if (tableOnly) return false;
                // What the table lacks goes to the converter as one piece; a surrogate pair stays in it.
                size_t end = i + 1;
                while (end < n && !bytes[t[end]]) ++end;
                if (!c) {
                    c = OpenConverter(AnsiConverterName());
                    if (!c) return false;
                    UErrorCode e = U_ZERO_ERROR;
                    ucnv_setSubstChars(c.get(), "?", 1, &e);
                }
                EncodePiece(c.get(), t.substr(i, end - i), appender);
                i = end;
            }
        }
        return true;
    }

    // Both bytes of a table entry stored whatever the character's length (the room holds two a unit);
    // the second stays only for a two-byte character.
    static char* PutAnsiBytes(char* o, uint16_t e) {
        o[0] = char(e & 0xFF);
        o[1] = char(e >> 8);
        return o + 1 + (e > 0xFF);
    }

    static void EncodePiece(UConverter* c, TextView piece, ChunkAppender<ByteBuffer>& appender) {
        ucnv_resetFromUnicode(c);
        FromUnicode(c, piece, true, appender);
    }
};

const AnsiEncodeTable& AnsiTable() {
    static const AnsiEncodeTable table;
    return table;
}

bool EncodeAnsi(Utf16Reader& source, ByteBuffer& out) {
    return AnsiTable().Encode(source, out);
}

}  // namespace

bool EncodeAnsiWhole(TextView text, ByteBuffer& out) {
    Utf16Reader source(text);
    return AnsiTable().Encode(source, out, true);
}

namespace {

// Whether the table has bytes for every unit of the text: then every character maps both ways.
bool AnsiTableCovers(TextView text) {
    const uint16_t* bytes = AnsiTable().bytes.data();
    uint16_t covered = 1;
    size_t i = 0;
    // Eight units a time, without a branch per unit.
    for (; i + 8 <= text.size() && covered; i += 8)
        for (size_t k = 0; k < 8; ++k) covered &= bytes[text[i + k]] != 0;
    for (; i < text.size() && covered; ++i) covered &= bytes[text[i]] != 0;
    return covered != 0;
}

}  // namespace

void DecodeAnsi(std::string_view bytes, Utf16Writer& out) {
    TablesFor(AnsiConverterName())->Decode(bytes, out);
}

size_t DecodeAnsiExact(std::string_view bytes, Utf16Writer& out) {
    return TablesFor(AnsiConverterName())->Decode<true>(bytes, out);
}

Text AnsiToText(std::string_view bytes) {
    Text out;
    {
        Utf16Writer writer(out);
        DecodeAnsi(bytes, writer);
    }
    return out;
}

ByteBuffer TextToAnsi(TextView text) {
    ByteBuffer out;
    EncodeCharset(text, AnsiConverterName(), out);
    return out;
}
