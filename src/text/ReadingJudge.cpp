#include "text/ReadingJudge.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/core/Charset.h"
#include "text/ReadingTables.h"
#include "text/TextEvidence.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The tables tools/reading-model/MakeReadingTables.cpp made at build time, compiled in by the
// generated ReadingTables_data.cpp.
extern "C" const unsigned char zt_reading_tables[];

// The judge's own names, apart from those of the files it is compiled with.
namespace reading_judge {

const ReadingTables& Tables() {
    return *reinterpret_cast<const ReadingTables*>(zt_reading_tables);
}

constexpr double kInfinite = std::numeric_limits<double>::infinity();

// What an ASCII character stands for in the pair tables: its class (a letter "A", a digit "0", a blank
// " ", a line break "\n", a control 1), a sign itself.
constexpr std::array<char16_t, 128> kAsciiTokens = [] {
    std::array<char16_t, 128> tokens{};
    constexpr char16_t kByClass[] = {u'A', u'0', u' ', u'\n', 0, 1};
    for (unsigned c = 0; c < 128; ++c) {
        const CharClass cls = ClassOfUnit(c);
        tokens[c] = cls == kAsciiSign ? char16_t(c) : kByClass[cls];
    }
    return tokens;
}();
// The row of the ASCII model after each ASCII character (AsciiRowOf), looked up.
constexpr std::array<uint8_t, 128> kAsciiRows = [] {
    std::array<uint8_t, 128> rows{};
    for (unsigned c = 0; c < 128; ++c) rows[c] = uint8_t(AsciiRowOf(uint8_t(c)));
    return rows;
}();

// What a character stands for in the pair tables: ASCII by its class.
inline char16_t TokenOf(char16_t c, uint8_t cls) {
    return c >= 0x80 ? c : kAsciiTokens[c];
}

// ---- Language models ---------------------------------------------------------------------------

// One language's model, costs in quarter bits: a character's cost within its class, a class's after a
// class, and a pair's (the second token after the first) where the model lists it.
class LanguageModel {
  public:
    explicit LanguageModel(const LanguageTable& table) : t_(&table), pairs_(PairsOf(Tables(), table)) {}
    bool Loaded() const { return t_->loaded; }
    // The cost in quarter bits of staying in ASCII after an ASCII character of class ca: how seldom
    // the language leaves ASCII there. (Which ASCII character follows is weighed alike in every
    // language.)
    double Stay(uint8_t ca) const { return t_->stay[ca]; }
    // How much rarer, in quarter bits, a whole text of this many characters is than one of the
    // commonest length: a text of one character is rare in every language.
    unsigned ShortText(size_t characters) const {
        return characters >= 1 && characters <= kShortTexts ? t_->shortTexts[characters - 1] : 0;
    }

    // The cost in quarter bits of token b (class cb, character c) after token a (class ca), at least one
    // of them non-ASCII.
    unsigned Cost(char16_t a, uint8_t ca, char16_t b, uint8_t cb, char16_t c) const {
        if (Marked(t_->firsts, a) && Marked(t_->seconds, b))
            if (const unsigned listed = Listed(a, b); listed != kUnlisted) return listed;
        return unsigned(t_->transitions[ca][cb]) + t_->within[c] + (a >= 0x80 && b >= 0x80 ? t_->unlisted : 0);
    }
    // The same for b a character of a code page of this language (PageCharacter: its marks and its
    // cost within its class), after a whose first mark is aFirst.
    unsigned PageCost(char16_t a, uint8_t ca, bool aFirst, char16_t b, uint8_t cb, const PageCharacter& pc) const {
        if (aFirst && (pc.marks & kPageSecond))
            if (const unsigned listed = Listed(a, b); listed != kUnlisted) return listed;
        return unsigned(t_->transitions[ca][cb]) + pc.within + (a >= 0x80 && b >= 0x80 ? t_->unlisted : 0);
    }
    // Whether a stands first in a pair the model lists.
    bool First(char16_t a) const { return Marked(t_->firsts, a); }

    // The least, in quarter bits, that non-ASCII character c costs after any token: what Cost gives
    // for it at the least.
    unsigned Least(char16_t c) const { return t_->loaded ? t_->least[c] : 0; }

  private:
    static constexpr unsigned kUnlisted = ~0u;
    static bool Marked(const uint64_t* bits, char16_t u) { return (bits[u >> 6] >> (u & 63)) & 1; }
    // The cost of the pair (a, b) where the model lists it, else kUnlisted.
    unsigned Listed(char16_t a, char16_t b) const {
        const uint32_t key = uint32_t(a) << 16 | b;
        const uint32_t mask = t_->capacity - 1;
        for (uint32_t slot = (key * 0x9E3779B1u) >> t_->shift;; slot = (slot + 1) & mask) {
            if (pairs_[slot].key == key) return pairs_[slot].cost;
            if (pairs_[slot].key == kEmptyPair) return kUnlisted;
        }
    }

    const LanguageTable* t_;
    const PairSlot* pairs_;
};

const LanguageModel& Model(Language language) {
    static const std::vector<LanguageModel> models = [] {
        std::vector<LanguageModel> all;
        for (const LanguageTable& l : Tables().languages) all.emplace_back(l);
        return all;
    }();
    return models[language];
}

// ---- Code pages --------------------------------------------------------------------------------

// A code page's characters by their bytes: a lone byte, or a lead and a trail; 0 where they are none.
struct CodeTable {
    const char16_t* single;
    const PageCharacter* pair;  // by PairIndex; null for a one-byte code page
};

CodeTable TableOf(size_t page) {
    const ReadingTables& t = Tables();
    return {t.pages[page].single, PairCharactersOf(t, t.pages[page])};
}

// ---- Readings ----------------------------------------------------------------------------------

// A family's code pages after its first are less common.
constexpr double kOtherCodePageBits = 2;
// What a character cut by the end of the bytes costs: files are seldom cut.
constexpr double kCutBits = 24;
// A reading this far behind the best is given up: nothing further on brings it back.
constexpr double kGiveUpBits = 400;
// A text whose non-ASCII part is at most this many bytes (8 characters of two bytes) holds few
// characters: too few for the models to tell a few hanzi from a few Japanese characters by the margin.
constexpr size_t kFewHighBytes = 16;
// The lead GBK or Big5 needs over EUC-JP's reading of such a text where that reading is ordinary text.
constexpr double kFewCharactersJapaneseMarginBits = 1.25 * kReadingMarginBits;

// The ASCII classes (letter, digit, blank, line break, sign, control).
constexpr size_t kAsciiClasses = kControl + 1;
// How often each ASCII class follows each in the bytes' runs of ASCII: every reading in one-byte
// units has these runs, and each language weighs them by its own class transitions.
using AsciiPairCounts = std::array<std::array<uint32_t, kAsciiClasses>, kAsciiClasses>;

// What a carriage return costs more that no line feed follows: old Mac line breaks are rare, a lone
// one in a line rarer still.
constexpr double kLoneCarriageReturnBits = 10;

// The cost of ASCII unit b after the unit before it (the start of the text counts as a line break).
inline double AsciiStepBits(char16_t before, uint8_t b, bool lineFeedNext) {
    if (b == '\n' && before == '\r') return 0;  // the carriage return paid for the line break
    const size_t row = before < 0x80 ? kAsciiRows[before] : kAsciiAfterOther;
    return Tables().ascii[row][b] + (b == '\r' && !lineFeedNext ? kLoneCarriageReturnBits : 0);
}

// What the shared sum holds for the ASCII byte at i.
inline double SharedAsciiByteBits(std::string_view bytes, size_t i) {
    return AsciiStepBits(i > 0 ? char16_t(uint8_t(bytes[i - 1])) : u'\n', uint8_t(bytes[i]),
                         i + 1 < bytes.size() && bytes[i + 1] == '\n');
}

// What a reading that takes the ASCII byte at i (after a byte of 0x80 or more) into a character takes
// off the shared sum: that byte's cost, and the change it makes to the cost of the next byte, which then
// follows a character that is not ASCII.
inline double TakenAsciiBits(std::string_view bytes, size_t i) {
    double bits = SharedAsciiByteBits(bytes, i);
    if (i + 1 < bytes.size() && uint8_t(bytes[i + 1]) < 0x80)
        bits += SharedAsciiByteBits(bytes, i + 1) -
                AsciiStepBits(0x80, uint8_t(bytes[i + 1]), i + 2 < bytes.size() && bytes[i + 2] == '\n');
    return bits;
}

// A text with ASCII letters is taken as English (ASCII, with what English writes beside it: dashes,
// quotes, signs, a few accented letters), with runs of non-ASCII characters each either in English or
// in one other language. A language other than English then costs this much once, where its runs come
// in: a document is seldom in two languages, and a single run of another language in English is rarer
// than the same characters in a text of that language.
constexpr double kOtherLanguageBits = 16;

// Whether c (of class cls) is a letter of the language: what a text of it holds and a text with its
// signs alone does not. Chinese counts every character GBK and Big5 carry (box drawing, full-width
// forms, Greek and Cyrillic letters are ordinary text of theirs), Japanese its punctuation and
// full-width forms with its characters.
constexpr uint32_t Classes(std::initializer_list<CharClass> classes) {
    uint32_t mask = 0;
    for (CharClass k : classes) mask |= uint32_t(1) << k;
    return mask;
}
constexpr uint32_t kLetterClasses[kLanguageCount + 1] = {
    ~Classes({kPrivate, kControl}),  // zh_hans
    ~Classes({kPrivate, kControl}),  // zh_hant
    Classes({kKana, kHan}),          // ja, and its punctuation and full-width forms below
    Classes({kHangul}),
    Classes({kLatin}),  // western
    Classes({kLatin}),  // central
    Classes({kCyrillicLetter}),
    Classes({kGreekLetter}),
    Classes({kHebrewLetter}),
    Classes({kArabicLetter}),
    Classes({kThaiLetter}),
    Classes({kLatin}),  // vietnamese
    ~uint32_t(0),       // english
    ~uint32_t(0),
};
inline bool IsLetterOf(Language language, char16_t c, uint8_t cls) {
    return ((kLetterClasses[language] >> cls) & 1) ||
           (language == kJapanese && (Between(c, 0x3000, 0x303F) || Between(c, 0xFF01, 0xFF5E)));
}

// One walk of one code page over the bytes, scored in English (models[0]) and up to three other
// languages at once: each run of non-ASCII characters counts in English or in the other language,
// whichever explains it better; in Japanese and Korean only a run that holds a letter of theirs: a
// run of box drawing and Greek signs is no Korean, however cheap Korean's signs. A run of hanzi, kana
// or hangul is no English where a language of the walk explains it: English's flat cost of such a
// character would make every reading of a Chinese word in English as likely as any other.
struct Walk {
    Reading reading = Reading::Count;
    Decoder decoder = Decoder::Utf8;
    const char* codePage = nullptr;
    bool otherPage = false;  // not the first code page of its family
    CodeTable table{};
    std::array<const LanguageModel*, 4> models{};
    std::array<Language, 4> languages{};  // of the models
    std::array<uint32_t, 4> letters{};    // letters of each model's language read
    bool letterless = false;              // costs more while it reads none of its language's letters
    size_t modelCount = 0;
    std::array<double, 4> runBits{};    // the open run of non-ASCII characters, in quarter bits, by model
    std::array<bool, 4> runLetters{};   // the model's language may explain the open run
    bool runOther = false;              // some language of the walk may (runLetters beyond English)
    bool runCjk = false;                // the open run holds hanzi, kana or hangul
    // Japanese and Korean explain only runs that hold one of their letters; the others any run.
    std::array<bool, 4> runsNeedLetters{};
    // The runs closed, by model: each the better of English and it where the run holds a letter of
    // its language, else English; and each the better of the two in any case (what the walk can come
    // to at the least, whatever letters follow).
    std::array<double, 4> totalBits{}, leastBits{};
    double skeletonBits = 0;  // UTF-16: staying in ASCII, in English (quarter bits)
    double asciiBits = 0;     // ASCII this walk took as part of another character, taken off the shared sum
    size_t at = 0;            // the next byte
    char16_t previous = u'\n';
    uint8_t previousClass = kLineBreak;
    // Whether previous stands first in a pair models[1] lists, where a character of the walk's code
    // page in pairs of bytes (which carries that mark) set it; else kMarkUnknown.
    uint8_t previousFirst = kMarkUnknown;
    static constexpr uint8_t kMarkUnknown = 2;
    char16_t lastUnit = u'\n';  // UTF-16: the unit before, for the cost of an ASCII one
    ReadingScore score;
    bool alive = true;
    bool ownAscii = false;  // UTF-16: its ASCII is its own, weighed here, not in the shared sums
    bool ownLetters = false;  // UTF-16: ASCII letters read
    size_t length = 0;        // UTF-16: the characters read
    const uint8_t* classOf = Tables().classOf;
    // In one- and two-byte units: the least each byte of 0x80 or more adds to the cost (the tables'
    // floors).
    const uint8_t* floors = nullptr;  // quarter bits
    // In two-byte units: the least each pair's character adds (in the cheapest of the walk's models,
    // quarter bits, by PairIndex), for a tighter bound than its bytes' floors (CharacterFloorSums).
    const uint8_t* pairFloors = nullptr;

    // The walk's cost; with `bound`, the least it can come to as it reads on: without what a short
    // UTF-16 text costs more (which shrinks as the text grows) and with every language, as one whose
    // letters are still ahead may count then.
    double Bits(double shared, double prior, bool asciiLetters, bool bound = false) const {
        double least = kInfinite;
        for (size_t k = 0; k < modelCount; ++k) {
            if (k > 0 && letters[k] == 0 && !bound) continue;
            double q = bound ? (k == 0 ? totalBits[0] + runBits[0] : leastBits[k] + std::min(runBits[0], runBits[k]))
                             : totalBits[k] + RunBits(k);
            if (k > 0 && (ownAscii ? ownLetters : asciiLetters)) q += 4 * kOtherLanguageBits;
            // A UTF-16 text of a character or two is rarer than one of a few words, by as much as the
            // language's short messages say. The same bytes in one-byte units are a word or code twice
            // as long, in the ASCII every such reading shares: only UTF-16 pays for being that short.
            if (ownAscii && !bound) q += models[k]->ShortText(length);
            least = std::min(least, q);
        }
        // Japanese and Korean code pages write Japanese and Korean: non-ASCII bytes that give none of
        // their letters (Greek letters, signs, box drawing) are far likelier in the system's code page.
        const bool foreignSigns = !bound && letterless && score.characters > 0 && letters[1] == 0;
        return shared - asciiBits + (least + skeletonBits) / 4 + prior + kDefectBits * double(score.defects + score.nonText) +
               (score.cut ? kCutBits : 0) + (foreignSigns ? kOtherLanguageBits : 0);
    }

    // Scores the character c after the previous one.
    void Add(char16_t c) { AddCharacter<false>(c, classOf[c], nullptr); }
    // Scores a character of the walk's code page in pairs of bytes (not ASCII), whose own language is
    // models[1]: its class, marks and cost in that model come with it.
    void Add(const PageCharacter& pc) { AddCharacter<true>(pc.c, pc.marks & kPageClass, &pc); }
    template <bool kPage>
    void AddCharacter(char16_t c, uint8_t cls, const PageCharacter* pc) {
        const char16_t token = TokenOf(c, cls);
        if (c >= 0x80) {
            runCjk = runCjk || cls == kHan || cls == kKana || cls == kHangul;
            ++score.characters;
            score.textDigest = (score.textDigest ^ (uint64_t(c) << 32 | uint32_t(at))) * 0x100000001B3ull;
            for (size_t k = 1; k < modelCount; ++k) {
                const bool letter = IsLetterOf(languages[k], c, cls);
                letters[k] += letter;
                runLetters[k] = runLetters[k] || letter || !runsNeedLetters[k];
                runOther = runOther || runLetters[k];
            }
            if (c < 0xA0) ++score.controls;
        }
        if (c >= 0x80 || previous >= 0x80) {
            // Once a language of the walk explains a run of hanzi, kana or hangul, English does not
            // (RunBits): its cost is no longer summed.
            for (size_t k = runCjk && runOther ? 1 : 0; k < modelCount; ++k) {
                if (kPage && k == 1) {
                    const bool first = previousFirst == kMarkUnknown ? models[1]->First(previous) : previousFirst != 0;
                    runBits[1] += models[1]->PageCost(previous, previousClass, first, token, cls, *pc);
                } else {
                    runBits[k] += models[k]->Cost(previous, previousClass, token, cls, c);
                }
            }
            if (c < 0x80) CloseRun();
        } else if (ownAscii) {
            skeletonBits += models[0]->Stay(previousClass);
        }
        ownLetters = ownLetters || cls == kAsciiLetter;
        ++length;
        if (cls == kPrivate) ++score.privateUse;
        previous = token;
        previousClass = cls;
        if constexpr (kPage)
            previousFirst = (pc->marks & kPageFirst) != 0;
        else
            previousFirst = kMarkUnknown;
    }
    // Bytes that give no character (a defect, counted apart): some character stood there, which one
    // the bytes do not say, so it costs nothing in the models beyond the defect, and what follows is
    // scored as after the character before it.
    void AddBroken() {
        ++length;
        ++score.characters;
        score.textDigest = (score.textDigest ^ (uint64_t(0xFFFD) << 32 | uint32_t(at))) * 0x100000001B3ull;
    }
    void AddAscii(uint8_t b) { Add(char16_t(b)); }
    // The open run's cost where model k explains the text: in English or in k's language, whichever
    // explains it better, as far as each may (infinite where neither may).
    double RunBits(size_t k) const {
        // English explains the run unless it is CJK and a language of the walk may explain it.
        const bool english = !runCjk || !runOther;
        if (k > 0 && runLetters[k]) return english ? std::min(runBits[0], runBits[k]) : runBits[k];
        return english ? runBits[0] : kInfinite;
    }
    void CloseRun() {
        for (size_t k = 0; k < modelCount; ++k) totalBits[k] += RunBits(k);
        for (size_t k = 1; k < modelCount; ++k) leastBits[k] += std::min(runBits[0], runBits[k]);
        runBits = {};
        runLetters = {};
        runCjk = runOther = false;
    }
};

inline bool IsUnitWalk(const Walk& w) {
    return w.decoder == Decoder::Utf16Le || w.decoder == Decoder::Utf16Be;
}

// Languages for a reading in Unicode: by the classes of its first non-ASCII characters.
void PickLanguages(const std::array<size_t, kClassCount>& classes, Walk& walk) {
    std::vector<std::pair<size_t, Language>> wanted;
    auto want = [&](CharClass k, std::initializer_list<Language> languages) {
        if (classes[k] == 0) return;
        for (Language l : languages) wanted.emplace_back(classes[k], l);
    };
    want(kKana, {kJapanese});
    want(kHan, {kZhHans, kZhHant, kJapanese});
    want(kHangul, {kKorean});
    want(kLatin, {kWestern, kCentral, kVietnamese});
    want(kGreekLetter, {kGreek});
    want(kCyrillicLetter, {kCyrillic});
    want(kHebrewLetter, {kHebrew});
    want(kArabicLetter, {kArabic});
    want(kThaiLetter, {kThai});
    std::stable_sort(wanted.begin(), wanted.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    walk.languages[walk.modelCount] = kEnglish;
    walk.models[walk.modelCount++] = &Model(kEnglish);
    for (const auto& [count, language] : wanted) {
        if (walk.modelCount == walk.models.size()) break;
        if (std::find(walk.languages.begin(), walk.languages.begin() + ptrdiff_t(walk.modelCount), language) ==
            walk.languages.begin() + ptrdiff_t(walk.modelCount)) {
            walk.languages[walk.modelCount] = language;
            walk.runsNeedLetters[walk.modelCount] = language == kJapanese || language == kKorean;
            walk.models[walk.modelCount++] = &Model(language);
        }
    }
}

// The next code point of UTF-8 at i: its length, 0 for an invalid sequence, -1 for one cut by the end.
int Utf8Sequence(std::string_view bytes, size_t i, char32_t& cp) {
    const uint8_t b = uint8_t(bytes[i]);
    int length;
    char32_t least;
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2, least = 0x80, cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3, least = 0x800, cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4, least = 0x10000, cp = b & 0x07;
    } else {
        return 0;
    }
    for (int k = 1; k < length; ++k) {
        if (i + size_t(k) >= bytes.size()) return -1;
        const uint8_t t = uint8_t(bytes[i + size_t(k)]);
        if ((t & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (t & 0x3F);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return length;
}

char16_t UnitForModels(char32_t cp) {
    if (cp < 0x10000) return char16_t(cp);
    if (cp >= 0xF0000) return 0xE000;  // the planes of private use
    return cp >= 0x20000 && cp < 0x40000 ? kRareHanUnit : kRareSignUnit;
}

// Planes 4 to 13 hold no character.
constexpr bool InEmptyPlane(char32_t cp) {
    return cp >= 0x40000 && cp < 0xE0000;
}

// Scores a character outside the first plane.
void AddSupplementary(Walk& w, char32_t cp) {
    if (InEmptyPlane(cp)) ++w.score.nonText;
    w.Add(UnitForModels(cp));
}

// How many bytes of 0x80 or more [from, to) holds.
size_t HighBytes(std::string_view bytes, size_t from, size_t to) {
    size_t high = 0;
    size_t i = from;
#if defined(__SSE2__)
    for (; i + 16 <= to; i += 16)
        high += size_t(__builtin_popcount(unsigned(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i))))));
#endif
    for (; i < to; ++i) high += uint8_t(bytes[i]) >= 0x80;
    return high;
}

// Whether the bytes from `from` on hold no more than kFewHighBytes bytes of 0x80 or more.
bool FewHighBytes(std::string_view bytes, size_t from) {
    constexpr size_t kBlock = 4096;
    size_t high = 0;
    for (size_t i = from; i < bytes.size() && high <= kFewHighBytes; i += kBlock)
        high += HighBytes(bytes, i, std::min(bytes.size(), i + kBlock));
    return high <= kFewHighBytes;
}

// The first byte of 0x80 or more from i on, or end.
size_t NextHighByte(std::string_view bytes, size_t i, size_t end) {
#if defined(__SSE2__)
    // Sixteen bytes a step where the processor has SSE2 (every x86-64 does).
    for (; i + 16 <= end; i += 16) {
        const unsigned high = unsigned(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i))));
        if (high) return i + size_t(__builtin_ctz(high));
    }
#endif
    while (i < end && EightAsciiBytesAt(bytes, i) && i + 8 <= end) i += 8;
    while (i < end && uint8_t(bytes[i]) < 0x80) ++i;
    return i;
}

// Puts a walk in one-byte units past the ASCII the bytes begin with, as StepBytes steps it there: the
// first of those characters scored, the last one standing before what follows.
void SkipAsciiStart(Walk& w, std::string_view bytes, size_t firstHigh) {
    if (firstHigh == 0) return;
    w.AddAscii(uint8_t(bytes[0]));
    if (firstHigh > 1) {
        const uint8_t last = uint8_t(bytes[firstHigh - 1]);
        w.previous = TokenOf(last, w.classOf[last]);
        w.previousClass = w.classOf[last];
        w.previousFirst = Walk::kMarkUnknown;
    }
    w.at = firstHigh;
}

// Advances a walk in one-byte units up to at least `to` (stopping at `end`, the end of the bytes).
void StepBytes(Walk& w, std::string_view bytes, size_t to, bool wholeFile) {
    const size_t end = bytes.size();
    while (w.at < to) {
        const size_t high = NextHighByte(bytes, w.at, to);
        if (high > w.at) {
            // ASCII: the shared sum holds it; only its first character after another script and its
            // last one before the next are scored.
            w.AddAscii(uint8_t(bytes[w.at]));
            if (high - 1 > w.at) {
                const uint8_t last = uint8_t(bytes[high - 1]);
                w.previous = TokenOf(last, w.classOf[last]);
                w.previousClass = w.classOf[last];
                w.previousFirst = Walk::kMarkUnknown;
            }
            w.at = high;
            continue;
        }
        const uint8_t b = uint8_t(bytes[w.at]);
        if (w.decoder == Decoder::Utf8) {
            char32_t cp = 0;
            const int length = Utf8Sequence(bytes, w.at, cp);
            if (length > 0) {
                AddSupplementary(w, cp);
                w.at += size_t(length);
            } else if (length < 0 && wholeFile) {
                w.score.cut = true;
                w.at = end;
            } else {
                ++w.score.defects;
                w.AddBroken();
                ++w.at;
            }
            continue;
        }
        const CodeTable& t = w.table;
        if (w.decoder == Decoder::TwoByte && w.at + 1 < end) {
            const uint8_t trail = uint8_t(bytes[w.at + 1]);
            static constexpr PageCharacter kNoCharacter{0, 0, 0};
            const PageCharacter& pc = IsPairIndex(b, trail) ? t.pair[PairIndex(b, trail)] : kNoCharacter;
            if (const char16_t c = pc.c) {
                if (trail < 0x80) w.asciiBits += TakenAsciiBits(bytes, w.at + 1);
                // A character of GBK's own additions to GB 2312 (which has both bytes from 0xA1 on) alone
                // between an ASCII letter and ASCII: what a Windows-1252 quote or dash inside a word
                // ("It\x92s") reads as.
                if (w.reading == Reading::Gbk && (b < 0xA1 || trail < 0xA1) && w.at > 0 &&
                    w.previousClass == kAsciiLetter && (w.at + 2 == end || uint8_t(bytes[w.at + 2]) < 0x80))
                    ++w.score.glued;
                if (c >= 0x80 && w.modelCount == 2)
                    w.Add(pc);
                else
                    w.Add(c);
                w.at += 2;
                continue;
            }
            // GB18030's four-byte sequences (lead digit lead digit) in the GBK reading; JIS X 0212's
            // three-byte ones in EUC-JP's.
            if (w.reading == Reading::Gbk && trail >= 0x30 && trail <= 0x39 && w.at + 3 < end &&
                uint8_t(bytes[w.at + 2]) >= 0x81 && uint8_t(bytes[w.at + 2]) <= 0xFE &&
                uint8_t(bytes[w.at + 3]) >= 0x30 && uint8_t(bytes[w.at + 3]) <= 0x39 && b >= 0x81 && b <= 0xFE) {
                w.asciiBits += TakenAsciiBits(bytes, w.at + 1) + TakenAsciiBits(bytes, w.at + 3);
                w.score.gb18030 = true;
                // Leads 0x81 to 0x84 give the first plane's characters GBK lacks, 0x90 to 0xE3 the
                // other planes' in order; the others give none.
                const auto planes = [&] {
                    return 0x10000 + ((char32_t(b - 0x90) * 10 + char32_t(trail - 0x30)) * 126 +
                                      char32_t(uint8_t(bytes[w.at + 2]) - 0x81)) * 10 +
                           char32_t(uint8_t(bytes[w.at + 3]) - 0x30);
                };
                if (b <= 0x84) {
                    w.Add(kRareHanUnit);
                } else if (b >= 0x90 && planes() <= 0x10FFFF) {
                    AddSupplementary(w, planes());
                } else {
                    ++w.score.defects;
                    w.AddBroken();
                }
                w.at += 4;
                continue;
            }
            // A four-byte sequence the end cuts short.
            if (w.reading == Reading::Gbk && wholeFile && trail >= 0x30 && trail <= 0x39 && b >= 0x81 && b <= 0xFE &&
                (w.at + 2 == end || (w.at + 3 == end && uint8_t(bytes[w.at + 2]) >= 0x81 && uint8_t(bytes[w.at + 2]) <= 0xFE))) {
                w.score.cut = true;
                w.at = end;
                continue;
            }
            if (w.reading == Reading::EucJp && b == 0x8F && w.at + 2 < end && trail >= 0xA1 && trail <= 0xFE &&
                uint8_t(bytes[w.at + 2]) >= 0xA1 && uint8_t(bytes[w.at + 2]) <= 0xFE) {
                w.Add(kRareHanUnit);
                w.at += 3;
                continue;
            }
        }
        if (const char16_t c = t.single[b]) {
            w.Add(c);
            ++w.at;
            continue;
        }
        // A lead byte at the very end of the file is a character cut short.
        if (w.decoder == Decoder::TwoByte && w.at + 1 == end && wholeFile && b >= 0x81) {
            w.score.cut = true;
            w.at = end;
            continue;
        }
        ++w.score.defects;
        w.AddBroken();
        ++w.at;
    }
}

// The UTF-16 unit of the two bytes at i.
inline char16_t Utf16UnitAt(std::string_view bytes, size_t i, bool big) {
    const uint8_t a = uint8_t(bytes[i]), b = uint8_t(bytes[i + 1]);
    return char16_t(big ? (a << 8 | b) : (b << 8 | a));
}

// Advances a UTF-16 walk up to at least `to`.
void StepUnits(Walk& w, std::string_view bytes, size_t to, bool wholeFile) {
    const bool big = w.decoder == Decoder::Utf16Be;
    const uint64_t* unassigned = Tables().unassigned;
    auto unitAt = [&](size_t i) { return Utf16UnitAt(bytes, i, big); };
    const size_t last = std::min(to, bytes.size() - 1);  // a unit that starts before it is whole
    while (w.at < to) {
        if (w.at + 1 >= bytes.size()) {
            if (wholeFile) w.score.cut = true;
            w.at = bytes.size();
            break;
        }
        if (w.previous < 0x80 && w.at < last) {
            // ASCII after ASCII, the bulk of most texts: what the steps below and Add do for each unit,
            // in the same order, with the walk's sums held apart from the bytes while it lasts.
            size_t at = w.at;
            char16_t before = w.lastUnit, previous = w.previous;
            uint8_t previousClass = w.previousClass;
            double asciiBits = w.asciiBits, skeletonBits = w.skeletonBits;
            bool letters = w.ownLetters;
            size_t length = w.length;
            const LanguageModel& english = *w.models[0];
            for (char16_t u; at < last && (u = unitAt(at)) != 0 && u < 0x80; at += 2) {
                asciiBits -= AsciiStepBits(before, uint8_t(u), at + 3 < bytes.size() && unitAt(at + 2) == u'\n');
                const uint8_t cls = w.classOf[u];
                skeletonBits += english.Stay(previousClass);
                letters = letters || cls == kAsciiLetter;
                ++length;
                before = u;
                previous = TokenOf(u, cls);
                previousClass = cls;
            }
            w.at = at;
            w.lastUnit = before;
            w.previous = previous;
            w.previousClass = previousClass;
            w.asciiBits = asciiBits;
            w.skeletonBits = skeletonBits;
            w.ownLetters = letters;
            w.length = length;
            if (w.at >= to) break;
            if (w.at + 1 >= bytes.size()) continue;
        }
        const char16_t u = unitAt(w.at);
        w.at += 2;
        const char16_t before = w.lastUnit;
        w.lastUnit = u;
        if (u < 0x80) {
            // Its own ASCII, beside the shared sum it does not share.
            w.asciiBits -= AsciiStepBits(before, uint8_t(u), w.at + 1 < bytes.size() && unitAt(w.at) == u'\n');
            if (u == 0) ++w.score.nonText;
            w.Add(u);
            continue;
        }
        if (u >= 0xD800 && u <= 0xDFFF) {
            if (u < 0xDC00 && w.at + 1 < bytes.size()) {
                const char16_t low = unitAt(w.at);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    w.at += 2;
                    const char32_t cp = 0x10000 + (char32_t(u - 0xD800) << 10) + (low - 0xDC00);
                    AddSupplementary(w, cp);
                    continue;
                }
            }
            if (u < 0xDC00 && w.at + 1 >= bytes.size() && wholeFile) {
                w.score.cut = true;
                w.at = bytes.size();
                break;
            }
            ++w.score.nonText;
            w.AddBroken();
            continue;
        }
        if ((unassigned[u >> 6] >> (u & 63)) & 1) ++w.score.nonText;
        w.Add(u);
    }
}

// The shared sum of the ASCII costs of the bytes in [from, to), and the classes of neighbouring ASCII
// bytes counted into pairs.
double SharedAsciiBits(std::string_view bytes, size_t from, size_t to, AsciiPairCounts& pairs) {
    double sum = 0;
    const uint8_t* classOf = Tables().classOf;
    for (size_t i = from; i < to; ++i) {
        const uint8_t b = uint8_t(bytes[i]);
        if (b >= 0x80) continue;
        sum += SharedAsciiByteBits(bytes, i);
        if (i > 0 && uint8_t(bytes[i - 1]) < 0x80) ++pairs[classOf[uint8_t(bytes[i - 1])]][classOf[b]];
    }
    return sum;
}

// Valid UTF-8 in the sample with this many multi-byte sequences and no invalid one is UTF-8 on that
// evidence alone: text in any other encoding breaks UTF-8's rules within a few characters.
constexpr size_t kSureUtf8Sequences = 24;

// How the bytes fare as UTF-8 from their start: "sure" when kSureUtf8Sequences sequences come before
// any invalid one, "invalid" at the first invalid one.
enum class Utf8Start { Sure, Invalid, Open };
Utf8Start Utf8FromStart(std::string_view bytes) {
    size_t sequences = 0;
    size_t i = 0;
    while (i < bytes.size()) {
        i = NextHighByte(bytes, i, bytes.size());
        if (i >= bytes.size()) break;
        char32_t cp;
        const int length = Utf8Sequence(bytes, i, cp);
        if (length <= 0) return length < 0 ? Utf8Start::Open : Utf8Start::Invalid;
        if (++sequences >= kSureUtf8Sequences) return Utf8Start::Sure;
        i += size_t(length);
    }
    return Utf8Start::Open;
}

// The least, in bits, non-ASCII unit c costs a walk after any token: in the cheapest of its models.
double LeastBits(const Walk& w, char16_t c) {
    unsigned least = ~0u;
    for (size_t k = 0; k < w.modelCount; ++k) least = std::min(least, w.models[k]->Least(c));
    return double(least) / 4;
}

// The least each pair of bytes' character adds to the cost of a walk in two-byte units, in quarter
// bits, by PairIndex (up to 255): in the cheapest of its models, nothing for ASCII. Made once for each
// code page of each reading.
const uint8_t* PairFloorsOf(const Walk& w, Reading reading, size_t page) {
    static std::vector<uint8_t> made[kReadingCount][kPagesPerReading];
    std::vector<uint8_t>& floors = made[size_t(reading)][page];
    if (floors.empty()) {
        floors.assign(kPairLeads * kPairTrails, 0);
        for (size_t i = 0; i < floors.size(); ++i) {
            const char16_t c = w.table.pair[i].c;
            if (c < 0x80) continue;
            unsigned least = ~0u;
            for (size_t k = 0; k < w.modelCount; ++k) least = std::min(least, w.models[k]->Least(c));
            floors[i] = uint8_t(std::min(255u, least));
        }
    }
    return floors.data();
}

// The walk of a reading's code page (the page-th of its family), with the least each byte of 0x80 or
// more adds to its cost (MakeReadingTables.cpp's floors).
Walk CodePageWalk(Reading reading, size_t page) {
    const ReadingInfo& info = kReadings[size_t(reading)];
    Walk w;
    w.reading = reading;
    w.decoder = info.decoder;
    w.codePage = kCodePageNames[info.codePages[page]];
    w.otherPage = page > 0;
    w.table = TableOf(size_t(info.codePages[page]));
    w.languages[w.modelCount] = kEnglish;
    w.models[w.modelCount++] = &Model(kEnglish);
    for (Language l : info.languages)
        if (l != kNone && l != kEnglish) {
            w.languages[w.modelCount] = l;
            w.runsNeedLetters[w.modelCount] = l == kJapanese || l == kKorean;
            w.models[w.modelCount++] = &Model(l);
        }
    w.floors = Tables().floors[size_t(reading)][page];
    if (w.decoder == Decoder::TwoByte) w.pairFloors = PairFloorsOf(w, reading, page);
    w.letterless = reading == Reading::EucJp || reading == Reading::ShiftJis || reading == Reading::EucKr;
    return w;
}

// Every code page's walk as it starts, in the order of the readings and their pages: made once,
// copied for each judgement.
const std::vector<Walk>& CodePageWalks() {
    static const std::vector<Walk> walks = [] {
        std::vector<Walk> all;
        for (size_t r = 0; r < kReadingCount; ++r) {
            const ReadingInfo& info = kReadings[r];
            if (info.decoder != Decoder::OneByte && info.decoder != Decoder::TwoByte) continue;
            for (size_t page = 0; page < kPagesPerReading && info.codePages[page] >= 0; ++page)
                all.push_back(CodePageWalk(Reading(r), page));
        }
        return all;
    }();
    return walks;
}

// For a UTF-16 walk, the least the units that start in [from, to) add to its cost, in bits: an ASCII
// unit nothing (a NUL unit a defect), another its least cost in any language (no more than in the
// cheapest of the walk's models) and a defect more where no character is assigned to it, a surrogate half the least cost of a character
// outside the first plane or a defect, whichever is less (a pair is one such character, a lone
// surrogate a defect).
double UnitsFloorOver(const Walk& w, std::string_view bytes, size_t from, size_t to) {
    const bool big = w.decoder == Decoder::Utf16Be;
    const uint64_t* unassigned = Tables().unassigned;
    // A unit's least in any language: no more than in the walk's, and one place of the tables to read.
    const uint8_t* leastOfAny = Tables().leastOfAny;
    // A surrogate half's, worked out where one comes (seldom).
    double surrogate = -1;
    double sum = 0;
    for (size_t i = from + (from & 1); i < to; i += 2) {
        const char16_t u = Utf16UnitAt(bytes, i, big);
        if (u < 0x80) {
            sum += u == 0 ? kDefectBits : 0;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            if (surrogate < 0)
                surrogate = std::min(
                    std::min({LeastBits(w, kRareHanUnit), LeastBits(w, kRareSignUnit), LeastBits(w, 0xE000)}) / 2, kDefectBits);
            sum += surrogate;
        }
        else {
            sum += double(leastOfAny[u]) / 4 + (((unassigned[u >> 6] >> (u & 63)) & 1) ? kDefectBits : 0);
        }
    }
    return sum;
}

// For a walk in two-byte units standing at `from`: sums[j - floorsFrom], for j from `from` to floorsTo,
// is the least the characters the walk reads from j on add to its cost, in quarter bits, of those that
// start before floorsTo (each whole, as floorsTo stays clear of the bytes' last four). The bytes are
// read as StepBytes reads them, so every point the walk comes to from `from` is a character's start
// here: a pair its character's least (pairFloors), a GB18030 four-byte sequence and an EUC-JP
// three-byte one the least of what they may give, a byte that gives none a defect, a character the end
// cuts short nothing. The ASCII a pair takes off the shared sum is bounded apart.
void CharacterFloorSums(const Walk& w, std::string_view bytes, size_t from, size_t floorsFrom, size_t floorsTo,
                        uint32_t* sums) {
    const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const size_t end = bytes.size();
    const auto least = [&](char16_t c) {
        unsigned q = ~0u;
        for (size_t k = 0; k < w.modelCount; ++k) q = std::min(q, w.models[k]->Least(c));
        return q;
    };
    const uint32_t defect = uint32_t(std::floor(4 * kDefectBits));
    const uint32_t four = w.reading == Reading::Gbk
                              ? std::min({least(kRareHanUnit), least(kRareSignUnit), least(0xE000), unsigned(defect)})
                              : 0;
    const uint32_t three = w.reading == Reading::EucJp ? least(kRareHanUnit) : 0;
    std::fill(sums, sums + (floorsTo - floorsFrom + 1), 0u);
    size_t at = std::max(from, floorsFrom);
    while (at < floorsTo) {
        const uint8_t b = data[at];
        if (b < 0x80) {
            ++at;
            continue;
        }
        uint32_t cost = 0;
        size_t length = 1;
        bool single = true;
        if (at + 1 < end) {
            const uint8_t trail = data[at + 1];
            if (IsPairIndex(b, trail) && w.table.pair[PairIndex(b, trail)].c) {
                cost = w.pairFloors[PairIndex(b, trail)];
                length = 2;
                single = false;
            } else if (w.reading == Reading::Gbk && trail >= 0x30 && trail <= 0x39 && at + 3 < end &&
                       data[at + 2] >= 0x81 && data[at + 2] <= 0xFE && data[at + 3] >= 0x30 && data[at + 3] <= 0x39 &&
                       b >= 0x81 && b <= 0xFE) {
                cost = four;
                length = 4;
                single = false;
            } else if (w.reading == Reading::Gbk && trail >= 0x30 && trail <= 0x39 && b >= 0x81 && b <= 0xFE &&
                       (at + 2 == end || (at + 3 == end && data[at + 2] >= 0x81 && data[at + 2] <= 0xFE))) {
                break;  // cut short by the end
            } else if (w.reading == Reading::EucJp && b == 0x8F && at + 2 < end && trail >= 0xA1 && trail <= 0xFE &&
                       data[at + 2] >= 0xA1 && data[at + 2] <= 0xFE) {
                cost = three;
                length = 3;
                single = false;
            }
        }
        if (single) {
            if (const char16_t c = w.table.single[b])
                cost = c < 0x80 ? 0 : least(c);
            else if (at + 1 == end && b >= 0x81)
                break;  // cut short by the end
            else
                cost = defect;
        }
        sums[at - floorsFrom] = cost;
        at += length;
    }
    uint32_t sum = 0;
    for (size_t j = floorsTo - floorsFrom + 1; j-- > 0;) sums[j] = sum += sums[j];
}

// The slack the bound below keeps for rounding: a walk's cost is a sum of many terms, added in
// another order than the bound's.
constexpr double kBoundSlackBits = 1;

// Steps every walk still in the running to the stage's end (UTF-16 walks no further than unitEnd).
// A walk's cost only grows as it reads on: every character adds a cost of zero or more, except that
// a walk in two-byte units takes ASCII bytes after a byte of 0x80 or more into characters, each
// taking its cost off the shared sum (bounded here by those costs in the bytes still ahead), and that
// a short UTF-16 text costs more (left out of the bound). The bytes of the stage still ahead add at
// least their floors (HighByteFloors). So a walk whose cost part way through the stage, with what the
// rest must add, is more than kGiveUpBits behind a cost some walk has at the stage's end would be
// given up at the end: it is given up where it stands, and the stage ends with the walks, costs and leader
// that stepping every walk to the end gives. The walks go in the order of their costs after the
// stage's first span, so that the likeliest sets the bound first. In the last stage a walk that falls
// `giveUp` behind (the margin a reading needs) is out as well, but the reading `keep`.
template <class BitsOf>
void StepStage(std::vector<Walk>& walks, std::string_view bytes, size_t stageStart, size_t stageEnd,
               size_t unitEnd, double bound, double giveUp, Reading keep, bool stopEarly, const BitsOf& bitsOf,
               std::vector<std::pair<double, size_t>>& order,
               std::vector<double>& takenFrom, std::vector<double>& spanFloor, std::vector<uint32_t>& floorSums) {
    auto stepTo = [&](Walk& w, size_t to) {
        if (w.decoder == Decoder::Utf16Le || w.decoder == Decoder::Utf16Be)
            StepUnits(w, bytes, std::min(to, unitEnd), unitEnd == bytes.size());
        else
            StepBytes(w, bytes, to, true);
    };
    if (!stopEarly) {
        for (Walk& w : walks)
            if (w.alive) stepTo(w, stageEnd);
        return;
    }
    // Points where a walk's cost is weighed against the bound: the stage in sixteen spans of 16 bytes or
    // more; in the first stage (256 bytes) every 4 bytes for its first 32, as most walks that lose fall
    // behind there within a few characters, and each character read past that costs look-ups of the
    // tables.
    const size_t length = stageEnd - stageStart;
    const size_t fine = length <= 256 ? std::min<size_t>(8, length / 4) : 0;  // spans of 4 bytes
    const size_t fineEnd = stageStart + fine * 4;
    const size_t step = length <= 256 ? 16 : length / 16;
    const size_t spans = std::max<size_t>(1, fine + (stageEnd - fineEnd + step - 1) / step);
    auto pointOf = [&](size_t k) {
        return k >= spans ? stageEnd : k <= fine ? stageStart + k * 4 : fineEnd + (k - fine) * step;
    };
    // The span that byte i (in the stage) is in.
    auto spanOf = [&](size_t i) { return i < fineEnd ? (i - stageStart) / 4 : fine + (i - fineEnd) / step; };
    // takenFrom[k]: the most a walk in two-byte units can take off its cost from point k on.
    takenFrom.assign(spans + 1, 0);
    const bool twoBytes = std::any_of(walks.begin(), walks.end(),
                                      [](const Walk& w) { return w.alive && w.decoder == Decoder::TwoByte; });
    if (twoBytes && spans > 1) {
        const size_t last = std::min(bytes.size(), stageEnd + 4);
        for (size_t i = std::max<size_t>(pointOf(1), 1); i < last; ++i)
            if (uint8_t(bytes[i]) < 0x80 && uint8_t(bytes[i - 1]) >= 0x80)
                takenFrom[std::min(spans, spanOf(i))] += std::max(0.0, TakenAsciiBits(bytes, i));
        for (size_t k = spans; k-- > 1;) takenFrom[k] += takenFrom[k + 1];
    }
    // Each walk's cost taken once, the walks put in its order by insertion (ties keep their order). The
    // UTF-16 walks go last: their cost so far holds only the units read, where the others' holds the
    // whole stage's ASCII, so it says less of what they cost at the stage's end.
    order.clear();
    for (size_t i = 0; i < walks.size(); ++i)
        if (walks[i].alive) {
            const bool units = IsUnitWalk(walks[i]);
            if (!units) stepTo(walks[i], pointOf(1));
            const double key = units ? kInfinite : bitsOf(walks[i]);
            order.emplace_back(key, i);
            for (size_t at = order.size() - 1; at > 0 && order[at - 1].first > key; --at) std::swap(order[at - 1], order[at]);
        }
    // The bytes of 0x80 or more whose least costs bound what a walk must still cost: those of the stage
    // but the last few of the bytes, where a character may be cut short.
    const size_t floorEnd = std::min(stageEnd, bytes.size() - std::min<size_t>(bytes.size(), 4));
    auto floorOver = [&](const Walk& w, size_t from, size_t to) {
        if (!w.floors) return UnitsFloorOver(w, bytes, from, std::min({to, floorEnd, unitEnd}));
        unsigned sum = 0;
        for (size_t at = from; at < std::min(to, floorEnd); ++at) sum += w.floors[uint8_t(bytes[at])];
        return double(sum) / 4;
    };
    // For a walk with floors, in a stage of up to 64 KB: floorSums[j]: what the floors of the stage's
    // bytes from floorsFrom + j on add (quarter bits), up to floorEnd, summed once for the walk when
    // first needed; the bytes ahead are weighed from the stage's first point on. (A larger stage is
    // summed span by span below.)
    const size_t floorsTo = std::max(stageStart, std::min(stageEnd, floorEnd));
    const size_t floorsFrom = std::min(pointOf(1), floorsTo);
    const bool sumOnce = floorsTo - floorsFrom <= 64 * 1024;
    const auto floorsAhead = [&](size_t from) {
        return from >= floorsTo ? 0.0 : double(floorSums[from - floorsFrom]) / 4;
    };
    for (const auto& [key, i] : order) {
        Walk& w = walks[i];
        // spanFloor[p]: the least the bytes of span p add, summed when first needed (-1 until then).
        spanFloor.assign(spans, -1);
        bool floorsSummed = false;
        // Without a bound yet (the first walk), nothing puts a walk out: it is stepped straight to the end.
        for (size_t k = 1; k < spans && !std::isinf(bound); ++k) {
            const double least = bitsOf(w, true) - (w.decoder == Decoder::TwoByte ? takenFrom[k] : 0);
            const double over = bound + (w.reading == keep ? kGiveUpBits : giveUp) + kBoundSlackBits;
            // The bytes ahead from where the walk stands (a few bytes past the point, inside the
            // characters it has read), span by span until they put it out of the running.
            double ahead = 0;
            if (w.floors && sumOnce && !std::isinf(over) && least <= over) {
                // In one- and two-byte units all of them at once: the floors are whole quarter bits, so
                // the sum is the same however it is cut, and a walk the bytes ahead put out of the
                // running is put out by all of them.
                if (!floorsSummed && w.pairFloors) {
                    floorSums.resize(floorsTo - floorsFrom + 1);
                    CharacterFloorSums(w, bytes, w.at, floorsFrom, floorsTo, floorSums.data());
                    floorsSummed = true;
                } else if (!floorsSummed) {
                    floorSums.resize(floorsTo - floorsFrom + 1);
                    const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data()) + floorsFrom;
                    uint32_t* sums = floorSums.data();
                    uint32_t sum = 0;
                    sums[floorsTo - floorsFrom] = 0;
                    for (size_t j = floorsTo - floorsFrom; j-- > 0;) sums[j] = sum += w.floors[data[j]];
                    floorsSummed = true;
                }
                ahead = floorsAhead(std::max(w.at, pointOf(k)));
            } else if (w.decoder != Decoder::Utf8 && !std::isinf(over) && least <= over) {
                ahead = floorOver(w, std::max(w.at, pointOf(k)), pointOf(k + 1));
                for (size_t p = k + 1; p < spans && least + ahead <= over; ++p) {
                    if (w.at > pointOf(p)) {
                        ahead += floorOver(w, w.at, pointOf(p + 1));
                        continue;
                    }
                    if (spanFloor[p] < 0) spanFloor[p] = floorOver(w, pointOf(p), pointOf(p + 1));
                    ahead += spanFloor[p];
                }
            }
            if (least + ahead > over) {
                w.alive = false;
                break;
            }
            stepTo(w, pointOf(k + 1));
        }
        if (!w.alive) continue;
        stepTo(w, stageEnd);  // a UTF-16 walk was not stepped to the first point for its order
        bound = std::min(bound, bitsOf(w));
    }
}

ReadingVerdict Judge(std::string_view bytes, bool stopEarly, Reading keep);

}  // namespace reading_judge

using reading_judge::kInfinite;

bool IsReadByProgram(Reading reading) {
    return reading <= Reading::Big5;
}

bool ReadingVerdict::SameText(Reading a, Reading b) const {
    if (a == Reading::Count || b == Reading::Count) return false;
    const ReadingScore &x = scores[size_t(a)], &y = scores[size_t(b)];
    const bool units = a == Reading::Utf16Le || a == Reading::Utf16Be, otherUnits = b == Reading::Utf16Le || b == Reading::Utf16Be;
    return units == otherUnits && x.characters == y.characters && x.textDigest == y.textDigest && x.defects == 0 &&
           y.defects == 0 && x.nonText == 0 && y.nonText == 0;
}

double ReadingVerdict::Lead(Reading a, Reading b) const {
    if (a == Reading::Count) return -kInfinite;
    if (b == Reading::Count) return kInfinite;
    const double x = scores[size_t(a)].bits, y = scores[size_t(b)].bits;
    if (std::isinf(y) && std::isinf(x)) return 0;
    return y - x;
}

ReadingVerdict JudgeReadings(std::string_view bytes, Reading keep) {
    return reading_judge::Judge(bytes, true, keep);
}

ReadingVerdict JudgeReadingsWalkingWhole(std::string_view bytes, Reading keep) {
    return reading_judge::Judge(bytes, false, keep);
}

namespace reading_judge {

// Letter case of the letters of the alphabets the one-byte code pages write (Latin, Greek, Cyrillic):
// 1 lowercase, 2 uppercase, 0 no such letter.
int LetterCase(char16_t c) {
    if (c < 0x80) return Between(c, u'a', u'z') ? 1 : Between(c, u'A', u'Z') ? 2 : 0;
    if (Between(c, 0xC0, 0xDE)) return c == 0xD7 ? 0 : 2;
    if (Between(c, 0xDF, 0xFF)) return c == 0xF7 ? 0 : 1;
    if (Between(c, 0x100, 0x17F)) {
        if (c == 0x138 || c == 0x149 || c == 0x17F) return 1;
        if (c == 0x178) return 2;
        const bool oddUpper = Between(c, 0x139, 0x148) || Between(c, 0x179, 0x17E);
        return ((c & 1) != 0) == oddUpper ? 2 : 1;
    }
    if (c == 0x386 || Between(c, 0x388, 0x38F) || Between(c, 0x391, 0x3AB)) return c == 0x38B || c == 0x38D || c == 0x3A2 ? 0 : 2;
    if (c == 0x390 || Between(c, 0x3AC, 0x3CE)) return 1;
    if (Between(c, 0x400, 0x42F)) return 2;
    if (Between(c, 0x430, 0x45F)) return 1;
    if (Between(c, 0x460, 0x4FF)) return (c & 1) == 0 ? 2 : 1;
    return 0;
}

// Signs no word holds inside it: currency signs, the broken bar, the section sign, guillemets, the
// degree sign, inverted marks, Greek's spacing dialytika with tonos. (Not the acute accent, the soft
// hyphen, the middle dot, the multiplication sign or the superscripts: apostrophes, Catalan and
// formulas put those between letters.)
bool IsSignNoWordHolds(char16_t c) {
    switch (c) {
        case 0xA1: case 0xA2: case 0xA3: case 0xA4: case 0xA5: case 0xA6: case 0xA7: case 0xAB:
        case 0xB0: case 0xBB: case 0xBF: case 0x385:
            return true;
        default:
            return false;
    }
}

// Thai vowels and marks written after the consonant they belong to.
bool IsThaiAfterConsonant(char16_t c) {
    return Between(c, 0xE30, 0xE3A) || c == 0xE45 || Between(c, 0xE47, 0xE4E);
}

// Greek capitals with the tonos. Words in capitals drop it: such a capital only begins a word, before
// lowercase ("Άλλο", "ΑΛΛΟ"), or stands alone (the disjunctive "Ή").
bool IsGreekCapitalWithTonos(char16_t c) {
    return c == 0x386 || Between(c, 0x388, 0x38A) || c == 0x38C || c == 0x38E || c == 0x38F;
}

// The scripts Han characters are written beside with nothing between, in words and names of their
// own: Han, kana, hangul and bopomofo.
bool IsCjkLetter(char16_t c) {
    return Between(c, 0x1100, 0x11FF) || Between(c, 0x3041, 0x30FF) || Between(c, 0x3105, 0x312F) ||
           Between(c, 0x3131, 0x318E) || Between(c, 0x31A0, 0x31BF) || Between(c, 0x31F0, 0x31FF) ||
           Between(c, 0x3400, 0x4DBF) || Between(c, 0x4E00, 0x9FFF) || Between(c, 0xA960, 0xA97F) ||
           Between(c, 0xAC00, 0xD7FF) || Between(c, 0xF900, 0xFAFF);
}

// Characters of the scripts that are neither Latin, Greek, Cyrillic nor CJK: from Hebrew to the Vedic
// signs (but hangul's jamo), Yi, Lisu, Vai, Bamum, and the Indic and Southeast Asian blocks after them.
// No word joins one of them to a Han character, kana or hangul: where a CJK text quotes such a script
// it sets the words apart (a space, brackets, a colon, a line of their own), as it does not the Latin
// of "T恤" or "A股". (Faces drawn with such letters, as "ಠ益ಠ", do join them; a text that holds one is
// read before the joints are looked for, as the tests show.)
bool IsScriptNotBesideCjk(char16_t c) {
    return (Between(c, 0x590, 0x1CFF) && !Between(c, 0x1100, 0x11FF)) || Between(c, 0xA000, 0xA63F) ||
           Between(c, 0xA6A0, 0xA6FF) || Between(c, 0xA800, 0xA95F) || Between(c, 0xA980, 0xABFF);
}

// Bopomofo letters. Zhuyin is written beside the Han characters it spells, alone, or for a word of
// chat after a Han character ("好ㄉ"); never joined to a Latin, Greek or Cyrillic letter, which spell
// their own words ("ASCII：" is Big5's "ASCIIㄩ").
bool IsBopomofo(char16_t c) {
    return Between(c, 0x3105, 0x312F) || Between(c, 0x31A0, 0x31BF);
}

// The script of a character of a script set apart beside Latin, Greek, Cyrillic and CJK (Hebrew,
// Arabic, the Indic and Southeast Asian scripts, Vai, ...); USCRIPT_COMMON for every other character
// (those scripts, punctuation, signs, digits, marks every script shares, unassigned code points).
UScriptCode ScriptSetApart(char16_t c) {
    if (c < 0x590 || Between(c, 0x1100, 0x11FF) || Between(c, 0x1D00, 0x2BFF) || Between(c, 0x2E80, 0x9FFF) ||
        Between(c, 0xAC00, 0xFFFF))
        return USCRIPT_COMMON;
    UErrorCode error = U_ZERO_ERROR;
    const UScriptCode script = uscript_getScript(c, &error);
    if (U_FAILURE(error)) return USCRIPT_COMMON;
    switch (script) {
        case USCRIPT_INHERITED: case USCRIPT_UNKNOWN: case USCRIPT_LATIN: case USCRIPT_GREEK: case USCRIPT_CYRILLIC:
        case USCRIPT_HAN: case USCRIPT_HIRAGANA: case USCRIPT_KATAKANA: case USCRIPT_HANGUL: case USCRIPT_BOPOMOFO:
            return USCRIPT_COMMON;
        default:
            return script;
    }
}

bool IsLetter(char16_t c) {
    return (U_GET_GC_MASK(c) & U_GC_L_MASK) != 0;
}

bool IsMark(char16_t c) {
    return (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0;
}

// Two letters of two scripts set apart (as Vai's "ꕶ" and Meetei Mayek's "ꯒ" in "ꕶꗋꯒꖧ", UTF-16BE's
// reading of Big5's 史瓦帝尼) with nothing between: a text of one such script quotes a word of another
// apart from its own words, as no alphabet of these is written inside a word of another. (Faces draw
// with such letters, as "ಠლ" in "ლ(ಠ益ಠლ)"; a text that holds one is read before the joints are looked
// for.)
bool LettersOfTwoScriptsSetApart(char16_t a, char16_t b) {
    const UScriptCode x = ScriptSetApart(a), y = ScriptSetApart(b);
    return x != USCRIPT_COMMON && y != USCRIPT_COMMON && x != y && IsLetter(a) && IsLetter(b);
}

// A mark of a script set apart (a Hebrew point, an Indic vowel sign) after a character that is of none
// of its script: such a mark is written on a letter of its script, or shown alone on a space, a no-break
// space or a dotted circle, or after a joiner inside an Indic cluster. (Thai's vowels have their own
// rule, IsThaiAfterConsonant.)
// At the text's start (before is 0) such a mark has no letter at all.
bool MarkWithoutItsScript(char16_t before, char16_t mark) {
    if (mark < 0x590 || Between(mark, 0xE00, 0xE7F) || !IsMark(mark)) return false;
    const UScriptCode script = ScriptSetApart(mark);
    if (script == USCRIPT_COMMON) return false;
    if (before == u' ' || before == 0xA0 || before == 0x25CC || before == 0x200C || before == 0x200D) return false;
    return before == 0 || ScriptSetApart(before) != script;
}

// The joints of characters in the text that real text never shows (ReadingScore::oddJoints).
size_t OddJoints(const Text& text) {
    size_t odd = 0;
    for (size_t i = 1; i < text.size(); ++i) {
        const char16_t a = text[i - 1], b = text[i];
        if (a < 0x80 && b < 0x80) continue;
        if (LetterCase(a) == 1 && LetterCase(b) == 2) ++odd;
        if (IsGreekCapitalWithTonos(b) && LetterCase(a) == 2 && Between(a, 0x386, 0x3AB)) ++odd;
        if ((IsCjkLetter(a) && IsScriptNotBesideCjk(b)) || (IsScriptNotBesideCjk(a) && IsCjkLetter(b))) ++odd;
        if (IsSignNoWordHolds(b) && LetterCase(a) != 0 && i + 1 < text.size() && LetterCase(text[i + 1]) != 0) ++odd;
        if (IsThaiAfterConsonant(b) && !Between(a, 0xE01, 0xE4E)) ++odd;
        if ((IsBopomofo(a) && LetterCase(b) != 0) || (LetterCase(a) != 0 && IsBopomofo(b))) ++odd;
        if (a >= 0x590 && b >= 0x590 && LettersOfTwoScriptsSetApart(a, b)) ++odd;
        if (MarkWithoutItsScript(a, b)) ++odd;
    }
    if (!text.empty() && (IsThaiAfterConsonant(text[0]) || MarkWithoutItsScript(0, text[0]))) ++odd;
    return odd;
}

// The odd joints of the reading's text at the bytes' start (a sample's worth); for a family of
// one-byte code pages, in the page that shows the fewest of `pages` (those still in the running with a
// clean text): the page that scored best may read as signs what another page reads as the letters
// they are (ISO-8859-2's "ź" is Windows-1250's "Ľ").
size_t OddJointsOf(std::string_view bytes, Reading reading, const std::array<const char*, kPagesPerReading>& pages) {
    const std::string_view sample = bytes.substr(0, std::min(bytes.size(), kEvidenceSampleBytes));
    const auto of = [&](const char* name) {
        Text text;
        DecodeCharset(sample, name, text);
        return OddJoints(text);
    };
    switch (reading) {
        case Reading::Utf8: return of("UTF-8");
        case Reading::Utf16Le: return of("UTF-16LE");
        case Reading::Utf16Be: return of("UTF-16BE");
        case Reading::Gbk: return of("gb18030");
        default: break;
    }
    size_t least = std::numeric_limits<size_t>::max();
    for (const char* page : pages)
        if (page && least > 0) least = std::min(least, of(page));
    return least == std::numeric_limits<size_t>::max() ? 0 : least;
}

ReadingVerdict Judge(std::string_view bytes, bool stopEarly, Reading keep) {
    ReadingVerdict v;
    if (bytes.empty()) return v;
    const size_t firstHigh = NextHighByte(bytes, 0, bytes.size());
    v.ascii = firstHigh == bytes.size();
    if (!v.ascii && Utf8FromStart(bytes) == Utf8Start::Sure &&
        std::memchr(bytes.data(), 0, std::min(bytes.size(), kEvidenceSampleBytes)) == nullptr) {
        v.best = Reading::Utf8;
        v.scores[size_t(Reading::Utf8)].bits = 0;
        return v;
    }
    // A text of few characters: EUC-JP's reading is scored as far as it stays within reach, for the
    // lead GBK or Big5 needs over it (below).
    const bool fewCharacters = !v.ascii && keep == Reading::Count && FewHighBytes(bytes, firstHigh);
    if (fewCharacters) keep = Reading::EucJp;

    // The walks: one per code page (a family's best counts), UTF-16 only within the first 64 KB.
    std::vector<Walk> walks;
    walks.reserve(kReadingCount + kCodePageCount);
    const uint8_t* const classOf = Tables().classOf;
    const size_t unitEnd = std::min(bytes.size(), kEvidenceSampleBytes);
    for (size_t r = 0; r < kReadingCount; ++r) {
        const ReadingInfo& info = kReadings[r];
        const Reading reading = Reading(r);
        const bool unicode = info.decoder == Decoder::Utf8 || info.decoder == Decoder::Utf16Le ||
                             info.decoder == Decoder::Utf16Be;
        // Without a byte of 0x80 or more every reading in one-byte units gives the same text: UTF-8
        // stands for them all.
        if (v.ascii && !unicode) continue;
        if (v.ascii && info.decoder == Decoder::Utf8) continue;
        if (unicode) {
            Walk w;
            w.reading = reading;
            w.decoder = info.decoder;
            // The languages of its text: by the classes of its first non-ASCII characters.
            std::array<size_t, kClassCount> classes{};
            size_t seen = 0;
            if (info.decoder == Decoder::Utf8) {
                for (size_t i = firstHigh; i < bytes.size() && seen < 64;) {
                    // A byte that starts no sequence, or one whose next byte does not go on with it (most
                    // bytes of text in another encoding), passed over without decoding.
                    const uint8_t b = uint8_t(bytes[i]);
                    if (b < 0xC2 || b > 0xF4 || i + 1 == bytes.size() || (uint8_t(bytes[i + 1]) & 0xC0) != 0x80) {
                        i = i + 1 < bytes.size() && uint8_t(bytes[i + 1]) >= 0x80 ? i + 1 : NextHighByte(bytes, i + 1, bytes.size());
                        continue;
                    }
                    char32_t cp;
                    const int length = Utf8Sequence(bytes, i, cp);
                    if (length > 0) {
                        ++classes[classOf[UnitForModels(cp)]];
                        ++seen;
                        i = NextHighByte(bytes, i + size_t(length), bytes.size());
                    } else {
                        i = NextHighByte(bytes, i + 1, bytes.size());
                    }
                }
            } else {
                const bool big = info.decoder == Decoder::Utf16Be;
                for (size_t i = 0; i + 1 < unitEnd && seen < 64; i += 2) {
                    const char16_t u = Utf16UnitAt(bytes, i, big);
                    if (u >= 0x80) {
                        ++classes[classOf[u]];
                        ++seen;
                    }
                }
            }
            PickLanguages(classes, w);
            w.ownAscii = info.decoder != Decoder::Utf8;
            if (!w.ownAscii) SkipAsciiStart(w, bytes, firstHigh);
            walks.push_back(w);
            continue;
        }
        for (const Walk& w : CodePageWalks())
            if (w.reading == reading) {
                walks.push_back(w);
                if (!v.ascii) SkipAsciiStart(walks.back(), bytes, firstHigh);
            }
    }

    // In stages that grow fourfold: after each, readings far behind are given up, and the judging
    // stops once one reading is left or the sample is large enough.
    constexpr size_t kEnoughHighBytes = 16 * 1024;
    const size_t start = v.ascii ? 0 : firstHigh;
    size_t stageEnd = std::min(bytes.size(), start + 256);
    double shared = 0;  // the shared ASCII sum up to the stage's end, within the first 64 KB
    AsciiPairCounts asciiPairs{};
    double sharedStay = 0;
    // Whether the bytes in one-byte units hold ASCII letters (an English skeleton): for a reading in
    // pairs of bytes one that no byte of 0x80 or more comes right before, as such a letter may be the
    // second byte of a pair ("台" is A5 78 in Big5).
    bool letters = false, freeLetters = false;
    const size_t sample = std::min(bytes.size(), kEvidenceSampleBytes);
    for (size_t i = 0; i < sample && !freeLetters; ++i) {
#if defined(__SSE2__)
        // Sixteen bytes without a letter passed over at once.
        if (i + 16 <= sample) {
            const __m128i v = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i)), _mm_set1_epi8(0x20));
            const __m128i letter = _mm_cmplt_epi8(_mm_add_epi8(v, _mm_set1_epi8(char(0x80 - 'a'))), _mm_set1_epi8(char(26 - 0x80)));
            const unsigned found = unsigned(_mm_movemask_epi8(letter));
            if (!found) {
                i += 15;
                continue;
            }
            i += size_t(__builtin_ctz(found));
        }
#endif
        if ((uint8_t(bytes[i]) | 0x20) < 'a' || (uint8_t(bytes[i]) | 0x20) > 'z') continue;
        letters = true;
        freeLetters = i == 0 || uint8_t(bytes[i - 1]) < 0x80;
    }
    const auto lettersOf = [&](const Walk& w) { return w.decoder == Decoder::TwoByte ? freeLetters : letters; };
    size_t sharedTo = 0;
    // Bytes without any of 0x80 or more: the one text of every reading in one-byte units, in English.
    const auto asciiReadingBits = [&] { return shared + sharedStay; };
    // The shared ASCII sum and its English skeleton up to `end` (within the first 64 KB).
    const auto shareTo = [&](size_t end) {
        if (end <= sharedTo) return;
        shared += SharedAsciiBits(bytes, sharedTo, end, asciiPairs);
        // Staying in ASCII, in English: the skeleton every reading in one-byte units shares.
        const LanguageModel& english = Model(kEnglish);
        sharedStay = 0;
        for (size_t a = 0; a < kAsciiClasses; ++a)
            for (size_t b = 0; b < kAsciiClasses; ++b) sharedStay += double(asciiPairs[a][b]) * english.Stay(uint8_t(a)) / 4;
        sharedTo = end;
    };
    // UTF-16 walks count their own ASCII; the others share the sum.
    const auto bitsOf = [&](const Walk& w, bool bound = false) {
        const bool units = IsUnitWalk(w);
        return w.Bits(units ? 0 : shared + sharedStay, kReadings[size_t(w.reading)].prior, lettersOf(w), bound) +
               (units ? 0 : (w.otherPage ? kOtherCodePageBits : 0));
    };
    const auto oneByteAlive = [&] {
        return std::any_of(walks.begin(), walks.end(), [](const Walk& w) { return w.alive && !IsUnitWalk(w); });
    };
    const auto unitsAlive = [&] {
        return std::any_of(walks.begin(), walks.end(), [](const Walk& w) { return w.alive && IsUnitWalk(w); });
    };
    // Before the first byte of 0x80 or more every reading in one-byte units reads the same ASCII (at
    // the shared sum and its own prior): the UTF-16 readings are weighed against that text and each
    // other first, in stages of their own from the start (256 bytes, growing fourfold, up to that
    // byte), and any reading kGiveUpBits behind the likeliest there is given up. A text whose first
    // 64 KB are ASCII then reads its UTF-16 readings no further than they stay in the running, and a
    // UTF-16 text without a mark sums no ASCII for readings its NUL bytes have put out.
    if (!v.ascii) {
        const size_t prefixEnd = std::min(firstHigh, unitEnd);
        for (size_t end = 256;; end *= 4) {
            const size_t to = std::min(end, prefixEnd);
            if (oneByteAlive() && unitsAlive()) shareTo(to);
            double best = kInfinite;
            bool units = false;
            for (Walk& w : walks) {
                if (!w.alive) continue;
                if (IsUnitWalk(w)) {
                    StepUnits(w, bytes, to, unitEnd == bytes.size());
                    units = true;
                }
                best = std::min(best, bitsOf(w));
            }
            if (!units) break;
            for (Walk& w : walks)
                if (w.alive && bitsOf(w) > best + kGiveUpBits) w.alive = false;
            if (to == prefixEnd) break;
        }
    }
    size_t stageStart = start;
    std::vector<std::pair<double, size_t>> order;
    std::vector<double> takenFrom, spanFloor;
    std::vector<uint32_t> floorSums;
    for (;;) {
        // The last stage: the bytes end, or enough high bytes have been seen to decide.
        const size_t span = stageEnd - start;
        const bool last = stageEnd >= bytes.size() || (span >= kEnoughHighBytes * 4 && HighBytes(bytes, start, stageEnd) >= kEnoughHighBytes);
        // At the end a reading further behind than the margin can neither be taken nor rival the one
        // taken, and no message names it: it is out as soon as it falls that far behind, its score
        // unknown, but the reading asked to be kept (the chosen encoding whose text is compared).
        const double giveUp = last ? kReadingMarginBits : kGiveUpBits;
        // The shared sum is the same in every reading in one-byte units: it only matters beside the
        // UTF-16 readings, while one of each is in the running (or beside the ASCII text itself).
        if (v.ascii || (oneByteAlive() && unitsAlive())) shareTo(std::min(stageEnd, unitEnd));
        StepStage(walks, bytes, stageStart, stageEnd, unitEnd, v.ascii ? asciiReadingBits() : kInfinite, giveUp, keep,
                  stopEarly, bitsOf, order, takenFrom, spanFloor, floorSums);
        double best = kInfinite;
        for (const Walk& w : walks)
            if (w.alive) best = std::min(best, bitsOf(w));
        if (v.ascii) best = std::min(best, asciiReadingBits());
        size_t alive = 0;
        for (Walk& w : walks) {
            if (!w.alive) continue;
            if (bitsOf(w) > best + (w.reading == keep ? kGiveUpBits : giveUp))
                w.alive = false;
            else
                ++alive;
        }
        if (last || alive <= (v.ascii ? 0 : 1)) break;
        stageStart = stageEnd;
        stageEnd = std::min(bytes.size(), start + span * 4);
    }

    // Each reading's score: its best code page's, among those still in the running. The pages of a
    // family still in the running whose text is clean so far: where the best one shows odd joints,
    // another may read the bytes as ordinary text.
    std::array<std::array<const char*, kPagesPerReading>, kReadingCount> cleanPages{};
    for (const Walk& w : walks) {
        if (!w.alive) continue;
        const bool units = w.decoder == Decoder::Utf16Le || w.decoder == Decoder::Utf16Be;
        const double bits = w.Bits(units ? 0 : shared + sharedStay, kReadings[size_t(w.reading)].prior, lettersOf(w)) +
                            (w.otherPage ? kOtherCodePageBits : 0);
        if (w.codePage && w.score.Clean())
            for (const char*& page : cleanPages[size_t(w.reading)])
                if (!page) {
                    page = w.codePage;
                    break;
                }
        ReadingScore& s = v.scores[size_t(w.reading)];
        if (bits < s.bits) {
            s = w.score;
            s.bits = bits;
            s.codePage = w.codePage;
            s.letters = 0;
            for (size_t k = 1; k < w.modelCount; ++k) s.letters += w.letters[k];
        }
    }
    if (v.ascii) {
        // The one text of every one-byte reading, beside the UTF-16 readings.
        v.scores[size_t(Reading::Utf8)].bits = asciiReadingBits();
    }
    for (size_t r = 0; r < kReadingCount; ++r)
        if (!std::isinf(v.scores[r].bits) && (v.best == Reading::Count || v.scores[r].bits < v.scores[size_t(v.best)].bits))
            v.best = Reading(r);
    // Where readings that give other texts are about as likely, the joints no text shows are looked for
    // in them: a reading that shows one is no ordinary text. It rivals none, and an ordinary reading
    // about as likely goes before it. Where none is ordinary text, the joints tell nothing apart.
    if (v.best != Reading::Count) {
        bool close = false;
        for (size_t r = 0; r < kReadingCount; ++r)
            if (Reading(r) != v.best && !std::isinf(v.scores[r].bits) && v.Lead(v.best, Reading(r)) < kReadingMarginBits &&
                !v.SameText(v.best, Reading(r)))
                close = true;
        for (size_t r = 0; close && r < kReadingCount; ++r) {
            ReadingScore& s = v.scores[r];
            if (!std::isinf(s.bits) && v.Lead(v.best, Reading(r)) < kReadingMarginBits && s.characters > 0)
                s.oddJoints = OddJointsOf(bytes, Reading(r), cleanPages[r]);
        }
        const ReadingScore& top = v.scores[size_t(v.best)];
        if (top.oddJoints > 0 && top.defects == 0 && top.nonText == 0 && top.privateUse == 0 && top.controls == 0) {
            Reading ordinary = Reading::Count;
            for (size_t r = 0; r < kReadingCount; ++r)
                if (v.scores[r].Clean() && v.Lead(v.best, Reading(r)) < kReadingMarginBits &&
                    (ordinary == Reading::Count || v.scores[r].bits < v.scores[size_t(ordinary)].bits))
                    ordinary = Reading(r);
            if (ordinary != Reading::Count) {
                v.best = ordinary;
            } else {
                for (ReadingScore& s : v.scores) s.oddJoints = 0;
            }
        }
    }
    // EUC-JP and GBK (and Big5's common hanzi) share their pairs of bytes, so a few Japanese characters
    // nearly always read as a few ordinary hanzi and a few hanzi as ordinary Japanese, and for a few
    // characters the models' lead says little. Where EUC-JP reads a text of few characters as ordinary
    // Japanese too (other characters than GBK's or Big5's, with kanji or kana among them: signs alone
    // are no Japanese text), GBK or Big5 needs a larger lead over it: short of it the text is left
    // alone, with both readings named.
    bool japaneseRivals = false;
    if (fewCharacters) {
        ReadingScore& japanese = v.scores[size_t(Reading::EucJp)];
        const double lead = v.Lead(v.best, Reading::EucJp);
        if ((v.best == Reading::Gbk || v.best == Reading::Big5) && !std::isinf(japanese.bits) &&
            lead >= kReadingMarginBits && lead < kFewCharactersJapaneseMarginBits && !v.SameText(v.best, Reading::EucJp)) {
            Text text;
            DecodeCharset(bytes.substr(0, std::min(bytes.size(), kEvidenceSampleBytes)),
                          kCodePageNames[kReadings[size_t(Reading::EucJp)].codePages[0]], text);
            japanese.oddJoints = OddJoints(text);
            const uint8_t* const classOf = Tables().classOf;
            japaneseRivals = japanese.Clean() && std::any_of(text.begin(), text.end(), [&](char16_t c) {
                                 return classOf[c] == kKana || classOf[c] == kHan;
                             });
        }
        // Otherwise a reading kept beyond the margin is out, as any other.
        if (!japaneseRivals && lead >= kReadingMarginBits) japanese = ReadingScore{};
    }
    for (size_t r = 0; r < kReadingCount; ++r)
        if (!std::isinf(v.scores[r].bits) && Reading(r) != v.best && !v.SameText(v.best, Reading(r)) &&
            v.scores[r].Clean() && (v.second == Reading::Count || v.scores[r].bits < v.scores[size_t(v.second)].bits))
            v.second = Reading(r);
    if (japaneseRivals && v.Decided()) {
        v.second = Reading::EucJp;
        v.margin = kFewCharactersJapaneseMarginBits;
    }
    if (v.best == Reading::Count) v.best = Reading::Utf8;
    return v;
}

}  // namespace reading_judge

size_t CountOddJoints(const Text& text) {
    return reading_judge::OddJoints(text);
}

Text ReadingEncodingName(const ReadingVerdict& verdict, Reading reading) {
    const ReadingScore& s = verdict.scores[size_t(reading)];
    switch (reading) {
        case Reading::Utf8:
            return u"UTF-8";
        case Reading::Utf16Le:
            return u"UTF-16";
        case Reading::Utf16Be:
            return u"UTF-16BE";
        case Reading::Gbk:
            return s.gb18030 ? u"GB18030" : u"GBK";
        case Reading::Big5:
            return u"BIG5";
        case Reading::EucJp:
            return u"EUC-JP";
        case Reading::ShiftJis:
            return u"SHIFT_JIS";
        case Reading::EucKr:
            return u"EUC-KR";
        default:
            break;
    }
    const int8_t first = reading_judge::kReadings[size_t(reading)].codePages[0];
    const char* page = s.codePage ? s.codePage : first >= 0 ? reading_judge::kCodePageNames[first] : nullptr;
    if (page && std::strcmp(page, "ibm-866") == 0) return u"CP866";
    Text name;
    for (const char* p = page; p && *p; ++p) name += char16_t(AsciiUpper(char16_t(*p)));
    return name;
}

Text DescribeReading(const ReadingVerdict& verdict, Reading reading) {
    const Text name = ReadingEncodingName(verdict, reading);
    const ReadingScore& s = verdict.scores[size_t(reading)];
    // A reading that holds none of its language's letters is named by its code page alone: a text of
    // signs in KOI8-R is no Cyrillic text.
    if (!IsReadByProgram(reading) && reading != Reading::Count && s.characters > 0 && s.letters == 0) {
        const bool oneByte = reading_judge::kReadings[size_t(reading)].decoder == reading_judge::Decoder::OneByte;
        return oneByte ? u"单字节编码 " + name : name + u" 编码";
    }
    switch (reading) {
        case Reading::Utf8:
            return u"UTF-8";
        case Reading::Utf16Le:
            return u"UTF-16LE（无 BOM）";
        case Reading::Utf16Be:
            return u"UTF-16BE（无 BOM）";
        case Reading::Gbk:
            return u"简体中文（" + name + u"）";
        case Reading::Big5:
            return u"繁体中文（Big5）";
        case Reading::EucJp:
            return u"日文（EUC-JP）";
        case Reading::ShiftJis:
            return u"日文（Shift-JIS）";
        case Reading::EucKr:
            return u"韩文（EUC-KR）";
        case Reading::Western:
            return u"西文（" + name + u"）";
        case Reading::Central:
            return u"中欧文字（" + name + u"）";
        case Reading::Cyrillic:
            return u"西里尔文字（" + name + u"）";
        case Reading::Greek:
            return u"希腊文（" + name + u"）";
        case Reading::Hebrew:
            return u"希伯来文（" + name + u"）";
        case Reading::Arabic:
            return u"阿拉伯文（" + name + u"）";
        case Reading::Thai:
            return u"泰文（" + name + u"）";
        case Reading::Vietnamese:
            return u"越南文（" + name + u"）";
        case Reading::Count:
            break;
    }
    return {};
}
