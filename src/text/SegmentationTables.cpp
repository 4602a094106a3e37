#include "text/SegmentationTables.h"

#include <algorithm>
#include <utility>

#include "text/ByteHashes.h"

namespace segmentation {

namespace {

// Adds v to the open-addressing slots (0: empty); false when it was there.
bool PlaceHash(std::vector<uint64_t>& slots, uint64_t v) {
    const size_t mask = slots.size() - 1;
    for (size_t i = HashSetView::Mix(v) & mask;; i = (i + 1) & mask) {
        if (slots[i] == v) return false;
        if (slots[i] == 0) {
            slots[i] = v;
            return true;
        }
    }
}

// The set of the hashes in insertion order, at most half full: the table grows by doubling from 64
// slots as the hashes come, so that a list gives the same slots wherever it is made.
void BuildHashSet(const std::vector<uint64_t>& hashes, std::vector<uint64_t>& slots, HashSetView& view) {
    slots.clear();
    size_t size = 0;
    bool hasZero = false;
    for (uint64_t v : hashes) {
        if (v == 0) {
            size += hasZero ? 0 : 1;
            hasZero = true;
            continue;
        }
        if ((size + 1) * 2 > slots.size()) {
            std::vector<uint64_t> bigger(std::max<size_t>(64, slots.size() * 2), 0);
            for (uint64_t kept : slots)
                if (kept) PlaceHash(bigger, kept);
            slots.swap(bigger);
        }
        if (PlaceHash(slots, v)) ++size;
    }
    view.slots = slots.empty() ? nullptr : slots.data();
    view.mask = slots.empty() ? 0 : slots.size() - 1;
    view.size = size;
    view.hasZero = hasZero;
}

void BuildBitFilter(const std::vector<uint64_t>& values, std::vector<uint64_t>& bits, BitFilterView& view) {
    size_t words = 64;
    while (words * 64 < values.size() * 16) words *= 2;
    bits.assign(words, 0);
    view.shift = 64 - std::countr_zero(words);
    for (uint64_t v : values) {
        const uint64_t m = BitFilterView::Mix(v);
        bits[m >> view.shift] |= BitFilterView::Mask(m);
    }
    view.bits = bits.data();
}

void BuildPrefixTable(std::vector<std::pair<uint32_t, uint32_t>> prefixes, std::vector<PrefixEntry>& entries,
                      std::vector<uint64_t>& filter, PrefixTableView& view) {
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
    entries.assign(size, PrefixEntry{});
    filter.assign(PrefixTableView::kFilterWords, 0);
    view.entries = entries.data();
    view.mask = size - 1;
    view.shift = 32 - std::countr_zero(size);
    view.filter = filter.data();
    for (const auto& [key, lengths] : prefixes) {
        size_t i = view.Slot(key);
        while (entries[i].lengths && entries[i].key != key) i = (i + 1) & view.mask;
        entries[i].key = key;
        entries[i].lengths |= lengths;
        const uint64_t m = PrefixTableView::FilterMix(key);
        filter[PrefixTableView::FilterWord(m)] |= PrefixTableView::FilterMask(m);
    }
}

}  // namespace

OwnedTables::OwnedTables(std::string_view bytes) {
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
        hashes.push_back(hash);
        view_.aWordHashesToZero |= hash == 0 && !word.empty();
        // Only words of an even byte count from 2 to 15 units can equal a window of a text.
        if (word.size() % 2 == 0 && word.size() >= 2 * kMinWordUnits && word.size() <= 2 * kMaxWordUnits) {
            const auto byte = [&](size_t i) { return uint32_t(uint8_t(word[i])); };
            prefixes.emplace_back(byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24, 1u << (word.size() / 2));
            if (word.size() >= 6)
                triples.push_back(TripleKey(char16_t(byte(0) | byte(1) << 8), char16_t(byte(2) | byte(3) << 8),
                                            char16_t(byte(4) | byte(5) << 8)));
        }
        p = f + 2;
    }
    BuildHashSet(hashes, hashSlots, view_.hashes);
    BuildBitFilter(hashes, wordBits, view_.words);
    BuildBitFilter(triples, tripleBits, view_.triples);
    BuildPrefixTable(std::move(prefixes), prefixEntries, prefixFilter, view_.prefixes);
}

}  // namespace segmentation
