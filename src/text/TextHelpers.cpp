/*
 * Cuts, joins, tests and parses UTF-16 texts, and keeps the path last chosen in a file dialog.
 * Single and repeated extraction both go through ExtractOnce; the repeated form first collects
 * ranges by feeding each end position back as the next start, and copies the pieces only
 * afterwards. Line-break normalising likewise rests on one search, which judges a unit by its
 * neighbours in the whole text even when only a part is asked for. The last dialog path is shared
 * between calls and is read and written under its mutex.
 */
#include "text/TextHelpers.h"

#include "base/core/PathHelpers.h"

#include <algorithm>
#include <mutex>

#include "base/core/MessagePump.h"
#include "base/core/Random.h"
#include "text/Escapes.h"

namespace {

// A success may still have length 0: ok says that both markers were found, not that there is text
// between them.
struct Extraction {
    bool ok = false;
    int32_t left = -1;   // the left marker's position (0 for an empty left marker)
    int32_t after = -2;  // the position after the right marker
    int32_t start = 0;   // the piece, as a range of the text
    int32_t length = 0;
};

// Takes the raw p because its sign matters: the searches start at 0 for a negative p, while the
// right-first check a < p then passes for every left marker. For "a[bc]d" with "[" and "]", a is 1
// and b is 4, so the piece is start 2, length 2, and after is 5.
Extraction ExtractOnce(TextView text, TextView left, TextView right, int32_t p, bool rightFirst,
                       bool ignoreCase, int32_t startOffset, int32_t endOffset) {
    Extraction r;
    const int32_t len = int32_t(text.size());
    const int32_t L = int32_t(left.size()), R = int32_t(right.size());
    const int32_t from = std::max(p, 0);
    int32_t a, b;
    if (!rightFirst) {
        // An empty left marker ignores the start position, so the right marker is then searched
        // from the text start as well.
        a = left.empty() ? 0 : TextFind(text, left, from, ignoreCase);
        if (a < 0) return r;
        b = right.empty() ? len : TextFind(text, right, a + L, ignoreCase);
        if (b < 0) return r;
    } else {
        b = right.empty() ? len : TextFind(text, right, from, ignoreCase);
        if (b < 0) return r;
        if (left.empty()) {
            a = 0;
        } else {
            // The left marker must end at least one unit before the right marker.
            if (b == 0) return r;
            // The search text ends at b - 1, which keeps one unit between the markers. With b at 0
            // that length would wrap round to a huge one and take in the whole text, hence the
            // return above.
            a = TextFindLast(text.substr(0, size_t(b - 1)), left, -1, ignoreCase);
            if (a < 0) return r;
        }
        if (a < p) return r;
    }
    // The sums are made in 64 bits so that large offsets cannot overflow before they are clamped.
    // Offsets that make the ends meet or cross leave an empty piece, not a failure.
    const int64_t s = std::clamp<int64_t>(int64_t(a) + L + startOffset, 0, len);
    const int64_t e = std::clamp<int64_t>(int64_t(b) + endOffset, 0, len);
    if (e > s) {
        r.start = int32_t(s);
        r.length = int32_t(e - s);
    }
    r.ok = true;
    r.left = a;
    r.after = b + R;
    return r;
}

// Guards g_lastDialogPath.
std::mutex g_dialogMutex;
Text g_lastDialogPath;


}  // namespace

Text ExtractTextBetween(TextView text, TextView left, TextView right, IntBox* position, bool rightFirst,
                        bool ignoreCase, int32_t startOffset, int32_t endOffset, IntArray* positions) {
    Extraction r = ExtractOnce(text, left, right, position ? position->value : 0, rightFirst, ignoreCase,
                               startOffset, endOffset);
    if (position) position->value = r.ok ? r.after : -2;
    if (!r.ok) return {};
    // Appends without clearing, so a caller can gather positions over several calls;
    // ExtractAllTextsBetween clears its array first.
    if (positions) positions->push_back(r.left);
    return Text(text.substr(size_t(r.start), size_t(r.length)));
}

void FindAllSpansBetween(std::vector<MarkedSpan>& spans, TextView text, TextView left, TextView right,
                         IntBox* position, bool rightFirst, bool ignoreCase, int32_t startOffset,
                         int32_t endOffset) {
    spans.clear();
    IntBox own;
    IntBox& box = position ? *position : own;
    bool first = true;
    while (box.value >= 0) {
        // Handlers may run here while text, left and right are still in use as views, so the
        // characters behind them must stay unchanged until the function returns.
        ProcessPendingMessages();
        const int32_t start = box.value;
        const Extraction r = ExtractOnce(text, left, right, start, rightFirst, ignoreCase, startOffset, endOffset);
        // A left marker before the start means the same piece again (only an empty left marker
        // searched forward does that): stop rather than loop.
        if (!r.ok || (!first && r.left < start)) break;
        first = false;
        spans.push_back({r.left, r.start, r.length});
        // With an empty text and two empty markers, after stays 0 and left is not before start, so
        // the check above never fires; this one ends the loop after a single empty piece.
        if (r.after <= start) break;  // nothing left to advance over
        box.value = r.after;
    }
    box.value = -2;
}

void ExtractAllTextsBetween(TextArray& result, TextView text, TextView left, TextView right, IntBox* position,
                            bool rightFirst, bool ignoreCase, int32_t startOffset, int32_t endOffset,
                            IntArray* positions, bool keepEmpty, bool keepMarkers) {
    if (positions) positions->clear();
    result.clear();
    std::vector<MarkedSpan> spans;
    FindAllSpansBetween(spans, text, left, right, position, rightFirst, ignoreCase, startOffset, endOffset);
    if (positions) positions->reserve(spans.size());
    // A position is stored before the empty piece is dropped, so positions and result share
    // indexes only if nothing was dropped. With keepMarkers the markers are copied from the
    // arguments, so under ignoreCase their letter case may differ from the text's.
    for (const MarkedSpan& span : spans) {
        if (positions) positions->push_back(span.left);
        if (!keepEmpty && span.length == 0) continue;
        const TextView piece = text.substr(size_t(span.start), size_t(span.length));
        if (keepMarkers) {
            Text item;
            item.reserve(left.size() + piece.size() + right.size());
            item.append(left).append(piece).append(right);
            result.push_back(std::move(item));
        } else {
            result.emplace_back(piece);
        }
    }
}

// Each search resumes after the whole match, so "aa" occurs twice in "aaaa", not three times. An
// empty search text would never move on, hence the early return.
int32_t CountOccurrences(TextView text, TextView search) {
    if (search.empty()) return 0;
    int32_t count = 0;
    for (int32_t p = TextFind(text, search); p >= 0; p = TextFind(text, search, p + int32_t(search.size()))) ++count;
    return count;
}

// Mode 1 stops at the first keyword missing, the other modes at the first hit. For the text "abc"
// and the list "a|x|c", mode 1 returns false at "x" with the box at -1 and matched still "a". An
// empty list gives false in every mode.
bool MatchKeywordList(TextView text, TextView keywordList, int32_t mode, TextView suffixList,
                      TextView separators, IntBox* position, Text* matched) {
    TextList keywords = TextSplitChars(keywordList, separators, true, true);
    if (!suffixList.empty()) {
        const TextList suffixes = TextSplit(suffixList, u"|");
        TextList combined;
        combined.reserve(keywords.size() * suffixes.size());
        for (const Text& k : keywords)
            for (const Text& s : suffixes) combined.push_back(k + s);
        keywords.swap(combined);
    }
    bool last = false;
    for (const Text& keyword : keywords) {
        if (keyword.empty()) continue;
        if (mode == 2) {
            last = TextEquals(keyword, text, true);
        } else {
            const int32_t at = TextFind(text, keyword, 0, true);
            if (position) position->value = at;
            last = at >= 0;
        }
        if (last) {
            if (matched) *matched = keyword;
            if (mode != 1) return true;
        } else if (mode == 1) {
            return false;
        }
    }
    return last;
}

Text JoinTextArray(const TextArray& items, TextView separator, bool separatorAlways, bool fileNameOnly,
                   bool trimItems, const TextArray& separatorChoices, TextView prefix, TextView suffix) {
    Text result;
    result.reserve(items.size() * 7);
    Text sep(separator);
    for (size_t i = 0; i < items.size(); ++i) {
        // A choice is drawn for the first item too, though no separator precedes it, so each item
        // uses up one random number.
        if (!separatorChoices.empty())
            sep = separatorChoices[size_t(RandomInRange(0, int32_t(separatorChoices.size()) - 1))];
        Text item = fileNameOnly ? GetFileNameWithoutExtension(items[i]) : items[i];
        if (trimItems) TrimWhitespace(item, 0);
        // The items "a", "", "b" with "," give "a,,b" when separatorAlways is set and "a,b"
        // otherwise. The result counts as non-empty as soon as a prefix or suffix has been added,
        // even around an empty item.
        if (separatorAlways ? i > 0 : (!result.empty() && !item.empty())) result += sep;
        result.append(prefix).append(item).append(suffix);
    }
    return result;
}

Text ReplaceTextCopy(TextView text, TextView search, TextView replacement, int32_t start, int32_t count) {
    Text copy(text);
    TextReplace(copy, search, replacement, start, count);
    return copy;
}

static bool IsLoneLineBreak(TextView text, size_t i) {
    // A lone CR or a lone LF, the same matches as the pattern \r(?!\n)|(?<!\r)\n.
    return (text[i] == u'\r' && (i + 1 >= text.size() || text[i + 1] != u'\n')) ||
           (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r'));
}

size_t FindLoneLineBreak(TextView text, size_t from, size_t to) {
    // Only a CR or an LF can be one: the search goes from one to the next.
    const TextView upTo = text.substr(0, to);
    while (from < to) {
        // The search stops at to, but the test gets the whole text: a CR at to - 1 followed by an
        // LF at to is a pair and is left alone. Both halves of a CR LF are visited and rejected in
        // turn.
        from = std::min(TextFindEitherUnit(upTo, from, u'\r', u'\n'), to);
        if (from == to || IsLoneLineBreak(text, from)) break;
        ++from;
    }
    return from;
}

// The text is read while out grows, so it must not be a view into out.
void AppendWithLineBreaks(TextView text, size_t from, size_t to, TextView lineBreak, Text& out) {
    // The units between lone line breaks go in a run at a time.
    while (from < to) {
        const size_t lone = FindLoneLineBreak(text, from, to);
        out.append(text.substr(from, lone - from));
        if (lone == to) break;
        out.append(lineBreak);
        from = lone + 1;
    }
}

void NormalizeLineBreaks(Text& text, TextView lineBreak) {
    // A text with no lone break returns here without an allocation. Otherwise the part before i is
    // copied as it is and the second pass starts on the break itself.
    const size_t n = text.size(), i = FindLoneLineBreak(text, 0, n);
    if (i == n) return;
    Text out;
    out.reserve(n + n / 16);
    out.append(text, 0, i);
    AppendWithLineBreaks(text, i, n, lineBreak, out);
    text.swap(out);
}

static bool IsNumericUnit(char16_t c) {
    return (c >= u'0' && c <= u'9') || c == u',' || c == u'-' || c == u'.';
}

void KeepNumericCharsInPlace(Text& text) {
    std::erase_if(text, [](char16_t c) { return !IsNumericUnit(c); });
}

Text KeepNumericChars(TextView text) {
    Text copy(text);
    KeepNumericCharsInPlace(copy);
    return copy;
}

void ParseDashSeparatedInts(TextView text, IntArray& values) {
    values.clear();
    // Every dash separates, so no value can be negative. The padding below lets callers read two
    // values even from an empty text.
    for (const Text& piece : TextSplitChars(text, u"-", true, true)) values.push_back(TextToInt(piece));
    while (values.size() < 2) values.push_back(0);
}

void ParseNumberRange(TextView text, int32_t& min, int32_t& max, TextView separators) {
    // The reduction comes before the split, so a separator works only if it is a comma, dash or
    // dot: "3~10" split at "~" becomes "310", one number. Pieces after the second are ignored.
    const TextList pieces = TextSplitChars(KeepNumericChars(text), separators, true, true);
    min = max = 0;
    if (!pieces.empty()) min = max = TextToInt(pieces[0]);
    if (pieces.size() >= 2) max = TextToInt(pieces[1]);
    if (min > max) std::swap(min, max);
}

int32_t HexTextToColour(const Text& text) {
    int32_t hash = TextFind(text, u"#");
    Text digits = hash >= 0 ? text.substr(size_t(hash) + 1) : TextRight(text, 6);
    uint32_t value = 0;
    // Pairs fill the value from the low byte up: "#FF8000" gives 0x0080FF. A fourth pair lands in
    // the top byte and can make the result negative; an odd last digit is ignored.
    for (size_t i = 0, byte = 0; i + 1 < digits.size() && byte < 4; i += 2, ++byte) {
        int hi = HexDigitValue(digits[i]), lo = HexDigitValue(digits[i + 1]);
        // A bad second digit makes the whole byte FF, a bad first digit only its upper half: "1G"
        // gives FF, "G1" gives F1.
        uint32_t b = lo < 0 ? 0xFF : uint32_t(((hi < 0 ? 0xF : hi) << 4) | lo);
        value |= b << (8 * byte);
    }
    return int32_t(value);
}

Text PickRandomText(const TextArray& items) {
    if (items.empty()) return {};
    return items[size_t(RandomInRange(0, int32_t(items.size()) - 1))];
}

int32_t MakeLongFromLowWords(int32_t low, int32_t high) {
    // The masks drop the sign bits, so a negative low half cannot spill into the high one: -1 and
    // 1 give 0x1FFFF.
    return int32_t((uint32_t(low) & 0xFFFFu) | ((uint32_t(high) & 0xFFFFu) << 16));
}

Text GetWindowTextString(NativeWindowHandle window) {
    const auto hooks = CurrentPlatformHooks();
    return hooks->windowText ? hooks->windowText(window) : Text();
}

// Traced for "Settings|*.ini;*.cfg": the second field cut at the dots has "ini;*" as its second
// part, and the cut at ";" leaves "ini". "*.tar.gz" gives "tar".
Text FileDialogDefaultExtension(TextView filter) {
    Text ext;
    const TextList fields = TextSplitChars(filter, u"|", true, true);
    if (fields.size() >= 2) {
        const TextList parts = TextSplitChars(fields[1], u".", true, true);
        if (parts.size() >= 2) {
            const TextList first = TextSplitChars(parts[1], u";", true, true);
            if (!first.empty()) ext = first[0];
        }
    }
    if (ext.empty() || ext == u"*") ext = u"txt";
    return ext;
}

bool ShowFileDialog(NativeWindowHandle owner, Text& path, TextView filter, TextView title, bool save) {
    FileDialogRequest request;
    request.owner = owner;
    request.initialPath = path;
    request.filter = Text(filter);
    request.defaultExtension = FileDialogDefaultExtension(filter);
    request.title = Text(title);
    request.save = save;
    const auto hooks = CurrentPlatformHooks();
    Text chosen;
    const bool confirmed = hooks->fileDialog && hooks->fileDialog(request, chosen);
    // Locked only once the dialog has closed, so GetLastDialogPath on another thread does not wait
    // while it is open. If two dialogs overlap, the one that finishes last sets the stored path.
    std::lock_guard lock(g_dialogMutex);
    if (confirmed) {
        path = chosen;
        g_lastDialogPath = chosen;
    } else {
        g_lastDialogPath.clear();
    }
    return confirmed;
}

Text GetLastDialogPath() {
    std::lock_guard lock(g_dialogMutex);
    // The copy is made before the lock is released.
    return g_lastDialogPath;
}
