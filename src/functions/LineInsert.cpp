#include "functions/LineInsert.h"

#include <algorithm>

#include "engine/RunEngine.h"
#include "text/ArticleLimit.h"
#include "text/TextHelpers.h"

Text FormatLetterNumber(int64_t n) {
    Text out;
    while (n > 0) {
        --n;
        out.insert(out.begin(), char16_t(u'a' + n % 26));
        n /= 26;
    }
    return out;
}

namespace {

constexpr const char16_t* kPlaceholders[] = {u"#数字编号#", u"#字母编号#", u"#简体编号#", u"#繁体编号#",
                                             u"#罗马编号#", u"#藏头#",     u"#关键词#"};
constexpr const char16_t kRoman[] = u"ⅠⅡⅢⅣⅤⅥⅦⅧⅨⅩⅪⅫ";

int32_t PlaceholderBits(const Text& text) {
    int32_t bits = 0;
    for (int32_t i = 0; i < 7; ++i)
        if (TextFind(text, kPlaceholders[i]) >= 0) bits |= 1 << i;
    return bits;
}

}  // namespace

void PrepareLineInsert(rg_HangChaGongNeng& s) {
    s.HeadPlaceholders = PlaceholderBits(s.行首内容);
    s.TailPlaceholders = PlaceholderBits(s.行尾内容);
    if ((s.HeadPlaceholders | s.TailPlaceholders) & kLineKeyword) {
        s.Keywords = TextSplitChars(s.关键词, u"\r\n", true, true);
        s.KeywordIndex = -1;
        s.HeadKeywordCount = (s.HeadPlaceholders & kLineKeyword) ? CountOccurrences(s.行首内容, u"#关键词#") : 0;
        s.TailKeywordCount = (s.TailPlaceholders & kLineKeyword) ? CountOccurrences(s.行尾内容, u"#关键词#") : 0;
    }
    s.LineCounters.fill(0);
    if (s.行包含)
        s.ContainsWords.LoadSplitAtSeparator(s.包含内容, u"|");
    else
        s.ContainsWords.ClearAndReserve(0);
    if (s.行不含)
        s.ExcludesWords.LoadSplitAtSeparator(s.不含内容, u"|");
    else
        s.ExcludesWords.ClearAndReserve(0);
}

void ApplyLineInsert(rg_HangChaGongNeng& s, Text& content) {
    // The lines are read from the article as it was, one after another, without a copy of each. They
    // lie between its line breaks: a break at the end opens a last empty line, and an empty article is
    // one empty line.
    const Text source = std::move(content);
    content.clear();
    const TextView text = source, br = LineBreakOf(source);
    const size_t lineCount = size_t(CountOccurrences(text, br)) + 1;
    // Room for every line's insertions and a CR LF after it, so that the result is not moved to a
    // buffer of twice its size on the way (room never written costs no memory).
    // (At most what an article may hold: the lines that take insertions may be few.)
    content.reserve(std::min<size_t>(source.size() + lineCount * (s.行首内容.size() + s.行尾内容.size() + 2),
                                     ArticleUnitLimit() + 1));
    if (s.编号每篇重置) s.LineCounters.fill(0);
    int32_t counted = 0;
    bool keywordTaken = false;
    const int32_t keywordCount = int32_t(s.Keywords.size());
    auto advanceKeyword = [&] {
        s.KeywordIndex = (s.KeywordIndex + 1 >= keywordCount || s.KeywordIndex < 0) ? 0 : s.KeywordIndex + 1;
    };
    auto expand = [&](const Text& source, int32_t bits, int32_t keywordsInText) {
        Text t = source;
        auto& n = s.LineCounters;
        if (bits & kLineNumberDecimal) TextReplace(t, kPlaceholders[0], IntToText(n[0]));
        if (bits & kLineNumberLetters) TextReplace(t, kPlaceholders[1], FormatLetterNumber(n[1]));
        if (bits & kLineNumberChinese) TextReplace(t, kPlaceholders[2], FormatChineseNumber(n[2], false));
        if (bits & kLineNumberFinancial) TextReplace(t, kPlaceholders[3], FormatChineseNumber(n[3], true));
        if (bits & kLineNumberRoman) {
            if (n[4] > 12) n[4] = 1;
            TextReplace(t, kPlaceholders[4], Text(1, kRoman[n[4] - 1]));
        }
        if ((bits & kLineAcrostic) && !s.藏头.empty()) {
            if (n[5] > int32_t(s.藏头.size())) n[5] = 1;
            TextReplace(t, kPlaceholders[5], Text(1, s.藏头[size_t(n[5] - 1)]));
        }
        if ((bits & kLineKeyword) && keywordCount > 0 && keywordsInText > 0) {
            if (s.关键词每次更换) {
                for (int32_t k = 0; k < keywordsInText; ++k) {
                    advanceKeyword();
                    TextReplace(t, kPlaceholders[6], s.Keywords[size_t(s.KeywordIndex)], 0, 1);
                }
            } else {
                if (!keywordTaken) {
                    advanceKeyword();
                    keywordTaken = true;
                }
                TextReplace(t, kPlaceholders[6], s.Keywords[size_t(s.KeywordIndex)]);
            }
        }
        return t;
    };
    for (size_t from = 0;;) {
        const size_t end = text.find(br, from);
        const TextView original = text.substr(from, end == TextView::npos ? TextView::npos : end - from);
        if (!content.empty()) content += u"\r\n";
        Text line(original);
        const bool skip = (s.仅限非空行 && TrimmedCopy(line).empty()) || (s.仅插第一行 && counted > 0) ||
                          (s.行包含 && !s.ContainsWords.ContainsAnyItemIn(line)) ||
                          (s.行不含 && s.ExcludesWords.ContainsAnyItemIn(line));
        if (!skip) {
            // The Roman and acrostic counters wrap inside expand, the others only rise.
            for (int32_t& c : s.LineCounters) ++c;
            if (!s.行首内容.empty()) line = expand(s.行首内容, s.HeadPlaceholders, s.HeadKeywordCount) + line;
            if (!s.行尾内容.empty()) line += expand(s.行尾内容, s.TailPlaceholders, s.TailKeywordCount);
        }
        content += line;
        CheckGrownLength(content.size());
        if (!s.仅限非空行 || !line.empty()) ++counted;
        if (end == TextView::npos) break;
        from = end + br.size();
    }
}

void RunEngine::PrepareLineInsertFunction(rg_HangChaGongNeng& settings) {
    PrepareLineInsert(settings);
}

void RunEngine::ApplyLineInsertFunction(rg_HangChaGongNeng& settings, Text& content) {
    ApplyLineInsert(settings, content);
}
