#include "functions/DedupeSort.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

#include "base/core/Charset.h"
#include "engine/RunEngine.h"
#include "text/ArticleLimit.h"
#include "text/Pinyin.h"
#include "text/TextItems.h"

// ---- sorting ----------------------------------------------------------------------------------------

namespace {

// The leading number of text as the C library reads one (blanks, sign, digits, point, exponent).
double LeadingNumber(TextView text) {
    std::string ascii;
    for (char16_t c : text) {
        if (c >= 0x80) break;
        ascii += char(c);
        if (ascii.size() > 400) break;  // longer than any number the conversion reads
    }
    return std::strtod(ascii.c_str(), nullptr);
}

}  // namespace

double TextCodeFraction(TextView text) {
    double sum = 0;
    // Beyond the 135th unit every term is below the smallest double and adds exactly nothing.
    const size_t units = std::min<size_t>(text.size(), 135);
    for (size_t i = 1; i <= units; ++i) {
        const char16_t c = text[i - 1];
        // The divisors are powers of two, so every term is exact; once the largest term still to come
        // (255 / 256^i) falls below half a unit of the sum's last place, no later term changes it.
        sum += std::ldexp(double(c), c < 256 ? -8 * int(i) : -16 * int(i));
        if (sum > 0 && std::ldexp(1.0, 8 - 8 * int(i)) < sum * 0x1p-54) break;
    }
    return sum;
}

double ExtractNumbersFromText(TextView text, int32_t index) {
    DoubleArray numbers;
    for (size_t i = 0; i < text.size();) {
        if (!((text[i] >= u'0' && text[i] <= u'9') || text[i] == u'.')) {
            ++i;
            continue;
        }
        std::string run;
        for (; i < text.size() && ((text[i] >= u'0' && text[i] <= u'9') || text[i] == u'.'); ++i) run += char(text[i]);
        numbers.push_back(std::strtod(run.c_str(), nullptr));
    }
    const int64_t m = int64_t(numbers.size());
    const int64_t k = index >= 0 ? index : int64_t(index) + m + 1;
    if (k >= 1 && k <= m) return numbers[size_t(k - 1)];
    double sum = 0;
    for (double v : numbers) sum += v;
    return sum;
}

namespace {

// Whether a comes before b in code-point order (UTF-16 code units order surrogates below U+E000-U+FFFF;
// for the comparison those move down by 0x800 and the surrogates up by 0x2000, above them).
bool CodePointLess(TextView a, TextView b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        if (a[i] == b[i]) continue;
        auto fix = [](char16_t c) {
            return c >= 0xE000 ? uint32_t(c) - 0x800u : c >= 0xD800 ? uint32_t(c) + 0x2000u : uint32_t(c);
        };
        return fix(a[i]) < fix(b[i]);
    }
    return a.size() < b.size();
}

// The toneless pinyin of an item, the text that key kind 8 reads.
Text PinyinOf(TextView item) {
    return ConvertToPinyin(Text(item), false, false, Text(), 0, u"汉字[拼音]", 100);
}

void AppendKey(TextView item, int32_t keyKind, int32_t numberIndex, IntArray& intKeys, DoubleArray& doubleKeys) {
    switch (keyKind) {
        case 0: doubleKeys.push_back(TextCodeFraction(item)); break;
        case 1: doubleKeys.push_back(LeadingNumber(item)); break;
        case 4: doubleKeys.push_back(ExtractNumbersFromText(item, numberIndex)); break;
        case 5: intKeys.push_back(int32_t(std::min<size_t>(Utf8Length(item), INT32_MAX))); break;
        case 6: intKeys.push_back(int32_t(std::min<size_t>(item.size(), INT32_MAX))); break;
        case 8:
            doubleKeys.push_back(TextCodeFraction(PinyinOf(item)));
            break;
        default: break;
    }
}

// The indexes 0..n-1 in the order of their integer keys, ties in index order in both directions:
// a radix sort of (key, index) pairs, which takes linear time and reads memory front to back.
std::vector<uint32_t> OrderByIntKeys(const IntArray& keys, bool ascending) {
    const size_t n = keys.size();
    std::vector<uint64_t> pairs(n), other(n);
    for (size_t i = 0; i < n; ++i) {
        uint32_t key = uint32_t(keys[i]) ^ 0x80000000u;  // signed order as unsigned
        if (!ascending) key = ~key;
        pairs[i] = uint64_t(key) << 32 | uint32_t(i);
    }
    // The key's bytes from the lowest; the index bits below them are already in order.
    for (int shift = 32; shift < 64; shift += 8) {
        size_t counts[257] = {};
        for (uint64_t p : pairs) ++counts[(p >> shift & 0xFF) + 1];
        if (std::any_of(counts + 1, counts + 257, [&](size_t c) { return c == n; })) continue;  // one byte for all
        for (size_t b = 1; b <= 256; ++b) counts[b] += counts[b - 1];
        for (uint64_t p : pairs) other[counts[p >> shift & 0xFF]++] = p;
        pairs.swap(other);
    }
    std::vector<uint32_t> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = uint32_t(pairs[i]);
    return order;
}

// The order of the items by their keys. Equal numeric keys keep their input order in both directions.
// The text and pinyin keys are a fraction of the first units only, so their ties are broken by the
// whole texts in code-point order (the pinyin, then the item), and the items come fully sorted.
// Empty when the kind gives no key.
std::vector<uint32_t> SortOrder(const std::vector<TextView>& items, bool ascending, int32_t keyKind,
                                int32_t numberIndex) {
    IntArray intKeys;
    DoubleArray doubleKeys;
    std::vector<Text> pinyin;
    if (keyKind == 5 || keyKind == 6)
        intKeys.reserve(items.size());
    else
        doubleKeys.reserve(items.size());
    if (keyKind == 8) {
        pinyin.reserve(items.size());
        for (TextView item : items) {
            pinyin.push_back(PinyinOf(item));
            doubleKeys.push_back(TextCodeFraction(pinyin.back()));
        }
    } else {
        for (TextView item : items) AppendKey(item, keyKind, numberIndex, intKeys, doubleKeys);
    }
    if (intKeys.size() == items.size() && !items.empty()) return OrderByIntKeys(intKeys, ascending);
    std::vector<uint32_t> order(items.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = uint32_t(i);
    auto sortBy = [&](auto before) {
        if (ascending)
            std::stable_sort(order.begin(), order.end(), before);
        else
            std::stable_sort(order.begin(), order.end(),
                             [&](uint32_t a, uint32_t b) { return before(b, a); });
    };
    if (doubleKeys.size() == items.size() && !items.empty()) {
        // A key that is not a number ("nan" read as one) sorts after every number.
        auto keyBefore = [&](uint32_t a, uint32_t b) {
            const double x = doubleKeys[a], y = doubleKeys[b];
            return x < y || (!std::isnan(x) && std::isnan(y));
        };
        if (keyKind == 0) {
            sortBy([&](uint32_t a, uint32_t b) {
                if (keyBefore(a, b)) return true;
                if (keyBefore(b, a)) return false;
                return CodePointLess(items[a], items[b]);
            });
        } else if (keyKind == 8) {
            sortBy([&](uint32_t a, uint32_t b) {
                if (keyBefore(a, b)) return true;
                if (keyBefore(b, a)) return false;
                if (pinyin[a] != pinyin[b]) return CodePointLess(pinyin[a], pinyin[b]);
                return CodePointLess(items[a], items[b]);
            });
        } else {
            sortBy(keyBefore);
        }
    } else {
        return {};
    }
    return order;
}

}  // namespace

void ComputeSortKey(const Text& item, int32_t keyKind, int32_t numberIndex, IntArray& intKeys,
                    DoubleArray& doubleKeys) {
    AppendKey(item, keyKind, numberIndex, intKeys, doubleKeys);
}

void SortLinesByKey(TextList& items, bool ascending, int32_t keyKind, int32_t numberIndex) {
    const std::vector<TextView> views(items.begin(), items.end());
    const std::vector<uint32_t> order = SortOrder(views, ascending, keyKind, numberIndex);
    if (order.empty()) return;
    TextList sorted;
    sorted.reserve(items.size());
    for (uint32_t i : order) sorted.push_back(std::move(items[i]));
    items = std::move(sorted);
}

void RunEngine::ApplyDedupeSortFunction(rg_QuChongPaiXuGongNeng& s, Text& content) {
    DedupeAndSortItems(s, content);
}

void DedupeAndSortItems(rg_QuChongPaiXuGongNeng& s, Text& content) {
    // 0 and none (-1, from a stored value outside the options) leave the items as they are.
    if (s.去重类型 > 0) DedupeTextItems(content, s.分隔符, s.去重类型 - 1, s.子分隔符, s.子序号, s.删除首尾空, s.删除空行);
    if (s.排序类型 <= 0) return;
    // A separator longer than the line breaks it joins by may have made the text longer.
    CheckGrownLength(content.size());
    // The pieces between any of the separator's characters, trimmed, empty ones dropped: views into
    // the content, which is rebuilt from them in their new order.
    const Text& separators = s.排序分隔符;
    const Text source = std::move(content);
    std::vector<TextView> items;
    items.reserve(source.size() / 16 + 1);
    size_t from = 0;
    while (from <= source.size()) {
        size_t at = separators.empty()       ? TextView::npos
                    : separators.size() <= 2 ? TextFindEitherUnit(source, from, separators[0], separators.back())
                                             : source.find_first_of(separators, from);
        if (at == TextView::npos) at = source.size();
        const TextView piece = TrimmedItem(TextView(source).substr(from, at - from));
        if (!piece.empty()) items.push_back(piece);
        from = at + 1;
    }
    std::vector<uint32_t> order = SortOrder(items, s.排序方向 != 0, s.SortKeyKind, s.指定序号);
    if (order.empty()) {
        order.resize(items.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = uint32_t(i);
    }
    // Items split at any one of several separator characters are joined by all of them.
    if (separators.size() > 1 && !items.empty()) {
        uint64_t joined = uint64_t(items.size() - 1) * separators.size();
        for (const TextView item : items) joined += item.size();
        CheckGrownLength(joined);
    }
    content.clear();
    content.reserve(source.size() + separators.size());
    // The items are read in their new order, scattered over the source: each is asked for some
    // items ahead, so that copying it does not wait on memory.
    constexpr size_t kAhead = 8;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i + kAhead < order.size()) __builtin_prefetch(items[order[i + kAhead]].data());
        if (i) content += separators;
        content += items[order[i]];
    }
}
