#include "functions/DedupeSort.h"

#include <unordered_map>

#include "services/LineReaders.h"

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
