/*
 * Converts settings values to what controls show and back. The pure functions at the top handle
 * texts, numbers and choices; the functions below them apply these to whichever control a binding
 * row carries. BindingTable calls the text, integer or range pair according to the row's field and
 * kind. Number kinds share the text path, so they work with an edit box or a combo box alike. A
 * missing control is skipped on load and gives a neutral value on read.
 */
#include "panels/PageTransfer.h"

#include <algorithm>

#include "base/ui/StandardControls.h"
#include "controls/CheckBox.h"
#include "text/TextHelpers.h"

namespace page_transfer {

int32_t ReadNumber(TextView text) {
    return TextToInt(text);  // leading integer, saturated
}

Text NumberText(int32_t value) {
    return IntToText(value);
}

Text PercentText(int32_t value) {
    return IntToText(value) + u"%";
}

Text BlankAtZeroText(int32_t value) {
    return value == 0 ? Text() : IntToText(value);
}

Text PercentRangeText(int32_t low, int32_t high) {
    if (low == high) return PercentText(low);
    // 30 and 50 give "30%-50%", while 30 and 30 take the branch above and give "30%".
    return IntToText(low) + u"%-" + IntToText(high) + u"%";
}

void ReadPercentRange(TextView text, int32_t& low, int32_t& high) {
    ParseNumberRange(text, low, high, u"-");
}

int32_t ReadChoice(int32_t selectedIndex, int32_t itemCount) {
    return selectedIndex < 0 || selectedIndex >= itemCount ? -1 : selectedIndex;
}

int32_t ReadInvertedChoice(bool firstHasWindow, bool firstChecked) {
    // The && binds before the ?:, so a first button that is checked but has no window still gives
    // 1.
    return firstHasWindow && firstChecked ? 0 : 1;
}

int32_t ReadExclusiveChoice(const std::array<bool, 5>& checked) {
    // Box 0 is not looked at: with boxes 0 and 3 both checked the result is 3.
    for (int32_t v = 1; v <= 4; ++v)
        if (checked[size_t(v)]) return v;
    return 0;
}

int32_t ResolveReadType(int32_t type, int32_t shownType, int32_t cellCount) {
    // Only -2 is resolved; another type passes through without a range check. With 15 cells, a
    // shown type of 14 is returned and 15 gives -1.
    if (type != -2) return type;
    return shownType > cellCount - 1 ? -1 : shownType;
}

}  // namespace page_transfer

using namespace page_transfer;

namespace {

// The text a control shows for the number kinds.
Text IntAsText(BindKind kind, int32_t value) {
    switch (kind) {
        case BindKind::Percent:
            return PercentText(value);
        case BindKind::BlankAtZero:
            return BlankAtZeroText(value);
        default:
            return NumberText(value);
    }
}

}  // namespace

// The first pointer set decides where the text goes; kind plays no part, which lets the range
// functions pass BindKind::Text for a combo box.
void LoadTextInto(BindKind kind, const BoundControl& c, const Text& value) {
    if (c.pageText) {
        *c.pageText = value;
    } else if (c.edit) {
        c.edit->ControlSetText(value);
    } else if (c.combo) {
        LoadComboText(*c.combo, value);
    } else if (c.code) {
        LoadCodeText(*c.code, value);
    }
}

Text ReadTextFrom(BindKind kind, const BoundControl& c) {
    if (c.pageText) return *c.pageText;
    if (c.edit) return c.edit->ControlGetText();
    if (c.combo) return ComboText(*c.combo);
    if (c.code) return CodeText(*c.code);
    return Text();
}

void LoadIntInto(BindKind kind, const BoundControl& c, int32_t value) {
    switch (kind) {
        case BindKind::Check:
            if (!c.check) return;
            // The value is stored as it is, not reduced to 0 or 1, and an equal value costs no
            // redraw.
            if (c.check->Checked != value) {
                c.check->Checked = value;
                c.check->Redraw();
            }
            return;
        case BindKind::Choice:
            if (c.combo) LoadComboIndex(*c.combo, value);
            return;
        case BindKind::Option:
            if (!c.group) return;
            // An index outside the group checks no member (and reads back as 0).
            if (value >= 0 && size_t(value) < c.group->Members.size()) {
                c.group->SelectIndex(value);
                return;
            }
            for (rg_VarnixAnNiu1* member : c.group->Members)
                if (member && member->Checked) {
                    member->Checked = 0;
                    member->Redraw();
                }
            return;
        case BindKind::PlatformCheck:
            if (c.platformCheck) c.platformCheck->CheckBoxSetChecked(value != 0);
            return;
        case BindKind::InvertedChoice:
            // Only the matching button is set here. A value other than 0 or 1 changes neither, so
            // the earlier choice stays.
            if (value == 0 && c.radios[0]) c.radios[0]->RadioSetChecked(true);
            if (value == 1 && c.radios[1]) c.radios[1]->RadioSetChecked(true);
            return;
        case BindKind::ExclusiveChoice:
            // Every button is set or cleared, so a value such as 7 clears all five and reads back
            // as 0.
            for (size_t i = 0; i < c.radios.size(); ++i)
                if (c.radios[i]) c.radios[i]->RadioSetChecked(int32_t(i) == value);
            return;
        default:
            LoadTextInto(kind, c, IntAsText(kind, value));
    }
}

int32_t ReadIntFrom(BindKind kind, const BoundControl& c) {
    switch (kind) {
        case BindKind::Check:
            return c.check ? c.check->Checked : 0;
        case BindKind::Choice:
            // Without a combo box the answer is -1, the same as no selection, because 0 would mean
            // the first row.
            return c.combo ? ComboChoice(*c.combo) : -1;
        case BindKind::Option:
            return c.group ? c.group->GetSelectedIndex() : 0;
        case BindKind::PlatformCheck:
            return c.platformCheck ? c.platformCheck->CheckBoxGetChecked() : 0;
        case BindKind::InvertedChoice:
            return ReadInvertedChoice(c.radios[0] && c.radios[0]->HasWindow(),
                                      c.radios[0] && c.radios[0]->RadioGetChecked());
        case BindKind::ExclusiveChoice: {
            std::array<bool, 5> checked{};
            for (size_t i = 0; i < checked.size(); ++i) checked[i] = c.radios[i] && c.radios[i]->RadioGetChecked();
            return ReadExclusiveChoice(checked);
        }
        default:
            // Reading stops at the first character that is not a digit, so "50%" gives 50. An
            // empty box gives 0, which makes the blank shown for 0 survive a round trip.
            return ReadNumber(ReadTextFrom(kind, c));
    }
}

void LoadRangeInto(const BoundControl& c, int32_t low, int32_t high) {
    LoadTextInto(BindKind::Text, c, PercentRangeText(low, high));
}

void ReadRangeFrom(const BoundControl& c, int32_t& low, int32_t& high) {
    // low and high are the settings fields themselves, passed by reference from
    // BindingTable::Read, so the result lands there directly.
    ReadPercentRange(ReadTextFrom(BindKind::Text, c), low, high);
}
