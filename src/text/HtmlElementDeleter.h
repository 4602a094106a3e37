// Deleting the texts of collected elements one by one, each at its first occurrence in the page as
// the deletions before it left the page, without searching the whole page for every element.
//
// An occurrence of an element's text begins with its opening tag, so it stands where an element with
// the same opening tag starts. It is either an untouched copy (an element with the same whole text, or
// for an element that is its opening tag alone, any element with that opening tag) or an element from
// which earlier deletions took inner elements, whose remains now spell the text. The deleter keeps,
// per opening tag, its elements in page order, a cursor on the first untouched copy and the set of
// elements that lost something. Where its bookkeeping cannot follow a deletion (one that cuts into a
// tag, unbalances the nesting, or elements that are not nested properly) it goes on by searching the
// page, as before.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

#include "base/core/Text.h"
#include "text/HtmlTag.h"

class ElementTextDeleter {
  public:
    // records: the whole elements (opening tag through end tag) of one lower-case tag name found in
    // page, in page order, with byte offsets.
    ElementTextDeleter(const Text& page, const Text& tagName, const PositionList& records);

    // Deletes the first occurrence of the text of the record that starts at that byte offset.
    void Delete(int32_t startByte);
    // The page after the deletions so far.
    Text Result() const;
    // Whether every deletion so far was followed without searching the page.
    bool Followed() const { return !searching_; }

  private:
    enum class Kind : uint8_t { kClosed, kOpenOnly, kSelfClosed };
    struct Member {
        int32_t start = 0, length = 0, openLength = 0;
        Kind kind = Kind::kClosed;
        int32_t parent = -1;       // nearest record around it
        int32_t openingGroup = 0;  // records with the same opening tag
        int32_t slot = 0;          // its index in that group
        int32_t wholeGroup = 0;    // records with the same whole text
        bool broken = false;       // an earlier deletion took something out of it
        bool insideClosed = false;
        bool openBefore = false;  // an element that found no end tag starts before it
        int32_t End() const { return start + length; }
    };
    struct Group {
        int32_t length = 0;
        std::vector<int32_t> members;  // record indexes in page order
        std::vector<int32_t> starts;
        std::vector<int32_t> runEnd;  // last slot of the chain of nested members from this slot
        size_t cursor = 0;
        std::set<int32_t> broken;  // slots
    };

    int32_t JoinGroup(std::unordered_map<uint64_t, std::vector<int32_t>>& map, int32_t at, int32_t length);
    uint64_t Hash(int32_t from, int32_t length) const;
    bool Alive(int32_t unit) const;
    int32_t RemovedIn(int32_t from, int32_t to) const;
    void MarkRemoved(int32_t from, int32_t to);  // units not deleted before
    int32_t CurrentLength(const Member& m) const { return m.length - RemovedIn(m.start, m.End()); }
    bool RemainsEqual(const Member& m, TextView text) const;
    int32_t FirstCopy(int32_t group, bool untouchedOnly);
    int32_t FirstRemains(int32_t group, int32_t length, TextView text, int32_t before);
    // Marks [from, to) deleted and returns where the merged deleted range around it starts.
    int32_t Remove(int32_t from, int32_t to);
    void MarkAroundBroken(int32_t record);
    bool JunctionIsPlain(int32_t at) const;
    bool StartsTagOfName(TextView units) const;
    Text AliveUnitsFrom(int32_t from, size_t count) const;
    // The index in brackets_ of the last "<" or ">" at or before bracket k that is not deleted; -1
    // when there is none.
    int32_t LastAliveBracket(int32_t k) const;
    void StartSearching();

    const Text& page_;
    Text tagName_;
    std::vector<uint64_t> prefix_;  // polynomial hashes of the page's prefixes
    std::vector<Member> members_;
    std::unordered_map<int32_t, int32_t> byStart_;  // start unit -> record
    std::vector<Group> groups_;
    std::map<int32_t, int32_t> removed_;  // deleted unit ranges [first, end), disjoint
    // Deleted units, made on the first deletion: one bit per unit, and a Fenwick tree of the count
    // per 64-unit block, so that the deleted units of any range are counted in logarithmic time.
    std::vector<uint64_t> removedBits_;
    std::vector<int32_t> blockTree_;
    // The units of the page that are "<" or ">", ascending, and for each one the bracket to look at
    // next when it has been deleted (itself while alive; chains are shortened as they are followed),
    // so that the walk back from a junction skips deleted brackets and the text between them at once.
    std::vector<int32_t> brackets_;
    mutable std::vector<int32_t> bracketLink_;
    bool searching_ = false;
    Text searched_;  // the page once the deleter searches
};
