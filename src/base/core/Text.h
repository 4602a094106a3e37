// Text: the program's string type (UTF-16 code units) and its basic helpers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using Text = std::u16string;
using TextView = std::u16string_view;
using Utf8Text = std::string;
// A growable byte string. std::string gives find/append/substr with -1 (npos) semantics.
using ByteBuffer = std::string;
using TextList = std::vector<Text>;

// UTF-8 <-> UTF-16 at the OS boundary. Invalid UTF-8 bytes become U+FFFD; lone
// surrogates become U+FFFD in UTF-8.
Text ToText(std::string_view utf8);
Utf8Text ToUtf8(TextView text);

// Whitespace for trimming: code units 0-32, U+00A0 and U+3000.
inline bool IsTrimUnit(char16_t c) {
    return c <= 32 || c == 0x00A0 || c == 0x3000;
}
inline char16_t AsciiLower(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}
inline char16_t AsciiUpper(char16_t c) {
    return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
}
Text AsciiLowerText(TextView text);

// The first position from `from` holding a or b, or TextView::npos.
size_t TextFindEitherUnit(TextView text, size_t from, char16_t a, char16_t b);
// Position of needle in text at or after start; -1 when absent. ignoreCase folds ASCII letters only.
// An empty needle is found at start when start <= length.
int32_t TextFind(TextView text, TextView needle, int32_t start = 0, bool ignoreCase = false);
// Last position of needle that begins at or before start (start < 0: from the end); -1 when absent.
int32_t TextFindLast(TextView text, TextView needle, int32_t start = -1, bool ignoreCase = false);
// The line break a text uses: CR LF when it holds one anywhere, else CR when it holds one, else LF.
TextView LineBreakOf(TextView text);
bool TextStartsWith(TextView text, TextView prefix, bool ignoreCase = false);
bool TextEndsWith(TextView text, TextView suffix, bool ignoreCase = false);
bool TextEquals(TextView a, TextView b, bool ignoreCase);

// A text buffer to build a result in and swap with the text it replaces. It reuses the buffer that
// the previous ScratchText of the thread gave back, so repeated rewrites of a large text do not
// allocate (and fault in) fresh memory each time; whatever it holds when it ends is kept for the next.
struct ScratchText {
    Text text;
    ScratchText();
    ~ScratchText();
    ScratchText(const ScratchText&) = delete;
    ScratchText& operator=(const ScratchText&) = delete;

  private:
    static Text& Spare();
};

// Replaces in place, left to right from start, continuing after each inserted replacement;
// at most count replacements (negative: all, 0: none). An empty search text or a start at or
// beyond the end changes nothing. Returns the number of replacements made.
int32_t TextReplace(Text& text, TextView find, TextView replacement, int32_t start = 0, int32_t count = -1,
                    bool ignoreCase = false);

// Splits at a delimiter text. trim: trims each piece of code units 0-32 and U+3000; dropEmpty: drops
// empty pieces (without it a trailing delimiter gives an empty last piece). An empty delimiter gives
// one piece (an empty text gives one empty piece unless dropEmpty).
TextList TextSplit(TextView text, TextView delimiter, bool trim = false, bool dropEmpty = false);
// Like TextSplit, but splits at every code unit that occurs in delimiterChars.
TextList TextSplitChars(TextView text, TextView delimiterChars, bool trim = false, bool dropEmpty = false);

// The code units from start for count, both ends clamped to 0..length; empty when the end is not
// after the start.
Text TextMid(TextView text, int64_t start, int64_t count);
Text TextLeft(TextView text, int64_t count);
Text TextRight(TextView text, int64_t count);

// Trim modes: 0 both ends, 1 leading, 2 trailing, 3 every whitespace unit anywhere.
// Whitespace here is code units 0-32, U+00A0 and U+3000.
void TrimWhitespace(Text& text, int mode = 0);
Text TrimmedCopy(TextView text, int mode = 0);

// Decimal texts.
Text IntToText(int64_t value);
// Leading white space skipped, one sign, digits until the first non-digit; clamped to the int32 range.
int32_t TextToInt(TextView text);
// The same for 64 bits, except that only code units up to U+0020 are skipped in front (not U+00A0
// or U+3000), as the settings' 64-bit values are read.
int64_t TextToInt64(TextView text);
double TextToDouble(TextView text);

// Text literal from ASCII/UTF-8 for places that build texts from narrow strings.
inline Text T(std::string_view utf8) {
    return ToText(utf8);
}
