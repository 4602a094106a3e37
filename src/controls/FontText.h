// The font record: a font text ("face, size, bold, italic, underline, strikeout, angle", for example
// "微软雅黑, 11, 0, 0, 0, 0, 0") as fields and back.
#pragma once

#include <cstdint>

#include "base/core/ObjectBase.h"
#include "base/core/Text.h"

// The font text of the controls unless they are given another.
inline constexpr char16_t kDefaultFontText[] = u"微软雅黑, 11, 0, 0, 0, 0, 0";

// True for "1", "true" in any letter case and "真".
bool TextToBool(TextView text);

class rg_VarnixZiTiLei1 : public Object<rg_VarnixZiTiLei1> {
  public:
    static constexpr bool kValueEquality = true;

    Text Face = u"微软雅黑";
    int32_t Size = 11;  // points
    int32_t Bold = 0;
    int32_t Italic = 0;
    int32_t Underline = 0;
    int32_t Strikeout = 0;
    int32_t Angle = 0;  // tenths of a degree
    int32_t Spare = 0;  // copied, compared and streamed; parsing and formatting leave it alone

    // The fields from a font text: pieces between commas, trimmed, cut or padded to seven; the size
    // and angle are each piece's leading integer (0 when there is none), the flags read by TextToBool.
    void ParseFontText(const Text& fontText);
    Text ToFontText() const;

    ZT_OBJECT(rg_Varnix_MingLingJi, rg_VarnixZiTiLei1, Face, Size, Bold, Italic, Underline, Strikeout, Angle,
              Spare)
};
