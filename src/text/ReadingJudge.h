// The one judge of a reading: every encoding that could have made a file's bytes reads them as a text,
// and each text is scored by how likely it is in its language. Invalid sequences, NUL units, unpaired
// surrogates and code points no character has are defects, each of which costs more than any ordinary
// character; private-use characters and controls cost what the models give a character real text
// never holds. The rest is the likelihood of the text under a model of its language: how common each
// character is within its class (hanzi, kana, hangul, a letter of an alphabet, a sign), and how common
// each pair of neighbouring characters is, ASCII taken by its class (letter, digit, blank, line break).
// The models are made by tools/reading-model/generate.py from texts of Debian's packages
// (resources/reading-model). A reading is taken only when it leads every other by kReadingMarginBits
// (GBK and Big5 by more over EUC-JP's ordinary reading of a text of few characters).
//
// Detection (FindTextEncoding), the check of a chosen encoding (ContradictingLook) and the reasons a
// file is left alone all ask this judge.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "base/core/Text.h"

// The readings the judge weighs: the first five the program reads; the others it recognises so as to
// leave such bytes alone and say what they are.
enum class Reading : uint8_t {
    Utf8,
    Utf16Le,
    Utf16Be,
    Gbk,  // GB18030 where four-byte sequences are there
    Big5,
    EucJp,
    ShiftJis,
    EucKr,
    Western,     // Windows-1252 (ISO-8859-1)
    Central,     // Windows-1250, ISO-8859-2
    Cyrillic,    // Windows-1251, KOI8-R, ISO-8859-5, CP866
    Greek,       // Windows-1253, ISO-8859-7
    Hebrew,      // Windows-1255, ISO-8859-8
    Arabic,      // Windows-1256, ISO-8859-6
    Thai,        // Windows-874
    Vietnamese,  // Windows-1258
    Count
};
inline constexpr size_t kReadingCount = size_t(Reading::Count);

// Whether the program reads text in this encoding.
bool IsReadByProgram(Reading reading);

// The lead, in bits (a likelihood ratio of 2^n : 1), a reading needs over every other to be taken.
inline constexpr double kReadingMarginBits = 10;

struct ReadingScore {
    // The cost of the reading's text in bits (-log2 of its likelihood, plus the reading's prior);
    // infinite where it was not scored or fell far behind.
    double bits = std::numeric_limits<double>::infinity();
    size_t defects = 0;     // invalid sequences: bytes no character of the encoding has
    size_t nonText = 0;     // what no text holds: NUL units, unpaired surrogates, unassigned code points
    size_t privateUse = 0;  // private-use characters (a vendor's or Hong Kong's own)
    size_t controls = 0;    // control characters of 0x80 to 0x9F, which no text holds
    size_t characters = 0;  // non-ASCII characters read
    size_t letters = 0;     // letters of its language read (of a code page's language: hanzi, hangul, …)
    // GBK: characters of GBK's additions to GB 2312 (two bytes, one below 0xA1) that stand alone between
    // an ASCII letter and ASCII, as Windows-1252's quotes and dashes inside words read in GBK.
    size_t glued = 0;
    // Joints of characters real text never shows: a lowercase letter right before an uppercase one
    // where either is beyond ASCII ("xÆW", "öS"), a sign such as a currency sign or a guillemet with
    // a letter on both sides ("X»y", "i°i"), a Thai vowel that follows its consonant with none before
    // it. Looked for only where two readings that give other texts are about as likely.
    size_t oddJoints = 0;
    bool cut = false;       // the bytes end inside a character of this reading
    bool gb18030 = false;   // the GBK reading met GB18030's four-byte sequences
    const char* codePage = nullptr;  // for a family of one-byte code pages, the one that read best
    uint64_t textDigest = 0;  // of its non-ASCII characters and where they stand: readings that give one text
    // Ordinary text: without defects, non-text, private use, controls and odd joints. Only such a
    // reading is taken, and only such a reading rivals the one taken (a cut at the end is named by the
    // exact decoding).
    bool Clean() const { return defects == 0 && nonText == 0 && privateUse == 0 && controls == 0 && oddJoints == 0; }
};

struct ReadingVerdict {
    // No byte of 0x80 or more: every reading in one-byte units gives the same text. best is then Utf8
    // or a UTF-16 reading that leads it.
    bool ascii = false;
    Reading best = Reading::Count;    // Count: no bytes
    // The runner-up that gives another text and is ordinary text itself (a reading with defects, private
    // use, controls or odd joints rivals none), Count when none is left.
    Reading second = Reading::Count;
    std::array<ReadingScore, kReadingCount> scores{};

    // Bits by which reading a leads reading b (negative: it is behind); infinite where b fell far behind.
    double Lead(Reading a, Reading b) const;
    // Whether the two readings give the same text (the same characters at the same bytes): no rivals.
    bool SameText(Reading a, Reading b) const;
    // The lead the best reading needs over second: kReadingMarginBits, or more where second is a
    // reading whose few characters the models tell too little apart from the best one's.
    double margin = kReadingMarginBits;

    // The best reading leads every other by the margin.
    bool Decided() const { return best != Reading::Count && Lead(best, second) >= margin; }
};

// Judges the bytes (without a byte order mark): their start, and as much of the rest as it takes. A
// reading that falls behind the best by more than the margin is out, its score unknown (infinite),
// but `keep`, which is scored as long as it stays within reach (the check of a chosen encoding).
ReadingVerdict JudgeReadings(std::string_view bytes, Reading keep = Reading::Count);
// The same judgement with every reading still in the running read to the end of each stage of the
// walk before any is given up: what JudgeReadings, which stops reading a reading once it cannot stay
// in the running, must give (for tests).
ReadingVerdict JudgeReadingsWalkingWhole(std::string_view bytes, Reading keep = Reading::Count);

// The joints of characters in the text that real text never shows (ReadingScore::oddJoints).
size_t CountOddJoints(const Text& text);

// Names for messages and codecs: "GBK" / "GB18030", "BIG5", "UTF-8", "UTF-16", "UTF-16BE"; for the
// others the code page that read best.
Text ReadingEncodingName(const ReadingVerdict& verdict, Reading reading);
// "简体中文（GBK）", "繁体中文（Big5）", "日文（EUC-JP）", "西文（Windows-1252 / ISO-8859-1）", …; a reading in a
// code page the program does not read that holds none of its language's letters by its code page alone
// ("单字节编码 KOI8-R", "EUC-KR 编码").
Text DescribeReading(const ReadingVerdict& verdict, Reading reading);
