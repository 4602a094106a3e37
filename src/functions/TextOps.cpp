/*
 * Works on UTF-16 code units and keeps no state of its own between calls. Some functions edit
 * their argument in place, the others return a new text. The two that make random text return an
 * empty one when the drawn length is 0 or less.
 */
#include "functions/TextOps.h"

#include <algorithm>

#include "base/core/Charset.h"
#include "base/core/MessagePump.h"
#include "base/core/Random.h"
#include "engine/GlobalTables.h"
#include "text/HtmlText.h"
#include "text/NonRepeatingRandom.h"
#include "text/TextHelpers.h"


Text CopyTrimmed(TextView text) {
    return TrimmedCopy(text, 0);
}

int32_t DropTrailingCharIfMatch(Text& text, TextView character) {
    // An empty character matches whatever unit is last. The test for an empty text stands before
    // back(), which needs at least one unit.
    if (!character.empty() && (character.size() != 1 || text.empty() || text.back() != character[0])) return 0;
    if (text.empty()) return 0;
    text.pop_back();
    return 1;
}

Text FirstPlainTextLine(TextView text) {
    Text copy(text);
    NormalizeLineBreaks(copy, u"\r\n");
    for (const Text& piece : TextSplit(copy, u"\r\n")) {
        Text line = TrimmedCopy(piece, 0);
        if (line.empty()) continue;
        RemoveHtmlTags(line, Text(), Text(), Text(), Text());
        // Removing tags can leave bare blanks: "<p> </p>" becomes a space, which must not count as
        // text.
        TrimWhitespace(line, 0);
        if (!line.empty()) return line;
    }
    return Text();
}

void ShuffleLines(Text& text) {
    // The pieces are taken before the text is cleared, as the same text receives the result.
    const TextList lines = TextSplitChars(text, u"\r\n", false, true);
    text.clear();
    if (lines.empty()) return;
    rg_VarnixSuiJiShuBuChongFuLei picker;
    PumpBudget pump;
    const int32_t last = int32_t(lines.size()) - 1;
    for (size_t k = 0; k < lines.size(); ++k) {
        pump.Poll();
        // The picker does not repeat an index within the range, so exactly as many draws as there
        // are lines place each line once.
        const int32_t i = picker.Next(0, last);
        if (!text.empty()) text += u"\r\n";
        text += lines[size_t(i)];
    }
}

Text RandomTextFromCharList(int32_t minimum, int32_t maximum) {
    const Text& list = CommonCharacterList();
    const int32_t length = RandomInRange(minimum, maximum);
    Text out;
    if (list.empty() || length <= 0) return out;
    out.reserve(size_t(length));
    const int32_t last = int32_t(list.size()) - 1;
    for (int32_t k = 0; k < length; ++k) out += list[size_t(RandomInRange(0, last))];
    return out;
}

Text RandomCharClassText(int32_t minimum, int32_t maximum, int32_t digits, int32_t lowerCase, int32_t upperCase,
                         int32_t fullWidthDigits, int32_t fullWidthLowerCase, int32_t fullWidthUpperCase) {
    struct CharClass {
        char16_t first;
        uint32_t size;
    };
    // Enabled classes are packed at the front, so a draw below count meets no gap. Classes are
    // equally likely whatever their size: with digits and lower-case letters on, a given digit has
    // a chance of 1 in 20 and a given letter 1 in 52.
    CharClass enabled[6];
    int32_t count = 0;
    if (digits) enabled[count++] = {u'0', 10};
    if (lowerCase) enabled[count++] = {u'a', 26};
    if (upperCase) enabled[count++] = {u'A', 26};
    if (fullWidthDigits) enabled[count++] = {char16_t(u'0' + 0xFEE0), 10};
    if (fullWidthLowerCase) enabled[count++] = {char16_t(u'a' + 0xFEE0), 26};
    if (fullWidthUpperCase) enabled[count++] = {char16_t(u'A' + 0xFEE0), 26};
    const int32_t length = RandomInRange(minimum, maximum);
    Text out;
    if (count == 0 || length <= 0) return out;
    out.reserve(size_t(length));
    for (int32_t k = 0; k < length; ++k) {
        const CharClass& c = enabled[RandomInRange(0, count - 1)];
        // Two draws are joined into one larger number before the remainder is taken: a = 1 and b =
        // 5 give 65541, and for digits the remainder 1 gives "1".
        const uint32_t a = uint32_t(Random15()), b = uint32_t(Random15());
        out += char16_t(c.first + (a * 65536 + b) % c.size);
    }
    return out;
}
