// The look-up tables of a segmentation word list: the set of its words' hashes, a bit filter over
// those hashes, one over the words' first three code units, and the lengths of the words by their
// first two units. The tables of the built-in list are made when the program is built
// (tools/text-data/MakeSegmentationTables.cpp) and compiled in, so that no process spends time on
// them; a user's list is made into the same tables at its first use. Only plain arrays: a view
// reads compiled-in tables and made ones alike.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace segmentation {

// Words of 2 to 15 code units can match.
inline constexpr int32_t kMinWordUnits = 2;
inline constexpr int32_t kMaxWordUnits = 15;

// A set of 64-bit hashes by open addressing: a slot of 0 is empty, and the hash 0 (of the empty word)
// is a flag of its own.
struct HashSetView {
    const uint64_t* slots = nullptr;  // a power of two of them; none when the set is empty
    size_t mask = 0;
    size_t size = 0;  // distinct hashes, 0 included
    bool hasZero = false;

    static uint64_t Mix(uint64_t v) {
        v ^= v >> 33;
        v *= 0xFF51AFD7ED558CCDull;
        v ^= v >> 33;
        return v;
    }
    bool Contains(uint64_t v) const {
        if (v == 0) return hasZero;
        if (!slots) return false;
        for (size_t i = Mix(v) & mask;; i = (i + 1) & mask) {
            if (slots[i] == v) return true;
            if (slots[i] == 0) return false;
        }
    }
};

// A bit filter over 64-bit values (two bits of one 64-bit word per value, about 16 bits per value):
// most values that are not among them are ruled out in a table small enough for the nearer caches,
// without a branch per value.
struct BitFilterView {
    const uint64_t* bits = nullptr;
    int shift = 58;  // picks the word by the top bits of the mixed value

    static uint64_t Mix(uint64_t v) {
        v ^= v >> 31;
        v *= 0x9E3779B97F4A7C15ull;
        v ^= v >> 29;
        return v;
    }
    static uint64_t Mask(uint64_t m) { return uint64_t(1) << (m & 63) | uint64_t(1) << (m >> 6 & 63); }
    // 1 when the value may be one of them, else 0.
    uint32_t MayHold(uint64_t v) const {
        const uint64_t m = Mix(v), mask = Mask(m);
        return (bits[m >> shift] & mask) == mask;
    }
};

// The first three code units of a word of three units or more, as one value for a BitFilterView: a
// position whose three units are not among those of the words starts no word longer than two units.
inline uint64_t TripleKey(char16_t a, char16_t b, char16_t c) {
    return uint64_t(a) | uint64_t(b) << 16 | uint64_t(c) << 32;
}

struct PrefixEntry {
    uint32_t key = 0;
    uint32_t lengths = 0;  // 0: an empty slot
};

// The lengths of the words by their first two code units: bit m is set when a word of m units starts
// with them. Most positions of a text start no word, and one look-up in the filter spares them the
// table and the window hashes.
struct PrefixTableView {
    static constexpr int kFilterWordBits = 14;
    static constexpr size_t kFilterWords = size_t(1) << kFilterWordBits;

    const PrefixEntry* entries = nullptr;  // a power of two of them
    size_t mask = 0;
    int shift = 28;
    const uint64_t* filter = nullptr;  // kFilterWords words: two bits of one word per pair

    // The key of the pair at[0], at[1]: the first unit in the low half, read in one load.
    static uint32_t KeyAt(const char16_t* at) {
        static_assert(std::endian::native == std::endian::little, "the first unit is the low half");
        uint32_t key;
        std::memcpy(&key, at, sizeof key);
        return key;
    }
    // The filter's word by the top bits of the mixed key, its two bits by two groups of six below them.
    static uint64_t FilterMix(uint32_t key) { return uint64_t(key) * 0x9E3779B97F4A7C15ull; }
    static size_t FilterWord(uint64_t m) { return size_t(m >> (64 - kFilterWordBits)); }
    static uint64_t FilterMask(uint64_t m) { return uint64_t(1) << (m >> 32 & 63) | uint64_t(1) << (m >> 38 & 63); }
    size_t Slot(uint32_t key) const { return size_t((key * 0x9E3779B1u) >> shift); }
    // 1 when the pair may start a word, else 0. About 32 bits per pair of the built-in list, so that
    // few of the pairs that start no word pass and cost a look in the table.
    uint64_t MayStart(uint32_t key) const {
        const uint64_t m = FilterMix(key), bits = FilterMask(m);
        return (filter[FilterWord(m)] & bits) == bits;
    }
    // Starts fetching the entry where the key's look-up begins.
    void Prefetch(uint32_t key) const { __builtin_prefetch(&entries[Slot(key)]); }
    // The length bits of the words that start with the pair; 0 when none does.
    uint32_t Lengths(uint32_t key) const {
        for (size_t i = Slot(key);; i = (i + 1) & mask) {
            const PrefixEntry& e = entries[i];
            if (e.key == key || e.lengths == 0) return e.lengths;
        }
    }
};

struct Tables {
    HashSetView hashes;     // of every word (HashBytes64 of its bytes)
    BitFilterView words;    // of the same hashes
    BitFilterView triples;  // of the TripleKey of every word of 3 to 15 units
    PrefixTableView prefixes;
    bool aWordHashesToZero = false;  // a word of one unit or more has the hash 0
};

// The tables of a word list (UTF-16LE words, each ended by one space: the byte pair 20 00), made here
// and owned; View() reads them.
class OwnedTables {
  public:
    explicit OwnedTables(std::string_view wordListBytes);
    OwnedTables(const OwnedTables&) = delete;
    OwnedTables& operator=(const OwnedTables&) = delete;
    const Tables& View() const { return view_; }

    std::vector<uint64_t> hashSlots;
    std::vector<uint64_t> wordBits;
    std::vector<uint64_t> tripleBits;
    std::vector<PrefixEntry> prefixEntries;
    std::vector<uint64_t> prefixFilter;

  private:
    Tables view_;
};

// The tables of the built-in word list (raw data 516), compiled in.
extern const Tables kBuiltInTables;

}  // namespace segmentation
