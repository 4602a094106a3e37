#include "text/WordListReplace.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "base/core/Random.h"
#include "text/ListSource.h"
#include "text/MatchRanges.h"
#include "text/TextHelpers.h"
#include "text/WordSet.h"

namespace {

TextArray LoadWordList(const Text& source, TextView itemSeparator) {
    Text list = ReadListSource(source);
    if (list.empty()) return {};
    // A list of one item a line is read whatever line break its file uses.
    if (itemSeparator == u"\r\n") NormalizeLineBreaks(list, u"\r\n");
    return TextSplit(list, itemSeparator, true, false);
}

// Orders the hits by tag, then start.
void SortRangesByTag(IntArray& starts, IntArray& lengths, IntArray& tags) {
    std::vector<size_t> order(starts.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return tags[a] != tags[b] ? tags[a] < tags[b] : starts[a] < starts[b];
    });
    IntArray s, l, t;
    s.reserve(order.size());
    l.reserve(order.size());
    t.reserve(order.size());
    for (size_t i : order) {
        s.push_back(starts[i]);
        l.push_back(lengths[i]);
        t.push_back(tags[i]);
    }
    starts = std::move(s);
    lengths = std::move(l);
    tags = std::move(t);
}

}  // namespace

void rg_VarnixCiTiHuanLei::LoadSourceWords(const Text& source, TextView itemSeparator) {
    SourceWords = LoadWordList(source, itemSeparator);
}

void rg_VarnixCiTiHuanLei::PrepareIndex() {
    index_ = std::make_shared<const WordSet>(SourceWords);
}

void rg_VarnixCiTiHuanLei::LoadReplacementWords(const Text& source, TextView itemSeparator) {
    ReplacementWords = LoadWordList(source, itemSeparator);
}

namespace {

struct WordHit {
    int32_t start, length, tag;
};

// The hits to replace, in text order: one per start (the longest), then of overlapping ones the
// longer wins and, of two as long, both stay (the later is passed over where it overlaps the one
// replaced). Empty when some start has two longest hits, which only a word listed twice gives: their
// order decides then, and the caller takes the long way. Each start's longest hit is weighed against
// the ones kept as soon as the next start comes, in the one pass over the text.
std::vector<WordHit> HitsToReplace(const WordSet& words, const Text& content, bool& tied) {
    std::vector<WordHit> kept;
    int64_t end = -1;  // of the last hit kept; 64 bits so that start + length cannot overflow
    const auto keep = [&](const WordHit& h) {
        const int64_t hitEnd = int64_t(h.start) + h.length;
        if (kept.empty() || h.start >= end) {
            kept.push_back(h);
        } else if (hitEnd <= end || h.length < kept.back().length) {
            return;  // inside the last one kept, or shorter than it
        } else if (h.length > kept.back().length) {
            kept.back() = h;
        } else {
            kept.push_back(h);  // as long: both stay
        }
        end = hitEnd;
    };
    // The longest hit of the start being read; hits come position by position.
    WordHit longest{-1, 0, 0};
    tied = false;
    bool tiedHere = false;
    words.ForEachHit(content.data(), content.size(), [&](size_t p, int32_t n, int32_t length) {
        if (longest.start != int32_t(p)) {
            if (tiedHere) return false;
            if (longest.start >= 0) keep(longest);
            longest = {int32_t(p), length, n};
        } else if (length > longest.length) {
            longest = {int32_t(p), length, n};
            tiedHere = false;
        } else if (length == longest.length) {
            tiedHere = true;
        }
        return true;
    });
    if (tiedHere) {
        tied = true;
        return {};
    }
    if (longest.start >= 0) keep(longest);
    return kept;
}

}  // namespace

void rg_VarnixCiTiHuanLei::ReplaceInText(Text& content) const {
    if (SourceWords.empty() || content.empty()) return;
    // Unprepared: the set of the list searched last on this thread, checked word for word.
    thread_local WordSet lastWords;
    const bool prepared = index_ && index_->WordCount() == SourceWords.size();
    if (!prepared && !lastWords.Holds(SourceWords)) lastWords.Assign(SourceWords);
    const WordSet& words = prepared ? *index_ : lastWords;
    if (words.empty()) return;
    bool tied = false;
    std::vector<WordHit> hits = HitsToReplace(words, content, tied);
    if (tied) {
        IntArray starts, lengths, tags;
        // Every hit of every word, overlapping ones too, position by position.
        bool sameWordTwice = false;  // the list holds a word twice, and it occurs
        int32_t lastStart = -1;
        size_t atLastStart = 0;  // index of the first hit at lastStart
        words.ForEachHit(content.data(), content.size(), [&](size_t p, int32_t n, int32_t length) {
            if (int32_t(p) != lastStart) {
                lastStart = int32_t(p);
                atLastStart = starts.size();
            }
            for (size_t i = atLastStart; i < lengths.size(); ++i) sameWordTwice |= lengths[i] == length;
            starts.push_back(int32_t(p));
            lengths.push_back(length);
            tags.push_back(n);
        });
        // Which of two equal words wins depends on the order of the hits (the range sort is not
        // stable): then they go in word by word, each word's hits in text order, as a search per word
        // finds them.
        if (sameWordTwice) SortRangesByTag(starts, lengths, tags);
        ResolveMatchRanges(starts, lengths, 1, 1, &tags);
        hits.clear();
        for (size_t i = 0; i < starts.size(); ++i) hits.push_back({starts[i], lengths[i], tags[i]});
    }
    if (hits.empty()) return;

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

    // The replacements in text order, each drawn once, so that the result's length is known before
    // it is written.
    std::vector<TextView> chosen;
    chosen.reserve(hits.size());
    size_t size = content.size();
    int32_t b = 0;
    for (const WordHit& h : hits) {
        if (h.start < b) continue;  // overlaps the hit replaced last
        chosen.push_back(replacementFor(h.tag));
        size = size - size_t(h.length) + chosen.back().size();
        b = h.start + h.length;
    }
    // Written through a pointer into room made ahead: most pieces are a few units, for which a
    // string's append costs many times the copy.
    Text result(size, u'\0');
    char16_t* to = result.data();
    auto put = [&](const char16_t* from, size_t count) {
        if (count <= 8) {
            for (size_t k = 0; k < count; ++k) to[k] = from[k];
        } else {
            std::memcpy(to, from, count * sizeof(char16_t));
        }
        to += count;
    };
    b = 0;
    size_t next = 0;
    for (const WordHit& h : hits) {
        if (h.start < b) continue;
        put(content.data() + b, size_t(h.start - b));
        const TextView replacement = chosen[next++];
        put(replacement.data(), replacement.size());
        b = h.start + h.length;
    }
    put(content.data() + b, content.size() - size_t(b));
    content = std::move(result);
}
