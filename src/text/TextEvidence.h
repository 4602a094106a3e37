// Text or binary, and UTF-16 without a byte order mark or text in one-byte units, told by evidence
// from a whole sample of the bytes: what real text shows and binaries do not, never one unusual byte
// or where the first line break lies.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/core/Text.h"

// Whether the eight bytes from i on are all ASCII (false when fewer than eight are left): walks over
// text skip ASCII a word at a time.
inline bool EightAsciiBytesAt(std::string_view bytes, size_t i) {
    if (i + 8 > bytes.size()) return false;
    uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    return (word & 0x8080808080808080ull) == 0;
}

// The bytes are read from their start; this much of them is the sample the decisions look at.
inline constexpr size_t kEvidenceSampleBytes = 64 * 1024;

// "UTF-16" (little-endian), "UTF-16BE" or empty: whether bytes without a byte order mark are UTF-16
// text, judged on the sample. UTF-16 has whole units, so an odd byte count is never UTF-16, and
// bytes that are valid ASCII or UTF-8 apart from a few NUL bytes are text in one-byte units. Else
// each byte order must read as text (IsTextUnits) and read better than the bytes do in one-byte
// units (UTF-8 where they are valid, else GBK): more of its characters are what texts are made of
// (ASCII letters and punctuation, CJK and full-width punctuation, kana, the common Chinese
// characters of GB 2312 level 1 and Big5 level 1, the Hangul syllables of KS X 1001, the letters of
// the one alphabet the sample uses most): half of it at least, and more than in one-byte units, where
// a NUL byte is no such character. A sample without any NUL byte (CJK alone) needs three units, nine
// in ten of them common CJK characters or punctuation, and a clear lead. When both orders read alike, the one
// that puts the NUL bytes in the high byte of a unit (where ASCII has them) wins.
Text Utf16OrderWithoutMark(std::string_view bytes);

// "UTF-16" (little-endian), "UTF-16BE" or empty, for bytes that read as text in no code page of one-
// and two-byte units: a short line of CJK characters in UTF-16 without a mark, without ASCII and so
// without a NUL byte. Four units at least, four in five of them common CJK characters or punctuation,
// in one byte order only.
Text Utf16OrderOfCjkLine(std::string_view bytes);

// For bytes read in one-byte units (UTF-8, GBK, GB18030, Big5) that hold NUL bytes: true when they
// are text all the same, that is when the NUL bytes and the other controls text never uses (C0
// codes but BEL, BS, TAB, LF, VT, FF, CR, SUB, ESC and the separators FS to US) are a few: 2, and one
// more for every 64 bytes. Counted over all the bytes.
bool FewBinaryControls(std::string_view bytes);

// How many units of the text are characters texts are made of (see Utf16OrderWithoutMark); the
// letters of an alphabet only with `alphabets`.
size_t TextLikeUnits(TextView text, bool alphabets = true);

// One-byte Western text (ISO-8859, Windows-125x) as a two-byte code page reads it: its non-ASCII bytes
// stand one or two at a time inside words of ASCII letters ("ausführen", "pominąć", "it’s"; a letter
// in UTF-8 counts too, beside a stray byte), where
// Chinese has runs of characters, and Big5's ASCII trail bytes stand between lead bytes. Counted over
// the bytes' runs of non-ASCII bytes, up to the first 16 runs that are not of this kind.
struct WesternWords {
    size_t runs = 0;         // runs of non-ASCII bytes looked at
    size_t inWords = 0;      // of them: one or two letters, or a Windows quote or dash, in a word
    size_t punctuation = 0;  // of inWords: a Windows quote or dash (80-9F), which no ISO-8859 text holds
    size_t longRuns = 0;     // runs of four bytes or more: two characters of a two-byte code page at least
    // Four in five runs at least, and one at least.
    bool LooksWestern() const { return inWords > 0 && inWords >= 4 * (runs - inWords); }
};
WesternWords CountWesternWords(std::string_view bytes);

// "GBK", "BIG5" or empty: which Chinese reading of short bytes (a word list, a title; 64 KB at most)
// gives words, where the characters alone do not tell. Each reading must give back the bytes exactly;
// its hanzi, the Big5 reading's taken to their simplified forms, are matched against the built-in word
// list, longest word first, in runs of hanzi (lines, separators, ASCII and punctuation end a run). A
// reading is taken when it gives two words at least, its words hold two thirds of its hanzi at least,
// it gives no character of another script (kana, hangul, letters, private use), and the other reading's
// words hold a third of its hanzi at most. One word alone ("保存") is what chance gives as well.
Text ChineseReadingByWords(std::string_view bytes);
