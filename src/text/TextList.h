// Compact text list (all items in one text plus an offset table) and the take-out group.
#pragma once

#include <cstdint>
#include <set>

#include "base/core/Containers.h"
#include "base/core/ObjectBase.h"
#include "text/NonRepeatingRandom.h"

class rg_VarnixWenBenShuZuLei : public Object<rg_VarnixWenBenShuZuLei> {
  public:
    Text ItemBuffer;          // all items concatenated
    Text ItemPrefix;          // put in front of every item read; the loaders empty it
    ByteBuffer OffsetTable;   // per item: int32 offset, int32 length (code units), little-endian
    int32_t TotalLength = 0;  // code units in ItemBuffer
    int32_t LastLength = 0;   // length of the item added last
    int32_t Position = -1;    // item taken last in order; with StopFlag at random: taken count - 1
    rg_VarnixSuiJiShuBuChongFuLei Picker;
    int32_t StopFlag = 0;      // non-zero: every item is handed out once, then only empty texts
    std::set<int32_t> IntSet;  // travels with copies and streams; nothing here fills it

    int32_t ItemCount() const { return int32_t(OffsetTable.size() / 8); }

    void ClearAndReserve(int32_t n);
    void AddItem(TextView item);
    // The item with ItemPrefix in front; an index outside the list gives the prefix alone.
    Text GetItem(int32_t index) const;
    // In order (wrapping unless StopFlag) or at random without repeats; empty when there is none.
    Text TakeNextItem(bool inOrder);
    void LoadFromTextArray(const TextArray& items);
    // Pieces between any of the separator characters (empty or CR LF: CR and LF).
    void LoadSplitAtAnyChar(TextView source, TextView separators);
    // Pieces between occurrences of the whole separator (empty or CR LF: the source's own line break).
    void LoadSplitAtSeparator(TextView source, TextView separator);
    // Whether any non-empty item (as GetItem gives it) occurs in text, case-sensitively.
    bool ContainsAnyItemIn(const Text& text) const;
    void Assign(const rg_VarnixWenBenShuZuLei& other) { *this = other; }

    ZT_OBJECT(rg_Varnix_MingLingJi, rg_VarnixWenBenShuZuLei, ItemBuffer, ItemPrefix, OffsetTable, TotalLength,
              LastLength, Position, Picker, StopFlag, IntSet)

  private:
    void ItemRange(int32_t index, int32_t* offset, int32_t* length) const;
    void LoadSplit(TextView source, TextView separators, bool anyChar);
};

// A TextArray handed out in order (wrapping) or at random without repeats.
class rg_VarnixWenBenZuQuChuLei : public Object<rg_VarnixWenBenZuQuChuLei> {
  public:
    TextArray Items;
    rg_VarnixSuiJiShuBuChongFuLei Picker;
    int32_t Position = -1;    // item taken last in order
    int32_t StopMode = 0;     // exactly 1: each item once per way of taking, then empty texts
    int32_t RandomCount = 0;  // items taken at random while StopMode is 1

    int32_t ItemCount() const { return int32_t(Items.size()); }
    // Items become the text's lines (split at CR and at LF), trimmed, empty ones dropped.
    void SetItemsFromText(TextView text);
    Text TakeNextItem();
    Text TakeRandomItem();
    void Assign(const rg_VarnixWenBenZuQuChuLei& other) { *this = other; }
    // A position below -1 cannot come from taking items: such a stream is refused.
    bool CheckReadState() { return Position >= -1; }

    ZT_OBJECT(rg_Varnix_MingLingJi, rg_VarnixWenBenZuQuChuLei, Items, Picker, Position, StopMode, RandomCount)
};
