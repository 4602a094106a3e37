// Font set-up: the Chinese faces the windows name ("微软雅黑", "宋体") are drawn with the installed
// CJK font.
#pragma once

#include <QString>

// The preferred installed CJK family ("WenQuanYi Micro Hei"), else any installed family that covers
// Simplified Chinese; empty when there is none.
QString InstalledCjkFamily();

// Substitutes "微软雅黑" and "宋体" by the installed CJK family and makes "微软雅黑" the
// application's default face. Returns the family used (empty: nothing was changed).
QString InstallFontSubstitutions();
