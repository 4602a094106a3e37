#include "text/FileNames.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

Text Units(std::initializer_list<char16_t> units) {
    return Text(units);
}

// A code point as UTF-16.
Text CodePointText(char32_t c) {
    if (c < 0x10000) return Text(1, char16_t(c));
    return Text{char16_t(0xD800 + ((c - 0x10000) >> 10)), char16_t(0xDC00 + ((c - 0x10000) & 0x3FF))};
}

std::string UnitsForTrace(const Text& text) {
    std::string out;
    for (char16_t c : text) {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "%04X ", unsigned(c));
        out += buffer;
    }
    return out;
}

}  // namespace

TEST(FileNames, ShownNameShowsByCodePointWhatShowsNothing) {
    struct Case {
        const char* kind;
        char32_t c;
        const char16_t* shown;  // how "a" + c + "b" is shown
    };
    const Case cases[] = {
        {"combining kana voiced sound mark", 0x3099, u"a<U+3099>b"},
        {"combining kana semi-voiced sound mark", 0x309A, u"a<U+309A>b"},
        {"ideographic tone mark", 0x302A, u"a<U+302A>b"},
        {"Arabic fathatan", 0x064B, u"a<U+064B>b"},
        {"Cyrillic titlo", 0x0483, u"a<U+0483>b"},
        {"Hebrew hiriq", 0x05B4, u"a<U+05B4>b"},
        {"Thai tone mark", 0x0E48, u"a<U+0E48>b"},
        {"combining acute accent", 0x0301, u"a<U+0301>b"},
        {"enclosing circle", 0x20DD, u"a<U+20DD>b"},
        {"Khmer inherent vowel (default ignorable)", 0x17B5, u"a<U+17B5>b"},
        {"Hangul filler (default ignorable letter)", 0x3164, u"a<U+3164>b"},
        {"shorthand format letter overlap", 0x1BCA0, u"a<U+1BCA0>b"},
        {"Egyptian hieroglyph vertical joiner", 0x13430, u"a<U+13430>b"},
        {"tag character", 0xE0041, u"a<U+E0041>b"},
        {"zero width space", 0x200B, u"a<U+200B>b"},
        {"blank braille pattern", 0x2800, u"a<U+2800>b"},
        {"no-break space", 0x00A0, u"a<U+00A0>b"},
        {"ideographic space", 0x3000, u"a<U+3000>b"},
        {"line feed", 0x000A, u"a<U+000A>b"},
        {"line separator", 0x2028, u"a<U+2028>b"},
        {"unassigned", 0x0378, u"a<U+0378>b"},
        {"noncharacter", 0xFFFF, u"a<U+FFFF>b"},
        {"lone high surrogate", 0xD800, u"a<U+D800>b"},
        {"byte of a name that is not UTF-8", 0xDCFF, u"a<0xFF>b"},
        // Characters that show themselves.
        {"space", 0x0020, u"a b"},
        {"precomposed letter", 0x00E4, u"a\u00E4b"},
        {"precomposed kana", 0x304C, u"a\u304Cb"},
        {"ideograph", 0x4E2D, u"a\u4E2Db"},
        {"spacing mark", 0x0903, u"a\u0903b"},
        {"replacement character", 0xFFFD, u"a\uFFFDb"},
        {"private use", 0xE000, u"a\uE000b"},
        {"emoji", 0x1F600, u"a\U0001F600b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(ShownName(u"a" + CodePointText(c.c) + u"b"), c.shown);
    }
}

TEST(FileNames, AnEditOfTheShownFormIsAnEditOfTheName) {
    struct Case {
        const char* what;
        Text name, edited, expected;
        size_t caret;  // in the new shown form
    };
    const Text cr = u"a\rb";  // shown "a<U+000D>b"
    const Case cases[] = {
        {"unchanged", cr, u"a<U+000D>b", cr, 3},
        {"typed at the end", cr, u"a<U+000D>bx", u"a\rbx", 11},
        {"typed at the start", cr, u"xa<U+000D>b", u"xa\rb", 1},
        {"typed inside a code point goes after it", cr, u"a<U+00x0D>b", u"a\rxb", 10},
        {"a \"<\" typed before a code point stays before it", cr, u"a<<U+000D>b", u"a<\rb", 2},
        {"backspace on its \">\" takes the character", cr, u"a<U+000Db", u"ab", 1},
        {"delete on its \"<\" takes the character", cr, u"aU+000D>b", u"ab", 1},
        {"a part replaced takes the whole character", cr, u"a<U+x>b", u"axb", 2},
        {"one of two like code points removed", u"\r\n", u"<U+000A>", u"\n", 0},
        {"the second of two removed", u"\r\n", u"<U+000D>", u"\r", 8},
        {"backspace beside a like code point", u"\r\n", u"<U+000D<U+000A>", u"\n", 0},
        {"pasted over everything", u"/t/a\rb/", u"/u/c\nd", u"/u/c\nd", 13},
        {"pasted at the end", u"/t/a\rb/", u"/t/a<U+000D>b/c\nd/", u"/t/a\rb/c\nd/", 25},
        {"text that looks like a code point comes in as text", u"a", u"a<U+000D>", u"a<U+000D>", 9},
        {"a byte that is not UTF-8 stays", Units({u'x', 0xDCFF}), u"<0xFF>", Units({0xDCFF}), 0},
        {"half of a pair replaced", u"\U0001F600", u"\U0001F601", u"\U0001F601", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        size_t caret = 3;
        EXPECT_EQ(NameFromShownEdit(c.name, c.edited, &caret), c.expected);
        EXPECT_EQ(caret, c.caret);
    }
}

TEST(FileNames, EditsAtCharacterBoundariesComeBackExactly) {
    // Random names of characters that show themselves and characters that do not; each is edited in
    // its shown form the way a user does it (characters inserted, a stretch deleted or replaced,
    // always between whole characters as shown), and the edit of the shown form must give exactly
    // the same edit of the name.
    const std::vector<Text> alphabet = {u"z",     u"\u4E2D", u"\r",     u"\n",         u"\u200B",
                                        u"\u3099", Units({0xDCFF}), u"\u00A0", u"\U0001F600", u"\U000E0041"};
    std::mt19937 random(20240611);
    const auto pick = [&](size_t n) { return size_t(random() % n); };
    for (int round = 0; round < 3000; ++round) {
        std::vector<Text> characters(pick(7));
        for (Text& c : characters) c = alphabet[pick(alphabet.size())];
        const size_t i = pick(characters.size() + 1);
        const size_t j = i + pick(characters.size() - i + 1);
        Text typed;
        for (size_t k = pick(3); k > 0; --k) typed += alphabet[pick(alphabet.size())];
        Text name, before, after;
        for (size_t k = 0; k < characters.size(); ++k) {
            name += characters[k];
            if (k < i) before += characters[k];
            if (k >= j) after += characters[k];
        }
        const Text edited = ShownName(before) + typed + ShownName(after);
        const Text expected = before + typed + after;
        ASSERT_EQ(NameFromShownEdit(name, edited), expected)
            << "name " << UnitsForTrace(name) << "edited " << UnitsForTrace(edited);
    }
}
