/*
 * Checks the conversions between setting values and what controls show, first as plain functions
 * over small tables of inputs, then through a BindingTable whose rows tie fields of a settings
 * struct to controls. Load carries a struct into the controls and Read carries their state into
 * another struct, so the tests compare what comes back with what went in. The platform controls
 * are tried before and after their widgets exist; the custom boxes are used without any window.
 */
#include "panels/PageTransfer.h"

#include <gtest/gtest.h>

#include <climits>

#include "PageChecks.h"
#include "base/ui/StandardControls.h"
#include "support/ScopedDpi.h"

using namespace page_transfer;

TEST(PageTransferTest, ConversionsOfEveryKind) {
    // Texts shown for values.
    EXPECT_EQ(PercentRangeText(30, 30), u"30%");
    // Two different ends are both written out; equal ends, as above, shrink to one percentage,
    // which ReadPercentRange below turns back into two equal ends.
    EXPECT_EQ(PercentRangeText(10, 50), u"10%-50%");
    EXPECT_EQ(PercentText(-5), u"-5%");
    // Zero becomes an empty text, and ReadNumber gives 0 for an empty text, so the value survives
    // the way back.
    EXPECT_EQ(BlankAtZeroText(0), u"");
    EXPECT_EQ(BlankAtZeroText(-3), u"-3");
    // INT32_MIN has no positive counterpart in int32_t, so a conversion that negates the number
    // first would overflow here.
    EXPECT_EQ(NumberText(INT32_MIN), u"-2147483648");

    // Values read from texts.
    struct NumberCase {
        const char16_t* text;
        int32_t value;
    };
    // Leading blanks and a sign are accepted, reading stops at the first other character, and a
    // number too large for int32_t is held at the nearer limit. The last two rows are the limits
    // themselves.
    for (const NumberCase& c : {NumberCase{u"12abc", 12}, {u"abc", 0}, {u"", 0}, {u"  -7x", -7}, {u"+8", 8},
                                {u"30%", 30}, {u"99999999999", INT32_MAX}, {u"-99999999999", INT32_MIN},
                                {u"2147483647", INT32_MAX}, {u"-2147483648", INT32_MIN}})
        EXPECT_EQ(ReadNumber(c.text), c.value) << ToUtf8(c.text);

    struct RangeCase {
        const char16_t* text;
        int32_t low, high;
    };
    for (const RangeCase& c : {RangeCase{u"50%-10%", 10, 50}, {u"10%-50%", 10, 50}, {u"30%", 30, 30},
                               {u"没有数字", 0, 0}, {u"", 0, 0}}) {
        // Starting from -1 shows that both ends are written even when the text holds no number;
        // ends left alone would still be -1.
        int32_t low = -1, high = -1;
        ReadPercentRange(c.text, low, high);
        EXPECT_EQ(low, c.low) << ToUtf8(c.text);
        EXPECT_EQ(high, c.high) << ToUtf8(c.text);
    }

    EXPECT_EQ(ReadChoice(2, 3), 2);
    EXPECT_EQ(ReadChoice(3, 3), -1) << "beyond the last item";
    EXPECT_EQ(ReadChoice(-4, 3), -1);
    // Valid indexes run from 0 to count - 1, so an empty list has none and even 0 gives -1.
    EXPECT_EQ(ReadChoice(0, 0), -1);

    EXPECT_EQ(ReadInvertedChoice(true, true), 0);
    EXPECT_EQ(ReadInvertedChoice(true, false), 1);
    EXPECT_EQ(ReadInvertedChoice(false, false), 1) << "no window reads as the second";
    EXPECT_EQ(ReadExclusiveChoice({false, false, false, false, false}), 0);
    EXPECT_EQ(ReadExclusiveChoice({true, false, false, false, false}), 0);
    EXPECT_EQ(ReadExclusiveChoice({false, false, true, true, false}), 2) << "the first checked of 1-4";
    // The first entry counts only when none of the other four is checked: with 0 and 4 both
    // checked the answer is 4.
    EXPECT_EQ(ReadExclusiveChoice({true, false, false, false, true}), 4);

    // -2 stands for the second argument, accepted only while it is below the third: 14 of 15
    // passes, 15 does not.
    EXPECT_EQ(ResolveReadType(-2, 14, 15), 14);
    EXPECT_EQ(ResolveReadType(-2, 15, 15), -1) << "beyond the last cell";
    EXPECT_EQ(ResolveReadType(-1, 3, 15), -1);
    EXPECT_EQ(ResolveReadType(5, 3, 15), 5);
}

// The platform controls keep their state in their widgets: without one nothing is set and 0 is read.
TEST(PageTransferTest, PlatformRowsWithAndWithoutWidgets) {
    struct Settings {
        int32_t check = 0, inverted = 0, exclusive = 0;
        Text kept;
    };
    CheckBox box;
    RadioButton first, second;
    std::array<RadioButton, 5> five;
    Text buttonName;
    BindingTable<Settings> t;
    t.PlatformCheck(&Settings::check, box);
    t.InvertedChoice(&Settings::inverted, first, second);
    t.ExclusiveChoice(&Settings::exclusive, {&five[0], &five[1], &five[2], &five[3], &five[4]});
    t.PageText(&Settings::kept, buttonName);

    // Each number differs from what is read without widgets (0, 1, 0), so a match below cannot
    // come from the loaded values.
    Settings in{1, 0, 3, u"列表"};
    t.Load(in);
    Settings out;
    t.Read(out);
    EXPECT_EQ(out.check, 0);
    // The field starts at 0, so this 1 was written by Read.
    EXPECT_EQ(out.inverted, 1);
    EXPECT_EQ(out.exclusive, 0);
    EXPECT_EQ(out.kept, u"列表") << "a page text needs no widget";

    // Qt makes radio buttons of one parent exclude each other, so the pair and the five need
    // separate parents; under one parent, checking a button of one group would clear the other.
    QWidget parent, group2, group3;
    box.ControlCreate(&parent, 0, 0, 80, 20, 101);
    first.ControlCreate(&group2, 0, 0, 80, 20, 101);
    second.ControlCreate(&group2, 0, 20, 80, 20, 102);
    for (int i = 0; i < 5; ++i) five[size_t(i)].ControlCreate(&group3, 0, 20 * i, 80, 20, 101 + i);
    // The same controls are loaded three times in a row, so a state left from the last round would
    // show: check goes 1, 0, 1 and exclusive 3, 0, 4.
    for (const Settings& s : {Settings{1, 0, 3, u""}, Settings{0, 1, 0, u""}, Settings{1, 1, 4, u""}}) {
        t.Load(s);
        Settings r;
        t.Read(r);
        EXPECT_EQ(r.check, s.check);
        EXPECT_EQ(r.inverted, s.inverted);
        EXPECT_EQ(r.exclusive, s.exclusive);
    }
    // Radio buttons of one parent are one choice, also when set from code.
    t.Load(Settings{0, 0, 2, u""});
    EXPECT_EQ(five[2].RadioGetChecked(), 1);
    EXPECT_EQ(five[0].RadioGetChecked() + five[1].RadioGetChecked() + five[3].RadioGetChecked(), 0);
}

TEST(PageTransferTest, CheckAndOptionRowsOfCustomBoxes) {
    // With a text member, as every settings class has: the table's text rows are compiled for this
    // class too, and on a class without one the compiler warns about them.
    struct Settings {
        int32_t check = 0, option = 0;
        Text unused;
    };
    rg_VarnixXuanZhongKuang1 check, a, b, c;
    rg_VarnixXuanZhongKuangChanXuanLei1 group;
    // The order of adding gives the option numbers: a is 0, b is 1, c is 2, so option 2 below
    // checks c.
    for (auto* box : {&a, &b, &c}) group.AddMember(*box);
    BindingTable<Settings> t;
    t.Check(&Settings::check, check);
    t.Option(&Settings::option, group);

    t.Load(Settings{1, 2, {}});
    EXPECT_EQ(check.Checked, 1);
    EXPECT_EQ(c.Checked, 1);
    Settings r;
    t.Read(r);
    EXPECT_EQ(r.option, 2);
    // An option outside the group checks no member and reads back as 0.
    t.Load(Settings{0, 7, {}});
    EXPECT_EQ(a.Checked + b.Checked + c.Checked, 0);
    t.Read(r);
    // r still held 2 from the first read, so this 0 was written by the second.
    EXPECT_EQ(r.option, 0);
    EXPECT_EQ(r.check, 0);
}
