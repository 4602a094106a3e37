// Percent-coding of URLs in four byte forms, "\u" escapes and HTML character references (and their
// decoding, named references included), and the digit texts of bytes the conversion function uses.
// The coding functions rewrite the text they are given; the copy variants return a new one.
#pragma once

#include <cstdint>

#include "base/core/Containers.h"
#include "base/core/Text.h"

// URL forms: the bytes a text is percent-coded in.
enum : int32_t {
    kUrlFormAnsi = 0,  // the ANSI code page, or the named charset when one is given
    kUrlFormUtf8 = 1,
    kUrlFormUtf16Le = 2,
    kUrlFormUtf16Be = 3,  // also any other value when encoding
};

// Escape forms.
enum : int32_t {
    kEscapeBackslashU = 0,  // \u4E2D
    kEscapeHexRef = 1,      // &#x4E2D;
    kEscapeDecimalRef = 2,  // &#20013;
};

// Bytes of 128 or more, the space, "%" and "+" are always encoded. Other ASCII is written as it is
// unless encodeAscii; encodeLineBreaks and encodeConnectors flip that choice for CR/LF and for
// "&", "=" and "?". charset (form 0 only; empty = ANSI) names the byte encoding.
void UrlEncodeText(Text& text, int32_t form, bool encodeAscii = false, bool encodeLineBreaks = true,
                   bool encodeConnectors = true, TextView charset = {});
Text UrlEncodeCopy(TextView text, int32_t form, TextView charset = {});
// "%" and two hexadecimal digits become a byte; "+" and a stray "%" stay. Characters of 128 or more
// stand for themselves. The bytes are then read in the form's encoding. In the UTF-16 forms (2, and
// 3 or any other value as when encoding) a character not escaped stands for its whole unit, as the
// encoder writes it.
void UrlDecodeText(Text& text, int32_t form, TextView charset = {});

// Escapes every unit above U+007F, the ASCII units when escapeAscii, and CR/LF/TAB when
// escapeLineBreaks differs from escapeAscii. Form 0 always writes " ' \ / { } [ ] with a backslash.
void EscapeTextToCodes(Text& text, bool escapeAscii, bool escapeLineBreaks, int32_t form);
Text EscapeTextToCodesCopy(TextView text, bool escapeAscii, int32_t form);
// Decodes "\uXXXX", "%uXXXX" and backslash escapes (form 0) or numeric and named character
// references (forms 1 and 2, which behave the same). Malformed input passes through unchanged.
void UnescapeTextCodes(Text& text, int32_t form);

// The named references as one text of lines "&name; &#code;" separated by CR LF.
const Text& HtmlEntityTable();
// The code of a named reference (case counts); -1 when the table has no such name.
int32_t LookupHtmlEntity(TextView name);

// The value of a hexadecimal digit (either case); -1 for any other unit.
int32_t HexDigitValue(char16_t c);
// Upper-case hexadecimal digits, at least two; -1 gives no digits.
Text FormatHexDigits(int32_t n);
int32_t CombineBytesToWord(int32_t a, int32_t b);
// "0,65,255"
Text FormatBytesAsDecimalList(std::string_view bytes);
// Standard Base64 ("+", "/", "=" padding), no line breaks.
Text Base64Encode(std::string_view bytes);
// Pieces between "," (blanks trimmed, empty pieces dropped), each the low 8 bits of its leading number.
void ParseDecimalListToBytes(TextView text, ByteBuffer& bytes);
// Base-2 digits with at least eight digits; 0 and negative numbers give "00000000".
Text FormatBinary8(int32_t n);
// Sum of (unit - "0") weighted by powers of two from the end.
int32_t ParseBinaryText(TextView text);
