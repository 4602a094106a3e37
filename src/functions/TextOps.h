// Text operations that several function types and the batch share.
#pragma once

#include "base/core/Text.h"

// Makes a title usable as a file name: each of \ / : * ? | < > " becomes its full-width form, CR, LF
// and TAB are removed, and the result is cut to its first 200 code units (199 when the 200th
// begins a surrogate pair). Nothing else changes.
void SanitizeFileName(Text& text);
