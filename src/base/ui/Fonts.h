// Font set-up: the Chinese faces the windows name ("微软雅黑", "宋体") are drawn with the installed
// CJK font; font texts become the fonts of controls.
#pragma once

#include <QFont>
#include <QString>
#include <cstdint>

#include "base/core/Text.h"

// The preferred installed CJK family ("WenQuanYi Micro Hei"), else any installed family that covers
// Simplified Chinese; empty when there is none.
QString InstalledCjkFamily();

// Substitutes "微软雅黑" and "宋体" by the installed CJK family and makes "微软雅黑" the
// application's default face. Returns the family used (empty: nothing was changed).
QString InstallFontSubstitutions();

// What a font text ("face, size, bold, italic, underline, strikeout, angle") asks of a control's
// font. Only the first seven comma-separated fields count, each trimmed; a flag is on only when its
// field is exactly "1".
struct ControlFontRequest {
    Text face;                // empty: the default face stays
    int32_t pixelHeight = 0;  // character height; 0: the default height stays
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
    bool hasAngle = false;
    int32_t angle = 0;  // tenths of a degree, 0 .. 3599
};

// The size field in points becomes logPixelsY x |points| / 72 + 0.5 pixels (truncated); the angle
// field's leading integer is taken modulo 3600, a negative remainder plus 3600.
ControlFontRequest ControlFontRequestFromText(TextView fontText, int32_t logPixelsY);
// `base` with the request applied (the face at most 31 code units).
QFont ControlFontFromRequest(const ControlFontRequest& asked, const QFont& base);
// The screen's dots per inch as the fonts use it: 96 times the DPI factor, rounded.
int32_t FontLogPixelsY();
// The font a control gets for a font text: the application's font with the request applied. The angle
// of the text goes to `angle` when given.
QFont ControlFontFromText(TextView fontText, int32_t* angle = nullptr);
