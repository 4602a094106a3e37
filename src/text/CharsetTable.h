// The code-page table and the allow-list of charset names the program converts.
#pragma once

#include "base/core/Text.h"

// The constant code-page table: CR LF, then "code page,charset name,display name" + CR LF per line.
const Text& CodePageTable();
// The upper-cased charset name of a code page of the table; empty when the table lacks it.
Text CharsetNameForCodePage(int32_t codePage);

// The ICU converter for a charset name of the allow-list (ASCII case ignored); nullptr for a name
// outside it. Only these names ever reach a converter, so a name taken from a document cannot pick
// an arbitrary converter module. "_autodetect" (Japanese, chosen by content) is not a converter and
// gives nullptr; IsJapaneseAutoDetectName tells it.
const char* ConverterForCharset(TextView name);
bool IsJapaneseAutoDetectName(TextView name);
