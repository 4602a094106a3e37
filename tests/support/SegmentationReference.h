// The segmenter as it was before the prefix filter: at every code unit the hash of every window of 2
// to 15 units is looked up in the set of word hashes. Kept as the reference that the faster matcher
// must agree with (tests) and be measured against (benchmark).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/core/Containers.h"
#include "base/core/Utf16Bytes.h"
#include "text/HtmlText.h"
#include "text/MatchRanges.h"
#include "text/Segmentation.h"
#include "text/TextHelpers.h"

namespace segmentation_reference {

constexpr int32_t kMinWordUnits = 2;
constexpr int32_t kMaxWordUnits = 15;

// Open addressing with linear probing in which 0 marks a free slot, so the value 0 itself is kept
// apart in hasZero_. The slot count stays a power of two, which lets mask_ stand in for a modulo.
class HashSet64 {
  public:
    void Insert(uint64_t v) {
        if (v == 0) {
            size_ += hasZero_ ? 0 : 1;
            hasZero_ = true;
            return;
        }
        // Growing before placing keeps the table at most half full, so a probe for an absent value
        // meets a free slot and ends. With 64 slots and 32 values counted, 33 * 2 = 66 > 64
        // doubles the table to 128. An empty table grows to 64 here.
        if ((size_ + 1) * 2 > slots_.size()) Grow();
        if (Place(slots_, v)) ++size_;
    }
    bool Contains(uint64_t v) const {
        if (v == 0) return hasZero_;
        // Before the first Grow there is no slot to probe, and mask_ of 0 would still index slot
        // 0.
        if (slots_.empty()) return false;
        for (size_t i = Mix(v) & mask_;; i = (i + 1) & mask_) {
            if (slots_[i] == v) return true;
            if (slots_[i] == 0) return false;
        }
    }
    size_t Size() const { return size_; }

  private:
    static uint64_t Mix(uint64_t v) {
        v ^= v >> 33;
        v *= 0xFF51AFD7ED558CCDull;
        v ^= v >> 33;
        return v;
    }
    // Returns false when v is already there, so that Insert doesn't count duplicates. The table
    // must have a free slot, or the loop would not end.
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
    // A value's slot depends on the mask, so each one is placed anew instead of copied across.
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
    bool hasZero_ = false;
};

struct Dictionary {
    HashSet64 hashes;
    std::unordered_set<std::string> words;  // the bytes of each word
};

// The words of a dictionary file's bytes (words end at the byte pair 20 00) and their hashes.
inline Dictionary LoadDictionary(std::string_view bytes) {
    Dictionary dictionary;
    // The length is given because the literal holds a zero byte, at which the view would otherwise
    // stop.
    const std::string_view space("\x20\x00", 2);
    size_t p = 0;
    while (p < bytes.size()) {
        size_t f = bytes.find(space, p);
        if (f == std::string_view::npos) f = bytes.size();
        dictionary.hashes.Insert(uint64_t(HashBytes64(bytes.substr(p, f - p))));
        dictionary.words.insert(std::string(bytes.substr(p, f - p)));
        // When the last word has no separator after it, f is the size and this step ends the loop.
        p = f + 2;
    }
    return dictionary;
}

inline bool IsSegmentBreak(char16_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x3000;
}

// Works in place, as w never passes r. A run of any length becomes one comma: "a", tab, space, "b"
// gives "a,b".
inline void ReplaceWhiteRunsByComma(Text& text) {
    size_t w = 0;
    for (size_t r = 0; r < text.size();) {
        if (IsSegmentBreak(text[r])) {
            while (r < text.size() && IsSegmentBreak(text[r])) ++r;
            text[w++] = u',';
        } else {
            text[w++] = text[r++];
        }
    }
    text.resize(w);
}

class WindowHasher {
  public:
    // pow5_[i] is 5 to the power i, modulo 2^32.
    WindowHasher() {
        uint32_t p = 1;
        for (auto& v : pow5_) {
            v = p;
            p *= 5;
        }
    }
    // wordsToo (may be nullptr): a window whose hash is in the set counts only when its bytes are one of
    // these words, so that windows whose hash merely equals a word's hash are left out.
    int32_t LongestMatch(const char16_t* units, int32_t maxUnits, const HashSet64& set,
                         const std::unordered_set<std::string>* wordsToo = nullptr) const {
        // The running state is extended by one unit per step, so a single pass yields the hash of
        // every window starting here. Each must equal HashBytes64 of the same bytes, with which
        // the set was filled.
        uint64_t h = 0;
        uint32_t words = 0;
        int32_t best = 0;
        for (int32_t m = 1; m <= maxUnits; ++m) {
            const uint32_t u = units[m - 1];
            const uint64_t k = uint64_t(2 * m - 1);
            // Each byte, low one first, is weighted by its position counted from 1: the unit
            // 0x0041 alone gives 65 * 1, then 65 * 31 + 0 * 2 = 2015.
            h = h * 31 + (u & 0xFF) * k;
            h = h * 31 + (u >> 8) * (k + 1);
            if (m % 2 == 0) words = words * 5 + (uint32_t(units[m - 2]) | u << 16);
            if (m < kMinWordUnits) continue;
            const uint32_t n = uint32_t(2 * m);
            uint32_t x;
            if (m % 2 == 0) {
                x = n * pow5_[m / 2] + words;
            } else {
                // An odd window has one unit left after its pairs, and its two bytes are folded in
                // singly. That makes two more steps of 5, hence the power m / 2 + 2: for m = 3, n
                // is 6 and its factor 5^3 = 125.
                x = n * pow5_[m / 2 + 2] + words * 25 + (u & 0xFF) * 5 + (u >> 8);
            }
            const uint64_t hash = uint64_t(n) * h + uint64_t(x & 0x7FFFFFFFu);
            // The bytes are built and compared only after a hash hit. Later hits are longer, so
            // the last one wins.
            if (set.Contains(hash) &&
                (!wordsToo || wordsToo->count(TextToUtf16LeBytes(TextView(units, size_t(m))))))
                best = m;
        }
        return best;
    }

  private:
    uint32_t pow5_[kMaxWordUnits + 3];
};

// The score is length plus occurrences: a word of 2 units seen 5 times (7) precedes one of 4 units
// seen twice (6). Ties go to the greater word, which makes the order independent of the map's. A
// count of 0 or less writes all words.
inline void RankWordsByFrequency(const TextArray& words, Text& result, int32_t count, const Text& separator) {
    std::unordered_map<TextView, int32_t> occurrences;
    occurrences.reserve(words.size());
    for (const Text& w : words) ++occurrences[TextView(w)];
    struct Ranked {
        TextView word;
        int64_t score;
    };
    std::vector<Ranked> ranked;
    ranked.reserve(occurrences.size());
    for (const auto& [word, n] : occurrences) ranked.push_back({word, int64_t(word.size()) + n});
    std::sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        return a.score != b.score ? a.score > b.score : a.word > b.word;
    });
    result.clear();
    int32_t written = 0;
    for (const Ranked& r : ranked) {
        if (count > 0 && written >= count) break;
        if (!result.empty()) result += separator;
        result += r.word;
        ++written;
    }
}

// ExtractTopWords over the given dictionary; with checkWords, hash matches that are not words are left
// out.
inline void ExtractTopWords(const Dictionary& dictionary, const Text& text, Text& result, int32_t count,
                            const Text& separator, TextArray* words = nullptr, bool checkWords = false) {
    Text clean = text;
    RemoveHtmlTags(clean, {}, {}, {}, u" ");
    ReplaceWhiteRunsByComma(clean);
    IntArray starts, lengths;
    const int32_t length = int32_t(clean.size());
    static const WindowHasher hasher;
    // Steps by one unit even after a match, so the recorded ranges may overlap until
    // ResolveMatchRanges has run.
    for (int32_t u = 0; u + kMinWordUnits <= length; ++u) {
        const int32_t m = hasher.LongestMatch(clean.data() + u, std::min(kMaxWordUnits, length - u),
                                                dictionary.hashes, checkWords ? &dictionary.words : nullptr);
        if (m) {
            // Ranges are kept in bytes, two per unit, and halved again for substr: u = 3 with m =
            // 2 is stored as 6 and 4.
            starts.push_back(2 * u);
            lengths.push_back(2 * m);
        }
    }
    ResolveMatchRanges(starts, lengths, 1, 1, nullptr);
    TextArray found;
    // Repeated words stay in the list, since the ranking counts them. A caller's own array is
    // emptied first.
    TextArray& list = words ? *words : found;
    list.clear();
    list.reserve(starts.size());
    for (size_t i = 0; i < starts.size(); ++i)
        list.push_back(clean.substr(size_t(starts[i] / 2), size_t(lengths[i] / 2)));
    RankWordsByFrequency(list, result, count, separator);
}

}  // namespace segmentation_reference
