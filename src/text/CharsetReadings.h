// Which two-byte code page bytes are text in, judged by the characters each reading gives: the
// frequent characters of the reading's own script against rare ones, characters of another script and
// bytes the code page does not hold. Chinese in GBK or Big5 is told from Korean (EUC-KR), Japanese
// (EUC-JP, Shift-JIS) and one-byte Latin texts, which read as GBK byte-wise too.
#pragma once

#include <cstddef>
#include <string_view>

enum class TwoByteReading { Gbk, Big5, EucKr, EucJp, ShiftJis, Count };

// What one reading made of the non-ASCII characters of the bytes.
struct ReadingTally {
    size_t characters = 0;  // non-ASCII characters (and bytes that are none)
    size_t good = 0;        // frequent characters of its script, its punctuation and symbols
    size_t fair = 0;        // rarer characters of its script (second-level hanzi, hanja…)
    size_t bad = 0;         // invalid bytes, private use, rare extensions, another script's letters
    size_t letters = 0;     // of good: Latin, Greek and Cyrillic letters (GBK rows A6 to A8)
    size_t script = 0;      // of good: the characters only its language writes (kana, hangul)
    size_t privateUse = 0;  // of bad: private-use characters (a Big5 reading of Big5-HKSCS)
    // GBK and Big5: the hanzi of the reading, and those among the most frequent ones of its script.
    size_t han = 0;
    size_t frequent = 0;
    // Fair counts half.
    double Badness() const { return double(bad) + double(fair) / 2; }
};

struct ReadingsVerdict {
    // The program's reading the bytes are text in: Gbk or Big5; Count when none is clearly right
    // (another language's code page reads as well or better, too few characters to tell, or no
    // reading is text).
    TwoByteReading reading = TwoByteReading::Count;
    // The readings' tallies, by TwoByteReading; those of the other languages only where they were
    // needed (a Chinese reading was chosen but did not lead every other reading by itself).
    ReadingTally tallies[size_t(TwoByteReading::Count)];
};

// Judges the bytes' non-ASCII text, all of it unless the first part already decides beyond doubt.
// Bytes without any non-ASCII byte give Gbk (ASCII reads alike in every code page).
ReadingsVerdict JudgeTwoByteReadings(std::string_view bytes);

// Korean or Japanese (EucKr, EucJp, ShiftJis) when that reading of the whole bytes is text of its
// language (mostly hangul; kana in a fair share), the Chinese reading `against` does not lead it, and
// it leads that reading (its script against the frequent hanzi there); of several, the one with the
// fewest rare characters. Count when there is none.
TwoByteReading RivalReading(std::string_view bytes, const ReadingTally& against);
