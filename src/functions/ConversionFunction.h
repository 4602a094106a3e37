// The conversion function (type 6): Chinese script, letter case, width, bytes as decimal, hexadecimal,
// binary and Base64 texts, "\u" and HTML escapes, URL escapes and pinyin.
#pragma once

#include <cstdint>

#include "base/core/Text.h"

class rg_ZhuaiHuanGongNeng;

// Converts simplified Chinese to traditional (toTraditional non-zero) or back, as OpenCC's s2t and t2s
// configurations do, over the program's built-in copy of their dictionaries: at each position the
// longest phrase of the phrase dictionary takes its first candidate (杂志 → 雜誌, 雜誌 → 杂志), failing
// any phrase the character takes the first candidate of the character dictionary, else it stays.
// The result always has the length of the source in code units, so positions in it stay valid: a
// candidate of another length is not taken (a phrase's characters then convert one by one). NUL and
// surrogates that form no pair stay as they are and end every phrase. Returns false, leaving the text
// unchanged, only when the built-in tables are damaged.
bool ConvertChineseScript(Text& text, int32_t toTraditional);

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
