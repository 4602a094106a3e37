#include "text/TextItems.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "text/LineReaders.h"
#include "text/TextHelpers.h"

namespace {

inline bool IsItemBlank(char16_t c) {
    return c <= 32 || c == 0x3000;
}

// The piece number subIndex (from 1) of item cut at every whole subSeparator; empty when there is none.
TextView SubItem(TextView item, TextView subSeparator, int32_t subIndex) {
    if (subIndex < 1) return {};
    size_t from = 0;
    for (int32_t k = 1;; ++k) {
        const size_t at = item.find(subSeparator, from);
        if (k == subIndex) return item.substr(from, at == TextView::npos ? TextView::npos : at - from);
        if (at == TextView::npos) return {};
        from = at + subSeparator.size();
    }
}

// A mark per distinct item (a view into one text), in one open-addressed table of 16-byte slots, at
// most two thirds full: a lookup reads one slot, and the item's text only when the hashes agree,
// where a table of nodes would miss the cache twice and allocate once per item. The table starts
// small and doubles as items are added, so that its size follows the distinct items, not the line
// breaks (a text of blank lines with the empty ones dropped adds none).
class ItemMarks {
  public:
    explicit ItemMarks(TextView text) : base_(text.data()), slots_(kFirstSize) {}

    static uint32_t Hash(TextView item) { return uint32_t(std::hash<TextView>()(item)) | kUsed; }

    // Asks for the slot where a lookup of this hash starts, so that it is in the cache by then.
    void Prefetch(uint32_t hash) const { __builtin_prefetch(&slots_[size_t(hash) & (slots_.size() - 1)], 1); }

    // The mark of item (whose Hash is given), made 0 (and added set) when it is new. The reference
    // holds until the next call.
    int32_t& Find(TextView item, uint32_t hash, bool& added) {
        for (size_t i = Home(hash);; i = Next(i)) {
            Slot& slot = slots_[i];
            if (slot.hash == 0) {
                added = true;
                const uint32_t at = item.empty() ? 0 : uint32_t(item.data() - base_);
                if (3 * (used_ + 1) > 2 * slots_.size()) {
                    Grow();
                    return Place(Slot{hash, at, uint32_t(item.size()), 0}).mark;
                }
                ++used_;
                slot = Slot{hash, at, uint32_t(item.size()), 0};
                return slot.mark;
            }
            if (slot.hash == hash && TextView(base_ + slot.at, slot.size) == item) {
                added = false;
                return slot.mark;
            }
        }
    }

  private:
    static constexpr uint32_t kUsed = uint32_t(1) << 31;  // 0 is an empty slot
    static constexpr size_t kFirstSize = 1024;
    struct Slot {
        uint32_t hash, at, size;
        int32_t mark;
    };

    size_t Home(uint32_t hash) const { return size_t(hash) & (slots_.size() - 1); }
    size_t Next(size_t i) const { return (i + 1) & (slots_.size() - 1); }

    // Puts a slot not in the table yet into the first free place of its run.
    Slot& Place(const Slot& s) {
        size_t i = Home(s.hash);
        while (slots_[i].hash != 0) i = Next(i);
        ++used_;
        return slots_[i] = s;
    }

    // Doubles the table. The old slots are read in order, so their new places are written in two
    // runs that move forward, mostly within the cache.
    void Grow() {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        used_ = 0;
        for (const Slot& s : old)
            if (s.hash != 0) Place(s);
    }

    const char16_t* base_;
    std::vector<Slot> slots_;
    size_t used_ = 0;
};

// Hands out the items of a text with their marks, in order. Items are read and hashed some way
// ahead of their lookup, and their slots prefetched: a table larger than the cache would otherwise
// stall on every item.
template <typename NextItem, typename KeyOf>
class MarkedItems {
  public:
    MarkedItems(ItemMarks& marks, NextItem next, KeyOf keyOf) : marks_(marks), next_(next), keyOf_(keyOf) {}

    // Calls visit(item, mark, added) for every item that next gives (true), in order.
    template <typename Visit>
    void ForEach(Visit&& visit) {
        size_t head = 0, tail = 0;
        auto fill = [&] {
            TextView item;
            while (tail - head < kAhead && next_(item)) {
                Pending& p = ring_[tail++ % kAhead];
                p.item = item;
                p.key = keyOf_(item);
                p.hash = ItemMarks::Hash(p.key);
                marks_.Prefetch(p.hash);
            }
        };
        for (fill(); head < tail; fill()) {
            const Pending& p = ring_[head++ % kAhead];
            bool added = false;
            int32_t& mark = marks_.Find(p.key, p.hash, added);
            visit(p.item, mark, added);
        }
    }

  private:
    static constexpr size_t kAhead = 16;
    struct Pending {
        TextView item, key;
        uint32_t hash = 0;
    };
    ItemMarks& marks_;
    NextItem next_;
    KeyOf keyOf_;
    Pending ring_[kAhead];
};

}  // namespace

TextView TrimmedItem(TextView item) {
    size_t a = 0, b = item.size();
    while (a < b && IsItemBlank(item[a])) ++a;
    while (b > a && IsItemBlank(item[b - 1])) --b;
    return item.substr(a, b - a);
}

void DedupeTextItems(Text& content, Text& separator, int32_t kind, const Text& subSeparator, int32_t subIndex,
                     bool trim, bool dropEmpty, IntBox* count) {
    if (separator.empty() || separator == u"换行" || separator == u"\\r\\n")
        separator = u"\r\n";
    else if (separator == u"\\r")
        separator = u"\r";
    else if (separator == u"\\n")
        separator = u"\n";
    if (kind != 1 && kind != 2) kind = 0;

    rg_VarnixDouRuYiHangLei reader;
    reader.Source = std::move(content);
    reader.SetSeparator(separator);  // CR LF: the line break the content uses
    const Text& source = reader.Source;
    const TextView text = source, lineSeparator = reader.Separator;
    // The result is no longer than the source but for what longer separators between the items add;
    // there are at most one item more than separators (counted only when the separator grows).
    const size_t longer = separator.size() - std::min(separator.size(), lineSeparator.size());
    const size_t items = longer == 0 ? 0 : size_t(CountOccurrences(text, lineSeparator)) + 1;
    content.clear();
    content.reserve(source.size() + items * longer);

    // Items and keys are views into the source, which stays put until the end.
    int32_t written = 0;
    auto write = [&](TextView item) {
        if (written > 0) content += separator;
        content += item;
        ++written;
        if (count) ++count->value;
    };
    auto keyOf = [&](TextView item) {
        return subSeparator.empty() ? item : SubItem(item, subSeparator, subIndex);
    };
    // The next item, read as the reader reads a line (its separator, detected when it is CR LF),
    // without copying it; trimmed when asked. Dropped empty items are skipped; false at the end.
    auto next = [&](TextView& item) {
        while (reader.Position <= reader.LastIndex) {
            const size_t from = size_t(reader.Position);
            size_t end = text.find(lineSeparator, from);
            if (end == TextView::npos) end = text.size();
            reader.Position = int32_t(end + lineSeparator.size());
            item = text.substr(from, end - from);
            if (trim) item = TrimmedItem(item);
            if (!(dropEmpty && item.empty())) return true;
        }
        return false;
    };

    ItemMarks marks(text);
    MarkedItems marked(marks, next, keyOf);
    if (kind == 0) {
        marked.ForEach([&](TextView item, int32_t&, bool added) {
            if (added) write(item);
        });
        return;
    }
    // Mark 0: seen once so far; 1: seen again.
    marked.ForEach([&](TextView item, int32_t& mark, bool added) {
        if (added || mark != 0) return;
        mark = 1;
        if (kind == 2) write(item);
    });
    if (kind == 1) {
        reader.Position = 0;  // the items once more, from the start
        marked.ForEach([&](TextView item, int32_t& mark, bool) {
            if (mark == 0) write(item);
        });
    }
}
