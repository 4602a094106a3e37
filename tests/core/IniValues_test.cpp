#include "base/core/IniValues.h"

#include <gtest/gtest.h>

namespace {

// Every text comes back exactly from its stored form, which holds no line break: a lone CR, a lone
// LF and CR LF each as themselves, and the stored forms' own control codes as themselves.
TEST(IniValues, EveryTextReadsBackAsWritten) {
    const Text values[] = {
        u"",
        u"a\r\nb",
        u"a\rb",
        u"a\nb",
        u"\n\r",
        u"\r\r\n\n",
        u"end\r",
        u"end\n",
        u"/home/u/a\nb/",
        u"\x1E",
        u"\x1F",
        u"\x1F\x1C\x1F\x1D",
        u"\x1E\x1F\x1E\r",
        u"a\x1F" u"b\x1C",
        u"[s]\nk=v",
        Text(u"nul\0in", 6),
    };
    for (const Text& value : values) {
        SCOPED_TRACE(ToUtf8(value));
        const Text stored = IniTextToStored(value);
        EXPECT_EQ(stored.find_first_of(u"\r\n"), Text::npos);
        EXPECT_EQ(IniTextFromStored(stored), value);
        // A stored form whose line breaks were stored again reads the same.
        EXPECT_EQ(IniLineBreaksToStored(stored), stored);
    }
    // CR LF keeps the form every line break had before; the others are escaped.
    EXPECT_EQ(IniTextToStored(u"一\r\n二\r三\n四\x1E五\x1F"), u"一\x1E二\x1F\x1C三\x1F\x1D四\x1F\x1E五\x1F\x1F");
}

// What older versions wrote reads as it always did: U+001E is CR LF, and U+001F is itself unless it
// starts one of the new pairs.
TEST(IniValues, OlderStoredFormsReadAsBefore) {
    const struct {
        const char16_t* stored;
        const char16_t* value;
    } cases[] = {
        {u"一\x1E二\x1E\x1E三", u"一\r\n二\r\n\r\n三"},
        {u"\x1E", u"\r\n"},
        {u"a\x1F", u"a\x1F"},
        {u"a\x1F" u"b", u"a\x1F" u"b"},
        {u"\x1F\x1F\x1F", u"\x1F\x1F"},
        {u"plain", u"plain"},
    };
    for (const auto& c : cases) EXPECT_EQ(IniTextFromStored(c.stored), c.value) << ToUtf8(c.stored);
    // A raw value's own line breaks take their stored forms; what it already stores stays.
    EXPECT_EQ(IniLineBreaksToStored(u"a\x1E" u"b\rc\nd\r\n"), u"a\x1E" u"b\x1F\x1C" u"c\x1F\x1D" u"d\x1E");
}

}  // namespace
