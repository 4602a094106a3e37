// File names made from article texts (titles, extensions).
#pragma once

#include "base/core/Text.h"

// Makes a title usable as a file name: each of \ / : * ? | < > " becomes its full-width form, the
// control characters U+0000-U+001F (CR, LF and TAB among them) are removed, the result is cut to
// its first 200 code units and then, where needed, shortened until its UTF-8 form fits in 255 bytes;
// an extension (a last "." followed by up to 16 units, none of them a blank) is kept whole. A
// character of two code units is never cut in half. Nothing else changes.
void SanitizeFileName(Text& text);
