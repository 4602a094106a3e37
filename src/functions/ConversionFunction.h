// The conversion function (type 6): Chinese script, letter case, width, bytes as decimal, hexadecimal,
// binary and Base64 texts, "\u" and HTML escapes, URL escapes and pinyin.
#pragma once

#include <cstdint>

#include "base/core/Text.h"
#include "text/ChineseScript.h"

class rg_ZhuaiHuanGongNeng;

// The byte kinds. The byte form comes from 字符格式 (1 ANSI, 2 UTF-8, 3 UTF-16LE, 4 UTF-16BE; 0
// takes the article's source encoding code: 0 ANSI, 1 UTF-8, 2 UTF-16LE, 3 UTF-16BE); no byte
// order mark is written.
// Kinds 6, 8, 10 and 22: the content becomes the text form of its bytes, with 逐行转换 line by line
// (split at the form's CR LF bytes, empty pieces kept) joined by CR LF.
void EncodeBytesConversion(const rg_ZhuaiHuanGongNeng& settings, Text& content, int32_t sourceEncoding);
// The text form of bytes for kind 6 ("72,105"), 8 ("4869"), 10 ("0100100001101001") or 22 (Base64);
// other kinds leave out unchanged.
void FormatBytesConversion(const rg_ZhuaiHuanGongNeng& settings, std::string_view bytes, Text& out);
// Kinds 7, 9, 11 and 23: the content decoded as one text, or with 逐行转换 line by line (lines split
// at CR LF, trimmed of code units 0-32 and U+3000, empty lines kept) joined by CR LF.
void DecodeConversionByLine(const rg_ZhuaiHuanGongNeng& settings, Text& content);
// One text of kind 7, 9, 11 or 23 decoded to bytes and read in the form of 字符格式 (0: UTF-16LE).
// Malformed input decodes by fixed rules (see the .cpp) and never fails.
void DecodeBytesConversion(const rg_ZhuaiHuanGongNeng& settings, Text& text);
