/*
 * Goes through the paragraph units in order and appends each to the output with its old number
 * removed or replaced. NumberParagraphUnits owns the running count and formats a number before it
 * looks at the unit; NumberedUnit then finds the old number by regex, or picks a place for the new
 * one, and reports back when the number was not used. The count moves on only for units that were
 * not skipped, and it is written to the caller's counter so that a later call can go on from
 * there. The character tables serve both to recognise old numbers and to write new ones.
 */
#include "functions/ParagraphNumbering.h"

#include "base/core/RegexEngine.h"
#include "functions/Paragraphs.h"
#include "functions/ReplaceFunction.h"
#include "text/ArticleLimit.h"
#include "text/NumberText.h"
#include "text/TextHelpers.h"

namespace {

constexpr char16_t kNumeralChars[] = u"0123456789一二三四五六七八九十ⅠⅡⅢⅣⅤⅥⅦⅧⅨⅩⅪⅫ";
constexpr char16_t kNumberSymbolChars[] =
    u"⒈⒉⒊⒋⒌⒍⒎⒏⒐⒑⒒⒓⒔⒕⒖⒗⒘⒙⒚⒛㈠㈡㈢㈣㈤㈥㈦㈧㈨㈩①②③④⑤⑥⑦⑧⑨⑩⑴⑵⑶⑷⑸⑹⑺⑻⑼⑽⑾⑿⒀⒁⒂⒃⒄⒅⒆⒇";
constexpr char16_t kNumberPunctuationChars[] = u".、()（）【】[],，。．";
// From here on the order of the symbols matters: FormatParagraphNumber takes the symbol for n at
// index n - 1, and the cycle in its token table must equal the number of symbols.
constexpr char16_t kDottedNumberChars[] = u"⒈⒉⒊⒋⒌⒍⒎⒏⒐⒑⒒⒓⒔⒕⒖⒗⒘⒙⒚⒛";
constexpr char16_t kParenthesizedNumberChars[] = u"⑴⑵⑶⑷⑸⑹⑺⑻⑼⑽⑾⑿⒀⒁⒂⒃⒄⒅⒆⒇";
constexpr char16_t kParenthesizedIdeographChars[] = u"㈠㈡㈢㈣㈤㈥㈦㈧㈨㈩";
constexpr char16_t kCircledNumberChars[] = u"①②③④⑤⑥⑦⑧⑨⑩";
constexpr char16_t kRomanNumeralChars[] = u"ⅠⅡⅢⅣⅤⅥⅦⅧⅨⅩⅪⅫ";

// A number at the head of a unit, of a line, or right after a tag: bracketed numerals with an
// optional full stop, or numerals with at least one full stop; blanks around it belong to it.
Text NumberingPattern() {
    // The tables are pasted into a character class, so they must not hold a character that is
    // special there, such as "]" or "-".
    const Text numerals = Text(u"[\\d一二三四五六七八九十百千万零") + kRomanNumeralChars + kNumberSymbolChars + u"]+";
    // The double negative also holds at the very start of the text, where no character stands
    // before; a plain lookbehind for CR, LF or ">" would miss a number there.
    const Text head = u"(?<![^\\r\\n>])[\u3000\\s]*";
    // Without brackets a full stop is required, so "3 apples" keeps its 3 while "3. apples" and
    // "(3) apples" lose theirs.
    return head + u"[\\(（【\\[]+" + numerals + u"[)）】\\]]+[\u3000\\s]*[\\.、．]*[\u3000\\s]*|" + head + numerals +
           u"[\u3000\\s]*[\\.、．]+[\u3000\\s]*";
}

// The closing tags of a "|"-separated list of tag names, as a keyword list: "h2|h3" -> "</h2>|</h3>".
Text ClosingTagList(const Text& names) {
    // Empty names give an empty list, which NumberParagraphUnits takes as "no such check".
    Text list;
    for (const Text& name : TextSplit(names, u"|", true, true)) {
        if (!list.empty()) list += u'|';
        list += u"</" + name + u">";
    }
    return list;
}

bool IsRegexBlank(char16_t c) {
    // What "[\s　]" matches: ASCII white space and the ideographic space.
    return c == u' ' || (c >= 9 && c <= 13) || c == 0x3000;
}

// The result points into the argument: NumberedUnit subtracts the two data pointers to learn how
// many blanks stood in front. A text of blanks alone gives an empty view at its end.
TextView TrimmedView(TextView text) {
    size_t a = 0, b = text.size();
    while (a < b && IsTrimUnit(text[a])) ++a;
    while (b > a && IsTrimUnit(text[b - 1])) --b;
    return text.substr(a, b - a);
}

// Works on a copy of source and tries three places in turn: an old number, the first visible text
// between tags, then the unit as a whole. skipNumber comes back true only when renumbering meets a
// unit without visible text, so that the caller can give the same number to the next unit.
Text NumberedUnit(const Text& source, const NumberingOptions& o, const Text& number, const Text& indent,
                  RegexEngine& numberRegex, bool& skipNumber) {
    Text unit = source;
    skipNumber = false;
    // The first number found that really is one: numerals or a numbered symbol with punctuation,
    // or a numbered symbol alone.
    TextArray matches;
    numberRegex.FindAllGroups(unit, matches);
    for (const Text& m : matches) {
        const bool symbol = ContainsAnyChar(m, kNumberSymbolChars);
        if (!((ContainsAnyChar(m, kNumeralChars) || symbol) && ContainsAnyChar(m, kNumberPunctuationChars)) && !symbol)
            continue;
        Text rest;  // the blanks that stood before and after the number
        if (!o.deleteBlanks) {
            // With m = " 1. " the core "1." starts at 1, so rest is the blank before plus the
            // blank after. Both end up in front of the new number: " 1. Tea" renumbered with "2."
            // becomes "  2.Tea".
            const TextView core = TrimmedView(m);
            const size_t at = size_t(core.data() - m.data());
            rest = m.substr(0, at) + m.substr(at + core.size());
        }
        TextReplace(unit, m, o.renumber ? rest + indent + number : rest, 0, 1);
        return unit;
    }
    // No number: the first text between tags that shows something, or the unit itself.
    TextArray texts;
    ExtractAllTextsBetween(texts, unit, u">", u"<", nullptr, false, true);
    const Text* first = nullptr;
    for (const Text& t : texts) {
        for (char16_t c : t)
            if (!IsRegexBlank(c)) {
                first = &t;
                break;
            }
        if (first) break;
    }
    if (first) {
        const Text t = *first;
        // An image just before the text gets a line of its own.
        const int32_t at = TextFind(unit, t, 0, true);
        const int32_t lt = at > 0 ? TextFindLast(TextView(unit).substr(0, size_t(at)), u"<") : -1;
        if (lt >= 0) {
            // The piece runs from after the "<" up to the text and so includes the ">": in "<img
            // src=1>Tea" it is "img src=1>", and the break lands between the tag and "Tea".
            const Text tag = unit.substr(size_t(lt) + 1, size_t(at - lt - 1));
            if (TextStartsWith(tag, u"img", true)) TextReplace(unit, tag, tag + u"<br />");
        }
        if (!o.renumber) {
            if (o.deleteBlanks) TextReplace(unit, t, Text(TrimmedView(t)), 0, 1, true);
            return unit;
        }
        Text numbered = t;
        size_t p = 0;
        while (p < numbered.size() && IsRegexBlank(numbered[p])) ++p;
        // The number goes in after the leading blanks, " Tea" becoming " 1.Tea". The indent is
        // added only after the trim, which therefore cannot remove it.
        numbered.insert(p, number);
        if (o.deleteBlanks) TrimWhitespace(numbered);
        TextReplace(unit, t, indent + numbered, 0, 1, true);
        return unit;
    }
    if (o.deleteBlanks) TrimWhitespace(unit);
    if (o.renumber) {
        // A unit such as "<p><img></p>" shows no text, so it stays unnumbered and uses up no
        // number.
        if (!HasVisibleText(unit)) {
            skipNumber = true;
            return unit;
        }
        unit = indent + number + unit;
    }
    return unit;
}

}  // namespace

// Calls the two-argument overload, not itself, and only with values of at least 1.
Text FormatChineseNumber(int64_t value) {
    return value <= 0 ? Text(u"零") : FormatChineseNumber(value, false);
}

Text FormatParagraphNumber(const Text& numberFormat, int32_t n) {
    struct Token {
        const char16_t* text;
        const char16_t* symbols;
        int32_t cycle;
    };
    // The value is chosen by index below, so the two tokens without symbols must stay first. The
    // brackets belong to each token, which keeps [数字] from being found inside [中文数字].
    static constexpr Token kTokens[] = {
        {u"[数字]", nullptr, 0},
        {u"[中文数字]", nullptr, 0},
        {u"[点号数字]", kDottedNumberChars, 20},
        {u"[括号数字]", kParenthesizedNumberChars, 20},
        {u"[括号中文数字]", kParenthesizedIdeographChars, 10},
        {u"[圆圈数字]", kCircledNumberChars, 10},
        {u"[罗马数字]", kRomanNumeralChars, 12},
    };
    for (size_t t = 0; t < std::size(kTokens); ++t) {
        const Token& token = kTokens[t];
        const int32_t at = TextFind(numberFormat, token.text);
        if (at < 0) continue;
        Text value;
        // The double remainder keeps the index in range for any n below the wrap as well: with a
        // cycle of 20, 21 gives index 0 and 0 gives index 19.
        if (t == 0)
            value = IntToText(n);
        else if (t == 1)
            value = FormatChineseNumber(n);
        else
            value = Text(1, token.symbols[((n - 1) % token.cycle + token.cycle) % token.cycle]);
        Text out = numberFormat;
        out.replace(size_t(at), TextView(token.text).size(), value);
        return out;
    }
    return numberFormat;
}

// As a tag the entity ends in ">", which lets the number pattern match right behind it: "&nbsp;1.
// Tea" is searched as "<nbsp>1. Tea".
void HideNonBreakingSpaces(Text& text) {
    ReplaceTextFast(text, u"&nbsp;", u"<nbsp>", true, 0);
}

// Must run after the numbering, or the made-up tag would stay in the article. The entity comes
// back in lower case, however it was written.
void RestoreNonBreakingSpaces(Text& text) {
    ReplaceTextFast(text, u"<nbsp>", u"&nbsp;", true, 0);
}

void NumberParagraphUnits(Text& content, const TextList& units, const NumberingOptions& o) {
    static const Text pattern = NumberingPattern();
    RegexEngine numberRegex(pattern, RegexEngine::kNoFlag);
    int32_t n = (o.counter && o.counter->value > 0) ? o.counter->value : 1;
    const Text indent = o.addIndent ? u"\u3000\u3000" : u"";
    // Both lists stay empty when numbers are only deleted, so the tag names have no effect then.
    const Text ignoreList = o.renumber ? ClosingTagList(o.ignoreTags) : Text();
    const Text resetList = o.renumber ? ClosingTagList(o.resetTags) : Text();
    for (size_t i = 0; i < units.size(); ++i) {
        const bool last = i + 1 == units.size();
        const Text& unit = units[i];
        // Formed before the reset check, so a unit with a reset tag still carries the number of
        // the old count.
        const Text number = o.renumber ? FormatParagraphNumber(o.numberFormat, n) : Text();
        if (!resetList.empty() && MatchKeywordList(unit, resetList)) {
            n = 1;
            if (o.counter) o.counter->value = 1;
        }
        // An ignored unit is copied whole, an old number included. For the others NumberedUnit
        // sets skipNumber anew.
        bool skipNumber = !ignoreList.empty() && MatchKeywordList(unit, ignoreList);
        content += skipNumber ? unit : NumberedUnit(unit, o, number, indent, numberRegex, skipNumber);
        if (!last) content += u"\r\n";
        CheckGrownLength(content.size());
        if (skipNumber) continue;
        ++n;
        if (o.counter) o.counter->value = n;
    }
}
