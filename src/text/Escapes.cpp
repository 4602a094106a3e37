/*
 * Turns texts into escaped forms and back, and bytes into digit texts and back. URL coding goes
 * through a byte buffer: the form picks the bytes, each byte or UTF-16 unit is then escaped or
 * kept, and decoding gathers all bytes before reading them as text, so both directions need the
 * same form and charset. The code escapes work on UTF-16 units instead, with no byte buffer.
 * In-place functions build their result apart from the input and replace the input at the end. One
 * entity table serves both the named-reference lookup and the listing.
 */
#include "text/Escapes.h"

#include <unordered_map>

#include "base/core/Charset.h"
#include "base/core/Utf16Bytes.h"
#include "text/Encoding.h"

namespace {

const char kHexUpper[] = "0123456789ABCDEF";

// The bytes of a text in a named charset; the ANSI code page for an empty name, "ANSI", or a name
// the converters do not know.
ByteBuffer CharsetBytes(TextView text, TextView charset) {
    if (!charset.empty() && !TextEquals(charset, u"ANSI", true)) {
        ByteBuffer out;
        // When the conversion reports failure, whatever it left in out is dropped and the whole
        // text goes through the ANSI code page instead.
        if (EncodeCharset(text, ToUtf8(charset).c_str(), out)) return out;
    }
    return TextToAnsi(text);
}

// The reverse of CharsetBytes with the same fallback, so an empty, "ANSI" or refused charset name
// leads to the ANSI code page in both directions.
Text CharsetText(std::string_view bytes, TextView charset) {
    if (!charset.empty() && !TextEquals(charset, u"ANSI", true)) {
        Text out;
        if (DecodeCharset(bytes, ToUtf8(charset).c_str(), out)) return out;
    }
    return AnsiToText(bytes);
}

ByteBuffer Utf16Bytes(TextView text, bool bigEndian) {
    ByteBuffer out;
    out.reserve(text.size() * 2);
    for (char16_t c : text) {
        // Splitting by shifts rather than by copying memory keeps the result independent of the
        // machine's byte order: U+4E2D gives 2D 4E, or 4E 2D when bigEndian.
        const char lo = char(c & 0xFF), hi = char(c >> 8);
        out.push_back(bigEndian ? hi : lo);
        out.push_back(bigEndian ? lo : hi);
    }
    return out;
}

void AppendPercentByte(Text& out, uint8_t b) {
    out.push_back(u'%');
    out.push_back(char16_t(kHexUpper[b >> 4]));
    out.push_back(char16_t(kHexUpper[b & 15]));
}

// Four escape digits: 0-9 and a-f as usual, any other unit c counts c - 55 (so A-F give 10-15);
// the units are not otherwise checked.
char16_t LooseHexUnit(TextView digits) {
    // Unsigned, so that a unit below 55, whose d is negative, wraps instead of overflowing; only
    // the low 16 bits are kept. "4e2d" runs 4, 78, 1250, 20013, which is U+4E2D.
    uint32_t v = 0;
    for (char16_t c : digits) {
        int32_t d;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else
            d = int32_t(c) - 55;
        v = v * 16 + uint32_t(d);
    }
    return char16_t(v & 0xFFFF);
}

// The units a reference name may hold; digits are needed for names such as frac14 and sup2. A
// table name with any other unit could not be matched by UnescapeTextCodes.
bool IsAsciiAlnum(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

struct Entity {
    const char16_t* name;
    // Written out as a single UTF-16 unit, so it has to stay within 0 to 65535; a negative code
    // would look like the -1 of a failed lookup.
    int32_t code;
};

// The program's own table: emsp is U+3000 and nbsp a plain space on purpose (stored texts rely on
// it), and ring/ieth are names of this table only.
const Entity kEntities[] = {
    {u"emsp", 12288}, {u"quot", 34},    {u"amp", 38},     {u"lt", 60},      {u"gt", 62},
    {u"nbsp", 32},    {u"iexcl", 161},  {u"Aacute", 193}, {u"aacute", 225}, {u"cent", 162},
    {u"circ", 194},   {u"acirc", 226},  {u"pound", 163},  {u"Atilde", 195}, {u"atilde", 227},
    {u"curren", 164}, {u"auml", 228},   {u"yen", 165},    {u"ring", 197},   {u"aring", 229},
    {u"brvbar", 166}, {u"AElig", 198},  {u"aelig", 230},  {u"sect", 167},   {u"Ccedil", 199},
    {u"ccedil", 231}, {u"uml", 168},    {u"Egrave", 200}, {u"egrave", 232}, {u"copy", 169},
    {u"Eacute", 201}, {u"eacute", 233}, {u"ordf", 170},   {u"Ecirc", 202},  {u"ecirc", 234},
    {u"laquo", 171},  {u"Euml", 203},   {u"euml", 235},   {u"not", 172},    {u"Igrave", 204},
    {u"igrave", 236}, {u"shy", 173},    {u"Iacute", 205}, {u"iacute", 237}, {u"reg", 174},
    {u"Icirc", 206},  {u"icirc", 238},  {u"macr", 175},   {u"Iuml", 207},   {u"iuml", 239},
    {u"deg", 176},    {u"ETH", 208},    {u"ieth", 240},   {u"plusmn", 177}, {u"Ntilde", 209},
    {u"ntilde", 241}, {u"sup2", 178},   {u"Ograve", 210}, {u"ograve", 242}, {u"sup3", 179},
    {u"Oacute", 211}, {u"oacute", 243}, {u"acute", 180},  {u"Ocirc", 212},  {u"ocirc", 244},
    {u"micro", 181},  {u"Otilde", 213}, {u"otilde", 245}, {u"para", 182},   {u"Ouml", 214},
    {u"ouml", 246},   {u"middot", 183}, {u"times", 215},  {u"divide", 247}, {u"cedil", 184},
    {u"Oslash", 216}, {u"oslash", 248}, {u"sup1", 185},   {u"Ugrave", 217}, {u"ugrave", 249},
    {u"ordm", 186},   {u"Uacute", 218}, {u"uacute", 250}, {u"raquo", 187},  {u"Ucirc", 219},
    {u"ucirc", 251},  {u"frac14", 188}, {u"Uuml", 220},   {u"uuml", 252},   {u"frac12", 189},
    {u"Yacute", 221}, {u"yacute", 253}, {u"frac34", 190}, {u"THORN", 222},  {u"thorn", 254},
    {u"iquest", 191}, {u"szlig", 223},  {u"yuml", 255},   {u"Agrave", 192}, {u"agrave", 224},
    {u"ldquo", 8220}, {u"rdquo", 8221},
};

}  // namespace

// Strict, unlike LooseHexUnit: UrlDecodeText relies on -1 to tell a real escape from a stray "%".
int32_t HexDigitValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// ---- URL coding -------------------------------------------------------------------------------

void UrlEncodeText(Text& text, int32_t form, bool encodeAscii, bool encodeLineBreaks, bool encodeConnectors,
                   TextView charset) {
    ByteBuffer bytes;
    if (form == kUrlFormAnsi)
        bytes = CharsetBytes(text, charset);
    else if (form == kUrlFormUtf8)
        bytes = ToUtf8(text);
    else
        bytes = Utf16Bytes(text, form != kUrlFormUtf16Le);
    // True for the UTF-16 forms, where the two bytes of a unit are escaped or kept together.
    const bool pairs = form != kUrlFormAnsi && form != kUrlFormUtf8;

    auto mustEncode = [&](uint32_t c) {
        // These are encoded whatever the flags say. "%" must be, or a literal "%41" in the text
        // would decode to "A".
        if (c >= 128 || c == ' ' || c == '%' || c == '+') return true;
        const bool lineBreak = c == '\r' || c == '\n';
        const bool connector = c == '&' || c == '=' || c == '?';
        // Both returns come to the same rule for the special characters: a line break is encoded
        // exactly when encodeLineBreaks is set, a connector exactly when encodeConnectors is.
        // encodeAscii decides only for the remaining ASCII.
        if (!encodeAscii) return (lineBreak && encodeLineBreaks) || (connector && encodeConnectors);
        return !((lineBreak && !encodeLineBreaks) || (connector && !encodeConnectors));
    };

    Text out;
    out.reserve(bytes.size() * 3);
    size_t i = 0;
    // Skipped for the byte forms. In the UTF-16 forms the byte count is even, so this loop takes
    // everything and the byte loop below finds nothing left. Big-endian "A" followed by U+4E2D
    // gives "A%4E%2D".
    for (; pairs && i + 1 < bytes.size(); i += 2) {
        const uint8_t b0 = uint8_t(bytes[i]), b1 = uint8_t(bytes[i + 1]);
        const uint8_t high = form == kUrlFormUtf16Le ? b1 : b0;
        const uint8_t low = form == kUrlFormUtf16Le ? b0 : b1;
        // A unit whose high byte is 0 is judged by its low byte alone.
        const uint32_t c = high == 0 ? low : (uint32_t(high) << 8 | low);
        if (mustEncode(c)) {
            // The bytes go out in buffer order, b0 first, so the escapes keep the byte order of
            // the form; high and low serve only to judge the unit.
            AppendPercentByte(out, b0);
            AppendPercentByte(out, b1);
        } else {
            out.push_back(char16_t(c));
        }
    }
    for (; i < bytes.size(); ++i) {
        const uint8_t c = uint8_t(bytes[i]);
        if (mustEncode(c))
            AppendPercentByte(out, c);
        else
            out.push_back(char16_t(c));
    }
    text.swap(out);
}

Text UrlEncodeCopy(TextView text, int32_t form, TextView charset) {
    Text copy(text);
    // Leaves ordinary ASCII readable but encodes line breaks and connectors, so the result can
    // stand as one value in a query: "a=b c" in UTF-8 gives "a%3Db%20c".
    UrlEncodeText(copy, form, false, true, true, charset);
    return copy;
}

void UrlDecodeText(Text& text, int32_t form, TextView charset) {
    ByteBuffer bytes;
    bytes.reserve(text.size());
    const size_t n = text.size();
    // In the UTF-16 forms the encoder writes a unit it does not escape as one character, whatever
    // its value: that character stands for both bytes of its unit.
    const bool units = form != kUrlFormAnsi && form != kUrlFormUtf8;
    const bool bigEndian = units && form != kUrlFormUtf16Le;
    for (size_t i = 0; i < n;) {
        const char16_t c = text[i];
        // Anything but a complete escape adds two bytes here, while an escape falls through and
        // adds one. Escapes therefore have to come in pairs, as the encoder writes them, for the
        // bytes after them to line up as units.
        if (units && !(c == u'%' && i + 2 < n && HexDigitValue(text[i + 1]) >= 0 && HexDigitValue(text[i + 2]) >= 0)) {
            bytes += Utf16Bytes(TextView(&text[i], 1), bigEndian);
            ++i;
            continue;
        }
        // Only the byte forms get here. The run is converted as a whole because a surrogate pair
        // split into single units could not be encoded as one character.
        if (c >= 128) {
            // Characters that were never escaped keep their own encoding in the form's charset.
            size_t end = i + 1;
            while (end < n && text[end] >= 128) ++end;
            const TextView run = TextView(text).substr(i, end - i);
            if (form == kUrlFormAnsi)
                bytes += CharsetBytes(run, charset);
            else
                bytes += ToUtf8(run);
            i = end;
            continue;
        }
        // i + 2 < n keeps both digits inside the text. A "%" without two digits after it drops to
        // the plain copy below.
        if (c == u'%' && i + 2 < n && HexDigitValue(text[i + 1]) >= 0 && HexDigitValue(text[i + 2]) >= 0) {
            bytes.push_back(char(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2])));
            i += 3;
            continue;
        }
        bytes.push_back(char(c));
        ++i;
    }
    // Read only now, because one character may be spread over several escapes: "%E4%B8%AD" in
    // UTF-8 is three bytes but the single character U+4E2D.
    if (form == kUrlFormAnsi)
        text = CharsetText(bytes, charset);
    else if (form == kUrlFormUtf8)
        text = ToText(bytes);
    else
        text = bigEndian ? TextFromUtf16BeBytes(bytes) : Utf16LeBytesToText(bytes);
}

// ---- code escapes -----------------------------------------------------------------------------

void EscapeTextToCodes(Text& text, bool escapeAscii, bool escapeLineBreaks, int32_t form) {
    // An unknown form leaves the text untouched.
    if (form != kEscapeBackslashU && form != kEscapeHexRef && form != kEscapeDecimalRef) return;
    Text out;
    out.reserve(text.size() * 2);
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        const char16_t c = text[i];
        bool escape;
        if (c > 0x7F) {
            escape = true;
        } else if (form == kEscapeBackslashU && (c == u'"' || c == u'\'' || c == u'\\' || c == u'/' ||
                                                 c == u'{' || c == u'}' || c == u'[' || c == u']')) {
            out.push_back(u'\\');
            out.push_back(c);
            continue;
        } else {
            const bool lineBreak = c == u'\r' || c == u'\n' || c == u'\t';
            // Comes down to escapeLineBreaks alone for CR, LF and TAB, and to escapeAscii for the
            // other ASCII units.
            escape = escapeAscii ? !(lineBreak && !escapeLineBreaks) : (lineBreak && escapeLineBreaks);
        }
        if (!escape) {
            out.push_back(c);
            continue;
        }
        if (form == kEscapeBackslashU) {
            if (c == u'\r') {
                if (i + 1 < n && text[i + 1] == u'\n') continue;  // the LF writes the line break
                // "\r" right before the "\n" of a CR LF would read back as that CR LF alone: a CR
                // there is written as "\u000D", which reads back as CR whatever follows.
                if (i + 2 < n && text[i + 1] == u'\r' && text[i + 2] == u'\n') {
                    out.append(u"\\u000D");
                    continue;
                }
                out.append(u"\\r");
            } else if (c == u'\n') {
                // Stands for CR LF as well as for a lone LF; UnescapeTextCodes reads either back
                // as CR LF.
                out.append(u"\\n");
            } else if (c == u'\t') {
                out.append(u"\\t");
            } else {
                out.append(u"\\u");
                for (int shift = 12; shift >= 0; shift -= 4)
                    out.push_back(char16_t(kHexUpper[(c >> shift) & 15]));
            }
        } else if (form == kEscapeHexRef) {
            out.append(u"&#x");
            for (int shift = 12; shift >= 0; shift -= 4)
                out.push_back(char16_t(kHexUpper[(c >> shift) & 15]));
            out.push_back(u';');
        } else {
            out.append(u"&#");
            out.append(IntToText(c));
            out.push_back(u';');
        }
    }
    text.swap(out);
}

Text EscapeTextToCodesCopy(TextView text, bool escapeAscii, int32_t form) {
    Text copy(text);
    // Line breaks are always escaped here, so in form 0 a CR LF comes out as one "\n".
    EscapeTextToCodes(copy, escapeAscii, true, form);
    return copy;
}

void UnescapeTextCodes(Text& text, int32_t form) {
    // A view into text, which is why the result is built in out; t must not be read once text has
    // been swapped.
    const TextView t = text;
    const size_t n = t.size();
    Text out;
    out.reserve(n);
    size_t i = 0;
    if (form == kEscapeBackslashU) {
        while (i < n) {
            const char16_t c = t[i];
            // Has to come before the general backslash branch, which would drop the backslash and
            // keep the "u".
            if ((c == u'\\' || c == u'%') && i + 1 < n && t[i + 1] == u'u') {
                if (i + 6 <= n) {
                    out.push_back(LooseHexUnit(t.substr(i + 2, 4)));
                    i += 6;
                } else {
                    out.push_back(c);
                    ++i;
                }
            } else if (c == u'\\' && i + 1 < n) {
                const char16_t e = t[i + 1];
                i += 2;
                if (e == u'r') {
                    // "\r\n" writes one CR LF, through the "\n".
                    if (!(i + 1 < n && t[i] == u'\\' && t[i + 1] == u'n')) out.push_back(u'\r');
                } else if (e == u'n') {
                    out.append(u"\r\n");
                } else if (e == u't') {
                    out.push_back(u'\t');
                } else {
                    // Any other escaped unit stands for itself, which undoes the backslash put
                    // before quotes, slashes and brackets. A backslash that ends the text has
                    // nothing to escape and is copied below.
                    out.push_back(e);
                }
            } else {
                out.push_back(c);
                ++i;
            }
        }
        text.swap(out);
        return;
    }

    while (i < n) {
        const char16_t c = t[i];
        if (c != u'&') {
            out.push_back(c);
            ++i;
            continue;
        }
        // &#xHHHH followed by one more unit (the ";", not looked at).
        if (i + 2 < n && t[i + 1] == u'#' && t[i + 2] == u'x') {
            if (i + 8 <= n) {
                out.push_back(LooseHexUnit(t.substr(i + 3, 4)));
                i += 8;
            } else {
                out.push_back(c);
                ++i;
            }
            continue;
        }
        // &#digits ending at ";" or at the end of the text.
        if (i + 1 < n && t[i + 1] == u'#') {
            size_t j = i + 2;
            // Masked to 16 bits at every digit, so a long run of digits cannot overflow:
            // "&#65601;" ends as 65, "A".
            uint32_t value = 0;
            while (j < n && t[j] >= u'0' && t[j] <= u'9') value = (value * 10 + (t[j++] - u'0')) & 0xFFFF;
            // At least one digit is required. Otherwise only the "&" is copied and scanning
            // resumes right after it.
            if (j > i + 2 && (j == n || t[j] == u';')) {
                out.push_back(char16_t(value));
                i = j < n ? j + 1 : j;
            } else {
                out.push_back(c);
                ++i;
            }
            continue;
        }
        // &name ending at ";" or at the end of the text.
        size_t j = i + 1;
        while (j < n && IsAsciiAlnum(t[j])) ++j;
        if (j > i + 1 && (j == n || t[j] == u';')) {
            // Decoded output is not scanned again, so "&amp;lt;" gives "&lt;" and not "<". An
            // unknown name is copied whole, with its ";".
            const int32_t code = LookupHtmlEntity(t.substr(i + 1, j - i - 1));
            const size_t end = j < n ? j + 1 : j;
            if (code >= 0)
                out.push_back(char16_t(code));
            else
                out.append(t.substr(i, end - i));
            i = end;
            continue;
        }
        out.push_back(c);
        ++i;
    }
    text.swap(out);
}

const Text& HtmlEntityTable() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const Text table = [] {
        Text t;
        for (const Entity& e : kEntities) {
            if (!t.empty()) t.append(u"\r\n");
            t.append(u"&").append(e.name).append(u"; &#").append(IntToText(e.code)).append(u";");
        }
        return t;
    }();
    return table;
}

int32_t LookupHtmlEntity(TextView name) {
    static const std::unordered_map<Text, int32_t> map = [] {
        std::unordered_map<Text, int32_t> m;
        // emplace keeps the first entry if a name occurs twice in the table.
        for (const Entity& e : kEntities) m.emplace(e.name, e.code);
        return m;
    }();
    const auto it = map.find(Text(name));
    return it == map.end() ? -1 : it->second;
}

// ---- digit texts ------------------------------------------------------------------------------

Text FormatHexDigits(int32_t n) {
    // Tested first, since as an unsigned value -1 would give "FFFFFFFF".
    if (n == -1) return {};
    Text out;
    // Unsigned, so the shift brings in zeros and the loop ends for negative numbers too: -2 gives
    // "FFFFFFFE", 300 gives "12C". Zero skips the loop and gets both its digits from the padding.
    for (uint32_t v = uint32_t(n); v != 0; v >>= 4) out.insert(out.begin(), char16_t(kHexUpper[v & 15]));
    while (out.size() < 2) out.insert(out.begin(), u'0');
    return out;
}

int32_t CombineBytesToWord(int32_t a, int32_t b) {
    // a is the high byte: 78 and 45 give 20013. Neither is masked, so values outside 0 to 255
    // carry into the result.
    return a * 256 + b;
}

Text FormatBytesAsDecimalList(std::string_view bytes) {
    Text out;
    out.reserve(bytes.size() * 4);
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) out.push_back(u',');
        // Through uint8_t, because char may be signed and byte 255 would then print as -1.
        out.append(IntToText(uint8_t(bytes[i])));
    }
    return out;
}

Text Base64Encode(std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    Text out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t v =
            uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 | uint8_t(bytes[i + 2]);
        // Takes six bits at a time from the top of the 24: bytes 1, 2, 3 give the indices 0, 16,
        // 8, 3, so "AQID".
        for (int shift = 18; shift >= 0; shift -= 6) out += char16_t(kAlphabet[(v >> shift) & 63]);
    }
    // One or two bytes are left. Missing bytes count as zero bits and "=" fills the group to four:
    // byte 1 alone gives "AQ==", bytes 1 and 2 give "AQI=".
    if (i < bytes.size()) {
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size()) v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        out += char16_t(kAlphabet[(v >> 18) & 63]);
        out += char16_t(kAlphabet[(v >> 12) & 63]);
        out += i + 1 < bytes.size() ? char16_t(kAlphabet[(v >> 6) & 63]) : u'=';
        out += u'=';
    }
    return out;
}

void ParseDecimalListToBytes(TextView text, ByteBuffer& bytes) {
    // Earlier contents are dropped, so a text without numbers leaves the buffer empty. A number
    // above 255 wraps: 300 is stored as 44.
    bytes.clear();
    for (const Text& piece : TextSplit(text, u",", true, true))
        bytes.push_back(char(uint8_t(TextToInt(piece))));
}

Text FormatBinary8(int32_t n) {
    Text out;
    for (uint32_t v = n > 0 ? uint32_t(n) : 0; v != 0; v >>= 1)
        out.insert(out.begin(), char16_t(u'0' + (v & 1)));
    // Pads only; nothing is cut, so 5 gives "00000101" while 256 gives the nine digits
    // "100000000".
    if (out.size() < 8) out.insert(out.begin(), 8 - out.size(), u'0');
    return out;
}

int32_t ParseBinaryText(TextView text) {
    uint32_t sum = 0, weight = 1;
    // Runs from the last unit, whose weight is 1: "101" gives 1 + 0 + 4 = 5. Units are not
    // checked, so a "2" counts as two. After 32 units weight has wrapped to 0 and those further
    // left add nothing; a 1 in the 32nd place makes the result negative.
    for (size_t i = text.size(); i-- > 0; weight *= 2) sum += uint32_t(int32_t(text[i]) - u'0') * weight;
    return int32_t(sum);
}
