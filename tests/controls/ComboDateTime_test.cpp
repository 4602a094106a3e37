/*
 * Tests of how single keys edit a date and time text, stepping, typing into or moving between its
 * parts. RunSteps feeds a list of keys to DateTimeKeyStep on one shared state, so a step starts
 * from the text, selection and digit count that the previous one left, and the order of a list
 * matters. Texts that don't have the expected form must come through unchanged. The current year
 * is fixed, so results don't depend on the clock.
 */
#include "controls/ComboDateTime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int32_t kYear = 2026;

struct Step {
    int32_t key;
    std::string text;       // after the key
    std::string selected;   // the selected part after the key
    int32_t typedDigits;
};

void RunSteps(const std::u16string& start, int32_t caret, const std::vector<Step>& steps, const std::string& what) {
    DateTimeEditState state;
    state.text = start;
    // The caret is an empty selection, so a key that selects no part leaves "" as the selected
    // text.
    state.selectionStart = state.selectionEnd = caret;
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        DateTimeKeyStep(state, s.key, kYear);
        EXPECT_EQ(ToUtf8(state.text), s.text) << what << " step " << i;
        EXPECT_EQ(ToUtf8(TextMid(state.text, state.selectionStart, state.selectionEnd - state.selectionStart)),
                  s.selected)
            << what << " step " << i;
        EXPECT_EQ(state.typedDigits, s.typedDigits) << what << " step " << i;
    }
}

TEST(ComboDateTime, KeyTable) {
    const std::u16string t = u"2024/03/15 08:30:45";
    // Key -1 selects the part at the caret without changing it; 38 raises that part and 40 lowers
    // it.
    RunSteps(t, 6, {{-1, "2024/03/15 08:30:45", "03", 0},
                    {38, "2024/04/15 08:30:45", "04", 0},
                    {40, "2024/03/15 08:30:45", "03", 0}},
             "month up and down");
    RunSteps(u"2024/01/15 08:30:45", 6, {{40, "2024/12/15 08:30:45", "12", 0}, {38, "2024/01/15 08:30:45", "01", 0}},
             "month wraps");
    RunSteps(u"2024/03/31 23:00:45", 9, {{38, "2024/03/01 23:00:45", "01", 0}}, "day 31 up");
    // Parts wrap without a carry: 23 goes to 00 and the day stays 31.
    RunSteps(u"2024/03/31 23:00:45", 12, {{38, "2024/03/31 00:00:45", "00", 0}}, "hour 23 up");
    RunSteps(u"2024/03/31 23:00:45", 15, {{40, "2024/03/31 23:59:45", "59", 0}}, "minute 00 down");
    // Stepping keeps the year between 1990 and kYear, so one down from 1990 gives 2026.
    RunSteps(u"1990/03/31 23:00:45", 1, {{40, "2026/03/31 23:00:45", "2026", 0}, {38, "1990/03/31 23:00:45", "1990", 0}},
             "year wraps at the current year");
    // After 1 the month could still become 10 to 12, so one digit is pending. 15 is over 12, so
    // the 5 starts the month again as 05.
    RunSteps(t, 6, {{-1, "2024/03/15 08:30:45", "03", 0},
                    {'1', "2024/01/15 08:30:45", "01", 1},
                    {'5', "2024/05/15 08:30:45", "05", 1}},
             "typing 1 then 5 in the month");
    // 12 completes the month, so the digit count goes back to 0.
    RunSteps(t, 6, {{-1, "2024/03/15 08:30:45", "03", 0},
                    {'1', "2024/01/15 08:30:45", "01", 1},
                    {'2', "2024/12/15 08:30:45", "12", 0}},
             "typing 1 then 2 in the month");
    // Digits shift in from the right. Unfinished years such as 0002 are left below 1990, and the
    // fourth digit resets the count.
    RunSteps(t, 0, {{-1, "2024/03/15 08:30:45", "2024", 0},
                    {'2', "0002/03/15 08:30:45", "0002", 1},
                    {'0', "0020/03/15 08:30:45", "0020", 2},
                    {'2', "0202/03/15 08:30:45", "0202", 3},
                    {'4', "2024/03/15 08:30:45", "2024", 0}},
             "typing the year");
    RunSteps(t, 1, {{37, "2024/03/15 08:30:45", "", 0}}, "left in the year does nothing");
    RunSteps(t, 9, {{39, "2024/03/15 08:30:45", "08", 0}, {39, "2024/03/15 08:30:45", "30", 0}},
             "right from the day to the hour");
    RunSteps(t, 18, {{39, "2024/03/15 08:30:45", "", 0}}, "right in the seconds does nothing");
    RunSteps(u"08:30:45", 0, {{40, "07:30:45", "07", 0}, {39, "07:30:45", "30", 0}, {38, "07:31:45", "31", 0}},
             "time only");
    RunSteps(u"00:59:45", 0, {{40, "23:59:45", "23", 0}, {39, "23:59:45", "59", 0}, {38, "23:00:45", "00", 0}},
             "time only wraps");
    RunSteps(u"24/3/5", 3, {{38, "24/00/5", "00", 0}}, "an unlisted position has the range 0 to 0");
    RunSteps(u"24/3/5", 0, {{38, "0025/3/5", "0025", 0}}, "two digits at 0 count as a year");
    for (int32_t key : {int32_t('A'), 9, 46, 8})
        RunSteps(t, 6, {{key, "2024/03/15 08:30:45", "", 0}}, "other keys change nothing");
}

TEST(ComboDateTime, TextsOfOtherFormsStayAsTheyAre) {
    for (const std::u16string text : {u"", u"abc", u"2024年3月15日", u"/03/15", u"12:3a"}) {
        for (int32_t key : {-1, 37, 38, 39, 40, int32_t('5')}) {
            DateTimeEditState state;
            state.text = text;
            state.selectionStart = 0;
            state.selectionEnd = int32_t(text.size());
            // The result is 0 for key -1 and 1 for the other keys, even though the text can't be
            // edited.
            EXPECT_EQ(DateTimeKeyStep(state, key, kYear), key == -1 ? 0 : 1);
            EXPECT_EQ(state.text, text) << ToUtf8(text) << " key " << key;
        }
    }
}

}  // namespace
