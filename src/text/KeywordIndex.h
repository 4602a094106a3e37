// rg_VarnixKuaiSuXinZhaoWenBenLei: a position index of one text for many keyword searches. For
// every code unit that occurs it keeps the ascending list of its positions; a search walks only the
// positions of the keyword's rarest unit and never rescans the text. About 256 KB plus 4 bytes per
// code unit (plus 2 for the units themselves, which check candidates): build it for one
// operation and drop it.
#pragma once

#include <cstdint>
#include <vector>

#include "base/core/Containers.h"
#include "base/core/ObjectBase.h"
#include "base/core/Text.h"

// Up to this many search texts in one text, scanning the text once for each is cheaper than
// building the index, and needs no memory beside the text.
constexpr size_t kScannedSearchTexts = 16;

class rg_VarnixKuaiSuXinZhaoWenBenLei : public Object<rg_VarnixKuaiSuXinZhaoWenBenLei> {
  public:
    static constexpr int32_t kTableSize = 65536;

    // Number of code units of the indexed text.
    int32_t length = 0;
    // Non-zero when A-Z were folded to a-z while indexing (and are folded in keywords).
    int32_t caseInsensitive = 0;
    // Per code unit: 0 when it does not occur, else its list's index in lists.
    std::vector<int32_t> table = std::vector<int32_t>(kTableSize, 0);
    // Element 0 is an empty placeholder; the others hold positions in ascending order, created in
    // order of first occurrence.
    std::vector<IntArray> lists;

    // Indexes the text, replacing any earlier index.
    void BuildIndex(const Text& text, bool ignoreCase);
    // First position at or after start (a negative start counts as 0) where the keyword occurs,
    // or -1. An empty keyword gives -1.
    int32_t FindFrom(TextView keyword, int32_t start) const;

    // Stream form: length, flag, the 65,536 table entries without a count, then the lists
    // (a count, then each list as a count and its positions). A stream whose table and lists
    // disagree is refused.
    void WriteFields(BinaryStream& s) const;
    void ReadFields(BinaryStream& s);
    bool CheckReadState();
    Text Dump() const override;

    ZT_OBJECT(rg_Varnix_MingLingJi, rg_VarnixKuaiSuXinZhaoWenBenLei, length, caseInsensitive, table, lists)

  private:
    // Fills units_ from the table and lists; false when they do not describe one text.
    bool RebuildUnits();

    // The indexed (folded) units, derived from the lists: a search checks its candidates here.
    Text units_;
};
