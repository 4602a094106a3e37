/*
 * Pins down the URL, backslash, character reference and digit conversions of text through tables
 * of input and expected output. The coding functions edit their argument in place, so each loop
 * works on a copy and keeps the input for the failure message. Fixed tables settle the exact
 * output and the handling of malformed input. Round-trip tests then feed encoder output to the
 * matching decoder with the same form number, since the form alone tells the decoder how to read
 * the codes.
 */
#include "text/Escapes.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/core/Charset.h"

TEST(UrlEncode, FormsAndOptions) {
    struct Case {
        Text in;
        // Picks the bytes behind each %XX: 0 uses the named charset, 1 UTF-8, 2 UTF-16
        // little-endian, 3 UTF-16 big-endian. "中" is U+4E2D, hence %2D%4E in form 2 and %4E%2D in
        // form 3.
        int32_t form;
        // The options are independent. With ascii on and the others off, "A&\r\n" becomes
        // "%41&\r\n": the letter is coded while "&" and the line break stay raw. A space, "+" and
        // "%" are escaped even with every option off.
        bool ascii, lineBreaks, connectors;
        // Matters for form 0. An unknown name gives C4 E3 BA C3 for "你好", its GBK bytes, so that
        // row depends on the fallback charset being a GBK-compatible one.
        Text charset;
        Text want;
    } cases[] = {
        {u"a b&c=中", 1, false, true, true, u"", u"a%20b%26c%3D%E4%B8%AD"},
        {u"a b&c=中", 1, false, false, false, u"", u"a%20b&c=%E4%B8%AD"},
        {u"+%", 1, false, false, false, u"", u"%2B%25"},
        {u"+%", 1, true, false, false, u"", u"%2B%25"},
        {u"A&\r\n", 1, true, false, false, u"", u"%41&\r\n"},
        {u"A&?\r\n", 1, true, true, true, u"", u"%41%26%3F%0D%0A"},
        {u"x\r\n?", 1, false, true, false, u"", u"x%0D%0A?"},
        {u"中", 2, false, true, true, u"", u"%2D%4E"},
        {u" a", 2, false, true, true, u"", u"%20%00a"},
        {u"中", 3, false, true, true, u"", u"%4E%2D"},
        {u" a", 3, false, true, true, u"", u"%00%20a"},
        {u" a", 9, false, true, true, u"", u"%00%20a"},  // any other form acts as UTF-16BE
        {u"é", 2, false, true, true, u"", u"%E9%00"},    // high byte 0, low byte >= 128
        {u"你好 a", 0, false, true, true, u"", u"%C4%E3%BA%C3%20a"},
        {u"你好", 0, false, true, true, u"Big5", u"%A7A%A6n"},  // trail bytes below 128 stay letters
        {u"你好", 0, false, true, true, u"utf-8", u"%E4%BD%A0%E5%A5%BD"},
        {u"你好", 0, false, true, true, u"no-such-charset", u"%C4%E3%BA%C3"},  // ANSI then
        {u"", 1, true, true, true, u"", u""},
    };
    for (const auto& c : cases) {
        Text t = c.in;
        UrlEncodeText(t, c.form, c.ascii, c.lineBreaks, c.connectors, c.charset);
        EXPECT_EQ(ToUtf8(t), ToUtf8(c.want)) << ToUtf8(c.in) << " form " << c.form;
    }
    // The copying variant must leave its source alone, which the second check confirms.
    const Text source = u"a b&中";
    EXPECT_EQ(UrlEncodeCopy(source, 1), u"a%20b%26%E4%B8%AD");
    EXPECT_EQ(source, u"a b&中");
}

// Malformed escapes stay as typed: "%4g1" comes back whole instead of losing its "%4". A "+" is
// not turned into a space. In form 3, "%4E%2DA%00%20" reads as 4E2D, 0041, 0020; taking the raw
// "A" as a single byte would shift the pairs after it.
TEST(UrlDecode, FormsAndMalformedInput) {
    struct Case {
        Text in;
        int32_t form;
        Text charset;
        Text want;
    } cases[] = {
        {u"%E4%B8%AD", 1, u"", u"中"},
        {u"%e4%b8%ad", 1, u"", u"中"},
        {u"100%", 1, u"", u"100%"},
        {u"%zz", 1, u"", u"%zz"},
        {u"%4", 1, u"", u"%4"},
        {u"%4g1", 1, u"", u"%4g1"},
        {u"a+b", 1, u"", u"a+b"},
        {u"中%20文", 1, u"", u"中 文"},
        {u"😀%21", 1, u"", u"😀!"},  // a surrogate pair stays whole
        {u"%C4%E3%BA%C3", 0, u"", u"你好"},
        {u"中%C4%E3", 0, u"", u"中你"},
        {u"%A7A%A6n", 0, u"big5", u"你好"},
        {u"%2D%4E%41%00", 2, u"", u"中A"},
        // UTF-16 forms: big-endian in form 3; a character not escaped is a whole unit.
        {u"%4E%2D%00%41", 3, u"", u"中A"},
        {u"%4E%2DA%00%20", 3, u"", u"中A "},
        {u"%2D%4EA", 2, u"", u"中A"},
        {u"中%4E%2D", 3, u"", u"中中"},
        {u"%00a", 1, u"", Text(u"\0a", 2)},  // a decoded NUL stays
    };
    for (const auto& c : cases) {
        Text t = c.in;
        UrlDecodeText(t, c.form, c.charset);
        EXPECT_EQ(ToUtf8(t), ToUtf8(c.want)) << ToUtf8(c.in) << " form " << c.form;
    }
}

TEST(UrlCoding, RoundTripsInEveryForm) {
    const Text sample = u"新闻 a+b=c&d?e%f\r\n完。";
    // With every option on, the output must be pure ASCII. The emoji is left to the UTF-16 forms
    // below, because a charset such as GBK has no code for it.
    for (int32_t form : {0, 1}) {
        Text t = sample;
        UrlEncodeText(t, form, true, true, true);
        for (char16_t c : t) EXPECT_LT(c, 128);
        UrlDecodeText(t, form);
        EXPECT_EQ(t, sample) << "form " << form;
    }
    for (int32_t form : {2, 3}) {
        // With ascii off, raw letters stand between two-byte escapes, so the decoder has to keep
        // the byte pairs aligned across them.
        for (bool ascii : {true, false}) {
            Text t = sample + u"😀";
            UrlEncodeText(t, form, ascii, true, true);
            UrlDecodeText(t, form);
            EXPECT_EQ(t, sample + u"😀") << "form " << form << " ascii " << ascii;
        }
    }
}

TEST(EscapeTextToCodes, FormsAndOptions) {
    struct Case {
        Text in;
        bool ascii, lineBreaks;
        int32_t form;
        Text want;
    } cases[] = {
        {u"中/", false, false, 0, u"\\u4E2D\\/"},
        {u"\"'\\{}[]", false, false, 0, u"\\\"\\'\\\\\\{\\}\\[\\]"},
        {u"a\r\nb", false, true, 0, u"a\\nb"},
        {u"\r", false, true, 0, u"\\r"},
        {u"a\r\r\nb", false, true, 0, u"a\\u000D\\nb"},  // "\\r\\n" would read back as one CR LF
        {u"\t\n", false, true, 0, u"\\t\\n"},
        {u"a\r\n", false, false, 0, u"a\r\n"},
        {u"A\r\n", true, false, 0, u"\\u0041\r\n"},
        {u"A\t", true, true, 0, u"\\u0041\\t"},
        {u"中", false, false, 1, u"&#x4E2D;"},
        {u"\r\n", false, true, 1, u"&#x000D;&#x000A;"},
        {u"/", false, false, 1, u"/"},  // the backslash set belongs to form 0 only
        {u"中", false, false, 2, u"&#20013;"},
        {u"A", true, false, 2, u"&#65;"},
        {u"😀", false, false, 0, u"\\uD83D\\uDE00"},
        {u"ab", true, true, 7, u"ab"},  // an unknown form leaves the text alone
    };
    for (const auto& c : cases) {
        Text t = c.in;
        EscapeTextToCodes(t, c.ascii, c.lineBreaks, c.form);
        EXPECT_EQ(ToUtf8(t), ToUtf8(c.want)) << ToUtf8(c.in) << " form " << c.form;
    }
    // No line-break flag is passed as true here, yet the LF is escaped: the copying variant does
    // that on its own.
    EXPECT_EQ(EscapeTextToCodesCopy(u"中\n", false, 0), u"\\u4E2D\\n");
}

TEST(UnescapeTextCodes, BackslashForm) {
    struct Case {
        Text in, want;
    } cases[] = {
        {u"\\u4e2d\\u4E2D", u"中中"},
        {u"%u4E2D", u"中"},
        {u"\\r\\n", u"\r\n"},
        {u"\\n", u"\r\n"},
        {u"a\\rb", u"a\rb"},
        {u"\\t", u"\t"},
        {u"\\q\\\\\\/\\\"", u"q\\/\""},
        {u"\\u12", u"\\u12"},
        {u"x\\", u"x\\"},
        {u"%20", u"%20"},
        {u"\\uD83D\\uDE00", u"😀"},
        {u"\\u0000", Text(1, u'\0')},
    };
    for (const auto& c : cases) {
        Text t = c.in;
        UnescapeTextCodes(t, 0);
        EXPECT_EQ(ToUtf8(t), ToUtf8(c.want)) << ToUtf8(c.in);
    }
}

// A decimal or named reference may end with the text, but the hexadecimal one needs a unit after
// its four digits and consumes it whatever it is. For decimal codes, 65601 - 65536 = 65 gives "A".
// Names are case-sensitive, and unknown ones stay as typed.
TEST(UnescapeTextCodes, CharacterReferences) {
    struct Case {
        Text in, want;
    } cases[] = {
        {u"&#20013;&#x4E2D;&amp;&nbsp;&emsp;", u"中中& \u3000"},
        {u"&bogus;", u"&bogus;"},
        {u"&#12a;", u"&#12a;"},
        {u"&amp", u"&"},
        {u"&#65", u"A"},
        {u"&#", u"&#"},
        {u"& b", u"& b"},
        {u"&#x4E2D", u"&#x4E2D"},  // the unit after the digits is missing
        {u"&#x4E2Dz", u"中"},      // that unit is not looked at
        {u"&#65601;", u"A"},       // low 16 bits
        {u"&Aacute;&aacute;&AACUTE;", u"Áá&AACUTE;"},
        {u"&ldquo;x&rdquo;", u"\u201Cx\u201D"},
        {u"&lt;p&gt;", u"<p>"},
    };
    // Both reference forms must decode alike, so hexadecimal, decimal and named references can be
    // mixed in one text.
    for (int32_t form : {1, 2})
        for (const auto& c : cases) {
            Text t = c.in;
            UnescapeTextCodes(t, form);
            EXPECT_EQ(ToUtf8(t), ToUtf8(c.want)) << ToUtf8(c.in) << " form " << form;
        }
}

TEST(Escapes, RoundTripsInEveryForm) {
    // Each LF here follows a CR, so even form 0 must return the text exactly. The literal "&amp;"
    // must survive too, which works because ascii is on and its "&" is itself escaped.
    const Text sample = u"标题 \"q\" [a]{b}/c\\d\r\n\t😀&amp;\r\r\n\r\r\r\n\r";
    for (int32_t form : {0, 1, 2}) {
        Text t = sample;
        EscapeTextToCodes(t, true, true, form);
        for (char16_t c : t) EXPECT_LT(c, 128);
        UnescapeTextCodes(t, form);
        EXPECT_EQ(ToUtf8(t), ToUtf8(sample)) << "form " << form;
    }
}

// Every short text over the characters that take part in line-break and backslash escapes reads
// back as it was, in every form and with either option; only a lone LF comes back as CR LF in form 0
// ("\n" stands for a line break). A raw "%" or "&" is left out where ASCII stays unescaped: those
// read as the start of an escape by design.
TEST(Escapes, ShortTextsRoundTrip) {
    // The letters n, r and u can imitate an escape after a backslash: a typed backslash and "n"
    // must not come back as a line break.
    const Text backslashSet = u"\r\n\t\\nru中";
    // Digits and punctuation next to a code test where it ends: "中0" becomes "&#x4E2D;0" and must
    // keep its 0.
    const Text referenceSet = u"\r\n\t#;x0中";
    for (int32_t form : {0, 1, 2}) {
        for (bool ascii : {false, true}) {
            for (bool lineBreaks : {false, true}) {
                const Text& alphabet = form == 0 ? backslashSet : referenceSet;
                std::vector<Text> texts = {Text()};
                // Builds the texts length by length: from..to spans those one unit shorter, and
                // each is extended by every character. With 8 characters and lengths 0 to 5 that
                // makes 1 + 8 + 64 + 512 + 4096 + 32768 = 37449 texts.
                for (size_t from = 0, length = 1; length <= 5; ++length) {
                    // Taken before the loop because push_back grows the vector; otherwise the loop
                    // would run into its own additions.
                    const size_t to = texts.size();
                    for (size_t k = from; k < to; ++k)
                        for (char16_t c : alphabet) texts.push_back(texts[k] + c);
                    from = to;
                }
                for (const Text& text : texts) {
                    Text want;
                    for (size_t i = 0; i < text.size(); ++i) {
                        // Looks back in the source text, not in want, so "\n\r\n" is expected as
                        // "\r\n\r\n" and an existing CR LF gains nothing.
                        if (form == 0 && lineBreaks && text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r'))
                            want.push_back(u'\r');
                        want.push_back(text[i]);
                    }
                    Text t = text;
                    EscapeTextToCodes(t, ascii, lineBreaks, form);
                    UnescapeTextCodes(t, form);
                    // FAIL returns from the test, so the first mismatch ends the run instead of
                    // flooding the output.
                    if (t != want)
                        FAIL() << "form " << form << " ascii " << ascii << " line breaks " << lineBreaks << " text "
                               << ToUtf8(text) << " gives " << ToUtf8(t);
                }
            }
        }
    }
}

TEST(Escapes, EntityTable) {
    const Text& table = HtmlEntityTable();
    EXPECT_TRUE(TextStartsWith(table, u"&emsp; &#12288;\r\n&quot; &#34;\r\n"));
    EXPECT_TRUE(TextEndsWith(table, u"&rdquo; &#8221;"));
    // The table ends without a line break, so the split yields no empty last piece and the count
    // equals the number of entries.
    EXPECT_EQ(TextSplit(table, u"\r\n").size(), 102u);
    // A plain space, not U+00A0, in line with the decoding test above; -1 means the name is not
    // found.
    EXPECT_EQ(LookupHtmlEntity(u"nbsp"), 32);
    EXPECT_EQ(LookupHtmlEntity(u"circ"), 194);
    EXPECT_EQ(LookupHtmlEntity(u"ieth"), 240);
    EXPECT_EQ(LookupHtmlEntity(u"Nbsp"), -1);
    EXPECT_EQ(LookupHtmlEntity(u"hellip"), -1);
}

TEST(Escapes, DigitTexts) {
    struct Hex {
        int32_t n;
        // At least two digits, more when needed, and empty for a negative number.
        Text want;
    } hex[] = {{5, u"05"}, {255, u"FF"}, {20013, u"4E2D"}, {0, u"00"}, {-1, u""}};
    for (const auto& c : hex) EXPECT_EQ(FormatHexDigits(c.n), c.want) << c.n;

    EXPECT_EQ(CombineBytesToWord(0x4E, 0x2D), 0x4E2D);
    // The explicit length keeps the leading NUL in the string. 0xFF must print as 255, not as -1.
    EXPECT_EQ(FormatBytesAsDecimalList(std::string("\0A\xFF", 3)), u"0,65,255");
    EXPECT_EQ(FormatBytesAsDecimalList(""), u"");

    // Starts with content to show that the parser replaces the buffer rather than appending.
    ByteBuffer bytes = "junk";
    ParseDecimalListToBytes(u" 1, 300,,x", bytes);
    // 300 keeps its low byte, 300 - 256 = 44 = 0x2C. Four comma-separated pieces give three bytes
    // here, so positions in the list and in the buffer need not match.
    EXPECT_EQ(bytes, std::string("\x01\x2C\x00", 3));
    ParseDecimalListToBytes(u"-1,+7", bytes);
    EXPECT_EQ(bytes, "\xFF\x07");
    // Covers NUL and both sides of the signed byte boundary, 0x7F and 0x80.
    const ByteBuffer all = std::string("\0\x7F\x80\xFF", 4);
    ParseDecimalListToBytes(FormatBytesAsDecimalList(all), bytes);
    EXPECT_EQ(bytes, all);

    // Eight digits is a minimum width, not a limit: 300 = 256 + 32 + 8 + 4 takes nine. Negative
    // numbers give eight zeros.
    struct Bin {
        int32_t n;
        Text want;
    } bins[] = {
        {5, u"00000101"}, {300, u"100101100"}, {0, u"00000000"}, {-3, u"00000000"}, {255, u"11111111"}};
    for (const auto& c : bins) EXPECT_EQ(FormatBinary8(c.n), c.want) << c.n;
    EXPECT_EQ(ParseBinaryText(u"00000101"), 5);
    EXPECT_EQ(ParseBinaryText(u"100101100"), 300);
    EXPECT_EQ(ParseBinaryText(u""), 0);
    EXPECT_EQ(ParseBinaryText(u"2"), 2);  // units are not checked
}
