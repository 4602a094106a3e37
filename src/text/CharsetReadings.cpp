#include "text/CharsetReadings.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "text/TextEvidence.h"

namespace {

#include "text/FrequentHanzi.inc"

// The frequent characters of one script, one bit per code unit.
class FrequentSet {
  public:
    explicit FrequentSet(const char16_t* characters) {
        for (const char16_t* c = characters; *c; ++c) bits_[*c >> 6] |= uint64_t(1) << (*c & 63);
    }
    bool Has(char16_t c) const { return (bits_[c >> 6] >> (c & 63)) & 1; }

  private:
    std::array<uint64_t, 1024> bits_{};
};

// What a character is worth as evidence of a reading.
enum Worth : uint8_t { kNoCharacter = 0, kGood, kHan, kFrequent, kLetter, kScript, kFair, kBad, kRareHan, kPrivate };

bool CodeBetween(char16_t c, char16_t first, char16_t last) {
    return c >= first && c <= last;
}

bool IsHan(char16_t c) {
    return CodeBetween(c, 0x4E00, 0x9FFF) || CodeBetween(c, 0x3400, 0x4DBF) || CodeBetween(c, 0xF900, 0xFAFF);
}

// The worth of a character that a code page's two bytes (code: lead * 256 + trail) or one byte give.
Worth WorthOf(TwoByteReading reading, char16_t c, unsigned code) {
    static const FrequentSet simplified(kFrequentSimplified), traditional(kFrequentTraditional);
    const unsigned lead = code >> 8, trail = code & 0xFF;
    const bool japanese = reading == TwoByteReading::EucJp || reading == TwoByteReading::ShiftJis;
    if (IsHan(c)) {
        // Only the first, frequent level of each standard is good; its second level is fair, and
        // anything else (GBK's and the vendors' extensions) rare.
        switch (reading) {
            case TwoByteReading::Gbk:
                // GBK holds traditional characters too, beyond GB 2312: those are fair.
                if (simplified.Has(c) || traditional.Has(c)) return kFrequent;
                return trail >= 0xA1 && lead >= 0xB0 && lead <= 0xD7 ? kHan : kFair;
            case TwoByteReading::Big5:
                if (traditional.Has(c)) return kFrequent;
                // Code page 950's additions after level 2 (碁 F9D6, 裏 F9D8…) are in common use.
                if ((code >= 0xA440 && code <= 0xC67E) || (code >= 0xF9D6 && code <= 0xF9DC)) return kHan;
                return code >= 0xC940 && code <= 0xF9D5 ? kFair : kRareHan;
            case TwoByteReading::EucKr:
                return kFair;  // hanja: rare in running Korean
            case TwoByteReading::EucJp:
                if (lead >= 0xB0 && lead <= 0xCF) return kHan;
                return lead >= 0xD0 && lead <= 0xF4 ? kFair : kBad;
            case TwoByteReading::ShiftJis:
                if (code >= 0x889F && code <= 0x9872) return kHan;
                return code >= 0x989F && code <= 0xEAA4 ? kFair : kBad;
            case TwoByteReading::Count:
                break;
        }
        return kBad;
    }
    if (CodeBetween(c, 0xAC00, 0xD7A3)) {
        if (reading != TwoByteReading::EucKr) return kBad;
        return lead >= 0xB0 && lead <= 0xC8 && trail >= 0xA1 ? kScript : kFair;  // KS X 1001 or UHC's rest
    }
    if (CodeBetween(c, 0x3040, 0x30FF)) return japanese ? kScript : kBad;  // kana: no Chinese or Korean text
    if (CodeBetween(c, 0xFF61, 0xFF9F)) return japanese ? kFair : kBad;    // half-width katakana
    if (CodeBetween(c, 0x3000, 0x303F) || CodeBetween(c, 0xFF01, 0xFF5E) || CodeBetween(c, 0xFFE0, 0xFFE6) ||
        CodeBetween(c, 0x3100, 0x312F))
        return kGood;  // CJK and full-width punctuation, bopomofo
    if (CodeBetween(c, 0x00C0, 0x024F) || CodeBetween(c, 0x0370, 0x03FF) || CodeBetween(c, 0x0400, 0x04FF) ||
        CodeBetween(c, 0x1E00, 0x1EFF))
        return code >= 0x100 ? kLetter : kBad;  // Latin, Greek and Cyrillic letters of a two-byte row
    if (CodeBetween(c, 0xE000, 0xF8FF)) return kPrivate;  // a vendor's or Hong Kong's own characters
    if ((CodeBetween(c, 0x00A0, 0x00BF) || c == 0x00D7 || c == 0x00F7 || CodeBetween(c, 0x2010, 0x2BFF) ||
         CodeBetween(c, 0x3200, 0x33FF)) &&
        code >= 0x100)
        return kGood;  // signs, punctuation, numbers, arrows, mathematics, box drawing, shapes
    return kBad;       // private use, controls, a lone byte's substitute
}

// One code page's characters, as the worth of every two-byte code and every lone byte.
struct ReadingTable {
    std::array<uint8_t, 256> single{};
    std::vector<uint8_t> pair = std::vector<uint8_t>(65536, kNoCharacter);

    // Each code decoded on its own: a character when it gives exactly one unit, without substitution.
    ReadingTable(TwoByteReading reading, const char* converter) {
        UErrorCode err = U_ZERO_ERROR;
        std::unique_ptr<UConverter, decltype(&ucnv_close)> c(ucnv_open(converter, &err), &ucnv_close);
        ucnv_setToUCallBack(c.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
        if (U_FAILURE(err)) return;
        auto decode = [&](unsigned code) -> char16_t {
            const char bytes[2] = {char(code >> 8), char(code & 0xFF)};
            const bool pairCode = code >= 0x100;
            UChar units[4];
            UErrorCode e = U_ZERO_ERROR;
            ucnv_resetToUnicode(c.get());
            const int32_t n =
                ucnv_toUChars(c.get(), units, 4, pairCode ? bytes : bytes + 1, pairCode ? 2 : 1, &e);
            if (U_FAILURE(e) || n != 1 || units[0] == 0xFFFD || units[0] == 0x1A ||
                U16_IS_SURROGATE(units[0]))
                return 0;
            return char16_t(units[0]);
        };
        // GBK's lone 0x80 (a euro sign in some tables) is no character of the program's GBK.
        if (reading != TwoByteReading::Gbk)
            for (unsigned b = 0x80; b <= 0xFF; ++b)
                if (const char16_t unit = decode(b)) single[b] = WorthOf(reading, unit, b);
        for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
            for (unsigned trail = 0x40; trail <= 0xFE; ++trail)
                if (const char16_t unit = decode(lead << 8 | trail))
                    pair[lead << 8 | trail] = WorthOf(reading, unit, lead << 8 | trail);
    }
};

const ReadingTable& TableOf(TwoByteReading reading) {
    static const ReadingTable tables[] = {
        {TwoByteReading::Gbk, "windows-936"},      {TwoByteReading::Big5, "windows-950"},
        {TwoByteReading::EucKr, "windows-949"},    {TwoByteReading::EucJp, "EUC-JP"},
        {TwoByteReading::ShiftJis, "windows-932"},
    };
    return tables[size_t(reading)];
}

// Characters counted by their worth.
using WorthCounts = std::array<size_t, kPrivate + 1>;

// One step of a reading's walk from i (i < bytes.size()): a run of ASCII or one character, counted by
// its worth; returns where the next step starts.
inline size_t TallyStep(const ReadingTable& table, std::string_view bytes, size_t i, WorthCounts& byWorth) {
    const uint8_t b = uint8_t(bytes[i]);
    if (b < 0x80) return i + (EightAsciiBytesAt(bytes, i) ? 8 : 1);  // ASCII eight bytes at a time
    const uint8_t worth = i + 1 < bytes.size() ? table.pair[size_t(b) << 8 | uint8_t(bytes[i + 1])]
                                               : uint8_t(kNoCharacter);
    if (worth != kNoCharacter) {
        ++byWorth[worth];
        return i + 2;
    }
    ++byWorth[table.single[b]];
    return i + 1;
}

void AddToTally(const WorthCounts& byWorth, ReadingTally& t) {
    const auto count = [&](Worth w) { return byWorth[w]; };
    for (size_t c : byWorth) t.characters += c;
    t.good += count(kGood) + count(kHan) + count(kFrequent) + count(kLetter) + count(kScript);
    t.han += count(kHan) + count(kFrequent) + count(kFair) + count(kRareHan);
    t.frequent += count(kFrequent);
    t.fair += count(kFair);
    t.bad += count(kRareHan) + count(kBad) + count(kNoCharacter) + count(kPrivate);
    t.privateUse += count(kPrivate);
    t.letters += count(kLetter);
    t.script += count(kScript);
}

// Tallies the characters of one reading from `from` up to at least `to`; returns where it stopped (a
// character boundary of that reading).
size_t TallyReading(const ReadingTable& table, std::string_view bytes, size_t from, size_t to,
                    ReadingTally& t) {
    WorthCounts byWorth{};
    size_t i = from;
    while (i < to) i = TallyStep(table, bytes, i, byWorth);
    AddToTally(byWorth, t);
    return i;
}

// Two readings tallied in one walk, each as TallyReading would (from its own position up to at least
// `to`; the positions are moved on). Where both stand on the same byte, one look serves both: ASCII,
// and a pair both read; where they part, the one behind steps alone until they meet again.
void TallyTwoReadings(const ReadingTable& tableA, const ReadingTable& tableB, std::string_view bytes, size_t& atA,
                      size_t& atB, size_t to, ReadingTally& tA, ReadingTally& tB) {
    const size_t n = bytes.size();
    WorthCounts byA{}, byB{};
    size_t i = atA, j = atB;
    while (i < to || j < to) {
        if (i == j) {
            const uint8_t b = uint8_t(bytes[i]);
            if (b < 0x80) {
                i = j = i + (EightAsciiBytesAt(bytes, i) ? 8 : 1);
                continue;
            }
            if (i + 1 < n) {
                const size_t code = size_t(b) << 8 | uint8_t(bytes[i + 1]);
                const uint8_t worthA = tableA.pair[code], worthB = tableB.pair[code];
                if (worthA != kNoCharacter && worthB != kNoCharacter) {
                    ++byA[worthA];
                    ++byB[worthB];
                    i = j = i + 2;
                    continue;
                }
            }
        }
        if (i < to && (i <= j || j >= to))
            i = TallyStep(tableA, bytes, i, byA);
        else
            j = TallyStep(tableB, bytes, j, byB);
    }
    AddToTally(byA, tA);
    AddToTally(byB, tB);
    atA = i;
    atB = j;
}

// The share of a reading's characters that may be rare, and the lead one reading needs over another,
// as parts of its characters; and the fewest characters that make the lead (what chance does not give).
constexpr double kMostBadness = 0.12;
constexpr double kLead = 0.08;
constexpr double kLeastLead = 1.0;

// Hanzi of which fewer than this share are frequent ones are a wrong reading (Korean or Japanese
// bytes, the other Chinese code page), once there are enough of them to tell.
constexpr double kLeastFrequent = 0.35;
constexpr size_t kHanToTell = 8;
// About the share of frequent ones among the hanzi of a wrong reading.
constexpr double kChanceFrequent = 0.2;

bool Acceptable(const ReadingTally& t) {
    return t.characters > 0 && t.Badness() <= kMostBadness * double(t.characters);
}

// With hanzi enough, their frequent share decides, and only characters that are no hanzi of the
// script (invalid bytes, kana, private use) must be few.
constexpr double kMostBad = 0.08;

bool AcceptableChinese(const ReadingTally& t) {
    if (double(t.frequent) < kLeastFrequent * double(t.han)) return false;
    if (t.han < kHanToTell) return Acceptable(t);
    return double(t.bad) <= kMostBad * double(t.characters);
}

// The evidence for one reading over another: the rare characters the other has more, and half the
// frequent hanzi and the letters this one has more (both Chinese readings only: GBK's Latin, Greek
// and Cyrillic letters read as Big5 hanzi, some of them frequent).
bool Leads(const ReadingTally& winner, const ReadingTally& other, bool byFrequency = false) {
    double evidence = other.Badness() - winner.Badness();
    if (byFrequency)
        evidence += (double(winner.frequent + winner.letters) - double(other.frequent + other.letters)) / 2;
    return evidence >= std::max(kLeastLead, kLead * double(winner.characters));
}

// Another language's reading that is text in its own right: mostly hangul for Korean, kana in a fair
// share for Japanese.
bool RivalLanguage(TwoByteReading reading, const ReadingTally& t) {
    if (!Acceptable(t)) return false;
    if (reading == TwoByteReading::EucKr) return t.script * 2 >= t.characters;
    return t.script * 5 >= t.characters;
}

// Gbk or Big5 when one of them reads the text and the other does not as well; Count otherwise.
TwoByteReading DecideChinese(const ReadingsVerdict& v) {
    const ReadingTally& gbk = v.tallies[size_t(TwoByteReading::Gbk)];
    const ReadingTally& big5 = v.tallies[size_t(TwoByteReading::Big5)];
    if (AcceptableChinese(gbk) && Leads(gbk, big5, true)) return TwoByteReading::Gbk;
    if (AcceptableChinese(big5) && Leads(big5, gbk, true)) return TwoByteReading::Big5;
    // Latin, Greek or Cyrillic letters of GBK's rows read as Big5 hanzi just as well; they are GBK.
    if (AcceptableChinese(gbk) && gbk.letters * 2 >= gbk.good && gbk.letters > 0 &&
        gbk.Badness() <= big5.Badness())
        return TwoByteReading::Gbk;
    return TwoByteReading::Count;
}

// Another language's reading must fall behind the chosen one too: by its rare characters, or by the
// frequent hanzi of the Chinese reading beyond the share a wrong reading gives by chance. `rival`
// null: whether the chosen one leads any reading at all, even one without a rare character.
bool LeadsRival(const ReadingTally& chosen, const ReadingTally* rival) {
    const double beyondChance = (double(chosen.frequent) - kChanceFrequent * double(chosen.han)) / 2;
    const double rivalBadness = rival ? rival->Badness() : 0;
    return rivalBadness - chosen.Badness() + beyondChance >=
           std::max(kLeastLead, kLead * double(chosen.characters));
}

// A space between two non-ASCII bytes, as between two words of hangul.
bool SpaceBetweenNonAscii(std::string_view bytes) {
    for (size_t i = 1; i + 1 < bytes.size(); ++i)
        if (bytes[i] == ' ' && uint8_t(bytes[i - 1]) >= 0x80 && uint8_t(bytes[i + 1]) >= 0x80) return true;
    return false;
}

}  // namespace

ReadingsVerdict JudgeTwoByteReadings(std::string_view bytes) {
    ReadingsVerdict v;
    // Enough characters to be sure: the rest of a long file is not looked at once they decide.
    constexpr size_t kSureCharacters = 16 * 1024;
    constexpr size_t kChunk = 64 * 1024;
    size_t at[size_t(TwoByteReading::Count)] = {};
    auto tally = [&](TwoByteReading r, size_t end) {
        at[size_t(r)] = TallyReading(TableOf(r), bytes, at[size_t(r)], end, v.tallies[size_t(r)]);
    };
    const ReadingTally& gbk = v.tallies[size_t(TwoByteReading::Gbk)];
    size_t done = 0;
    while (done < bytes.size()) {
        const size_t end = std::min(bytes.size(), done + kChunk);
        TallyTwoReadings(TableOf(TwoByteReading::Gbk), TableOf(TwoByteReading::Big5), bytes,
                         at[size_t(TwoByteReading::Gbk)], at[size_t(TwoByteReading::Big5)], end,
                         v.tallies[size_t(TwoByteReading::Gbk)], v.tallies[size_t(TwoByteReading::Big5)]);
        done = end;
        if (done < bytes.size() && gbk.characters >= kSureCharacters &&
            DecideChinese(v) != TwoByteReading::Count)
            break;
    }
    if (gbk.characters == 0) {
        v.reading = TwoByteReading::Gbk;  // ASCII
        return v;
    }
    v.reading = DecideChinese(v);
    const ReadingTally& chosen = v.tallies[size_t(v.reading)];
    // The other languages' readings are tallied only where one of them could stand in the way.
    if (v.reading == TwoByteReading::Count || LeadsRival(chosen, nullptr)) return v;
    for (TwoByteReading rival : {TwoByteReading::EucKr, TwoByteReading::EucJp, TwoByteReading::ShiftJis}) {
        tally(rival, done);
        const ReadingTally& t = v.tallies[size_t(rival)];
        if (RivalLanguage(rival, t) && !LeadsRival(chosen, &t)) {
            v.reading = TwoByteReading::Count;
            break;
        }
    }
    return v;
}

TwoByteReading RivalReading(std::string_view bytes, const ReadingTally& against) {
    TwoByteReading found = TwoByteReading::Count;
    double least = 0;
    for (TwoByteReading rival : {TwoByteReading::EucKr, TwoByteReading::EucJp, TwoByteReading::ShiftJis}) {
        ReadingTally t;
        (void)TallyReading(TableOf(rival), bytes, 0, bytes.size(), t);
        if (!RivalLanguage(rival, t) || LeadsRival(against, &t)) continue;
        // And it leads the Chinese reading: by rare characters, and by its own script against the
        // frequent hanzi there (GB 2312's first level reads as hangul in EUC-KR, so a short Chinese
        // list is Korean as much as Chinese).
        const double evidence = against.Badness() - t.Badness() + (double(t.script) - double(against.frequent)) / 2;
        if (evidence < std::max(kLeastLead, kLead * double(t.characters))) continue;
        // Korean writes spaces between its words; a few hangul without one are a Chinese list or title
        // as likely.
        if (rival == TwoByteReading::EucKr && t.script < 16 && !SpaceBetweenNonAscii(bytes)) continue;
        if (found == TwoByteReading::Count || t.Badness() < least) {
            found = rival;
            least = t.Badness();
        }
    }
    return found;
}
