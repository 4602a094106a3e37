/*
 * Applies find and replace pairs to a text in one of two ways. The sequential way edits the target
 * pair by pair, so later pairs see earlier results. The fast way records hits in the unchanged
 * text as three parallel arrays (start, length, pair index), then resolves overlaps and rebuilds
 * the text in one pass. Entry k of the three arrays describes one hit, so they must be changed
 * together.
 */
#include "text/WordPairs.h"

#include <optional>

#include "base/core/MessagePump.h"
#include "text/ArticleLimit.h"
#include "text/KeywordIndex.h"
#include "text/MatchRanges.h"

namespace {

const Text kPairTitlePlaceholder = u"[标题]";

// Works on a copy, so the pair lists keep their placeholder.
Text WithTitle(const Text& text, TextView title) {
    Text copy = text;
    TextReplace(copy, kPairTitlePlaceholder, title);
    return copy;
}

}  // namespace

void ReplaceByWordPairs(Text& text, const Text& findList, const Text& replaceList, bool ignoreCase,
                        int32_t count, const Text& separator, bool fillEmpty, Text* output, TextArray* finds,
                        TextArray* replacements, const Text* title, bool fast, const Text& exclusions) {
    TextArray ownFinds, ownReplacements;
    if (!finds) {
        ownFinds = TextSplit(findList, separator);
        finds = &ownFinds;
    }
    if (!replacements) {
        ownReplacements = TextSplit(replaceList, separator);
        // Gives each find text a partner: three finds with one replacement get two empty ones,
        // which delete their hits unless fillEmpty fills them. A caller's own array is not
        // resized, hence the bounds checks further down.
        ownReplacements.resize(finds->size());
        replacements = &ownReplacements;
    }
    TextHashSet excluded;
    if (!exclusions.empty())
        for (Text& item : TextSplit(exclusions, u"|", true, true)) excluded.insert(std::move(item));

    // Runs the per-pair preamble; false when the pair is skipped.
    auto preparePair = [&](size_t i) {
        ProcessPendingMessages();
        // Runs before the exclusion test, so an excluded pair's empty replacement is filled as
        // well.
        if (fillEmpty && !replacements->empty() && i < replacements->size() && (*replacements)[i].empty())
            (*replacements)[i] = (*replacements)[0];
        // Compares the find text as listed, before any title is put in.
        return excluded.empty() || !excluded.count((*finds)[i]);
    };

    if (!fast) {
        Text& target = output ? (*output = text) : text;
        // Without a title the placeholder becomes empty here, in find texts and replacements
        // alike; ApplyPairReplacements leaves it standing in that case.
        const TextView titleText = title ? TextView(*title) : TextView();
        // With a→b and b→c, "a" ends as "c" here, while the fast way gives "b".
        for (size_t i = 0; i < finds->size(); ++i) {
            if (!preparePair(i)) continue;
            const Text find = WithTitle((*finds)[i], titleText);
            const Text replacement =
                i < replacements->size() ? WithTitle((*replacements)[i], titleText) : Text();
            TextReplace(target, find, replacement, 0, count, ignoreCase);
            // The next pair searches what this one made.
            CheckGrownLength(target.size());
        }
        return;
    }

    // A few search texts are found by scanning (the same places as the index gives).
    const bool scan = finds->size() <= kScannedSearchTexts;
    // The index (256 KB of table before any text) is made only when it is used.
    std::optional<rg_VarnixKuaiSuXinZhaoWenBenLei> index;
    if (!scan) index.emplace().BuildIndex(text, ignoreCase);
    auto findFrom = [&](TextView find, int32_t from) {
        return scan ? TextFind(text, find, from, ignoreCase) : index->FindFrom(find, from);
    };
    IntArray starts, lengths, tags;
    bool stop = false;
    for (size_t i = 0; i < finds->size() && !stop; ++i) {
        if (!preparePair(i)) continue;
        const Text& find = (*finds)[i];
        if (find.empty()) continue;
        int32_t hits = 0;
        // Moves on by one unit, so hits overlapping themselves are recorded too: "aa" in "aaa"
        // gives 0 and 1, and resolving keeps 0.
        for (int32_t m = findFrom(find, 0); m >= 0; m = findFrom(find, m + 1)) {
            starts.push_back(m);
            lengths.push_back(int32_t(find.size()));
            tags.push_back(int32_t(i));
            ++hits;
            // Pairs are tried in list order, so a later pair is not looked at even if it occurs
            // nearer the start of the text.
            if (count == -2) {
                stop = true;
                break;
            }
            // Counts hits as found, before overlaps are resolved.
            if (count > 0 && hits >= count) break;
        }
    }
    ApplyPairReplacements(text, output, *replacements, starts, lengths, tags, title, false);
}

void ApplyPairReplacements(Text& text, Text* output, const TextArray& replacements, IntArray& starts,
                           IntArray& lengths, IntArray& tags, const Text* title, bool clearRanges) {
    // The loop below relies on the hits left here being in text order and apart from each other.
    ResolveMatchRanges(starts, lengths, 1, 3, &tags);
    Text own;
    // output must not be text itself, which is still read while result grows.
    Text& result = output ? *output : own;
    result.reserve(result.size() + text.size() + text.size() / 10);
    size_t m = 0;
    for (size_t k = 0; k < starts.size(); ++k) {
        const size_t start = size_t(starts[k]);
        if (start > m) result.append(text, m, start - m);
        if (!replacements.empty()) {
            // A pair without a replacement (a caller's short array) deletes its hits.
            const int32_t tag = tags[k];
            if (tag >= 0 && size_t(tag) < replacements.size()) {
                const Text& r = replacements[size_t(tag)];
                if (title && r.find(kPairTitlePlaceholder) != Text::npos)
                    result += WithTitle(r, *title);
                else
                    result += r;
            }
        }
        // m is the end of the part already handled: for "xaby" with hit (1, 2) it becomes 3, and
        // the tail "y" is copied after the loop.
        m = start + size_t(lengths[k]);
    }
    if (m < text.size()) result.append(text, m);
    if (!output) text = std::move(own);
    // When kept, the arrays hold the resolved hits, as positions in the text before replacement.
    if (clearRanges) {
        starts.clear();
        lengths.clear();
        tags.clear();
    }
}
