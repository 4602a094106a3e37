#include "text/TextEvidence.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/core/Charset.h"
#include "base/core/LargeBuffer.h"
#include "text/ChineseScript.h"
#include "text/Encoding.h"
#include "text/Segmentation.h"

namespace {

// The common characters of three national standards, as one bit per code unit: the level-1
// characters of GB 2312 (3,755 simplified Chinese characters that cover nearly all running text),
// those of Big5 (5,401 traditional ones) and the 2,350 Hangul syllables of KS X 1001. Each is one
// block of two-byte codes in its code page, decoded once.
class CommonCharacters {
  public:
    CommonCharacters() {
        AddBlock("windows-936", 0xB0, 0xD7, {{0xA1, 0xFE}});                // GB 2312 level 1
        AddBlock("windows-950", 0xA4, 0xC6, {{0x40, 0x7E}, {0xA1, 0xFE}});  // Big5 level 1
        AddBlock("windows-949", 0xB0, 0xC8, {{0xA1, 0xFE}});                // KS X 1001 Hangul
        textLike_ = bits_;
        for (unsigned c = 0; c < 0x10000; ++c)
            if (c == u'\t' || c == u'\n' || c == u'\r' || (c >= 0x20 && c < 0x7F) || IsPunctuationOrKana(char16_t(c)))
                textLike_[c >> 6] |= uint64_t(1) << (c & 63);
    }
    // A unit texts are made of, alphabets aside: tab, line breaks, printable ASCII, punctuation and
    // kana, and the common characters.
    bool TextLike(char16_t c) const { return (textLike_[c >> 6] >> (c & 63)) & 1; }

  private:
    void AddBlock(const char* charset, int firstLead, int lastLead, std::vector<std::pair<int, int>> trails) {
        std::string codes;
        for (int lead = firstLead; lead <= lastLead; ++lead)
            for (const auto& [first, last] : trails)
                for (int trail = first; trail <= last; ++trail) {
                    codes += char(lead);
                    codes += char(trail);
                }
        Text decoded;
        if (!DecodeCharset(codes, charset, decoded)) return;
        for (char16_t c : decoded)
            if (c >= 0x3400 && c != 0xFFFD) bits_[c >> 6] |= uint64_t(1) << (c & 63);
    }

    static bool IsPunctuationOrKana(char16_t c) {
        return (c >= 0x2010 && c <= 0x205E) ||  // general punctuation: dashes, quotes, ellipsis
               (c >= 0x3000 && c <= 0x30FF) ||  // CJK symbols and punctuation, hiragana, katakana
               (c >= 0xFF01 && c <= 0xFF5E);    // full-width forms of ASCII
    }

    std::array<uint64_t, 1024> bits_{}, textLike_{};
};

const CommonCharacters& Common() {
    static const CommonCharacters common;
    return common;
}

// The units of the bytes in one byte order; an odd last byte is left out.
Text UnitsOf(std::string_view bytes, bool bigEndian) {
    Text units(bytes.size() / 2, u'\0');
    // Copied whole, then swapped in a loop of its own that the compiler turns into vector code.
    std::memcpy(units.data(), bytes.data(), 2 * units.size());
    if (bigEndian != (std::endian::native == std::endian::big))
        for (char16_t& u : units) u = char16_t(u << 8 | u >> 8);
    return units;
}

// Whether the bytes read in one byte order can have nine in ten units text-like (TextLike): false
// as soon as more than a tenth are not, which for bytes of another encoding comes within a few units.
bool NineInTenTextLike(std::string_view bytes, bool bigEndian) {
    const CommonCharacters& common = Common();
    const size_t units = bytes.size() / 2;
    size_t other = 0;
    for (size_t i = 0; i < units; ++i) {
        const uint8_t first = uint8_t(bytes[2 * i]), second = uint8_t(bytes[2 * i + 1]);
        const char16_t c = bigEndian ? char16_t(first << 8 | second) : char16_t(second << 8 | first);
        if (!common.TextLike(c) && ++other * 10 > units) return false;
    }
    return true;
}

}  // namespace

size_t TextLikeUnits(TextView text, bool alphabets) {
    const CommonCharacters& common = Common();
    size_t good = 0;
    // Letters of the alphabets (Latin-1 and Latin Extended, Greek, Cyrillic, Hebrew, Arabic, Indic,
    // Thai…), by 128-unit block: only the block the text uses most counts, since a real text keeps
    // to one alphabet while units read in the wrong order scatter over many.
    std::array<size_t, 0x2000 / 128> alphabet{};
    for (char16_t c : text) {
        if (common.TextLike(c)) {
            ++good;
        } else if (c >= 0xC0 && c < 0x2000) {
            ++alphabet[c / 128];
        }
    }
    return good + (alphabets ? *std::max_element(alphabet.begin(), alphabet.end()) : 0);
}

Text Utf16OrderWithoutMark(std::string_view bytes) {
    if (bytes.size() < 2 || bytes.size() % 2 != 0) return {};
    const std::string_view sample = bytes.substr(0, kEvidenceSampleBytes);
    size_t zeroEven = 0, zeroOdd = 0;
    if (std::memchr(sample.data(), 0, sample.size()))
        for (size_t i = 0; i < sample.size(); ++i)
            if (sample[i] == '\0') ++(i % 2 ? zeroOdd : zeroEven);
    const size_t zeros = zeroEven + zeroOdd;
    // Without a NUL byte a byte order is taken only where nine in ten of its units are text-like
    // (below): where neither order comes near, nothing else need be read or decoded.
    if (zeros == 0 && !NineInTenTextLike(sample, false) && !NineInTenTextLike(sample, true)) return {};

    // The sample in one-byte units: UTF-8 when it is valid (a character cut by the sample's end
    // aside), else GBK.
    Text single;
    bool utf8;
    {
        Utf16Writer writer(single);
        const size_t invalid = DecodeUtf8Exact(sample, writer);
        utf8 = invalid == kAllBytesBack || (sample.size() < bytes.size() && invalid + 4 > sample.size());
    }
    if (utf8 && zeros * 16 <= sample.size()) return {};

    // Each byte order that reads as text at all, and the better one.
    const char16_t* order = nullptr;
    size_t bestGood = 0, units = sample.size() / 2;
    for (const bool big : {false, true}) {
        const Text text = UnitsOf(sample, big);
        if (!IsTextUnits(text)) continue;
        // Without a NUL byte a text has no ASCII, nor the blanks between the words of an alphabet.
        const size_t good = TextLikeUnits(text, zeros > 0);
        // NUL bytes are the high bytes of ASCII units: at even offsets in UTF-16BE, odd in UTF-16LE.
        const bool nulsFit = big ? zeroEven > zeroOdd : zeroOdd > zeroEven;
        if (!order || good > bestGood || (good == bestGood && nulsFit)) {
            order = big ? u"UTF-16BE" : u"UTF-16";
            bestGood = good;
        }
    }
    if (!order) return {};
    // Without a NUL byte only nine in ten common units can win; the one-byte reading need not be made.
    if (zeros == 0 && (units < 3 || bestGood * 10 < units * 9)) return {};

    if (!utf8) {
        single.clear();
        Utf16Writer writer(single);
        DecodeAnsi(sample, writer);
    }
    const size_t singleGood = TextLikeUnits(single);
    // Ratios compared without division: good / units against singleGood / single.size().
    const uint64_t u = units, s = std::max<size_t>(single.size(), 1);
    if (zeros > 0) {
        // Half of it text at least, and more of it than in one-byte units.
        if (bestGood * 2 < units || uint64_t(bestGood) * s <= uint64_t(singleGood) * u) return {};
    } else {
        // Without a NUL byte (no ASCII at all, CJK alone), only a clear lead that chance does not give:
        // three units at least, nine in ten of them common CJK characters or punctuation, a quarter
        // more than in one-byte units.
        if (units < 3 || bestGood * 10 < units * 9 ||
            uint64_t(bestGood) * s * 4 < (uint64_t(singleGood) * 4 + s) * u)
            return {};
    }
    return order;
}

Text Utf16OrderOfCjkLine(std::string_view bytes) {
    if (bytes.size() < 8 || bytes.size() % 2 != 0 || bytes.size() > kEvidenceSampleBytes) return {};
    if (bytes.find('\0') != std::string_view::npos) return {};
    // Bytes that are all ASCII read as ASCII unless they are nothing like it: no blank, no line break,
    // and every unit a common CJK character.
    bool ascii = true, blank = false;
    for (char b : bytes) {
        ascii = ascii && uint8_t(b) < 0x80;
        blank = blank || b == ' ' || b == '\n';
    }
    if (ascii && blank) return {};
    const size_t units = bytes.size() / 2;
    const char16_t* order = nullptr;
    size_t best = 0;
    bool tie = false;
    for (const bool big : {false, true}) {
        const Text text = UnitsOf(bytes, big);
        if (!IsTextUnits(text)) continue;
        const size_t good = TextLikeUnits(text, false);
        if (good * 5 < units * 4 || (ascii && good < units)) continue;
        tie = order && good == best;
        if (!order || good > best) {
            order = big ? u"UTF-16BE" : u"UTF-16";
            best = good;
        }
    }
    return order && !tie ? Text(order) : Text();
}

bool FewBinaryControls(std::string_view bytes) {
    // C0 codes text never uses: NUL to ACK, SO to EM.
    static constexpr auto kBinary = [] {
        std::array<uint8_t, 256> t{};
        for (int b = 0x00; b <= 0x06; ++b) t[size_t(b)] = 1;
        for (int b = 0x0E; b <= 0x19; ++b) t[size_t(b)] = 1;
        return t;
    }();
    size_t count = 0;
    for (char b : bytes) count += kBinary[uint8_t(b)];
    return count <= 2 + bytes.size() / 64;
}

namespace {

bool IsAsciiLetter(uint8_t b) {
    return (b | 0x20) >= 'a' && (b | 0x20) <= 'z';
}
// Small letters of Latin-1 and Latin-2 (ß à…ÿ; ą ł ľ ś š ş ť ź ž ż), capitals (À…Þ; Ą Ł Ľ Ś Š Ş Ť Ź Ž Ż),
// and the quotes, dashes and letters Windows code pages put at 80-9F.
bool IsSmallLatin(uint8_t b) {
    return (b >= 0xDF && b != 0xF7) || (b >= 0xB1 && b <= 0xBF && b != 0xB4 && b != 0xB7 && b != 0xB8 && b != 0xBD);
}
bool IsCapitalLatin(uint8_t b) {
    return (b >= 0xC0 && b <= 0xDE && b != 0xD7) || b == 0xA1 || b == 0xA3 || b == 0xA5 || b == 0xA6 ||
           (b >= 0xA9 && b <= 0xAC) || b == 0xAE || b == 0xAF;
}
bool IsWindowsPunctuation(uint8_t b) {
    return b >= 0x80 && b <= 0x9F;
}

}  // namespace

WesternWords CountWesternWords(std::string_view bytes) {
    WesternWords w;
    const size_t n = bytes.size();
    const auto at = [&](size_t k) { return uint8_t(bytes[k]); };
    // A letter beside a run belongs to a word of ASCII letters when the byte past it is ASCII too: in
    // Big5 and GBK text it is the trail byte of a pair, between lead bytes.
    const auto letterBefore = [&](size_t s) { return s > 0 && IsAsciiLetter(at(s - 1)) && (s < 2 || at(s - 2) < 0x80); };
    const auto letterAfter = [&](size_t e) { return e < n && IsAsciiLetter(at(e)) && (e + 1 >= n || at(e + 1) < 0x80); };
    const auto asciiBefore = [&](size_t s) { return s == 0 || (at(s - 1) < 0x80 && (s < 2 || at(s - 2) < 0x80)); };
    const auto asciiAfter = [&](size_t e) { return e >= n || (at(e) < 0x80 && (e + 1 >= n || at(e + 1) < 0x80)); };
    size_t i = 0;
    while (i < n) {
        if (EightAsciiBytesAt(bytes, i)) {
            i += 8;
            continue;
        }
        if (at(i) < 0x80) {
            ++i;
            continue;
        }
        const size_t s = i;
        while (i < n && at(i) >= 0x80) ++i;
        const size_t length = i - s;
        const bool before = letterBefore(s), after = letterAfter(i);
        bool inWord = false, punctuation = false;
        if (length == 1) {
            const uint8_t b = at(s);
            if (IsWindowsPunctuation(b)) {
                // A quote or an apostrophe at a word, a dash between words.
                punctuation = inWord = (before || after) || (asciiBefore(s) && asciiAfter(i)) ||
                                       (s > 0 && at(s - 1) == ' ' && i < n && at(i) == ' ');
            } else {
                inWord = (IsSmallLatin(b) && (before || after)) || (IsCapitalLatin(b) && after && !before);
            }
        } else if (length == 2) {
            // Two small letters ("öß", "ąć"), or one of them in UTF-8 (C3 B6) beside a stray byte.
            const bool utf8Letter = at(s) >= 0xC3 && at(s) <= 0xC5 && at(s + 1) >= 0x80 && at(s + 1) <= 0xBF;
            inWord = ((IsSmallLatin(at(s)) && IsSmallLatin(at(s + 1))) || utf8Letter) && (before || after);
        }
        ++w.runs;
        w.longRuns += length >= 4;
        w.inWords += inWord;
        w.punctuation += punctuation;
        if (w.runs - w.inWords >= 16) break;
    }
    return w;
}

namespace {

bool IsHanzi(char16_t c) {
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0xF900 && c <= 0xFAFF);
}

struct WordsOfReading {
    bool exact = false;  // the text gives back the bytes
    size_t hanzi = 0;
    size_t inWords = 0;  // hanzi inside words
    size_t words = 0;
    size_t foreign = 0;  // characters of another script, or no text's
};

WordsOfReading ReadWords(std::string_view bytes, const char16_t* encodingName, bool traditional) {
    WordsOfReading r;
    Text name = encodingName;
    size_t notBack = 0;
    Text text = DecodeTextFile(bytes, name, nullptr, Text(), nullptr, &notBack);
    r.exact = notBack == kAllBytesBack;
    if (!r.exact) return r;
    if (traditional) (void)ConvertChineseScript(text, 0);
    constexpr size_t kLongestWord = 8;
    for (size_t i = 0; i < text.size();) {
        const char16_t c = text[i];
        if (!IsHanzi(c)) {
            // ASCII, white space, punctuation and symbols separate the words of a list; letters,
            // kana, hangul and private use are no Chinese list's.
            const bool separator = c < 0x80 || (c >= 0xA0 && c <= 0xBF) || c == 0xD7 || c == 0xF7 ||
                                   (c >= 0x2010 && c <= 0x2BFF) || (c >= 0x3000 && c <= 0x303F) ||
                                   (c >= 0xFF01 && c <= 0xFF5E) || (c >= 0xFFE0 && c <= 0xFFE6);
            r.foreign += !separator;
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && IsHanzi(text[end])) ++end;
        r.hanzi += end - i;
        while (i < end) {
            size_t m = std::min(kLongestWord, end - i);
            while (m >= 2 && !IsBuiltInWord(TextView(text).substr(i, m))) --m;
            if (m >= 2) {
                ++r.words;
                r.inWords += m;
                i += m;
            } else {
                ++i;
            }
        }
    }
    return r;
}

bool WordsRead(const WordsOfReading& r) {
    return r.exact && r.foreign == 0 && r.words >= 2 && r.inWords * 3 >= r.hanzi * 2;
}
bool FewWords(const WordsOfReading& r) {
    return !r.exact || r.inWords * 3 <= r.hanzi;
}

}  // namespace

Text ChineseReadingByWords(std::string_view bytes) {
    if (bytes.size() > kEvidenceSampleBytes) return {};
    const WordsOfReading gbk = ReadWords(bytes, u"GBK", false), big5 = ReadWords(bytes, u"BIG5", true);
    if (WordsRead(gbk) && FewWords(big5)) return u"GBK";
    if (WordsRead(big5) && FewWords(gbk)) return u"BIG5";
    return {};
}
