#include "text/WordSet.h"

#include <algorithm>

void WordSet::Table::Reset(size_t keyCount) {
    if (keyCount == 0) {
        slots_.clear();  // every key misses
        return;
    }
    // At most half full, so that a miss ends after a probe or two.
    uint32_t bits = 4;
    while ((size_t(1) << bits) < 2 * keyCount) ++bits;
    slots_.assign(size_t(1) << bits, Slot{});
    mask_ = slots_.size() - 1;
    shift_ = 32 - bits;
}

void WordSet::Table::Add(uint32_t key, Bucket bucket) {
    size_t s = PairHash(key, shift_);
    while (slots_[s].bucket.end != 0) s = (s + 1) & mask_;
    slots_[s] = Slot{key, bucket};
}

bool WordSet::Holds(const TextList& words) const {
    if (words.size() != lengths_.size()) return false;
    size_t offset = 0;
    for (size_t n = 0; n < words.size(); ++n) {
        const Text& w = words[n];
        if (w.size() != lengths_[n] || w.compare(0, w.size(), units_, offset, w.size()) != 0) return false;
        offset += w.size();
    }
    return true;
}

void WordSet::Assign(const TextList& words) {
    units_.clear();
    lengths_.clear();
    entries_.clear();
    std::fill(singleUnits_.begin(), singleUnits_.end(), 0);
    // Lists longer than this are not indexed whole; Holds then never answers true.
    const size_t count = std::min(words.size(), size_t(INT32_MAX));
    struct Keyed {
        uint64_t key;  // one-unit words first: bit 32 set for the others
        Entry entry;
    };
    std::vector<Keyed> keyed;
    size_t total = 0;
    for (size_t n = 0; n < count; ++n) total += words[n].size();
    units_.reserve(total);
    lengths_.reserve(count);
    keyed.reserve(count);
    for (size_t n = 0; n < count; ++n) {
        const Text& w = words[n];
        lengths_.push_back(uint32_t(std::min(w.size(), size_t(UINT32_MAX))));
        if (w.empty() || w.size() > UINT32_MAX) continue;
        const uint64_t key = w.size() == 1 ? w[0] : (uint64_t(1) << 32 | uint32_t(w[0]) << 16 | w[1]);
        keyed.push_back({key, Entry{units_.size(), uint32_t(w.size()), int32_t(n)}});
        units_ += w;
        if (w.size() == 1) singleUnits_[w[0] >> 6] |= uint64_t(1) << (w[0] & 63);
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        return a.key != b.key ? a.key < b.key : a.entry.index < b.entry.index;
    });

    size_t singleKeys = 0, pairKeys = 0;
    for (size_t i = 0; i < keyed.size(); ++i)
        if (i == 0 || keyed[i].key != keyed[i - 1].key) ++(keyed[i].key >> 32 ? pairKeys : singleKeys);
    singles_.Reset(singleKeys);
    pairs_.Reset(pairKeys);
    // About 32 bits a pair, so that few positions pass without a word there; 64 at least.
    uint32_t bits = 6;
    while (bits < 20 && (size_t(1) << bits) < 32 * pairKeys) ++bits;
    pairShift_ = 32 - bits;
    pairBits_.assign(size_t(1) << (bits - 6), 0);
    entries_.reserve(keyed.size());
    for (size_t i = 0; i < keyed.size();) {
        size_t k = i;
        while (k < keyed.size() && keyed[k].key == keyed[i].key) entries_.push_back(keyed[k++].entry);
        const uint32_t key = uint32_t(keyed[i].key);
        (keyed[i].key >> 32 ? pairs_ : singles_).Add(key, Bucket{uint32_t(i), uint32_t(k)});
        if (keyed[i].key >> 32) {
            const uint32_t h = PairHash(key, pairShift_);
            pairBits_[h >> 6] |= uint64_t(1) << (h & 63);
        }
        i = k;
    }
}
