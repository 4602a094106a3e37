#include "text/HtmlTagHider.h"

#include <string_view>

#include "base/core/Utf16Bytes.h"

namespace {

// A tag's first and last code unit (texts are indexed by 32 bits throughout).
struct TagRange {
    uint32_t first, last;
    size_t size() const { return size_t(last - first) + 1; }
};

// The tags of text, the last one first: from the end, the last ">" before the limit closes a tag
// when no other ">" stands between it and the nearest "<" before it; otherwise that other ">" is
// examined next.
std::vector<TagRange> FindTags(const Text& text) {
    std::vector<TagRange> found;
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
        found.push_back({uint32_t(l), uint32_t(g)});
        limit = l;
    }
    return found;
}

// text with each tag found replaced by placeholder, made at its final size.
Text WithPlaceholders(const Text& text, const std::vector<TagRange>& found, TextView placeholder) {
    size_t tagUnits = 0;
    for (const TagRange& tag : found) tagUnits += tag.size();
    Text out;
    out.reserve(text.size() - tagUnits + found.size() * placeholder.size());
    size_t kept = 0;
    for (size_t i = found.size(); i-- > 0;) {
        out.append(text, kept, found[i].first - kept);
        out += placeholder;
        kept = size_t(found[i].last) + 1;
    }
    out.append(text, kept, Text::npos);
    return out;
}

// Replaces the placeholders of text, from the start, by the n tags in text order (tagLength(k) units,
// appendTag(out, k) appends tag k); placeholders beyond the last tag stay, tags left over are dropped
// or appended. The places are counted first, so that the result is made at its final size.
template <class TagLength, class AppendTag>
void PutTagsBack(Text& text, TextView placeholder, size_t n, const TagLength& tagLength, const AppendTag& appendTag,
                 bool appendLeftovers) {
    size_t size = text.size(), placed = 0;
    if (!placeholder.empty())
        for (size_t at = 0; placed < n && (at = text.find(placeholder, at)) != Text::npos; ++placed) {
            size = size + tagLength(placed) - placeholder.size();
            at += placeholder.size();
        }
    if (appendLeftovers)
        for (size_t k = placed; k < n; ++k) size += tagLength(k);
    Text out;
    out.reserve(size);
    size_t kept = 0;
    for (size_t k = 0; k < placed; ++k) {
        const size_t at = text.find(placeholder, kept);
        out.append(text, kept, at - kept);
        appendTag(out, k);
        kept = at + placeholder.size();
    }
    out.append(text, kept, Text::npos);
    if (appendLeftovers)
        for (size_t k = placed; k < n; ++k) appendTag(out, k);
    text = std::move(out);
}

}  // namespace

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
    const std::vector<TagRange> found = FindTags(text);
    Text out = WithPlaceholders(text, found, Utf16LeBytesToText(Placeholder));
    Tags.reserve(found.size());
    for (const TagRange& tag : found) Tags.push_back(TextToUtf16LeBytes(TextView(text).substr(tag.first, tag.size())));
    text = std::move(out);
}

void rg_VarnixHTMLZhanWeiHuiFuLei::RestoreTags(Text& text, int32_t appendLeftovers) {
    const size_t n = Tags.size();
    // The last tag of the text is stored first; an odd last byte is no code unit.
    PutTagsBack(
        text, Utf16LeBytesToText(Placeholder), n, [&](size_t k) { return Tags[n - 1 - k].size() / 2; },
        [&](Text& out, size_t k) { out += Utf16LeBytesToText(Tags[n - 1 - k]); }, appendLeftovers != 0);
}

void HiddenTags::Hide(Text& text, TextView placeholder) {
    placeholder_ = placeholder;
    const std::vector<TagRange> found = FindTags(text);
    size_t tagUnits = 0;
    for (const TagRange& tag : found) tagUnits += tag.size();
    tags_.clear();
    tags_.reserve(tagUnits);
    ends_.clear();
    ends_.reserve(found.size());
    for (size_t i = found.size(); i-- > 0;) {
        tags_.append(text, found[i].first, found[i].size());
        ends_.push_back(uint32_t(tags_.size()));
    }
    text = WithPlaceholders(text, found, placeholder);
}

void HiddenTags::Restore(Text& text, bool appendLeftovers) const {
    auto tag = [&](size_t k) {
        const size_t begin = k == 0 ? 0 : ends_[k - 1];
        return TextView(tags_).substr(begin, ends_[k] - begin);
    };
    PutTagsBack(
        text, placeholder_, ends_.size(), [&](size_t k) { return tag(k).size(); },
        [&](Text& out, size_t k) { out += tag(k); }, appendLeftovers);
}
