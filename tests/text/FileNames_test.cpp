#include "text/FileNames.h"

#include <gtest/gtest.h>

#include <map>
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

// Latin letters beside Cyrillic or Greek ones that look like them: in a word that mixes them, the
// letters foreign to the word show by code point; words of one script, and scripts side by side in
// different words, show themselves.
TEST(FileNames, LookAlikeLettersInAWordOfMixedScriptsShowByCodePoint) {
    const struct {
        const char* what;
        const char16_t *name, *shown;
    } cases[] = {
        {"Latin", u"/tmp/path", u"/tmp/path"},
        {"a Cyrillic a in a Latin word", u"/tmp/p\u0430th", u"/tmp/p<U+0430>th"},
        {"a Greek omicron in a Latin word", u"p\u03BFrt", u"p<U+03BF>rt"},
        {"Cyrillic", u"\u041C\u043E\u0441\u043A\u0432\u0430", u"\u041C\u043E\u0441\u043A\u0432\u0430"},
        {"a Latin o in a Cyrillic word", u"\u041Co\u0441\u043A\u0432\u0430", u"\u041C<U+006F>\u0441\u043A\u0432\u0430"},
        {"Greek", u"\u0391\u03B8\u03AE\u03BD\u03B1", u"\u0391\u03B8\u03AE\u03BD\u03B1"},
        {"Cyrillic beside Greek, no Latin", u"\u03A9\u043C\u0435\u0433\u0430", u"\u03A9\u043C\u0435\u0433\u0430"},
        {"equal counts: Latin is the word's own", u"\u0430b", u"<U+0430>b"},
        {"three scripts", u"a\u03B1\u0430", u"a<U+03B1><U+0430>"},
        {"fullwidth Latin counts as Latin", u"\uFF50\u0430\uFF54\uFF48", u"\uFF50<U+0430>\uFF54\uFF48"},
        {"a mark stays in the word", u"p\u0430\u0301th", u"p<U+0430><U+0301>th"},
        {"ideographs before a mixed word", u"\u6587\u4EF6p\u0430th", u"\u6587\u4EF6p<U+0430>th"},
        {"ideographs before a Latin word", u"\u6587\u4EF6path", u"\u6587\u4EF6path"},
        {"words of different scripts", u"\u041C\u043E\u0438 path/\u0444\u0430\u0439\u043B.txt",
         u"\u041C\u043E\u0438 path/\u0444\u0430\u0439\u043B.txt"},
        {"a digit ends a word", u"p\u0430th2\u043E", u"p<U+0430>th2\u043E"},
        {"a mixed word beside a control character", u"p\u0430\nth", u"p<U+0430><U+000A>th"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ShownName(c.name), c.shown);
        EXPECT_EQ(NameFromShownEdit(u"x", c.shown), c.name) << "the shown text gives back the name";
        const Text shown = ShownName(c.name);
        EXPECT_EQ(NamePartShownAt(c.name, 0, shown.size()), c.name) << "a copy of all of it is the name";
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
        {"a code point's form typed stands for its character", u"a", u"a<U+000D>", u"a\r", 9},
        {"the \">\" that completes a form", u"a<U+000Db", u"a<U+000D>b", u"a\rb", 9},
        {"an undo back to the shown form gives the name", u"x", u"a<U+000A>b", u"a\nb", 10},
        {"a name's own form stays text beside an edit", u"q<U+000A>z", u"q<U+003C>U+000A>zz", u"q<U+000A>zz", 18},
        {"a form's \"<\" escaped stays text", u"", u"<U+003C>U+000A>", u"<U+000A>", 15},
        {"a space typed at the end", u"tr", u"tr ", u"tr ", 10},
        {"typed after a trailing space", u"tr ", u"tr<U+0020>x", u"tr x", 4},
        {"a byte that is not UTF-8 stays", Units({u'x', 0xDCFF}), u"<0xFF>", Units({0xDCFF}), 0},
        {"half of a pair replaced", u"\U0001F600", u"\U0001F601", u"\U0001F601", 2},
        {"a Cyrillic letter typed into a Latin word shows by code point", u"pth", u"p\u0430th", u"p\u0430th", 9},
        {"a look-alike's form typed stands for it", u"pth", u"p<U+0430>th", u"p\u0430th", 9},
        {"backspace on a look-alike's \">\" takes it", u"p\u0430th", u"p<U+0430th", u"pth", 1},
        {"the last Latin letter deleted leaves a Cyrillic word", u"\u0430b", u"<U+0430>", u"\u0430", 1},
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
    const std::vector<Text> alphabet = {u"z",      u"\u4E2D",      u"\r",      u"\n",         u"\u200B",
                                        u"\u3099", Units({0xDCFF}), u"\u00A0", u"\U0001F600", u"\U000E0041",
                                        u"\u0430", u"\u03BF"};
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

// Names that look alike in print never show alike, and the shown text gives back the name.
TEST(FileNames, DifferentNamesNeverShowAlike) {
    const struct {
        Text name;
        const char16_t* shown;
    } cases[] = {
        {u"q\nz", u"q<U+000A>z"},
        {u"q<U+000A>z", u"q<U+003C>U+000A>z"},
        {u"<0xFF>", u"<U+003C>0xFF>"},
        {u"<U+10FFFF>", u"<U+003C>U+10FFFF>"},
        {u"<<U+0041>>", u"<<U+003C>U+0041>>"},
        // Not the form of a code point: shown as it is.
        {u"<U+41>", u"<U+41>"},
        {u"<U+0000041>", u"<U+0000041>"},
        {u"<U+110000>", u"<U+110000>"},
        {u"<u+000a>", u"<u+000a>"},
        {u"<0x41>", u"<0x41>"},
        {u"a<", u"a<"},
        {u"tr ", u"tr<U+0020>"},
        {u"tr  ", u"tr<U+0020><U+0020>"},
        {u"t r", u"t r"},
        {u" ", u"<U+0020>"},
        {u"tr\t", u"tr<U+0009>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(UnitsForTrace(c.name));
        EXPECT_EQ(ShownName(c.name), c.shown);
    }

    // Every name made of up to four of these pieces: pieces that together make or break a code
    // point's form, blanks at the end, and the characters the forms stand for.
    const std::vector<Text> pieces = {u"<U+000A>", u"<",  u"U+000A>",      u"\n",      u" ", u"<0xFF>",
                                      Units({0xDCFF}), u"x", u"\t", Units({0xD800}), u"\u200F", u"0",
                                      u"o", u"\u043E", u"\u03BF", u"<U+043E>"};
    std::map<Text, Text> nameOfShown;
    std::vector<size_t> at;
    while (at.size() <= 4) {
        Text name;
        for (size_t i : at) name += pieces[i];
        const Text shown = ShownName(name);
        const auto it = nameOfShown.emplace(shown, name).first;
        ASSERT_EQ(it->second, name) << UnitsForTrace(name) << "and " << UnitsForTrace(it->second) << "both show as "
                           << UnitsForTrace(shown);
        // The shown text, brought back whole (an undo, a retyping), gives back the name; so does a
        // copy of all of it.
        ASSERT_EQ(NameFromShownEdit(u"\u4E2D", shown), name) << UnitsForTrace(shown);
        ASSERT_EQ(NamePartShownAt(name, 0, shown.size()), name);
        // The next name: count up in base pieces.size(), one more piece after the last.
        size_t k = 0;
        while (k < at.size() && ++at[k] == pieces.size()) at[k++] = 0;
        if (k == at.size()) at.push_back(0);
    }
}

// A copy of any stretch of a shown name takes the name's part, and a paste is taken as it is.
TEST(FileNames, CopyAndPasteOfAShownFormTakeTheNameItself) {
    std::mt19937 random(20261216);
    const std::vector<Text> alphabet = {u"<", u"U", u"+", u"0", u"A", u">", u"x", u" ", u"\t", u"\n",
                                        Units({0xDCFF}), Units({0xD800}), u"\u202E", u"\u4E2D", u"\U0001F600",
                                        u"\u0430"};
    for (int round = 0; round < 3000; ++round) {
        Text name;
        for (size_t k = random() % 12; k > 0; --k) name += alphabet[random() % alphabet.size()];
        const Text shown = ShownName(name);
        const size_t from = random() % (shown.size() + 1);
        const size_t to = from + random() % (shown.size() - from + 1);
        const Text part = NamePartShownAt(name, from, to);
        // Pasting back what was copied over the same stretch leaves the name as it was.
        ASSERT_EQ(NameFromShownPaste(name, from, to, part), name) << UnitsForTrace(name) << from << "-" << to;
        // A paste replaces the stretch by the pasted text, character for character.
        ASSERT_EQ(NameFromShownPaste(name, 0, shown.size(), shown), name) << "a paste of the shown form over itself";
        size_t caret = 0;
        const Text pasted = u"<U+000A>" + part;
        const Text result = NameFromShownPaste(name, from, to, pasted, &caret);
        // What is up to the caret is the name's part before the stretch, then the pasted text; the
        // rest is the name's part after the stretch.
        const Text upToCaret = NamePartShownAt(result, 0, caret);
        ASSERT_GE(upToCaret.size(), pasted.size()) << UnitsForTrace(result);
        const size_t before = upToCaret.size() - pasted.size();
        EXPECT_EQ(upToCaret.substr(before), pasted);
        EXPECT_EQ(result.substr(0, before) + part + result.substr(upToCaret.size()), name) << UnitsForTrace(result);
    }
    // A paste that leaves the shown text as it was keeps the name: the shown form of a line feed
    // pasted over itself is the line feed, not the eight characters.
    EXPECT_EQ(NameFromShownPaste(u"/t/q\nz", 0, 13, u"/t/q<U+000A>z"), u"/t/q\nz");
    EXPECT_EQ(NameFromShownPaste(u"/t/q\nz", 0, 13, u"/t/q<U+000A>zz"), u"/t/q<U+000A>zz");
    EXPECT_EQ(NameFromShownPaste(u"a\rb", 3, 5, u"x"), u"axb") << "a paste into a code point takes it whole";
}
