// The line-break and punctuation function: regroups an article's sentences into paragraphs of a random
// size (optionally after removing its line breaks; English texts keep their URLs and decimals), then
// converts punctuation between English and Chinese or reduces runs of marks to one.
#include "base/core/Random.h"
#include "base/core/RegexEngine.h"
#include "engine/RunEngine.h"
#include "functions/TextOps.h"
#include "text/ArticleLimit.h"
#include "text/HtmlTagHider.h"
#include "text/TextHelpers.h"
#include "text/WordPairs.h"

namespace {

constexpr char16_t kSentenceEnd = u'∝';     // an English sentence end while the paragraphs are made
constexpr char16_t kDecimalPoint = u'⊥';    // a decimal point while punctuation is converted
constexpr char16_t kTagPlaceholder[] = u"tag标签占位符tag";

// Two numbers a-b in ascending order; missing ones are 0.
void ParseCountRange(TextView text, int32_t& low, int32_t& high) {
    IntArray values;
    ParseDashSeparatedInts(text, values);
    low = values.size() > 0 ? values[0] : 0;
    high = values.size() > 1 ? values[1] : 0;
    if (low > high) std::swap(low, high);
}

Text RegexReplace(const Text& text, TextView pattern, TextView replacement, int32_t flags = RegexEngine::kNoFlag) {
    RegexEngine regex(pattern, flags);
    return regex.Replace(text, replacement);
}

void MakeParagraphs(rg_HuanHangBiaoDianGongNeng& s, Text& content) {
    const bool english = s.英文文章 != 0;
    TextList urls;
    if (english) {
        // URLs and the dots they hold stay out of the sentence ends.
        s.UrlRegex.Execute(content);
        for (int32_t i = 0; i < s.UrlRegex.GetMatchCount(); ++i) {
            urls.push_back(s.UrlRegex.GetMatch(i));
            TextReplace(content, urls.back(), u"[#" + IntToText(i) + u"#]", 0, 1);
            CheckGrownLength(content.size());  // a stand-in may be longer than its URL
        }
        ReplaceByWordPairs(content, u" . |. | ． |． |．", Text(1, kSentenceEnd), false, -1, u"|", true, nullptr,
                           nullptr, nullptr, nullptr, true, Text());
        content = RegexReplace(content, u"([^\\d])\\.([\\s\\S])", Text(u"$1") + kSentenceEnd + u"$2");
    }
    if (s.删除原文换行) {
        Text mark;
        if (s.删除原文换行自动补充句号) mark = english ? Text(1, kSentenceEnd) : Text(u"。");
        content = RegexReplace(content, u"([^！？。，；：!?,;:\\r\\n∝])$(\\r\\n|\\r|\\n|)", u"$1" + mark,
                               RegexEngine::kMultiline);
        std::erase_if(content, [](char16_t c) { return c == u'\r' || c == u'\n'; });
    }
    const IntArray starts = s.SentenceRegex.MatchStarts(content);
    if (!starts.empty()) {
        const size_t count = starts.size();
        const Text source = std::move(content);
        content.clear();
        // Room for the most line breaks the paragraphs can add.
        const size_t most = (count - 1) * 2 * size_t(std::max(s.BreakCountMax, 0));
        content.reserve(source.size() + std::min(most, source.size() * 2 / 3));
        content.append(source, 0, size_t(starts[0]));
        int32_t n = RandomInRange(s.SentenceCountMin, s.SentenceCountMax), k = 0;
        for (size_t i = 0; i < count; ++i) {
            const size_t at = size_t(starts[i]), next = i + 1 < count ? size_t(starts[i + 1]) : source.size();
            content.append(source, at, next - at);
            // A paragraph of 0 or 1 sentences ends after every sentence.
            if (++k >= n || i + 1 == count) {
                if (i + 1 < count)
                    for (int32_t b = RandomInRange(s.BreakCountMin, s.BreakCountMax); b > 0; --b) content += u"\r\n";
                CheckGrownLength(content.size());
                k = 0;
                n = RandomInRange(s.SentenceCountMin, s.SentenceCountMax);
            }
        }
    }
    if (english) {
        // Also when no sentence was found: the markers and URL stand-ins never stay in the article.
        TextReplace(content, Text(1, kSentenceEnd), u". ");
        CheckGrownLength(content.size());
        for (size_t i = 0; i < urls.size(); ++i)
            TextReplace(content, u"[#" + IntToText(int64_t(i)) + u"#]", urls[i], 0, 1);
    }
}

void ConvertPunctuation(rg_HuanHangBiaoDianGongNeng& s, Text& content) {
    if (s.标点操作 == 1) {
        HiddenTags hidden;
        hidden.Hide(content, kTagPlaceholder);
        CheckGrownLength(content.size());  // the stand-in is longer than a short tag
        content = RegexReplace(content, u"(\\d+)([\\.．])(\\d+)", Text(u"$1") + kDecimalPoint + u"$3");
        ReplaceByWordPairs(content, u",|.|;|:|?|!|．" + s.ExtraPunct, u"，|。|；|：|？|！|。" + s.ExtraPunctConverted, true,
                           -1, u"|", false, nullptr, nullptr, nullptr, nullptr, true, s.IgnoredPunct);
        content = RegexReplace(content, Text(u"(\\d+)") + kDecimalPoint + u"(\\d+)", u"$1.$2");
        content = RegexReplace(content, u"\"([^\"]+)\"", u"“$1”");
        content = RegexReplace(content, u"'([^']+)'", u"‘$1’");
        hidden.Restore(content, true);
    } else if (s.标点操作 == 2) {
        ReplaceByWordPairs(content, u"，|。|；|：|？|！|‘|’|“|”" + s.ExtraPunct,
                           u",|.|;|:|?|!|'|'|\"|\"" + s.ExtraPunctConverted, true, -1, u"|", false, nullptr, nullptr,
                           nullptr, nullptr, true, s.IgnoredPunct);
    } else if (s.标点操作 == 3) {
        // Each run shrinks to its first mark. Runs are maximal, so none is left before the one just
        // shrunk and the next search can start after it.
        const int32_t count = s.RepeatedPunctRegex.Execute(content);
        int32_t from = 0;
        for (int32_t i = 0; i < count; ++i) {
            const Text run = s.RepeatedPunctRegex.GetMatch(i);
            const int32_t at = TextFind(content, run, from);
            if (at < 0) continue;
            content.replace(size_t(at), run.size(), 1, run[0]);
            from = at + 1;
        }
    }
}

}  // namespace

void RunEngine::PrepareLineBreakPunctFunction(rg_HuanHangBiaoDianGongNeng& s) {
    KeepNumericCharsInPlace(s.换行操作);
    IntArray leading;
    ParseDashSeparatedInts(s.换行操作, leading);
    if (!leading.empty() && leading[0] > 0) {
        ParseCountRange(s.换行操作, s.SentenceCountMin, s.SentenceCountMax);
        ParseCountRange(s.插入换行数, s.BreakCountMin, s.BreakCountMax);
        s.UrlRegex.Create(u"([a-zA-z]+://|www.)[^\\s\\u4e00-\\u9fa5\\(\\<>'\")]*", true, true, true);
        const Text sentence = s.标点句子   ? u"[^！？。，；!?,;∝]+[！？。，；!?,;∝]"
                              : s.英文文章 ? u"[^∝]+∝"
                                           : u"[^。]+。";
        s.SentenceRegex.Create(sentence, true, true, true);
    }
    if (s.标点操作 == 3) {
        s.RepeatedPunctRegex.Create(u"[" + EscapeRegexSpecialChars(u"!?,。！？，；;、." + s.更多标点, 0) + u"]{2,}", true,
                                    true, true);
    } else if (s.标点操作 > 0) {
        s.ExtraPunct.clear();
        s.ExtraPunctConverted.clear();
        s.IgnoredPunct.clear();
        for (char16_t c : s.更多标点) {
            s.ExtraPunct += u'|';
            s.ExtraPunct += c;
            s.ExtraPunctConverted += u'|';
            s.ExtraPunctConverted += s.标点操作 == 1 ? ToFullWidthChar(c) : ToHalfWidthChar(c);
        }
        for (char16_t c : s.忽略内置) {
            if (!s.IgnoredPunct.empty()) s.IgnoredPunct += u'|';
            s.IgnoredPunct += c;
        }
    }
}

void RunEngine::ApplyLineBreakPunctFunction(rg_HuanHangBiaoDianGongNeng& s, Text& content, Text&) {
    // A single count "5" reads as 0 to 5 sentences, so the upper bound tells whether paragraphs are made.
    if (s.SentenceCountMax > 0) MakeParagraphs(s, content);
    if (s.标点操作 > 0) ConvertPunctuation(s, content);
}
