#include "functions/Paragraphs.h"

#include <algorithm>
#include <numeric>

#include "base/core/Random.h"
#include "base/core/Regex.h"
#include "functions/ParagraphNumbering.h"
#include "text/ArticleLimit.h"
#include "text/HtmlText.h"
#include "text/NonRepeatingRandom.h"
#include "text/TextHelpers.h"

namespace {

bool IsLineBlank(TextView line) {
    for (char16_t c : line)
        if (c > 32 && c != 0x3000) return false;
    return true;
}

// Writes every "<br>" and "<br />" of text in lower case, followed by lineBreak when it is not empty.
void LowerLineBreakTags(Text& text, TextView lineBreak) {
    for (TextView tag : {TextView(u"<br>"), TextView(u"<br />")}) {
        Text replacement(tag);
        replacement += lineBreak;
        if (lineBreak.empty()) {
            // Same length: positions into the text stay valid.
            for (int32_t p = TextFind(text, tag, 0, true); p >= 0; p = TextFind(text, tag, p + int32_t(tag.size()), true))
                std::copy(tag.begin(), tag.end(), text.begin() + p);
        } else {
            TextReplace(text, tag, replacement, 0, -1, true);
        }
    }
}

// The units in text order: the HTML paragraphs with the lines around them merged in by their place.
TextList BuildUnits(Text& content, int32_t mode) {
    // 1. The HTML paragraphs and where they start.
    TextArray paragraphs;
    IntArray positions;
    ExtractAllTextsBetween(paragraphs, content, u"<p", u"</p>", nullptr, false, true, -2, 4, &positions);
    // 2. Each is blanked in place (same length), so the other positions stay valid.
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        const size_t at = size_t(positions[i]), len = paragraphs[i].size();
        std::fill(content.begin() + at, content.begin() + at + len, u' ');
        content[at] = u'\r';
        content[at + 1] = u'\n';
        content[at + len - 2] = u'\r';
        content[at + len - 1] = u'\n';
    }
    const bool merge = !paragraphs.empty() && mode != kShuffleParagraphs;
    Text search;
    if (merge) {
        search = content;
        // The lines below get their line-break tags in lower case; the text they are looked up in
        // gets the same, so that no line is lost to a "<BR>".
        LowerLineBreakTags(search, u"");
    }
    // 3. The non-blank lines of the rest, also cut after each line-break tag.
    FormatTextLines(content, 1, 0, 0, 0, Text(), Text(), Text(), Text());
    LowerLineBreakTags(content, u"\r\n");
    TextList lines;
    size_t start = 0;
    while (start <= content.size()) {
        size_t end = content.find(u"\r\n", start);
        if (end == Text::npos) end = content.size();
        TextView piece(content.data() + start, end - start);
        if (!IsLineBlank(piece)) lines.emplace_back(piece);
        start = end + 2;
    }
    content.clear();
    if (!merge) {
        paragraphs.insert(paragraphs.end(), std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
        return paragraphs;
    }
    // 4. Each line goes before the first unit at or after the place where it is found, searching on
    // from just after the previous line (from the start again after a line that is not found, which
    // is then left out). The units stay ordered by place, so this is one sort of the places: among
    // equal places the line found later comes first.
    struct Placed {
        int32_t position;
        int32_t order;  // lines: minus the line's number, so later lines sort first; paragraphs: 1
        size_t unit;    // index into paragraphs, or into lines
        bool isLine;
    };
    std::vector<Placed> placed;
    placed.reserve(paragraphs.size() + lines.size());
    for (size_t i = 0; i < paragraphs.size(); ++i) placed.push_back({positions[i], 1, i, false});
    int32_t from = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const size_t q = search.find(lines[i], size_t(from));
        if (q == Text::npos) {
            from = 0;
            continue;
        }
        placed.push_back({int32_t(q), -int32_t(i) - 1, i, true});
        from = int32_t(q) + 1;
    }
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        return a.position != b.position ? a.position < b.position : a.order < b.order;
    });
    TextList units;
    units.reserve(placed.size());
    for (const Placed& p : placed) units.push_back(std::move(p.isLine ? lines[p.unit] : paragraphs[p.unit]));
    return units;
}

void AppendUnit(Text& content, const Text& unit, bool last) {
    content += unit;
    if (!last) content += u"\r\n";
}

void ShuffleUnits(Text& content, const TextList& units) {
    rg_VarnixSuiJiShuBuChongFuLei picker;
    const int32_t n = int32_t(units.size());
    for (int32_t i = 0; i < n; ++i) AppendUnit(content, units[size_t(picker.Next(0, n - 1))], i == n - 1);
}

void DeleteOneUnit(Text& content, const TextList& units, int32_t k) {
    const int32_t n = int32_t(units.size());
    for (int32_t i = 0; i < n; ++i) {
        if ((k > 0 && i == k - 1) || (k < 0 && i == n + k)) continue;
        AppendUnit(content, units[size_t(i)], i == n - 1);
    }
}

void KeepRun(Text& content, const TextList& units, int32_t mode, int32_t percentage, int32_t count,
             int32_t startPosition) {
    const int32_t n = int32_t(units.size());
    int32_t k = mode == kKeepParagraphPercentage ? int32_t(n / 100.0 * percentage) : count;
    if (k < 1) k = 1;
    int32_t s = 0;
    if (startPosition == 1)
        s = n / 2 - k / 2;
    else if (startPosition == 2)
        s = n - k;
    else if (startPosition == 3)
        s = n - k > 0 ? RandomInRange(0, n - k) : 0;
    if (s < 0 || s >= n) s = 0;
    int32_t kept = 0;
    for (int32_t i = s; i < n; ++i) {
        content += units[size_t(i)];
        if (HasVisibleText(units[size_t(i)]) && ++kept == k) break;
        if (i < n - 1) content += u"\r\n";
    }
}

}  // namespace

bool ContainsAnyChar(TextView text, TextView chars) {
    return !chars.empty() && text.find_first_of(chars) != TextView::npos;
}

bool HasVisibleText(const Text& text) {
    static const Regex strip = [] {
        Regex r;
        r.Compile(u"<code[\\s\\S]*?/code>|<script[\\s\\S]*?</script>|<style[\\s\\S]*?/style>|<object[\\s\\S]*?/"
                  u"object>|<select[\\s\\S]*?/select>|<button[\\s\\S]*?/button>|<input[\\s\\S]*?/input>|<[\\s\\S]+?>|"
                  u"[\\s\u3000]+",
                  {true, true});
        return r;
    }();
    // Each thread matches through its own copy: the compiled pattern is shared, the error text not.
    thread_local Regex regex = strip;
    // Visible when the matches leave some unit uncovered.
    int32_t covered = 0;
    bool gap = false;
    const bool ok = regex.ForEachMatch(text, 0, -1, [&](const RegexMatch& m) {
        if (m.Start() > covered) gap = true;
        covered = m.End();
        return !gap;
    });
    if (!ok) return !text.empty();  // a limit hit: take the text as it stands
    return gap || covered < int32_t(text.size());
}

void ProcessParagraphs(Text& content, int32_t mode, int32_t percentage, int32_t count, int32_t startPosition,
                       bool deleteBlanks, bool addIndent, Text& numberFormat, IntBox* counter,
                       int32_t paragraphNumber, const Text& ignoreTags, const Text& resetTags) {
    if (mode < 0 || mode > 5) mode = kKeepParagraphCount;
    const bool numbering = mode == kDeleteParagraphNumbers || mode == kRenumberParagraphs;
    if (numbering) HideNonBreakingSpaces(content);
    const TextList units = BuildUnits(content, mode);
    content.reserve(units.size() * 2 + std::accumulate(units.begin(), units.end(), size_t(0),
                                                       [](size_t s, const Text& u) { return s + u.size(); }));
    if (!units.empty()) {
        switch (mode) {
            case kShuffleParagraphs: ShuffleUnits(content, units); break;
            case kDeleteOneParagraph: DeleteOneUnit(content, units, paragraphNumber); break;
            case kDeleteParagraphNumbers:
            case kRenumberParagraphs: {
                const bool renumber = mode == kRenumberParagraphs;
                if (renumber && numberFormat.empty()) numberFormat = u"[数字].";
                const NumberingOptions options{renumber,     deleteBlanks, addIndent, counter,
                                               numberFormat, ignoreTags,   resetTags};
                NumberParagraphUnits(content, units, options);
                break;
            }
            default: KeepRun(content, units, mode, percentage, count, startPosition); break;
        }
    }
    if (numbering) RestoreNonBreakingSpaces(content);
    // Line-break tags that got lines of their own make the text longer than it was.
    CheckGrownLength(content.size());
}
