#include "text/HtmlTag.h"

#include <algorithm>

namespace {

// Tag texts and list pieces are trimmed of code units 0-32 and U+3000 (U+00A0 is kept).
bool IsBlank(char16_t c) {
    return c <= 32 || c == 0x3000;
}

Text Trimmed(TextView t) {
    size_t b = 0, e = t.size();
    while (b < e && IsBlank(t[b])) ++b;
    while (e > b && IsBlank(t[e - 1])) --e;
    return Text(t.substr(b, e - b));
}

// CR and LF count as spaces inside a tag; the replacement keeps every index.
Text WithLineBreaksAsSpaces(const Text& tag) {
    Text t = tag;
    for (char16_t& c : t)
        if (c == u'\r' || c == u'\n') c = u' ';
    return t;
}

Text Units(const Text& t, int32_t from, int32_t to) {  // [from, to)
    return to > from ? t.substr(size_t(from), size_t(to - from)) : Text();
}

Text LastWord(const Text& name) {
    if (name.find(u' ') == Text::npos) return name;
    TextList words = TextSplit(name, u" ", true, true);
    return words.empty() ? Text() : words.back();
}

bool IsQuote(char16_t c) {
    return c == u'"' || c == u'\'';
}

Text EscapeAttributeValue(const Text& value) {
    Text out;
    out.reserve(value.size());
    for (char16_t c : value) {
        if (c == u'"')
            out += u"&quot;";
        else if (c == u'<')
            out += u"&lt;";
        else if (c == u'>')
            out += u"&gt;";
        else
            out += c;
    }
    return out;
}

}  // namespace

rg_VarnixJianZhiLei MakeKeyValue(const Text& key, const Text& value) {
    rg_VarnixJianZhiLei pair;
    pair.Key = Trimmed(key);
    pair.Value = Trimmed(value);
    return pair;
}

Text GetTagName(const Text& tag) {
    Text t;
    t.reserve(tag.size());
    for (char16_t c : tag) {
        if (c == u'/') continue;
        t += (c == u'\r' || c == u'\n') ? u' ' : c;
    }
    const size_t lt = t.find(u'<');
    const int64_t a = lt == Text::npos ? -1 : int64_t(lt);
    size_t b = t.find(u' ');
    if (b == Text::npos) b = t.find(u'>');
    const int64_t end = b == Text::npos ? int64_t(t.size()) + 1 : int64_t(b);
    return TextMid(t, a + 1, end - a - 1);
}

void ReduceTagToName(Text& tag, int32_t endTag) {
    if (endTag && TextStartsWith(tag, u"</")) {
        tag.clear();
        return;
    }
    tag = GetTagName(tag);
}

void ParseAttributeList(const Text& name, const Text& value, KeyValueList& pairs) {
    const Text lowerName = AsciiLowerText(Trimmed(name));
    const Text lowerValue = AsciiLowerText(Trimmed(value));
    const TextList words = TextSplit(lowerValue, u" ", true, true);
    for (const Text& word : words) pairs.Add(MakeKeyValue(lowerName, word));
    if (words.empty() && (!lowerName.empty() || !lowerValue.empty()))
        pairs.Add(MakeKeyValue(lowerName, lowerValue));
}

Text ParseTagAttributes(const Text& tag, KeyValueList& pairs, const Text& wanted, rg_VarnixWeiZhiLei& range) {
    const Text t = WithLineBreaksAsSpaces(tag);
    const int32_t n = int32_t(t.size());
    pairs.Clear();
    int32_t s = -1, ns = 0;
    Text name;
    bool quoted = false;
    char16_t quote = 0;
    auto isWanted = [&] { return !wanted.empty() && TextEquals(name, wanted, true); };

    for (int32_t i = 0; i < n; ++i) {
        const char16_t c = t[size_t(i)];
        if (name.empty()) {
            if (s == -1) {
                // The tag's own name follows "<" directly and is never taken for an attribute.
                if (c == u' ' || c == u'>') s = i;
            } else if (c == u'<' || c == u'>') {
                s = -1;
            } else if (c == u'=') {
                ns = s + 1;
                name = LastWord(Trimmed(Units(t, s + 1, i)));
                s = -1;
            }
        } else if (s == -1 && IsQuote(c)) {
            s = i;
            quote = c;
            quoted = true;
        } else if (quoted) {
            if (c != quote) continue;
            const Text value = Units(t, s + 1, i);
            if (isWanted()) {
                range.P10 = ns;
                range.P11 = i;
                return value;
            }
            s = -1;
            ParseAttributeList(name, value, pairs);
            name.clear();
            quoted = false;
        } else if (s == -1) {
            if (c != u' ' && c != u'>') s = i - 1;  // a bare value starts here
        } else if (c == u' ' || c == u'>' || c == u'<') {
            int32_t end = i;
            if (c == u'>' && t[size_t(i - 1)] == u'/') --end;  // "/>" closes the tag, not the value
            const Text value = Units(t, s + 1, end);
            if (isWanted()) {
                range.P10 = ns;
                range.P11 = i - 1;
                return value;
            }
            s = i;  // the terminator may open the next name
            ParseAttributeList(name, value, pairs);
            name.clear();
        }
    }
    if (s >= 0 && !name.empty()) {
        const Text value = Units(t, s + 1, n);
        if (isWanted()) {
            range.P10 = ns;
            range.P11 = n - 1;
            return value;
        }
        ParseAttributeList(name, value, pairs);
    }
    return {};
}

void TokenizeTagAttributes(const Text& tag, KeyValueList& pairs, PositionList& ranges) {
    const Text t = WithLineBreaksAsSpaces(tag);
    const int32_t n = int32_t(t.size());
    pairs.Clear();
    int32_t s = -1, ns = 0;
    Text name;
    bool quoted = false;
    char16_t quote = 0;
    auto append = [&](const Text& value, int32_t last) {
        rg_VarnixWeiZhiLei r;
        r.P10 = ns;
        r.P11 = last;
        ranges.Add(r);
        rg_VarnixJianZhiLei p;
        p.Key = name;
        p.Value = value;
        pairs.Add(p);
        name.clear();
    };

    for (int32_t i = 0; i < n; ++i) {
        const char16_t c = t[size_t(i)];
        if (name.empty()) {
            if (s == -1) {
                if (c == u' ' || c == u'>') s = i;
            } else if (c == u'<') {
                s = i;
            } else if (c == u'=' || c == u'>' || c == u' ') {
                Text token = Trimmed(Units(t, s + 1, i));
                if (token.empty()) {
                    if (c == u'>') s = i;
                    continue;
                }
                name = std::move(token);
                ns = s + 1;
                s = c == u' ' ? i : -1;
                if (c == u'=')
                    name = LastWord(name);
                else
                    append({}, i - 1);  // an attribute without a value
            }
        } else if (s == -1 && IsQuote(c)) {
            s = i;
            quote = c;
            quoted = true;
        } else if (quoted) {
            if (c != quote) continue;
            append(Units(t, s + 1, i), i);
            s = -1;
            quoted = false;
        } else if (s == -1) {
            if (c != u' ' && c != u'>') s = i - 1;
        } else if (c == u' ' || c == u'>' || c == u'<') {
            int32_t end = i;
            if (c == u'>' && t[size_t(i - 1)] == u'/') --end;
            append(Units(t, s + 1, end), i - 1);
            s = i;
        }
    }
    if (s >= 0 && !name.empty()) append(Units(t, s + 1, n), n - 1);
}

Text AccessHtmlAttribute(const Text& tag, const Text& name, const Text* newValue) {
    KeyValueList pairs;
    rg_VarnixWeiZhiLei range;
    range.P10 = -1;
    const Text value = ParseTagAttributes(tag, pairs, name, range);
    if (!newValue) return Trimmed(value);

    const Text attribute = name + u"=\"" + EscapeAttributeValue(*newValue) + u"\"";
    Text out = tag;
    if (range.P10 >= 0) {
        const Text old = Units(tag, range.P10, range.P11 + 1);
        const size_t at = out.find(old, size_t(range.P10));
        if (at != Text::npos) out.replace(at, old.size(), attribute);
        return out;
    }
    Text tagName = tag;
    ReduceTagToName(tagName, 0);
    const Text head = u"<" + tagName;
    const size_t at = out.find(head);
    if (at != Text::npos) out.replace(at, head.size(), head + u" " + attribute);
    return out;
}

void RemoveTagAttributes(Text& tag, const Text& removeList, const Text& keepList) {
    KeyValueList pairs;
    PositionList ranges;
    TokenizeTagAttributes(tag, pairs, ranges);
    const TextList removeNames = TextSplit(removeList, u"|", true, true);
    const TextList keepNames = TextSplit(keepList, u"|", true, true);
    auto listed = [](const TextList& list, const Text& name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    for (int32_t i = pairs.Count() - 1; i >= 0; --i) {
        const Text& name = pairs[i].Key;
        const bool remove = !removeNames.empty() ? listed(removeNames, name)
                                                 : keepNames.empty() || !listed(keepNames, name);
        if (!remove) continue;
        // From the separating unit before the attribute through its last unit; later ranges were
        // removed first, so this one is still where it was.
        const int64_t from = std::max<int64_t>(0, int64_t(ranges[i].P10) - 1);
        const int64_t to = std::min<int64_t>(int64_t(tag.size()) - 1, ranges[i].P11);
        if (to >= from) tag.erase(size_t(from), size_t(to - from + 1));
    }
}
