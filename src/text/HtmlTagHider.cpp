#include "text/HtmlTagHider.h"

#include <string_view>
#include <utility>

#include "base/core/Utf16Bytes.h"

void rg_VarnixHTMLZhanWeiHuiFuLei::HideTags(Text& text, const Text& placeholderText,
                                            const ByteBuffer* placeholderBytes) {
    if (!placeholderText.empty())
        Placeholder = TextToUtf16LeBytes(placeholderText);
    else if (placeholderBytes && !placeholderBytes->empty())
        Placeholder = *placeholderBytes;
    else
        Placeholder.assign(10, char(0xFF));
    if (Placeholder.size() % 2) Placeholder.push_back('\0');
    Tags.clear();
    const Text placeholder = Utf16LeBytesToText(Placeholder);

    // From the end: the last ">" before the limit closes a tag when no other ">" stands between it
    // and the nearest "<" before it; otherwise that other ">" is examined next.
    std::vector<std::pair<size_t, size_t>> found;  // [first, last], last tag first
    size_t limit = text.size();
    // The last "<" looked up stays the answer for every ">" up to the one it was looked up for.
    bool known = false;
    size_t knownLt = Text::npos, knownUpTo = 0;
    while (limit > 0) {
        const size_t g = text.rfind(u'>', limit - 1);
        if (g == Text::npos) break;
        size_t l;
        if (known && g <= knownUpTo && (knownLt == Text::npos || g > knownLt)) {
            l = knownLt;
        } else {
            l = g == 0 ? Text::npos : text.rfind(u'<', g - 1);
            known = true;
            knownLt = l;
            knownUpTo = g;
        }
        if (l == Text::npos) break;
        const size_t other = g == 0 ? Text::npos : text.rfind(u'>', g - 1);
        if (other != Text::npos && other > l) {
            limit = other + 1;
            continue;
        }
        found.push_back({l, g});
        limit = l;
    }

    Text out;
    out.reserve(text.size());
    size_t kept = 0;
    for (size_t i = found.size(); i-- > 0;) {
        const auto [first, last] = found[i];
        out.append(text, kept, first - kept);
        out += placeholder;
        kept = last + 1;
    }
    out.append(text, kept, Text::npos);
    Tags.reserve(found.size());
    for (const auto& [first, last] : found)
        Tags.push_back(TextToUtf16LeBytes(TextView(text).substr(first, last - first + 1)));
    text = std::move(out);
}

void rg_VarnixHTMLZhanWeiHuiFuLei::RestoreTags(Text& text, int32_t appendLeftovers) {
    const size_t n = Tags.size();
    const Text placeholder = Utf16LeBytesToText(Placeholder);
    auto tagInTextOrder = [&](size_t k) { return Utf16LeBytesToText(Tags[n - 1 - k]); };
    Text out;
    out.reserve(text.size());
    size_t k = 0, kept = 0;
    if (!placeholder.empty()) {
        for (size_t at; k < n && (at = text.find(placeholder, kept)) != Text::npos; ++k) {
            out.append(text, kept, at - kept);
            out += tagInTextOrder(k);
            kept = at + placeholder.size();
        }
    }
    out.append(text, kept, Text::npos);
    if (appendLeftovers)
        for (; k < n; ++k) out += tagInTextOrder(k);
    text = std::move(out);
}
