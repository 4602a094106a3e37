// WordSet: a list of words indexed by their first two code units, so that one pass over a text finds
// every word at every position. A bit set of the words' first pairs (and of the units of one-unit
// words) rejects most positions with one load; the rest look their pair (or unit) up in small hash
// tables. The words are copied into one buffer, so a set is safe to copy or move, and a set kept for
// the next text can tell whether it still holds that text's list.
#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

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

    bool empty() const { return entries_.empty(); }
    // The length of the list indexed, empty words included.
    size_t WordCount() const { return lengths_.size(); }

    // Calls found(p, n, length) for every word n that occurs at a position p of the size units at
    // text: positions ascending, words ascending at each position. A found that returns a bool ends
    // the search by returning false.
    template <class Found>
    void ForEachHit(const char16_t* text, size_t size, Found&& found) const {
        // Locals, so that the loop keeps them in registers whatever found writes.
        const uint64_t* const singleBits = singleUnits_.data();
        const uint64_t* const pairBits = pairBits_.data();
        const uint32_t pairShift = pairShift_;
        const bool anySingle = !singles_.empty();
        for (size_t p = 0; p < size; ++p) {
            const char16_t c = text[p];
            const bool single = anySingle && (singleBits[c >> 6] >> (c & 63) & 1);
            bool pair = false;
            if (p + 1 < size) {
                const uint32_t h = PairHash(uint32_t(c) << 16 | text[p + 1], pairShift);
                pair = pairBits[h >> 6] >> (h & 63) & 1;
            }
            if ((single || pair) && !HitsAt(text, size, p, found)) return;
        }
    }

  private:
    struct Entry {
        size_t offset = 0;  // in units_
        uint32_t length = 0;
        int32_t index = 0;
    };
    // Entries [begin, end), those of one key.
    struct Bucket {
        uint32_t begin = 0, end = 0;
    };
    // Open addressing from a key to its bucket; a slot with an empty bucket is free.
    class Table {
      public:
        // Room for keyCount keys, all slots free; none makes every look-up miss.
        void Reset(size_t keyCount);
        void Add(uint32_t key, Bucket bucket);
        bool empty() const { return slots_.empty(); }
        Bucket Find(uint32_t key) const {
            if (slots_.empty()) return {};
            for (size_t s = PairHash(key, shift_);; s = (s + 1) & mask_) {
                const Slot& slot = slots_[s];
                if (slot.bucket.end == 0 || slot.key == key) return slot.bucket;
            }
        }

      private:
        struct Slot {
            uint32_t key = 0;
            Bucket bucket;
        };
        std::vector<Slot> slots_;
        size_t mask_ = 0;
        uint32_t shift_ = 0;
    };

    // The top 32 - shift bits of a multiplicative hash.
    static uint32_t PairHash(uint32_t key, uint32_t shift) { return (key * 0x9E3779B1u) >> shift; }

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

    // False when found asked to stop.
    template <class Found>
    bool HitsAt(const char16_t* text, size_t size, size_t p, Found& found) const {
        const char16_t c = text[p];
        const Bucket one = singles_.Find(c);
        const Bucket two = p + 1 < size ? pairs_.Find(uint32_t(c) << 16 | text[p + 1]) : Bucket{};
        // The one-unit words match as found; the longer ones are checked past their pair.
        uint32_t i = one.begin, k = two.begin;
        while (i < one.end || k < two.end) {
            if (k == two.end || (i < one.end && entries_[i].index < entries_[k].index)) {
                if (!Report(found, p, entries_[i++].index, int32_t(1))) return false;
                continue;
            }
            const Entry& e = entries_[k++];
            if (e.length <= size - p &&
                std::char_traits<char16_t>::compare(text + p + 2, units_.data() + e.offset + 2,
                                                    e.length - 2) == 0 &&
                !Report(found, p, e.index, int32_t(e.length)))
                return false;
        }
        return true;
    }

    Text units_;                     // the words, one after another, in list order
    std::vector<uint32_t> lengths_;  // of every word of the list, empty ones too
    std::vector<Entry> entries_;     // one-unit words, then the others; by key, then index
    std::vector<uint64_t> singleUnits_ = std::vector<uint64_t>(65536 / 64, 0);  // units of one-unit words
    std::vector<uint64_t> pairBits_ = std::vector<uint64_t>(1, 0);              // by PairHash of first pairs
    uint32_t pairShift_ = 26;
    Table singles_;  // unit -> one-unit words
    Table pairs_;    // first two units -> longer words
};
