// What the function types share: the conventions of their settings texts, and how an apply that
// could not do its work tells the run.
//
// A function type plugs into the run engine through its row of BuiltFunctionTypes()
// (FunctionTable.cpp): a prepare member of RunEngine, run once per run on the run's copy of the
// settings, and an apply member, run per article on the content and the title (see RunEngine.h,
// PrepareHook and ApplyHook). The helpers below are what those members use to read their settings.
#pragma once

#include <cstdint>

#include "base/core/Containers.h"
#include "base/core/Text.h"

// The separator setting that means "no separator": empty, or the choice "没有".
bool IsNoSeparator(TextView separator);

// In a setting edited on one line, the two characters backslash and "n" stand for CR LF.
void ExpandLineBreakPairs(Text& text);
Text ExpandedLineBreakPairs(TextView text);

// A count setting ("全部", "替换10次", "5", "-3"): only its characters 0-9 "," "-" "." are kept, and
// when its leading integer is below 1 it becomes "-1" (all). Returns the count (-1 = all).
int32_t NormalizeCountSetting(Text& count);
// The count that a normalised count setting stands for: its leading integer, -1 (all) when below 1.
int32_t CountSettingValue(TextView count);

// A list setting whose text is the absolute path of an existing regular file stands for that file's
// text (read with encoding detection); any other text stands for itself.
bool IsListFileSetting(const Text& setting);
Text ListSettingText(const Text& setting);

// Splits a list at a separator text (CR LF: one item a line). trimmed: pieces lose code units 0-32
// and U+3000 at both ends and empty pieces are dropped; otherwise pieces stay as written, empty
// ones included.
TextArray SplitListSetting(TextView list, TextView separator, bool trimmed);
// A word list: when it starts with "$1$" its items (after that mark) stay as written, empty ones
// included; otherwise items are trimmed and empty ones dropped.
TextArray SplitWordListSetting(TextView list, TextView separator);

// A choice setting holds one of its options 0 to last, or none (-1: nothing chosen on the page, or a
// stored value outside the options). None does nothing: the step it decides is left out.
constexpr bool IsChosen(int32_t choice, int32_t last) {
    return choice >= 0 && choice <= last;
}

// "[标题]" inside a settings text stands for the article's title.
extern const char16_t kTitlePlaceholder[];
void ReplaceTitlePlaceholder(Text& text, const Text& title);
