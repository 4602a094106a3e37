// The template synthesis and the recombination patterns of the keyword tools (declared in
// KeywordTools.h), apart from the line filter and the combination: these need the percent forms,
// the random texts and the script conversion, which a program using only the others need not link.
#include <bit>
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

// What keywords take in the output: code units as they are, their UTF-8 bytes, and the units of
// their percent forms (from the UTF-8 bytes, and from the GBK bytes: two for a character beyond
// ASCII, at most, and "?" for one beyond the BMP). An escaped byte is "%XX".
struct KeywordLengths {
    uint64_t units = 0, utf8 = 0, utf8Percent = 0, ansiPercent = 0;

    void Add(TextView keyword) {
        units += keyword.size();
        for (size_t i = 0; i < keyword.size(); ++i) {
            const char16_t c = keyword[i];
            if (c < 0x80) {
                const bool escaped = c == u' ' || c == u'%' || c == u'+' || c == u'\r' || c == u'\n' || c == u'&' ||
                                     c == u'=' || c == u'?';
                utf8 += 1;
                utf8Percent += escaped ? 3 : 1;
                ansiPercent += escaped ? 3 : 1;
            } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < keyword.size() && keyword[i + 1] >= 0xDC00 &&
                       keyword[i + 1] <= 0xDFFF) {
                utf8 += 4;
                utf8Percent += 12;
                ansiPercent += 3;
                ++i;
            } else {
                const uint64_t bytes = c < 0x800 ? 2 : 3;  // a lone surrogate half is written as U+FFFD
                utf8 += bytes;
                utf8Percent += 3 * bytes;
                ansiPercent += 6;
            }
        }
    }
};

// The memory of a keyword held as a Text in a list: beyond the few units a Text holds in place, its
// storage from the heap, rounded as the allocator rounds, with its header. The list's own room
// (sizeof(Text) an item, doubled as it grew) is counted apart.
uint64_t KeywordStorageBytes(const Text& keyword) {
    static const size_t inPlace = Text().capacity();
    if (keyword.size() <= inPlace) return 0;
    return std::max<uint64_t>(32, (2 * (keyword.size() + 1) + 8 + 15) / 16 * 16);
}

// The size of a synthesis whose used groups (numbered from 0) hold these keywords; see MeasureSynthesis.
CombinationSize EstimateSynthesis(const Text& templateText,
                                  const std::vector<std::pair<int32_t, const TextArray*>>& groups) {
    CombinationSize size;
    for (const auto& [n, keywords] : groups) size.rows = std::max<uint64_t>(size.rows, keywords->size());
    if (size.rows == 0) return size;
    // Each row: the template without its tags and a CR LF, and in place of each tag the keyword the
    // row takes. The group's keywords in turn: a short group starts again from its first.
    CheckedCount units, utf8, keywordBytes, keywordTextBytes;
    uint64_t frameUnits = templateText.size() + 2, frameUtf8 = Utf8Length(templateText) + 2;
    for (const auto& [n, keywords] : groups) {
        KeywordLengths all, first;  // a group without keywords gives empty text
        const size_t rest = keywords->empty() ? 0 : size_t(size.rows % keywords->size());
        for (size_t i = 0; i < keywords->size(); ++i) {
            const Text& k = (*keywords)[i];
            all.Add(k);
            if (i < rest) first.Add(k);
            keywordBytes.Add(KeywordStorageBytes(k));
        }
        keywordBytes.Add(sizeof(Text) * std::bit_ceil(keywords->size()));
        keywordTextBytes.Add(2 * (all.units + 2 * keywords->size()));
        const Text digit(1, char16_t(u'1' + n));
        const uint64_t plain = CountOccurrences(templateText, u"[" + digit + u"]");
        const uint64_t utf8Tags = CountOccurrences(templateText, u"[" + digit + u"u]");
        const uint64_t ansiTags = CountOccurrences(templateText, u"[" + digit + u"a]");
        const uint64_t tagUnits = 3 * plain + 4 * (utf8Tags + ansiTags);  // the tags are ASCII
        frameUnits -= tagUnits;
        frameUtf8 -= tagUnits;
        // Per tag: how often the template holds it, and what it takes in units and in UTF-8.
        using L = KeywordLengths;
        const struct {
            uint64_t count;
            uint64_t L::*units;
            uint64_t L::*utf8;
        } tags[] = {{plain, &L::units, &L::utf8},
                    {utf8Tags, &L::utf8Percent, &L::utf8Percent},
                    {ansiTags, &L::ansiPercent, &L::ansiPercent}};
        // What the rows take of one measure: every keyword as often as the group goes round, then the
        // first ones once more.
        const uint64_t rounds = keywords->empty() ? 0 : size.rows / keywords->size();
        const auto taken = [&all, &first, rounds](uint64_t L::*field, uint64_t count) {
            CheckedCount total{all.*field};
            total.Mul(rounds);
            total.Add(first.*field);
            total.Mul(count);
            return total;
        };
        for (const auto& tag : tags) {
            units.Add(taken(tag.units, tag.count));
            utf8.Add(taken(tag.utf8, tag.count));
        }
    }
    // No line break after the last row.
    CheckedCount frame{frameUnits}, frame8{frameUtf8};
    frame.Mul(size.rows);
    frame8.Mul(size.rows);
    units.Add(frame);
    utf8.Add(frame8);
    units.value -= 2;
    utf8.value -= 2;
    CheckedCount bytes{units.value};
    bytes.Mul(2);
    size.bytes = bytes.value;
    size.utf8Bytes = utf8.value;
    size.keywordBytes = keywordBytes.value;
    size.keywordTextBytes = keywordTextBytes.value;
    size.overflow = units.overflow || bytes.overflow || utf8.overflow || keywordBytes.overflow || keywordTextBytes.overflow;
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
