#include "text/KeywordFilter.h"

#include <algorithm>
#include <atomic>
#include <functional>

#include "base/core/MessagePump.h"
#include "base/core/Utf16Bytes.h"
#include "text/KeywordIndex.h"
#include "text/MatchRanges.h"

namespace {

// Where the two filters differ.
struct FilterRules {
    bool pumpMessages;
    // true: the line end is searched from the hit's last code unit; false: from the unit after it.
    bool lineEndFromLastUnit;
    // Mode 1 with an empty template, hit on the last line: the line break in front goes too.
    bool lastLineTakesBreakBefore;
};

constexpr FilterRules kTextRules{true, true, true};
constexpr FilterRules kByteRules{false, false, false};

// An index of a list of n items from the picker. A cycle left from a longer list (the list was
// replaced, or a stream carried one) can hold numbers beyond this list; a new cycle then starts.
size_t DrawIndex(rg_VarnixSuiJiShuBuChongFuLei& picker, size_t n) {
    const int32_t last = int32_t(n) - 1;
    int32_t i = picker.Next(0, last);
    if (i < 0 || i > last) {
        picker.Reset();
        i = picker.Next(0, last);
    }
    return size_t(i);
}

// A picker whose cycle could not serve a list of n items: numbers beyond the list, or a position
// beyond its pool. Such a cycle is dropped, so the next draw starts a new one.
void DropUnfitCycle(rg_VarnixSuiJiShuBuChongFuLei& picker, size_t n) {
    const bool unfit = picker.LastIndex >= int32_t(picker.Pool.size()) ||
                       std::any_of(picker.Pool.begin(), picker.Pool.end(),
                                   [n](int32_t v) { return v < 0 || size_t(v) >= n; });
    if (unfit) picker.Reset();
}

// Positions of every CR LF pair, ascending.
IntArray FindLineBreaks(const Text& content) {
    IntArray breaks;
    for (size_t q = 0; q + 1 < content.size(); ++q)
        if (content[q] == u'\r' && content[q + 1] == u'\n') breaks.push_back(int32_t(q++));
    return breaks;
}

// With `stop` (set from another thread) the search ends soon once it is true, leaving content as it was.
void ApplyFilter(Text& content, const Text& templateText, int32_t mode, const std::vector<TextView>& keywords,
                 bool haveReplacements, const std::function<Text()>& pick, const FilterRules& rules,
                 const std::atomic<bool>* stop = nullptr) {
    const auto stopped = [stop] { return stop && stop->load(std::memory_order_relaxed); };
    Text piece0 = templateText;
    const bool star = piece0.find(u"[*]") != Text::npos;
    bool draw = piece0.find(u"[?]") != Text::npos;
    if (draw && !haveReplacements) {
        TextReplace(piece0, u"[?]", u"");
        draw = false;
    }
    const bool emptyTemplate = piece0.empty();
    const bool lines = mode == 1 || mode == 2;
    const bool deleteLines = mode == 1 && emptyTemplate;

    rg_VarnixKuaiSuXinZhaoWenBenLei index;
    index.BuildIndex(content, false);
    const IntArray breaks = lines ? FindLineBreaks(content) : IntArray();
    const int32_t length = int32_t(content.size());

    IntArray starts, lengths;
    for (TextView keyword : keywords) {
        if (rules.pumpMessages) ProcessPendingMessages();
        if (stopped()) return;
        if (keyword.empty()) continue;
        const int32_t k = int32_t(keyword.size());
        uint32_t hits = 0;
        for (int32_t p = index.FindFrom(keyword, 0); p >= 0; p = index.FindFrom(keyword, p + 1)) {
            if (++hits % 4096 == 0 && stopped()) return;
            int32_t start = p, last = p + k - 1;
            if (lines) {
                const int32_t from = rules.lineEndFromLastUnit ? p + k - 1 : p + k;
                auto after = std::lower_bound(breaks.begin(), breaks.end(), from);
                const bool breakAfter = after != breaks.end();
                if (breakAfter)
                    last = deleteLines ? *after + 1 : *after - 1;
                else
                    last = length - 1;
                // The last CR LF that ends at or before p.
                auto before = std::upper_bound(breaks.begin(), breaks.end(), p - 2);
                const bool breakBefore = before != breaks.begin();
                const int32_t r = breakBefore ? *(before - 1) : 0;
                if (deleteLines && !breakAfter && rules.lastLineTakesBreakBefore)
                    start = r;
                else
                    start = breakBefore ? r + 2 : 0;
            }
            const int32_t rangeLength = std::max(0, last - start + 1);
            // Several hits on one line give the same range; one is enough for the merge.
            if (!starts.empty() && starts.back() == start && lengths.back() == rangeLength) continue;
            starts.push_back(start);
            lengths.push_back(rangeLength);
        }
    }
    if (stopped()) return;
    ResolveMatchRanges(starts, lengths, 0, 0, nullptr);
    if (stopped()) return;

    Text result;
    if (mode == 2) {
        for (size_t i = 0; i < starts.size(); ++i) {
            if (i) result += u"\r\n";
            result.append(content, size_t(starts[i]), size_t(lengths[i]));
        }
        content = std::move(result);
        return;
    }
    if (starts.empty()) return;
    result.reserve(content.size() + content.size() / 10);
    size_t done = 0;
    for (size_t i = 0; i < starts.size(); ++i) {
        if (i % 4096 == 4095 && stopped()) return;
        result.append(content, done, size_t(starts[i]) - done);
        if (!emptyTemplate) {
            Text piece = piece0;
            if (star)
                TextReplace(piece, u"[*]", TextView(content).substr(size_t(starts[i]), size_t(lengths[i])));
            if (draw) TextReplace(piece, u"[?]", pick());
            result += piece;
        }
        done = size_t(starts[i]) + size_t(lengths[i]);
    }
    result.append(content, done);
    content = std::move(result);
}

}  // namespace

void rg_VarnixWenBenCiKuGuoLuLei::ApplyToText(Text& content, const Text& templateText, int32_t mode) {
    // Handlers run while messages are pumped between keywords; the call works on its own copy of the list.
    const TextArray words = Keywords;
    std::vector<TextView> keywords(words.begin(), words.end());
    ApplyFilter(
        content, templateText, mode, keywords, !Replacements.empty(), [this] { return PickReplacement(); },
        kTextRules);
}

Text rg_VarnixWenBenCiKuGuoLuLei::PickReplacement() {
    if (Replacements.empty()) return Text();
    ++PickCounter;
    return Replacements[DrawIndex(Picker, Replacements.size())];
}

bool rg_VarnixWenBenCiKuGuoLuLei::CheckReadState() {
    DropUnfitCycle(Picker, Replacements.size());
    return Object::CheckReadState();
}

void rg_VarnixCiKuGuoLuLei::ApplyToText(Text& content, const Text& templateText, int32_t mode,
                                       const std::atomic<bool>* stop) {
    TextList words;
    words.reserve(Keywords.size());
    for (const ByteBuffer& b : Keywords) words.push_back(Utf16LeBytesToText(b));
    std::vector<TextView> keywords(words.begin(), words.end());
    ApplyFilter(
        content, templateText, mode, keywords, !Replacements.empty(),
        [this] { return Utf16LeBytesToText(PickReplacement()); }, kByteRules, stop);
}

ByteBuffer rg_VarnixCiKuGuoLuLei::PickReplacement() {
    if (Replacements.empty()) return ByteBuffer();
    ++PickCounter;
    return Replacements[DrawIndex(Picker, Replacements.size())];
}

bool rg_VarnixCiKuGuoLuLei::CheckReadState() {
    DropUnfitCycle(Picker, Replacements.size());
    return Object::CheckReadState();
}
