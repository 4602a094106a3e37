// One HTML tag taken apart: its name, its attributes in the matching form (names and value words
// lower-cased, for element searches) and in the editing form (every attribute as written, with the
// code units it occupies), reading or setting one attribute, and removing attributes.
//
// A tag text runs from its "<" to its ">" («<a href="x.htm" class='nav top'>»); nothing here looks
// beyond the text it is given. Positions are code-unit indexes from 0 into the tag text; every blank
// inside a tag (IsTagBlank) counts as a space. Case folding is ASCII only.
#pragma once

#include <cstdint>

#include "base/core/Containers.h"
#include "base/core/ObjectBase.h"
#include "base/core/Text.h"

// A key/value pair: an attribute (or a search condition) and its value or one word of it.
class rg_VarnixJianZhiLei : public Object<rg_VarnixJianZhiLei> {
  public:
    static constexpr bool kValueEquality = true;

    Text Key;
    Text Value;

    ZT_OBJECT(rg_Varnix_MingLingJi, rg_VarnixJianZhiLei, Key, Value)
};

// A general position record. The HTML code uses P9 (nest count of an element record), P10 (start)
// and P11 (end): element records hold byte offsets into a page's UTF-16LE bytes with an exclusive
// end; attribute ranges hold code-unit indexes into a tag text with an inclusive end.
class rg_VarnixWeiZhiLei : public Object<rg_VarnixWeiZhiLei> {
  public:
    static constexpr bool kValueEquality = true;

    int32_t P1 = 1;
    int32_t P2 = 0;
    int32_t P3 = 0;
    int32_t P4 = 0;
    int32_t P5 = 0;
    int32_t P6 = 0;
    int32_t P7 = 0;
    int32_t P8 = 0;
    int32_t P9 = 0;
    int32_t P10 = 0;
    int32_t P11 = 0;

    ZT_OBJECT(rg_Varnix_MingLingJi, rg_VarnixWeiZhiLei, P1, P2, P3, P4, P5, P6, P7, P8, P9, P10, P11)
};

using KeyValueList = ObjectArray<rg_VarnixJianZhiLei>;
using PositionList = ObjectArray<rg_VarnixWeiZhiLei>;

// The blanks that separate a tag's name and attributes, as HTML has them: space, tab, LF, FF and CR.
constexpr bool IsTagBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r';
}

// Whether a unit after "<" + name makes the name longer, so that "<p" is not found in "<pre" or
// "<p2": its low byte is an ASCII digit or lower-case letter (searches run on lower-cased pages).
bool ContinuesTagName(char16_t c);

// A pair of the trimmed key and value (trimming code units 0-32 and U+3000).
rg_VarnixJianZhiLei MakeKeyValue(const Text& key, const Text& value);

// The name of a tag as written: blanks (IsTagBlank) become spaces and every "/" goes; the name runs
// from after the first "<" to the first space (none: the first ">"; neither: the end). «</P>» gives "P",
// "<br/>" gives "br"; a text without "<" is taken from its start.
Text GetTagName(const Text& tag);
// Replaces the tag text by its name; with endTag non-zero a text beginning "</" becomes empty.
void ReduceTagToName(Text& tag, int32_t endTag);

// Appends the matching-form pairs of one attribute: one (lower-cased name, word) pair per
// space-separated word of the lower-cased value; with no word, (name, value) when either is non-empty.
void ParseAttributeList(const Text& name, const Text& value, KeyValueList& pairs);

// The matching form of the tag's attributes (pairs cleared first). Attributes without a value are not
// reported, and words without a value before a name are swallowed by it. When wanted is not empty and
// an attribute of that name (ASCII case ignored) is met, stops there, puts the attribute's range
// (its own name through value, with a closing quote) into range.P10/P11 and returns its raw value; otherwise
// returns an empty text and leaves range alone.
Text ParseTagAttributes(const Text& tag, KeyValueList& pairs, const Text& wanted, rg_VarnixWeiZhiLei& range);

// The editing form: every attribute in order with its name as written (trimmed) and raw value, and
// its range (P10/P11 inclusive). Blanks around "=" belong to the attribute («src = "a.png"» is one,
// as in the matching form). Pairs are cleared first; ranges are appended to.
void TokenizeTagAttributes(const Text& tag, KeyValueList& pairs, PositionList& ranges);

// Without newValue: the attribute's trimmed value, empty when the tag has none. With newValue: a
// copy of the tag written by WriteHtmlAttribute, or the tag unchanged when it cannot be written.
Text AccessHtmlAttribute(const Text& tag, const Text& name, const Text* newValue);

// Writes the attribute as name="value" into the tag: in place of the old attribute's own name, "="
// and value (other attributes, valueless ones too, stay), or, when missing, after the tag name. The
// value is escaped (", <, >) so that it cannot end the attribute or the tag, and a value whose quote
// never closes is replaced without the tag's closing ">". False, with the tag unchanged, when the tag
// has no place for it (a malformed tag without "<" + its name, such as «</< D>»).
[[nodiscard]] bool WriteHtmlAttribute(Text& tag, const Text& name, const Text& value);

// Removes attributes from a tag: with a remove list those named in it; otherwise those not named in
// the keep list (all of them when it is empty too). Lists are "|"-separated; names compare exactly,
// case included. Each removed attribute takes the unit before it (the separating blank) along; the
// tag's closing ">" always stays.
void RemoveTagAttributes(Text& tag, const Text& removeList, const Text& keepList);
