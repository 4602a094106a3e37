#include "text/WordListReplace.h"

#include <optional>
#include <vector>

#include "base/core/Random.h"
#include "text/KeywordIndex.h"
#include "text/ListSource.h"
#include "text/MatchRanges.h"
#include "text/TextHelpers.h"

namespace {

TextArray LoadWordList(const Text& source, TextView itemSeparator) {
    Text list = ReadListSource(source);
    if (list.empty()) return {};
    // A list of one item a line is read whatever line break its file uses.
    if (itemSeparator == u"\r\n") NormalizeLineBreaks(list, u"\r\n");
    return TextSplit(list, itemSeparator, true, false);
}

}  // namespace

void rg_VarnixCiTiHuanLei::LoadSourceWords(const Text& source, TextView itemSeparator) {
    SourceWords = LoadWordList(source, itemSeparator);
}

void rg_VarnixCiTiHuanLei::LoadReplacementWords(const Text& source, TextView itemSeparator) {
    ReplacementWords = LoadWordList(source, itemSeparator);
}

void rg_VarnixCiTiHuanLei::ReplaceInText(Text& content) const {
    if (SourceWords.empty() || content.empty()) return;
    rg_VarnixKuaiSuXinZhaoWenBenLei index;
    index.BuildIndex(content, false);
    IntArray starts, lengths, tags;
    for (size_t n = 0; n < SourceWords.size(); ++n) {
        const Text& word = SourceWords[n];
        if (word.empty()) continue;
        for (int32_t p = index.FindFrom(word, 0); p >= 0; p = index.FindFrom(word, p + 1)) {
            starts.push_back(p);
            lengths.push_back(int32_t(word.size()));
            tags.push_back(int32_t(n));
        }
    }
    if (starts.empty()) return;
    ResolveMatchRanges(starts, lengths, 1, 1, &tags);

    // Alternatives of a replacement line are split once per call, when the line is first needed.
    std::vector<std::optional<TextList>> alternatives(Separator.empty() ? 0 : ReplacementWords.size());
    auto replacementFor = [&](int32_t n) -> TextView {
        if (n < 0 || size_t(n) >= ReplacementWords.size()) return {};
        if (Separator.empty()) return ReplacementWords[size_t(n)];
        auto& alts = alternatives[size_t(n)];
        if (!alts) alts = TextSplitChars(ReplacementWords[size_t(n)], Separator, true, true);
        if (alts->empty()) return {};
        return (*alts)[size_t(RandomInRange(0, int32_t(alts->size()) - 1))];
    };

    Text result;
    result.reserve(content.size() + content.size() / 10);
    int32_t b = 0;
    for (size_t i = 0; i < starts.size(); ++i) {
        const int32_t start = starts[i];
        if (start < b) continue;  // overlaps the hit replaced last
        result.append(content, size_t(b), size_t(start - b));
        result.append(replacementFor(tags[i]));
        b = start + lengths[i];
    }
    result.append(content, size_t(b));
    content = std::move(result);
}
