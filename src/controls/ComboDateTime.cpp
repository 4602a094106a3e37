/*
 * Edits a date and time text in place, one key per call. A step checks the characters, finds the
 * number around the selection start by looking for separators on both sides, and picks that
 * number's range from its offset in the text. Numbers are written back zero-padded, which keeps
 * the later ones at the offsets the ranges are tied to. The count of typed digits lives in the
 * state, so successive keys must be given the same state.
 */
#include "controls/ComboDateTime.h"

#include <algorithm>
#include <ctime>

#include "text/NumberText.h"

namespace {

struct NumberRange {
    int32_t minimum = 0, maximum = 0, width = 2;
};

// The first of the separator kinds, in this order, at or after c; the text's length when none.
int32_t NumberEnd(TextView text, int32_t c) {
    // The kinds are tried in the order they occur in a full text, so the first kind found is also
    // the nearest separator: from 9 in "2024/03/15 08:30:45" no "/" is left and the space at 10
    // ends the day.
    for (char16_t sep : {u'/', u'-', u' ', u':'}) {
        const size_t at = text.find(sep, size_t(c));
        if (at != TextView::npos) return int32_t(at);
    }
    return int32_t(text.size());
}

// The last of the separator kinds, in this order, at or before last; -1 when none.
int32_t NumberStartBefore(TextView text, int32_t last) {
    // Without this check -1 would turn into the largest size_t and the search would cover the
    // whole text.
    if (last < 0) return -1;
    for (char16_t sep : {u':', u' ', u'-', u'/'}) {
        const size_t at = text.rfind(sep, size_t(last));
        if (at != TextView::npos) return int32_t(at);
    }
    return -1;
}

NumberRange RangeAt(TextView text, int32_t p, int32_t currentYear) {
    const bool timeOnly = text.find(u'/') == TextView::npos && text.find(u'-') == TextView::npos &&
                          text.find(u':') != TextView::npos;
    // Offset 0 is the hour here but the year in a text with a date, so the two layouts need
    // separate tables.
    if (timeOnly) {
        if (p == 0) return {0, 23, 2};
        if (p == 3 || p == 6) return {0, 59, 2};
        return {0, 0, 2};
    }
    switch (p) {
        case 0: return {1990, currentYear, 4};
        case 5: return {1, 12, 2};
        case 8: return {1, 31, 2};
        case 11: return {0, 23, 2};
        case 14:
        case 17: return {0, 59, 2};
        default: return {0, 0, 2};
    }
}

}  // namespace

bool IsDateTimeText(TextView text) {
    // A leading digit guarantees that a number starts at offset 0. Beyond that only the characters
    // are checked, not their order or ranges.
    if (text.empty() || text[0] < u'0' || text[0] > u'9') return false;
    return std::all_of(text.begin(), text.end(), [](char16_t ch) {
        return (ch >= u'0' && ch <= u'9') || ch == u'/' || ch == u'-' || ch == u' ' || ch == u':';
    });
}

int32_t CurrentLocalYear() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_year + 1900;
}

int32_t DateTimeKeyStep(DateTimeEditState& state, int32_t key, int32_t currentYear) {
    const int32_t result = key == kDateTimeSelectNumber ? 0 : 1;
    Text& text = state.text;
    if (!IsDateTimeText(text)) return result;
    const int32_t length = int32_t(text.size());
    int32_t c = std::clamp(state.selectionStart, 0, length);
    // Runs at most twice: an arrow to the side moves c and sets key to -2, which selects and
    // returns on the second pass.
    for (;;) {
        const int32_t e = NumberEnd(text, c);
        const int32_t b = NumberStartBefore(text, e - 1);
        if (key == kDateTimeSelectNumber || key == -2) {
            state.selectionStart = b + 1;
            state.selectionEnd = e;
            state.typedDigits = 0;
            return result;
        }
        if (key == 37) {  // left: the number before
            if (b == -1) return result;
            // c lands on the separator itself, so the next search ends the previous number right
            // there.
            c = b;
            key = -2;
            continue;
        }
        if (key == 39) {  // right: the number after
            if (e == length) return result;
            c = e + 1;
            key = -2;
            continue;
        }
        const NumberRange range = RangeAt(text, b + 1, currentYear);
        const int32_t value = TextToInt(TextView(text).substr(size_t(b + 1), size_t(e - b - 1)));
        if (key == 38 || key == 40) {
            int32_t v = value + (key == 38 ? 1 : -1);
            // Only the side being stepped towards is checked: month 12 goes up to 1, while year
            // 1980 goes up to 1981 but down to currentYear.
            if (key == 38 && v > range.maximum) v = range.minimum;
            if (key == 40 && v < range.minimum) v = range.maximum;
            text.replace(size_t(b + 1), size_t(e - b - 1), FormatIntZeroPadded(v, range.width));
            state.selectionStart = b + 1;
            state.selectionEnd = b + 1 + range.width;
            state.typedDigits = 0;
            return result;
        }
        if (key >= 48 && key <= 57) {
            const int32_t d = key - 48;
            const bool year = b + 1 == 0 && range.width == 4;
            int32_t v = state.typedDigits == 0 ? d : value * 10 + d;
            int32_t width = range.width;
            // A digit that would leave the range starts the number afresh: in the month, 1 gives
            // "01", then 5 would make 15 and gives "05". The year is exempt because its first
            // digits are always below 1990: 2, 0, 2, 4 pass through "0002", "0020" and "0202".
            if (!(range.minimum <= v && v <= range.maximum) && !year) {
                state.typedDigits = 0;
                v = d;
                width = 2;
            }
            // Digits replace the selection, not the number found above, so the number has to be
            // selected first; min and max accept a selection made backwards.
            const int32_t start = std::clamp(std::min(state.selectionStart, state.selectionEnd), 0, length);
            const int32_t end = std::clamp(std::max(state.selectionStart, state.selectionEnd), 0, length);
            text.replace(size_t(start), size_t(end - start), FormatIntZeroPadded(v, width));
            state.selectionStart = start;
            state.selectionEnd = start + width;
            state.typedDigits += 1;
            // A full number makes the next digit start over instead of extending it.
            if (state.typedDigits >= width) state.typedDigits = 0;
            return result;
        }
        return result;
    }
}
