/*
 * Checks two readings of the same comma-separated font text. The record class parses it leniently
 * into fields, formats it back, and is compared and streamed as a whole; the request made for a
 * control's font is stricter and turns points into pixels for a given DPI. The last test follows
 * that request into a real widget, set before and after the widget exists. A text can therefore be
 * bold in the record and not bold on screen.
 */
#include "controls/FontText.h"

#include <gtest/gtest.h>

#include <QFontInfo>

#include "base/ui/Control.h"
#include "base/ui/Fonts.h"
#include "support/ScopedDpi.h"

namespace {

// The expected fields without Spare, which the parser does not fill and the test checks
// separately.
struct FontFields {
    const char16_t* face;
    int32_t size, bold, italic, underline, strikeout, angle;
};

void ExpectFields(const rg_VarnixZiTiLei1& f, const FontFields& e, const std::string& label) {
    EXPECT_EQ(f.Face, e.face) << label;
    EXPECT_EQ(f.Size, e.size) << label;
    EXPECT_EQ(f.Bold, e.bold) << label;
    EXPECT_EQ(f.Italic, e.italic) << label;
    EXPECT_EQ(f.Underline, e.underline) << label;
    EXPECT_EQ(f.Strikeout, e.strikeout) << label;
    EXPECT_EQ(f.Angle, e.angle) << label;
}

TEST(rg_VarnixZiTiLei1, ParsesFontTextsAndFormatsThemBack) {
    // Parsing is forgiving: TRUE in any letter case and 真 count as 1, a number is read up to the
    // first character that does not fit (+9pt is 9, 30deg is 30), and a switch such as 2 or x
    // reads 0. Fields after the seventh are dropped.
    const struct {
        Text text;
        FontFields fields;
        const char16_t* formatted;
    } cases[] = {
        {u"", {u"", 0, 0, 0, 0, 0, 0}, u", 0, 0, 0, 0, 0, 0"},
        {u"宋体,12", {u"宋体", 12, 0, 0, 0, 0, 0}, u"宋体, 12, 0, 0, 0, 0, 0"},
        {u"微软雅黑, 11, TRUE, 真, 0, x, -900",
         {u"微软雅黑", 11, 1, 1, 0, 0, -900},
         u"微软雅黑, 11, 1, 1, 0, 0, -900"},
        {u"  Arial ,+9pt, true, TrUe, 1, 2, 30deg, 7, 7",
         {u"Arial", 9, 1, 1, 1, 0, 30},
         u"Arial, 9, 1, 1, 1, 0, 30"},
        // U+3000 is trimmed like a blank, U+00A0 is not; a size that is not a number reads 0.
        {u"\u3000黑体\u3000, abc", {u"黑体", 0, 0, 0, 0, 0, 0}, u"黑体, 0, 0, 0, 0, 0, 0"},
        {u"\u00A0A, 10", {u"\u00A0A", 10, 0, 0, 0, 0, 0}, u"\u00A0A, 10, 0, 0, 0, 0, 0"},
    };
    for (const auto& c : cases) {
        rg_VarnixZiTiLei1 f;
        // A value that is not the default, so that a parser writing to this field would be
        // noticed.
        f.Spare = 42;
        f.ParseFontText(c.text);
        ExpectFields(f, c.fields, ToUtf8(c.text));
        EXPECT_EQ(f.Spare, 42) << "parsing leaves the spare field alone";
        EXPECT_EQ(f.ToFontText(), c.formatted) << ToUtf8(c.text);
    }
    // A new record holds the default font, whereas parsing an empty text, the first case above,
    // clears the fields.
    EXPECT_EQ(rg_VarnixZiTiLei1().ToFontText(), kDefaultFontText);
    EXPECT_EQ(rg_VarnixZiTiLei1::StaticClassInfo().name, "rg_Varnix_MingLingJi::rg_VarnixZiTiLei1");
}

TEST(rg_VarnixZiTiLei1, CopiesCompareAndStreamAllEightFields) {
    rg_VarnixZiTiLei1 a;
    a.ParseFontText(u"宋体, 12, 1, 0, 1, 0, 450");
    a.Spare = 3;
    rg_VarnixZiTiLei1 b = a;
    EXPECT_TRUE(a.Equals(b));
    // Spare never appears in the font text, yet it takes part in the comparison and in the stream.
    b.Spare = 4;
    EXPECT_FALSE(a.Equals(b));

    BinaryStream out;
    a.WriteTo(out);
    BinaryStream in(out.Buffer());
    rg_VarnixZiTiLei1 c;
    ASSERT_TRUE(c.ReadFrom(in));
    EXPECT_TRUE(c.Equals(a));
    // For this two-character face that is a count of 4 bytes, three units of 2 bytes and seven
    // integers of 4 bytes, 38 in all.
    EXPECT_EQ(out.Buffer().size(), size_t(4 + 2 * 3 + 7 * 4)) << "face as a counted text, then seven ints";
}

TEST(ControlFont, OnlyOneIsTrueAndAnglesWrap) {
    // Heights are points * DPI / 72, rounded: 11 at 96 is 14.67, so 15, and 11 at 120 is 18.33, so
    // 18. The sign of a size is ignored. Angles wrap into 0 to 3599: -900 becomes 2700 and -3601
    // becomes 3599, while 3600 becomes 0 and still counts as an angle. The face is cut to 31
    // characters.
    const struct {
        Text text;
        int32_t logPixelsY;
        const char16_t* face;
        int32_t pixelHeight;
        bool bold, italic, underline, strikeout, hasAngle;
        int32_t angle;
    } cases[] = {
        {u"微软雅黑, 11, TRUE, 真, 0, x, -900", 96, u"微软雅黑", 15, false, false, false, false, true, 2700},
        {u"宋体, 12, 1, 1, 1, 1, 3600", 96, u"宋体", 16, true, true, true, true, true, 0},
        {u"宋体, 11", 120, u"宋体", 18, false, false, false, false, false, 0},
        {u"宋体, -12, 0, 0, 0, 0, -3601", 96, u"宋体", 16, false, false, false, false, true, 3599},
        // A size of 0 or no number keeps the default height; an empty face keeps the default face.
        {u", 0", 96, u"", 0, false, false, false, false, false, 0},
        {u"a, b, 1", 96, u"a", 0, true, false, false, false, false, 0},
        // The eighth field and later do not count.
        {u"a, 9, 0, 0, 0, 0, 10, 1", 96, u"a", 12, false, false, false, false, true, 10},
        {u"0123456789012345678901234567890123456789, 9", 96, u"0123456789012345678901234567890", 12, false,
         false, false, false, false, 0},
    };
    for (const auto& c : cases) {
        const ControlFontRequest s = ControlFontRequestFromText(c.text, c.logPixelsY);
        EXPECT_EQ(s.face, c.face) << ToUtf8(c.text);
        EXPECT_EQ(s.pixelHeight, c.pixelHeight) << ToUtf8(c.text);
        EXPECT_EQ(s.bold, c.bold) << ToUtf8(c.text);
        EXPECT_EQ(s.italic, c.italic) << ToUtf8(c.text);
        EXPECT_EQ(s.underline, c.underline) << ToUtf8(c.text);
        EXPECT_EQ(s.strikeout, c.strikeout) << ToUtf8(c.text);
        EXPECT_EQ(s.hasAngle, c.hasAngle) << ToUtf8(c.text);
        EXPECT_EQ(s.angle, c.angle) << ToUtf8(c.text);
    }
}

TEST(ControlFont, ReachesTheWidgetBeforeAndAfterCreation) {
    ScopedDpiFactor dpi(1.25);  // 120 dpi: 11 points are 18 pixels
    Control before;
    before.ControlSetFont(u"微软雅黑, 11, 1, 0, 0, 0, 0");
    // The font was set while there was no widget, so the control has to keep it and apply it here.
    ASSERT_TRUE(before.ControlCreate(static_cast<QWidget*>(nullptr), 0, 0, 50, 20, 101));
    EXPECT_EQ(before.Window()->font().pixelSize(), 18);
    EXPECT_TRUE(before.Window()->font().bold());

    before.ControlSetFont(u"微软雅黑, 9, TRUE, 0, 0, 0, 0");
    // Now the widget exists and must change at once: 9 * 120 / 72 = 15.
    EXPECT_EQ(before.Window()->font().pixelSize(), 15);
    EXPECT_FALSE(before.Window()->font().bold()) << "only \"1\" makes the control's font bold";
    // Compares the families the system really picked, so the test also holds where the font is not
    // installed and both sides fall back to the same substitute.
    EXPECT_EQ(QFontInfo(before.Window()->font()).family(),
              QFontInfo(QFont(QStringLiteral("微软雅黑"))).family());
}

}  // namespace
