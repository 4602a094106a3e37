// Charset conversion over ICU converters. "ANSI" (the Windows system code page the program's texts
// and files speak of) is code page 936 (GBK) here, defined in this one place.
#pragma once

#include "base/core/Text.h"

// ICU converter name used for "ANSI".
const char* AnsiConverterName();
// Charset name reported for "ANSI" ("GBK").
Text AnsiCharsetName();

// Bytes in the ANSI code page -> text. The whole buffer is converted (NUL bytes included).
Text AnsiToText(std::string_view bytes);
// Text -> ANSI bytes; characters the code page cannot hold become "?".
ByteBuffer TextToAnsi(TextView text);

// Bytes in the charset `icuName` -> text. false (and out empty) when ICU has no such converter.
// Malformed input becomes U+FFFD; a byte order mark is kept as U+FEFF.
bool DecodeCharset(std::string_view bytes, const char* icuName, Text& out);
// Text -> bytes in the charset `icuName`, unmappable characters as "?" (or the charset's own
// substitute). Writes no byte order mark. false when ICU has no such converter.
bool EncodeCharset(TextView text, const char* icuName, ByteBuffer& out);
// True when ICU knows a converter of this name.
bool CharsetKnown(const char* icuName);
