// WordSet: a list of words indexed by their first two code units, so that one pass over a text finds
// every word at every position. A bit set of the words' first pairs (and of the units of one-unit
// words) rejects most positions with one load; the rest look their pair (or unit) up in a small hash
// table, whose slot leads to the words of that key packed one after another. A large list is kept
// compact (about 10 bytes for a word of three units), so that two lists searched in turn stay in the
// cache together. The words are copied, so a set is safe to copy or move, and a set kept for the next
// text can tell whether it still holds that text's list.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/core/Containers.h"

class WordSet {
  public:
    WordSet() = default;
    explicit WordSet(const TextList& words) { Assign(words); }
    // Indexes the list, reusing the room of the one before. Empty words never match; index n in the
    // callbacks is the word's index in the list.
    void Assign(const TextList& words);
    // True when the list is the one indexed, word for word.
    bool Holds(const TextList& words) const;

    bool empty() const { return singles_.empty() && pairs_.empty(); }
    // The length of the list indexed, empty words included.
    size_t WordCount() const { return lengths_.size(); }

    // Calls found(p, n, length) for every word n that occurs at a position p of the size units at
    // text: positions ascending, words ascending at each position. A found that returns a bool ends
    // the search by returning false.
    template <class Found>
    void ForEachHit(const char16_t* text, size_t size, Found&& found) const {
        ForEachHit(text, size, found, [] { return true; });
    }
    // The same, asking goOn() before each stretch of 64 positions: false ends the search. A long
    // search (many words under one first pair, each looked at wherever the pair occurs) can then be
    // stopped from another thread without waiting for a hit.
    template <class Found, class GoOn>
    void ForEachHit(const char16_t* text, size_t size, Found&& found, GoOn&& goOn) const {
        if (empty()) return;
        // Locals, so that the loop keeps them in registers whatever found writes.
        const uint64_t* const singleBits = singleUnits_.data();
        const uint64_t* const pairBits = pairBits_.data();
        const uint8_t* const unitMarks = unitMarks_.data();
        const uint32_t pairShift = pairShift_;
        const bool anySingle = !singles_.empty();
        // A stretch of positions at a time: first the units' marks pick the positions where a word
        // may start, the bit set of first pairs thins those out, and the table slots of their pairs
        // are fetched; then the slots are read and the words kept apart fetched; then the words are
        // checked. The cache misses of a large list (or of two lists searched in turn) overlap instead
        // of coming one after another.
        constexpr size_t kStretch = 64;
        // Where the marks let most positions through (a list of most of the text's units), the next
        // stretches go by the bit sets alone.
        constexpr unsigned kUnmarkedStretches = 16;
        unsigned unmarked = 0;
        for (size_t first = 0; first < size; first += kStretch) {
            if (!goOn()) return;
            const size_t end = std::min(size, first + kStretch);
            uint64_t singles = 0, pairs = 0;
            if (unmarked == 0) {
                uint64_t maybe = 0;
                singles = MarkedPositions(unitMarks, text, size, first, end, maybe);
                if (std::popcount(maybe) > int(kStretch / 2)) unmarked = kUnmarkedStretches;
                for (uint64_t left = maybe; left != 0; left &= left - 1) {
                    const size_t p = first + size_t(std::countr_zero(left));
                    const uint32_t key = uint32_t(text[p]) << 16 | text[p + 1];
                    const uint64_t h = PairBitsHash(key);
                    const uint64_t mask = PairBitsMask(h);
                    pairs |= uint64_t((pairBits[h >> pairShift] & mask) == mask) << (p - first);
                }
            } else {
                --unmarked;
                for (size_t p = first; p < end; ++p) {
                    const char16_t c = text[p];
                    if (anySingle) singles |= (singleBits[c >> 6] >> (c & 63) & 1) << (p - first);
                    if (p + 1 < size) {
                        // Without a branch: which pairs pass is unforeseeable.
                        const uint32_t key = uint32_t(c) << 16 | text[p + 1];
                        const uint64_t h = PairBitsHash(key);
                        const uint64_t mask = PairBitsMask(h);
                        pairs |= uint64_t((pairBits[h >> pairShift] & mask) == mask) << (p - first);
                    }
                }
            }
            for (uint64_t left = pairs; left != 0; left &= left - 1) {
                const size_t p = first + size_t(std::countr_zero(left));
                pairs_.Prefetch(uint32_t(text[p]) << 16 | text[p + 1]);
            }
            // The slots have come: the words of the keys kept apart are fetched in turn.
            const Slot* pairSlots[kStretch];
            for (uint64_t left = pairs; left != 0; left &= left - 1) {
                const unsigned bit = unsigned(std::countr_zero(left));
                const size_t p = first + bit;
                const Slot* slot = pairs_.Find(uint32_t(text[p]) << 16 | text[p + 1]);
                pairSlots[bit] = slot;
                if (slot && slot->rest == Slot::kElsewhere) __builtin_prefetch(records_.data() + slot->value);
            }
            for (uint64_t left = singles | pairs; left != 0; left &= left - 1) {
                const unsigned bit = unsigned(std::countr_zero(left));
                const Slot* pairSlot = (pairs >> bit & 1) != 0 ? pairSlots[bit] : nullptr;
                if (!HitsAt(text, size, first + bit, (singles >> bit & 1) != 0, pairSlot, found)) return;
            }
        }
    }

  private:
    // A key's words, found in one cache line where it can be: a key with one word whose units past
    // its pair fit in the slot holds the word itself; any other key leads to its words in records_.
    struct Slot {
        static constexpr uint16_t kFree = 0xFFFE, kElsewhere = 0xFFFF;
        static constexpr size_t kInlineUnits = 3;
        uint32_t key = 0;
        uint32_t value = 0;    // the word's index, or the offset of the key's words in records_
        uint16_t rest = kFree;  // the word's units past its pair (none for a one-unit word), or a mark
        char16_t units[kInlineUnits] = {};
    };
    static_assert(sizeof(Slot) == 16);

    // Open addressing from a key to its slot.
    class Table {
      public:
        // Room for keyCount keys, all slots free; none makes every look-up miss.
        void Reset(size_t keyCount);
        Slot& Add(uint32_t key);
        bool empty() const { return slots_.empty(); }
        // Starts fetching the slot where the key's look-up begins.
        void Prefetch(uint32_t key) const {
            if (!slots_.empty()) __builtin_prefetch(&slots_[PairHash(key, shift_)]);
        }
        const Slot* Find(uint32_t key) const {
            if (slots_.empty()) return nullptr;
            for (size_t s = PairHash(key, shift_);; s = (s + 1) & mask_) {
                const Slot& slot = slots_[s];
                if (slot.rest == Slot::kFree) return nullptr;
                if (slot.key == key) return &slot;
            }
        }

      private:
        std::vector<Slot> slots_;
        size_t mask_ = 0;
        uint32_t shift_ = 0;
    };

    // A unit's mark (one byte a unit) says where a word may start: kSingleMark for the unit of a
    // one-unit word; for a longer word, the bit of its first unit's class (FirstClass) on its first
    // unit, and that bit shifted by kSecondShift on its second unit. A pair whose first unit's bits
    // meet the second unit's shifted ones may begin a word.
    static constexpr uint8_t kClassMarks = 0x07, kSingleMark = 0x08;
    static constexpr unsigned kSecondShift = 4;
    static unsigned FirstClass(char16_t c) { return (uint32_t(c) * 0x9E3779B1u >> 16) % 3; }

    // The positions of [first, end) (at most 64) whose unit may be a one-unit word, as bits from
    // first; maybePairs gets those whose pair may begin a longer word (never the text's last).
    static uint64_t MarkedPositions(const uint8_t* unitMarks, const char16_t* text, size_t size, size_t first,
                                    size_t end, uint64_t& maybePairs) {
        // The marks of the stretch's units and of the unit after it; none past the text.
        alignas(16) uint8_t marks[64 + 16];
        const size_t count = std::min(size, end + 1) - first;
        const char16_t* const units = text + first;
        size_t k = 0;
        for (; k + 4 <= count; k += 4) {  // four at a time: the loop's own steps cost as much as a look-up
            marks[k] = unitMarks[units[k]];
            marks[k + 1] = unitMarks[units[k + 1]];
            marks[k + 2] = unitMarks[units[k + 2]];
            marks[k + 3] = unitMarks[units[k + 3]];
        }
        for (; k < count; ++k) marks[k] = unitMarks[units[k]];
        if (count < 64 + 1) std::fill(marks + count, marks + 64 + 16, uint8_t(0));
        uint64_t singles = 0, pairs = 0;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        for (k = 0; k < 64; k += 16) {
            const __m128i here = _mm_load_si128(reinterpret_cast<const __m128i*>(marks + k));
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(marks + k + 1));
            // Per byte: the next unit's second-unit bits, moved down to the first-unit ones.
            const __m128i seconds = _mm_and_si128(_mm_srli_epi16(next, kSecondShift), _mm_set1_epi8(kClassMarks));
            const __m128i pair = _mm_cmpeq_epi8(_mm_and_si128(here, seconds), zero);
            const __m128i single = _mm_cmpeq_epi8(_mm_and_si128(here, _mm_set1_epi8(kSingleMark)), zero);
            pairs |= uint64_t(uint16_t(~_mm_movemask_epi8(pair))) << k;
            singles |= uint64_t(uint16_t(~_mm_movemask_epi8(single))) << k;
        }
#else
        for (k = 0; k < 64; ++k) {
            pairs |= uint64_t((marks[k] & (marks[k + 1] >> kSecondShift) & kClassMarks) != 0) << k;
            singles |= uint64_t((marks[k] & kSingleMark) != 0) << k;
        }
#endif
        maybePairs = pairs;
        return singles;
    }

    // The top 32 - shift bits of a multiplicative hash.
    static uint32_t PairHash(uint32_t key, uint32_t shift) { return (key * 0x9E3779B1u) >> shift; }
    // The bit set of first pairs sets two bits of one word per pair: the word by the top bits of this
    // hash, the bits by two middle groups of six. Half the room of one bit anywhere for the same
    // share of pairs let through.
    static uint64_t PairBitsHash(uint32_t key) { return key * 0x9E3779B97F4A7C15ull; }
    static uint64_t PairBitsMask(uint64_t h) { return uint64_t(1) << (h >> 32 & 63) | uint64_t(1) << (h >> 38 & 63); }

    // found's answer: false to stop; a found without one goes on.
    template <class Found>
    static bool Report(Found& found, size_t p, int32_t n, int32_t length) {
        if constexpr (std::is_void_v<std::invoke_result_t<Found&, size_t, int32_t, int32_t>>) {
            found(p, n, length);
            return true;
        } else {
            return found(p, n, length);
        }
    }

    static uint32_t ReadU32(const char16_t* at) { return uint32_t(at[0]) | uint32_t(at[1]) << 16; }

    // The words of a slot in the form of records_; nullptr for none.
    const char16_t* Words(const Slot* slot, bool longer, char16_t* here) const {
        if (!slot) return nullptr;
        if (slot->rest == Slot::kElsewhere) return records_.data() + slot->value;
        here[0] = 1;
        here[1] = 0;
        here[2] = char16_t(slot->value & 0xFFFF);
        here[3] = char16_t(slot->value >> 16);
        if (longer) {
            here[4] = char16_t(slot->rest);
            for (size_t i = 0; i < Slot::kInlineUnits; ++i) here[5 + i] = slot->units[i];
        }
        return here;
    }

    // False when found asked to stop. single: the bit set let the unit through; pairSlot: the slot of
    // the pair at p (nullptr: none).
    template <class Found>
    bool HitsAt(const char16_t* text, size_t size, size_t p, bool single, const Slot* pairSlot, Found& found) const {
        const char16_t c = text[p];
        // A key's words in records_: their count, then per word its index and (past the pair) its
        // length and the units after the pair; one-unit words hold only their index. A word kept in
        // its slot is copied to that form.
        char16_t oneHere[4], twoHere[5 + Slot::kInlineUnits];
        const char16_t* one = single ? Words(singles_.Find(c), false, oneHere) : nullptr;
        const char16_t* two = Words(pairSlot, true, twoHere);
        uint32_t ones = one ? ReadU32(one) : 0, twos = two ? ReadU32(two) : 0;
        one += 2 * (one != nullptr);
        two += 2 * (two != nullptr);
        // The one-unit words match as found; the longer ones are checked past their pair.
        while (ones || twos) {
            if (!twos || (ones && ReadU32(one) < ReadU32(two))) {
                if (!Report(found, p, int32_t(ReadU32(one)), int32_t(1))) return false;
                one += 2;
                --ones;
                continue;
            }
            const int32_t index = int32_t(ReadU32(two));
            uint32_t rest = two[2];
            const char16_t* units = two + 3;
            if (rest == kLongRest) {
                rest = ReadU32(two + 3);
                units = two + 5;
            }
            two = units + rest;
            --twos;
            if (size_t(rest) + 2 <= size - p &&
                std::char_traits<char16_t>::compare(text + p + 2, units, rest) == 0 &&
                !Report(found, p, index, int32_t(rest + 2)))
                return false;
        }
        return true;
    }

    // A word's length past its pair from this on takes two more units.
    static constexpr char16_t kLongRest = 0xFFFF;

    // Searched: the bit sets, the tables and the packed words.
    std::vector<uint64_t> singleUnits_ = std::vector<uint64_t>(65536 / 64, 0);  // units of one-unit words
    std::vector<uint8_t> unitMarks_;  // by unit, from the first list indexed (see MarkedPositions)
    std::vector<uint64_t> pairBits_ = std::vector<uint64_t>(2, 0);  // by PairBitsHash of first pairs
    uint32_t pairShift_ = 63;                                        // picks the word of pairBits_
    Table singles_;  // unit -> one-unit words
    Table pairs_;    // first two units -> longer words
    std::vector<char16_t> records_;  // the words of the keys that do not fit in their slot, by index
    // The list as given, only for Holds.
    Text units_;                     // the words, one after another, in list order
    std::vector<uint32_t> lengths_;  // of every word of the list, empty ones too
};
