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
    }
    caseInsensitive = ignoreCase ? 1 : 0;
    length = int32_t(text.size());

    // First pass: how often each unit occurs, so every list gets its exact room up front.
    std::vector<int32_t> counts(kTableSize, 0);
    int32_t distinct = 0;
    for (char16_t c : text)
        if (counts[Fold(c, ignoreCase)]++ == 0) ++distinct;

    lists.reserve(size_t(distinct) + 1);
    lists.emplace_back();
    for (int32_t pos = 0; pos < length; ++pos) {
        char16_t c = Fold(text[size_t(pos)], ignoreCase);
        int32_t& slot = table[c];
        if (slot == 0) {
            lists.emplace_back();
            lists.back().reserve(size_t(counts[c]));
            slot = int32_t(lists.size()) - 1;
        }
        lists[size_t(slot)].push_back(pos);
    }
}

int32_t rg_VarnixKuaiSuXinZhaoWenBenLei::FindFrom(TextView keyword, int32_t start) const {
    const int32_t keyLength = int32_t(keyword.size());
    if (keyLength == 0 || keyLength > length) return -1;
    if (start < 0) start = 0;
    const bool ignoreCase = caseInsensitive != 0;
    int32_t candidate = -1;
    int32_t k = 0;
    for (;;) {
        const int32_t slot = table[Fold(keyword[size_t(k)], ignoreCase)];
        if (slot == 0) return -1;
        const IntArray& positions = lists[size_t(slot)];
        const int32_t target = k == 0 ? start : candidate + k;
        if (positions.empty() || target > positions.back()) return -1;
        const int32_t found = *std::lower_bound(positions.begin(), positions.end(), target);
        if (k == 0) {
            candidate = found;
        } else if (found != candidate + k) {
            // Unit k does not occur between candidate + k and found, so no candidate before
            // found - k can fit; restarting there finds what restarting at candidate + 1 would.
            start = std::max(candidate + 1, found - k);
            candidate = -1;
            k = 0;
            continue;
        }
        if (++k == keyLength) return candidate;
    }
}

bool rg_VarnixKuaiSuXinZhaoWenBenLei::WriteTo(BinaryStream& s) const {
    s.WriteInt32(length);
    s.WriteInt32(caseInsensitive);
    for (int32_t v : table) s.WriteInt32(v);
    StreamWrite(s, lists);
    return s.Ok();
}

bool rg_VarnixKuaiSuXinZhaoWenBenLei::ReadFrom(BinaryStream& s) {
    Reset();
    length = s.ReadInt32();
    caseInsensitive = s.ReadInt32();
    for (int32_t& v : table) v = s.ReadInt32();
    StreamRead(s, lists);
    if (s.Ok()) {
        // A search trusts the table and the lists; check that they describe one text.
        bool valid = length >= 0 && (lists.empty() ? length == 0 : lists[0].empty());
        int64_t total = 0;
        for (size_t i = 1; valid && i < lists.size(); ++i) {
            const IntArray& l = lists[i];
            total += int64_t(l.size());
            valid = !l.empty() && l.front() >= 0 && l.back() < length && std::is_sorted(l.begin(), l.end());
        }
        for (int32_t v : table) valid = valid && v >= 0 && size_t(v) < std::max<size_t>(lists.size(), 1);
        valid = valid && total == length;
        if (!valid) s.Fail(BinaryStream::kReadError);
    }
    if (!s.Ok()) Reset();
    return s.Ok();
}

Text rg_VarnixKuaiSuXinZhaoWenBenLei::Dump() const {
    return u"rg_VarnixKuaiSuXinZhaoWenBenLei{length=" + IntToText(length) + u", caseInsensitive=" +
           IntToText(caseInsensitive) + u", lists=" + IntToText(int64_t(lists.size())) + u"}";
}
