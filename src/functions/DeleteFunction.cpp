// The delete function (type 7): web addresses, links, e-mail addresses, phone numbers, character
// classes, given characters, given texts and the text between two markers.
#include "base/core/RegexEngine.h"
#include "engine/RunEngine.h"
#include "functions/FunctionFrame.h"
#include "functions/ReplaceFunction.h"
#include "text/ScriptRegex.h"
#include "text/TextHelpers.h"

namespace {

// What of a given text 指定内容类型 deletes.
enum : int32_t { kTextItself = 0, kWithBefore = 1, kWithAfter = 2, kBefore = 3, kAfter = 4 };
// What 之间模式 does with the text between the markers.
enum : int32_t { kReplaceBetween = 0, kReplaceWithMarkers = 1, kExtractBetween = 2, kExtractWithMarkers = 3 };

constexpr char16_t kWebAddress1[] = uR"((?<!["'=/])(http|https)://[^\s\u4e00-\u9fa5\|\(\)'''<>]*)";
constexpr char16_t kWebAddress2[] = uR"((?<!["'=/])www\.[^\s\u4e00-\u9fa5\|\(\)'''<>]*)";
// Matches the opening and closing tags only, so the text of the link stays in the article.
constexpr char16_t kLinkTags[] = u"<a[^<>]+?>|</a>";
constexpr char16_t kEmailAddress[] = uR"(\w+([-+.]\w+)*@\w+([-.]\w+)*\.\w+([-.]\w+)*)";
constexpr char16_t kPhoneNumber[] = uR"(\d{3}-\d{8}|\d{4}-\d{7}|(\+86|)1\d{10}|00-\d{2,3}-\d{3,5}-\d{6,11})";
constexpr char16_t kCommonPunctuation[] = u"?？!！;；,，。";
// Holds "]", "\", "^" and "-", which have a meaning inside brackets; both lists therefore go
// through EscapeRegexSpecialChars before they join the character class.
constexpr char16_t kCommonSymbols[] = u"~@#￥%…&$|*^_+<>`-=—（）()｛｝{}[]:：\"“”《》'\\/、【】";

}  // namespace

// Escapes the character settings in place, so it must run once on freshly loaded settings: a
// second run would escape the escapes. ApplyDeleteFunction puts the results between brackets
// without further treatment.
void RunEngine::PrepareDeleteFunction(rg_ShanChuGongNeng& s) {
    if (s.删非数母汉) s.其它保留字符 = EscapeRegexSpecialChars(s.其它保留字符, 0);
    if (s.删指定单字) {
        ExpandLineBreakPairs(s.指定单字);
        s.指定单字 = EscapeRegexSpecialChars(s.指定单字, 0);
    }
    s.ContentList.clear();
    // The list is filled only for the cases that read it. Deleting line by line around a text
    // builds a regular expression from 指定内容 instead.
    if (s.删指定内容 && !(s.逐行删除 && s.指定内容类型 != kTextItself))
        s.ContentList = SplitListSetting(s.指定内容, u"|", true);
}

// The steps run in a fixed order, each on what the one before left, and a step that fails is
// reported without stopping the later ones.
void RunEngine::ApplyDeleteFunction(rg_ShanChuGongNeng& s, Text& content, Text&) {
    // Deletes (or replaces) every match of a pattern; a pattern that cannot run leaves the content
    // as it is and is reported.
    auto replaceAll = [&](TextView pattern, int32_t flags = RegexEngine::kNoFlag, TextView replacement = {}) {
        RegexEngine regex;
        if (!regex.Compile(pattern, flags)) {
            ReportFunctionError(kDeleteType, regex.Error());
            return;
        }
        Text result = regex.Replace(content, replacement);
        // A pattern that compiled can still fail while it runs, so the result is kept apart and
        // replaces the content only once no error is set.
        if (!regex.Error().empty()) {
            ReportFunctionError(kDeleteType, regex.Error());
            return;
        }
        content = std::move(result);
    };

    // Addresses, e-mails and phone numbers go before the character classes: once digits or
    // punctuation were removed, these patterns would no longer recognise them.
    if (s.删文本网址) {
        replaceAll(kWebAddress1);
        replaceAll(kWebAddress2);
    }
    if (s.删超链接) replaceAll(kLinkTags);
    if (s.删邮箱) replaceAll(kEmailAddress);
    if (s.删电话号码) replaceAll(kPhoneNumber);

    Text characterClass;
    if (s.删数字) characterClass += u"\\d";
    if (s.删字母) characterClass += u"a-zA-Z";
    if (s.删汉字) characterClass += u"\\u4e00-\\u9fa5";
    if (s.删常见标点) characterClass += EscapeRegexSpecialChars(kCommonPunctuation, 0);
    if (s.删常见符号) characterClass += EscapeRegexSpecialChars(kCommonSymbols, 0);
    Text classPattern = characterClass.empty() ? Text() : u"[" + characterClass + u"]+";
    // Exactly that many digits form one match, with no check for further digits around it: with 4,
    // "123456789" loses "1234" and "5678" and keeps "9".
    if (s.删连续数字) {
        const Text run = u"\\d{" + IntToText(s.连续数字) + u"}";
        classPattern = classPattern.empty() ? run : run + u"|" + classPattern;
    }
    if (!classPattern.empty()) replaceAll(classPattern);

    // CR and LF are among the kept characters, so the lines stay apart.
    if (s.删非数母汉) replaceAll(u"[^\\da-zA-Z\\u4e00-\\u9fa5\r\n" + s.其它保留字符 + u"]+");

    if (s.删指定单字) {
        if (s.指定单字.empty())
            ReportFunctionError(kDeleteType, u"没有填写要删除的单字，文本未改动");
        else
            replaceAll(u"[" + s.指定单字 + u"]+");
    }

    if (s.删指定内容) {
        const int32_t type = s.指定内容类型;
        if (type == kTextItself) {
            ReplaceTextFastEach(content, s.ContentList, Text(), true, -1);
        } else if (type >= kWithBefore && type <= kAfter && s.逐行删除) {
            // An empty alternative would match at every place and take whole lines with it: only the
            // items that hold text take part.
            Text alternation;
            for (const Text& item : TextSplit(s.指定内容, u"|", false, true)) {
                if (!alternation.empty()) alternation += u"|";
                alternation += EscapeRegexSpecialChars(item, 0);
            }
            if (alternation.empty()) {
                ReportFunctionError(kDeleteType, u"没有填写要删除的内容，文本未改动");
            } else {
                Text pattern = u"(" + alternation + u")";
                // Neither side can cross a line break. The part before is greedy and reaches the
                // last occurrence in the line, the part after starts at the first: for "b" in
                // "xbybz", kWithBefore leaves "z" and kWithAfter leaves "x".
                if (type == kWithAfter || type == kAfter)
                    pattern += u"[^\\r\\n]*";
                else
                    pattern = u"[^\\r\\n]*" + pattern;
                // $1 puts back the text as the article writes it, which matters because the match
                // ignores case.
                const bool keepFound = type == kBefore || type == kAfter;
                replaceAll(pattern, RegexEngine::kIgnoreCase, keepFound ? u"$1" : u"");
            }
        } else if (type >= kWithBefore && type <= kAfter) {
            // Here the whole content is one unit, and each item cuts at its first occurrence in
            // what the earlier items left. For "b" in "xbybz", kWithBefore leaves "ybz",
            // kWithAfter "x", kBefore "bybz" and kAfter "xb".
            for (const Text& item : s.ContentList) {
                const size_t at = content.find(item);
                if (at == Text::npos) continue;
                switch (type) {
                    case kWithBefore: content.erase(0, at + item.size()); break;
                    case kWithAfter: content.resize(at); break;
                    case kBefore: content.erase(0, at); break;
                    default: content.resize(at + item.size()); break;
                }
            }
        }
    }

    if (s.删之间内容 && !s.左边内容.empty() && !s.右边内容.empty()) {
        const int32_t mode = s.之间模式;
        const bool withMarkers = mode == kReplaceWithMarkers || mode == kExtractWithMarkers;
        TextArray found;
        IntArray lefts;
        ExtractAllTextsBetween(found, content, s.左边内容, s.右边内容, nullptr, s.先找右边 != 0, false, 0, 0, &lefts,
                               true, withMarkers);
        // Extraction replaces the content even when nothing was found, while the replacing modes
        // then leave it alone.
        if (mode == kExtractBetween || mode == kExtractWithMarkers) {
            content = JoinTextArray(found, u"\r\n", true);
        } else if ((mode == kReplaceBetween || mode == kReplaceWithMarkers) && !found.empty()) {
            Text out;
            out.reserve(content.size());
            size_t end = 0;
            for (size_t i = 0; i < found.size() && i < lefts.size(); ++i) {
                // lefts holds where each left marker begins. In "a[b]c" with "[" and "]" it is 1:
                // without markers the piece starts at 2 and "X" gives "a[X]c"; with markers it
                // starts at 1 and gives "aXc".
                const size_t start = size_t(lefts[i]) + (withMarkers ? 0 : s.左边内容.size());
                if (start < end || start > content.size()) continue;  // not expected from the search
                out.append(content, end, start - end);
                out += s.替换内容;
                end = std::min(content.size(), start + found[i].size());
            }
            out.append(content, end, Text::npos);
            content = std::move(out);
        }
    }
}
