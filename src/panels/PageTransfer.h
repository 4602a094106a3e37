// Moving settings between an entry's settings object and the controls of its page.
//
// The conversions are pure functions of texts and numbers. A page lists its settings once, as a
// binding table: one row per user field of its settings class, giving the field (a member pointer,
// so a renamed ini key cannot silently unbind), the control that shows it and the conversion kind.
// The table loads a settings object into the page and reads the page back:
//
//     BindingTable<rg_KongHangGongNeng> BlankLinesPage::Bindings() {
//         using S = rg_KongHangGongNeng;
//         BindingTable<S> t;
//         t.Check(&S::逐行处理, perLine);           // a custom check box
//         t.Option(&S::空行处理, blankLineGroup);   // an option group
//         return t;
//     }
//
// Loading sets values through the controls' setters and raises none of the page's handlers; the
// page's refresh afterwards brings the dependent states in line.
#pragma once

#include <array>
#include <cstdint>
#include <variant>
#include <vector>

#include "base/core/Text.h"

class EditBox;
class CheckBox;
class RadioButton;
class rg_VarnixXuanZhongKuang1;
class rg_VarnixXuanZhongKuangChanXuanLei1;
class rg_VarnixZuGeKuang1;
class rg_VarnixHuoHuaBianJiKuang1;

// ---- pure conversions ---------------------------------------------------------------------------

namespace page_transfer {

// The leading integer of a text: white space skipped, an optional sign, the digits up to the first
// other character; 0 when there are none; saturated at the 32-bit limits. Numbers and percents.
int32_t ReadNumber(TextView text);
Text NumberText(int32_t value);
// value + "%".
Text PercentText(int32_t value);
// Empty for 0, else the number.
Text BlankAtZeroText(int32_t value);
// low + "%-" + high + "%", or low + "%" when both are equal.
Text PercentRangeText(int32_t low, int32_t high);
// The numbers on each side of "-", in order; one number gives both; none gives 0 and 0.
void ReadPercentRange(TextView text, int32_t& low, int32_t& high);
// A combo box's selected index as stored: -1 when negative or beyond the last item.
int32_t ReadChoice(int32_t selectedIndex, int32_t itemCount);
// A pair of radio buttons for a value 0 or 1: 1 unless the first exists and is checked.
int32_t ReadInvertedChoice(bool firstHasWindow, bool firstChecked);
// Five radio buttons for a value 0-4: 1-4 for the first checked of the boxes 1-4, else 0.
int32_t ReadExclusiveChoice(const std::array<bool, 5>& checked);
// The type a read resolves to: -2 becomes the shown type, or -1 when that lies beyond the last cell.
int32_t ResolveReadType(int32_t type, int32_t shownType, int32_t cellCount);

}  // namespace page_transfer

// ---- binding tables -----------------------------------------------------------------------------

enum class BindKind {
    Text,             // EditBox, or a combo box that allows typing
    LongText,         // code edit box
    Check,            // custom check box (its check state)
    Choice,           // combo box selected index, -1 out of range
    Option,           // option group index, 0 when none is checked
    Number,           // EditBox or combo box
    Percent,          // EditBox or combo box
    BlankAtZero,      // EditBox
    PercentRange,     // combo box; two fields, low and high
    PlatformCheck,    // CheckBox
    InvertedChoice,   // two RadioButton
    ExclusiveChoice,  // five RadioButton
    PageText,         // a text the page keeps (a button's name text)
};

// The control of a row: exactly the pointer(s) its kind uses are set.
struct BoundControl {
    EditBox* edit = nullptr;
    rg_VarnixZuGeKuang1* combo = nullptr;
    rg_VarnixHuoHuaBianJiKuang1* code = nullptr;
    rg_VarnixXuanZhongKuang1* check = nullptr;
    rg_VarnixXuanZhongKuangChanXuanLei1* group = nullptr;
    CheckBox* platformCheck = nullptr;
    std::array<RadioButton*, 5> radios{};
    Text* pageText = nullptr;
};

// The combo box and code edit box side (PageTransferEditors.cpp): text (select the row that equals it,
// show it in the edit part), a choice (select the row; out of range selects none) and their reads.
void LoadComboText(rg_VarnixZuGeKuang1& combo, const Text& value);
Text ComboText(const rg_VarnixZuGeKuang1& combo);
void LoadComboIndex(rg_VarnixZuGeKuang1& combo, int32_t index);
int32_t ComboChoice(const rg_VarnixZuGeKuang1& combo);
int32_t ComboItemCount(const rg_VarnixZuGeKuang1& combo);
void LoadCodeText(rg_VarnixHuoHuaBianJiKuang1& box, const Text& value);
Text CodeText(const rg_VarnixHuoHuaBianJiKuang1& box);

// The control side of a row, independent of the settings class.
void LoadTextInto(BindKind kind, const BoundControl& control, const Text& value);
Text ReadTextFrom(BindKind kind, const BoundControl& control);
void LoadIntInto(BindKind kind, const BoundControl& control, int32_t value);
int32_t ReadIntFrom(BindKind kind, const BoundControl& control);
void LoadRangeInto(const BoundControl& control, int32_t low, int32_t high);
void ReadRangeFrom(const BoundControl& control, int32_t& low, int32_t& high);

template <class S>
class BindingTable {
  public:
    using IntField = int32_t S::*;
    using TextField = Text S::*;

    struct Row {
        BindKind kind;
        std::variant<IntField, TextField> field;
        IntField second = nullptr;  // the high value of a percent range
        BoundControl control;
    };

    // ---- declaring rows ----
    void PlainText(TextField f, EditBox& c) { Add(BindKind::Text, f, Edit(c)); }
    void PlainText(TextField f, rg_VarnixZuGeKuang1& c) { Add(BindKind::Text, f, Combo(c)); }
    void LongText(TextField f, rg_VarnixHuoHuaBianJiKuang1& c) {
        BoundControl b;
        b.code = &c;
        Add(BindKind::LongText, f, b);
    }
    void Check(IntField f, rg_VarnixXuanZhongKuang1& c) {
        BoundControl b;
        b.check = &c;
        Add(BindKind::Check, f, b);
    }
    void Choice(IntField f, rg_VarnixZuGeKuang1& c) { Add(BindKind::Choice, f, Combo(c)); }
    void Option(IntField f, rg_VarnixXuanZhongKuangChanXuanLei1& g) {
        BoundControl b;
        b.group = &g;
        Add(BindKind::Option, f, b);
    }
    void Number(IntField f, EditBox& c) { Add(BindKind::Number, f, Edit(c)); }
    void Number(IntField f, rg_VarnixZuGeKuang1& c) { Add(BindKind::Number, f, Combo(c)); }
    void Percent(IntField f, EditBox& c) { Add(BindKind::Percent, f, Edit(c)); }
    void Percent(IntField f, rg_VarnixZuGeKuang1& c) { Add(BindKind::Percent, f, Combo(c)); }
    void BlankAtZero(IntField f, EditBox& c) { Add(BindKind::BlankAtZero, f, Edit(c)); }
    void PercentRange(IntField low, IntField high, rg_VarnixZuGeKuang1& c) {
        rows_.push_back(Row{BindKind::PercentRange, low, high, Combo(c)});
    }
    void PlatformCheck(IntField f, CheckBox& c) {
        BoundControl b;
        b.platformCheck = &c;
        Add(BindKind::PlatformCheck, f, b);
    }
    void InvertedChoice(IntField f, RadioButton& first, RadioButton& second) {
        BoundControl b;
        b.radios = {&first, &second, nullptr, nullptr, nullptr};
        Add(BindKind::InvertedChoice, f, b);
    }
    void ExclusiveChoice(IntField f, const std::array<RadioButton*, 5>& boxes) {
        BoundControl b;
        b.radios = boxes;
        Add(BindKind::ExclusiveChoice, f, b);
    }
    void PageText(TextField f, ::Text& kept) {
        BoundControl b;
        b.pageText = &kept;
        Add(BindKind::PageText, f, b);
    }

    // ---- using the table ----
    void Load(const S& settings) const {
        for (const Row& r : rows_) {
            if (r.kind == BindKind::PercentRange)
                LoadRangeInto(r.control, settings.*std::get<IntField>(r.field), settings.*r.second);
            else if (auto* t = std::get_if<TextField>(&r.field))
                LoadTextInto(r.kind, r.control, settings.**t);
            else
                LoadIntInto(r.kind, r.control, settings.*std::get<IntField>(r.field));
        }
    }
    void Read(S& settings) const {
        for (const Row& r : rows_) {
            if (r.kind == BindKind::PercentRange)
                ReadRangeFrom(r.control, settings.*std::get<IntField>(r.field), settings.*r.second);
            else if (auto* t = std::get_if<TextField>(&r.field))
                settings.**t = ReadTextFrom(r.kind, r.control);
            else
                settings.*std::get<IntField>(r.field) = ReadIntFrom(r.kind, r.control);
        }
    }
    const std::vector<Row>& Rows() const { return rows_; }

  private:
    template <class F>
    void Add(BindKind kind, F field, const BoundControl& control) {
        rows_.push_back(Row{kind, field, nullptr, control});
    }
    static BoundControl Edit(EditBox& c) {
        BoundControl b;
        b.edit = &c;
        return b;
    }
    static BoundControl Combo(rg_VarnixZuGeKuang1& c) {
        BoundControl b;
        b.combo = &c;
        return b;
    }
    std::vector<Row> rows_;
};
