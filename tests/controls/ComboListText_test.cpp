/*
 * Tests of the text form of a combo box list: one row per line, with the fields text, value,
 * image, extra and state split by a separator. ParseListText turns such a text into rows and also
 * writes the separator back when the first line is a header, so the caller's separator carries
 * over to later calls. Other tests cover texts with bare line feeds, which are joined in pairs
 * before parsing, and building lines that parse back to the same row. The rest check row numbers,
 * categories, a very long row and the binary form of a row.
 */
#include "controls/ComboListText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The members follow the order of the fields in a line, so an expected row reads like its source
// text.
struct RowFields {
    std::u16string text;
    int32_t value, image, extra, state;
};

std::vector<RowFields> Fields(const ComboRows& rows) {
    std::vector<RowFields> out;
    for (const auto& row : rows) out.push_back({row->ItemText, row->Value, row->ImageIndex, row->Extra, row->State});
    return out;
}

void ExpectRows(const ComboRows& rows, const std::vector<RowFields>& expected, const std::string& what) {
    const auto got = Fields(rows);
    // Stops this helper on a count mismatch, so the loop below can't index past the shorter list;
    // the calling test still goes on.
    ASSERT_EQ(got.size(), expected.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(ToUtf8(got[i].text), ToUtf8(expected[i].text)) << what << " row " << i;
        EXPECT_EQ(got[i].value, expected[i].value) << what << " row " << i;
        EXPECT_EQ(got[i].image, expected[i].image) << what << " row " << i;
        EXPECT_EQ(got[i].extra, expected[i].extra) << what << " row " << i;
        EXPECT_EQ(got[i].state, expected[i].state) << what << " row " << i;
    }
}

// An empty or absent field takes its default, which for extra is -1, while a field holding just a
// space reads as 0. So "||||||||" gives extra -1 but "A||| |" gives 0. Numbers are read from the
// leading digits: " 12px" is 12 and "abc" is 0.
TEST(ComboListText, RowsFromListTexts) {
    const struct {
        std::string what;
        std::u16string text;
        // Chooses the image of a row whose image field is empty or absent: 1 gives 0, and 0 gives
        // -1.
        int32_t emptyImageOption;
        std::vector<RowFields> rows;
        std::u16string separatorAfter;
    } cases[] = {
        {"empty text", u"", 1, {}, u"|"},
        {"trailing CR LF", u"A\r\nB\r\n", 1, {{u"A", 0, 0, -1, 0}, {u"B", 0, 0, -1, 0}, {u"", 0, 0, -1, 0}}, u"|"},
        {"all fields, surplus ignored", u"A|1|2|3|1|x|y", 1, {{u"A", 1, 2, 3, 1}}, u"|"},
        {"a blank reads as 0", u"A||| |", 1, {{u"A", 0, 0, 0, 0}}, u"|"},
        {"numbers", u"A|abc\r\nB| 12px\r\nC|-5", 1,
         {{u"A", 0, 0, -1, 0}, {u"B", 12, 0, -1, 0}, {u"C", -5, 0, -1, 0}}, u"|"},
        {"empty image option 0", u"A|1", 0, {{u"A", 1, -1, -1, 0}}, u"|"},
        {"escaped bar", u"A{124}B|1", 1, {{u"A|B", 1, 0, -1, 0}}, u"|"},
        {"header sets the separator", u"{参数分隔符}#\r\n红色#255##0#0", 1, {{u"红色", 255, 0, 0, 0}}, u"#"},
        {"empty separator", u"{参数分隔符}\r\nA|1{124}", 1, {{u"A|1|", 0, 0, -1, 0}}, u""},
        {"only a header", u"{参数分隔符}##", 1, {}, u"##"},
        {"marker on a later line", u"A\r\n{参数分隔符}#", 1, {{u"A", 0, 0, -1, 0}, {u"{参数分隔符}#", 0, 0, -1, 0}},
         u"|"},
        {"lone separators", u"|\r\n||||||||", 1, {{u"", 0, 0, -1, 0}, {u"", 0, 0, -1, 0}}, u"|"},
        {"separator row", u"[-]", 1, {{u"[-]", 0, 0, -1, 0}}, u"|"},
    };
    for (const auto& c : cases) {
        // Set afresh for each case, because a header in one text would otherwise change how the
        // next is split.
        Text separator = u"|";
        ComboRows rows;
        ParseListText(c.text, separator, c.emptyImageOption, rows);
        ExpectRows(rows, c.rows, c.what);
        EXPECT_EQ(ToUtf8(separator), ToUtf8(c.separatorAfter)) << c.what;
    }
}

TEST(ComboListText, SeparatorFromAHeaderStays) {
    Text separator = u"|";
    ComboRows rows;
    ParseListText(u"{参数分隔符}##\r\nA##1", separator, 1, rows);
    // This text has no header, so it is split with the "##" left by the first call. The rows are
    // replaced, not appended to: just B is expected.
    ParseListText(u"B##2|x", separator, 1, rows);
    ExpectRows(rows, {{u"B", 2, 0, -1, 0}}, "second text without a header");
}

// Joining applies to texts with bare line feeds; one CR LF is enough to rule it out. Each pair of
// lines becomes one row, so an empty second line still leaves its separator: "A\n\nB\n" gives "A|"
// and "B|".
TEST(ComboListText, LinePairJoins) {
    const struct {
        std::u16string text;
        bool needsJoin;
        std::u16string joined;
    } cases[] = {
        {u"A\n1\nB\n2", true, u"A|1\r\nB|2"},
        {u"A\nB\nC", true, u"A|B"},  // an odd last line is dropped
        {u"A\n\nB\n", true, u"A|\r\nB|"},
        {u"A\r\nB\n", false, u""},
        {u"A", false, u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NeedsLinePairJoin(c.text), c.needsJoin) << ToUtf8(c.text);
        if (c.needsJoin) {
            EXPECT_EQ(ToUtf8(JoinLinePairs(c.text, u"|")), ToUtf8(c.joined));
        }
    }
    Text separator = u"|";
    ComboRows rows;
    ParseListText(JoinLinePairs(u"A\nB\nC", u"|"), separator, 1, rows);
    ExpectRows(rows, {{u"A", 0, 0, -1, 0}}, "B read as the value of A");
}

TEST(ComboListText, BuildsLinesThatParseBack) {
    // The bar is written as {124} even though the separator here is "#".
    const Text text = ListTextHeader(u"#") + u"\r\n" + ListTextLine(u"a|b", 7, -1, 3, 2, u"#");
    EXPECT_EQ(ToUtf8(text), "{参数分隔符}#\r\na{124}b#7#-1#3#2");
    // Starts as a bar, so the row splits properly only if the header is obeyed.
    Text separator = u"|";
    ComboRows rows;
    ParseListText(text, separator, 1, rows);
    ExpectRows(rows, {{u"a|b", 7, -1, 3, 2}}, "round trip");
}

TEST(ComboListText, NumberingAndCategories) {
    Text separator = u"|";
    ComboRows rows;
    ParseListText(u"A\r\n[-]\r\nB", separator, 1, rows);
    const auto separators = SeparatorRowIndexes(rows);
    ASSERT_EQ(separators, std::vector<int32_t>{1});
    EXPECT_EQ(FindSeparatorRow(rows), 1);
    EXPECT_EQ(RowNumberFrom(separators, 0), 1);
    // Row 2 gets number 2, not 3, because the separator row at index 1 isn't counted.
    EXPECT_EQ(RowNumberFrom(separators, 2), 2);
    EXPECT_EQ(ToUtf8(NumberPrefix(1, 2, true)), "1.");
    // Padding follows the digits of the total: with 12 rows, 1 becomes "01.", but with 2 rows it
    // stays "1.". Number 0 gives no prefix.
    EXPECT_EQ(ToUtf8(NumberPrefix(1, 12, true)), "01.");
    EXPECT_EQ(ToUtf8(NumberPrefix(1, 12, false)), "1.");
    EXPECT_EQ(ToUtf8(NumberPrefix(12, 12, true)), "12.");
    EXPECT_EQ(ToUtf8(NumberPrefix(0, 12, true)), "");

    TextArray categories;
    EXPECT_EQ(CategoryIndex(categories, u"甲"), 0);
    EXPECT_EQ(CategoryIndex(categories, u"乙"), 1);
    EXPECT_EQ(CategoryIndex(categories, u"甲"), 0);
    // An empty name maps to index 0 and isn't added, so the list keeps two entries.
    EXPECT_EQ(CategoryIndex(categories, u""), 0);
    EXPECT_EQ(categories.size(), 2u);
}

TEST(ComboListText, OneMegabyteRow) {
    Text big(1 << 20, u'x');
    big += u"|5";
    Text separator = u"|";
    ComboRows rows;
    ParseListText(big, separator, 1, rows);
    ASSERT_EQ(rows.Count(), 1);
    EXPECT_EQ(rows[0].ItemText.size(), size_t(1) << 20);
    EXPECT_EQ(rows[0].Value, 5);
}

TEST(ComboListText, RowStreamsAndCompares) {
    rg_VarnixXiangMu a;
    a.ItemText = u"红色";
    a.Value = 255;
    a.ImageIndex = -1;
    a.Extra = 4;
    a.State = 2;
    BinaryStream s;
    ASSERT_TRUE(a.WriteTo(s));
    rg_VarnixXiangMu b;
    // A second stream over the written bytes reads them from the start.
    BinaryStream in(s.Buffer());
    ASSERT_TRUE(b.ReadFrom(in));
    EXPECT_TRUE(a.Equals(b));
    b.State = 0;
    EXPECT_FALSE(a.Equals(b));
}

}  // namespace
