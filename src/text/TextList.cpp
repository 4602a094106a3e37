/*
 * Keeps a list of texts as one joined buffer plus a table of 8-byte records, and hands items out
 * in order or at random; a second class does the same handing out over a plain array. Loading
 * empties the list and appends piece by piece, and reading finds an item again through its record.
 * How far a list has been handed out lives in the object, so calls depend on the ones before them.
 */
#include "text/TextList.h"

#include <algorithm>
#include <climits>

#include "base/core/MessagePump.h"
#include "text/KeywordIndex.h"

namespace {

// Pieces of a loaded list are trimmed of code units 0-32 and U+3000 (U+00A0 is kept).
bool IsListTrimUnit(char16_t c) {
    return c <= 32 || c == 0x3000;
}

// Writes the low byte first, the order ReadInt32At expects: 258 becomes the bytes 2, 1, 0, 0.
// Shifting the unsigned copy keeps negative values well defined.
void AppendInt32(ByteBuffer& buffer, int32_t value) {
    const uint32_t v = uint32_t(value);
    const char bytes[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
    buffer.append(bytes, 4);
}

// Bytes of the record that lie past the end of the table read as 0.
int32_t ReadInt32At(const ByteBuffer& buffer, size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        if (at + i < buffer.size()) v |= uint32_t(uint8_t(buffer[at + i])) << (8 * i);
    return int32_t(v);
}

// Stops at INT32_MAX: one step more would overflow, and a negative position would pass the
// callers' end-of-list tests.
void Advance(int32_t& position) {
    if (position < INT32_MAX) ++position;
}

// Caps only the room made ahead, at 8 MB of table; longer lists still grow as items are added.
constexpr int32_t kMaxReservedItems = 1 << 20;

}  // namespace

// n is a hint for the table's room, not a limit. ItemPrefix and StopFlag stay as they are; the
// loaders empty the prefix themselves.
void rg_VarnixWenBenShuZuLei::ClearAndReserve(int32_t n) {
    TotalLength = 0;
    OffsetTable.clear();
    ItemBuffer.clear();
    ItemBuffer.shrink_to_fit();
    if (n > 0) OffsetTable.reserve(size_t(std::min(n, kMaxReservedItems)) * 8);
    Position = -1;
    // The picker refills an empty pool on its next draw.
    if (!Picker.Pool.empty()) Picker.Reset();
    IntSet.clear();
}

void rg_VarnixWenBenShuZuLei::AddItem(TextView item) {
    LastLength = int32_t(item.size());
    // The offset is the total before this item, so it must be stored before TotalLength grows.
    // Adding "ab" and then "cde" stores (0, 2) and (2, 3).
    AppendInt32(OffsetTable, TotalLength);
    AppendInt32(OffsetTable, LastLength);
    ItemBuffer.append(item);
    TotalLength += LastLength;
}

void rg_VarnixWenBenShuZuLei::ItemRange(int32_t index, int32_t* offset, int32_t* length) const {
    *offset = 0;
    *length = 0;
    if (index < 0) return;
    // Widened before multiplying, so a large index cannot overflow 32 bits. A record past the
    // table reads as offset 0, length 0.
    const size_t at = size_t(index) * 8;
    *offset = ReadInt32At(OffsetTable, at);
    *length = ReadInt32At(OffsetTable, at + 4);
}

Text rg_VarnixWenBenShuZuLei::GetItem(int32_t index) const {
    int32_t offset = 0, length = 0;
    ItemRange(index, &offset, &length);
    Text item = TextMid(ItemBuffer, offset, length);
    if (ItemPrefix.empty()) return item;
    return ItemPrefix + item;
}

Text rg_VarnixWenBenShuZuLei::TakeNextItem(bool inOrder) {
    const int32_t count = ItemCount();
    if (count == 0) return Text();
    if (inOrder) {
        Advance(Position);
        if (Position >= count) {
            // Position stays at or past count, so further calls give empty texts too.
            if (StopFlag) return Text();
            Position = 0;
        }
        return GetItem(Position);
    }
    // Here Position only counts draws; the picker chooses the item. Both ways of taking share this
    // counter.
    if (StopFlag) {
        Advance(Position);
        if (Position >= count) return Text();
    }
    return GetItem(Picker.Next(0, count - 1));
}

void rg_VarnixWenBenShuZuLei::LoadFromTextArray(const TextArray& items) {
    ClearAndReserve(int32_t(items.size()));
    ItemPrefix.clear();
    size_t total = 0;
    for (const Text& t : items) total += t.size();
    // Has to follow ClearAndReserve, which asks the buffer to give up its room.
    ItemBuffer.reserve(total);
    for (const Text& t : items) AddItem(t);
}

void rg_VarnixWenBenShuZuLei::LoadSplitAtAnyChar(TextView source, TextView separators) {
    LoadSplit(source, separators, true);
}

void rg_VarnixWenBenShuZuLei::LoadSplitAtSeparator(TextView source, TextView separator) {
    LoadSplit(source, separator, false);
}

void rg_VarnixWenBenShuZuLei::LoadSplit(TextView source, TextView separators, bool anyChar) {
    // "$1$" in front of the source: the pieces keep their blanks.
    const bool raw = source.substr(0, 3) == u"$1$";
    if (raw) source.remove_prefix(3);

    Text separator(separators);
    if (separator.empty() || separator == u"\r\n") {
        separator = anyChar ? TextView(u"\r\n") : LineBreakOf(source);
    }

    // source is read after this, so it must not be a view into ItemBuffer.
    ClearAndReserve(2000);
    ItemPrefix.clear();
    ItemBuffer.reserve(source.size());
    const size_t step = anyChar ? 1 : separator.size();
    size_t pos = 0;
    while (pos < source.size()) {
        size_t end = anyChar ? source.find_first_of(separator, pos) : source.find(separator, pos);
        if (end == TextView::npos) end = source.size();
        size_t first = pos, last = end;
        if (!raw) {
            while (first < last && IsListTrimUnit(source[first])) ++first;
            while (last > first && IsListTrimUnit(source[last - 1])) --last;
        }
        // Pieces left empty are dropped: "a, ,b" cut at "," gives "a" and "b", but with "$1$" in
        // front the blank stays as an item.
        if (last > first) AddItem(source.substr(first, last - first));
        // Skips the separator just found. For the last piece end is source.size(), so pos passes
        // the end and the loop stops.
        pos = end + step;
    }
}

// Indexes text once and looks each item up in it, ending at the first hit. With an ItemPrefix set,
// an empty entry is searched for as the prefix alone.
bool rg_VarnixWenBenShuZuLei::ContainsAnyItemIn(const Text& text) const {
    rg_VarnixKuaiSuXinZhaoWenBenLei index;
    index.BuildIndex(text, false);
    const int32_t count = ItemCount();
    for (int32_t i = 0; i < count; ++i) {
        ProcessPendingMessages();
        const Text item = GetItem(i);
        if (!item.empty() && index.FindFrom(item, 0) >= 0) return true;
    }
    return false;
}

void rg_VarnixWenBenZuQuChuLei::SetItemsFromText(TextView text) {
    Items = TextSplitChars(text, u"\r\n", true, true);
    Picker.Reset();
    Position = -1;
}

Text rg_VarnixWenBenZuQuChuLei::TakeNextItem() {
    const int32_t count = ItemCount();
    if (count == 0) return Text();
    Advance(Position);
    // Position is a public field: a value below 0 here starts over at the first item.
    if (Position < 0) Position = 0;
    if (Position > count - 1) {
        // Any StopMode but 1 wraps to the first item.
        if (StopMode == 1) return Text();
        Position = 0;
    }
    return Items[size_t(Position)];
}

Text rg_VarnixWenBenZuQuChuLei::TakeRandomItem() {
    const int32_t count = ItemCount();
    if (count == 0) return Text();
    // Draws are counted only in this mode, apart from Position, so taking in order does not use
    // them up.
    if (StopMode == 1) {
        if (RandomCount >= count) return Text();
        ++RandomCount;
    }
    return Items[size_t(Picker.Next(0, count - 1))];
}
