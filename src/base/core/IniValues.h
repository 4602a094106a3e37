// Settings values as the settings files store them, and the key-to-text access through which the
// object model reads and writes a class's ini members (see ObjectBase.h). The configuration store
// uses the same conversions for its typed reads and writes, so both agree on every stored form.
#pragma once

#include "base/core/Files.h"
#include "base/core/Text.h"

// How a member is kept in a settings file.
enum class IniKind {
    Auto,      // from the member's type: Text as Text, bool as Bool, int32_t as Int, int64_t as Int64
    Text,      // the text with its line breaks stored as control codes, so that it stays on its line
    LongText,  // a side file of its own; the member is an ordinary text in memory
    Int,       // decimal; read like the C library's wide-text-to-long conversion
    Int64,     // decimal
    Bool,      // "真" or "假"; an int32_t member holds 1 or 0
};

// The stored form of a text: no CR or LF in it, and IniTextFromStored gives back exactly the text.
// CR LF is stored as U+001E, as older files store every line break; a lone CR as U+001F U+001C, a lone
// LF as U+001F U+001D, and U+001E and U+001F themselves as U+001F before them.
Text IniTextToStored(TextView value);
// A stored form whose line breaks (as a value set raw or read leniently may hold) take their stored
// forms; nothing else changes, so that it reads as before and stays on its line.
Text IniLineBreaksToStored(TextView stored);
// The text of a stored form. U+001E is CR LF; U+001F is the escape only before U+001C to U+001F, else
// itself, so that everything older files hold reads as it always did.
Text IniTextFromStored(TextView stored);
// "真" or "假".
const char16_t* IniBoolText(bool value);
// True exactly when the stored text is "真" (1 or "true" are false).
bool IniBoolFromText(TextView stored);

// Key-to-text access to a settings store. Keys arrive complete (with any prefix).
class IniReader {
  public:
    virtual ~IniReader() = default;
    // The stored text under key, or defaultText when the key is missing.
    virtual Text ReadIniValue(const Text& key, const Text& defaultText) = 0;
    // A long text, or defaultValue when it is missing.
    virtual Text ReadIniLongText(const Text& key, const Text& defaultValue) = 0;
};

class IniWriter {
  public:
    virtual ~IniWriter() = default;
    virtual void WriteIniValue(const Text& key, const Text& storedText) = 0;
    // A side file can fail to write; the result says why.
    virtual FileResult WriteIniLongText(const Text& key, const Text& value) = 0;
};

// What a read gives a member whose key is missing.
enum class IniMissingKey {
    KeepCurrent,  // the member keeps its value (a group load passes the current values as defaults)
    TakeDefault,  // the member gets its declared default
};
