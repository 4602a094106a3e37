#include "text/HtmlTagHider.h"

#include <algorithm>
#include <string_view>

#include "base/core/Utf16Bytes.h"

namespace {

// Calls onTag(first, last) for each tag of text in order: a ">" closes a tag when a "<" stands
// between it and the ">" before it, and the tag begins at the last such "<".
template <class OnTag>
void ForEachTag(TextView text, const OnTag& onTag) {
    size_t open = Text::npos;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'<') {
            open = i;
        } else if (text[i] == u'>') {
            if (open != Text::npos) onTag(open, i);
            open = Text::npos;
        }
    }
}

struct TagCount {
    size_t tags = 0, units = 0;
};

TagCount CountTags(TextView text) {
    TagCount count;
    ForEachTag(text, [&](size_t first, size_t last) {
        ++count.tags;
        count.units += last - first + 1;
    });
    return count;
}

// text with each of its `count` tags replaced by placeholder, made at its final size; keep(tag)
// receives the tags in text order.
template <class Keep>
Text HideEachTag(const Text& text, TextView placeholder, const TagCount& count, const Keep& keep) {
    Text out;
    out.reserve(text.size() - count.units + count.tags * placeholder.size());
    size_t kept = 0;
    ForEachTag(text, [&](size_t first, size_t last) {
        out.append(text, kept, first - kept);
        out += placeholder;
        keep(TextView(text).substr(first, last - first + 1));
        kept = last + 1;
    });
    out.append(text, kept, Text::npos);
    return out;
}

// Replaces the placeholders of text, from the start, by the n tags in text order (tagLength(k) units,
// appendTag(out, k) appends tag k); placeholders beyond the last tag stay, tags left over are dropped
// or appended. The places are counted first, so that the result is made at its final size.
template <class TagLength, class AppendTag>
void PutTagsBack(Text& text, TextView placeholder, size_t n, const TagLength& tagLength,
                 const AppendTag& appendTag, bool appendLeftovers) {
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
    const TagCount count = CountTags(text);
    Tags.reserve(count.tags);
    Text out = HideEachTag(text, Utf16LeBytesToText(Placeholder), count,
                           [&](TextView tag) { Tags.push_back(TextToUtf16LeBytes(tag)); });
    std::reverse(Tags.begin(), Tags.end());  // the last tag of the text first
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
    const TagCount count = CountTags(text);
    tags_.clear();
    tags_.reserve(count.units);
    ends_.clear();
    ends_.reserve(count.tags);
    text = HideEachTag(text, placeholder, count, [&](TextView tag) {
        tags_ += tag;
        ends_.push_back(uint32_t(tags_.size()));
    });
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
