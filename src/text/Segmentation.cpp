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

#include "base/core/Files.h"
#include "base/core/PathHelpers.h"
#include "base/core/Resources.h"
#include "base/core/Sync.h"
#include "text/HtmlText.h"
#include "text/TextHelpers.h"
#include "text/TextItems.h"

bool rg_VarnixFenCiLei::Equals(const ObjectBase& other) const {
    return other.GetClassInfo().SameAs(GetClassInfo()) && other.IsNull() == IsNull() && other.tag == tag;
}

namespace {

// Words of 2 to 15 code units can match.
constexpr int32_t kMinWordUnits = 2;
constexpr int32_t kMaxWordUnits = 15;

// An open-addressing set of 64-bit hashes: the dictionary keeps only the hash of each word.
class HashSet64 {
  public:
    void Insert(uint64_t v) {
        if (v == 0) {
            size_ += hasZero_ ? 0 : 1;
            hasZero_ = true;
            return;
        }
        if ((size_ + 1) * 2 > slots_.size()) Grow();
        if (Place(slots_, v)) ++size_;
    }
    bool Contains(uint64_t v) const {
        if (v == 0) return hasZero_;
        if (slots_.empty()) return false;
        for (size_t i = Mix(v) & mask_;; i = (i + 1) & mask_) {
            if (slots_[i] == v) return true;
            if (slots_[i] == 0) return false;
        }
    }
    size_t Size() const { return size_; }
    // Starts fetching the slot where the look-up of v begins.
    void Prefetch(uint64_t v) const {
        if (!slots_.empty()) __builtin_prefetch(&slots_[Mix(v) & mask_]);
    }

  private:
    static uint64_t Mix(uint64_t v) {
        v ^= v >> 33;
        v *= 0xFF51AFD7ED558CCDull;
        v ^= v >> 33;
        return v;
    }
    bool Place(std::vector<uint64_t>& slots, uint64_t v) {
        const size_t mask = slots.size() - 1;
        for (size_t i = Mix(v) & mask;; i = (i + 1) & mask) {
            if (slots[i] == v) return false;
            if (slots[i] == 0) {
                slots[i] = v;
                return true;
            }
        }
    }
    void Grow() {
        std::vector<uint64_t> bigger(std::max<size_t>(64, slots_.size() * 2), 0);
        for (uint64_t v : slots_)
            if (v) Place(bigger, v);
        slots_.swap(bigger);
        mask_ = slots_.size() - 1;
    }

    std::vector<uint64_t> slots_;
    size_t mask_ = 0;
    size_t size_ = 0;
    bool hasZero_ = false;  // the hash of the empty word (a leading space adds it)
};

// The lengths of the dictionary's words by their first two code units: bit m is set when a word of m
// units starts with them. Most positions of a text start no word, and one look-up here spares them
// the window hashes.
class PrefixTable {
  public:
    void Build(std::vector<std::pair<uint32_t, uint32_t>> prefixes) {
        // One entry per distinct prefix, so that the table stays small enough for the caches.
        std::sort(prefixes.begin(), prefixes.end());
        size_t distinct = 0;
        for (size_t k = 0; k < prefixes.size(); ++k) {
            if (distinct && prefixes[distinct - 1].first == prefixes[k].first)
                prefixes[distinct - 1].second |= prefixes[k].second;
            else
                prefixes[distinct++] = prefixes[k];
        }
        prefixes.resize(distinct);
        size_t size = 16;
        while (size < prefixes.size() * 2) size *= 2;
        entries_.assign(size, Entry{});
        mask_ = size - 1;
        shift_ = 32 - std::countr_zero(size);
        filter_.fill(0);
        for (const auto& [key, lengths] : prefixes) {
            size_t i = Slot(key);
            while (entries_[i].lengths && entries_[i].key != key) i = (i + 1) & mask_;
            entries_[i].key = key;
            entries_[i].lengths |= lengths;
            const uint32_t bit = FilterBit(key);
            filter_[bit >> 6] |= uint64_t(1) << (bit & 63);
        }
    }
    // The key of the pair at[0], at[1]: the first unit in the low half, read in one load.
    static uint32_t KeyAt(const char16_t* at) {
        static_assert(std::endian::native == std::endian::little, "the first unit is the low half");
        uint32_t key;
        std::memcpy(&key, at, sizeof key);
        return key;
    }
    // Most pairs start no word: a bit per hash of the pair rules them out before the table is looked
    // at. About 32 bits per pair of the built-in list (128 KB), so that few of the pairs that start
    // no word pass and cost a look in the table. 1 when the pair may start a word, else 0.
    uint64_t MayStart(uint32_t key) const {
        const uint32_t bit = FilterBit(key);
        return filter_[bit >> 6] >> (bit & 63) & 1;
    }
    // Starts fetching the entry where the key's look-up begins.
    void Prefetch(uint32_t key) const { __builtin_prefetch(&entries_[Slot(key)]); }
    // The length bits of the words that start with the pair; 0 when none does.
    uint32_t Lengths(uint32_t key) const {
        for (size_t i = Slot(key);; i = (i + 1) & mask_) {
            const Entry& e = entries_[i];
            if (e.key == key || e.lengths == 0) return e.lengths;
        }
    }

  private:
    struct Entry {
        uint32_t key = 0;
        uint32_t lengths = 0;  // 0: an empty slot
    };
    static constexpr int kFilterBits = 20;
    size_t Slot(uint32_t key) const { return size_t((key * 0x9E3779B1u) >> shift_); }
    static uint32_t FilterBit(uint32_t key) { return (key * 0x85EBCA77u) >> (32 - kFilterBits); }

    std::vector<Entry> entries_{16};
    size_t mask_ = 15;
    int shift_ = 28;
    std::array<uint64_t, (size_t(1) << kFilterBits) / 64> filter_{};
};

// A bit filter over 64-bit values (two bits of one 64-bit word per value, about 16 bits per value),
// here the word hashes: most windows that are no word are ruled out in a table small enough for
// the nearer caches, without a branch per window, so that the hash set is looked at mostly for
// words.
class HashFilter {
  public:
    void Build(const std::vector<uint64_t>& values) {
        size_t words = 64;
        while (words * 64 < values.size() * 16) words *= 2;
        bits_.assign(words, 0);
        shift_ = 64 - std::countr_zero(words);
        for (uint64_t h : values) {
            const uint64_t m = Mix(h);
            bits_[m >> shift_] |= Mask(m);
        }
    }
    // 1 when the value may be one of them, else 0.
    uint32_t MayHold(uint64_t h) const {
        const uint64_t m = Mix(h), mask = Mask(m);
        return (bits_[m >> shift_] & mask) == mask;
    }

  private:
    static uint64_t Mix(uint64_t v) {
        v ^= v >> 31;
        v *= 0x9E3779B97F4A7C15ull;
        v ^= v >> 29;
        return v;
    }
    static uint64_t Mask(uint64_t m) { return uint64_t(1) << (m & 63) | uint64_t(1) << (m >> 6 & 63); }

    std::vector<uint64_t> bits_;
    int shift_ = 58;
};

// The first three code units of a word of three units or more, as one value for a HashFilter: a
// position whose three units are not among those of the words starts no longer word than two units,
// and its longer windows need no hash.
uint64_t TripleKey(char16_t a, char16_t b, char16_t c) {
    return uint64_t(a) | uint64_t(b) << 16 | uint64_t(c) << 32;
}

struct Dictionary {
    HashSet64 hashes;
    HashFilter filter;
    HashFilter triples;  // of TripleKey
    PrefixTable prefixes;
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
    ByteBuffer fileBytes;
    std::string_view bytes;
    const Text file = FindDictionaryFile();
    if (!file.empty()) {
        if (!ReadWholeFile(file, fileBytes)) fileBytes.clear();  // an unreadable file gives no bytes
        bytes = fileBytes;
    } else {
        bytes = GetResourceData(kSegmentationWordListResource);
    }
    auto dictionary = std::make_shared<Dictionary>();
    // Words end at the byte pair 20 00 (a UTF-16LE space), found by a plain byte search; that pair
    // may straddle two code units, so a word's bytes are read as code units only for the prefix table.
    std::vector<std::pair<uint32_t, uint32_t>> prefixes;
    std::vector<uint64_t> hashes, triples;
    const std::string_view space("\x20\x00", 2);
    size_t p = 0;
    while (p < bytes.size()) {
        size_t f = bytes.find(space, p);
        if (f == std::string_view::npos) f = bytes.size();
        const std::string_view word = bytes.substr(p, f - p);
        const uint64_t hash = uint64_t(HashBytes64(word));
        dictionary->hashes.Insert(hash);
        hashes.push_back(hash);
        // Only words of an even byte count from 2 to 15 units can equal a window of a text.
        if (word.size() % 2 == 0 && word.size() >= 2 * kMinWordUnits && word.size() <= 2 * kMaxWordUnits) {
            const auto byte = [&](size_t i) { return uint32_t(uint8_t(word[i])); };
            prefixes.emplace_back(byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24,
                                  1u << (word.size() / 2));
            if (word.size() >= 6)
                triples.push_back(TripleKey(char16_t(byte(0) | byte(1) << 8), char16_t(byte(2) | byte(3) << 8),
                                            char16_t(byte(4) | byte(5) << 8)));
        }
        p = f + 2;
    }
    dictionary->prefixes.Build(std::move(prefixes));
    dictionary->filter.Build(hashes);
    dictionary->triples.Build(triples);
    return dictionary;
}

// The current dictionary, loaded when it is empty.
std::shared_ptr<const Dictionary> CurrentDictionary() {
    std::lock_guard lock(DictionaryLock());
    auto& slot = DictionarySlot();
    if (!slot || slot->hashes.Size() == 0) LoadSegmentationDictionary();
    return slot;
}

// White space of the regular expression "[\s　]+": tab, line feed, vertical tab, form feed, carriage
// return, space and U+3000.
inline bool IsSegmentBreak(char16_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x3000;
}

void ReplaceWhiteRunsByComma(Text& text) {
    // Without a branch per unit: a break is written as a comma, and the write position stays put on
    // every break after the first of a run.
    char16_t* const units = text.data();
    const size_t n = text.size();
    size_t w = 0, r = 0;
    bool previous = false;
    const auto put = [&](char16_t c) {
        const bool isBreak = IsSegmentBreak(c);
        units[w] = isBreak ? u',' : c;
        w += !(isBreak && previous);
        previous = isBreak;
    };
#if defined(__SSE2__)
    // Eight units without a break, or with breaks that stand alone, go over together; eight with a
    // run of breaks go unit by unit.
    const __m128i nine = _mm_set1_epi16(0x09), four = _mm_set1_epi16(4), zero = _mm_setzero_si128();
    const __m128i space = _mm_set1_epi16(0x20), ideographicSpace = _mm_set1_epi16(0x3000);
    const __m128i comma = _mm_set1_epi16(u',');
    for (; r + 8 <= n; r += 8) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + r));
        // Tab to carriage return: c - 9 is at most 4 (unsigned).
        const __m128i control = _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(c, nine), four), zero);
        const __m128i breaks = _mm_or_si128(
            control, _mm_or_si128(_mm_cmpeq_epi16(c, space), _mm_cmpeq_epi16(c, ideographicSpace)));
        if (const int mask = _mm_movemask_epi8(breaks); mask != 0) {
            // Breaks that stand alone (none right after another, nor after the last unit before)
            // each become a comma in place: the eight go over together all the same.
            const __m128i after =
                _mm_or_si128(_mm_slli_si128(breaks, 2), _mm_cvtsi32_si128(previous ? 0xFFFF : 0));
            if (_mm_movemask_epi8(_mm_and_si128(breaks, after)) == 0) {
                const __m128i commas = _mm_and_si128(breaks, comma);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(units + w),
                                 _mm_or_si128(commas, _mm_andnot_si128(breaks, c)));
                w += 8;
                previous = (mask >> 14) != 0;
                continue;
            }
            for (size_t k = r; k < r + 8; ++k) put(units[k]);
            continue;
        }
        // The write position is never past the read one: the eight read already are written over.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(units + w), c);
        w += 8;
        previous = false;
    }
#endif
    for (; r < n; ++r) put(units[r]);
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
WordMatch LongestMatch(uint32_t lengths, const uint64_t* hashes, const Dictionary& dictionary) {
    // Two units are the whole prefix: their length bit is set by a word equal to the window alone,
    // so its hash is in the set.
    uint32_t passing = lengths & (1u << kMinWordUnits);
    for (uint32_t rest = lengths & ~(1u << kMinWordUnits); rest; rest &= rest - 1) {
        const int32_t m = std::countr_zero(rest);
        passing |= dictionary.filter.MayHold(hashes[m]) << m;
    }
    for (uint32_t rest = passing; rest; rest &= ~(1u << (std::bit_width(rest) - 1))) {
        const int32_t m = std::bit_width(rest) - 1;
        if (m == kMinWordUnits) return {m, 0};
        if (dictionary.hashes.Contains(hashes[m])) return {m, hashes[m]};
    }
    return {};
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
void FindWords(TextView text, const Dictionary& dictionary, Found&& found) {
    const int32_t length = int32_t(text.size());
    const char16_t* units = text.data();
    Hit last{0, 0, 0};  // the last hit kept; length 0: none yet
    const PrefixTable& prefixes = dictionary.prefixes;
    // A stretch of positions at a time: the filter picks the positions whose pair may start a word
    // without a branch per position, and their table entries are fetched together before they are read.
    constexpr int32_t kStretch = 64;
    const int32_t positions = length - kMinWordUnits + 1;  // the positions where two units start
    for (int32_t first = 0; first < positions; first += kStretch) {
        const int32_t end = std::min(positions, first + kStretch);
        uint64_t candidates = 0;
        for (int32_t u = first; u < end; ++u)
            candidates |= prefixes.MayStart(PrefixTable::KeyAt(units + u)) << (u - first);
        for (uint64_t left = candidates; left; left &= left - 1) {
            const int32_t u = first + std::countr_zero(left);
            prefixes.Prefetch(PrefixTable::KeyAt(units + u));
        }
        for (uint64_t left = candidates; left; left &= left - 1) {
            const int32_t u = first + std::countr_zero(left);
            uint32_t lengths = prefixes.Lengths(PrefixTable::KeyAt(units + u));
            lengths &= (2u << std::min(kMaxWordUnits, length - u)) - 1;
            // Longer words only where the third unit may continue one (without a branch).
            if (lengths >> (kMinWordUnits + 1))
                lengths &= (0u - dictionary.triples.MayHold(TripleKey(units[u], units[u + 1], units[u + 2]))) |
                           (1u << kMinWordUnits);
            if (!lengths) continue;
            int32_t matched = kMinWordUnits;
            uint64_t hash = PrefixTable::KeyAt(units + u);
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
    // Built once, from the built-in list alone, and only read afterwards.
    static const HashSet64 words = [] {
        HashSet64 set;
        const std::string_view bytes = GetResourceData(kSegmentationWordListResource);
        const std::string_view space("\x20\x00", 2);
        for (size_t p = 0; p < bytes.size();) {
            size_t f = bytes.find(space, p);
            if (f == std::string_view::npos) f = bytes.size();
            if (f > p) set.Insert(uint64_t(HashBytes64(bytes.substr(p, f - p))));
            p = f + 2;
        }
        return set;
    }();
    if (word.size() < size_t(kMinWordUnits)) return false;
    static_assert(std::endian::native == std::endian::little, "the word list is UTF-16LE");
    return words.Contains(
        uint64_t(HashBytes64({reinterpret_cast<const char*>(word.data()), word.size() * sizeof(char16_t)})));
}

void ResetSegmentationDictionaryForTests() {
    std::lock_guard lock(DictionaryLock());
    DictionarySlot().reset();
}

int64_t SegmentationDictionarySize() {
    std::lock_guard lock(DictionaryLock());
    return DictionarySlot() ? int64_t(DictionarySlot()->hashes.Size()) : 0;
}

void ExtractTopWords(const Text& text, Text& result, int32_t count, const Text& separator, TextArray* words) {
    const std::shared_ptr<const Dictionary> dictionary = CurrentDictionary();
    Text clean = text;
    RemoveHtmlTags(clean, {}, {}, {}, u" ");  // each run of adjacent tags becomes one space
    ReplaceWhiteRunsByComma(clean);

    if (words) words->clear();
    WordCounter counter(clean);
    FindWords(clean, *dictionary, CountWords{counter, words, clean});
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
