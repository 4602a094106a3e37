#include "functions/KeywordTools.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

#include "base/core/LargeBuffer.h"
#include "base/core/Sync.h"
#include "base/core/Text.h"
#include "text/NonRepeatingRandom.h"
#include "text/TextHelpers.h"
#include "text/TextItems.h"
#include "text/WordSet.h"

// ---- whole-line filter ----------------------------------------------------------------------------

namespace {

// How far one search goes before a stop is looked at: the end of the line that holds unit
// start + kSearchBlockUnits (just after its CR LF), or the end of the text.
constexpr size_t kSearchBlockUnits = 1 << 20;

size_t SearchBlockEnd(const char16_t* units, size_t size, size_t start) {
    if (size - start <= kSearchBlockUnits) return size;
    const size_t lineBreak = TextView(units, size).find(u"\r\n", start + kSearchBlockUnits);
    return lineBreak == TextView::npos ? size : lineBreak + 2;
}

// The lines (between CR LFs) of the size units at `units` in which a keyword starts, found with a
// word set in one pass: onLine(lineStart, lineEnd) for each, in order, lineEnd at its CR LF (or the
// end). No keyword holds CR or LF, so none spans a line break: the set runs over the rest of the text
// up to its next hit, then on after that hit's line, a block of lines at a time, so that a stop is seen
// soon. onLine may change the units before the line's end (the caller's own, writable). False when
// stopped.
template <class OnLine>
bool ForEachHitLine(const char16_t* const units, const size_t size, const WordSet& words, const std::atomic<bool>* stop,
                    OnLine&& onLine) {
    size_t start = 0;  // always the start of a line
    while (start < size) {
        if (stop && stop->load(std::memory_order_relaxed)) return false;
        const size_t blockEnd = SearchBlockEnd(units, size, start);
        size_t hit = blockEnd;
        // The search itself looks at the stop too: with many keywords under a first pair that the
        // text holds often, a block without a hit takes seconds.
        bool stopped = false;
        words.ForEachHit(
            units + start, blockEnd - start,
            [&](size_t p, int32_t, int32_t) {
                hit = start + p;
                return false;
            },
            [&] { return !(stopped = stop && stop->load(std::memory_order_relaxed)); });
        if (stopped) return false;
        if (hit == blockEnd) {
            start = blockEnd;
            continue;
        }
        // The hit unit is neither CR nor LF; its line starts after the last CR LF in [start, hit).
        size_t lineStart = hit;
        while (lineStart >= start + 2 && !(units[lineStart - 1] == u'\n' && units[lineStart - 2] == u'\r'))
            --lineStart;
        if (lineStart < start + 2) lineStart = start;
        size_t lineEnd = hit;
        while (lineEnd + 1 < size && !(units[lineEnd] == u'\r' && units[lineEnd + 1] == u'\n')) ++lineEnd;
        if (lineEnd + 1 >= size) lineEnd = size;
        onLine(lineStart, lineEnd);
        start = lineEnd + 2;
    }
    return true;
}

// Delete and extract: the hit lines give the same result as the keyword filter's line modes. What is
// kept moves down within the text's own buffer: the kept text never overtakes the text still to be
// read, and a large text needs no second buffer. Returns the count of units kept (of no use once
// stopped).
size_t FilterLines(char16_t* const units, const size_t size, const WordSet& words, bool extract,
                   const std::atomic<bool>* stop) {
    size_t written = 0;
    size_t done = 0;  // the units before it are handled
    bool firstKept = true;
    const bool whole = ForEachHitLine(units, size, words, stop, [&](size_t lineStart, size_t lineEnd) {
        if (extract) {
            if (!firstKept) {
                units[written++] = u'\r';
                units[written++] = u'\n';
            }
            std::char_traits<char16_t>::move(units + written, units + lineStart, lineEnd - lineStart);
            written += lineEnd - lineStart;
            firstKept = false;
        } else {
            // The whole lines before the hit line, with their line breaks.
            std::char_traits<char16_t>::move(units + written, units + done, lineStart - done);
            written += lineStart - done;
        }
        done = std::min(size, lineEnd + 2);
    });
    if (whole && !extract && done < size) {
        std::char_traits<char16_t>::move(units + written, units + done, size - done);
        written += size - done;
    }
    return written;
}

// A large text is cut into slices that end just after a CR LF, so that every line lies in one slice,
// and the slices are searched side by side; filter(k, begin, end) works on slice k, the units from
// begin to end. The edges of the slices, from 0 to the text's size, come back.
constexpr size_t kLeastSliceUnits = 512 * 1024;  // below this a thread costs more than it saves
constexpr size_t kMostSlices = 4;

template <class Filter>
std::vector<size_t> FilterSlicesSideBySide(const Text& text, Filter&& filter) {
    const size_t size = text.size();
    const size_t slices = std::min({kMostSlices, size_t(UsableCores()),
                                    std::max<size_t>(1, size / kLeastSliceUnits)});
    std::vector<size_t> edges{0};  // slice k is [edges[k], edges[k + 1])
    for (size_t k = 1; k < slices; ++k) {
        const TextView rest = TextView(text).substr(std::max(edges.back(), size / slices * k));
        const size_t lineBreak = rest.find(u"\r\n");
        if (lineBreak == TextView::npos) break;
        edges.push_back(size - rest.size() + lineBreak + 2);
    }
    if (edges.size() == 1 || edges.back() != size) edges.push_back(size);
    auto filterSlice = [&](size_t k) { filter(k, edges[k], edges[k + 1]); };
    std::vector<std::thread> workers;
    workers.reserve(edges.size() - 1);  // no move (nor failure) once threads run
    for (size_t k = 1; k + 1 < edges.size(); ++k) {
        try {
            workers.emplace_back(filterSlice, k);
        } catch (const std::system_error&) {  // no thread to be had: this one does it
            filterSlice(k);
        }
    }
    filterSlice(0);
    for (std::thread& worker : workers) worker.join();
    return edges;
}

// Each slice is filtered in its own stretch of the buffer; the stretches kept are then moved together
// (joined by CR LF when extracting). The result is the one pass's.
void FilterLinesInPlace(Text& text, const TextList& keywords, bool extract, const std::atomic<bool>* stop) {
    const WordSet words(keywords);
    char16_t* const units = text.data();
    std::vector<size_t> kept(kMostSlices);
    const std::vector<size_t> edges = FilterSlicesSideBySide(text, [&](size_t k, size_t begin, size_t end) {
        kept[k] = FilterLines(units + begin, end - begin, words, extract, stop);
    });
    size_t written = kept[0];
    for (size_t k = 1; k + 1 < edges.size(); ++k) {
        if (kept[k] == 0) continue;
        // Whatever was kept before slice k ends at least a CR LF before it, so the join fits.
        if (extract && written > 0) {
            units[written++] = u'\r';
            units[written++] = u'\n';
        }
        std::char_traits<char16_t>::move(units + written, units + edges[k], kept[k]);
        written += kept[k];
    }
    text.resize(written);
}

// Replace: each hit line (its line break kept) becomes a line of the new list, drawn without repeats
// until every line was drawn, in the order of the text: the keyword filter's result with the template
// "[?]", found in the one pass of the other modes rather than a search of the whole text per keyword.
Text ReplaceLines(const Text& text, const TextList& keywords, const TextList& newLines,
                  const std::atomic<bool>* stop) {
    const WordSet words(keywords);
    const char16_t* const units = text.data();
    std::vector<std::vector<std::pair<size_t, size_t>>> hitLines(kMostSlices);
    FilterSlicesSideBySide(text, [&](size_t k, size_t begin, size_t end) {
        ForEachHitLine(units + begin, end - begin, words, stop, [&](size_t lineStart, size_t lineEnd) {
            hitLines[k].emplace_back(begin + lineStart, begin + lineEnd);
        });
    });
    if (stop && stop->load(std::memory_order_relaxed)) return Text();
    rg_VarnixSuiJiShuBuChongFuLei picker;
    const int32_t last = int32_t(newLines.size()) - 1;
    Text result;
    result.reserve(text.size());
    size_t done = 0;
    for (const auto& slice : hitLines)
        for (const auto& [lineStart, lineEnd] : slice) {
            result.append(text, done, lineStart - done);
            if (last >= 0) result += newLines[size_t(picker.Next(0, last))];
            done = lineEnd;
        }
    result.append(text, done);
    return result;
}

}  // namespace

Text FilterLinesByKeywords(Text source, const Text& keywordText, const Text& newListText, int32_t mode,
                           const std::atomic<bool>* stop) {
    // A line ends at CR LF, a lone CR or a lone LF (texts written on Linux end their lines with LF):
    // the source and the lists are read with every line break made CR LF, so no keyword holds one.
    const auto lines = [](Text text) {
        NormalizeLineBreaks(text, u"\r\n");
        return TextSplit(text, u"\r\n");
    };
    const TextList keywords = keywordText.empty() ? TextList() : lines(keywordText);
    NormalizeLineBreaks(source, u"\r\n");
    if (mode != kLineFilterReplace) {
        if (std::all_of(keywords.begin(), keywords.end(), [](const Text& k) { return k.empty(); }))
            return mode == kLineFilterExtract ? Text() : source;
        FilterLinesInPlace(source, keywords, mode == kLineFilterExtract, stop);
        return source;
    }
    // The new list always has a line: an empty list is one empty line.
    return ReplaceLines(source, keywords, lines(newListText), stop);
}

// ---- keyword combination --------------------------------------------------------------------------

namespace {

bool IsBlankUnit(char16_t c) {
    return c <= 32 || c == 0x3000;
}

Text ResolveSeparator(const Text& separator) {
    return separator == u"无" ? Text() : separator;
}

}  // namespace

KeywordGroups CollectKeywordGroups(const std::vector<Text>& boxTexts, bool trim) {
    KeywordGroups groups;
    for (const Text& text : boxTexts) {
        if (text.empty()) continue;
        TextList keywords;
        for (Text& piece : TextSplitChars(text, u"\r\n", false, true)) {
            size_t first = 0, end = piece.size();
            while (first < end && IsBlankUnit(piece[first])) ++first;
            while (end > first && IsBlankUnit(piece[end - 1])) --end;
            if (first == end) continue;
            if (trim) piece = piece.substr(first, end - first);
            keywords.push_back(std::move(piece));
        }
        if (!keywords.empty()) groups.push_back(std::move(keywords));
    }
    return groups;
}

CombinationSize MeasureCombination(const KeywordGroups& groups, const Text& separator, bool merge) {
    CombinationSize size;
    if (groups.empty()) return size;
    const uint64_t separatorLength = ResolveSeparator(separator).size();
    CheckedCount rows{1}, units;
    if (merge) {
        size_t longest = 0;
        for (const TextList& g : groups) longest = std::max(longest, g.size());
        rows.value = longest;
        for (size_t i = 0; i < longest; ++i) {
            uint64_t present = 0;
            for (const TextList& g : groups)
                if (i < g.size()) {
                    units.Add(g[i].size());
                    ++present;
                }
            units.Add((present - 1) * separatorLength + 2);
        }
    } else {
        for (const TextList& g : groups) rows.Mul(g.size());
        if (!rows.overflow) {
            // Each keyword of a group stands in rows / count rows.
            for (const TextList& g : groups) {
                uint64_t letters = 0;
                for (const Text& keyword : g) letters += keyword.size();
                CheckedCount part{letters};
                part.Mul(rows.value / g.size());
                units.Add(part);
            }
            CheckedCount frame{rows.value};
            frame.Mul((groups.size() - 1) * separatorLength + 2);
            units.Add(frame);
        }
    }
    CheckedCount bytes{units.value};
    bytes.Mul(2);
    size.rows = rows.value;
    size.bytes = bytes.value;
    size.overflow = rows.overflow || units.overflow || bytes.overflow;
    return size;
}

CombinationVerdict JudgeCombinationSize(const CombinationSize& size) {
    if (size.overflow || size.rows > kCombinationMaxRows || size.bytes > kCombinationMaxBytes)
        return CombinationVerdict::Refuse;
    if (size.rows > kCombinationAskRows || size.bytes > kCombinationAskBytes) return CombinationVerdict::Ask;
    return CombinationVerdict::Run;
}

namespace {

// Appends rows to a text through a small chunk (see ChunkAppender): each piece costs a copy, not an
// append that checks room and terminates the string, and the output's fresh memory is prepared in
// large ranges ahead of the writes, as far as the size known before the run reaches. A row longer
// than the chunk goes straight to the text.
class RowWriter {
  public:
    RowWriter(Text& out, uint64_t expectedUnits) : out_(out), chunk_(out), expected_(expectedUnits) {}

    // Starts a row of n units: Put and PutLineBreak then write exactly n units, and Commit ends it.
    void Begin(size_t n) {
        if (written_ >= nextPrepare_) {  // now and then: the call is cheap, but not free
            if (expected_ > written_) chunk_.AtLeast(size_t(expected_ - written_));
            nextPrepare_ = written_ + kPrepareEvery;
        }
        written_ += n;
        direct_ = n <= kChunk;
        if (direct_) {
            start_ = at_ = chunk_.Room(n);
        } else {
            chunk_.Flush();
        }
    }
    void Put(const Text& piece) {
        if (!direct_) {
            out_ += piece;
            return;
        }
        std::char_traits<char16_t>::copy(at_, piece.data(), piece.size());
        at_ += piece.size();
    }
    void PutLineBreak() {
        if (!direct_) {
            out_ += u"\r\n";
            return;
        }
        *at_++ = u'\r';
        *at_++ = u'\n';
    }
    void Commit() {
        if (direct_) chunk_.Advance(size_t(at_ - start_));
    }

  private:
    static constexpr size_t kChunk = ChunkAppender<Text>::kSize;
    static constexpr uint64_t kPrepareEvery = uint64_t(1) << 16;

    Text& out_;
    ChunkAppender<Text> chunk_;
    uint64_t expected_;
    uint64_t written_ = 0;
    uint64_t nextPrepare_ = 0;
    bool direct_ = true;
    char16_t* start_ = nullptr;
    char16_t* at_ = nullptr;
};

}  // namespace

int64_t CombineByTraversal(const KeywordGroups& groups, const CombinationOptions& options, Text& output,
                           const CombinationPoll& poll) {
    const int32_t k = int32_t(groups.size());
    if (k == 0) return 0;
    const Text separator = ResolveSeparator(options.separator);
    const CombinationSize size = MeasureCombination(groups, options.separator, false);
    if (!size.overflow && size.bytes / 2 <= kCombinationMaxBytes / 2) output.reserve(output.size() + size.bytes / 2);

    std::vector<int32_t> sequential(size_t(k), 0), randomPosition(size_t(k), 0);
    std::vector<rg_VarnixSuiJiShuBuChongFuLei> keyOrder;
    keyOrder.resize(size_t(k));
    rg_VarnixSuiJiShuBuChongFuLei groupOrder;
    auto count = [&](int32_t g) { return int32_t(groups[size_t(g)].size()); };
    auto keyword = [&](int32_t g) -> const Text& {
        const int32_t index = options.randomWithinGroups ? randomPosition[size_t(g)] : sequential[size_t(g)];
        return groups[size_t(g)][size_t(index)];
    };
    if (options.randomWithinGroups)
        for (int32_t g = 0; g < k; ++g) randomPosition[size_t(g)] = keyOrder[size_t(g)].Next(0, count(g) - 1);

    RowWriter out(output, size.overflow ? 0 : size.bytes / 2);
    // In group order, the rows of one turn of the last group share everything before its keyword.
    Text prefix;
    bool prefixStale = true;
    std::vector<int32_t> rowOrder(static_cast<size_t>(k));
    int64_t rows = 0;
    for (;;) {
        if (options.randomAcrossGroups) {
            size_t units = 2 + size_t(k - 1) * separator.size();
            for (int32_t j = 0; j < k; ++j) {
                rowOrder[size_t(j)] = groupOrder.Next(0, k - 1);
                units += keyword(rowOrder[size_t(j)]).size();
            }
            out.Begin(units);
            for (int32_t j = 0; j < k; ++j) {
                if (j > 0) out.Put(separator);
                out.Put(keyword(rowOrder[size_t(j)]));
            }
        } else {
            if (prefixStale) {
                prefix.clear();
                for (int32_t g = 0; g + 1 < k; ++g) prefix += keyword(g) + separator;
                prefixStale = false;
            }
            const Text& last = keyword(k - 1);
            out.Begin(prefix.size() + last.size() + 2);
            out.Put(prefix);
            out.Put(last);
        }
        out.PutLineBreak();
        out.Commit();
        ++rows;
        // The odometer: the last group turns fastest; a group that wraps deals a fresh order.
        int32_t g = k - 1;
        for (; g >= 0; --g) {
            if (sequential[size_t(g)] + 1 < count(g)) {
                ++sequential[size_t(g)];
                if (options.randomWithinGroups) randomPosition[size_t(g)] = keyOrder[size_t(g)].Next(0, count(g) - 1);
                break;
            }
            sequential[size_t(g)] = 0;
            if (options.randomWithinGroups) {
                keyOrder[size_t(g)].Reset();
                randomPosition[size_t(g)] = keyOrder[size_t(g)].Next(0, count(g) - 1);
            }
        }
        if (g < 0) break;
        prefixStale = prefixStale || g < k - 1;
        if (poll && poll(rows)) break;
    }
    return rows;
}

int64_t CombineByMerge(const KeywordGroups& groups, const CombinationOptions& options, Text& output) {
    const int32_t k = int32_t(groups.size());
    if (k == 0) return 0;
    const Text separator = ResolveSeparator(options.separator);
    const CombinationSize size = MeasureCombination(groups, options.separator, true);
    if (!size.overflow) output.reserve(output.size() + size.bytes / 2);
    std::vector<rg_VarnixSuiJiShuBuChongFuLei> keyOrder;
    keyOrder.resize(size_t(k));
    rg_VarnixSuiJiShuBuChongFuLei groupOrder;
    int64_t rows = 0;
    for (size_t i = 0; i < size.rows; ++i) {
        bool written = false;
        for (int32_t j = 0; j < k; ++j) {
            const int32_t g = options.randomAcrossGroups ? groupOrder.Next(0, k - 1) : j;
            const TextList& group = groups[size_t(g)];
            if (i >= group.size()) continue;
            if (written) output += separator;
            const size_t index =
                options.randomWithinGroups ? size_t(keyOrder[size_t(g)].Next(0, int32_t(group.size()) - 1)) : i;
            output += group[index];
            written = true;
        }
        output += u"\r\n";
        ++rows;
    }
    return rows;
}

int32_t DedupeResultLines(Text& text) {
    Text separator = u"\r\n";
    IntBox kept;
    DedupeTextItems(text, separator, 0, Text(), 1, false, true, &kept);
    return kept.value;
}
