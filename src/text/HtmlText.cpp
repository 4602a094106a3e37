#include "text/HtmlText.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/core/Containers.h"
#include "text/ArticleLimit.h"
#include "text/HtmlTag.h"
#include "text/LineReaders.h"
#include "text/MatchRanges.h"
#include "text/TextHelpers.h"

namespace {

using Ranges = std::vector<std::pair<int32_t, int32_t>>;  // [start, end), sorted, not overlapping

bool IsAsciiLetterUnit(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Whether the "<" at position s opens a tag: a letter, "/" and a letter, "!" or "?" follows it.
bool OpensTag(const Text& t, size_t s) {
    if (s + 1 >= t.size()) return false;
    const char16_t c = t[s + 1];
    return IsAsciiLetterUnit(c) || c == u'!' || c == u'?' ||
           (c == u'/' && s + 2 < t.size() && IsAsciiLetterUnit(t[s + 2]));
}

// The position of the ">" that ends the tag opened at s: the first one outside a quoted attribute
// value. A quote opens a value only right after "=" and optional blanks, and only when it is closed
// and a ">" follows its closing quote (lastGt is the text's last ">", after s), so a tag always ends.
size_t TagEnd(const Text& t, size_t s, size_t lastGt) {
    bool valueStarts = false;
    for (size_t i = s + 1;; ++i) {
        const char16_t c = t[i];
        if (c == u'>') return i;
        if (valueStarts && (c == u'"' || c == u'\'')) {
            const size_t close = t.find(c, i + 1);
            if (close < lastGt) {
                i = close;
                valueStarts = false;
                continue;
            }
        }
        if (c == u'=')
            valueStarts = true;
        else if (!IsTagBlank(c))
            valueStarts = false;
    }
}

// Calls visit(first, last) for every tag of the text, in order (last is the position of its ">").
// A "<" opens a tag only when a letter, "/" and a letter, "!" or "?" follows it; any other "<" is
// text ("a < b", "<(list)"). A tag ends at its first ">" outside a quoted attribute value (TagEnd),
// so markup inside a value stays part of its tag and a "<" never closed takes nothing beyond its own
// ">". A "<" without a ">" after it is text. Every unit is looked at by one tag at most.
template <class Visit>
void ForEachHtmlTag(const Text& t, Visit visit) {
    // A text without "<" (a plain article, or one whose tags are gone) has none: one vector search
    // tells, before the search for the last ">" from the end.
    size_t s = TextFindEitherUnit(t, 0, u'<', u'<');
    if (s == Text::npos) return;
    const size_t lastGt = t.rfind(u'>');
    if (lastGt == Text::npos) return;
    for (size_t pos = 0;; s = TextFindEitherUnit(t, pos, u'<', u'<')) {
        if (s == Text::npos || s > lastGt) return;  // no ">" after it: the rest is text
        if (!OpensTag(t, s)) {
            pos = s + 1;
            continue;
        }
        const size_t end = TagEnd(t, s, lastGt);
        visit(int32_t(s), int32_t(end));
        pos = end + 1;
    }
}

// Replaces each range of the text by the replacement once. In place when no range is shorter than
// the replacement (removing, the usual case), else into a buffer of the final size.
void ReplaceRanges(Text& text, const Ranges& ranges, const Text& replacement) {
    const size_t r = replacement.size();
    size_t size = text.size();
    bool inPlace = true;
    for (const auto& [from, to] : ranges) {
        size = size - size_t(to - from) + r;
        inPlace = inPlace && size_t(to - from) >= r;
    }
    if (inPlace) {
        char16_t* const p = text.data();
        size_t written = 0, kept = 0;
        for (const auto& [from, to] : ranges) {
            std::char_traits<char16_t>::move(p + written, p + kept, size_t(from) - kept);
            written += size_t(from) - kept;
            std::char_traits<char16_t>::copy(p + written, replacement.data(), r);
            written += r;
            kept = size_t(to);
        }
        std::char_traits<char16_t>::move(p + written, p + kept, text.size() - kept);
        text.resize(written + text.size() - kept);
        return;
    }
    Text out;
    out.reserve(size);
    size_t kept = 0;
    for (const auto& [from, to] : ranges) {
        out.append(text, kept, size_t(from) - kept);
        out += replacement;
        kept = size_t(to);
    }
    out.append(text, kept, Text::npos);
    text = std::move(out);
}

// The lower-cased name of the tag text [first, last] (names are compared in lower case).
Text LowerTagName(const Text& text, int32_t first, int32_t last, int32_t endTag) {
    Text name = text.substr(size_t(first), size_t(last - first + 1));
    ReduceTagToName(name, endTag);
    for (char16_t& c : name) c = AsciiLower(c);
    return name;
}

bool Listed(const TextList& list, const Text& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

// Removes the elements named in the list, with their content. Names are matched in lower case,
// whatever the case in the text; a name given with capitals matches nothing.
void RemoveElementsWithContent(Text& text, const TextList& names, const Text& replacement) {
    IntArray starts, lengths;
    for (const Text& name : names) {
        if (AsciiLowerText(name) != name) continue;
        const Text start = u"<" + name, end = u"</" + name + u">";
        for (int32_t pos = 0;;) {
            const int32_t s = TextFind(text, start, pos, true);
            if (s < 0) break;
            const int32_t e = TextFind(text, end, s + 1, true);
            if (e < 0) break;
            starts.push_back(s);
            lengths.push_back(e + int32_t(end.size()) - s);
            pos = e + int32_t(end.size());
        }
    }
    if (starts.empty()) return;
    ResolveMatchRanges(starts, lengths, 0, 0, nullptr);  // sorted, overlapping and touching merged
    Ranges ranges;
    for (size_t i = 0; i < starts.size(); ++i) ranges.push_back({starts[i], starts[i] + lengths[i]});
    ReplaceRanges(text, ranges, replacement);
}

}  // namespace

void RemoveHtmlTags(Text& text, const Text& removeList, const Text& keepList, const Text& removeWithContentList,
                    const Text& replacement) {
    // Every tag and element begins with "<": a text without one keeps every unit.
    if (TextFindEitherUnit(text, 0, u'<', u'<') == Text::npos) return;
    const TextList contentNames = TextSplit(removeWithContentList, u",", true, true);
    if (!contentNames.empty()) RemoveElementsWithContent(text, contentNames, replacement);
    if (TrimmedCopy(removeList) == u"-1") return;

    const TextList removeNames = TextSplit(removeList, u",", true, true);
    const TextList keepNames = TextSplit(keepList, u",", true, true);
    Ranges ranges;
    ForEachHtmlTag(text, [&](int32_t first, int32_t last) {
        const Text name = LowerTagName(text, first, last, 0);
        const bool remove = !removeNames.empty() ? Listed(removeNames, name)
                                                 : keepNames.empty() || !Listed(keepNames, name);
        if (!remove) return;
        if (!ranges.empty() && ranges.back().second == first)
            ranges.back().second = last + 1;  // touching removed tags share one replacement
        else
            ranges.push_back({first, last + 1});
    });
    if (!ranges.empty()) ReplaceRanges(text, ranges, replacement);
}

void FilterHtmlTagAttributes(Text& text, const Text& removeList, const Text& keepList, const Text& tagList) {
    const TextList tagNames = TextSplit(tagList, u"|", true, true);
    Text out;
    out.reserve(text.size());
    size_t kept = 0;
    ForEachHtmlTag(text, [&](int32_t first, int32_t last) {
        const Text name = LowerTagName(text, first, last, 1);
        if (name.empty()) return;  // end tags
        if (tagNames.empty() ? TextStartsWith(name, u"!--") : !Listed(tagNames, name)) return;
        Text tag = text.substr(size_t(first), size_t(last - first + 1));
        RemoveTagAttributes(tag, removeList, keepList);
        out.append(text, kept, size_t(first) - kept);
        out += tag;
        kept = size_t(last) + 1;
    });
    out.append(text, kept, Text::npos);
    text = std::move(out);
}

void FormatTextLines(Text& text, int32_t blankLineMode, int32_t trimMode, int32_t indentKind, int32_t indentCount,
                     const Text& prefix, const Text& suffix, const Text& includeList, const Text& excludeList) {
    const Text source = std::move(text);
    text.clear();
    text.reserve(source.size());

    Text indent;
    if (indentKind > 0 && indentCount > 0) {
        const Text unit = indentKind == 1 ? Text(u"\t") : indentKind == 2 ? Text(u" ")
                                                      : indentKind == 3 ? Text(u"\u3000")
                                                                        : Text(u"&nbsp;");
        for (int32_t i = 0; i < indentCount; ++i) indent += unit;
    }
    const TextView lineBreak = LineBreakOf(source);
    const TextView separator = blankLineMode == 1 ? TextView(u"\r\n") : TextView(u"\r\n\r\n");
    const bool wrapped = !prefix.empty() || !suffix.empty();
    // Whether a line was written, not whether the output is empty, decides the line break, so that
    // leading empty lines stay when every line is kept.
    bool written = false;
    Text kept, line;  // a line's units without its blanks; a line to wrap
    // Each line is a view into the source; only a line that loses inner blanks or gets wrapped is
    // copied.
    for (size_t from = 0; from < source.size();) {
        // The break's first unit, and for CR LF the LF after it.
        size_t end = from;
        for (;; ++end) {
            end = TextFindEitherUnit(source, end, lineBreak[0], lineBreak[0]);
            if (end >= source.size() || lineBreak.size() == 1) break;
            if (end + 1 < source.size() && source[end + 1] == lineBreak[1]) break;
        }
        if (end > source.size()) end = source.size();
        TextView body(source.data() + from, end - from);
        from = end + lineBreak.size();
        if (blankLineMode != 0) {
            if (std::all_of(body.begin(), body.end(), IsTrimUnit)) continue;
            if (written) text += separator;
        }
        const bool leading = trimMode == 1 || trimMode == 3, trailing = trimMode == 2 || trimMode == 3;
        while (leading && !body.empty() && IsTrimUnit(body.front())) body.remove_prefix(1);
        while (trailing && !body.empty() && IsTrimUnit(body.back())) body.remove_suffix(1);
        if (trimMode == 4) {
            kept.clear();
            for (char16_t c : body)
                if (!IsTrimUnit(c)) kept += c;
            body = kept;
        }
        if (blankLineMode == 0 && written) text += u"\r\n";
        if (!wrapped) {
            text += indent;
            text += body;
        } else {
            line.assign(indent).append(body);
            bool decorated = std::any_of(line.begin(), line.end(), [](char16_t c) { return c > 32 && c != 0x3000; });
            if (!includeList.empty() && !MatchKeywordList(line, includeList)) decorated = false;
            if (!excludeList.empty() && MatchKeywordList(line, excludeList)) decorated = false;
            if (decorated) text += prefix;
            text += line;
            if (decorated) text += suffix;
        }
        written = true;
        // Indents and tags on every line can make the text many times longer than it was.
        CheckGrownLength(text.size());
    }
}

void MakeTextSummary(Text& text, int32_t length) {
    RemoveHtmlTags(text, {}, {}, u"script,head,style,object", {});
    FormatTextLines(text, 1, 3, 0, 0, {}, {}, {}, {});
    std::erase_if(text, [](char16_t c) { return c == u'\r' || c == u'\n'; });
    text = TextLeft(text, std::max(0, length));
}

Text FirstPlainTextLine(const Text& text) {
    rg_VarnixDouRuYiHangLei reader;
    reader.Source = text;
    reader.SetSeparator({});
    Text line;
    while (reader.Position <= reader.LastIndex) {
        reader.ReadLine(line);
        TrimWhitespace(line);
        if (line.empty()) continue;
        RemoveHtmlTags(line, {}, {}, {}, {});
        TrimWhitespace(line);
        if (!line.empty()) return line;
    }
    return {};
}
