#include "functions/DedupeSort.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <unordered_map>

#include "engine/RunEngine.h"
#include "services/LineReaders.h"
#include "text/Pinyin.h"

namespace {

inline bool IsItemBlank(char16_t c) {
    return c <= 32 || c == 0x3000;
}

void TrimItem(Text& item) {
    size_t a = 0, b = item.size();
    while (a < b && IsItemBlank(item[a])) ++a;
    while (b > a && IsItemBlank(item[b - 1])) --b;
    if (a > 0 || b < item.size()) item = item.substr(a, b - a);
}

}  // namespace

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
    reader.Source = content;
    reader.SetSeparator(separator);  // CR LF: the line break the content uses
    content.clear();
    content.reserve(reader.Source.size());

    int32_t written = 0;
    auto write = [&](const Text& item) {
        if (written > 0) content += separator;
        content += item;
        ++written;
        if (count) ++count->value;
    };
    auto keyOf = [&](const Text& item) -> Text {
        if (subSeparator.empty()) return item;
        const TextList pieces = TextSplit(item, subSeparator);
        return (subIndex >= 1 && size_t(subIndex) <= pieces.size()) ? pieces[size_t(subIndex - 1)] : Text();
    };
    // Reads the next item, trimmed when asked; false at the end or for a dropped empty item.
    Text item;
    auto next = [&]() {
        reader.ReadLine(item);
        if (trim) TrimItem(item);
        return !(dropEmpty && item.empty());
    };

    if (kind == 0) {
        TextHashSet seen;
        while (reader.Position <= reader.LastIndex)
            if (next() && seen.insert(keyOf(item)).second) write(item);
        return;
    }
    // Mark 0: seen once so far; 1: seen again.
    std::unordered_map<Text, int32_t> marks;
    while (reader.Position <= reader.LastIndex) {
        if (!next()) continue;
        auto [it, added] = marks.try_emplace(keyOf(item), 0);
        if (added || it->second != 0) continue;
        it->second = 1;
        if (kind == 2) write(item);
    }
    if (kind == 1) {
        reader.SetSeparator(separator);
        while (reader.Position <= reader.LastIndex)
            if (next() && marks[keyOf(item)] == 0) write(item);
    }
}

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

size_t Utf8Length(TextView text) {
    size_t n = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c < 0x80)
            n += 1;
        else if (c < 0x800)
            n += 2;
        else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            n += 4;
            ++i;
        } else {
            n += 3;
        }
    }
    return n;
}

}  // namespace

double TextCodeFraction(TextView text) {
    double sum = 0;
    for (size_t i = 1; i <= text.size(); ++i) {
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

void ComputeSortKey(const Text& item, int32_t keyKind, int32_t numberIndex, IntArray& intKeys,
                    DoubleArray& doubleKeys) {
    switch (keyKind) {
        case 0: doubleKeys.push_back(TextCodeFraction(item)); break;
        case 1: doubleKeys.push_back(LeadingNumber(item)); break;
        case 4: doubleKeys.push_back(ExtractNumbersFromText(item, numberIndex)); break;
        case 5: intKeys.push_back(int32_t(std::min<size_t>(Utf8Length(item), INT32_MAX))); break;
        case 6: intKeys.push_back(int32_t(std::min<size_t>(item.size(), INT32_MAX))); break;
        case 8:
            doubleKeys.push_back(TextCodeFraction(ConvertToPinyin(item, false, false, Text(), 0, u"汉字[拼音]", 100)));
            break;
        default: break;
    }
}

void SortLinesByKey(TextList& items, bool ascending, int32_t keyKind, int32_t numberIndex) {
    IntArray intKeys;
    DoubleArray doubleKeys;
    if (keyKind == 5 || keyKind == 6)
        intKeys.reserve(items.size());
    else
        doubleKeys.reserve(items.size());
    for (const Text& item : items) ComputeSortKey(item, keyKind, numberIndex, intKeys, doubleKeys);
    std::vector<uint32_t> order(items.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = uint32_t(i);
    if (intKeys.size() == items.size() && !items.empty()) {
        std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return intKeys[a] < intKeys[b]; });
    } else if (doubleKeys.size() == items.size() && !items.empty()) {
        // A key that is not a number ("nan" read as one) sorts after every number.
        std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
            const double x = doubleKeys[a], y = doubleKeys[b];
            return x < y || (!std::isnan(x) && std::isnan(y));
        });
    } else {
        return;
    }
    if (!ascending && order.size() >= 2) std::reverse(order.begin(), order.end());
    TextList sorted;
    sorted.reserve(items.size());
    for (uint32_t i : order) sorted.push_back(std::move(items[i]));
    items = std::move(sorted);
}

void RunEngine::ApplyDedupeSortFunction(rg_QuChongPaiXuGongNeng& s, Text& content) {
    DedupeAndSortItems(s, content);
}

void DedupeAndSortItems(rg_QuChongPaiXuGongNeng& s, Text& content) {
    if (s.去重类型 != 0) DedupeTextItems(content, s.分隔符, s.去重类型 - 1, s.子分隔符, s.子序号, s.删除首尾空, s.删除空行);
    if (s.排序类型 == 0) return;
    TextList items = TextSplitChars(content, s.排序分隔符, true, true);
    SortLinesByKey(items, s.排序方向 != 0, s.SortKeyKind, s.指定序号);
    size_t size = 0;
    for (const Text& item : items) size += item.size() + s.排序分隔符.size();
    content.clear();
    content.reserve(size);
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) content += s.排序分隔符;
        content += items[i];
    }
}
