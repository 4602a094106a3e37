/*
 * Inserts keywords into an article's content, its title or both. Preparation parses the counts,
 * the interval, the title separators and the templates once per run and loads a fixed keyword
 * list; the apply step then draws this article's interval and percentage and, for the other
 * sources, loads keywords taken from the article itself. Content positions are worked out against
 * the unchanged content, then sorted and merged in one pass. The keywords picked for the content
 * are handed on to the title, so both receive the same words.
 */
#include "functions/KeywordInsert.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "base/core/Random.h"
#include "engine/RunEngine.h"
#include "functions/FunctionFrame.h"
#include "text/ArticleLimit.h"
#include "text/NumberText.h"
#include "text/Segmentation.h"
#include "text/TextHelpers.h"

namespace {

// The units of content at which a given character stands, in order, found in one pass; the
// neighbours of a position are then two binary searches.
class UnitIndex {
  public:
    // The forward scan leaves at_ in ascending order, which the binary searches below depend on.
    UnitIndex(const Text& text, char16_t unit) {
        for (size_t i = 0; i < text.size(); ++i)
            if (text[i] == unit) at_.push_back(int32_t(i));
    }
    bool Empty() const { return at_.empty(); }
    // The last position before q, or -1.
    int32_t LastBefore(int32_t q) const {
        // The search finds the first entry not below q, so the entry before it is strictly below.
        // With entries 3 and 8, LastBefore(8) is 3 while FirstFrom(8) is 8.
        auto it = std::lower_bound(at_.begin(), at_.end(), q);
        return it == at_.begin() ? -1 : *(it - 1);
    }
    // The first position at or after q, or -1.
    int32_t FirstFrom(int32_t q) const {
        auto it = std::lower_bound(at_.begin(), at_.end(), q);
        return it == at_.end() ? -1 : *it;
    }

  private:
    std::vector<int32_t> at_;
};

// Every integer of [min, max] once, in random order, before any repeats, like the non-repeating
// picker, but drawn lazily: a partial shuffle that remembers only the places it has swapped, so c
// draws over a range of a million positions cost c steps instead of shuffling the whole range.
class LazyNonRepeatingDraw {
  public:
    int32_t Next(int32_t min, int32_t max) {
        if (max < min) return min;
        const int64_t width = int64_t(max) - min;
        // A new range, or one used up, starts a fresh round. The range [1, 2] has width 1, so it
        // is used up once taken_ reaches 2. The initial bounds 0 and -1 match no valid range, so
        // the first draw starts a round too.
        if (min != min_ || max != max_ || taken_ > width) {
            min_ = min;
            max_ = max;
            taken_ = 0;
            swapped_.clear();
        }
        // Place i trades with a place j at or after it. Later draws start beyond i, so only the
        // value moved to j has to be stored. If the first draw hits place 2, it returns min + 2
        // and place 2 then holds 0.
        const int64_t i = taken_++;
        const int64_t j = i + RandomIntUpTo(int32_t(width - i));
        const int64_t atJ = ValueAt(j);
        swapped_[j] = ValueAt(i);
        return int32_t(min + atJ);
    }

  private:
    // A place without an entry still holds its own number, which is why an untouched range needs
    // no storage.
    int64_t ValueAt(int64_t k) const {
        auto it = swapped_.find(k);
        return it == swapped_.end() ? k : it->second;
    }
    int32_t min_ = 0, max_ = -1;
    int64_t taken_ = 0;
    std::unordered_map<int64_t, int64_t> swapped_;
};

bool IsAsciiWordLetter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

struct SymbolEntry {
    int32_t start = 0, length = 0;
};

std::vector<SymbolEntry> FindSymbolEntries(const Text& content, Text symbols) {
    ExpandLineBreakPairs(symbols);
    std::vector<SymbolEntry> entries;
    for (const Text& symbol : TextSplit(symbols, u"|", false, true)) {
        // The search resumes one unit further on, so overlapping occurrences count: "aa" in "aaa"
        // is found at 0 and 1. Entries come grouped by symbol, not in content order; the final
        // sort of the insertions makes up for that.
        for (int32_t at = TextFind(content, symbol, 0); at >= 0; at = TextFind(content, symbol, at + 1))
            entries.push_back({at, int32_t(symbol.size())});
    }
    return entries;
}

// Just after the first paragraph end of a page, or the end of the content.
int32_t AfterFirstParagraph(const Text& content) {
    static const struct {
        const char16_t* mark;
        int32_t length;
    } kEnds[] = {{u"</p>", 4}, {u"<br>", 4}, {u"</br>", 5}, {u"<br/>", 5}, {u"<br />", 6}, {u"\r\n", 2}};
    // The marks are tried in table order and the first kind present decides, even if another kind
    // stands earlier in the content.
    for (const auto& end : kEnds) {
        const int32_t at = TextFind(content, end.mark, 0, true);
        if (at >= 0) return at + end.length;
    }
    return int32_t(content.size());
}

// The start of line k (from 1) of content cut at CR LF, or 0 when there is no such line.
int32_t LineShareStart(const Text& content, int32_t percent) {
    std::vector<int32_t> starts{0};
    for (int32_t at = TextFind(content, u"\r\n", 0); at >= 0; at = TextFind(content, u"\r\n", at + 2))
        starts.push_back(at + 2);
    const int32_t lines = int32_t(starts.size());
    const int32_t k = int32_t(lines / 100.0 * percent);
    return (k >= 1 && k <= lines) ? starts[size_t(k - 1)] : 0;
}

}  // namespace

// Fills picked with up to n keywords, n being at least 1. Empty items are left out, so the result
// may be shorter than n and callers must go by its size. Without newEachTime one item is repeated
// for every place.
void PickInsertionKeywords(rg_VarnixWenBenShuZuLei& list, TextArray& picked, int32_t countA, int32_t countB,
                           bool newEachTime, bool inOrder, Mutex* lock) {
    int32_t n = RandomInRange(countA, countB);
    if (n < 1) n = 1;
    picked.clear();
    picked.reserve(size_t(n));
    std::unique_lock<Mutex> guard;
    // The lock is held for the whole pick, so that users of the same list and lock cannot take
    // items in between. A null lock leaves the guard empty.
    if (lock) guard = std::unique_lock<Mutex>(*lock);
    Text current;
    for (int32_t i = 0; i < n; ++i) {
        if (newEachTime || current.empty()) current = list.TakeNextItem(inOrder);
        if (!current.empty())
            picked.push_back(current);
        else if (list.Position == -1)
            break;  // nothing can be taken at all
    }
}

void InsertKeywordsIntoContent(Text& content, rg_VarnixWenBenShuZuLei& list, TextArray& picked, int32_t countA,
                               int32_t countB, bool newEachTime, bool inOrder, Mutex* lock,
                               const KeywordPlacement& where) {
    const int32_t L = int32_t(content.size());
    if (L == 0) return;
    const int32_t lo = std::min(countA, countB), hi = std::max(countA, countB);
    const int32_t mode = where.mode, o = where.o;
    // A fixed interval sets the number of places by the length: 1000 units at an interval of 300
    // make 1000 / 300 + 1 = 4.
    int32_t c = (mode == kInsertEveryN && o > 0) ? L / o + 1 : RandomInRange(lo, hi);
    if (c < 1) return;

    std::vector<SymbolEntry> entries;
    if (mode == kInsertAtSymbols) {
        entries = FindSymbolEntries(content, where.symbols);
        const int32_t P = int32_t(entries.size());
        // With fewer symbols than insertions, each symbol is used at most once.
        if (P > 0 && P < c) c = P;
    }
    const TextList templates = where.templates.empty() ? TextList() : TextSplit(where.templates, u"|");

    PickInsertionKeywords(list, picked, lo, hi, newEachTime, inOrder, lock);
    // The pick draws its own count and may skip empty items, so places without a keyword are
    // dropped here; otherwise picked[i] below would run past the end.
    c = std::min(c, int32_t(picked.size()));

    LazyNonRepeatingDraw r0, r1, r2, r3;
    // These modes can land on any character, so only they need the word and tag checks. The
    // indexes stay unset otherwise, and that switches the steps in the loop off.
    const bool checked = mode == kInsertRandom || mode == kInsertEveryN || mode == kInsertCharShare;
    std::optional<UnitIndex> spaces, opens, closes;
    if (checked && where.avoidWords) spaces.emplace(content, u' ');
    if (checked && where.avoidHtml) {
        opens.emplace(content, u'<');
        closes.emplace(content, u'>');
    }
    const int32_t afterParagraph = mode == kInsertAfterFirstParagraph ? AfterFirstParagraph(content) : 0;
    const int32_t lineShare = mode == kInsertLineShare ? LineShareStart(content, o) : 0;

    // (position, text) in the order drawn.
    using Insertion = std::pair<int32_t, Text>;
    std::vector<Insertion> insertions;
    insertions.reserve(size_t(c));
    int32_t q = 0;
    for (int32_t i = 0; i < c; ++i) {
        switch (mode) {
            case kInsertRandom: q = r0.Next(0, L); break;
            case kInsertAtSymbols:
                if (!entries.empty()) {
                    const SymbolEntry& e = entries[size_t(r1.Next(0, int32_t(entries.size()) - 1))];
                    // Side 2 mixes both sides. Because the draw does not repeat within its range,
                    // each pair of insertions gets one before and one after its symbol.
                    const bool after = where.side == 1 || (where.side == 2 && r2.Next(1, 2) == 1);
                    q = after ? e.start + e.length : e.start;
                }
                break;
            case kInsertEveryN:
                // A positive interval gives its multiples, computed in 64 bits and capped at L:
                // 300, 600, 900, 1000 in the example of 1000 units. Zero means the start and -1
                // the middle. Below that the content is cut into 1 - o parts: -3 with 100 units
                // gives 25, 50 and 75 in random order.
                if (o > 0)
                    q = int32_t(std::min<int64_t>(int64_t(i + 1) * o, L));
                else if (o == 0)
                    q = 0;
                else if (o == -1)
                    q = L / 2;
                else
                    q = int32_t(int64_t(L / (1 - o)) * r3.Next(1, -o));
                break;
            case kInsertHead:
            case kInsertFirstLine: q = 0; break;
            case kInsertTail:
            case kInsertLastLine: q = L; break;
            case kInsertCharShare: q = int32_t(L / 100.0 * o); break;
            case kInsertLineShare: q = lineShare; break;
            case kInsertAfterFirstParagraph: q = afterParagraph; break;
            default: break;  // the previous position
        }
        Text t = picked[size_t(i)];
        // A position at an ASCII letter or a space moves to the next space, or to the last one
        // before it if none follows. The keyword brings its own leading space and the existing one
        // follows it: position 2 in "good day" becomes 4 and gives "good KW day".
        if (spaces && q >= 0 && q < L && (IsAsciiWordLetter(content[size_t(q)]) || content[size_t(q)] == u' ')) {
            int32_t s = spaces->FirstFrom(q);
            if (s < 0) s = spaces->LastBefore(q);
            if (s >= 0) {
                q = s;
                if (s > 0) t.insert(t.begin(), u' ');
            }
        }
        // A position between "<" and its ">" moves in front of the tag. This must follow the word
        // step, which may itself land inside a tag: in "abc<img src>" position 1 moves to the
        // space at 7, and from there back to 3.
        if (opens) {
            const int32_t a = opens->LastBefore(q), b = closes->FirstFrom(q);
            const int32_t g = closes->LastBefore(q), n = opens->FirstFrom(q);
            if (a >= 0 && b >= 0 && (g < 0 || g < a || n < 0 || b < n)) q = a;
        }
        // The merge below cuts the content at these positions, so each has to lie within 0 to L.
        q = std::clamp(q, 0, L);
        if (!templates.empty()) {
            Text wrapped = templates[size_t(RandomInRange(0, int32_t(templates.size()) - 1))];
            // "**" has to go first, or the replacement of "*" would turn it into two keywords.
            TextReplace(wrapped, u"**", where.title);
            TextReplace(wrapped, u"*", t);
            t = std::move(wrapped);
        }
        ReplaceTitlePlaceholder(t, where.title);
        if (mode == kInsertFirstLine) t += u"\r\n";
        if (mode == kInsertLastLine) t.insert(0, u"\r\n");
        insertions.emplace_back(q, std::move(t));
    }

    // The merge needs ascending positions, as it copies the content from one to the next.
    // Stability keeps keywords at the same position, such as those at the head, in the order
    // picked.
    std::stable_sort(insertions.begin(), insertions.end(),
                     [](const Insertion& x, const Insertion& y) { return x.first < y.first; });
    size_t added = 0;
    for (const Insertion& ins : insertions) added += ins.second.size();
    CheckGrownLength(content.size() + added);
    Text result;
    result.reserve(content.size() + added);
    int32_t from = 0;
    for (const Insertion& ins : insertions) {
        result.append(content, size_t(from), size_t(ins.first - from));
        result += ins.second;
        from = ins.first;
    }
    result.append(content, size_t(from));
    content = std::move(result);
}

namespace {

// A count setting reduced to its digits and separators, as two numbers: "3" 3 and 3, "1-5" 1 and 5,
// "-5" 5 and 5. Returns false for an empty text.
bool ParseCountPair(Text& text, int32_t& first, int32_t& second) {
    KeepNumericCharsInPlace(text);
    TrimWhitespace(text, 0);
    if (text.empty()) return false;
    TextList pieces = TextSplitChars(text, u"-", true, true);
    // A single number leaves one piece; the padding makes the second one readable and empty, so
    // that it takes the value of the first.
    pieces.resize(std::max<size_t>(pieces.size(), 2));
    first = TextToInt(pieces[0]);
    second = pieces[1].empty() ? first : TextToInt(pieces[1]);
    return true;
}

}  // namespace

void PrepareKeywordInsert(rg_CiChaGongNeng& s) {
    if (s.取词自 == 0) s.KeywordList.LoadSplitAtAnyChar(s.关键词列表, u"\r\n");
    if (!ParseCountPair(s.插入的次数, s.InsertCountMin, s.InsertCountMax)) s.InsertCountMin = s.InsertCountMax = 1;
    // The leading minus is tested before the pair parser, which would read "-3" as 3 and 3 instead
    // of a split into parts. An empty interval becomes -1, the middle. IntervalHigh is set only
    // for a range, and is read only when IntervalLow is positive.
    KeepNumericCharsInPlace(s.每隔字数);
    TrimWhitespace(s.每隔字数, 0);
    if (s.每隔字数.empty())
        s.IntervalLow = -1;
    else if (s.每隔字数[0] == u'-')
        s.IntervalLow = TextToInt(s.每隔字数);
    else
        ParseCountPair(s.每隔字数, s.IntervalLow, s.IntervalHigh);
    if (s.插入到标题 > 0) {
        Text separators = s.标题间隔符;
        TextReplace(separators, u"没有", u"");
        s.TitleSeparators = separators.empty() ? TextArray() : TextSplitChars(separators, u"|", false, false);
    }
    // Brings the named marks into the short form that InsertKeywordsIntoContent replaces in each
    // template.
    TextReplace(s.关键词再组合, u"#关键词#", u"*");
    TextReplace(s.关键词再组合, u"#标题#", u"**");
}

void ApplyKeywordInsert(rg_CiChaGongNeng& s, Text& content, Text& title) {
    const int32_t n = s.IntervalLow > 0 ? RandomInRange(s.IntervalLow, s.IntervalHigh) : s.IntervalLow;
    const int32_t p = RandomInRange(s.百分比1, s.百分比2);
    int32_t lo = s.InsertCountMin, hi = s.InsertCountMax;
    if (s.取词自 > 0) {
        Text words;
        if (s.取词自 == 3)
            ExtractKeywordsFromTitleAndContent(title, content, words, hi, u",");
        else
            ExtractTopWords(s.取词自 == 1 ? title : content, words, hi, u",");
        s.KeywordList.LoadSplitAtAnyChar(words, u",");
    }
    // Bounds of 0 and 0 mean as many as the list has items. This has to follow the loading above,
    // so that keywords taken from the article are counted.
    if (lo == 0 && hi == 0) lo = hi = s.KeywordList.ItemCount();
    TextArray picked;
    // Insertion at the locator symbols with no side chosen inserts nothing into the content.
    const bool intoContent = s.插入到正文 > 0 && (s.插入到正文 != 2 || IsChosen(s.插入符号位置, 2));
    if (intoContent) {
        // The setting counts from 1, with 0 for no content insertion, while the modes count from
        // 0. Choices 8 and 9 read o as a percentage, the others as the interval.
        KeywordPlacement where;
        where.mode = s.插入到正文 - 1;
        where.o = (s.插入到正文 == 8 || s.插入到正文 == 9) ? p : n;
        where.symbols = s.定位符号组;
        where.side = s.插入符号位置;
        where.avoidWords = s.避开单词 != 0;
        where.avoidHtml = s.避开HTML != 0;
        where.templates = s.关键词再组合;
        where.title = title;
        InsertKeywordsIntoContent(content, s.KeywordList, picked, lo, hi, s.每次换词 != 0, s.顺序调用 != 0, nullptr,
                                  where);
        // The content keeps all its insertions; just the first picked keyword goes on to the
        // title. If the content step returned before picking, picked is empty and the title step
        // is skipped.
        if (s.标题仅插一次 && picked.size() > 1) picked.resize(1);
    } else if (s.插入到标题 > 0) {
        if (s.标题仅插一次) lo = hi = 1;
        PickInsertionKeywords(s.KeywordList, picked, lo, hi, s.每次换词 != 0, s.顺序调用 != 0);
    }
    if (s.插入到标题 > 0 && !picked.empty()) {
        const Text joined = JoinTextArray(picked, u"", true, false, false, s.TitleSeparators);
        const Text sep = PickRandomText(s.TitleSeparators);
        int32_t where = s.插入到标题;
        // Choice 4 is settled as end or front before the switch, so it shares their code.
        if (where == 4) where = RandomInRange(0, 10) <= 5 ? 3 : 2;
        switch (where) {
            case 1: {
                // The place drawn is that of an existing character, so the keywords go in front of
                // it; an empty title takes them at 0.
                const int32_t at = title.empty() ? 0 : RandomInRange(0, int32_t(title.size()) - 1);
                title.insert(size_t(at), joined);
                break;
            }
            case 2: title = joined + sep + title; break;
            case 3: title = title + sep + joined; break;
            case 5: title = joined; break;
            default: break;
        }
    }
    // Coming last, this line carries the title with its inserted keywords, whereas the templates
    // above used the title as it was before.
    if (s.标题插入首行) content = title + u"\r\n" + content;
}

void RunEngine::PrepareKeywordInsertFunction(rg_CiChaGongNeng& settings) {
    PrepareKeywordInsert(settings);
}

void RunEngine::ApplyKeywordInsertFunction(rg_CiChaGongNeng& settings, Text& content, Text& title) {
    ApplyKeywordInsert(settings, content, title);
}
