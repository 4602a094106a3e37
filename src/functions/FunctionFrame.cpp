/*
 * Turns settings texts into values that function code can work with: counts, separators, lists and
 * texts holding a title placeholder. The helpers keep no state, and those taking a non-const Text
 * rewrite it in place. A count text "替换10次", for example, becomes "10" and yields 10.
 */
#include "functions/FunctionFrame.h"

#include "text/ListSource.h"
#include "text/TextHelpers.h"

const char16_t kTitlePlaceholder[] = u"[标题]";

bool IsNoSeparator(TextView separator) {
    return separator.empty() || separator == u"没有";
}

void ExpandLineBreakPairs(Text& text) {
    if (text.find(u"\\n") != Text::npos) TextReplace(text, u"\\n", u"\r\n");
}

Text ExpandedLineBreakPairs(TextView text) {
    Text copy(text);
    ExpandLineBreakPairs(copy);
    return copy;
}

int32_t CountSettingValue(TextView count) {
    const int32_t n = TextToInt(count);
    return n < 1 ? -1 : n;
}

int32_t NormalizeCountSetting(Text& count) {
    KeepNumericCharsInPlace(count);
    if (TextToInt(count) < 1) count = u"-1";
    return CountSettingValue(count);
}

bool IsListFileSetting(const Text& setting) {
    return IsListFilePath(setting);
}

Text ListSettingText(const Text& setting) {
    return ReadListSource(setting);
}

TextArray SplitListSetting(TextView list, TextView separator, bool trimmed) {
    if (list.empty()) return {};
    return TextSplit(list, separator, trimmed, trimmed);
}

TextArray SplitWordListSetting(TextView list, TextView separator) {
    // The mark takes three units, hence substr(3). With "|" as separator, "$1$a| b" gives "a" and
    // " b", while "a| b" gives "a" and "b".
    if (list.starts_with(u"$1$")) return TextSplit(list.substr(3), separator, false, false);
    return SplitListSetting(list, separator, true);
}

void ReplaceTitlePlaceholder(Text& text, const Text& title) {
    if (text.find(kTitlePlaceholder) != Text::npos) TextReplace(text, kTitlePlaceholder, title);
}
