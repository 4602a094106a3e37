// The keyword tools behind the tool windows: the whole-line filter, the keyword combination
// (traversal and merge, shuffle and dedupe of the result), the template synthesis and the
// recombination patterns. Plain functions over texts, so they run and are tested without windows.
//
// Random draws come from the calling thread's generator (SeedRandomForTests fixes them); the date
// and time come from a clock passed in.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "base/core/Containers.h"
#include "text/TextList.h"

// ---- whole-line filter ----------------------------------------------------------------------------

// Filter modes.
enum : int32_t {
    kLineFilterDelete = 0,   // lines holding a keyword go, with their line break
    kLineFilterReplace = 1,  // such lines become lines of the new list, drawn without repeats
    kLineFilterExtract = 2,  // only such lines remain, joined by CR LF
};

// Lines end at every CR LF, lone CR and lone LF, in the source as in the keywords and the new list; the
// result's line breaks are CR LF. Every piece of the lists counts, and empty keywords match nothing.
// The new list is used in the replace mode only (an empty list gives one empty entry). A source moved
// in whose lines all end in CR LF is filtered within its own buffer. Once *stop is true (another
// thread sets it) the work ends soon, and what it returns is of no use.
Text FilterLinesByKeywords(Text source, const Text& keywordText, const Text& newListText, int32_t mode,
                           const std::atomic<bool>* stop = nullptr);

// ---- keyword combination --------------------------------------------------------------------------

using KeywordGroups = std::vector<TextList>;

// The non-empty groups among the boxes' texts, in order: each text split at every CR and LF, pieces
// that are empty or hold only blanks (code units up to 32 and U+3000) dropped, the others trimmed of
// those blanks when `trim`. A group without keywords is left out.
KeywordGroups CollectKeywordGroups(const std::vector<Text>& boxTexts, bool trim);

struct CombinationOptions {
    Text separator;                   // between the keywords of a row; "无" means none
    bool randomWithinGroups = false;  // each group deals its keywords in random order
    bool randomAcrossGroups = false;  // each row lists the groups in random order
};

// a * b and a + b that stick at "overflow" once it is set.
struct CheckedCount {
    uint64_t value = 0;
    bool overflow = false;
    void Mul(uint64_t factor) { overflow = overflow || __builtin_mul_overflow(value, factor, &value); }
    void Add(uint64_t term) { overflow = overflow || __builtin_add_overflow(value, term, &value); }
    // Adds a count computed apart, its overflow with it.
    void Add(const CheckedCount& term) {
        overflow = overflow || term.overflow;
        Add(term.value);
    }
};

// What a run would write: rows and UTF-16 bytes of output, computed before writing anything.
// `overflow` when either does not fit 64 bits (a traversal over huge groups).
struct CombinationSize {
    uint64_t rows = 0;
    uint64_t bytes = 0;
    bool overflow = false;
    uint64_t utf8Bytes = 0;  // the same output in UTF-8, as an editor holds it (template synthesis only)
    // Template synthesis only: the memory of one list of the used groups' keywords as the run splits
    // them out of their texts, and of those texts (UTF-16, a line each).
    uint64_t keywordBytes = 0;
    uint64_t keywordTextBytes = 0;
};
CombinationSize MeasureCombination(const KeywordGroups& groups, const Text& separator, bool merge);

// Above these a traversal or merge asks before it starts; above the hard limits it is refused.
constexpr uint64_t kCombinationAskRows = 5'000'000;
constexpr uint64_t kCombinationAskBytes = 256ull << 20;
constexpr uint64_t kCombinationMaxRows = 100'000'000;
constexpr uint64_t kCombinationMaxBytes = 2ull << 30;

enum class CombinationVerdict { Run, Ask, Refuse };
CombinationVerdict JudgeCombinationSize(const CombinationSize& size);

// Called once per row written, with the rows so far; returning true stops the run after that row.
using CombinationPoll = std::function<bool(int64_t rows)>;

// Every combination of one keyword from each group, the last group turning fastest; each row ends
// with CR LF. Returns the rows written (all of them, or those before a stop). No groups, no rows.
int64_t CombineByTraversal(const KeywordGroups& groups, const CombinationOptions& options, Text& output,
                           const CombinationPoll& poll = {});
// Row i joins keyword i of every group that has one; shorter groups add nothing (no empty field,
// no doubled separator). Each row ends with CR LF.
int64_t CombineByMerge(const KeywordGroups& groups, const CombinationOptions& options, Text& output);

// Keeps the first occurrence of each non-empty line, in order, joined by CR LF with none at the end;
// returns the lines kept.
int32_t DedupeResultLines(Text& text);

// ---- recombination patterns and template synthesis ---------------------------------------------------

struct ClockReading {
    int64_t unixMilliseconds = 0;
    int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;  // local time
};
using ToolClock = std::function<ClockReading()>;
ClockReading ReadLocalClock();

// A keyword passed through a random pattern line of `patterns` when `recombineIndex` is exactly 1
// and there is a pattern: "[关键词]" becomes the keyword, and each tag such as "[数大小,6-8]",
// "[汉,7-11,繁]", "[时间戳]" or "[年]" its value; tags without a value stay as written.
Text ExpandRecombination(const Text& keyword, int32_t recombineIndex, rg_VarnixWenBenZuQuChuLei& patterns,
                         const ToolClock& clock);

// One keyword group of the template synthesis, as its input panel holds it.
struct SynthesisGroupInput {
    Text keywords;          // one keyword per line
    int32_t recombineIndex = 0;
    Text recombineData;     // one pattern per line
};

// Which of a group's tags "[n]", "[nu]", "[na]" a template uses.
struct TemplateTagUse {
    bool plain = false, utf8 = false, ansi = false;
    bool Any() const { return plain || utf8 || ansi; }
};
std::array<TemplateTagUse, 9> FindTemplateGroups(const Text& templateText);

// Short-group modes: 0 "循环" starts a group again from its first keyword; 1 "留空" gives empty text.
// Writes one filled copy of the template per row (rows = the largest used group), joined by CR LF.
// `groupInput(n)` is asked only for the groups the template uses (n from 0).
Text SynthesizeTemplate(const Text& templateText, const std::function<SynthesisGroupInput(int32_t group)>& groupInput,
                        int32_t shortGroupMode, const ToolClock& clock);

// What SynthesizeTemplate would write, before it runs: the rows, and the UTF-16 bytes (and the UTF-8
// bytes) with every tag replaced by the keywords it takes in turn ("循环": a short group starts
// again), in their percent forms for "[nu]" and "[na]" (a character GBK lacks counted as two bytes);
// exact but for recombined keywords, which count as they are. `groupInput` as for
// SynthesizeTemplate.
CombinationSize MeasureSynthesis(const Text& templateText,
                                 const std::function<SynthesisGroupInput(int32_t group)>& groupInput);

// The percent-encoding of the "u" (UTF-8) and "a" (ANSI, GBK) tags: bytes from 0x80, the space, "%",
// "+", CR, LF, "&", "=" and "?" become "%XX".
Text PercentEncodeKeyword(const Text& keyword, bool utf8);
