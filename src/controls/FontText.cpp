/*
 * Reads a comma-separated font text into the record's fields and writes them back in the same
 * fixed order.
 */
#include "controls/FontText.h"

#include "text/NumberText.h"

bool TextToBool(TextView text) {
    return text == u"1" || text == u"真" || AsciiLowerText(text) == u"true";
}

void rg_VarnixZiTiLei1::ParseFontText(const Text& fontText) {
    TextList pieces = TextSplit(fontText, u",", true, false);
    // Pads a short text with empty pieces, so that indexes 0 to 6 exist: "A, 9" gives size 9 and
    // zeros after it.
    pieces.resize(7);
    Face = pieces[0];
    Size = TextToInt(pieces[1]);
    Bold = TextToBool(pieces[2]);
    Italic = TextToBool(pieces[3]);
    Underline = TextToBool(pieces[4]);
    Strikeout = TextToBool(pieces[5]);
    Angle = TextToInt(pieces[6]);
}

Text rg_VarnixZiTiLei1::ToFontText() const {
    return Face + u", " + IntToText(Size) + u", " + BoolToDigitText(Bold) + u", " + BoolToDigitText(Italic) +
           u", " + BoolToDigitText(Underline) + u", " + BoolToDigitText(Strikeout) + u", " + IntToText(Angle);
}
