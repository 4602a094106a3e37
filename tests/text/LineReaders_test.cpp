/*
 * Reads texts and byte buffers line by line until Position passes LastIndex, and checks the lines,
 * the separators reported and the state left at the end. The source is set before SetSeparator,
 * because an empty separator asks the reader to detect the line break from the data. After that
 * each ReadLine goes on from the position the last one left, even when the source has been
 * replaced or the reader copied.
 */
#include "text/LineReaders.h"

#include <gtest/gtest.h>

#include "base/core/Utf16Bytes.h"

namespace {
struct Read {
    TextList lines;
    TextList separators;
};

Read ReadAll(const Text& source, const Text& sep, bool multi = false, bool everyChar = false) {
    rg_VarnixDouRuYiHangLei r;
    r.Source = source;
    r.SetSeparator(sep, multi, false, everyChar);
    Read out;
    // Ends the loop after 99 reads, so a reader that stops advancing fails the comparison and does
    // not hang the test.
    int guard = 0;
    while (r.Position <= r.LastIndex && ++guard < 100) {
        // The "?" is put back for each read, so a call that leaves the separator unwritten shows
        // up in the list.
        Text line, found = u"?";
        r.ReadLine(line, &found);
        out.lines.push_back(line);
        out.separators.push_back(found);
    }
    return out;
}
}  // namespace

TEST(TextLineReader, LinesByMode) {
    struct Case {
        const char16_t* source;
        const char16_t* sep;
        // With multi the separator text is a list split at "|", so ",|;" means a comma or a
        // semicolon. With everyChar too, each unit is a separator, so ",." needs no "|".
        bool multi, everyChar;
        // A separator at the very end closes the last line and starts no new one: "a|b|" gives two
        // lines, while "a||b" gives three, the middle one empty.
        TextList lines;
    };
    const Case cases[] = {
        {u"a\r\n\r\nb", u"", false, false, {u"a", u"", u"b"}},
        {u"a\nb\r\nc", u"", false, false, {u"a\nb", u"c"}},  // CR LF anywhere wins
        {u"a\rb", u"", false, false, {u"a", u"b"}},
        {u"a\nb\n", u"\r\n", false, false, {u"a", u"b"}},  // CR LF given means detect
        {u"\r\n", u"", false, false, {u""}},
        {u"a\r\n", u"", false, false, {u"a"}},
        {u"", u"", false, false, {}},
        {u"a|b|", u"|", false, false, {u"a", u"b"}},
        {u"a||b", u"|", false, false, {u"a", u"", u"b"}},
        {u"a\r\nb", u"", true, false, {u"a", u"", u"b"}},
        {u"x,y.z", u",.", true, true, {u"x", u"y", u"z"}},
        {u"x;y,z", u",|;", true, false, {u"x", u"y", u"z"}},
        {u"a,b;c.d!e", u",;.!", true, true, {u"a", u"b", u"c", u"d", u"e"}},
        {u"a--b-c", u"-|--", true, false, {u"a", u"", u"b", u"c"}},  // tie: earlier in the list
        {u"a,b", u",||", true, false, {u"a", u"b"}},                 // empty pieces are ignored
        {u"abc", u"|", true, false, {u"abc"}},                       // no usable separator
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.source) + " / " + ToUtf8(c.sep));
        EXPECT_EQ(ReadAll(c.source, c.sep, c.multi, c.everyChar).lines, c.lines);
    }
}

// The last line is ended by the end of the text and not by a separator, so it reports an empty
// one.
TEST(TextLineReader, ReportsTheSeparatorThatEndedEachLine) {
    EXPECT_EQ(ReadAll(u"x;y,z", u",|;", true).separators, (TextList{u";", u",", u""}));
    EXPECT_EQ(ReadAll(u"x,y.z", u",.", true, true).separators, (TextList{u",", u".", u""}));
    EXPECT_EQ(ReadAll(u"a\r\nb", u"").separators, (TextList{u"\r\n", u""}));
}

TEST(TextLineReader, PastTheEndEmptiesTheLineAndKeepsState) {
    rg_VarnixDouRuYiHangLei r;
    r.Source = u"a\n";
    r.SetSeparator(u"");
    Text line, sep;
    // The result is the offset just past the break: one unit for "a" and one for the LF.
    EXPECT_EQ(r.ReadLine(line, &sep), 2);
    EXPECT_EQ(line, u"a");
    // Any value the reader would not write itself will do; it shows that a read past the end
    // leaves the separator alone but clears the line.
    sep = u"keep";
    EXPECT_EQ(r.ReadLine(line, &sep), 2);
    EXPECT_EQ(line, u"");
    EXPECT_EQ(sep, u"keep");
}

// A new source of the same length may take over the old one's buffer; what the reader finds
// must come from the new text.
TEST(TextLineReader, ANewSourceInTheSameBufferIsReadAsItIs) {
    rg_VarnixDouRuYiHangLei r;
    r.Source = u"a;bbbbbb,c";
    r.SetSeparator(u";|,", true);
    Text line;
    r.ReadLine(line);
    ASSERT_EQ(line, u"a");
    const char16_t* buffer = r.Source.data();
    // The comma moves from offset 8 to 3. A reader that still relied on the old offset would
    // return "b,bbbb" for the next line.
    r.Source = u"a;b,bbbbbc";
    ASSERT_EQ(r.Source.data(), buffer);  // the situation this test is about
    r.ReadLine(line);
    EXPECT_EQ(line, u"b");
    r.ReadLine(line);
    EXPECT_EQ(line, u"bbbbbc");
}

TEST(TextLineReader, CopiesKeepReadingIndependently) {
    rg_VarnixDouRuYiHangLei r;
    r.Source = u"a;b;c";
    r.SetSeparator(u";|,", true);
    Text line;
    r.ReadLine(line);
    rg_VarnixDouRuYiHangLei copy(r);
    // The copied position is 2, just past "a;" in the old text, so reading starts at "yz" here.
    // The original keeps its own source and position and goes on with "b".
    copy.Source = u"x;yz;w";  // a new text of a different layout, read from the copied position
    copy.ReadLine(line);
    EXPECT_EQ(line, u"yz");
    r.ReadLine(line);
    EXPECT_EQ(line, u"b");
    EXPECT_FALSE(r.Equals(copy));
}

TEST(ByteLineReader, SplitsAtWholeUnitsOnly) {
    // U+4E20 is 20 4E in UTF-16LE and U+0041 is 41 00: the pair "20 00" straddles them at an odd
    // offset and must not split the line.
    Text word1 = u"\u4E20A", word2 = u"词";
    rg_VarnixZiJieJiDouRuYiHangLei r;
    // The separator is the byte pair 20 00 and starts at byte 4, after the two units of word1, so
    // the first line is bytes 0 to 3.
    r.Data = TextToUtf16LeBytes(word1 + u" " + word2);
    r.SetSeparator(u" ");
    std::vector<ByteBuffer> lines;
    ByteBuffer line;
    while (r.Position <= r.LastIndex) {
        r.ReadLine(line);
        lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], TextToUtf16LeBytes(word1));
    EXPECT_EQ(lines[1], TextToUtf16LeBytes(word2));
}

TEST(ByteLineReader, DetectsLineBreakPerEncoding) {
    struct Case {
        int encoding;
        ByteBuffer data;
        // Separators with zero bytes are built with an explicit length, since a plain C string
        // would end at the first zero.
        ByteBuffer separator;
        size_t lines;
    };
    const Case cases[] = {
        {0, ByteBuffer("a\r\nb\r\n"), ByteBuffer("\r\n"), 2},
        {1, ByteBuffer("a\nb\rc"), ByteBuffer("\r"), 2},
        {2, TextToUtf16LeBytes(u"a\nb"), ByteBuffer("\n\0", 2), 2},
        {3, TextToUtf16BeBytes(u"a\r\nb\r\n\r\nc"), ByteBuffer("\0\r\0\n", 4), 4},
        {2, ByteBuffer(), ByteBuffer("\n\0", 2), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        rg_VarnixZiJieJiDouRuYiHangLei r;
        // Encoding and data must be in place before SetSeparator, which picks the break and its
        // byte form from both. Without data it falls back to LF in the given encoding.
        r.Encoding = c.encoding;
        r.Data = c.data;
        r.SetSeparator(u"");
        EXPECT_EQ(r.Separator, c.separator);
        size_t n = 0;
        ByteBuffer line;
        while (r.Position <= r.LastIndex) r.ReadLine(line), ++n;
        EXPECT_EQ(n, c.lines);
        // The buffer still holds the last line read, so this shows that a read past the end clears
        // it.
        r.ReadLine(line);
        EXPECT_TRUE(line.empty());
    }
}
