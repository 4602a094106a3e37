#include "text/Segmentation.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include "base/core/CpuFeatures.h"
#if ZT_HAVE_CPU_FEATURES
#include <tmmintrin.h>
#endif

#include "base/core/Files.h"
#include "base/core/PathHelpers.h"
#include "base/core/Resources.h"
#include "base/core/Sync.h"
#include "text/HtmlText.h"
#include "text/SegmentationTables.h"
#include "text/TextHelpers.h"
#include "text/TextItems.h"

bool rg_VarnixFenCiLei::Equals(const ObjectBase& other) const {
    return other.GetClassInfo().SameAs(GetClassInfo()) && other.IsNull() == IsNull() && other.tag == tag;
}

namespace {

using segmentation::kMaxWordUnits;
using segmentation::kMinWordUnits;
using segmentation::PrefixTableView;
using segmentation::TripleKey;

// The built-in list's tables, or those made from the user's list (and owning them).
struct Dictionary {
    std::unique_ptr<const segmentation::OwnedTables> owned;
    segmentation::Tables tables = segmentation::kBuiltInTables;
};

// Shared by every thread: loaded under the lock, then only read through a snapshot.
Mutex& DictionaryLock() {
    static Mutex lock;
    return lock;
}
std::shared_ptr<const Dictionary>& DictionarySlot() {
    static std::shared_ptr<const Dictionary> slot;
    return slot;
}

// The folder above the program folder first, then the program folder; empty when neither holds the file.
Text FindDictionaryFile() {
    const Text folder = RemoveTrailingBackslash(ProgramFolder());
    const Text above = GetFolderPart(folder);
    for (const Text& candidate : {EnsureTrailingBackslash(above) + kSegmentationDictionaryName,
                                  EnsureTrailingBackslash(folder) + kSegmentationDictionaryName}) {
        if (FileExists(candidate) || FolderExists(candidate)) return candidate;
    }
    return {};
}

std::shared_ptr<const Dictionary> BuildDictionary() {
    auto dictionary = std::make_shared<Dictionary>();
    const Text file = FindDictionaryFile();
    if (file.empty()) return dictionary;  // the built-in list's tables, made when the program was built
    ByteBuffer bytes;
    if (!ReadWholeFile(file, bytes)) bytes.clear();  // an unreadable file gives no bytes
    dictionary->owned = std::make_unique<const segmentation::OwnedTables>(bytes);
    dictionary->tables = dictionary->owned->View();
    return dictionary;
}

// The current dictionary, loaded when it is empty.
std::shared_ptr<const Dictionary> CurrentDictionary() {
    std::lock_guard lock(DictionaryLock());
    auto& slot = DictionarySlot();
    if (!slot || slot->tables.hashes.size == 0) LoadSegmentationDictionary();
    return slot;
}

// White space of the regular expression "[\s　]+": tab, line feed, vertical tab, form feed, carriage
// return, space and U+3000.
inline bool IsSegmentBreak(char16_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x3000;
}

#if ZT_HAVE_CPU_FEATURES
// For each set of the eight 16-bit lanes kept (bit j: lane j), the byte shuffle that moves them
// together to the front, and how many they are.
struct LaneCompaction {
    alignas(16) uint8_t shuffle[256][16];
    uint8_t count[256];
};
constexpr LaneCompaction kLaneCompaction = [] {
    LaneCompaction t{};
    for (int kept = 0; kept < 256; ++kept) {
        int n = 0;
        for (int lane = 0; lane < 8; ++lane) {
            if (!(kept >> lane & 1)) continue;
            t.shuffle[kept][2 * n] = uint8_t(2 * lane);
            t.shuffle[kept][2 * n + 1] = uint8_t(2 * lane + 1);
            ++n;
        }
        for (int k = 2 * n; k < 16; ++k) t.shuffle[kept][k] = 0x80;  // zero
        t.count[kept] = uint8_t(n);
    }
    return t;
}();

// ReplaceWhiteRunsByComma over units[0..n) (n a multiple of 8), eight units a step whatever breaks
// they hold: the breaks become commas and those right after another break drop out, the rest moved
// together by one shuffle. Returns the write position; previous tells whether the last unit was a
// break.
__attribute__((target("ssse3"))) size_t CommaRunsSsse3(char16_t* units, size_t n, bool& previous) {
    const __m128i nine = _mm_set1_epi16(0x09), four = _mm_set1_epi16(4), zero = _mm_setzero_si128();
    const __m128i space = _mm_set1_epi16(0x20), ideographicSpace = _mm_set1_epi16(0x3000);
    const __m128i comma = _mm_set1_epi16(u',');
    __m128i carried = _mm_cvtsi32_si128(previous ? 0xFFFF : 0);
    size_t w = 0;
    for (size_t r = 0; r < n; r += 8) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + r));
        // Tab to carriage return: c - 9 is at most 4 (unsigned).
        const __m128i control = _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(c, nine), four), zero);
        const __m128i breaks = _mm_or_si128(
            control, _mm_or_si128(_mm_cmpeq_epi16(c, space), _mm_cmpeq_epi16(c, ideographicSpace)));
        const __m128i dropped = _mm_and_si128(breaks, _mm_or_si128(_mm_slli_si128(breaks, 2), carried));
        carried = _mm_srli_si128(breaks, 14);
        const unsigned kept = ~unsigned(_mm_movemask_epi8(_mm_packs_epi16(dropped, zero))) & 0xFF;
        const __m128i written = _mm_or_si128(_mm_and_si128(breaks, comma), _mm_andnot_si128(breaks, c));
        // The write position is never past the read one: the eight read already are written over.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(units + w),
                         _mm_shuffle_epi8(written, _mm_load_si128(reinterpret_cast<const __m128i*>(
                                                       kLaneCompaction.shuffle[kept]))));
        w += kLaneCompaction.count[kept];
    }
    previous = _mm_cvtsi128_si32(carried) != 0;
    return w;
}
#endif

void ReplaceWhiteRunsByComma(Text& text) {
    // A break is written as a comma, and the write position stays put on every break after the
    // first of a run.
    char16_t* const units = text.data();
    const size_t n = text.size();
    size_t w = 0, r = 0;
    bool previous = false;
#if ZT_HAVE_CPU_FEATURES
    if (CpuHasSsse3()) {
        r = n & ~size_t(7);
        w = CommaRunsSsse3(units, r, previous);
    }
#endif
    for (; r < n; ++r) {
        const char16_t c = units[r];
        const bool isBreak = IsSegmentBreak(c);
        units[w] = isBreak ? u',' : c;
        w += !(isBreak && previous);
        previous = isBreak;
    }
    text.resize(w);
}

// HashBytes64 of the UTF-16LE bytes of units[0..m), built up one unit at a time: H takes two bytes per
// unit; the 31-bit word hash is n * 5^(words + rest) + the word polynomial * 5^rest + the leftover
// bytes, where a 4-byte little-endian word is two code units.
constexpr std::array<uint32_t, kMaxWordUnits + 3> kPowersOf5 = [] {
    std::array<uint32_t, kMaxWordUnits + 3> powers{};
    uint32_t p = 1;
    for (auto& v : powers) {
        v = p;
        p *= 5;
    }
    return powers;
}();

struct WordMatch {
    int32_t length = 0;  // in code units; 0: none
    uint64_t hash = 0;
};

// The hashes of the windows units[0..m) whose length m is a bit of lengths (bits 2 to 15), into
// hashes[m]. Only the windows up to the longest such length are hashed.
void WindowHashes(const char16_t* units, uint32_t lengths, uint64_t* hashes) {
    const int32_t longest = std::bit_width(lengths) - 1;
    uint64_t h = 0;
    uint32_t words = 0;  // polynomial over complete 4-byte words
    for (int32_t m = 1; m <= longest; ++m) {
        const uint32_t u = units[m - 1];
        const uint64_t k = uint64_t(2 * m - 1);
        h = h * 31 + (u & 0xFF) * k;
        h = h * 31 + (u >> 8) * (k + 1);
        if (m % 2 == 0) words = words * 5 + (uint32_t(units[m - 2]) | u << 16);
        if (!(lengths >> m & 1)) continue;
        const uint32_t n = uint32_t(2 * m);
        uint32_t x;
        if (m % 2 == 0) {
            x = n * kPowersOf5[size_t(m / 2)] + words;
        } else {
            x = n * kPowersOf5[size_t(m / 2 + 2)] + words * 25 + (u & 0xFF) * 5 + (u >> 8);
        }
        hashes[m] = uint64_t(n) * h + uint64_t(x & 0x7FFFFFFFu);
    }
}

// The longest window of a length in lengths whose hash (of WindowHashes) is in the set. Only the
// windows that pass the filter are looked up. A match of two units comes without a hash (hashes[2]
// is not read).
WordMatch LongestMatch(uint32_t lengths, const uint64_t* hashes, const segmentation::Tables& dictionary) {
    // Two units are the whole prefix: their length bit is set by a word equal to the window alone,
    // so its hash is in the set.
    uint32_t passing = lengths & (1u << kMinWordUnits);
    for (uint32_t rest = lengths & ~(1u << kMinWordUnits); rest; rest &= rest - 1) {
        const int32_t m = std::countr_zero(rest);
        passing |= dictionary.words.MayHold(hashes[m]) << m;
    }
    for (uint32_t rest = passing; rest; rest &= ~(1u << (std::bit_width(rest) - 1))) {
        const int32_t m = std::bit_width(rest) - 1;
        if (m == kMinWordUnits) return {m, 0};
        if (dictionary.hashes.Contains(hashes[m])) return {m, hashes[m]};
    }
    return {};
}

// The positions k of units[0..count) (count at most 64) whose pair units[k], units[k + 1] may start a
// word by the prefix filter, as bits. units[count] is read too. Each answer goes to a byte and the
// bytes to bits sixteen at a time: a variable shift per position costs more than the look-up.
uint64_t MayStart(const char16_t* units, int32_t count, const PrefixTableView& prefixes) {
    alignas(16) uint8_t flags[64];
    for (int32_t k = 0; k < count; ++k) flags[k] = uint8_t(prefixes.MayStart(PrefixTableView::KeyAt(units + k)));
    for (int32_t k = count; k < 64; ++k) flags[k] = 0;
    uint64_t mask = 0;
#if defined(__SSE2__)
    for (int32_t k = 0; k < 64; k += 16) {
        // Each byte's low bit to its top bit (a 16-bit shift keeps the low byte's bits out of the top
        // bit of the high byte), then the top bits as a mask.
        const __m128i f = _mm_slli_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(flags + k)), 7);
        mask |= uint64_t(uint16_t(_mm_movemask_epi8(f))) << k;
    }
#else
    for (int32_t k = 0; k < 64; ++k) mask |= uint64_t(flags[k] & 1) << k;
#endif
    return mask;
}

// A word found in the text: code units [start, start + length) of the cleaned text.
struct Hit {
    int32_t start;
    int32_t length;
    uint64_t hash;  // the word's hash; of a two-unit word, its two units
};

// The longest match at every code unit, the scan moving on by one unit, so that matches overlap; of
// overlapping matches the longer stays (of equal ones both), as ResolveMatchRanges does in mode 1
// with touching ranges apart. The matches come in order of start, so only the last one kept can
// still lose to a later one: each hit goes to found(hit) once no later match can drop it.
template <class Found>
void FindWords(TextView text, const segmentation::Tables& dictionary, Found&& found) {
    const int32_t length = int32_t(text.size());
    const char16_t* units = text.data();
    Hit last{0, 0, 0};  // the last hit kept; length 0: none yet
    const PrefixTableView& prefixes = dictionary.prefixes;
    // A stretch of positions at a time: the filter picks the positions whose pair may start a word
    // without a branch per position, and their table entries are fetched a stretch ahead, while the
    // stretch before is looked at, so that they have come when they are read.
    constexpr int32_t kStretch = 64;
    const int32_t positions = length - kMinWordUnits + 1;  // the positions where two units start
    const auto candidatesFrom = [&](int32_t first) {
        const uint64_t candidates = MayStart(units + first, std::min(positions - first, kStretch), prefixes);
        for (uint64_t left = candidates; left; left &= left - 1)
            prefixes.Prefetch(PrefixTableView::KeyAt(units + first + std::countr_zero(left)));
        return candidates;
    };
    uint64_t ahead = positions > 0 ? candidatesFrom(0) : 0;
    for (int32_t first = 0; first < positions; first += kStretch) {
        const uint64_t candidates = ahead;
        if (first + kStretch < positions) ahead = candidatesFrom(first + kStretch);
        for (uint64_t left = candidates; left; left &= left - 1) {
            const int32_t u = first + std::countr_zero(left);
            uint32_t lengths = prefixes.Lengths(PrefixTableView::KeyAt(units + u));
            lengths &= (2u << std::min(kMaxWordUnits, length - u)) - 1;
            // Longer words only where the third unit may continue one (without a branch).
            if (lengths >> (kMinWordUnits + 1))
                lengths &= (0u - dictionary.triples.MayHold(TripleKey(units[u], units[u + 1], units[u + 2]))) |
                           (1u << kMinWordUnits);
            if (!lengths) continue;
            int32_t matched = kMinWordUnits;
            uint64_t hash = PrefixTableView::KeyAt(units + u);
            if (lengths != 1u << kMinWordUnits) {
                // The two units' own window needs no hash: the pair alone tells that word.
                uint64_t hashes[kMaxWordUnits + 1];
                WindowHashes(units + u, lengths & ~(1u << kMinWordUnits), hashes);
                const WordMatch match = LongestMatch(lengths, hashes, dictionary);
                if (!match.length) continue;
                matched = match.length;
                if (matched != kMinWordUnits) hash = match.hash;
            }
            const Hit hit{u, matched, hash};
            if (last.length == 0) {
                last = hit;
            } else if (u >= last.start + last.length) {
                found(last);  // no overlap
                last = hit;
            } else if (u + hit.length <= last.start + last.length || hit.length < last.length) {
                continue;  // inside the last hit, or shorter than it
            } else if (hit.length > last.length) {
                last = hit;  // the longer one wins
            } else {
                found(last);  // equally long: both stay
                last = hit;
            }
        }
    }
    if (last.length) found(last);
}

struct Ranked {
    TextView word;
    int64_t score;
};

// Descending score; of equal scores the greater text (in code-unit order) first. Writes the first
// count (0 or less: all) into result.
void WriteRanked(std::vector<Ranked>& ranked, Text& result, int32_t count, const Text& separator) {
    const auto before = [](const Ranked& a, const Ranked& b) {
        return a.score != b.score ? a.score > b.score : a.word > b.word;
    };
    // Only the first count are written: the rest need no order among themselves.
    if (count > 0 && size_t(count) < ranked.size())
        std::partial_sort(ranked.begin(), ranked.begin() + count, ranked.end(), before);
    else
        std::sort(ranked.begin(), ranked.end(), before);
    result.clear();
    int32_t written = 0;
    for (const Ranked& r : ranked) {
        if (count > 0 && written >= count) break;
        if (!result.empty()) result += separator;
        result += r.word;
        ++written;
    }
}

// The distinct words of the hits with their number of occurrences, scored by length plus that number.
// The word's hash places it; its text decides equality. The slots live on with the thread and serve
// its next text (one counter at a time per thread): the table of an article is then already in the
// caches, not fresh memory grown step by step.
class WordCounter {
  public:
    explicit WordCounter(TextView text) : text_(text), slots_(Storage()) {
        // Sized for the text at once, a slot per four to eight units (an article's distinct words
        // are fewer), so that it seldom grows; it stays at most half full.
        size_t size = kFewestSlots;
        while (size < kMostSlotsAtOnce && size * 8 < text.size()) size *= 2;
        slots_.assign(size, Slot{});
    }
    // What a very large text grew the table to does not stay with the thread.
    ~WordCounter() {
        if (slots_.capacity() > kMostSlotsAtOnce) std::vector<Slot>().swap(slots_);
    }
    WordCounter(const WordCounter&) = delete;
    WordCounter& operator=(const WordCounter&) = delete;
    [[gnu::always_inline]] void Add(const Hit& hit) {
        if ((used_ + 1) * 2 > slots_.size()) Grow();
        const uint32_t mixed = Mix(hit.hash);
        const uint32_t head = Head(hit.start);
        Slot& slot = slots_[Find(mixed, head, hit.start, hit.length)];
        if (slot.count++ == 0) {
            slot.mixed = mixed;
            slot.head = head;
            slot.start = hit.start;
            slot.length = hit.length;
            ++used_;
        }
    }
    std::vector<Ranked> Ranking() const {
        std::vector<Ranked> ranked;
        ranked.reserve(used_);
        for (const Slot& slot : slots_)
            if (slot.count) ranked.push_back({Word(slot), int64_t(slot.length) + slot.count});
        return ranked;
    }

  private:
    static constexpr size_t kFewestSlots = 256;
    static constexpr size_t kMostSlotsAtOnce = size_t(1) << 14;
    struct Slot {
        uint32_t mixed = 0;  // of the word's hash: places it, and rules out most other words at once
        uint32_t head = 0;   // the word's first two units: most words are two units long, and are
                             // told apart here without a look back into the text
        int32_t start = 0;
        int32_t length = 0;
        int32_t count = 0;  // 0: an empty slot
    };
    // Every word is two units or more.
    uint32_t Head(int32_t start) const {
        return uint32_t(text_[size_t(start)]) | uint32_t(text_[size_t(start) + 1]) << 16;
    }
    static std::vector<Slot>& Storage() {
        thread_local std::vector<Slot> slots;
        return slots;
    }
    TextView Word(const Slot& slot) const { return text_.substr(size_t(slot.start), size_t(slot.length)); }
    static uint32_t Mix(uint64_t v) {
        v ^= v >> 29;
        v *= 0xBF58476D1CE4E5B9ull;
        return uint32_t(v ^ (v >> 32));
    }
    // The slot of the word at start, or the empty slot where it goes.
    size_t Find(uint32_t mixed, uint32_t head, int32_t start, int32_t length) const {
        const size_t mask = slots_.size() - 1;
        const char16_t* word = text_.data() + start;
        for (size_t i = mixed & mask;; i = (i + 1) & mask) {
            const Slot& slot = slots_[i];
            if (!slot.count || (slot.mixed == mixed && slot.head == head && slot.length == length &&
                                SameUnits(text_.data() + slot.start + 2, word + 2, length - 2)))
                return i;
        }
    }
    // Words are at most 15 units: compared in a loop rather than by a call.
    static bool SameUnits(const char16_t* a, const char16_t* b, int32_t n) {
        for (int32_t k = 0; k < n; ++k)
            if (a[k] != b[k]) return false;
        return true;
    }
    void Grow() {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        for (const Slot& slot : old)
            if (slot.count) slots_[Find(slot.mixed, slot.head, slot.start, slot.length)] = slot;
    }

    TextView text_;
    std::vector<Slot>& slots_;
    size_t used_ = 0;
};

// What FindWords does with each word: counts it, and lists it when the caller asked for the list.
struct CountWords {
    WordCounter& counter;
    TextArray* words;
    TextView text;
    // Inlined at each of the places FindWords hands a word over, and the count in it: as a call,
    // this costs about as much as the count.
    [[gnu::always_inline]] void operator()(const Hit& hit) const {
        counter.Add(hit);
        if (words) [[unlikely]]
            List(hit);
    }
    [[gnu::noinline]] void List(const Hit& hit) const {
        words->push_back(Text(text.substr(size_t(hit.start), size_t(hit.length))));
    }
};

}  // namespace

void LoadSegmentationDictionary() {
    std::lock_guard lock(DictionaryLock());
    DictionarySlot() = BuildDictionary();
}

bool IsBuiltInWord(TextView word) {
    if (word.size() < size_t(kMinWordUnits)) return false;
    static_assert(std::endian::native == std::endian::little, "the word list is UTF-16LE");
    const uint64_t hash =
        uint64_t(HashBytes64({reinterpret_cast<const char*>(word.data()), word.size() * sizeof(char16_t)}));
    // The hash 0 is the empty word's too, which the list may hold: only a word of that hash counts.
    const segmentation::Tables& builtIn = segmentation::kBuiltInTables;
    return hash == 0 ? builtIn.aWordHashesToZero : builtIn.hashes.Contains(hash);
}

void ResetSegmentationDictionaryForTests() {
    std::lock_guard lock(DictionaryLock());
    DictionarySlot().reset();
}

int64_t SegmentationDictionarySize() {
    std::lock_guard lock(DictionaryLock());
    return DictionarySlot() ? int64_t(DictionarySlot()->tables.hashes.size) : 0;
}

void ExtractTopWords(const Text& text, Text& result, int32_t count, const Text& separator, TextArray* words) {
    const std::shared_ptr<const Dictionary> dictionary = CurrentDictionary();
    // In the thread's reused buffer: a batch's articles then never need fresh memory for it.
    ScratchText scratch;
    Text& clean = scratch.text;
    clean.assign(text);
    RemoveHtmlTags(clean, {}, {}, {}, u" ");  // each run of adjacent tags becomes one space
    ReplaceWhiteRunsByComma(clean);

    if (words) words->clear();
    WordCounter counter(clean);
    FindWords(clean, dictionary->tables, CountWords{counter, words, clean});
    std::vector<Ranked> ranked = counter.Ranking();
    WriteRanked(ranked, result, count, separator);
}

int32_t RankWordsByFrequency(const TextArray& words, Text& result, int32_t count, const Text& separator) {
    std::unordered_map<TextView, int32_t> occurrences;
    occurrences.reserve(words.size());
    for (const Text& w : words) ++occurrences[TextView(w)];
    std::vector<Ranked> ranked;
    ranked.reserve(occurrences.size());
    for (const auto& [word, n] : occurrences) ranked.push_back({word, int64_t(word.size()) + n});
    WriteRanked(ranked, result, count, separator);
    return 0;
}

void ExtractKeywordsFromTitleAndContent(const Text& title, const Text& content, Text& result, int32_t count,
                                        const Text& separator, TextArray* words) {
    if (count <= 1) {
        ExtractTopWords(title + u"\r\n" + content, result, count, separator, words);
        return;
    }
    Text fromTitle, fromContent;
    ExtractTopWords(title, fromTitle, count / 2, separator, words);
    ExtractTopWords(content, fromContent, count - count / 2, separator, words);
    result = fromTitle;
    if (!fromTitle.empty() && !fromContent.empty()) result += separator;
    result += fromContent;

    Text comma = u",";
    DedupeTextItems(result, comma, 0, Text(), 0, false, false);
    TextList pieces = TextSplit(result, u",", true, true);
    if (pieces.size() > size_t(count)) {
        pieces.resize(size_t(count));
        result = JoinTextArray(pieces, u",");
    }
}
