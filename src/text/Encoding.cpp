#include "text/Encoding.h"

#include <unicode/ucsdet.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/core/Charset.h"
#include "base/core/Files.h"
#include "base/core/LargeBuffer.h"
#include "base/core/Utf16Bytes.h"
#include "text/ReadingJudge.h"
#include "text/TextEvidence.h"

namespace {

Text Upper(TextView text) {
    Text out(text);
    for (char16_t& c : out) c = AsciiUpper(c);
    return out;
}

bool BeginsWith(std::string_view bytes, std::string_view prefix) {
    return bytes.size() >= prefix.size() && bytes.compare(0, prefix.size(), prefix) == 0;
}

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";
constexpr std::string_view kUtf32LeBom{"\xFF\xFE\0\0", 4};
constexpr std::string_view kUtf32BeBom{"\0\0\xFE\xFF", 4};

#if defined(__SSE2__)
// Sixteen bytes from p, and per byte whether it lies in [low, low + size) (0xFF or 0): the bytes are
// moved so that the range starts at -128 and compared as signed.
inline __m128i Load16(const char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline __m128i InRange(__m128i v, uint8_t low, uint8_t size) {
    return _mm_cmplt_epi8(_mm_add_epi8(v, _mm_set1_epi8(char(0x80 - low))), _mm_set1_epi8(char(size - 0x80)));
}
#endif

// Statistical checks look at the start of a buffer only; 16 KB (thousands of characters) is plenty
// for a decision.
constexpr size_t kSampleBytes = 16 * 1024;

// The charsets ICU's detector proposes for the start of the bytes, best first, with confidences
// from 0 to 100.
std::vector<std::pair<std::string, int>> GuessCharsets(std::string_view bytes) {
    std::vector<std::pair<std::string, int>> guesses;
    UErrorCode err = U_ZERO_ERROR;
    std::unique_ptr<UCharsetDetector, decltype(&ucsdet_close)> detector(ucsdet_open(&err), &ucsdet_close);
    if (U_FAILURE(err)) return guesses;
    std::string_view sample = bytes.substr(0, kSampleBytes);
    ucsdet_setText(detector.get(), sample.data(), int32_t(sample.size()), &err);
    int32_t count = 0;
    const UCharsetMatch** matches = ucsdet_detectAll(detector.get(), &count, &err);
    if (U_FAILURE(err)) return guesses;
    for (int32_t i = 0; i < count; ++i) {
        UErrorCode e = U_ZERO_ERROR;
        const char* name = ucsdet_getName(matches[i], &e);
        int confidence = ucsdet_getConfidence(matches[i], &e);
        if (U_SUCCESS(e) && name) guesses.emplace_back(name, confidence);
    }
    return guesses;
}

// "_autodetect" picks the Japanese charset the content looks like; Shift-JIS when unsure.
const char* DetectJapaneseConverter(std::string_view bytes) {
    for (const auto& [name, confidence] : GuessCharsets(bytes)) {
        if (name == "Shift_JIS") return "windows-932";
        if (name == "EUC-JP") return "euc-jp";
        if (name == "ISO-2022-JP") return "ISO-2022-JP";
    }
    return "windows-932";
}

// GBK never has a digit as second byte; GB18030's four-byte sequences (characters outside GBK,
// lead digit lead digit) do. A candidate only counts when it starts on a character boundary.
bool HasGb18030FourByteSequence(std::string_view bytes) {
    auto lead = [](uint8_t b) { return b >= 0x81 && b <= 0xFE; };
    auto digit = [](uint8_t b) { return b >= 0x30 && b <= 0x39; };
    auto at = [&](size_t k) { return uint8_t(bytes[k]); };
    const size_t n = bytes.size();
    // Boundaries are found by walking characters: a lead with a GBK trail (0x40-0xFE) is two bytes,
    // anything else one. Bytes below 0x30 are never part of a longer character, so the walk may
    // restart right after one of them instead of at the beginning.
    size_t boundary = 0;
    auto startsOnBoundary = [&](size_t j) {
        size_t start = j - 1;
        while (start > boundary && at(start - 1) >= 0x30) --start;
        boundary = std::max(boundary, start);
        while (boundary < j - 1) {
            bool pair = lead(at(boundary)) && at(boundary + 1) >= 0x40 && at(boundary + 1) != 0xFF;
            boundary += pair ? 2 : 1;
        }
        return boundary == j - 1;
    };
    // Candidates (lead digit lead digit, the first digit at j) are looked for eight positions at a
    // time: bit 7 of each byte of these masks says whether that byte is a digit or a lead.
    constexpr uint64_t kHigh = 0x8080808080808080ull, kLow = 0x7F7F7F7F7F7F7F7Full, kOnes = 0x0101010101010101ull;
    auto word = [&](size_t k) {
        uint64_t w;
        std::memcpy(&w, bytes.data() + k, 8);
        return w;
    };
    auto digits = [&](uint64_t w) {
        const uint64_t low = w & kLow;
        return ((low + 0x50 * kOnes) & ~(low + 0x46 * kOnes) & ~w) & kHigh;  // 0x30 <= b < 0x3A
    };
    auto leads = [&](uint64_t w) {
        const uint64_t low = w & kLow;
        return ((low + 0x7F * kOnes) & ~(low + kOnes) & w) & kHigh;  // 0x81 <= b <= 0xFE
    };
    size_t j = 1;
#if defined(__SSE2__)
    // Sixteen positions a step where the processor has SSE2 (every x86-64 does).
    for (; j + 18 <= n; j += 16) {
        // A digit first: Chinese text has few, where nearly every byte may be a lead.
        const __m128i digitsAt = InRange(Load16(bytes.data() + j), 0x30, 10);
        if (_mm_movemask_epi8(digitsAt) == 0) continue;
        const __m128i before = Load16(bytes.data() + j - 1);
        if (_mm_movemask_epi8(before) == 0) continue;  // no lead byte at all
        const __m128i found = _mm_and_si128(
            _mm_and_si128(digitsAt, InRange(before, 0x81, 126)),
            _mm_and_si128(InRange(Load16(bytes.data() + j + 1), 0x81, 126),
                          InRange(Load16(bytes.data() + j + 2), 0x30, 10)));
        for (unsigned mask = unsigned(_mm_movemask_epi8(found)); mask; mask &= mask - 1)
            if (startsOnBoundary(j + size_t(__builtin_ctz(mask)))) return true;
    }
#endif
    for (; j + 10 <= n; j += 8) {
        uint64_t candidates = digits(word(j)) & leads(word(j - 1)) & leads(word(j + 1)) & digits(word(j + 2));
        while (candidates) {
            const size_t k = size_t(__builtin_ctzll(candidates)) / 8;
            if (startsOnBoundary(j + k)) return true;
            candidates &= candidates - 1;
        }
    }
    for (; j + 2 < n; ++j) {
        if (digit(at(j)) && lead(at(j - 1)) && lead(at(j + 1)) && digit(at(j + 2)) && startsOnBoundary(j)) return true;
    }
    return false;
}

// How a normalised encoding name is decoded and encoded.
enum class CodecKind { Utf8, Utf16Le, Utf16Be, Converter, JapaneseAuto, Unknown };
struct Codec {
    CodecKind kind = CodecKind::Unknown;
    const char* converter = nullptr;
};

Codec CodecFor(const Text& name) {
    Text upper = Upper(name);
    if (upper == u"UTF-8" || upper == u"UTF8") return {CodecKind::Utf8};
    if (upper == u"UTF-16" || upper == u"UTF-16LE") return {CodecKind::Utf16Le};
    if (upper == u"UTF-16BE") return {CodecKind::Utf16Be};
    if (upper == u"ANSI" || upper == Upper(AnsiCharsetName()))
        return {CodecKind::Converter, AnsiConverterName()};
    if (IsJapaneseAutoDetectName(name)) return {CodecKind::JapaneseAuto};
    if (const char* converter = ConverterForCharset(name)) return {CodecKind::Converter, converter};
    return {};
}

bool IsUtf16(const Codec& codec) {
    return codec.kind == CodecKind::Utf16Le || codec.kind == CodecKind::Utf16Be;
}

// Decodes the bytes into the writer; a charset the program does not know gives nothing.
void Decode(const Codec& codec, std::string_view bytes, Utf16Writer& out) {
    switch (codec.kind) {
        case CodecKind::Utf8:
            DecodeUtf8(bytes, out);
            break;
        case CodecKind::Utf16Le:
        case CodecKind::Utf16Be: {
            Utf16Reader source(bytes, codec.kind == CodecKind::Utf16Be);
            out.Reserve(source.Size());
            out.AtLeast(source.Size());
            for (TextView t = source.Next(); !t.empty(); t = source.Next()) {
                std::memcpy(out.Room(t.size()), t.data(), t.size() * 2);
                out.Advance(t.size());
                out.Consumed(bytes.data() + 2 * (source.Size() - source.Remaining()));
            }
            break;
        }
        case CodecKind::Converter:
            if (std::strcmp(codec.converter, AnsiConverterName()) == 0) {
                DecodeAnsi(bytes, out);  // tables
            } else {
                DecodeCharset(bytes, codec.converter, out);
            }
            break;
        case CodecKind::JapaneseAuto:
            DecodeCharset(bytes, DetectJapaneseConverter(bytes), out);
            break;
        case CodecKind::Unknown:
            break;
    }
}

// The offset of the first 0x80 or 0xFF that stands alone as a character in GBK bytes (not as the
// trail of a pair), or kAllBytesBack. A byte below 0x40 is never a trail, so the walk over the pairs
// starts after the last such byte before the first candidate.
size_t FirstLoneGbkByte(std::string_view bytes) {
    const size_t n = bytes.size();
    const void* p80 = std::memchr(bytes.data(), 0x80, n);
    const void* pFF = std::memchr(bytes.data(), 0xFF, n);
    if (!p80 && !pFF) return kAllBytesBack;
    size_t first = n;
    if (p80) first = size_t(static_cast<const char*>(p80) - bytes.data());
    if (pFF) first = std::min(first, size_t(static_cast<const char*>(pFF) - bytes.data()));
    size_t i = first;
    while (i > 0 && uint8_t(bytes[i - 1]) >= 0x40) --i;
    while (i < n) {
        const uint8_t b = uint8_t(bytes[i]);
        if (b == 0x80 || b == 0xFF) return i;
        const bool pair = b >= 0x81 && i + 1 < n && uint8_t(bytes[i + 1]) >= 0x40 &&
                          uint8_t(bytes[i + 1]) != 0x7F && uint8_t(bytes[i + 1]) != 0xFF;
        i += pair ? 2 : 1;
    }
    return kAllBytesBack;
}

// Decode, stopping at the first byte the text would not give back: its offset in bytes, or
// kAllBytesBack. UTF-8 and GBK prove it while they decode (valid sequences only, no substitute
// made); UTF-16 gives back every byte but an odd last one; any other charset encodes its units again
// as they come and compares.
size_t DecodeExact(const Codec& codec, std::string_view bytes, Utf16Writer& out) {
    switch (codec.kind) {
        case CodecKind::Utf8:
            return DecodeUtf8Exact(bytes, out);
        case CodecKind::Utf16Le:
        case CodecKind::Utf16Be:
            if (bytes.size() % 2 != 0) return bytes.size() - 1;
            Decode(codec, bytes, out);
            return kAllBytesBack;
        case CodecKind::Converter:
            if (std::strcmp(codec.converter, AnsiConverterName()) == 0) {
                // A lone 0x80 or 0xFF is no GBK character: the text ends before it.
                const size_t lone = FirstLoneGbkByte(bytes);
                if (lone == kAllBytesBack) return DecodeAnsiExact(bytes, out);
                const size_t notBack = DecodeAnsiExact(bytes.substr(0, lone), out);
                return notBack == kAllBytesBack ? lone : notBack;
            }
            return DecodeCharsetExact(bytes, codec.converter, out);
        case CodecKind::JapaneseAuto:
            return DecodeCharsetExact(bytes, DetectJapaneseConverter(bytes), out);
        case CodecKind::Unknown:
            break;
    }
    return bytes.empty() ? kAllBytesBack : 0;
}

// Encodes the units into out: appended in UTF-8 and UTF-16, else out is emptied first. A charset
// the program does not know gives nothing.
void Encode(const Codec& codec, Utf16Reader& source, ByteBuffer& out) {
    switch (codec.kind) {
        case CodecKind::Utf8:
            EncodeUtf8(source, out);
            break;
        case CodecKind::Utf16Le:
        case CodecKind::Utf16Be: {
            ReserveLarge(out, source.Size() * 2);
            ChunkAppender<ByteBuffer> appender(out);
            const bool big = codec.kind == CodecKind::Utf16Be;
            appender.AtLeast(source.Size() * 2);
            for (TextView t = source.Next(); !t.empty(); t = source.Next()) {
                char* to = appender.Room(t.size() * 2);
                for (char16_t c : t) {
                    *to++ = char(big ? c >> 8 : c & 0xFF);
                    *to++ = char(big ? c & 0xFF : c >> 8);
                }
                appender.Advance(t.size() * 2);
            }
            break;
        }
        case CodecKind::Converter:
            EncodeCharset(source, codec.converter, out);
            break;
        case CodecKind::JapaneseAuto:
            EncodeCharset(source, "windows-932", out);
            break;
        case CodecKind::Unknown:
            break;
    }
}

void NormaliseName(Text& name, const Text& defaultName) {
    Text upper = Upper(name);
    if (upper == u"ANSI") {
        name = defaultName.empty() ? Upper(AnsiCharsetName()) : defaultName;
    } else if (upper == u"UTF8") {
        name = u"UTF-8";
    }
}

// The decoder for a charset name: "ANSI" and "UTF8" are normalised first, and a name the program
// does not know is replaced by the detected encoding of the bytes (never turn bytes into nothing
// because of a name), whose byte order mark is then taken off the bytes. The name text says what
// is used.
Codec DecoderFor(std::string_view& bytes, Text& fromName, const Text& defaultName) {
    NormaliseName(fromName, defaultName);
    Codec from = CodecFor(fromName);
    if (from.kind == CodecKind::Unknown) {
        IntBox bom;
        // Bytes no reading is clearly right for are converted as GBK, as they always were.
        fromName = DetectTextEncoding(bytes, false, &bom, Upper(AnsiCharsetName()));
        bytes.remove_prefix(size_t(bom.value));
        from = CodecFor(fromName);
    }
    return from;
}

}  // namespace

void SwapUtf16ByteOrder(ByteBuffer& bytes) {
    size_t n = bytes.size();
    for (size_t i = 0; i + 1 < n; i += 2) std::swap(bytes[i], bytes[i + 1]);
    if (n % 2 == 1) bytes[n - 1] = '\0';  // a byte without a partner is no character
}

Text TextFromUtf16BeBytes(std::string_view bytes) {
    Text text(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i) {
        text[i] = char16_t((uint8_t(bytes[2 * i]) << 8) | uint8_t(bytes[2 * i + 1]));
    }
    return text;
}

void AnsiBytesToUtf16Bytes(ByteBuffer& bytes) {
    ByteBuffer out;
    {
        Utf16Writer writer(out);
        DecodeAnsi(bytes, writer);
    }
    bytes = std::move(out);
}
void Utf16BytesToAnsiBytes(ByteBuffer& bytes) {
    Utf16Reader source(bytes, false);
    ByteBuffer out;
    EncodeCharset(source, AnsiConverterName(), out);
    bytes = std::move(out);
}
void Utf16BytesToUtf8Bytes(ByteBuffer& bytes) {
    Utf16Reader source(bytes, false);
    ByteBuffer out;
    EncodeUtf8(source, out);
    bytes = std::move(out);
}
void Utf8BytesToUtf16Bytes(ByteBuffer& bytes) {
    ByteBuffer out;
    {
        Utf16Writer writer(out);
        DecodeUtf8(bytes, writer);
    }
    bytes = std::move(out);
}

namespace {

// The walk of LooksLikeUtf8 needs no walking: a byte of 0xC0-0xFF is never a continuation, so the
// walk stops at every such byte, and a sequence is valid or not by its own bytes alone. Valid
// sequences are counted at their lead bytes; every other byte of 0x80-0xFF is one invalid byte.
// Counted sixteen (SSE2) or eight bytes at a time, with the next three blocks read one, two and three
// bytes further on.
struct Utf8Counts {
    size_t high = 0;   // bytes of 0x80-0xFF
    size_t two = 0;    // valid two-byte sequences
    size_t three = 0;  // valid three-byte sequences
    size_t four = 0;   // valid four-byte sequences (emoji, CJK beyond the first plane)
    size_t Valid() const { return two + three + four; }
    // Invalid bytes among the counted ones; a sequence whose lead was counted has had its
    // continuation bytes taken off already, so this can run up to 3 below the true figure.
    int64_t Invalid() const { return int64_t(high) - int64_t(2 * two + 3 * three + 4 * four); }
};

void CountUtf8(std::string_view bytes, size_t from, size_t to, Utf8Counts& counts) {
    const auto at = [&](size_t k) { return k < bytes.size() ? uint8_t(bytes[k]) : uint8_t(0); };
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    // Per-byte tallies (0 or 1 per byte and word) are summed in byte lanes, which are emptied
    // before they can overflow.
    auto laneSum = [](uint64_t lanes) {
        const uint64_t pairs = (lanes & 0x00FF00FF00FF00FFull) + ((lanes >> 8) & 0x00FF00FF00FF00FFull);
        return size_t((pairs * 0x0001000100010001ull) >> 48);
    };
    size_t i = from;
#if defined(__SSE2__)
    // Sixteen bytes a step where the processor has SSE2: the flags of a byte (0 or -1) are subtracted
    // in byte lanes, which are added up before they can overflow. Sixteen bytes of ASCII are passed
    // over at once.
    const __m128i zero = _mm_setzero_si128();
    const auto sum = [&](__m128i lanes) {
        const __m128i halves = _mm_sad_epu8(lanes, zero);
        return size_t(_mm_cvtsi128_si64(halves)) +
               size_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(halves, halves)));
    };
    while (i + 19 <= bytes.size() && i + 16 <= to) {
        __m128i high = zero, two = zero, three = zero, four = zero;
        for (int round = 0; round < 255 && i + 19 <= bytes.size() && i + 16 <= to; ++round, i += 16) {
            const __m128i x = Load16(bytes.data() + i);
            if (_mm_movemask_epi8(x) == 0) continue;
            // Continuation bytes (80-BF) one, two and three bytes further on.
            const __m128i contY = InRange(Load16(bytes.data() + i + 1), 0x80, 0x40);
            const __m128i contZ = InRange(Load16(bytes.data() + i + 2), 0x80, 0x40);
            const __m128i contW = InRange(Load16(bytes.data() + i + 3), 0x80, 0x40);
            // Signed, 80-BF is below -64, C0-DF below -32, E0-EF below -16 and F0-F7 below -8.
            const __m128i belowC0 = _mm_cmplt_epi8(x, _mm_set1_epi8(-64));
            const __m128i belowE0 = _mm_cmplt_epi8(x, _mm_set1_epi8(-32));
            const __m128i belowF0 = _mm_cmplt_epi8(x, _mm_set1_epi8(-16));
            const __m128i belowF8 = _mm_cmplt_epi8(x, _mm_set1_epi8(-8));
            const __m128i contYZ = _mm_and_si128(contY, contZ);
            high = _mm_sub_epi8(high, _mm_cmplt_epi8(x, zero));
            two = _mm_sub_epi8(two, _mm_and_si128(_mm_andnot_si128(belowC0, belowE0), contY));
            three = _mm_sub_epi8(three, _mm_and_si128(_mm_andnot_si128(belowE0, belowF0), contYZ));
            four = _mm_sub_epi8(
                four, _mm_and_si128(_mm_andnot_si128(belowF0, belowF8), _mm_and_si128(contYZ, contW)));
        }
        counts.high += sum(high);
        counts.two += sum(two);
        counts.three += sum(three);
        counts.four += sum(four);
    }
#endif
    while (i + 11 <= bytes.size() && i + 8 <= to) {
        uint64_t high = 0, two = 0, three = 0, four = 0;
        for (int round = 0; round < 255 && i + 11 <= bytes.size() && i + 8 <= to; ++round, i += 8) {
            uint64_t x, y, z, w;
            std::memcpy(&x, bytes.data() + i, 8);
            std::memcpy(&y, bytes.data() + i + 1, 8);
            std::memcpy(&z, bytes.data() + i + 2, 8);
            std::memcpy(&w, bytes.data() + i + 3, 8);
            // Bit 7 of each byte of these masks is one of that byte's top bits.
            const uint64_t b7 = x & kHigh, b6 = (x << 1) & kHigh, b5 = (x << 2) & kHigh,
                           b4 = (x << 3) & kHigh, b3 = (x << 4) & kHigh;
            const uint64_t contY = y & kHigh & ~(y << 1), contZ = z & kHigh & ~(z << 1),
                           contW = w & kHigh & ~(w << 1);
            high += b7 >> 7;
            two += (b7 & b6 & ~b5 & contY) >> 7;
            three += (b7 & b6 & b5 & ~b4 & contY & contZ) >> 7;
            four += (b7 & b6 & b5 & b4 & ~b3 & contY & contZ & contW) >> 7;
        }
        counts.high += laneSum(high);
        counts.two += laneSum(two);
        counts.three += laneSum(three);
        counts.four += laneSum(four);
    }
    for (; i < to; ++i) {
        const uint8_t b = at(i);
        if (b < 0x80) continue;
        ++counts.high;
        const bool c1 = i + 1 < bytes.size() && (at(i + 1) & 0xC0) == 0x80;
        const bool c2 = i + 2 < bytes.size() && (at(i + 2) & 0xC0) == 0x80;
        const bool c3 = i + 3 < bytes.size() && (at(i + 3) & 0xC0) == 0x80;
        if ((b & 0xE0) == 0xC0 && c1) ++counts.two;
        if ((b & 0xF0) == 0xE0 && c1 && c2) ++counts.three;
        if ((b & 0xF8) == 0xF0 && c1 && c2 && c3) ++counts.four;
    }
}

}  // namespace

bool LooksLikeUtf8(std::string_view bytes) {
    constexpr size_t kBlock = 64 * 1024;
    const size_t n = bytes.size();
    Utf8Counts counts;
    for (size_t done = 0; done < n;) {
        const size_t end = std::min(n, done + kBlock);
        CountUtf8(bytes, done, end, counts);
        done = end;
        // Stop once the rest cannot change the answer: it holds at most rest / 2 more valid
        // sequences, and at most rest more invalid bytes (plus the 3 the counts may run behind).
        const size_t rest = n - done;
        const int64_t valid = int64_t(counts.Valid()), invalid = counts.Invalid();
        if (invalid >= valid + int64_t(rest / 2)) return false;
        if (valid > invalid + 3 + int64_t(rest)) return true;
    }
    return counts.high != 0 && counts.Invalid() < int64_t(counts.Valid());
}

bool IsTextUnits(TextView text) {
    const size_t n = text.size();
    size_t controls = 0;
    for (size_t i = 0; i < n; ++i) {
        const char16_t c = text[i];
        if (c < 0x20) {
            if (c == 0) return false;
            controls += c != u'\t' && c != u'\n' && c != u'\f' && c != u'\r';
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            if (c >= 0xDC00 || i + 1 == n || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
            ++i;
        } else if (c >= 0xFFFE) {
            return false;
        }
    }
    // Overstruck or coloured terminal output holds at most one control in three units.
    return controls * 2 <= n;
}

ByteBuffer MakeBomBytes(const Text& name, bool wanted) {
    if (!wanted) return {};
    Text upper = Upper(name);
    if (upper == u"UTF-8") return ByteBuffer(kUtf8Bom);
    if (upper == u"UTF-16" || upper == u"UTF-16LE") return ByteBuffer(kUtf16LeBom);
    if (upper == u"UTF-16BE") return ByteBuffer(kUtf16BeBom);
    if (upper == u"UTF-32LE") return ByteBuffer(kUtf32LeBom);
    if (upper == u"UTF-32BE") return ByteBuffer(kUtf32BeBom);
    return {};
}

namespace {

// The reading a chosen or detected encoding name stands for; Count for a name the judge does not weigh.
Reading ReadingOfName(const Text& name) {
    const Text upper = Upper(name);
    if (upper == u"UTF-8" || upper == u"UTF8") return Reading::Utf8;
    if (upper == u"UTF-16" || upper == u"UTF-16LE") return Reading::Utf16Le;
    if (upper == u"UTF-16BE") return Reading::Utf16Be;
    if (upper == u"ANSI" || upper == u"GBK" || upper == u"GB18030" || upper == u"GB2312" || upper == u"CP936" ||
        upper == Upper(AnsiCharsetName()))
        return Reading::Gbk;
    if (upper == u"BIG5" || upper == u"CP950") return Reading::Big5;
    return Reading::Count;
}

// What a reading holds on its own lines that a text in its encoding seldom does: private use and
// controls, and in GBK a character of its additions to GB 2312 alone inside a word ("It抯" for
// Windows-1252's "It’s"). Box drawing, full-width forms, Greek and Cyrillic letters, colour codes are
// none of these. Invalid bytes are named by the exact decoding.
size_t LineEvidence(const ReadingScore& s, Reading reading) {
    return s.privateUse + s.controls + (reading == Reading::Gbk ? s.glued : 0);
}

// A file is one encoding unless a line's own bytes prove otherwise: a line on which the reading that
// leads over the whole holds what LineEvidence counts, while another reading (in one-byte units) reads
// that line as ordinary text and leads it there by twice the margin (a line holds less evidence than
// the whole). found says which line and reading. Only a text of two or more lines with non-ASCII
// bytes can hold two encodings by lines.
bool FindMixedLine(std::string_view bytes, const ReadingVerdict& v, TextFinding& found) {
    const Reading best = v.best;
    if (best != Reading::Utf8 && best != Reading::Gbk && best != Reading::Big5) return false;
    if (LineEvidence(v.scores[size_t(best)], best) == 0) return false;
    struct Line {
        size_t number, start, end;
    };
    std::vector<Line> lines;
    // Line by line: the line feed found by memchr, the line's ASCII passed over eight bytes at a time.
    size_t number = 1;
    for (size_t start = 0; start <= bytes.size(); ++number) {
        const void* feed = start < bytes.size() ? std::memchr(bytes.data() + start, '\n', bytes.size() - start) : nullptr;
        const size_t end = feed ? size_t(static_cast<const char*>(feed) - bytes.data()) : bytes.size();
        size_t i = start;
        while (i + 8 <= end && EightAsciiBytesAt(bytes, i)) i += 8;
        while (i < end && uint8_t(bytes[i]) < 0x80) ++i;
        if (i < end) lines.push_back({number, start, end});
        start = end + 1;
    }
    if (lines.size() < 2) return false;
    // The lines that hold the evidence (a few dozen at most are looked at).
    constexpr size_t kMostLines = 32;
    size_t looked = 0;
    for (const Line& line : lines) {
        const ReadingVerdict lv = JudgeReadings(bytes.substr(line.start, line.end - line.start), best);
        if (LineEvidence(lv.scores[size_t(best)], best) == 0) continue;
        if (++looked > kMostLines) break;
        const Reading other = lv.best != best ? lv.best : lv.second;
        if (other == Reading::Count || other == Reading::Utf16Le || other == Reading::Utf16Be || lv.SameText(other, best))
            continue;
        const ReadingScore& os = lv.scores[size_t(other)];
        if (!os.Clean() || LineEvidence(os, other) > 0 || lv.Lead(other, best) < 2 * kReadingMarginBits) continue;
        found.look = TextLook::Mixed;
        found.mixedLine = line.number;
        found.lineReading = other;
        found.lineVerdict = lv;
        return true;
    }
    return false;
}

// Whether the bytes are Big5-HKSCS: they read exactly and without private use in it, while Big5 (code
// page 950) holds Hong Kong's characters as private use or not at all.
bool LooksLikeBig5Hkscs(std::string_view bytes) {
    const auto hasPrivateUse = [](const Text& text) {
        return std::any_of(text.begin(), text.end(), [](char16_t c) { return c >= 0xE000 && c <= 0xF8FF; });
    };
    Text hkscs, big5;
    size_t hkscsBack, big5Back;
    {
        Utf16Writer writer(hkscs);
        hkscsBack = DecodeCharsetExact(bytes, "big5-hkscs", writer);
    }
    if (hkscsBack != kAllBytesBack || hasPrivateUse(hkscs)) return false;
    {
        Utf16Writer writer(big5);
        big5Back = DecodeCharsetExact(bytes, "windows-950", writer);
    }
    return big5Back != kAllBytesBack || hasPrivateUse(big5);
}

TextFinding Find(std::string_view bytes, bool htmlLookup, IntBox* bomLength, const Text& fallbackName) {
    const auto named = [](Text name) { return TextFinding{std::move(name), TextLook::Named, {}}; };
    auto withBom = [&](const char16_t* name, int32_t length) {
        if (bomLength) bomLength->value = length;
        return named(name);
    };
    if (BeginsWith(bytes, kUtf8Bom)) return withBom(u"UTF-8", 3);
    // UTF-32's marks begin like UTF-16LE's; a UTF-16 text never begins with a NUL unit.
    if (BeginsWith(bytes, kUtf32LeBom)) return withBom(u"UTF-32LE", 4);
    if (BeginsWith(bytes, kUtf32BeBom)) return withBom(u"UTF-32BE", 4);
    if (BeginsWith(bytes, kUtf16LeBom)) return withBom(u"UTF-16", 2);
    if (BeginsWith(bytes, kUtf16BeBom)) return withBom(u"UTF-16BE", 2);

    TextFinding found{Text(), TextLook::Unclear, JudgeReadings(bytes)};
    const ReadingVerdict& v = found.verdict;
    if (htmlLookup) {
        // A page's own charset is honoured when the program knows it, unless the page is plainly UTF-8
        // though it says GBK.
        Text name = CharsetFromHtmlMeta(AnsiToText(bytes));
        const Text upper = Upper(name);
        if ((upper == u"GBK" || upper == u"GB2312") && v.best == Reading::Utf8 && !v.ascii && v.Decided()) {
            name = u"UTF-8";
        } else if (!IsKnownCharsetName(name)) {
            name.clear();  // a charset the program does not know: detect instead
        }
        if (!name.empty()) return named(name);
    }
    const Text ansi = Upper(AnsiCharsetName()).empty() ? Text(u"GBK") : Upper(AnsiCharsetName());
    if (v.best == Reading::Count) {
        found.name = fallbackName.empty() ? ansi : fallbackName;  // no bytes
        found.look = TextLook::Named;
        return found;
    }
    const bool decided = v.Decided();
    const ReadingScore& best = v.scores[size_t(v.best)];
    // Private use in a code page's reading (UTF-8 says which code point it means; a code page maps a
    // vendor's or a user's own characters there): Hong Kong's characters in Big5-HKSCS are named as
    // such, whichever reading leads.
    const bool privateUse = best.privateUse > 0 && v.best != Reading::Utf8;
    if (privateUse && best.nonText == 0 && (v.best == Reading::Gbk || v.best == Reading::Big5) && LooksLikeBig5Hkscs(bytes)) {
        found.look = TextLook::Big5Hkscs;
        return found;
    }
    const bool unicode = v.best == Reading::Utf8 || v.best == Reading::Utf16Le || v.best == Reading::Utf16Be;
    // A fallback stands for the legacy code page the caller knows: only a Unicode reading overrides it.
    if (!fallbackName.empty() && !(decided && unicode && best.Clean() && !v.ascii)) {
        found.name = fallbackName;
        found.look = TextLook::Named;
        return found;
    }
    if (decided && v.ascii && v.best == Reading::Utf8) {
        // ASCII reads alike in every code page of one-byte units.
        found.name = ansi;
        found.look = TextLook::Named;
        return found;
    }
    // A reading that holds what no text holds (a NUL unit, an unpaired surrogate) is never named, nor one
    // that holds private use (a vendor's or a user's own characters, which another code page may hold
    // as characters of its own): the file is named with what it looks like.
    if (decided && IsReadByProgram(v.best) && best.nonText == 0) {
        if (FindMixedLine(bytes, v, found)) return found;
        if (privateUse) {
            found.look = TextLook::PrivateUse;
            return found;
        }
        found.name = ReadingEncodingName(v, v.best);
        // GB18030's four-byte sequences anywhere in the bytes, not only in the part judged.
        if (found.name == u"GBK") found.name = HasGb18030FourByteSequence(bytes) ? Text(u"GB18030") : ansi;
        found.look = TextLook::Named;
        return found;
    }
    if (best.nonText > 0) return found;  // Unclear
    // Text in encodings the program does not read: one of them, or two about as likely, lead every
    // reading the program does read (but a reading that shows a joint no text shows, which rivals none).
    bool foreign = !IsReadByProgram(v.best);
    for (size_t r = 0; foreign && r < kReadingCount; ++r)
        if (IsReadByProgram(Reading(r)) && v.Lead(v.best, Reading(r)) < kReadingMarginBits && !v.SameText(v.best, Reading(r)) &&
            v.scores[r].oddJoints == 0)
            foreign = false;
    found.look = foreign                       ? TextLook::Foreign
                 : v.second == Reading::Count ? TextLook::Unclear
                                              : TextLook::Undecided;
    return found;
}

// Encodings that read the same bytes as the same text: GBK and GB18030 (and "ANSI"), UTF-16 and
// UTF-16LE; empty for an encoding of its own.
Text Family(const Text& name) {
    const Text upper = Upper(name);
    if (upper == u"ANSI" || upper == u"GBK" || upper == u"GB18030" || upper == u"GB2312" || upper == u"CP936")
        return u"GBK";
    if (upper == u"UTF-16" || upper == u"UTF-16LE") return u"UTF-16LE";
    if (upper == u"UTF8") return u"UTF-8";
    if (upper == u"BIG5" || upper == u"CP950") return u"BIG5";
    return upper;
}

// What the judge's best reading (or the best two, where neither leads) says the bytes are.
Text DescribeVerdict(const ReadingVerdict& v, Reading leaveOut = Reading::Count) {
    if (v.ascii && v.best == Reading::Utf8) return u"ASCII 文本（只有英文字母、数字和符号）";
    Text look = v.best == Reading::Big5 && v.scores[size_t(Reading::Big5)].privateUse > 0
                    ? Text(u"香港增补字符集（Big5-HKSCS）")
                    : DescribeReading(v, v.best);
    if (!v.Decided() && v.second != Reading::Count && v.second != leaveOut)
        look += u"或" + DescribeReading(v, v.second);
    return look;
}

}  // namespace

Text DetectTextEncoding(std::string_view bytes, bool htmlLookup, IntBox* bomLength,
                        const Text& fallbackName) {
    return Find(bytes, htmlLookup, bomLength, fallbackName).name;
}

TextFinding FindTextEncoding(std::string_view bytes) {
    return Find(bytes, false, nullptr, {});
}

TextFinding PrivateUseFinding(std::string_view bytes, const TextFinding& named) {
    TextFinding found = named;
    found.name.clear();
    found.look = LooksLikeBig5Hkscs(bytes) ? TextLook::Big5Hkscs : TextLook::PrivateUse;
    return found;
}

Text DescribeTextLook(const TextFinding& finding) {
    switch (finding.look) {
        case TextLook::Foreign:
        case TextLook::Undecided:
        case TextLook::Big5Hkscs:
            return DescribeVerdict(finding.verdict);
        case TextLook::Mixed:
            return DescribeReading(finding.verdict, finding.verdict.best) + u"夹着" +
                   DescribeReading(finding.lineVerdict, finding.lineReading);
        case TextLook::PrivateUse:
            return DescribeReading(finding.verdict, finding.verdict.best) + u"（含私用区字符）";
        case TextLook::Unclear:
            return Text();
        case TextLook::Named:
            break;
    }
    const Text family = Family(finding.name);
    if (family == u"GBK") return u"简体中文（" + Upper(finding.name) + u"）";
    if (family == u"BIG5") return u"繁体中文（Big5）";
    return family;
}

namespace {

// What the first non-ASCII characters of the bytes read as in the encoding, with the few ASCII
// characters before them on their line: "1989–2006" in GBK, "1989每2006" in Big5. UTF-16 from the start.
Text Glimpse(std::string_view bytes, const Text& encodingName) {
    Text name = encodingName;
    const Text upper = Upper(name);
    std::string_view window;
    if (upper == u"UTF-16" || upper == u"UTF-16BE") {
        window = bytes.substr(0, 32);
    } else {
        const auto first = std::find_if(bytes.begin(), bytes.end(), [](char b) { return uint8_t(b) >= 0x80; });
        size_t start = size_t(first - bytes.begin());
        for (int k = 0; k < 4 && start > 0 && bytes[start - 1] != '\n' && bytes[start - 1] != '\r'; ++k) --start;
        window = bytes.substr(start, 16);
        window = window.substr(0, std::min(window.find('\n'), window.find('\r')));
    }
    Text text = DecodeTextFile(window, name, nullptr, Text());
    text = text.substr(0, std::min(text.find(u'\n'), text.find(u'\r')));
    // A character cut by the window's end gives none.
    while (!text.empty() && (text.back() == 0xFFFD || (text.back() >= 0xD800 && text.back() <= 0xDBFF))) text.pop_back();
    // Controls show as nothing in a message: their code points instead.
    Text shown;
    for (char16_t c : text) {
        if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
            char buffer[12];
            std::snprintf(buffer, sizeof buffer, "U+%04X", unsigned(c));
            shown += ToText(std::string_view(buffer));
        } else {
            shown += c;
        }
    }
    return shown;
}

}  // namespace

Text UndecidedReason(std::string_view bytes, const TextFinding& found) {
    const ReadingVerdict& v = found.verdict;
    switch (found.look) {
        case TextLook::Big5Hkscs:
            return u"看起来是香港增补字符集（Big5-HKSCS），本程序不处理这种编码";
        case TextLook::Foreign:
            return u"看起来是" + DescribeVerdict(v) + u"，本程序不处理这种编码";
        case TextLook::Mixed:
            return u"看起来是" + DescribeReading(v, v.best) + u"，但第 " + IntToText(int64_t(found.mixedLine)) +
                   u" 行像" + DescribeReading(found.lineVerdict, found.lineReading) + u"，一个文件里有两种编码";
        case TextLook::PrivateUse:
            return u"看起来是" + DescribeReading(v, v.best) +
                   u"，但其中有私用区的字符（厂商或用户自造的字，换一种编码可能就是另一个字），未能确定读法";
        case TextLook::Undecided: {
            auto reads = [&](Reading r) {
                const Text label = v.ascii && r == Reading::Utf8 ? Text(u"ASCII 文本") : DescribeReading(v, r);
                const Text name = v.ascii && r == Reading::Utf8 ? Text(u"GBK") : ReadingEncodingName(v, r);
                return label + (label.back() < 0x80 ? u" " : u"") + u"读作“" + Glimpse(bytes, name) + u"”";
            };
            return reads(v.best) + u"，" + reads(v.second) + u"，两种读法的可能性相近，未能确定编码";
        }
        default:
            return {};
    }
}

Text ContradictingLook(std::string_view bytes, const Text& chosenName) {
    const Reading chosen = ReadingOfName(chosenName);
    if (chosen == Reading::Count) return {};
    // A byte order mark says what the bytes are: the chosen encoding's own, or another one.
    IntBox bom;
    const TextFinding marked = Find(bytes.substr(0, 4), false, &bom, {});
    if (bom.value > 0) return Family(marked.name) == Family(chosenName) ? Text() : DescribeTextLook(marked);
    const ReadingVerdict v = JudgeReadings(bytes, chosen);
    const bool oneByteUnits = chosen != Reading::Utf16Le && chosen != Reading::Utf16Be;
    // ASCII reads alike in every encoding of one-byte units.
    if (v.best == Reading::Count || (v.ascii && oneByteUnits) || v.best == chosen) return {};
    // The chosen reading holds what no text holds, or another reading leads it by the margin.
    const ReadingScore& own = v.scores[size_t(chosen)];
    const bool broken = own.defects > 0;
    if (!broken && (v.Lead(v.best, chosen) < kReadingMarginBits || v.SameText(v.best, chosen))) return {};
    return DescribeVerdict(v, chosen);
}

Text LikeliestTextEncoding(std::string_view bytes, bool htmlLookup) {
    const TextFinding found = Find(bytes, htmlLookup, nullptr, {});
    if (!found.name.empty()) return found.name;
    // Read it all the same: as the likeliest reading, where the program converts that encoding.
    if (found.verdict.best != Reading::Count) {
        const Text name = ReadingEncodingName(found.verdict, found.verdict.best);
        if (IsKnownCharsetName(name)) return name;
    }
    const Text ansi = Upper(AnsiCharsetName());
    return ansi.empty() ? Text(u"GBK") : ansi;
}

Text CharsetFromHtmlMeta(const Text& text) {
    // The text between left and right at or after the start of tag, ASCII case ignored.
    auto between = [](TextView tag, TextView left, TextView right) -> Text {
        int32_t start = TextFind(tag, left, 0, true);
        if (start < 0) return {};
        start += int32_t(left.size());
        int32_t end = TextFind(tag, right, start, true);
        if (end < 0) return {};
        return Text(tag.substr(size_t(start), size_t(end - start)));
    };
    int32_t position = 0;
    for (;;) {
        int32_t open = TextFind(text, u"<meta", position, true);
        if (open < 0) return {};
        int32_t tagStart = open + 5;
        int32_t close = TextFind(text, u">", tagStart);
        if (close < 0) return {};
        TextView tag = TextView(text).substr(size_t(tagStart), size_t(close - tagStart));
        position = close + 1;
        Text charset = between(tag, u"charset=\"", u"\"");
        if (charset.empty()) charset = between(tag, u"charset='", u"'");
        if (charset.empty()) charset = between(tag, u"charset=", u"\"");
        if (!charset.empty()) return charset;
    }
}

bool IsTextInList(const Text& text, const Text& list, const Text& separators, bool ignoreCase) {
    for (const Text& piece : TextSplitChars(list, separators, true, true)) {
        if (TextEquals(piece, text, ignoreCase)) return true;
    }
    return false;
}

bool IsKnownCharsetName(const Text& name) {
    return CodecFor(name).kind != CodecKind::Unknown;
}

void ConvertTextEncoding(ByteBuffer& bytes, Text& fromName, Text& toName, int32_t skip, int32_t /*unused*/,
                         const Text& defaultName) {
    NormaliseName(fromName, defaultName);
    NormaliseName(toName, defaultName);
    if (skip > 0) bytes.erase(0, std::min(bytes.size(), size_t(skip)));
    if (Upper(fromName) == Upper(toName)) return;

    Codec to = CodecFor(toName);
    if (to.kind == CodecKind::Unknown) {
        toName = u"UTF-8";
        to = CodecFor(toName);
    }
    const Codec named = CodecFor(fromName);
    if (IsUtf16(named) && IsUtf16(to)) {
        if (named.kind != to.kind) SwapUtf16ByteOrder(bytes);
        return;
    }
    if (named.kind == CodecKind::Converter && to.kind == CodecKind::Converter &&
        std::strcmp(named.converter, to.converter) == 0) {
        return;  // two names of one charset: keep the bytes exactly
    }
    // Straight from the bytes to the result: UTF-16 bytes are decoded into or encoded from
    // directly, other pairs pass through one text.
    std::string_view source = bytes;
    const Codec from = DecoderFor(source, fromName, defaultName);
    ByteBuffer out;
    if (IsUtf16(to)) {
        {
            Utf16Writer writer(out);
            Decode(from, source, writer);
        }
        if (to.kind == CodecKind::Utf16Be) SwapUtf16ByteOrder(out);
    } else if (IsUtf16(from)) {
        Utf16Reader units(source, from.kind == CodecKind::Utf16Be);
        Encode(to, units, out);
    } else {
        Text text;
        {
            Utf16Writer writer(text);
            Decode(from, source, writer);
        }
        Utf16Reader units(text);
        Encode(to, units, out);
    }
    bytes = std::move(out);
}

ByteBuffer EncodeTextFile(TextView text, Text& toName, bool withBom) {
    NormaliseName(toName, {});
    Codec to = CodecFor(toName);
    if (to.kind == CodecKind::Unknown) {
        toName = u"UTF-8";
        to = CodecFor(toName);
    }
    ByteBuffer out = MakeBomBytes(toName, withBom);
    Utf16Reader units(text);
    if (out.empty() || to.kind != CodecKind::Converter) {
        Encode(to, units, out);  // UTF-8 and UTF-16 append to their mark
        return out;
    }
    ByteBuffer body;  // a converter (UTF-32) writes a buffer of its own
    Encode(to, units, body);
    return out + body;
}

bool EncodeTextFileHeld(TextView text, const Text& toName, bool withBom, ByteBuffer& out) {
    Text name = toName;
    NormaliseName(name, {});
    const Codec to = CodecFor(name);
    if (to.kind == CodecKind::Utf8 || to.kind == CodecKind::Utf16Le || to.kind == CodecKind::Utf16Be) {
        out = EncodeTextFile(text, name, withBom);
        return true;
    }
    // The ANSI code page has no byte order mark: its bytes are the table's alone.
    return to.kind == CodecKind::Converter && std::strcmp(to.converter, AnsiConverterName()) == 0 &&
           MakeBomBytes(name, withBom).empty() && EncodeAnsiWhole(text, out);
}

std::u32string UnencodableInEncoding(TextView text, const Text& encodingName, size_t most) {
    Text name = encodingName;
    NormaliseName(name, {});
    const Codec to = CodecFor(name);
    if (to.kind == CodecKind::Converter) return UnencodableCharacters(text, to.converter, most);
    if (to.kind == CodecKind::JapaneseAuto) return UnencodableCharacters(text, "windows-932", most);
    return {};
}

void ConvertTextEncoding(ByteBuffer& bytes, const Text& fromName, const Text& toName, int32_t skip,
                         int32_t unused, const Text& defaultName) {
    Text from = fromName, to = toName;
    ConvertTextEncoding(bytes, from, to, skip, unused, defaultName);
}

namespace {

// Finds the encoding of a file's bytes (see ReadTextFileAsUtf16Bytes) and returns the decoder with
// the bytes to decode, a view into `bytes` after any byte order mark.
std::pair<Codec, std::string_view> Detect(std::string_view bytes, Text& encodingName, BoolBox* bomPresent,
                                          const Text& fallbackName) {
    const Text fallback = (fallbackName == u"系统默认" || fallbackName == u"默认") ? Text() : fallbackName;
    int32_t bomLength = 0;
    if (!encodingName.empty()) {
        Text upper = Upper(encodingName);
        if ((upper == u"UTF-8" || upper == u"UTF8") && BeginsWith(bytes, kUtf8Bom)) {
            bomLength = 3;
        } else if ((upper == u"UTF-16" || upper == u"UTF-16LE") && BeginsWith(bytes, kUtf16LeBom)) {
            bomLength = 2;
        } else if (upper == u"UTF-16BE" && BeginsWith(bytes, kUtf16BeBom)) {
            bomLength = 2;
        } else if (upper == u"UTF-32LE" && BeginsWith(bytes, kUtf32LeBom)) {
            bomLength = 4;
        } else if (upper == u"UTF-32BE" && BeginsWith(bytes, kUtf32BeBom)) {
            bomLength = 4;
        }
    } else {
        IntBox box;
        encodingName = DetectTextEncoding(bytes, false, &box, fallback);
        bomLength = box.value;
        // No reading is clearly right: no text, and the name stays empty to say so.
        if (encodingName.empty()) {
            if (bomPresent) bomPresent->value = false;
            return {Codec{}, bytes.substr(0, 0)};
        }
    }
    if (bomPresent) bomPresent->value = bomLength != 0;
    std::string_view source = bytes.substr(size_t(bomLength));
    const Codec codec = DecoderFor(source, encodingName, fallback);
    return {codec, source};
}

}  // namespace

void ReadTextFileAsUtf16Bytes(ByteBuffer& bytes, const Text& path, Text& encodingName, BoolBox* bomPresent,
                              int32_t /*unused*/, ByteBuffer* rawBytes, const Text& fallbackName) {
    FileBytes file;
    std::string_view input = bytes;
    if (!path.empty()) {
        bytes.clear();
        if (rawBytes) {
            if (!ReadWholeFile(path, *rawBytes)) rawBytes->clear();
            input = *rawBytes;
        } else {
            (void)file.Read(path);  // an unreadable file gives no bytes
            input = file.View();
        }
    }
    auto [codec, source] = Detect(input, encodingName, bomPresent, fallbackName);
    if (codec.kind == CodecKind::Utf16Le && path.empty()) {
        // Already what is wanted: only the mark and an odd last byte go.
        const size_t skip = size_t(source.data() - bytes.data());
        bytes.resize(skip + source.size() / 2 * 2);
        bytes.erase(0, skip);
        return;
    }
    ByteBuffer out;
    {
        Utf16Writer writer(out);
        writer.ReleaseInput(&file);
        Decode(codec, source, writer);
    }
    bytes = std::move(out);
}

Text DecodeTextFile(std::string_view bytes, Text& encodingName, BoolBox* bomPresent, const Text& fallbackName,
                    ReleasableBytes* release, size_t* firstNotBack) {
    auto [codec, source] = Detect(bytes, encodingName, bomPresent, fallbackName);
    Text text;
    {
        Utf16Writer writer(text);
        writer.ReleaseInput(release);
        if (!firstNotBack) {
            Decode(codec, source, writer);
        } else {
            const size_t notBack = DecodeExact(codec, source, writer);
            *firstNotBack =
                notBack == kAllBytesBack ? kAllBytesBack : notBack + size_t(source.data() - bytes.data());
        }
    }
    return text;
}

Text ReadTextFile(const Text& path, Text& encodingName, BoolBox* bomPresent, int32_t /*unused*/,
                  const Text& fallbackName) {
    FileBytes file;
    if (!path.empty()) (void)file.Read(path);  // an unreadable file gives no bytes
    return DecodeTextFile(file.View(), encodingName, bomPresent, fallbackName, &file);
}

Text ReadTextFile(const Text& path, const Text& encodingName, BoolBox* bomPresent, int32_t unused,
                  const Text& fallbackName) {
    Text name = encodingName;
    return ReadTextFile(path, name, bomPresent, unused, fallbackName);
}
