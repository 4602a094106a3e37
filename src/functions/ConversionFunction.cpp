/*
 * Replaces an article's text with the result of the one conversion its settings choose: Chinese
 * script, case, width, bytes written as digits or Base64, character escapes, URL codes or pinyin.
 * RunEngine::ApplyConversionFunction picks the route by 转换类型. The byte encoders turn the text into
 * bytes of a chosen form and write those bytes out as text; the decoders parse text into bytes and
 * read these in a form. Both work on the whole text or line by line, joining the results with CR
 * LF. The title can follow only for script, case and width.
 */
#include "functions/ConversionFunction.h"

#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/core/Utf16Bytes.h"
#include "engine/RunEngine.h"
#include "functions/TextOps.h"
#include "text/ArticleLimit.h"
#include "text/Encoding.h"
#include "text/Escapes.h"
#include "text/Pinyin.h"

namespace {

// Conversion kinds (转换类型).
enum : int32_t {
    // These numbers are matched directly against 转换类型, so renumbering one changes which conversion
    // an existing setting selects.
    kToTraditional = 0,
    kToSimplified = 1,
    kToUpper = 2,
    kToLower = 3,
    kToFullWidth = 4,
    kToHalfWidth = 5,
    kBytesEncode = 6,
    kBytesDecode = 7,
    kHexEncode = 8,
    kHexDecode = 9,
    kBinEncode = 10,
    kBinDecode = 11,
    kUcs2Encode = 12,
    kUcs2Decode = 13,
    kHtmlEncode = 14,
    kHtmlDecode = 15,
    kHtmlHexEncode = 16,
    kHtmlHexDecode = 17,
    kUrlEncode = 18,
    kUrlDecode = 19,
    kUrlUtf8Encode = 20,
    kUrlUtf8Decode = 21,
    kBase64Encode = 22,
    kBase64Decode = 23,
    kToPinyin = 24,
};

// Byte forms (字符格式).
enum : int32_t { kFormFromSource = 0, kFormAnsi = 1, kFormUtf8 = 2, kFormUtf16Le = 3, kFormUtf16Be = 4 };

// What a case or width conversion does to a unit: one of [low, low + span] gains delta (modulo 2^16),
// one becomes oneTo and two becomes twoTo (these two win over the range).
struct UnitMap {
    // The range includes both ends, so span is the last unit minus the first: 25 for a to z.
    char16_t low, span, delta, one, oneTo, two, twoTo;
};

// Works in place and keeps the length, since each unit maps to exactly one unit. The map drives
// the vector loop and the function drives the rest, so both must describe the same conversion;
// otherwise a character's result would depend on its position in the text.
void ConvertWidthOrCase(Text& text, int32_t kind) {
    // One loop per kind, each unit converted by an inline function.
    const auto convert = [&](UnitMap map, auto each) {
        char16_t* const units = text.data();
        const size_t n = text.size();
        size_t i = 0;
#if defined(__SSE2__)
        // Eight units at a time, without a branch per unit; eight that stay as they are are not written.
        const auto lanes = [](char16_t v) { return _mm_set1_epi16(short(v)); };
        const __m128i low = lanes(map.low), span = lanes(map.span), delta = lanes(map.delta);
        const __m128i one = lanes(map.one), oneTo = lanes(map.oneTo), two = lanes(map.two), twoTo = lanes(map.twoTo);
        const __m128i zero = _mm_setzero_si128();
        for (; i + 8 <= n; i += 8) {
            __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
            // One unsigned range test per lane: c - low wraps for units below low, and the
            // saturating subtraction of span leaves 0 only when the difference is at most span.
            // For a to z, "z" gives 25 and then 0, "{" gives 26 and then 1, and the unit before
            // "a" wraps to 0xFFFF and stays nonzero.
            const __m128i inRange = _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(c, low), span), zero);
            // Compared before c changes, because the addition below could otherwise create or hide
            // a match.
            const __m128i isOne = _mm_cmpeq_epi16(c, one), isTwo = _mm_cmpeq_epi16(c, two);
            if (_mm_movemask_epi8(_mm_or_si128(inRange, _mm_or_si128(isOne, isTwo))) == 0) continue;
            c = _mm_add_epi16(c, _mm_and_si128(inRange, delta));
            // Clears the matching lanes and puts oneTo there, which discards what the range made
            // of them. In the full-width conversion "." is also inside the range and would become
            // 0xFF0E; the same step for two makes it 0x3002.
            c = _mm_or_si128(_mm_andnot_si128(isOne, c), _mm_and_si128(isOne, oneTo));
            c = _mm_or_si128(_mm_andnot_si128(isTwo, c), _mm_and_si128(isTwo, twoTo));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(units + i), c);
        }
#else
        (void)map;
#endif
        // Finishes the last units, at most seven after the vector loop, or converts the whole text
        // where SSE2 is not available.
        for (; i < n; ++i) units[i] = each(units[i]);
    };
    constexpr char16_t kWide = 0xFEE0;  // from a printable ASCII character to its full-width form
    switch (kind) {
        case kToUpper:
            // Case has no exceptions to the range, so one and two repeat a pair that the range
            // already gives: 0x61 - 32 = 0x41.
            convert({u'a', 25, char16_t(-32), u'a', u'A', u'a', u'A'}, [](char16_t c) { return AsciiUpper(c); });
            break;
        case kToLower:
            convert({u'A', 25, 32, u'A', u'a', u'A', u'a'}, [](char16_t c) { return AsciiLower(c); });
            break;
        case kToFullWidth:
            // The space, 0x20, lies just below the range and needs its own pair, because adding
            // kWide would give 0xFF00 instead of 0x3000.
            convert({0x21, 0x7E - 0x21, kWide, u' ', 0x3000, u'.', 0x3002}, [](char16_t c) { return ToFullWidthChar(c); });
            break;
        default:  // kToHalfWidth
            // The negated offset works modulo 2^16: 0xFF01 + 0x0120 = 0x10021, which is kept as
            // 0x21. Both 0xFF0E, through the range, and 0x3002, through its own pair, become ".".
            convert({0xFF01, 0xFF5E - 0xFF01, char16_t(-kWide), 0x3000, u' ', 0x3002, u'.'},
                    [](char16_t c) { return ToHalfWidthChar(c); });
            break;
    }
}

// "原始内容" (0), and none (-1), which the page shows as it: the article's own encoding.
int32_t EncodeForm(int32_t format, int32_t sourceEncoding) {
    if (format >= kFormAnsi && format <= kFormUtf16Be) return format;
    // Source encodings count from 0 and forms from 1, so encoding 2 gives kFormUtf16Le. An
    // encoding outside 0 to 3 falls back to that form too.
    if (sourceEncoding >= 0 && sourceEncoding <= 3) return sourceEncoding + 1;
    return kFormUtf16Le;
}

// A form outside the named cases, kFormFromSource included, gives UTF-16LE, so the caller has to
// resolve the source's encoding first with EncodeForm.
ByteBuffer TextToFormBytes(const Text& text, int32_t form) {
    switch (form) {
        case kFormAnsi: {
            ByteBuffer bytes = TextToUtf16LeBytes(text);
            Utf16BytesToAnsiBytes(bytes);
            return bytes;
        }
        case kFormUtf8: return ToUtf8(text);
        case kFormUtf16Be: return TextToUtf16BeBytes(text);
        default: return TextToUtf16LeBytes(text);
    }
}

// The reverse of TextToFormBytes. The bytes come by value because the ANSI case rewrites them in
// place before reading them as UTF-16LE.
Text FormBytesToText(ByteBuffer bytes, int32_t form) {
    switch (form) {
        case kFormAnsi: AnsiBytesToUtf16Bytes(bytes); return Utf16LeBytesToText(bytes);
        case kFormUtf8: return ToText(bytes);
        case kFormUtf16Be: return TextFromUtf16BeBytes(bytes);
        default: return Utf16LeBytesToText(bytes);
    }
}

// CR and LF are skipped, decoding stops at the first "=", a character outside the alphabet counts
// as 0. A last group of two or three characters gives one or two bytes; a single one gives none.
ByteBuffer Base64Decode(TextView text) {
    ByteBuffer out;
    uint32_t bits = 0;
    int32_t held = 0;
    for (char16_t c : text) {
        if (c == u'\r' || c == u'\n') continue;
        if (c == u'=') break;
        uint32_t v = 0;
        if (c >= u'A' && c <= u'Z')
            v = c - u'A';
        else if (c >= u'a' && c <= u'z')
            v = c - u'a' + 26;
        else if (c >= u'0' && c <= u'9')
            v = c - u'0' + 52;
        else if (c == u'+')
            v = 62;
        else if (c == u'/')
            v = 63;
        bits = (bits << 6) | v;
        held += 6;
        // A byte leaves as soon as eight bits are held, and the mask keeps only the rest, so bits
        // never holds more than 12. "QUI" shows it: 16 and 20 make 1044 with 12 bits, giving 65
        // and leaving 4; adding 8 makes 264 with 10 bits, giving 66, and the two bits left over
        // are dropped.
        if (held >= 8) {
            held -= 8;
            out += char(uint8_t(bits >> held));
            bits &= (1u << held) - 1;
        }
    }
    return out;
}

// Pairs of digits, the first the high half. A character that is no digit counts as 15 in the high
// position and makes the whole byte 0xFF in the low position; an unpaired last character is ignored.
ByteBuffer HexDecode(TextView text) {
    ByteBuffer out;
    out.reserve(text.size() / 2);
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        const int32_t high = HexDigitValue(text[i]), low = HexDigitValue(text[i + 1]);
        // For example, "G7" gives 0xF7 while "7G" gives 0xFF.
        out += low < 0 ? char(0xFF) : char(uint8_t(((high < 0 ? 15 : high) << 4) | low));
    }
    return out;
}

// Takes eight characters per byte by position, without skipping separators. A shorter remainder is
// dropped, so 20 characters give two bytes.
ByteBuffer BinaryDecode(TextView text) {
    ByteBuffer out;
    for (size_t i = 0; i + 8 <= text.size(); i += 8) out += char(uint8_t(ParseBinaryText(text.substr(i, 8)) & 0xFF));
    return out;
}

// Trims code units 0-32 and U+3000 at both ends.
TextView TrimListBlanks(TextView line) {
    auto blank = [](char16_t c) { return c <= 32 || c == 0x3000; };
    while (!line.empty() && blank(line.front())) line.remove_prefix(1);
    while (!line.empty() && blank(line.back())) line.remove_suffix(1);
    return line;
}

}  // namespace


// Writes the bytes as text in the chosen notation. For a kind that is not a byte encoder, out
// keeps what it held, so callers that reuse it must clear it. The bytes must not lie in out's own
// storage, which is cleared before they are read.
void FormatBytesConversion(const rg_ZhuaiHuanGongNeng& s, std::string_view bytes, Text& out) {
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    switch (s.转换类型) {
        case kBytesEncode: out = FormatBytesAsDecimalList(bytes); return;
        case kHexEncode:
            // The length is computed in 64 bits and checked before the reserve, so the limit is
            // applied before memory is taken for the result.
            CheckGrownLength(uint64_t(bytes.size()) * 2);
            out.clear();
            out.reserve(bytes.size() * 2);
            for (char b : bytes) {
                // Without the cast, a byte from 0x80 up could be negative as a char and index
                // outside the digits.
                out += kHex[uint8_t(b) >> 4];
                out += kHex[uint8_t(b) & 15];
            }
            return;
        case kBinEncode:
            CheckGrownLength(uint64_t(bytes.size()) * 8);
            out.clear();
            out.reserve(bytes.size() * 8);
            for (char b : bytes) out += FormatBinary8(uint8_t(b));
            return;
        case kBase64Encode: out = Base64Encode(bytes); return;
        default: return;
    }
}

// The lines are split after the text has become bytes, so the line break has to be searched for in
// the same form. The breaks themselves are not encoded: they go into the result as plain CR LF.
void EncodeBytesConversion(const rg_ZhuaiHuanGongNeng& s, Text& content, int32_t sourceEncoding) {
    const int32_t form = EncodeForm(s.字符格式, sourceEncoding);
    const ByteBuffer bytes = TextToFormBytes(content, form);
    if (!s.逐行转换) {
        FormatBytesConversion(s, bytes, content);
        return;
    }
    // The explicit lengths are needed because of the zero bytes. Without them the UTF-16BE break
    // would be an empty view, which is found at every position and would keep the loop below from
    // advancing.
    const std::string_view lineBreak = form == kFormUtf16Le   ? std::string_view("\r\0\n\0", 4)
                                       : form == kFormUtf16Be ? std::string_view("\0\r\0\n", 4)
                                                              : std::string_view("\r\n", 2);
    Text out, piece;
    const std::string_view all(bytes);
    size_t start = 0;
    for (;;) {
        const size_t at = all.find(lineBreak, start);
        const std::string_view part = all.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start);
        piece.clear();
        FormatBytesConversion(s, part, piece);
        // After the first line start is at least 2, even when that line is empty, so 0 marks the
        // first line alone.
        if (start != 0) out += u"\r\n";
        out += piece;
        CheckGrownLength(out.size());
        // Tested after the part is written, so the text behind the last break counts as a line,
        // and a closing break is kept.
        if (at == std::string_view::npos) break;
        start = at + lineBreak.size();
    }
    content = std::move(out);
}

void DecodeBytesConversion(const rg_ZhuaiHuanGongNeng& s, Text& text) {
    ByteBuffer bytes;
    switch (s.转换类型) {
        case kBytesDecode: ParseDecimalListToBytes(text, bytes); break;
        case kHexDecode: bytes = HexDecode(text); break;
        case kBinDecode: bytes = BinaryDecode(text); break;
        case kBase64Decode: bytes = Base64Decode(text); break;
        default: return;
    }
    // The article's encoding is not passed to decoding, so any setting outside the four named
    // forms reads the bytes as UTF-16LE.
    const int32_t form = s.字符格式 >= kFormAnsi && s.字符格式 <= kFormUtf16Be ? s.字符格式 : kFormUtf16Le;
    text = FormBytesToText(std::move(bytes), form);
}

// Each line is decoded on its own, so a "=" ends Base64 decoding only for its line, whereas in
// whole-text mode it ends it for all that follows.
void DecodeConversionByLine(const rg_ZhuaiHuanGongNeng& s, Text& content) {
    if (!s.逐行转换) {
        DecodeBytesConversion(s, content);
        return;
    }
    Text out;
    const TextList lines = TextSplit(content, u"\r\n");
    for (size_t i = 0; i < lines.size(); ++i) {
        // Hex and binary digits are grouped by position, so a leading blank would shift every
        // group: " 41" would read as 0xF4 instead of 0x41.
        Text piece(TrimListBlanks(lines[i]));
        DecodeBytesConversion(s, piece);
        if (i > 0) out += u"\r\n";
        out += piece;
    }
    content = std::move(out);
}

void RunEngine::ApplyConversionFunction(rg_ZhuaiHuanGongNeng& s, Text& content, Text& title, int32_t sourceEncoding) {
    const int32_t kind = s.转换类型;
    switch (kind) {
        case kToTraditional:
        case kToSimplified:
            // Fails only when the tree cannot be read, which is found out before any character
            // changes, so content and title are both still as they were.
            if (!ConvertChineseScript(content, kind == kToTraditional)) {
                ReportFunctionError(kConversionType, u"繁简转换的内置字表已损坏，文本未改动");
                return;
            }
            // The result needs no check: this direction's tree has just served the content and is
            // kept for the whole process.
            if (s.同时转换文件名) ConvertChineseScript(title, kind == kToTraditional);
            return;
        case kToUpper:
        case kToLower:
        case kToFullWidth:
        case kToHalfWidth:
            ConvertWidthOrCase(content, kind);
            if (s.同时转换文件名) ConvertWidthOrCase(title, kind);
            return;
        case kBytesEncode:
        case kHexEncode:
        case kBinEncode:
        case kBase64Encode: EncodeBytesConversion(s, content, sourceEncoding); return;
        case kBytesDecode:
        case kHexDecode:
        case kBinDecode:
        case kBase64Decode: DecodeConversionByLine(s, content); return;
        case kUcs2Encode: EscapeTextToCodes(content, s.ASCII字符 != 0, s.换行 != 0, kEscapeBackslashU); return;
        case kUcs2Decode: UnescapeTextCodes(content, kEscapeBackslashU); return;
        case kHtmlEncode: EscapeTextToCodes(content, s.ASCII字符 != 0, s.换行 != 0, kEscapeDecimalRef); return;
        case kHtmlDecode: UnescapeTextCodes(content, kEscapeDecimalRef); return;
        case kHtmlHexEncode: EscapeTextToCodes(content, s.ASCII字符 != 0, s.换行 != 0, kEscapeHexRef); return;
        case kHtmlHexDecode: UnescapeTextCodes(content, kEscapeHexRef); return;
        case kUrlEncode:
        case kUrlUtf8Encode:
            UrlEncodeText(content, kind == kUrlEncode ? kUrlFormAnsi : kUrlFormUtf8, s.ASCII字符 != 0, s.换行 != 0,
                          s.连接符 != 0);
            return;
        case kUrlDecode:
        case kUrlUtf8Decode: UrlDecodeText(content, kind == kUrlDecode ? kUrlFormAnsi : kUrlFormUtf8); return;
        case kToPinyin:
            content = ConvertToPinyin(content, s.首字母大写 != 0, s.带音调 != 0, Text(),
                                      s.自定义替换格式 ? kPinyinAnnotate : kPinyinCopyOthers, s.替换格式, s.拼音概率);
            return;
        default: return;
    }
}
