/*
 * Checks TextFind against Text's own find on random text, then on fixed edge cases of start and
 * length.
 */
#include <gtest/gtest.h>

#include <random>

#include "base/core/Text.h"

TEST(TextFind, FindsWhatAPlainSearchFinds) {
    // The vectorised search against a plain one, from every alignment and up to the end of the text.
    std::mt19937 random(5);
    Text text;
    for (int i = 0; i < 3000; ++i) text += char16_t(u"abAB中"[random() % 5]);
    // Lowering both text and needle keeps every position, so an exact search here gives the index
    // expected when ignoring case.
    const Text lower = AsciiLowerText(text);
    for (const Text& needle : {Text(u"a"), Text(u"ab"), Text(u"aB中"), Text(u"中中中"), Text(u"BbAa")}) {
        const Text lowerNeedle = AsciiLowerText(needle);
        // 7 is odd, so the starts pass through every remainder modulo 8 or 16.
        for (size_t from = 0; from <= text.size(); from += 7) {
            const size_t plain = text.find(needle, from), folded = lower.find(lowerNeedle, from);
            EXPECT_EQ(TextFind(text, needle, int32_t(from), false), plain == Text::npos ? -1 : int32_t(plain));
            EXPECT_EQ(TextFind(text, needle, int32_t(from), true), folded == Text::npos ? -1 : int32_t(folded));
        }
    }
    // An empty needle matches at the end (3), not past it; a negative start counts as 0.
    EXPECT_EQ(TextFind(u"abc", u"", 3), 3);
    EXPECT_EQ(TextFind(u"abc", u"", 4), -1);
    EXPECT_EQ(TextFind(u"abc", u"c", -5), 2);
    EXPECT_EQ(TextFind(u"ab", u"abc"), -1);
}
