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

// Every blank inside a tag counts as a space (a tab or form feed separates attributes as a space
// does); the replacement keeps every index.
Text WithTagBlanksAsSpaces(const Text& tag) {
    Text t = tag;
    for (char16_t& c : t)
        if (IsTagBlank(c)) c = u' ';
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

// The last unit of an attribute range that an edit may replace: an attribute whose quote never
// closes runs to the end of the tag, and the tag's own ">" must stay, or the text after the tag
// would be read as part of it.
int32_t EditableEnd(const Text& tag, int32_t last) {
    return (last == int32_t(tag.size()) - 1 && !tag.empty() && tag.back() == u'>') ? last - 1 : last;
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

bool ContinuesTagName(char16_t c) {
    const unsigned b = c & 0xFF;
    return (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z');
}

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
        t += IsTagBlank(c) ? u' ' : c;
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

namespace {

// What both attribute tokenizers track while they walk a tag: the mark s (-1 = none), the pending
// name and where it started (ns), and an open quote.
struct AttributeScan {
    Text t;  // the tag with its blanks as spaces
    int32_t s = -1, ns = 0;
    int32_t afterBlanks = 0;  // the first unit after the blanks last looked past
    Text name;
    bool quoted = false;
    char16_t quote = 0;
};

// Walks the tag: readName handles the units while no name is pending (it sets name and ns); once a
// name is pending, a quoted or bare value is read here and handed to found(scan, value, last unit),
// which clears the name or returns true to stop.
template <class ReadName, class Found>
void ScanAttributes(const Text& tag, ReadName readName, Found found) {
    AttributeScan a;
    a.t = WithTagBlanksAsSpaces(tag);
    const int32_t n = int32_t(a.t.size());
    for (int32_t i = 0; i < n; ++i) {
        const char16_t c = a.t[size_t(i)];
        if (a.name.empty()) {
            readName(a, i, c);
        } else if (a.s == -1 && IsQuote(c)) {
            a.s = i;
            a.quote = c;
            a.quoted = true;
        } else if (a.quoted) {
            if (c != a.quote) continue;
            const int32_t from = a.s + 1;
            a.s = -1;
            a.quoted = false;
            if (found(a, Units(a.t, from, i), i)) return;
        } else if (a.s == -1) {
            if (c != u' ' && c != u'>') a.s = i - 1;  // a bare value starts here
        } else if (c == u' ' || c == u'>' || c == u'<') {
            int32_t end = i;
            if (c == u'>' && a.t[size_t(i - 1)] == u'/') --end;  // "/>" closes the tag, not the value
            const int32_t from = a.s + 1;
            a.s = i;  // the terminator may open the next name
            if (found(a, Units(a.t, from, end), i - 1)) return;
        }
    }
    if (a.s >= 0 && !a.name.empty()) found(a, Units(a.t, a.s + 1, n), n - 1);
}

}  // namespace

Text ParseTagAttributes(const Text& tag, KeyValueList& pairs, const Text& wanted, rg_VarnixWeiZhiLei& range) {
    pairs.Clear();
    Text result;
    auto readName = [](AttributeScan& a, int32_t i, char16_t c) {
        if (a.s == -1) {
            // The tag's own name follows "<" directly and is never taken for an attribute.
            if (c == u' ' || c == u'>') a.s = i;
        } else if (c == u'<' || c == u'>') {
            a.s = -1;
        } else if (c == u'=') {
            // Words without a value before the name are swallowed by it; the attribute's range starts
            // at the name's own first unit, so an edit leaves those words alone.
            int32_t e = i;
            while (e > a.s + 1 && IsBlank(a.t[size_t(e - 1)])) --e;
            int32_t b = e;
            while (b > a.s + 1 && a.t[size_t(b - 1)] != u' ') --b;
            while (b < e && IsBlank(a.t[size_t(b)])) ++b;
            a.ns = b;
            a.name = LastWord(Trimmed(Units(a.t, a.s + 1, i)));
            a.s = -1;
        }
    };
    auto found = [&](AttributeScan& a, const Text& value, int32_t last) {
        if (!wanted.empty() && TextEquals(a.name, wanted, true)) {
            range.P10 = a.ns;
            range.P11 = last;
            result = value;
            return true;
        }
        ParseAttributeList(a.name, value, pairs);
        a.name.clear();
        return false;
    };
    ScanAttributes(tag, readName, found);
    return result;
}

void TokenizeTagAttributes(const Text& tag, KeyValueList& pairs, PositionList& ranges) {
    pairs.Clear();
    auto found = [&](AttributeScan& a, const Text& value, int32_t last) {
        rg_VarnixWeiZhiLei r;
        r.P10 = a.ns;
        r.P11 = last;
        ranges.Add(r);
        rg_VarnixJianZhiLei p;
        p.Key = std::move(a.name);
        p.Value = value;
        pairs.Add(p);
        a.name.clear();
        return false;
    };
    auto readName = [&](AttributeScan& a, int32_t i, char16_t c) {
        if (a.s == -1) {
            if (c == u' ' || c == u'>') a.s = i;
            return;
        }
        if (c == u'<') {
            a.s = i;
            return;
        }
        if (c != u'=' && c != u'>' && c != u' ') return;
        Text token = Trimmed(Units(a.t, a.s + 1, i));
        if (token.empty()) {
            if (c == u'>') a.s = i;
            return;
        }
        if (c == u' ') {
            // Blanks before "=" belong to the attribute: «src = "a.png"» is one, as HTML reads it.
            if (a.afterBlanks <= i) {
                a.afterBlanks = i;
                while (size_t(a.afterBlanks) < a.t.size() && IsBlank(a.t[size_t(a.afterBlanks)])) ++a.afterBlanks;
            }
            if (size_t(a.afterBlanks) < a.t.size() && a.t[size_t(a.afterBlanks)] == u'=') return;
        }
        a.name = std::move(token);
        a.ns = a.s + 1;
        a.s = c == u' ' ? i : -1;
        if (c == u'=')
            a.name = LastWord(a.name);
        else
            found(a, {}, i - 1);  // an attribute without a value
    };
    ScanAttributes(tag, readName, found);
}

bool WriteHtmlAttribute(Text& tag, const Text& name, const Text& value) {
    KeyValueList pairs;
    rg_VarnixWeiZhiLei range;
    range.P10 = -1;
    ParseTagAttributes(tag, pairs, name, range);
    const Text attribute = name + u"=\"" + EscapeAttributeValue(value) + u"\"";
    if (range.P10 < 0) {
        // Written without a value ("<a download href=x>"), the attribute takes one where it stands
        // rather than gaining a second of its name.
        KeyValueList attributes;
        PositionList ranges;
        TokenizeTagAttributes(tag, attributes, ranges);
        for (int32_t i = 0; i < attributes.Count(); ++i) {
            if (attributes[i].Value.empty() && TextEquals(attributes[i].Key, name, true)) {
                range = ranges[i];
                break;
            }
        }
    }
    if (range.P10 >= 0) {
        const int32_t end = EditableEnd(tag, range.P11) + 1;
        if (end <= range.P10) return false;
        tag.replace(size_t(range.P10), size_t(end - range.P10), attribute);
        return true;
    }
    Text tagName = tag;
    ReduceTagToName(tagName, 0);
    const Text head = u"<" + tagName;
    const size_t at = tag.find(head);
    if (at == Text::npos) return false;  // no "<" + name to put it after
    tag.replace(at, head.size(), head + u" " + attribute);
    return true;
}

Text AccessHtmlAttribute(const Text& tag, const Text& name, const Text* newValue) {
    if (!newValue) {
        KeyValueList pairs;
        rg_VarnixWeiZhiLei range;
        return Trimmed(ParseTagAttributes(tag, pairs, name, range));
    }
    Text out = tag;
    if (!WriteHtmlAttribute(out, name, *newValue)) return tag;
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
        const int64_t to = std::min<int64_t>(int64_t(tag.size()) - 1, EditableEnd(tag, ranges[i].P11));
        if (to >= from) tag.erase(size_t(from), size_t(to - from + 1));
    }
}
