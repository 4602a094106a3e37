#include "text/WordSet.h"

#include <algorithm>

void WordSet::Table::Reset(size_t keyCount) {
    if (keyCount == 0) {
        slots_.clear();  // every key misses
        return;
    }
    // At most three quarters full: a look-up comes after the bit set let the key through, so most
    // find their key within a probe or two, and the table stays small.
    uint32_t bits = 4;
    while ((size_t(3) << bits) < 4 * keyCount) ++bits;
    slots_.assign(size_t(1) << bits, Slot{});
    mask_ = slots_.size() - 1;
    shift_ = 32 - bits;
}

WordSet::Slot& WordSet::Table::Add(uint32_t key) {
    size_t s = PairHash(key, shift_);
    while (slots_[s].rest != Slot::kFree) s = (s + 1) & mask_;
    slots_[s].key = key;
    return slots_[s];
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
    records_.clear();
    std::fill(singleUnits_.begin(), singleUnits_.end(), 0);
    unitMarks_.assign(65536, 0);
    // Lists longer than this are not indexed whole; Holds then never answers true.
    const size_t count = std::min(words.size(), size_t(INT32_MAX));
    struct Keyed {
        uint64_t key;  // one-unit words first: bit 32 set for the others
        uint32_t index;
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
        units_ += w;
        if (w.empty() || w.size() > INT32_MAX) continue;  // never match
        const uint64_t key = w.size() == 1 ? w[0] : (uint64_t(1) << 32 | uint32_t(w[0]) << 16 | w[1]);
        keyed.push_back({key, uint32_t(n)});
        if (w.size() == 1) {
            singleUnits_[w[0] >> 6] |= uint64_t(1) << (w[0] & 63);
            unitMarks_[w[0]] |= kSingleMark;
        } else {
            const uint8_t mark = uint8_t(1u << FirstClass(w[0]));
            unitMarks_[w[0]] |= mark;
            unitMarks_[w[1]] |= uint8_t(mark << kSecondShift);
        }
    }
    std::sort(keyed.begin(), keyed.end(),
              [](const Keyed& a, const Keyed& b) { return a.key != b.key ? a.key < b.key : a.index < b.index; });

    size_t singleKeys = 0, pairKeys = 0;
    for (size_t i = 0; i < keyed.size(); ++i)
        if (i == 0 || keyed[i].key != keyed[i - 1].key) ++(keyed[i].key >> 32 ? pairKeys : singleKeys);
    singles_.Reset(singleKeys);
    pairs_.Reset(pairKeys);
    // About 16 bits a pair, at most 64 KB, so that few positions pass without a word there and the
    // bits of two lists stay in the cache together; two words at least.
    uint32_t bits = 7;
    while (bits < 19 && (size_t(1) << bits) < 16 * pairKeys) ++bits;
    pairShift_ = 64 - (bits - 6);
    pairBits_.assign(size_t(1) << (bits - 6), 0);

    auto put32 = [&](uint32_t v) {
        records_.push_back(char16_t(v & 0xFFFF));
        records_.push_back(char16_t(v >> 16));
    };
    for (size_t i = 0; i < keyed.size();) {
        size_t k = i;
        const bool longer = keyed[i].key >> 32;
        size_t needed = 2;
        while (k < keyed.size() && keyed[k].key == keyed[i].key) {
            const size_t rest = longer ? words[keyed[k].index].size() - 2 : 0;
            needed += 2 + (longer ? (rest < kLongRest ? 1 : 3) + rest : 0);
            ++k;
        }
        const uint32_t key = uint32_t(keyed[i].key);
        const size_t rest = longer ? words[keyed[i].index].size() - 2 : 0;
        if (k == i + 1 && rest <= Slot::kInlineUnits) {
            Slot& slot = (longer ? pairs_ : singles_).Add(key);
            slot.value = keyed[i].index;
            slot.rest = uint16_t(rest);
            std::copy_n(words[keyed[i].index].data() + 2 * longer, rest, slot.units);
        } else {
            // Offsets are 32 bits: a list with more units than that is indexed in part.
            if (records_.size() + needed >= UINT32_MAX) break;
            Slot& slot = (longer ? pairs_ : singles_).Add(key);
            slot.value = uint32_t(records_.size());
            slot.rest = Slot::kElsewhere;
            put32(uint32_t(k - i));
            for (size_t j = i; j < k; ++j) {
                put32(keyed[j].index);
                if (!longer) continue;
                const Text& w = words[keyed[j].index];
                const size_t wordRest = w.size() - 2;
                if (wordRest < kLongRest) {
                    records_.push_back(char16_t(wordRest));
                } else {
                    records_.push_back(kLongRest);
                    put32(uint32_t(wordRest));
                }
                records_.insert(records_.end(), w.begin() + 2, w.end());
            }
        }
        if (longer) {
            const uint64_t h = PairBitsHash(key);
            pairBits_[h >> pairShift_] |= PairBitsMask(h);
        }
        i = k;
    }
    records_.shrink_to_fit();
}
