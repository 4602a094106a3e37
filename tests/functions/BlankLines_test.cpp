/*
 * Runs a table of setting combinations through the engine's blank-line step and compares the text
 * each one leaves. The loop copies a row's numbers into new settings, lets the engine rewrite a
 * Text in place and checks it against the row's expected text. One engine serves every row, so a
 * row's result must not depend on the rows before it.
 */
#include <gtest/gtest.h>

#include "engine/FakeEngineHost.h"

namespace {

TEST(BlankLineFunction, SettingsMapOntoTheLineFormatterAndTheWholeText) {
    struct Case {
        int32_t blank, space, perLine, indent, tags;
        const char16_t* content;
        const char16_t* expected;
    };
    // Four lines, of which the empty one and the one holding two spaces both count as blank: blank
    // 1 removes both, blank 2 leaves one empty line. The rows keep its c_str(), so it must outlive
    // them and stay unmodified.
    const Text four = u"a\r\n\r\n  \r\nb";
    const Case cases[] = {
        // Nothing chosen: unchanged, line breaks included, whatever 逐行处理 says.
        {0, 0, 1, 0, 0, u"a\n\n b \r", u"a\n\n b \r"},
        {0, 0, 0, 0, 0, u"a\n\n b \r", u"a\n\n b \r"},
        {1, 0, 1, 0, 0, four.c_str(), u"a\r\nb"},
        {2, 0, 1, 0, 0, four.c_str(), u"a\r\n\r\nb"},
        {3, 0, 1, 0, 0, four.c_str(), u"a\r\n\r\nb"},  // not offered: acts as 2
        // None (a stored choice outside the options) does nothing, as 0 does.
        {-1, 0, 1, 0, 0, four.c_str(), four.c_str()},
        {-1, -1, 1, -1, 0, u"a\n\n b \r", u"a\n\n b \r"},
        {0, 1, 1, 0, 0, u" a b\u3000\r\n\tc\u00A0", u"ab\r\nc"},
        {0, 1, 0, 0, 0, u" a b\u3000\r\n\tc\u00A0", u"abc\u00A0"},
        {0, 2, 0, 0, 0, u" a \r\n b ", u"a \r\n b"},
        {0, 3, 0, 0, 0, u" a \r\n b ", u"a \r\n b "},
        {0, 4, 0, 0, 0, u" a \r\n b ", u" a \r\n b"},
        {0, 3, 1, 0, 0, u" a \r\n b ", u"a \r\nb "},
        {0, 7, 1, 0, 0, u" a \r\n b ", u" a\r\n b"},   // above the table: its last entry
        {0, 7, 0, 0, 0, u" a \r\n b ", u" a \r\n b "},
        {0, 0, 1, 8, 0, u"a\r\nb", u"\ta\r\n\tb"},
        {0, 0, 1, 12, 0, u"a", u"\ta"},
        {0, 0, 1, 6, 0, u"a", u"&nbsp;&nbsp;a"},
        {0, 0, 1, 5, 0, u"a", u"\u3000\u3000\u3000\u3000a"},
        {0, 0, 1, 3, 0, u"a", u"        a"},
        {0, 0, 1, 0, 1, u"a\r\n \t\u3000\r\n\r\nb", u"<p>a</p>\r\n \t\u3000\r\n\r\n<p>b</p>"},
        {0, 0, 1, 6, 1, u"a\r\n", u"<p>&nbsp;&nbsp;a</p>"},
        {0, 0, 1, 6, 1, u"a\r\n\r\nb", u"<p>&nbsp;&nbsp;a</p>\r\n<p>&nbsp;&nbsp;</p>\r\n<p>&nbsp;&nbsp;b</p>"},
        // The whole-text trim comes after the tags were written.
        {0, 2, 0, 0, 1, u"  a  \r\nb ", u"<p>  a  </p>\r\n<p>b </p>"},
    };
    FakeEngineHost host;
    RunEngine engine(host);
    for (const Case& c : cases) {
        rg_KongHangGongNeng s;
        s.空行处理 = c.blank;
        s.空格处理 = c.space;
        // Decides whether the trim sees single lines or the whole text: with space 3, " a \r\n b "
        // becomes "a \r\nb " for 1 but "a \r\n b " for 0.
        s.逐行处理 = c.perLine;
        s.缩进处理 = c.indent;
        s.加入段落标签 = c.tags;
        Text content = c.content;
        engine.ApplyBlankLineFunction(s, content);
        EXPECT_EQ(content, c.expected) << ToUtf8(c.content) << " blank " << c.blank << " space " << c.space
                                       << " perLine " << c.perLine << " indent " << c.indent;
    }
}

}  // namespace
