#include "functions/PositionInsert.h"

#include "base/core/MessagePump.h"
#include "base/core/Random.h"
#include "engine/RunEngine.h"
#include "functions/Extract.h"
#include "functions/FunctionFrame.h"
#include "functions/Placeholders.h"
#include "text/ArticleLimit.h"
#include "text/TextHelpers.h"

namespace {

// Offsets into the text rather than copies, so an insertion can use them directly; they are stale
// as soon as that text changes.
struct LineSpan {
    int32_t start = 0, end = 0;  // end: before the separator
};

// The lines of a text as the line reader gives them: at its own line break (CR LF, else CR, else
// LF), no line for an empty text and none after a break at the very end.
std::vector<LineSpan> ReaderLines(const Text& text) {
    const TextView br = LineBreakOf(text);
    std::vector<LineSpan> lines;
    int32_t from = 0;
    const int32_t n = int32_t(text.size());
    // For "a\r\nb\r\n" this gives {0,1} and {3,4}: after the second break from is 6, equal to n,
    // and the loop ends without an empty last line.
    while (from < n) {
        const int32_t at = TextFind(text, br, from);
        const int32_t end = at < 0 ? n : at;
        lines.push_back({from, end});
        from = at < 0 ? n : at + int32_t(br.size());
    }
    return lines;
}

// The pieces of a text between CR LF, empty ones kept, as spans.
std::vector<LineSpan> CrLfPieces(const Text& text) {
    std::vector<LineSpan> pieces;
    int32_t from = 0;
    for (int32_t at = TextFind(text, u"\r\n"); at >= 0; at = TextFind(text, u"\r\n", from)) {
        pieces.push_back({from, at});
        from = at + 2;
    }
    // The rest after the last break is added even when empty, so "a\r\n" gives {0,1} and {3,3},
    // and an empty text still gives one piece.
    pieces.push_back({from, int32_t(text.size())});
    return pieces;
}

Text TrimmedSpan(const Text& text, const LineSpan& span) {
    return TrimmedCopy(TextView(text).substr(size_t(span.start), size_t(span.end - span.start)));
}

// Decides whether a locator search has to ignore case: one without an ASCII letter is searched
// exactly.
bool HasAsciiLetter(TextView text) {
    for (char16_t c : text)
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) return true;
    return false;
}

}  // namespace

void PreparePositionInsertSource(const Text& listText, TextArray& items, const Text& format) {
    const Text source = ListSettingText(listText);
    items.clear();
    if (TextStartsWith(format, u"使用")) {
        // Tried before the plain separator form because "使用…等隔开" also ends in "隔开"; the other
        // branch would take "等" as part of the separator. An empty result means the format is not
        // of this form.
        Text chars = ExtractTextBetween(format, u"使用", u"等隔开", nullptr, false, true);
        if (!chars.empty()) {
            ExpandLineBreakPairs(chars);
            items = TextSplitChars(source, chars, true, true);
        } else {
            Text separator = ExtractTextBetween(format, u"使用", u"隔开", nullptr, false, true);
            ExpandLineBreakPairs(separator);
            items = TextSplit(source, separator, true, true);
        }
        return;
    }
    const bool tailFirst = TextEndsWith(format, u"之间先找尾");
    if (tailFirst || TextEndsWith(format, u"之间")) {
        // The first "和" parts the two markers, so the left marker cannot hold that character.
        // Without it the items stay empty.
        const int32_t and_ = TextFind(format, u"和");
        if (and_ < 0) return;
        const Text left = format.substr(0, size_t(and_));
        const size_t tail = tailFirst ? 5 : 2;
        // For "<p和</p>之间" the size is 9, and_ is 2 and tail is 2, so 4 units from offset 3 are
        // taken: "</p>". Neither ending holds a "和", so the length cannot drop below zero.
        const Text right = format.substr(size_t(and_) + 1, format.size() - size_t(and_) - 1 - tail);
        IntArray starts;
        CollectMarkedPieces(source, left, right, tailFirst, true, items, starts);
        return;
    }
    items = TextSplitChars(source, u"\r\n", true, true);
}

// A positive n counts lines at the text's own line break, a negative one counts the pieces between
// CR LF from the last backwards. The line is copied out trimmed, and 0 names no line.
Text GetLineByNumber(const Text& text, int32_t n, bool nonEmptyOnly) {
    if (n == 0) return {};
    if (n > 0) {
        int32_t counted = 0;
        for (const LineSpan& span : ReaderLines(text)) {
            Text line = TrimmedSpan(text, span);
            if (nonEmptyOnly && line.empty()) continue;
            if (++counted == n) return line;
        }
        return {};
    }
    const TextList pieces = TextSplit(text, u"\r\n", nonEmptyOnly, nonEmptyOnly);
    int32_t counted = 0;
    // The index is tested before it is lowered, so the unsigned value never indexes an empty list.
    for (size_t i = pieces.size(); i-- > 0;) {
        Text line = TrimmedCopy(pieces[i]);
        if (nonEmptyOnly && line.empty()) continue;
        if (++counted == -n) return line;
    }
    return {};
}

Text GetLinesWithKeywords(const Text& text, const Text& keywords, TextArray* lines) {
    if (lines) lines->clear();
    for (const LineSpan& span : ReaderLines(text)) {
        Text line = TrimmedSpan(text, span);
        // Blank lines are passed over before the keywords are tried, whatever the keyword list
        // holds.
        if (line.empty() || !MatchKeywordList(line, keywords, 0, {}, u"|")) continue;
        if (!lines) return line;
        lines->push_back(std::move(line));
    }
    return {};
}

void InsertAtLine(Text& text, const Text& insertion, int32_t n, bool nonEmptyOnly, int32_t kind) {
    if (n == 0) return;
    const std::vector<LineSpan> spans = n > 0 ? ReaderLines(text) : CrLfPieces(text);
    const int32_t count = int32_t(spans.size());
    int32_t counted = 0;
    for (int32_t k = 0; k < count; ++k) {
        const LineSpan& span = spans[size_t(n > 0 ? k : count - 1 - k)];
        if (nonEmptyOnly && TrimmedSpan(text, span).empty()) continue;
        if (++counted != (n > 0 ? n : -n)) continue;
        // The offsets are those of the untrimmed line: kind 0 inserts before any leading spaces
        // and kind 1 after any trailing ones. The first insertion makes the spans stale, hence the
        // return straight after it.
        if (kind == 1)
            text.insert(size_t(span.end), insertion);
        else if (kind == 2)
            text.insert(size_t(span.start), insertion + u"\r\n");
        else
            text.insert(size_t(span.start), insertion);
        return;
    }
}

// Only the two list sources need items. Resetting the picker or the index here makes the draws
// start afresh with each preparation.
void PreparePositionInsert(rg_WeiChaGongNeng& s) {
    if (s.数据来源 == 1) {
        ParseNumberRange(s.随机数量, s.RandomCountMin, s.RandomCountMax);
        PreparePositionInsertSource(s.随机内容, s.ContentItems, s.内容提取方式);
        s.ItemPicker.Reset();
    } else if (s.数据来源 == 2) {
        ParseNumberRange(s.顺序数量, s.SequenceCountMin, s.SequenceCountMax);
        PreparePositionInsertSource(s.顺序内容, s.ContentItems, s.内容提取方式);
        // The draw raises the index before using it, so -1 makes item 0 the first one.
        s.SequenceIndex = -1;
    }
    // Line types 3 to 5 are types 0 to 2 counted over non-empty lines only: type 4 gives
    // LineInsertNonEmpty 1 and kind 1, type 1 gives 0 and the same kind.
    if (s.插入位置 == 4 && IsChosen(s.插入行类型, 5)) {
        s.LineInsertNonEmpty = s.插入行类型 > 2 ? 1 : 0;
        s.LineInsertKind = s.插入行类型 < 3 ? s.插入行类型 : s.插入行类型 - 3;
    }
}

namespace {

// The fixed, random and sequential sources leave the switch by break and get their placeholders
// expanded. Text taken from the article and the two notices about missing items return at once, so
// anything in them that looks like a placeholder stays as it is.
Text BuildInsertion(rg_WeiChaGongNeng& s, const Text& content, const Text& title) {
    Text text;
    const int32_t itemCount = int32_t(s.ContentItems.size());
    switch (s.数据来源) {
        case 0: text = s.固定内容; break;
        case 1: {
            if (itemCount == 0) return u"【没有提供随机内容】";
            // At least one item is drawn, even when the range yields 0 or less.
            const int32_t n = std::max(1, RandomInRange(s.RandomCountMin, s.RandomCountMax));
            for (int32_t i = 0; i < n; ++i) {
                if (!text.empty()) text += u"\r\n";
                text += s.ContentItems[size_t(s.ItemPicker.Next(0, itemCount - 1))];
                // The length is checked after each item rather than once at the end, because the
                // count comes from the settings and can be large.
                CheckGrownLength(text.size());
            }
            break;
        }
        case 2: {
            if (itemCount == 0) return u"【没有提供顺序内容】";
            const int32_t n = std::max(1, RandomInRange(s.SequenceCountMin, s.SequenceCountMax));
            for (int32_t i = 0; i < n; ++i) {
                if (!text.empty()) text += u"\r\n";
                // Wraps to the first item: with 3 items an index of 2 becomes 3, which is past 2,
                // and is set to 0.
                if (++s.SequenceIndex > itemCount - 1 || s.SequenceIndex < 0) s.SequenceIndex = 0;
                text += s.ContentItems[size_t(s.SequenceIndex)];
                CheckGrownLength(text.size());
            }
            break;
        }
        case 3: return GetLineByNumber(content, s.某行号, false);
        case 4: return GetLineByNumber(content, s.非空某行号, true);
        case 5: {
            // With no joining rule only the first matching line is taken; otherwise all of them
            // are collected and joined by what stands between "使用" and "隔开".
            if (s.关键词行间隔符.empty() || s.关键词行间隔符 == u"提取一行")
                return GetLinesWithKeywords(content, s.关键词);
            Text separator = ExtractTextBetween(s.关键词行间隔符, u"使用", u"隔开", nullptr);
            // The setting holds a backslash and the letter n as two characters, which stand for a
            // line break.
            if (separator == u"\\n") separator = u"\r\n";
            TextArray lines;
            GetLinesWithKeywords(content, s.关键词, &lines);
            return JoinTextArray(lines, separator, true);
        }
        default: return {};
    }
    // Each pass works on the result of the one before, so the order decides which names brought in
    // by a replacement can still be expanded. The content has not been changed yet, so its counts
    // and summary leave the insertion out.
    ExpandTitlePlaceholders(text, title);
    ExpandSegmentPlaceholders(text, title, content);
    ExpandSummaryPlaceholders(text, content);
    return text;
}

// Inserts before or after every occurrence of locator, in one pass over the content.
void InsertAtEveryLocator(Text& content, const Text& locator, const Text& insertion, bool after) {
    if (locator.empty()) return;  // an empty locator has no occurrences to walk
    const bool ignoreCase = HasAsciiLetter(locator);
    int32_t at = TextFind(content, locator, 0, ignoreCase);
    if (at < 0) return;
    Text out;
    out.reserve(content.size() + content.size() / 10);
    int32_t from = 0;
    // The search goes on in the unchanged content behind the last occurrence, so an insertion that
    // holds the locator is not matched again and the loop ends. Inserting "-" before "X" turns
    // "aXbX" into "a-Xb-X".
    for (; at >= 0; at = TextFind(content, locator, from, ignoreCase)) {
        out.append(content, size_t(from), size_t(at - from));
        if (!after) out += insertion;
        out += locator;
        if (after) out += insertion;
        CheckGrownLength(out.size());
        from = at + int32_t(locator.size());
        ProcessPendingMessages();
    }
    out.append(content, size_t(from));
    content = std::move(out);
}

}  // namespace

void ApplyPositionInsert(rg_WeiChaGongNeng& s, Text& content, Text& title) {
    // A source, position or line kind of none inserts nothing: no item is drawn, and no position step
    // runs (which would still add a line break or empty the title for an empty insertion).
    if (!IsChosen(s.数据来源, 5) || !IsChosen(s.插入位置, 12) || (s.插入位置 == 4 && !IsChosen(s.插入行类型, 5)))
        return;
    // Built before the switch touches anything, as the line sources and the placeholders read the
    // content and the title.
    const Text insertion = BuildInsertion(s, content, title);
    switch (s.插入位置) {
        case 0: content.insert(0, insertion); break;
        case 1: content += insertion; break;
        case 2: content = insertion + u"\r\n" + content; break;
        case 3: content = content + u"\r\n" + insertion; break;
        case 4: InsertAtLine(content, insertion, s.指定行, s.LineInsertNonEmpty != 0, s.LineInsertKind); break;
        case 5: title.insert(0, insertion); break;
        case 6: title += insertion; break;
        case 7:
            // Six of the eleven values from 0 to 10 append, the other five put the text in front.
            if (RandomInRange(0, 10) <= 5)
                title += insertion;
            else
                title.insert(0, insertion);
            break;
        case 8: title = insertion; break;
        case 9:
            if (title.empty())
                title = insertion;
            else
                title.insert(size_t(RandomInRange(0, int32_t(title.size()))), insertion);
            break;
        case 10:
        case 11: {
            const bool after = s.插入位置 == 11;
            if (s.全部字符) {
                InsertAtEveryLocator(content, s.定位字符, insertion, after);
            } else {
                const int32_t at = TextFind(content, s.定位字符, 0, true);
                if (at >= 0) content.insert(size_t(after ? at + int32_t(s.定位字符.size()) : at), insertion);
            }
            break;
        }
        case 12: {
            const int64_t len = int64_t(content.size());
            // Positions count from 1, negative ones from the end. With 5 units, 1 gives offset 0,
            // 6 and -1 give 5, and -6 gives 0. Position 0 becomes -1 and, like anything else out
            // of range, inserts nothing. The 64-bit type keeps the sums from overflowing.
            int64_t p = s.定位位置;
            p = p < 0 ? p + len + 1 : p - 1;
            if (p >= 0 && p <= len) content.insert(size_t(p), insertion);
            break;
        }
        default: break;
    }
}

void RunEngine::PreparePositionInsertFunction(rg_WeiChaGongNeng& settings) {
    PreparePositionInsert(settings);
}

// The settings are passed on by reference because a draw advances the picker or the sequence index
// in them.
void RunEngine::ApplyPositionInsertFunction(rg_WeiChaGongNeng& settings, Text& content, Text& title) {
    ApplyPositionInsert(settings, content, title);
}
