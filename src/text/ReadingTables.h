// The tables the reading judge (ReadingJudge.cpp) scores with: each language model spread out over
// every code unit, each code page's characters by their bytes, the least cost of each byte, the class
// of every unit and the ASCII pair costs. tools/reading-model/MakeReadingTables.cpp makes them at build
// time from resources/reading-model/reading-model.bin and ICU's code pages, and the build compiles the
// result into the program, so the judge reads them in place: nothing is built when a process starts.
// This header is the layout both sides share, and the facts both need (classes, languages, readings).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "text/ReadingJudge.h"

namespace reading_judge {

// ---- Character classes (tools/reading-model/generate.py has the same) ----------------------------

enum CharClass : uint8_t {
    kAsciiLetter,
    kDigit,
    kBlank,
    kLineBreak,
    kAsciiSign,
    kControl,
    kHan,
    kKana,
    kHangul,
    kLatin,
    kGreekLetter,
    kCyrillicLetter,
    kHebrewLetter,
    kArabicLetter,
    kThaiLetter,
    kSign,
    kOther,
    kPrivate,
    kClassCount
};

constexpr bool Between(unsigned c, unsigned first, unsigned last) {
    return c >= first && c <= last;
}

constexpr CharClass ClassOfUnit(unsigned c) {
    if (c < 0x80) {
        if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return kAsciiLetter;
        if (c >= '0' && c <= '9') return kDigit;
        if (c == ' ' || c == '\t') return kBlank;
        if (c == '\r' || c == '\n' || c == '\f') return kLineBreak;
        if (c >= 0x21 && c <= 0x7E) return kAsciiSign;
        return kControl;
    }
    if (c < 0xA0) return kControl;
    if (Between(c, 0xE000, 0xF8FF)) return kPrivate;
    if (Between(c, 0x3400, 0x4DBF) || Between(c, 0x4E00, 0x9FFF) || Between(c, 0xF900, 0xFAFF)) return kHan;
    if (Between(c, 0x3040, 0x30FF) || Between(c, 0x31F0, 0x31FF) || Between(c, 0xFF66, 0xFF9F)) return kKana;
    if (Between(c, 0xAC00, 0xD7A3) || Between(c, 0x1100, 0x11FF) || Between(c, 0x3130, 0x318F)) return kHangul;
    if ((Between(c, 0xC0, 0x24F) && c != 0xD7 && c != 0xF7) || Between(c, 0x1E00, 0x1EFF)) return kLatin;
    if (Between(c, 0x370, 0x3FF) || Between(c, 0x1F00, 0x1FFF)) return kGreekLetter;
    if (Between(c, 0x400, 0x52F)) return kCyrillicLetter;
    if (Between(c, 0x590, 0x5FF) || Between(c, 0xFB1D, 0xFB4F)) return kHebrewLetter;
    if (Between(c, 0x600, 0x6FF) || Between(c, 0x750, 0x77F) || Between(c, 0xFB50, 0xFDFF) || Between(c, 0xFE70, 0xFEFF))
        return kArabicLetter;
    if (Between(c, 0xE00, 0xE7F)) return kThaiLetter;
    if (c <= 0xBF || c == 0xD7 || c == 0xF7 || Between(c, 0x2000, 0x2BFF) || Between(c, 0x3000, 0x303F) ||
        Between(c, 0x3100, 0x312F) || Between(c, 0x3200, 0x33FF) || Between(c, 0xFE30, 0xFE4F) ||
        Between(c, 0xFF01, 0xFF65) || Between(c, 0xFFE0, 0xFFEE))
        return kSign;
    return kOther;
}

// ---- Languages ---------------------------------------------------------------------------------

enum Language : uint8_t {
    kZhHans,
    kZhHant,
    kJapanese,
    kKorean,
    kWestern,
    kCentral,
    kCyrillic,
    kGreek,
    kHebrew,
    kArabic,
    kThai,
    kVietnamese,
    kEnglish,
    kLanguageCount
};
constexpr const char* kLanguageNames[kLanguageCount] = {"zh_hans", "zh_hant", "ja",     "ko",   "western",
                                                        "central", "cyrillic", "greek", "hebrew", "arabic",
                                                        "thai",    "vietnamese", "english"};
constexpr Language kNone = kLanguageCount;

// The lengths of the shortest texts, in characters, whose rarity the models give.
constexpr size_t kShortTexts = 16;

// ---- Code pages and readings -------------------------------------------------------------------

enum class Decoder : uint8_t { Utf8, Utf16Le, Utf16Be, TwoByte, OneByte };

// The code pages the readings use (ICU's names), each with its table.
constexpr const char* kCodePageNames[] = {
    "windows-936",  "windows-950",  "euc-jp",       "windows-932",  "windows-949",  "windows-1252",
    "windows-1250", "iso-8859-2",   "windows-1251", "koi8-r",       "iso-8859-5",   "ibm-866",
    "windows-1253", "iso-8859-7",   "windows-1255", "iso-8859-8",   "windows-1256", "iso-8859-6",
    "windows-874",  "windows-1258"};
constexpr size_t kCodePageCount = std::size(kCodePageNames);
// The first five are read in pairs of bytes.
constexpr size_t kTwoByteCodePages = 5;

struct ReadingInfo {
    Decoder decoder;
    std::array<int8_t, 4> codePages;    // the family's code pages (indexes into kCodePageNames; -1 ends)
    std::array<Language, 2> languages;  // the languages its text may be in (kNone: none)
    double prior;                       // bits
};
constexpr size_t kPagesPerReading = 4;

constexpr ReadingInfo kReadings[kReadingCount] = {
    {Decoder::Utf8, {-1, -1, -1, -1}, {kNone, kNone}, -8},  // most text today is UTF-8
    // UTF-16 here is UTF-16 without a byte order mark: most UTF-16 files carry one, so these are rare,
    // and big-endian ones rarer still (Windows writes little-endian).
    {Decoder::Utf16Le, {-1, -1, -1, -1}, {kNone, kNone}, 6},
    {Decoder::Utf16Be, {-1, -1, -1, -1}, {kNone, kNone}, 8},
    {Decoder::TwoByte, {0, -1, -1, -1}, {kZhHans, kEnglish}, 0},
    {Decoder::TwoByte, {1, -1, -1, -1}, {kZhHant, kEnglish}, 1},
    {Decoder::TwoByte, {2, -1, -1, -1}, {kJapanese, kEnglish}, 3},
    {Decoder::TwoByte, {3, -1, -1, -1}, {kJapanese, kEnglish}, 3},
    {Decoder::TwoByte, {4, -1, -1, -1}, {kKorean, kEnglish}, 3},
    {Decoder::OneByte, {5, -1, -1, -1}, {kWestern, kEnglish}, 3},
    {Decoder::OneByte, {6, 7, -1, -1}, {kCentral, kEnglish}, 3},
    {Decoder::OneByte, {8, 9, 10, 11}, {kCyrillic, kEnglish}, 3},
    {Decoder::OneByte, {12, 13, -1, -1}, {kGreek, kEnglish}, 3},
    {Decoder::OneByte, {14, 15, -1, -1}, {kHebrew, kEnglish}, 3},
    {Decoder::OneByte, {16, 17, -1, -1}, {kArabic, kEnglish}, 3},
    {Decoder::OneByte, {18, -1, -1, -1}, {kThai, kEnglish}, 3},
    {Decoder::OneByte, {19, -1, -1, -1}, {kVietnamese, kEnglish}, 3},
};

// What a defect costs: more than any character real text holds.
constexpr double kDefectBits = 30;
// What a control character other than tab, line break, form feed and escape costs where a reading
// holds it: no text does, so it weighs as a defect does (a NUL unit in UTF-16 counts as one).
constexpr float kControlBits = 30;
// Units of a character outside the first plane, for the models: a rare hanzi or a sign.
constexpr char16_t kRareHanUnit = 0x9FFF, kRareSignUnit = 0x2BFF;

// ---- The tables ----------------------------------------------------------------------------------

// A listed pair's key (first unit, second unit) and its cost side by side: a look-up that finds its
// pair reads one place of the table, not two.
struct PairSlot {
    uint32_t key;
    uint32_t cost;
};
constexpr uint32_t kEmptyPair = 0xFFFFFFFFu;

// One language's model, costs in quarter bits (see LanguageModel in ReadingJudge.cpp).
struct LanguageTable {
    uint8_t within[0x10000];   // a character's cost within its class (0 for ASCII)
    uint16_t least[0x10000];   // the least a non-ASCII character costs after any token
    // The units that stand first and second in some listed pair: most look-ups of a pair the model
    // does not list end here, in 16 KB, before the table of pairs is read.
    uint64_t firsts[0x10000 / 64];
    uint64_t seconds[0x10000 / 64];
    uint8_t transitions[kClassCount][kClassCount];  // a class after a class
    uint8_t shortTexts[kShortTexts];                // how much rarer a whole text of 1, 2, … characters is
    uint8_t unlisted;  // what a pair of non-ASCII characters costs more when the model does not list it
    uint8_t loaded;    // the blob held the language
    double stay[kControl + 1];  // staying in ASCII after an ASCII class
    uint32_t shift;             // a key's slot: (key * 0x9E3779B1) >> shift
    uint32_t capacity;          // slots, a power of two
    uint64_t pairsAt;           // where the slots start, from the start of the tables
};

// A character of a code page in pairs of bytes, with what a walk of that code page asks of its own
// language's model (the first language of the reading whose first code page it is) for it: its class,
// whether it stands first and second in a pair the model lists, and its cost within its class. One
// look-up of four bytes serves them all, where the class, the marks and the cost are else each a
// place of a table of their own (the judge's time goes mostly in waiting for such places to be read).
struct PageCharacter {
    char16_t c;     // 0 where the two bytes give no character
    uint8_t marks;  // the class (kPageClass), kPageFirst, kPageSecond
    uint8_t within;
};
constexpr uint8_t kPageClass = 0x1F, kPageFirst = 0x40, kPageSecond = 0x80;
static_assert(kClassCount <= kPageClass + 1);
// The pairs of bytes a code page's characters may have: leads 0x81 to 0xFE, trails 0x40 to 0xFF.
constexpr size_t kPairLeads = 126, kPairTrails = 192;
constexpr bool IsPairIndex(uint8_t lead, uint8_t trail) {
    return lead >= 0x81 && lead <= 0xFE && trail >= 0x40;
}
constexpr size_t PairIndex(uint8_t lead, uint8_t trail) {
    return size_t(lead - 0x81) * kPairTrails + (trail - 0x40);
}

// A code page's characters by their bytes: a lone byte, or a lead and a trail; 0 where they are none.
struct CodePageTable {
    char16_t single[256];
    uint64_t pairAt;  // where its kPairLeads * kPairTrails PageCharacters start (0: a one-byte code page)
};

// The ASCII model: what an ASCII character costs in bits after the one before it (a row per tab, line
// feed and printable character, and a last row for after a character that is not ASCII).
constexpr size_t kAsciiAfterOther = 97;
// The row of the ASCII model after an ASCII byte: tab, line feed, the printable ones; a carriage
// return and a form feed as a line feed, a control as another character.
constexpr size_t AsciiRowOf(uint8_t b) {
    if (b == '\t') return 0;
    if (b == '\n' || b == '\r' || b == '\f') return 1;
    if (b >= 0x20 && b < 0x7F) return 2 + size_t(b - 0x20);
    return kAsciiAfterOther;
}

constexpr uint64_t kTablesMagic = 0x3230544A44525A5Aull;  // "ZZRDJT02"

struct ReadingTables {
    uint64_t magic;
    uint64_t size;                 // of the whole, the slots and pairs of bytes included
    uint8_t classOf[0x10000];      // ClassOfUnit of every unit
    uint64_t unassigned[0x10000 / 64];  // units no character is assigned to (noncharacters too)
    // The least, in quarter bits, each unit costs in any language (LanguageTable::least), at most 255:
    // no more than it costs in the languages of any one walk, read in one place where those are up to
    // four.
    uint8_t leastOfAny[0x10000];
    LanguageTable languages[kLanguageCount];
    CodePageTable pages[kCodePageCount];
    // Per reading and code page of its family: the least, in quarter bits rounded down (so still no
    // more than it), each byte of 0x80 or more adds to a walk's cost (MakeFloors in
    // MakeReadingTables.cpp); a byte a line of the cache.
    uint8_t floors[kReadingCount][kPagesPerReading][256];
    float ascii[kAsciiAfterOther + 1][128];
};

// The tables compiled into the program.
const ReadingTables& Tables();

inline const PairSlot* PairsOf(const ReadingTables& t, const LanguageTable& l) {
    return reinterpret_cast<const PairSlot*>(reinterpret_cast<const uint8_t*>(&t) + l.pairsAt);
}
inline const PageCharacter* PairCharactersOf(const ReadingTables& t, const CodePageTable& p) {
    return p.pairAt ? reinterpret_cast<const PageCharacter*>(reinterpret_cast<const uint8_t*>(&t) + p.pairAt) : nullptr;
}

}  // namespace reading_judge
