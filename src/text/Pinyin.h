// Hanzi to pinyin: one reading per character, toned or toneless, from the built-in character list
// (raw data 517), its reading entries (raw data 518) and the two syllable tables.
#pragma once

#include <cstdint>
#include <vector>

#include "base/core/Text.h"

constexpr int32_t kPinyinCharacterResource = 517;
constexpr int32_t kPinyinReadingResource = 518;

// Modes for characters without a reading: 0 copy, 1 drop, 2 keep only A-Z a-z 0-9 "_" "-", 3 copy and
// write each converted character through the format ("汉字" stands for the character, "拼音" for its
// reading; no separator). Other modes drop them and convert like mode 0.
constexpr int32_t kPinyinCopyOthers = 0;
constexpr int32_t kPinyinDropOthers = 1;
constexpr int32_t kPinyinFilterOthers = 2;
constexpr int32_t kPinyinAnnotate = 3;

// Fills the process-wide character map from the built-in data. Runs once; any thread may be first.
void LoadPinyinMap();

// Converts the characters that have a reading. The separator stands between two syllables that
// follow each other directly. percentage: 100 converts every such character, other values each with
// that probability (0 or less never, above 100 always); the others are copied unchanged.
Text ConvertToPinyin(const Text& source, bool capitalise, bool toned, const Text& separator, int32_t mode,
                     const Text& format, int32_t percentage = 100);

// A copy whose first code unit, when it is a-z, is upper case.
Text CapitalizeFirstLetter(const Text& text);

// The syllable tables: lower-case ASCII with ü written v, and with tone marks (neutral tone unmarked).
const std::vector<Text>& PinyinTonelessSyllables();
const std::vector<Text>& PinyinTonedSyllables();

// The reading entry of a code unit (bits 0-15 toneless index, 16-31 toned index); false when it has none.
bool FindPinyinEntry(char16_t unit, uint32_t& entry);
