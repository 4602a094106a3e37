#include "text/KeywordIndex.h"

#include <algorithm>

namespace {

inline char16_t Fold(char16_t c, bool ignoreCase) {
    return ignoreCase ? AsciiLower(c) : c;
}

}  // namespace

void rg_VarnixKuaiSuXinZhaoWenBenLei::BuildIndex(const Text& text, bool ignoreCase) {
    if (!lists.empty()) {
        std::fill(table.begin(), table.end(), 0);
        lists.clear();
        units_.clear();
    }
    caseInsensitive = ignoreCase ? 1 : 0;
    length = int32_t(text.size());

    // First pass: the units, their lists' slots in order of first occurrence and how long each list
    // gets, so that every list gets its exact room up front. The counts go by slot, not by unit: a
    // text uses a few thousand units at most, and a table of 65,536 counts per text costs more.
    IntArray counts(1, 0);
    units_.resize(size_t(length));
    for (int32_t pos = 0; pos < length; ++pos) {
        const char16_t c = Fold(text[size_t(pos)], ignoreCase);
        units_[size_t(pos)] = c;
        int32_t& slot = table[c];
        if (slot == 0) {
            slot = int32_t(counts.size());
            counts.push_back(0);
        }
        ++counts[size_t(slot)];
    }
    lists.resize(counts.size());
    for (size_t slot = 1; slot < counts.size(); ++slot) lists[slot].reserve(size_t(counts[slot]));
    for (int32_t pos = 0; pos < length; ++pos) lists[size_t(table[units_[size_t(pos)]])].push_back(pos);
}

int32_t rg_VarnixKuaiSuXinZhaoWenBenLei::FindFrom(TextView keyword, int32_t start) const {
    // Bounds come from the indexed units, which the public fields cannot change.
    const int64_t size = int64_t(units_.size());
    const int64_t keyLength = int64_t(keyword.size());
    if (keyLength == 0 || keyLength > size) return -1;
    if (start < 0) start = 0;
    if (start > size - keyLength) return -1;  // also keeps start + anchor below the int32 limit
    const bool ignoreCase = caseInsensitive != 0;
    auto listOf = [&](char16_t unit) -> const IntArray* {
        const int32_t slot = table[Fold(unit, ignoreCase)];
        return slot > 0 && size_t(slot) < lists.size() ? &lists[size_t(slot)] : nullptr;
    };

    // Candidates come from the keyword's rarest unit, so a keyword that begins with a common
    // character does not try every place that character occurs; each candidate is then checked
    // against the indexed units. The answer is the same: the first occurrence at or after start.
    int32_t anchor = 0;
    const IntArray* anchorList = nullptr;
    for (int32_t k = 0; k < int32_t(keyLength); ++k) {
        const IntArray* list = listOf(keyword[size_t(k)]);
        if (!list) return -1;  // a unit the text lacks
        if (!anchorList || list->size() < anchorList->size()) {
            anchor = k;
            anchorList = list;
        }
    }
    for (auto it = std::lower_bound(anchorList->begin(), anchorList->end(), start + anchor);
         it != anchorList->end(); ++it) {
        const int64_t candidate = int64_t(*it) - anchor;
        if (candidate > size - keyLength) return -1;
        if (candidate < 0) continue;
        int64_t k = 0;
        while (k < keyLength && units_[size_t(candidate + k)] == Fold(keyword[size_t(k)], ignoreCase)) ++k;
        if (k == keyLength) return int32_t(candidate);
    }
    return -1;
}

void rg_VarnixKuaiSuXinZhaoWenBenLei::WriteFields(BinaryStream& s) const {
    s.WriteInt32(length);
    s.WriteInt32(caseInsensitive);
    for (int32_t v : table) s.WriteInt32(v);
    StreamWrite(s, lists);
}

void rg_VarnixKuaiSuXinZhaoWenBenLei::ReadFields(BinaryStream& s) {
    length = s.ReadInt32();
    caseInsensitive = s.ReadInt32();
    table.assign(size_t(kTableSize), 0);
    for (int32_t& v : table) v = s.ReadInt32();
    StreamRead(s, lists);
}

bool rg_VarnixKuaiSuXinZhaoWenBenLei::CheckReadState() {
    // A search trusts the table and the lists: they must describe one text, every position held
    // by exactly one unit's ascending list. The units are rebuilt from them.
    return RebuildUnits();
}

bool rg_VarnixKuaiSuXinZhaoWenBenLei::RebuildUnits() {
    if (length < 0 || (lists.empty() ? length != 0 : !lists[0].empty())) return false;
    // The positions read must account for the length before anything of that size is allocated.
    int64_t listed = 0;
    for (const IntArray& positions : lists) listed += int64_t(positions.size());
    if (listed != length) return false;
    units_.assign(size_t(length), 0);
    std::vector<bool> filled(size_t(length), false);
    std::vector<bool> used(lists.size(), false);
    int64_t total = 0;
    for (int32_t c = 0; c < kTableSize; ++c) {
        const int32_t slot = table[size_t(c)];
        if (slot == 0) continue;
        if (slot < 0 || size_t(slot) >= lists.size() || used[size_t(slot)]) return false;
        used[size_t(slot)] = true;
        const IntArray& positions = lists[size_t(slot)];
        if (positions.empty()) return false;
        for (size_t i = 0; i < positions.size(); ++i) {
            const int32_t pos = positions[i];
            if (pos < 0 || pos >= length || filled[size_t(pos)] || (i > 0 && pos <= positions[i - 1]))
                return false;
            filled[size_t(pos)] = true;
            units_[size_t(pos)] = char16_t(c);
        }
        total += int64_t(positions.size());
    }
    return total == length && std::count(used.begin(), used.end(), true) == int64_t(lists.size()) - 1;
}

Text rg_VarnixKuaiSuXinZhaoWenBenLei::Dump() const {
    return u"rg_VarnixKuaiSuXinZhaoWenBenLei{length=" + IntToText(length) + u", caseInsensitive=" +
           IntToText(caseInsensitive) + u", lists=" + IntToText(int64_t(lists.size())) + u"}";
}
