#include "text/Encoding.h"

#include <unicode/ucsdet.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/core/Charset.h"
#include "base/core/Files.h"
#include "base/core/Utf16Bytes.h"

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

// Statistical checks look at the start of a buffer only; 16 KB (thousands of characters) is plenty
// for a decision.
constexpr size_t kSampleBytes = 16 * 1024;

ByteBuffer TextToUtf8Bytes(TextView text) {
    ByteBuffer bytes;
    EncodeCharset(text, "UTF-8", bytes);  // ICU's encoder is the fast one
    return bytes;
}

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

int ConfidenceOf(const std::vector<std::pair<std::string, int>>& guesses, std::string_view name) {
    for (const auto& [n, c] : guesses) {
        if (n == name) return c;
    }
    return 0;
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

// Traditional Chinese in Big5 is valid GBK byte-wise, so only the character statistics tell them
// apart; GBK wins unless Big5 is clearly the better reading.
//
// Big5 gives about two characters in five a trail byte from 0x40 to 0x7E; GB2312 (simplified Chinese)
// gives none and GBK's extensions are rare. A text of many double-byte characters with few such
// trails is never the better Big5 reading, and is told so without the detector, which costs about a
// millisecond per call (most of a batch over GBK articles).
bool FewBig5TrailBytes(std::string_view bytes) {
    size_t pairs = 0, lowTrails = 0;
    for (size_t i = 0; i + 1 < bytes.size();) {
        const uint8_t lead = uint8_t(bytes[i]);
        if (lead < 0x81 || lead == 0xFF) {
            ++i;
            continue;
        }
        const uint8_t trail = uint8_t(bytes[i + 1]);
        ++pairs;
        lowTrails += trail >= 0x40 && trail <= 0x7E;
        i += 2;
    }
    return pairs >= 64 && lowTrails * 20 < pairs;
}

bool LooksLikeBig5(std::string_view bytes) {
    if (FewBig5TrailBytes(bytes.substr(0, kSampleBytes))) return false;
    auto guesses = GuessCharsets(bytes);
    int big5 = ConfidenceOf(guesses, "Big5");
    return big5 >= 50 && big5 > ConfidenceOf(guesses, "GB18030");
}

// GBK never has a digit as second byte; GB18030's four-byte sequences (characters outside GBK,
// lead digit lead digit) do. A candidate only counts when it starts on a character boundary.
bool HasGb18030FourByteSequence(std::string_view bytes) {
    auto lead = [](uint8_t b) { return b >= 0x81 && b <= 0xFE; };
    auto digit = [](uint8_t b) { return b >= 0x30 && b <= 0x39; };
    auto at = [&](size_t k) { return uint8_t(bytes[k]); };
    size_t n = bytes.size();
    // Boundaries are found by walking characters: a lead with a GBK trail (0x40-0xFE) is two bytes,
    // anything else one. Bytes below 0x30 are never part of a longer character, so the walk may
    // restart right after one of them instead of at the beginning.
    size_t boundary = 0;
    for (size_t j = 1; j + 2 < n; ++j) {
        if (!digit(at(j)) || !lead(at(j - 1)) || !lead(at(j + 1)) || !digit(at(j + 2))) continue;
        size_t start = j - 1;
        while (start > boundary && at(start - 1) >= 0x30) --start;
        boundary = std::max(boundary, start);
        while (boundary < j - 1) {
            bool pair = lead(at(boundary)) && at(boundary + 1) >= 0x40 && at(boundary + 1) != 0xFF;
            boundary += pair ? 2 : 1;
        }
        if (boundary == j - 1) return true;
    }
    return false;
}

// UTF-16 without a byte order mark whose first character is not Latin: the line breaks and tabs of
// a text show which byte order it has. Only buffers with zero bytes qualify, which single-byte and
// multi-byte text files do not have. Returns "UTF-16", "UTF-16BE" or empty.
Text Utf16ByteOrderFromLineBreaks(std::string_view bytes) {
    std::string_view sample = bytes.substr(0, kSampleBytes);
    if (sample.find('\0') == std::string_view::npos) return {};
    auto isBreakOrTab = [](uint8_t b) { return b == '\r' || b == '\n' || b == '\t'; };
    size_t little = 0, big = 0;
    for (size_t i = 0; i + 1 < sample.size(); i += 2) {
        uint8_t first = uint8_t(sample[i]), second = uint8_t(sample[i + 1]);
        if (second == 0 && isBreakOrTab(first)) ++little;
        if (first == 0 && isBreakOrTab(second)) ++big;
    }
    if (little > big) return u"UTF-16";
    if (big > little) return u"UTF-16BE";
    return {};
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

Text Decode(const Codec& codec, std::string_view bytes) {
    Text text;
    switch (codec.kind) {
        case CodecKind::Utf8:
            return ToText(bytes);
        case CodecKind::Utf16Le:
            return Utf16LeBytesToText(bytes);
        case CodecKind::Utf16Be:
            return TextFromUtf16BeBytes(bytes);
        case CodecKind::Converter:
            if (std::strcmp(codec.converter, AnsiConverterName()) == 0) return AnsiToText(bytes);  // tables
            DecodeCharset(bytes, codec.converter, text);
            break;
        case CodecKind::JapaneseAuto:
            DecodeCharset(bytes, DetectJapaneseConverter(bytes), text);
            break;
        case CodecKind::Unknown:
            break;
    }
    return text;
}

ByteBuffer Encode(const Codec& codec, TextView text) {
    ByteBuffer bytes;
    switch (codec.kind) {
        case CodecKind::Utf8:
            return TextToUtf8Bytes(text);
        case CodecKind::Utf16Le:
            return TextToUtf16LeBytes(text);
        case CodecKind::Utf16Be:
            return TextToUtf16BeBytes(text);
        case CodecKind::Converter:
            EncodeCharset(text, codec.converter, bytes);
            break;
        case CodecKind::JapaneseAuto:
            EncodeCharset(text, "windows-932", bytes);
            break;
        case CodecKind::Unknown:
            break;
    }
    return bytes;
}

void NormaliseName(Text& name, const Text& defaultName) {
    Text upper = Upper(name);
    if (upper == u"ANSI") {
        name = defaultName.empty() ? Upper(AnsiCharsetName()) : defaultName;
    } else if (upper == u"UTF8") {
        name = u"UTF-8";
    }
}

// Decodes bytes from a charset name: "ANSI" and "UTF8" are normalised first, and a name the
// program does not know is replaced by the detected encoding of the bytes (never turn bytes into
// nothing because of a name). The name text says what was used.
Text DecodeNamed(std::string_view bytes, Text& fromName, const Text& defaultName) {
    NormaliseName(fromName, defaultName);
    Codec from = CodecFor(fromName);
    if (from.kind == CodecKind::Unknown) {
        IntBox bom;
        fromName = DetectTextEncoding(bytes, false, &bom, {});
        bytes.remove_prefix(size_t(bom.value));
        from = CodecFor(fromName);
    }
    return Decode(from, bytes);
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
    bytes = TextToUtf16LeBytes(AnsiToText(bytes));
}
void Utf16BytesToAnsiBytes(ByteBuffer& bytes) {
    bytes = TextToAnsi(Utf16LeBytesToText(bytes));
}
void Utf16BytesToUtf8Bytes(ByteBuffer& bytes) {
    bytes = ToUtf8(Utf16LeBytesToText(bytes));
}
void Utf8BytesToUtf16Bytes(ByteBuffer& bytes) {
    bytes = TextToUtf16LeBytes(ToText(bytes));
}

bool LooksLikeUtf8(std::string_view bytes) {
    auto continuation = [&](size_t k) { return (uint8_t(bytes[k]) & 0xC0) == 0x80; };
    size_t n = bytes.size(), ascii = 0, valid = 0, invalid = 0, checkpoint = 4096;
    for (size_t i = 0; i < n;) {
        // Stop once the rest cannot change the answer: each remaining byte adds at most one
        // invalid byte, and every two at most one valid sequence.
        if (i >= checkpoint) {
            checkpoint = i + 4096;
            size_t rest = n - i;
            if (invalid >= valid + rest / 2 + 1) return false;
            if (valid > invalid + rest) return true;
        }
        uint8_t b = uint8_t(bytes[i]);
        if (b < 0x80) {
            ++ascii;
            ++i;
        } else if (i + 1 < n && (b & 0xE0) == 0xC0 && continuation(i + 1)) {
            ++valid;
            i += 2;
        } else if (i + 2 < n && (b & 0xF0) == 0xE0 && continuation(i + 1) && continuation(i + 2)) {
            ++valid;
            i += 3;
        } else {
            ++invalid;
            ++i;
        }
    }
    return ascii != n && invalid < valid;
}

ByteBuffer MakeBomBytes(const Text& name, bool wanted) {
    if (!wanted) return {};
    Text upper = Upper(name);
    if (upper == u"UTF-8") return ByteBuffer(kUtf8Bom);
    if (upper == u"UTF-16" || upper == u"UTF-16LE") return ByteBuffer(kUtf16LeBom);
    if (upper == u"UTF-16BE") return ByteBuffer(kUtf16BeBom);
    return {};
}

Text DetectTextEncoding(std::string_view bytes, bool htmlLookup, IntBox* bomLength,
                        const Text& fallbackName) {
    auto withBom = [&](const char16_t* name, int32_t length) {
        if (bomLength) bomLength->value = length;
        return Text(name);
    };
    if (BeginsWith(bytes, kUtf8Bom)) return withBom(u"UTF-8", 3);
    if (BeginsWith(bytes, kUtf16LeBom)) return withBom(u"UTF-16", 2);
    if (BeginsWith(bytes, kUtf16BeBom)) return withBom(u"UTF-16BE", 2);
    if (bytes.size() >= 2) {
        if (bytes[1] == '\0') return u"UTF-16";
        if (bytes[0] == '\0') return u"UTF-16BE";
    }
    Text name = Utf16ByteOrderFromLineBreaks(bytes);
    if (!name.empty()) return name;

    if (htmlLookup) {
        name = CharsetFromHtmlMeta(AnsiToText(bytes));
        Text upper = Upper(name);
        if ((upper == u"GBK" || upper == u"GB2312") && LooksLikeUtf8(bytes)) {
            name = u"UTF-8";
        } else if (!IsKnownCharsetName(name)) {
            name.clear();  // a charset the program does not know: detect instead
        }
    }
    if (!name.empty()) return name;

    if (LooksLikeUtf8(bytes)) return u"UTF-8";
    if (!fallbackName.empty()) return fallbackName;
    if (HasGb18030FourByteSequence(bytes)) return u"GB18030";
    if (LooksLikeBig5(bytes)) return u"BIG5";
    name = Upper(AnsiCharsetName());
    return name.empty() ? Text(u"GBK") : name;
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

    Codec from = CodecFor(fromName);
    Codec to = CodecFor(toName);
    if (to.kind == CodecKind::Unknown) {
        toName = u"UTF-8";
        to = CodecFor(toName);
    }
    bool fromUtf16 = from.kind == CodecKind::Utf16Le || from.kind == CodecKind::Utf16Be;
    bool toUtf16 = to.kind == CodecKind::Utf16Le || to.kind == CodecKind::Utf16Be;
    if (fromUtf16 && toUtf16) {
        if (from.kind != to.kind) SwapUtf16ByteOrder(bytes);
        return;
    }
    if (from.kind == CodecKind::Converter && to.kind == CodecKind::Converter &&
        std::strcmp(from.converter, to.converter) == 0) {
        return;  // two names of one charset: keep the bytes exactly
    }
    Text text = DecodeNamed(bytes, fromName, defaultName);
    bytes = Encode(to, text);
}

void ConvertTextEncoding(ByteBuffer& bytes, const Text& fromName, const Text& toName, int32_t skip,
                         int32_t unused, const Text& defaultName) {
    Text from = fromName, to = toName;
    ConvertTextEncoding(bytes, from, to, skip, unused, defaultName);
}

namespace {

// Reads a file (or takes the bytes passed in) and decodes it; see ReadTextFileAsUtf16Bytes.
Text ReadAndDecode(ByteBuffer& bytes, const Text& path, Text& encodingName, BoolBox* bomPresent,
                   ByteBuffer* rawBytes, const Text& fallbackName) {
    Text fallback = (fallbackName == u"系统默认" || fallbackName == u"默认") ? Text() : fallbackName;
    if (!path.empty()) {
        if (!ReadWholeFile(path, bytes)) bytes.clear();
        if (rawBytes) *rawBytes = bytes;
    }
    int32_t bomLength = 0;
    if (!encodingName.empty()) {
        Text upper = Upper(encodingName);
        if ((upper == u"UTF-8" || upper == u"UTF8") && BeginsWith(bytes, kUtf8Bom)) {
            bomLength = 3;
        } else if ((upper == u"UTF-16" || upper == u"UTF-16LE") && BeginsWith(bytes, kUtf16LeBom)) {
            bomLength = 2;
        } else if (upper == u"UTF-16BE" && BeginsWith(bytes, kUtf16BeBom)) {
            bomLength = 2;
        }
    } else {
        IntBox box;
        encodingName = DetectTextEncoding(bytes, false, &box, fallback);
        bomLength = box.value;
    }
    if (bomPresent) bomPresent->value = bomLength != 0;
    return DecodeNamed(std::string_view(bytes).substr(size_t(bomLength)), encodingName, fallback);
}

}  // namespace

void ReadTextFileAsUtf16Bytes(ByteBuffer& bytes, const Text& path, Text& encodingName, BoolBox* bomPresent,
                              int32_t /*unused*/, ByteBuffer* rawBytes, const Text& fallbackName) {
    bytes = TextToUtf16LeBytes(ReadAndDecode(bytes, path, encodingName, bomPresent, rawBytes, fallbackName));
}

Text ReadTextFile(const Text& path, Text& encodingName, BoolBox* bomPresent, int32_t /*unused*/,
                  const Text& fallbackName) {
    ByteBuffer bytes;
    return ReadAndDecode(bytes, path, encodingName, bomPresent, nullptr, fallbackName);
}

Text ReadTextFile(const Text& path, const Text& encodingName, BoolBox* bomPresent, int32_t unused,
                  const Text& fallbackName) {
    Text name = encodingName;
    return ReadTextFile(path, name, bomPresent, unused, fallbackName);
}
