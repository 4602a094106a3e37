// The replace function (type 0): ten engines over the content; the title is only read.
#include "functions/ReplaceFunction.h"

#include <optional>

#include "base/core/RegexEngine.h"
#include "engine/RunEngine.h"
#include "functions/FunctionFrame.h"
#include "text/ArticleLimit.h"
#include "text/KeywordIndex.h"
#include "text/ScriptRegex.h"
#include "text/WordPairs.h"

namespace {

// Engines (替换引擎).
enum : int32_t {
    kPairs = 0,
    kFilter = 1,
    kScriptRegex = 2,
    kRegex = 3,
    kWildcard = 4,
    kWholeText = 5,
    kRandomWords = 6,
    kDeleteLines = 7,
    kReplaceLines = 8,
    kExtractLines = 9,
};

// Collects the starts of find in text (overlapping, one unit after each start), at most count
// (below 1: all).
void CollectHits(TextView text, TextView find, bool ignoreCase, int32_t count, IntArray& hits) {
    for (int32_t p = TextFind(text, find, 0, ignoreCase); p >= 0; p = TextFind(text, find, p + 1, ignoreCase)) {
        hits.push_back(p);
        if (count > 0 && int32_t(hits.size()) >= count) break;
    }
}

void CollectHits(const rg_VarnixKuaiSuXinZhaoWenBenLei& index, TextView find, int32_t count, IntArray& hits) {
    for (int32_t p = index.FindFrom(find, 0); p >= 0; p = index.FindFrom(find, p + 1)) {
        hits.push_back(p);
        if (count > 0 && int32_t(hits.size()) >= count) break;
    }
}

// Rebuilds text with each hit replaced: a hit that starts before the previous one ends adds no
// text of its own, only the replacement again.
void RebuildAtHits(Text& text, const IntArray& hits, size_t findLength, TextView replacement) {
    ScratchText scratch;
    Text& out = scratch.text;
    // Grown in steps of a tenth of the source, so that a large article is rebuilt with few copies.
    const size_t step = text.size() / 10 + 16;
    size_t expected = text.size();
    if (replacement.size() > findLength) {
        expected += hits.size() * (replacement.size() - findLength);
        // The result's length is known before it is built: one past the article limit is not made.
        CheckGrownLength(expected);
    }
    out.reserve(expected < text.size() + step ? expected : ((expected / step) + 1) * step);
    size_t b = 0;
    for (int32_t p : hits) {
        if (size_t(p) > b) out.append(text, b, size_t(p) - b);
        out.append(replacement);
        b = size_t(p) + findLength;
    }
    if (b < text.size()) out.append(text, b, Text::npos);
    text.swap(out);
}

}  // namespace

int32_t ReplaceTextFast(Text& text, TextView find, TextView replacement, bool ignoreCase, int32_t count) {
    if (find.empty()) return 0;
    // One vectorised pass finds the hits of one text: cheaper than building a position index.
    IntArray hits;
    CollectHits(text, find, ignoreCase, count, hits);
    if (!hits.empty()) RebuildAtHits(text, hits, find.size(), replacement);
    return int32_t(hits.size());
}

void ReplaceTextFastEach(Text& text, const TextArray& finds, TextView replacement, bool ignoreCase, int32_t count) {
    // The index serves the unchanged text; once an item changed it, the remaining items search the
    // new text directly (one scan costs far less than a new index). A few items always scan.
    std::optional<rg_VarnixKuaiSuXinZhaoWenBenLei> index;  // made only when used: 256 KB of table
    bool scan = finds.size() <= kScannedSearchTexts;
    IntArray hits;
    for (const Text& find : finds) {
        if (find.empty()) continue;
        hits.clear();
        if (!scan) {
            if (!index) index.emplace().BuildIndex(text, ignoreCase);
            CollectHits(*index, find, count, hits);
        } else {
            CollectHits(text, find, ignoreCase, count, hits);
        }
        if (hits.empty()) continue;
        RebuildAtHits(text, hits, find.size(), replacement);
        scan = true;
    }
}

void RunEngine::PrepareReplaceFunction(rg_TiHuanGongNeng& s) {
    NormalizeCountSetting(s.替换次数);
    const int32_t engine = s.替换引擎;
    switch (engine) {
        case kScriptRegex:
            s.ScriptRegex.Create(s.欲替换, s.忽略大小写 != 0, s.匹配多行 != 0, s.全局匹配 != 0);
            return;
        case kRegex:
            return;
        case kWildcard:
            s.欲替换 = WildcardToRegex(s.欲替换);
            return;
        case kFilter:
        case kRandomWords:
        case kDeleteLines:
        case kReplaceLines:
        case kExtractLines: {
            if (engine == kFilter) {
                if (IsNoSeparator(s.分隔符号) || s.分隔符号 == u"\\n") s.分隔符号 = u"\r\n";
                ExpandLineBreakPairs(s.分隔符号);
            } else {
                s.分隔符号 = u"\r\n";
            }
            auto& filter = s.KeywordFilter;
            filter.Keywords = SplitListSetting(ListSettingText(s.欲替换), s.分隔符号, true);
            filter.Replacements.clear();
            if (engine == kRandomWords) s.替换目标 = 0;
            if (engine == kDeleteLines || engine == kReplaceLines) s.替换目标 = 1;
            if (engine == kExtractLines) s.替换目标 = 2;
            if (engine != kFilter && engine != kExtractLines) s.替换组合 = u"[?]";
            if (engine == kDeleteLines || engine == kExtractLines) return;
            filter.Replacements = SplitListSetting(ListSettingText(s.替换成), s.分隔符号, true);
            filter.Picker.Reset();
            filter.PickCounter = 0;
            ExpandLineBreakPairs(s.替换组合);
            TextReplace(s.替换组合, u"[原词]", u"[*]");
            TextReplace(s.替换组合, u"[替词]", u"[?]");
            if (s.替换组合.empty()) s.替换组合 = u"[?]";
            return;
        }
        case kPairs:
        case kWholeText: {
            if (IsNoSeparator(s.分隔符号) || engine == kWholeText)
                s.分隔符号.clear();
            else
                ExpandLineBreakPairs(s.分隔符号);
            const Text& separator = s.分隔符号;
            auto load = [&](Text& field, TextArray& list) {
                if (IsListFileSetting(field)) {
                    Text content = ListSettingText(field);
                    if (separator.empty())
                        field = std::move(content);
                    else
                        list = SplitListSetting(content, separator, false);
                } else if (!separator.empty()) {
                    list = SplitListSetting(field, separator, false);
                }
            };
            s.FindList.clear();
            s.ReplaceList.clear();
            const bool replacementGiven = !s.替换成.empty();
            load(s.欲替换, s.FindList);
            load(s.替换成, s.ReplaceList);
            if (!separator.empty()) {
                s.ReplaceList.resize(s.FindList.size());
                if (replacementGiven && s.空组用首组 && !s.ReplaceList.empty())
                    for (Text& item : s.ReplaceList)
                        if (item.empty()) item = s.ReplaceList[0];
            }
            return;
        }
        default:
            return;
    }
}

void RunEngine::ApplyReplaceFunction(rg_TiHuanGongNeng& s, Text& content, Text& title) {
    const int32_t count = CountSettingValue(s.替换次数);
    switch (s.替换引擎) {
        case kPairs:
        case kWholeText:
            if (s.替换引擎 == kWholeText || s.分隔符号.empty())
                ReplaceTextFast(content, s.欲替换, s.替换成, s.忽略大小写 != 0, count);
            else
                ReplaceByWordPairs(content, Text(), Text(), s.忽略大小写 != 0, count, s.分隔符号, false, nullptr,
                                   &s.FindList, &s.ReplaceList, &title, s.极速模式 != 0, Text());
            return;
        case kFilter:
        case kRandomWords:
        case kDeleteLines:
        case kReplaceLines:
        case kExtractLines:
            // The filter engine with no target chosen replaces nothing (the others set their own).
            if (IsChosen(s.替换目标, 2)) s.KeywordFilter.ApplyToText(content, s.替换组合, s.替换目标);
            return;
        case kScriptRegex: {
            if (!s.ScriptRegex.created) {
                ReportFunctionError(kReplaceType, s.ScriptRegex.GetError());
                return;
            }
            Text result = s.ScriptRegex.Replace(content, s.替换成);
            if (!s.ScriptRegex.GetError().empty()) {
                ReportFunctionError(kReplaceType, s.ScriptRegex.GetError());
                return;
            }
            content = std::move(result);
            return;
        }
        case kRegex:
        case kWildcard: {
            const bool wildcard = s.替换引擎 == kWildcard;
            int32_t flags = RegexEngine::kNoFlag;
            if (!wildcard && s.匹配多行) flags = RegexEngine::kMultiline;
            if (wildcard && s.忽略大小写) flags = RegexEngine::kIgnoreCase;
            RegexEngine regex;
            if (!regex.Compile(s.欲替换, flags)) {
                ReportFunctionError(kReplaceType, regex.Error());
                return;
            }
            Text result = regex.Replace(content, s.替换成, 0, count);
            if (!regex.Error().empty()) {
                ReportFunctionError(kReplaceType, regex.Error());
                return;
            }
            content = std::move(result);
            return;
        }
        default:
            return;
    }
}
