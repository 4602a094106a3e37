/*
 * Removes element texts from a page one after another without changing the page itself: deletions
 * are kept as ranges in the page's own unit offsets. The constructor works out how the records
 * nest and groups those with equal texts. Delete picks a target from the groups, Remove enters its
 * range, and MarkAroundBroken flags the elements around it. JunctionIsPlain then decides whether
 * the groups still describe the page; if not, StartSearching builds the current text once, and
 * later deletions find and erase in that copy.
 */
#include "text/HtmlElementDeleter.h"

#include <algorithm>
#include <bit>
#include <climits>

namespace {
constexpr uint64_t kMod = (uint64_t(1) << 61) - 1;
constexpr uint64_t kBase = 1000003;

// Both factors must be below kMod. As 2^61 leaves remainder 1 modulo kMod, the bits above the
// lowest 61 are simply added to them, and one subtraction brings the sum back into range.
uint64_t MulMod(uint64_t a, uint64_t b) {
    const __uint128_t p = __uint128_t(a) * b;
    const uint64_t r = uint64_t(p & kMod) + uint64_t(p >> 61);
    return r >= kMod ? r - kMod : r;
}
uint64_t AddMod(uint64_t a, uint64_t b) {
    a += b;
    return a >= kMod ? a - kMod : a;
}

}  // namespace

// The page is held by reference, so it must outlive the deleter and stay unchanged. Records must
// come in ascending start order: the ">" lookup, the stack of enclosing records and the groups'
// sorted starts rely on it.
ElementTextDeleter::ElementTextDeleter(const Text& page, const Text& tagName, const PositionList& records)
    : page_(page), tagName_(tagName) {
    prefix_.reserve(page.size() + 1);
    prefix_.push_back(0);
    for (char16_t c : page) prefix_.push_back(AddMod(MulMod(prefix_.back(), kBase), c));
    for (size_t u = 0; u < page.size(); ++u)
        if (page[u] == u'<' || page[u] == u'>') brackets_.push_back(int32_t(u));
    bracketLink_.resize(brackets_.size());
    for (size_t k = 0; k < brackets_.size(); ++k) bracketLink_[k] = int32_t(k);

    std::unordered_map<uint64_t, std::vector<int32_t>> openings, wholes;
    openings.reserve(size_t(records.Count()));
    wholes.reserve(size_t(records.Count()));
    groups_.reserve(size_t(records.Count()) * 2);
    byStart_.reserve(size_t(records.Count()));
    std::vector<int32_t> around;  // the records that contain the current one, innermost last
    bool nested = true, openSeen = false;
    size_t gt = 0;
    bool gtKnown = false;
    members_.reserve(size_t(records.Count()));
    for (const auto& r : records) {
        Member m;
        m.start = r->P10 / 2;
        m.length = (r->P11 - r->P10) / 2;
        // The last ">" found stays the answer while it is not before the current start, and
        // finding none holds for later starts too, so the page is not scanned again for each
        // record.
        if (!gtKnown || (gt != Text::npos && gt < size_t(m.start))) {
            gt = page.find(u'>', size_t(m.start));
            gtKnown = true;
        }
        m.openLength = gt == Text::npos ? m.length : int32_t(gt) - m.start + 1;
        // "<b>x</b>" has an opening tag of 3 units out of 8 and is closed; "<br/>" is all opening
        // tag with "/" before the ">" and is self-closed; "<br>" is open only.
        if (m.length > m.openLength)
            m.kind = Kind::kClosed;
        else if (m.length == m.openLength && m.length >= 2 && page[size_t(m.End()) - 2] == u'/')
            m.kind = Kind::kSelfClosed;
        else
            m.kind = Kind::kOpenOnly;
        if (m.length < m.openLength) nested = false;

        while (!around.empty() && members_[size_t(around.back())].End() <= m.start) around.pop_back();
        if (!around.empty()) {
            const Member& parent = members_[size_t(around.back())];
            if (parent.End() < m.End()) nested = false;  // overlapping elements
            m.parent = around.back();
            m.insideClosed = parent.kind == Kind::kClosed || parent.insideClosed;
        }
        // Read before openSeen is updated, so that an element does not count as standing before
        // itself.
        m.openBefore = openSeen;
        if (m.kind == Kind::kOpenOnly) openSeen = true;

        const int32_t index = int32_t(members_.size());
        // JoinGroup may return a new, empty group, and a later call that compares with it reads
        // starts[0], so the member and its start are entered right after the call. The slot is the
        // group's size before that entry.
        m.openingGroup = JoinGroup(openings, m.start, m.openLength);
        m.slot = int32_t(groups_[size_t(m.openingGroup)].members.size());
        groups_[size_t(m.openingGroup)].members.push_back(index);
        groups_[size_t(m.openingGroup)].starts.push_back(m.start);
        if (m.kind == Kind::kClosed) {
            m.wholeGroup = JoinGroup(wholes, m.start, m.length);
            groups_[size_t(m.wholeGroup)].members.push_back(index);
            groups_[size_t(m.wholeGroup)].starts.push_back(m.start);
        } else {
            m.wholeGroup = m.openingGroup;
        }
        byStart_[m.start] = index;
        members_.push_back(m);
        around.push_back(index);
    }
    // Filled from the back: a slot takes over the next one's run end when that member starts
    // inside it. Members at 0, 5 and 40 with lengths 30, 10 and 10 get run ends 1, 1 and 2.
    for (Group& g : groups_) {
        g.runEnd.assign(g.members.size(), 0);
        for (size_t k = g.members.size(); k-- > 0;) {
            const bool next = k + 1 < g.members.size() &&
                              members_[size_t(g.members[k + 1])].start < members_[size_t(g.members[k])].End();
            g.runEnd[k] = next ? g.runEnd[k + 1] : int32_t(k);
        }
    }
    // Overlapping or cut records make the parent links unreliable, and an empty tag name gives
    // JunctionIsPlain no name to look for, so these cases search from the first deletion on.
    if (!nested || tagName_.empty()) StartSearching();
}

// The hash at the stretch's end minus the one at its start times kBase^length. The power is built
// by squaring: length 5 (binary 101) multiplies kBase by kBase^4. Adding kMod - head subtracts
// without going below zero.
uint64_t ElementTextDeleter::Hash(int32_t from, int32_t length) const {
    uint64_t power = 1, base = kBase;
    for (uint32_t e = uint32_t(length); e; e >>= 1, base = MulMod(base, base))
        if (e & 1) power = MulMod(power, base);
    const uint64_t head = MulMod(prefix_[size_t(from)], power);
    return AddMod(prefix_[size_t(from + length)], kMod - head);
}

// The hash only narrows the candidates; comparing the texts decides, so a collision cannot put
// different texts into one group.
int32_t ElementTextDeleter::JoinGroup(std::unordered_map<uint64_t, std::vector<int32_t>>& map, int32_t at,
                                      int32_t length) {
    std::vector<int32_t>& candidates = map[Hash(at, length)];
    for (int32_t gi : candidates) {
        const Group& g = groups_[size_t(gi)];
        // Equal texts never overlap, so these comparisons read every unit at most once per group.
        if (g.length == length && page_.compare(size_t(at), size_t(length), page_, size_t(g.starts[0]),
                                                size_t(length)) == 0)
            return gi;
    }
    Group g;
    g.length = length;
    groups_.push_back(std::move(g));
    candidates.push_back(int32_t(groups_.size() - 1));
    return int32_t(groups_.size() - 1);
}

bool ElementTextDeleter::Alive(int32_t unit) const {
    return removedBits_.empty() || !(removedBits_[size_t(unit) / 64] >> (unit % 64) & 1);
}

// Partial blocks are counted by their bits, whole blocks between them as a difference of two
// prefix sums. For [10, 200) that is the bits of 10-63 and 192-199, plus blocks 0-2 minus block 0
// from the tree.
int32_t ElementTextDeleter::RemovedIn(int32_t from, int32_t to) const {
    if (removedBits_.empty() || to <= from) return 0;
    auto bits = [&](int32_t a, int32_t b) {  // within one word
        const uint64_t word = removedBits_[size_t(a) / 64] >> (a % 64);
        const int32_t n = b - a;
        // Shifting a 64-bit value by 64 is undefined, so a full word is taken without a mask.
        return int32_t(std::popcount(n == 64 ? word : word & ((uint64_t(1) << n) - 1)));
    };
    const int32_t firstBlock = from / 64, lastBlock = (to - 1) / 64;
    if (firstBlock == lastBlock) return bits(from, to);
    int32_t sum = bits(from, (firstBlock + 1) * 64) + bits(lastBlock * 64, to);
    for (int32_t i = lastBlock; i > 0; i -= i & -i) sum += blockTree_[size_t(i)];          // blocks < last
    for (int32_t i = firstBlock + 1; i > 0; i -= i & -i) sum -= blockTree_[size_t(i)];  // blocks <= first
    return sum;
}

// The units passed must still be alive: setting a bit twice changes nothing, but blockTree_ would
// count it twice and CurrentLength would come out too small.
void ElementTextDeleter::MarkRemoved(int32_t from, int32_t to) {
    if (removedBits_.empty()) {
        removedBits_.assign(page_.size() / 64 + 1, 0);
        blockTree_.assign(page_.size() / 64 + 2, 0);
    }
    for (int32_t u = from; u < to;) {
        const int32_t block = u / 64, end = std::min(to, (block + 1) * 64);
        const int32_t n = end - u;
        removedBits_[size_t(block)] |= (n == 64 ? ~uint64_t(0) : ((uint64_t(1) << n) - 1)) << (u % 64);
        for (int32_t i = block + 1; i < int32_t(blockTree_.size()); i += i & -i) blockTree_[size_t(i)] += n;
        u = end;
    }
    // Every unit is marked once, so over all deletions each bracket is unlinked once.
    for (auto k = std::lower_bound(brackets_.begin(), brackets_.end(), from); k != brackets_.end() && *k < to; ++k) {
        const size_t i = size_t(k - brackets_.begin());
        bracketLink_[i] = int32_t(i) - 1;
    }
}

// Links of deleted brackets lead only to lower indexes, so the walk ends. With brackets 2, 3 and 4
// deleted and 1 alive, a call for 4 returns 1 and leaves all three linked to 1. A k of -1 comes
// back as -1.
int32_t ElementTextDeleter::LastAliveBracket(int32_t k) const {
    int32_t root = k;
    while (root >= 0 && bracketLink_[size_t(root)] != root) root = bracketLink_[size_t(root)];
    while (k > root) {  // every bracket passed now points straight at the answer
        const int32_t next = bracketLink_[size_t(k)];
        bracketLink_[size_t(k)] = root;
        k = next;
    }
    return root;
}

// Compares piece by piece between the deleted ranges, so the remains are never copied. It fails
// when a piece differs or runs past the text, and at the end when the text has units left over.
bool ElementTextDeleter::RemainsEqual(const Member& m, TextView text) const {
    size_t k = 0;
    for (int32_t u = m.start; u < m.End();) {
        auto next = removed_.upper_bound(u);
        if (next != removed_.begin() && std::prev(next)->second > u) {
            u = std::prev(next)->second;
            continue;
        }
        const int32_t pieceEnd = next != removed_.end() ? std::min(next->first, m.End()) : m.End();
        const size_t length = size_t(pieceEnd - u);
        if (k + length > text.size() || TextView(page_).substr(size_t(u), length) != text.substr(k, length))
            return false;
        k += length;
        u = pieceEnd;
    }
    return k == text.size();
}

// The cursor only goes forward, so a group must be asked with the same untouchedOnly each time:
// Delete passes true for whole texts and false for opening tags. A broken element still offers its
// opening tag, which a true call would skip for good.
int32_t ElementTextDeleter::FirstCopy(int32_t group, bool untouchedOnly) {
    Group& g = groups_[size_t(group)];
    for (; g.cursor < g.members.size(); ++g.cursor) {
        const Member& m = members_[size_t(g.members[g.cursor])];
        // A copy that was cut into or deleted never becomes a copy again.
        if (Alive(m.start) && (!untouchedOnly || !m.broken)) return g.members[g.cursor];
    }
    return -1;
}

// Finds the first broken element starting before `before` whose remains spell the text.
// "<b>x<b>y</b></b>" has 16 units; with the inner 8 deleted, its current length is 8 and it reads
// "<b>x</b>".
int32_t ElementTextDeleter::FirstRemains(int32_t group, int32_t length, TextView text, int32_t before) {
    Group& g = groups_[size_t(group)];
    auto firstSlotFrom = [&](int32_t unit) {
        return int32_t(std::lower_bound(g.starts.begin(), g.starts.end(), unit) - g.starts.begin());
    };
    auto aliveBroken = [&](int32_t slot) {
        const Member& m = members_[size_t(g.members[size_t(slot)])];
        return m.broken && Alive(m.start);
    };
    // Page order; an element shorter than the text (or as long, but different) cannot hold a match
    // inside it either, so its inner elements are skipped.
    for (auto it = g.broken.begin(); it != g.broken.end();) {
        const int32_t slot = *it;
        const Member& m = members_[size_t(g.members[size_t(slot)])];
        if (m.start >= before) break;
        if (!Alive(m.start)) {
            it = g.broken.erase(it);
            continue;
        }
        const int32_t current = CurrentLength(m);
        if (current > length) {
            // Down a chain of elements nested one in the next the lengths fall: find the last one that
            // is still too long by halving instead of stepping.
            int32_t lo = slot, hi = g.runEnd[size_t(slot)];
            // Breaking an element breaks those around it, and deleting one whole deletes those
            // inside it, so the members both alive and broken come first in the chain. This finds
            // the last of them.
            while (lo < hi) {
                const int32_t mid = lo + (hi - lo + 1) / 2;
                if (aliveBroken(mid)) lo = mid; else hi = mid - 1;
            }
            const int32_t last = lo;
            // With current lengths 90, 60, 40 and 25 and a wanted length of 40, the halving stops
            // at the 60; the member after it is the only one in the chain that can match.
            lo = slot;
            hi = last;
            while (lo < hi) {
                const int32_t mid = lo + (hi - lo + 1) / 2;
                if (CurrentLength(members_[size_t(g.members[size_t(mid)])]) > length) lo = mid; else hi = mid - 1;
            }
            if (lo == last) {
                it = g.broken.upper_bound(lo);
                continue;
            }
            const int32_t inner = g.members[size_t(lo + 1)];
            const Member& c = members_[size_t(inner)];
            if (c.start >= before) break;
            if (CurrentLength(c) == length && RemainsEqual(c, text)) return inner;
            // Members inside c are shorter still, so the search goes on with the first one that
            // starts at or after its end.
            it = g.broken.lower_bound(firstSlotFrom(c.End()));
            continue;
        }
        if (current == length && RemainsEqual(m, text)) return g.members[size_t(slot)];
        it = g.broken.lower_bound(firstSlotFrom(m.End()));
    }
    return -1;
}

// Merges the new range with those it overlaps or touches and marks only the gaps. With [5, 8) and
// [12, 20) deleted, Remove(3, 15) marks 3-4 and 8-11, leaves the single range [3, 20) and returns
// 3.
int32_t ElementTextDeleter::Remove(int32_t from, int32_t to) {
    int32_t lo = from, hi = to, next = from;
    auto it = removed_.upper_bound(from);
    if (it != removed_.begin() && std::prev(it)->second >= from) --it;
    while (it != removed_.end() && it->first <= to) {
        if (it->first > next) MarkRemoved(next, std::min(it->first, to));
        next = std::max(next, it->second);
        lo = std::min(lo, it->first);
        hi = std::max(hi, it->second);
        it = removed_.erase(it);
    }
    if (to > next) MarkRemoved(next, to);
    removed_[lo] = hi;
    return lo;
}

// Stops at the first parent already broken, since the parents of that one were marked with it.
void ElementTextDeleter::MarkAroundBroken(int32_t record) {
    for (int32_t p = members_[size_t(record)].parent; p >= 0 && !members_[size_t(p)].broken;
         p = members_[size_t(p)].parent) {
        Member& m = members_[size_t(p)];
        m.broken = true;
        groups_[size_t(m.openingGroup)].broken.insert(m.slot);
    }
}

// tagName_ must be in lower case, as only the page's units are lowered. For the name "b", "<b>"
// and "</b" count and "<br" does not; after "</" the unit following the name is not looked at.
bool ElementTextDeleter::StartsTagOfName(TextView units) const {
    const size_t n = tagName_.size();
    if (units.size() < n + 1 || units[0] != u'<') return false;
    if (units[1] == u'/') {  // an end tag, or the start of one that was cut
        if (units.size() < n + 2) return false;
        for (size_t i = 0; i < n; ++i)
            if (AsciiLower(units[i + 2]) != tagName_[i]) return false;
        return true;
    }
    for (size_t i = 0; i < n; ++i)
        if (AsciiLower(units[i + 1]) != tagName_[i]) return false;
    return units.size() == n + 1 || !ContinuesTagName(AsciiLower(units[n + 1]));
}

Text ElementTextDeleter::AliveUnitsFrom(int32_t from, size_t count) const {
    Text out;
    for (int32_t u = from; u < int32_t(page_.size()) && out.size() < count;) {
        auto next = removed_.upper_bound(u);
        if (next != removed_.begin() && std::prev(next)->second > u) {
            u = std::prev(next)->second;
            continue;
        }
        const int32_t pieceEnd = next != removed_.end() ? next->first : int32_t(page_.size());
        const size_t take = std::min(count - out.size(), size_t(pieceEnd - u));
        out.append(page_, size_t(u), take);
        u += int32_t(take);
    }
    return out;
}

bool ElementTextDeleter::JunctionIsPlain(int32_t at) const {
    // Every "<" after the last ">" before the deleted range opens something that now runs into the
    // text after it. That matters only where it is (or now reads as) a start or end tag of the
    // name: then a tag was cut, or a new one formed across the gap. Only brackets that are still
    // there are looked at, so the text left between earlier deletions is not walked again.
    const size_t n = tagName_.size();
    int32_t k = int32_t(std::lower_bound(brackets_.begin(), brackets_.end(), at) - brackets_.begin()) - 1;
    for (k = LastAliveBracket(k); k >= 0; k = LastAliveBracket(k - 1)) {
        const int32_t u = brackets_[size_t(k)];
        if (page_[size_t(u)] == u'>') return true;
        // The original units show a tag that was cut, the alive ones a tag that has just formed:
        // in "<<b>x</b>b>" deleting the element leaves "<b>", which only the second test sees.
        if (StartsTagOfName(TextView(page_).substr(size_t(u), n + 2)) || StartsTagOfName(AliveUnitsFrom(u, n + 2)))
            return false;
    }
    return true;
}

void ElementTextDeleter::StartSearching() {
    // Result has to run before the flag is set: once searching_ is true it returns searched_
    // itself.
    searched_ = Result();
    searching_ = true;
}

void ElementTextDeleter::Delete(int32_t startByte) {
    auto found = byStart_.find(startByte / 2);
    if (found == byStart_.end()) return;
    const Member& m = members_[size_t(found->second)];
    const TextView text = TextView(page_).substr(size_t(m.start), size_t(m.length));
    if (searching_) {
        const size_t at = searched_.find(text);
        if (at != Text::npos) searched_.erase(at, text.size());
        return;
    }
    if (m.kind == Kind::kClosed) {
        // The untouched copy is looked up first because its start limits the search among the
        // remains: a match found there stands earlier and so is the one to delete.
        const int32_t copy = FirstCopy(m.wholeGroup, true);
        const int32_t before = copy >= 0 ? members_[size_t(copy)].start : INT32_MAX;
        const int32_t remains = FirstRemains(m.openingGroup, m.length, text, before);
        const int32_t target = remains >= 0 ? remains : copy;
        if (target < 0) return;
        const Member& t = members_[size_t(target)];
        const int32_t at = Remove(t.start, t.End());
        MarkAroundBroken(target);
        if (!JunctionIsPlain(at)) StartSearching();
        return;
    }
    // An opening tag alone occurs wherever an element with that opening tag starts.
    const int32_t copy = FirstCopy(m.openingGroup, false);
    if (copy < 0) return;
    const Member& t = members_[size_t(copy)];
    const int32_t at = Remove(t.start, t.start + t.openLength);
    MarkAroundBroken(copy);
    // Taking away a start tag changes which end tag closes the elements around it unless it is one
    // that no end tag closed; a self-closed one only when nothing around it or before it depends on it.
    const bool keepsNesting = t.kind == Kind::kOpenOnly ||
                              (t.kind == Kind::kSelfClosed && !t.insideClosed && !t.openBefore);
    // A further "<" inside the deleted text may itself read as the start of a tag, so that case
    // goes on by searching as well.
    if (!keepsNesting || text.find(u'<', 1) != TextView::npos || !JunctionIsPlain(at)) StartSearching();
}

Text ElementTextDeleter::Result() const {
    if (searching_) return searched_;
    Text out;
    out.reserve(page_.size());
    int32_t kept = 0;
    // The map is ordered and its ranges are disjoint, so copying the gaps in turn gives the
    // remaining units in page order.
    for (const auto& [from, to] : removed_) {
        out.append(page_, size_t(kept), size_t(from - kept));
        kept = to;
    }
    out.append(page_, size_t(kept), Text::npos);
    return out;
}
