// The date and time editor of a combo box's edit part, as a pure step: (text, selection, typed digits,
// key) → (text, selection, typed digits). Texts look like "2024/03/15 08:30:45", "2024-03-15 08:30:45"
// or "08:30:45"; a click selects the number under the caret, left and right move between numbers, up
// and down step the number within its range (wrapping), digits type it.
#pragma once

#include <cstdint>

#include "base/core/Text.h"

struct DateTimeEditState {
    Text text;
    int32_t selectionStart = 0;
    int32_t selectionEnd = 0;
    int32_t typedDigits = 0;
};

// Virtual-key codes the editor reacts to; -1 selects the number under the caret.
constexpr int32_t kDateTimeSelectNumber = -1;

// One step. currentYear is the top of the year range (the local clock's year). Returns 0 for -1 and 1
// for every other key (the key is consumed). A text that is not a date and time text of the known
// layouts changes nothing for the keys that would rewrite it.
int32_t DateTimeKeyStep(DateTimeEditState& state, int32_t key, int32_t currentYear);

// Whether the text has one of the layouts the editor knows: "yyyy/mm/dd hh:mm:ss" (or "-"), a date
// alone, or "hh:mm:ss" (digits of any count between the separators).
bool IsDateTimeText(TextView text);

// The local clock's year.
int32_t CurrentLocalYear();
