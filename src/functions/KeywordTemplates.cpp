// The template synthesis and the recombination patterns of the keyword tools (declared in
// KeywordTools.h), apart from the line filter and the combination: these need the percent forms,
// the random texts and the script conversion, which a program using only the others need not link.
#include <chrono>
#include <ctime>

#include "base/core/Charset.h"
#include "functions/ConversionFunction.h"
#include "functions/KeywordTools.h"
#include "functions/TextOps.h"
#include "text/Escapes.h"
#include "text/TextHelpers.h"
#include "text/TextList.h"

// ---- recombination patterns and template synthesis ---------------------------------------------------

ClockReading ReadLocalClock() {
    const auto now = std::chrono::system_clock::now();
    ClockReading r;
    r.unixMilliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    r.year = local.tm_year + 1900;
    r.month = local.tm_mon + 1;
    r.day = local.tm_mday;
    r.hour = local.tm_hour;
    r.minute = local.tm_min;
    r.second = local.tm_sec;
    return r;
}

namespace {

Text Decimal(int64_t value) {
    const std::string digits = std::to_string(value);
    return Text(digits.begin(), digits.end());
}

// The value of one tag, or empty when it has none.
Text TagValue(const Text& tag, const ToolClock& clock) {
    const TextList parts = TextSplitChars(tag, u",，", true, false);
    const Text& kind = parts[0];
    int32_t minimum = 5, maximum = 10;
    if (parts.size() > 1 && !parts[1].empty()) ParseNumberRange(parts[1], minimum, maximum, u"-");
    const bool variant = parts.size() > 2 && MatchKeywordList(parts[2], u"全|繁", 0);

    if (MatchKeywordList(kind, u"数|大|小", 0)) {
        const int32_t digits = kind.find(u'数') != Text::npos;
        const int32_t upper = kind.find(u'大') != Text::npos;
        const int32_t lower = kind.find(u'小') != Text::npos;
        return variant ? RandomCharClassText(minimum, maximum, 0, 0, 0, digits, lower, upper)
                       : RandomCharClassText(minimum, maximum, digits, lower, upper, 0, 0, 0);
    }
    if (kind.find(u'汉') != Text::npos) {
        Text value = RandomTextFromCharList(minimum, maximum);
        if (variant) ConvertChineseScript(value, 1);
        return value;
    }
    if (kind == u"时间戳") return Decimal(clock().unixMilliseconds);
    static const struct {
        const char16_t* name;
        int32_t ClockReading::*field;
    } kDateParts[] = {{u"年", &ClockReading::year},   {u"月", &ClockReading::month},
                      {u"日", &ClockReading::day},    {u"时", &ClockReading::hour},
                      {u"分", &ClockReading::minute}, {u"秒", &ClockReading::second}};
    for (const auto& part : kDateParts)
        if (kind == part.name) return Decimal(clock().*part.field);
    return Text();
}

}  // namespace

Text ExpandRecombination(const Text& keyword, int32_t recombineIndex, rg_VarnixWenBenZuQuChuLei& patterns,
                         const ToolClock& clock) {
    if (recombineIndex != 1 || patterns.ItemCount() == 0) return keyword;
    Text line = patterns.TakeRandomItem();
    TextReplace(line, u"[关键词]", keyword);
    TextArray tags;
    ExtractAllTextsBetween(tags, line, u"[", u"]");
    for (const Text& tag : tags) {
        const Text value = TagValue(tag, clock);
        if (!value.empty()) TextReplace(line, u"[" + tag + u"]", value, 0, 1);
    }
    return line;
}

std::array<TemplateTagUse, 9> FindTemplateGroups(const Text& templateText) {
    std::array<TemplateTagUse, 9> use;
    for (int32_t n = 0; n < 9; ++n) {
        const Text digit(1, char16_t(u'1' + n));
        use[size_t(n)].plain = templateText.find(u"[" + digit + u"]") != Text::npos;
        use[size_t(n)].utf8 = templateText.find(u"[" + digit + u"u]") != Text::npos;
        use[size_t(n)].ansi = templateText.find(u"[" + digit + u"a]") != Text::npos;
    }
    return use;
}

Text PercentEncodeKeyword(const Text& keyword, bool utf8) {
    return UrlEncodeCopy(keyword, utf8 ? kUrlFormUtf8 : kUrlFormAnsi);
}

namespace {

size_t CountOccurrences(const Text& text, const Text& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != Text::npos; at = text.find(what, at + what.size())) ++count;
    return count;
}

// The size of a synthesis whose used groups (numbered from 0) hold these keywords; see MeasureSynthesis.
CombinationSize EstimateSynthesis(const Text& templateText,
                                  const std::vector<std::pair<int32_t, const TextArray*>>& groups) {
    CombinationSize size;
    for (const auto& [n, keywords] : groups) size.rows = std::max<uint64_t>(size.rows, keywords->size());
    if (size.rows == 0) return size;
    // Each row: the template and CR LF, and in place of each tag a keyword of its group's average
    // length; a unit of a keyword becomes up to 9 units in the UTF-8 percent form ("%E4%B8%AD") and up
    // to 6 in the GBK one. The same in UTF-8: the plain keyword at its own average UTF-8 length, the
    // percent forms one byte a unit.
    CheckedCount units{size.rows}, utf8{size.rows};
    units.Mul(uint64_t(templateText.size()) + 2);
    utf8.Mul(uint64_t(Utf8Length(templateText)) + 2);
    for (const auto& [n, keywords] : groups) {
        if (keywords->empty()) continue;
        uint64_t letters = 0, utf8Letters = 0;
        for (const Text& k : *keywords) {
            letters += k.size();
            utf8Letters += Utf8Length(k);
        }
        const auto average = [count = uint64_t(keywords->size())](uint64_t total) { return (total + count - 1) / count; };
        const Text digit(1, char16_t(u'1' + n));
        const uint64_t plain = CountOccurrences(templateText, u"[" + digit + u"]");
        const uint64_t percentUnitsPerUnit = 9 * CountOccurrences(templateText, u"[" + digit + u"u]") +
                                             6 * CountOccurrences(templateText, u"[" + digit + u"a]");
        CheckedCount perRow{average(letters)}, perRow8{average(letters)}, plain8{average(utf8Letters)};
        perRow.Mul(plain + percentUnitsPerUnit);
        perRow8.Mul(percentUnitsPerUnit);
        plain8.Mul(plain);
        perRow8.Add(plain8);
        perRow.Mul(size.rows);
        perRow8.Mul(size.rows);
        units.Add(perRow);
        utf8.Add(perRow8);
    }
    CheckedCount bytes{units.value};
    bytes.Mul(2);
    size.bytes = bytes.value;
    size.utf8Bytes = utf8.value;
    size.overflow = units.overflow || bytes.overflow || utf8.overflow;
    return size;
}

}  // namespace

CombinationSize MeasureSynthesis(const Text& templateText,
                                 const std::function<SynthesisGroupInput(int32_t group)>& groupInput) {
    const std::array<TemplateTagUse, 9> use = FindTemplateGroups(templateText);
    std::vector<rg_VarnixWenBenZuQuChuLei> keywords(9);
    std::vector<std::pair<int32_t, const TextArray*>> groups;
    for (int32_t n = 0; n < 9; ++n) {
        if (!use[size_t(n)].Any()) continue;
        keywords[size_t(n)].SetItemsFromText(groupInput(n).keywords);
        groups.emplace_back(n, &keywords[size_t(n)].Items);
    }
    return EstimateSynthesis(templateText, groups);
}

Text SynthesizeTemplate(const Text& templateText, const std::function<SynthesisGroupInput(int32_t group)>& groupInput,
                        int32_t shortGroupMode, const ToolClock& clock) {
    const std::array<TemplateTagUse, 9> use = FindTemplateGroups(templateText);
    struct Group {
        int32_t number;
        int32_t recombineIndex;
        rg_VarnixWenBenZuQuChuLei keywords, patterns;
    };
    std::vector<Group> groups;
    int32_t rows = 0;
    for (int32_t n = 0; n < 9; ++n) {
        if (!use[size_t(n)].Any()) continue;
        const SynthesisGroupInput input = groupInput(n);
        Group g{n, input.recombineIndex, {}, {}};
        g.keywords.SetItemsFromText(input.keywords);
        g.keywords.StopMode = shortGroupMode == 1 ? 1 : 0;
        g.patterns.SetItemsFromText(input.recombineData);
        rows = std::max(rows, g.keywords.ItemCount());
        groups.push_back(std::move(g));
    }
    Text output;
    // Room for about the whole result at once, when that is a size a run may have at all; beyond it
    // the text grows as it is written (the window measures and refuses such a run beforehand).
    std::vector<std::pair<int32_t, const TextArray*>> measured;
    for (const Group& g : groups) measured.emplace_back(g.number, &g.keywords.Items);
    const CombinationSize size = EstimateSynthesis(templateText, measured);
    if (JudgeCombinationSize(size) != CombinationVerdict::Refuse) output.reserve(size_t(size.bytes / 2));
    for (int32_t row = 0; row < rows; ++row) {
        Text line = templateText;
        for (Group& g : groups) {
            const Text keyword = ExpandRecombination(g.keywords.TakeNextItem(), g.recombineIndex, g.patterns, clock);
            const Text digit(1, char16_t(u'1' + g.number));
            const TemplateTagUse& tags = use[size_t(g.number)];
            if (tags.plain) TextReplace(line, u"[" + digit + u"]", keyword);
            if (tags.utf8) TextReplace(line, u"[" + digit + u"u]", PercentEncodeKeyword(keyword, true));
            if (tags.ansi) TextReplace(line, u"[" + digit + u"a]", PercentEncodeKeyword(keyword, false));
        }
        if (row > 0) output += u"\r\n";
        output += line;
    }
    return output;
}
