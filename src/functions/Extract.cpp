/*
 * Keeps only chosen pieces of an article, or deletes them, by one of five methods. PrepareExtract
 * has to run first: it stores the item number and the compiled expression or split JSON path in
 * the settings, where ApplyExtract reads them. Tags and JSON paths are finished by their own
 * parsers. Markers, regular expressions and wildcards instead give a list of pieces with their
 * start positions, and one shared last part of ApplyExtract builds the result from it. Item number
 * 0 stands for every piece, a positive one counts from the first and a negative one from the last.
 */
#include "functions/Extract.h"

#include "engine/RunEngine.h"
#include "functions/TextOps.h"
#include "text/ArticleLimit.h"
#include "text/HtmlParser.h"
#include "text/Json.h"
#include "text/TextHelpers.h"

// pieces and positions run in parallel. Only without a template does a piece have the length of
// its match, so a caller that cuts matches out of the content must pass an empty template.
void FormatExtractMatches(rg_VarnixZhengZeBiaoDaShiLei& regex, const Text& content, TextArray& pieces,
                          IntArray& positions, const Text& templateText, const IntArray& groups) {
    pieces.clear();
    positions.clear();
    const int32_t count = regex.Execute(content);
    uint64_t made = 0;
    for (int32_t i = 0; i < count; ++i) {
        IntBox at;
        Text whole = regex.GetMatch(i, &at);
        // A template that names no group is not used: the whole match is the piece.
        if (templateText.empty() || groups.empty()) {
            pieces.push_back(std::move(whole));
            positions.push_back(at.value);
            continue;
        }
        Text piece = templateText;
        // Submatches are counted from 0, so "<1>" reads submatch 0, while "<0>" is the whole
        // match.
        for (int32_t g : groups)
            TextReplace(piece, u"<" + IntToText(g) + u">", g == 0 ? whole : regex.GetSubMatch(i, g - 1));
        // A template filled per match can make far more than the content holds.
        made += (pieces.empty() ? 0 : 2) + piece.size();
        CheckGrownLength(made);
        pieces.push_back(std::move(piece));
        positions.push_back(at.value);
    }
}

namespace {

void CollectMarkedSpans(TextView text, TextView left, TextView right, bool rightFirst, bool withMarkers,
                        std::vector<MarkedSpan>& spans) {
    FindAllSpansBetween(spans, text, left, right, nullptr, rightFirst, true);
    // The search keeps empty pieces; they are dropped here.
    size_t kept = 0;
    // Compacts the list in place: kept never passes the span being read, so no unread span is
    // overwritten.
    for (const MarkedSpan& span : spans) {
        if (span.length == 0) continue;
        MarkedSpan& out = spans[kept++];
        out = span;
        if (withMarkers) {
            // The markers as the text writes them, whatever their case.
            out.start = span.left;
            // The markers found differ from the given ones at most in case, so their lengths can
            // be added. In "a[bc]d" the span of length 2 becomes start 1, length 4: "[bc]".
            out.length = int32_t(left.size() + right.size()) + span.length;
        }
    }
    spans.resize(kept);
}

}  // namespace

// Gives copies, which stay valid when the text changes, unlike the views that ApplyExtract takes
// from the same spans.
void CollectMarkedPieces(const Text& text, const Text& left, const Text& right, bool rightFirst, bool withMarkers,
                         TextArray& pieces, IntArray& starts) {
    std::vector<MarkedSpan> spans;
    CollectMarkedSpans(text, left, right, rightFirst, withMarkers, spans);
    pieces.clear();
    starts.clear();
    pieces.reserve(spans.size());
    starts.reserve(spans.size());
    for (const MarkedSpan& span : spans) {
        starts.push_back(span.start);
        pieces.push_back(text.substr(size_t(span.start), size_t(span.length)));
    }
}

void PrepareExtract(rg_DiQuGongNeng& s) {
    s.ItemNumber = TextToInt(KeepNumericChars(s.提取数量));
    s.TemplateGroups.clear();
    if (s.提取方法 == kExtractRegex) {
        s.Regex.Create(s.头标记, true, true, true);
        // For a regular expression 尾标记 is the output template. Deletion does not use it, because
        // it needs the matches as they stand in the content.
        if (!s.提取删除 && !s.尾标记.empty()) {
            TextArray names;
            ExtractAllTextsBetween(names, s.尾标记, u"<", u">");
            for (const Text& name : names) {
                const int32_t g = TextToInt(name);
                // Only a number written in its plain form counts as a group: "<1>" does, while
                // "<01>" and "<b>" do not survive the way to an integer and back and stay in the
                // template as text.
                if (IntToText(g) == name) s.TemplateGroups.push_back(g);
            }
        }
    } else if (s.提取方法 == kExtractWildcard) {
        // From here on a wildcard pattern is an ordinary regular expression and shares its path in
        // ApplyExtract, without a template.
        s.Regex.Create(WildcardToRegex(s.头标记), true, true, true);
    } else if (s.提取方法 == kExtractJsonPath) {
        s.JsonArrayPath.clear();
        s.JsonItemPath.clear();
        // "data.list[].name" gives the array path "data.list" and the item path ".name", which
        // ApplyJsonPath puts after an index, as in "[0].name".
        const TextList pieces = TextSplit(s.头标记, u"[]", true, true);
        if (!pieces.empty()) {
            s.JsonArrayPath = pieces[0];
            DropTrailingCharIfMatch(s.JsonArrayPath, u".");
        }
        if (pieces.size() >= 2) s.JsonItemPath = pieces[1];
    }
}

namespace {

void ApplyJsonPath(const rg_DiQuGongNeng& s, Text& content) {
    rg_VarnixJSONLei json;
    json.LoadText(content);
    const int32_t n = s.ItemNumber;
    // Without an item path the path names one value, and the item number plays no part.
    if (s.JsonItemPath.empty()) {
        if (s.提取删除) {
            json.DeleteAtPath(s.JsonArrayPath);
            content = json.GetTextAtPath(Text());
        } else {
            content = json.GetTextAtPath(s.JsonArrayPath);
        }
        return;
    }
    rg_VarnixJSONJieDian* array = json.FindNodeAtPath(s.JsonArrayPath);
    const int32_t c = array ? array->ChildCount() : 0;
    // With 3 children, n = -1 gives 2. A number beyond either end gives an index that no child
    // has, so nothing is chosen.
    const int32_t h = n > 0 ? n - 1 : n < 0 ? n + c : 0;
    if (!s.提取删除) {
        // Cleared before the array is checked: extraction from a path that does not exist leaves
        // empty content.
        content.clear();
        if (!array) return;
        // The paths below start with an index and are read from this node.
        json.CurrentNode = array;
        for (int32_t j = 0; j < c; ++j) {
            if (n != 0 && j != h) continue;
            const Text piece = json.GetTextAtPath(u"[" + IntToText(j) + u"]" + s.JsonItemPath);
            if (!content.empty()) content += u"\r\n";
            content += piece;
        }
        return;
    }
    if (array) {
        json.CurrentNode = array;
        // Goes from the last child down, so that a deletion which shortens the array cannot shift
        // the indexes still to come.
        for (int32_t i = c - 1; i >= 0; --i)
            if (n == 0 || i == h) json.DeleteAtPath(u"[" + IntToText(i) + u"]" + s.JsonItemPath);
    }
    // The whole document, as the deletion without an item path gives it.
    json.CurrentNode = nullptr;
    content = json.GetTextAtPath(Text());
}

}  // namespace

bool ApplyExtract(rg_DiQuGongNeng& s, Text& content, Text* error) {
    const int32_t n = s.ItemNumber;
    // An expression that does not compile finds nothing: the article stays as it is rather than
    // being emptied, and the reason goes back to the caller.
    if ((s.提取方法 == kExtractRegex || s.提取方法 == kExtractWildcard) && !s.Regex.created) {
        if (error) *error = u"表达式无效，文本未改动：" + s.Regex.GetError();
        return false;
    }
    if (s.提取方法 == kExtractTags) {
        rg_VarnixWangYeJieXiLei parser;
        // n = 3 becomes index 2, while a negative n is passed on as it is.
        const int32_t index = n > 0 ? n - 1 : n < 0 ? n : 0;
        parser.ProcessHtmlElements(content, s.头标记, 0, 0, s.提取时包含标记 ? 0 : 1, s.提取删除, n == 0 ? 1 : 0, index,
                                   Text(), 100);
        return true;
    }
    if (s.提取方法 == kExtractJsonPath) {
        ApplyJsonPath(s, content);
        return true;
    }
    // Each piece as a view, into the content (markers) or into the formatted matches, with where it
    // starts in the content.
    TextArray formatted;
    IntArray positions;
    std::vector<TextView> pieces;
    if (s.提取方法 == kExtractBetweenMarkers) {
        // A missing marker leaves the content alone and reports nothing. Markers that are given
        // but not found make an extraction empty the content.
        if (s.头标记.empty() || s.尾标记.empty()) return true;
        std::vector<MarkedSpan> spans;
        CollectMarkedSpans(content, s.头标记, s.尾标记, s.先找尾标记 != 0, s.提取时包含标记 != 0, spans);
        pieces.reserve(spans.size());
        positions.reserve(spans.size());
        for (const MarkedSpan& span : spans) {
            pieces.push_back(TextView(content).substr(size_t(span.start), size_t(span.length)));
            positions.push_back(span.start);
        }
    } else if (s.提取方法 == kExtractRegex || s.提取方法 == kExtractWildcard) {
        // The deletion below takes a piece's size as the length of its match, which a filled
        // template would falsify.
        const bool templated = s.提取方法 == kExtractRegex && !s.提取删除;
        FormatExtractMatches(s.Regex, content, formatted, positions, templated ? s.尾标记 : Text(), s.TemplateGroups);
        pieces.assign(formatted.begin(), formatted.end());
    } else {
        return true;
    }
    const int32_t m = int32_t(pieces.size());
    // With 4 pieces, n = -1 gives 3, and n = 5 gives 4, which is out of range. Extraction then
    // returns empty content, while deletion changes nothing.
    const int32_t o = n > 0 ? n - 1 : n < 0 ? m + n : 0;
    const bool inRange = o >= 0 && o < m;
    // The result is built apart and moved in at the end: the pieces may be views into the content.
    Text out;
    if (!s.提取删除) {
        if (n == 0) {
            size_t total = 0;
            for (const TextView piece : pieces) total += piece.size() + 2;
            // total counts a CR LF for every piece, one more than the joining needs. The test
            // keeps the subtraction from wrapping below zero when there are no pieces.
            if (total > 0) CheckGrownLength(total - 2);
            out.reserve(total);
            for (const TextView piece : pieces) {
                if (!out.empty()) out += u"\r\n";
                out += piece;
            }
        } else if (inRange) {
            out = pieces[size_t(o)];
        }
        content = std::move(out);
        return true;
    }
    size_t first = 0, last = pieces.size();
    if (n != 0) {
        if (!inRange) return true;
        first = size_t(o);
        last = first + 1;
    }
    if (first == last) return true;
    out.reserve(content.size());
    int32_t end = 0;
    // Copies the gaps between the pieces, with end just after the last piece removed. Deleting the
    // numbers from "ab12cd34" (pieces at 2 and 6) copies "ab", moves end to 4, copies "cd" and
    // ends at 8.
    for (size_t i = first; i < last; ++i) {
        const int32_t at = positions[i];
        // Adjacent pieces leave no gap, and the test also keeps a negative length from being cast
        // to a huge one.
        if (at > end) out.append(content, size_t(end), size_t(at - end));
        end = at + int32_t(pieces[i].size());
    }
    if (size_t(end) < content.size()) out.append(content, size_t(end));
    content = std::move(out);
    return true;
}

void RunEngine::PrepareExtractFunction(rg_DiQuGongNeng& settings) {
    PrepareExtract(settings);
}

void RunEngine::ApplyExtractFunction(rg_DiQuGongNeng& settings, Text& content, Text&) {
    Text error;
    // Only an expression that did not compile gives false, so a search without a match is not
    // reported.
    if (!ApplyExtract(settings, content, &error)) ReportFunctionError(kExtractType, error);
}
