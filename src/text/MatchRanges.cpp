#include "text/MatchRanges.h"

#include <algorithm>

namespace {

constexpr int32_t kDropped = -1;

int32_t EntryCount(const IntArray& starts, const IntArray& lengths, const IntArray* tags) {
    size_t n = std::min(starts.size(), lengths.size());
    if (tags) n = std::min(n, tags->size());
    return int32_t(n);
}

// Keeps the longest range of each start; of equally long ones the last in sorted order.
// Returns the number of entries marked as dropped.
int32_t KeepOneRangePerStart(IntArray& starts, const IntArray& lengths, int32_t n) {
    int32_t removed = 0;
    int32_t r = -1;
    for (int32_t i = 0; i < n; ++i) {
        if (r < 0 || starts[size_t(i)] != starts[size_t(r)]) {
            r = i;
        } else if (lengths[size_t(i)] < lengths[size_t(r)]) {
            starts[size_t(i)] = kDropped;
            ++removed;
        } else {
            starts[size_t(r)] = kDropped;
            ++removed;
            r = i;
        }
    }
    return removed;
}

// Entry indexes ordered by start (stable), by a radix sort over 11-bit digits. Starts must be >= 0.
std::vector<uint32_t> OrderByStart(const IntArray& starts, int32_t n, int32_t maxStart) {
    std::vector<uint32_t> order(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) order[size_t(i)] = uint32_t(i);
    // Hits found position by position come in order already.
    if (std::is_sorted(starts.begin(), starts.begin() + n)) return order;
    std::vector<uint32_t> scratch(static_cast<size_t>(n));
    constexpr int kBits = 11;
    constexpr uint32_t kBuckets = 1u << kBits;
    for (int shift = 0; shift < 32 && (uint32_t(maxStart) >> shift) != 0; shift += kBits) {
        uint32_t counts[kBuckets + 1] = {};
        for (uint32_t i : order) ++counts[((uint32_t(starts[i]) >> shift) & (kBuckets - 1)) + 1];
        for (uint32_t b = 1; b <= kBuckets; ++b) counts[b] += counts[b - 1];
        for (uint32_t i : order) scratch[counts[(uint32_t(starts[i]) >> shift) & (kBuckets - 1)]++] = i;
        order.swap(scratch);
    }
    return order;
}

// The shell sort is quadratic on some orders (two interleaved ascending runs of 2^17 ranges take
// seconds). When the survivor of every start is the same whichever of its equally long ranges
// wins (no tags, or equal tags, as hits of one word have), the order among equal starts cannot
// show, and a radix sort gives the same result. Then the arrays get one range per start and the
// result is true; otherwise nothing changes and the result is false.
bool SortAndKeepOnePerStartFast(IntArray& starts, IntArray& lengths, IntArray* tags, int32_t n) {
    int32_t maxStart = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (starts[size_t(i)] < 0) return false;
        maxStart = std::max(maxStart, starts[size_t(i)]);
    }
    const std::vector<uint32_t> order = OrderByStart(starts, n, maxStart);

    IntArray newStarts, newLengths, newTags;
    newStarts.reserve(size_t(n));
    newLengths.reserve(size_t(n));
    if (tags) newTags.reserve(size_t(n));
    for (size_t g = 0; g < order.size();) {
        const int32_t start = starts[order[g]];
        uint32_t best = order[g];
        bool tied = false;  // another range as long as best with another tag
        size_t k = g + 1;
        for (; k < order.size() && starts[order[k]] == start; ++k) {
            const uint32_t i = order[k];
            if (lengths[i] > lengths[best]) {
                best = i;
                tied = false;
            } else if (lengths[i] == lengths[best] && tags && (*tags)[i] != (*tags)[best]) {
                tied = true;
            }
        }
        if (tied) return false;
        newStarts.push_back(start);
        newLengths.push_back(lengths[best]);
        if (tags) newTags.push_back((*tags)[best]);
        g = k;
    }
    starts = std::move(newStarts);
    lengths = std::move(newLengths);
    if (tags) *tags = std::move(newTags);
    return true;
}

}  // namespace

void SortRangesByStart(IntArray& starts, IntArray& lengths, IntArray* tags) {
    const int32_t n = EntryCount(starts, lengths, tags);
    for (int32_t gap = n / 2; gap > 0; gap /= 2) {
        for (int32_t i = gap; i < n; ++i) {
            const int32_t start = starts[size_t(i)], length = lengths[size_t(i)];
            const int32_t tag = tags ? (*tags)[size_t(i)] : 0;
            int32_t j = i;
            for (; j >= gap && starts[size_t(j - gap)] > start; j -= gap) {
                starts[size_t(j)] = starts[size_t(j - gap)];
                lengths[size_t(j)] = lengths[size_t(j - gap)];
                if (tags) (*tags)[size_t(j)] = (*tags)[size_t(j - gap)];
            }
            starts[size_t(j)] = start;
            lengths[size_t(j)] = length;
            if (tags) (*tags)[size_t(j)] = tag;
        }
    }
}

void CompactRangeArrays(int32_t count, int32_t removedCount, IntArray& starts, IntArray& lengths,
                        IntArray* tags) {
    count = std::min(count, EntryCount(starts, lengths, tags));
    const size_t keep = size_t(std::max(0, count - std::max(0, removedCount)));
    IntArray newStarts, newLengths, newTags;
    newStarts.reserve(keep);
    newLengths.reserve(keep);
    if (tags) newTags.reserve(keep);
    for (int32_t i = 0; i < count; ++i) {
        if (starts[size_t(i)] == kDropped) continue;
        newStarts.push_back(starts[size_t(i)]);
        newLengths.push_back(lengths[size_t(i)]);
        if (tags) newTags.push_back((*tags)[size_t(i)]);
    }
    starts = std::move(newStarts);
    lengths = std::move(newLengths);
    if (tags) *tags = std::move(newTags);
}

void ResolveOverlappingRanges(IntArray& starts, IntArray& lengths, int32_t touchingIsSeparate, int32_t mode,
                              IntArray* tags) {
    const int32_t n = EntryCount(starts, lengths, tags);
    int32_t removed = 0;
    int32_t c = -1;
    int64_t e = -1;  // end of the current range; 64 bits so that start + length cannot overflow
    auto drop = [&](int32_t i) {
        starts[size_t(i)] = kDropped;
        ++removed;
    };
    for (int32_t i = 0; i < n; ++i) {
        const int64_t start = starts[size_t(i)];
        const int64_t end = start + lengths[size_t(i)];
        const bool overlaps = c >= 0 && (touchingIsSeparate ? start < e : start <= e);
        if (!overlaps) {
            c = i;
            e = end;
            continue;
        }
        if (end <= e) {
            drop(i);  // inside the current range
            continue;
        }
        const int32_t li = lengths[size_t(i)], lc = lengths[size_t(c)];
        if (mode == 0) {
            lengths[size_t(c)] = int32_t(end - starts[size_t(c)]);
            e = end;
            drop(i);
        } else if (li > lc || (li == lc && mode == 2)) {
            drop(c);
            c = i;
            e = end;
        } else if (li < lc || mode == 3) {
            drop(i);
        } else {
            c = i;  // equal lengths in mode 1: both stay
            e = end;
        }
    }
    if (removed > 0) CompactRangeArrays(n, removed, starts, lengths, tags);
}

void ResolveMatchRangesStepByStep(IntArray& starts, IntArray& lengths, int32_t touchingIsSeparate,
                                  int32_t mode, IntArray* tags) {
    const int32_t n = EntryCount(starts, lengths, tags);
    SortRangesByStart(starts, lengths, tags);
    const int32_t removed = KeepOneRangePerStart(starts, lengths, n);
    CompactRangeArrays(n, removed, starts, lengths, tags);
    if (mode != -1) ResolveOverlappingRanges(starts, lengths, touchingIsSeparate, mode, tags);
}

void ResolveMatchRanges(IntArray& starts, IntArray& lengths, int32_t touchingIsSeparate, int32_t mode,
                        IntArray* tags) {
    const int32_t n = EntryCount(starts, lengths, tags);
    if (n == 0) return;
    if (!SortAndKeepOnePerStartFast(starts, lengths, tags, n)) {
        ResolveMatchRangesStepByStep(starts, lengths, touchingIsSeparate, mode, tags);
        return;
    }
    if (mode != -1) ResolveOverlappingRanges(starts, lengths, touchingIsSeparate, mode, tags);
}
