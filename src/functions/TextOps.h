// Text operations that several function types, the batch and the windows share.
#pragma once

#include <cstdint>

#include "base/core/Text.h"

// TrimWhitespace (modes 0-3; code units 0-32, U+00A0 and U+3000) lives with the Text type.
// A copy trimmed at both ends (TrimWhitespace mode 0).
Text CopyTrimmed(TextView text);

// Removes the last code unit when character is empty or equals it (a character of two or more units
// never does). Returns 1 when a unit was removed, else 0.
int32_t DropTrailingCharIfMatch(Text& text, TextView character);

// Width of one character: the full-width form of a printable ASCII character (space U+3000, "."
// "。"), and back; other characters stay as they are.
// Inline: conversions of a whole text call them for every unit.
inline char16_t ToFullWidthChar(char16_t c) {
    if (c == u' ') return 0x3000;
    if (c == u'.') return 0x3002;
    return (c >= 0x21 && c <= 0x7E) ? char16_t(c + 0xFEE0) : c;
}
inline char16_t ToHalfWidthChar(char16_t c) {
    if (c == 0x3000) return u' ';
    if (c == 0x3002) return u'.';
    return (c >= 0xFF01 && c <= 0xFF5E) ? char16_t(c - 0xFEE0) : c;
}

// The first line of an HTML text that still holds text once trimmed and stripped of its tags; empty
// when there is none.
Text FirstPlainTextLine(TextView text);

// Puts the lines of a text (split at every CR and every LF, empty pieces dropped) in random order,
// each exactly once, joined by CR LF with none at the end. Processes pending window messages every
// 50 ms or so, so the window stays responsive over millions of lines.
void ShuffleLines(Text& text);

// A text of RandomInRange(minimum, maximum) characters, each drawn independently from the 2,500
// common characters.
Text RandomTextFromCharList(int32_t minimum, int32_t maximum);

// A text of RandomInRange(minimum, maximum) characters, each from a class chosen at random among the
// enabled ones (ASCII digits, lower-case letters, upper-case letters, and the full-width forms of the
// three); empty when no class is enabled.
Text RandomCharClassText(int32_t minimum, int32_t maximum, int32_t digits, int32_t lowerCase, int32_t upperCase,
                         int32_t fullWidthDigits, int32_t fullWidthLowerCase, int32_t fullWidthUpperCase);
