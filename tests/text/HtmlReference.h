// Plain, slow forms of the HTML searches, written step by step from their rules, to check the fast
// code against: element collection with the nesting counted again for every candidate end tag,
// deletion by searching the page for every element, and the tag scan of the text helpers.
#pragma once

#include <tuple>
#include <vector>

#include "base/core/Text.h"
#include "text/HtmlParser.h"
#include "text/HtmlTag.h"

namespace html_reference {

using Record = std::tuple<int32_t, int32_t, int32_t>;  // P9, P10, P11 (bytes)

inline std::vector<Record> Records(const PositionList& elements) {
    std::vector<Record> out;
    for (const auto& r : elements) out.emplace_back(r->P9, r->P10, r->P11);
    return out;
}

// Every element of a plain tag name (or of every name when it is empty), as the parser records them.
inline std::vector<Record> CollectElements(const Text& page, const Text& tag, bool inner) {
    const Text lower = AsciiLowerText(page);
    auto isStart = [&](const Text& pattern, size_t at) {
        const size_t after = at + pattern.size();
        if (pattern.size() == 1 || after >= lower.size()) return true;
        const unsigned b = lower[after] & 0xFF;
        return !((b >= '0' && b <= '9') || (b >= 'a' && b <= 'z'));
    };
    auto nextStart = [&](const Text& pattern, int64_t from) -> int64_t {
        for (size_t at = lower.find(pattern, size_t(from)); at != Text::npos; at = lower.find(pattern, at + 1))
            if (isStart(pattern, at)) return int64_t(at);
        return -1;
    };
    std::vector<Record> out;
    int32_t counts[2] = {0, 0};
    for (int64_t box = -1;;) {
        const int64_t s = nextStart(u"<" + tag, box + 1);
        if (s < 0) break;
        const size_t gt = lower.find(u'>', size_t(s) + 1);
        if (gt == Text::npos) break;
        box = s;
        const Text opening = page.substr(size_t(s), gt - size_t(s) + 1);
        if (tag.empty() && TextStartsWith(opening, u"</")) continue;
        const Text name = tag.empty() ? AsciiLowerText(GetTagName(opening)) : tag;
        const Text end = u"</" + name + u">", nest = u"<" + name;
        const int64_t openingEnd = int64_t(gt) + 1;
        int64_t stop = openingEnd;
        bool closed = false;
        if (!TextEndsWith(opening, u"/>")) {
            counts[0] = counts[1] = 0;
            int64_t window = int64_t(gt);  // after the opening tag
            for (size_t c = lower.find(end, gt + 1); c != Text::npos; c = lower.find(end, c + 1)) {
                int64_t last[2] = {0, 0};
                for (int64_t p = window, q; (q = nextStart(nest, p + 1)) >= 0 && q < int64_t(c); p = q) {
                    last[0] = q;
                    ++counts[0];
                }
                for (size_t p = size_t(window), q; (q = lower.find(end, p + 1)) != Text::npos && q < c; p = q) {
                    last[1] = int64_t(q);
                    ++counts[1];
                }
                window = last[0] <= last[1] ? last[1] : last[0];
                if (counts[0] == counts[1]) {
                    stop = int64_t(c + end.size());
                    closed = true;
                    break;
                }
            }
        }
        int64_t from = s, to = stop;
        if (inner) {
            from = openingEnd;
            to = closed ? stop - int64_t(end.size()) : openingEnd;
            box = openingEnd - 1;
        }
        out.emplace_back(counts[0], int32_t(from * 2), int32_t(to * 2));
    }
    return out;
}

// Deletes every element of one path by searching the page for its text, shortest first.
inline void DeleteElementsBySearch(Text& page, const Text& path, bool inner) {
    rg_VarnixWangYeJieXiLei parser;
    parser.FindElements(page, path, 0, 0, inner ? 1 : 0);
    SortPositionsByLength(parser.Elements);
    for (int32_t i = 0; i < parser.Elements.Count(); ++i) {
        const Text element = parser.GetElementText(i);
        if (element.empty()) continue;
        const size_t at = page.find(element);
        if (at != Text::npos) page.erase(at, element.size());
    }
}

// The text helpers' tag scan, step by step: a tag opens at a "<" followed by a letter, "/" and a
// letter, "!" or "?", and ends at the first ">" outside a quoted value; a quote after "=" and blanks
// opens a value when it is closed and some ">" follows the closing quote. Without a ">" the rest is text.
inline std::vector<std::pair<size_t, size_t>> TagSpans(const Text& t) {
    auto letter = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    std::vector<std::pair<size_t, size_t>> out;
    for (size_t s = 0; s < t.size(); ++s) {
        if (t[s] != u'<' || s + 1 >= t.size()) continue;
        const Text next = t.substr(s + 1, 2);
        if (!(letter(next[0]) || next[0] == u'!' || next[0] == u'?' ||
              (next[0] == u'/' && next.size() == 2 && letter(next[1]))))
            continue;
        size_t end = Text::npos;
        for (size_t i = s + 1; i < t.size(); ++i) {
            if (t[i] == u'>') {
                end = i;
                break;
            }
            if (t[i] != u'"' && t[i] != u'\'') continue;
            size_t before = i - 1;
            while (before > s && Text(u" \t\r\n\f").find(t[before]) != Text::npos) --before;
            const size_t close = t.find(t[i], i + 1);
            if (t[before] == u'=' && close != Text::npos && t.find(u'>', close) != Text::npos) i = close;
        }
        if (end == Text::npos) break;
        out.push_back({s, end});
        s = end;
    }
    return out;
}

}  // namespace html_reference
