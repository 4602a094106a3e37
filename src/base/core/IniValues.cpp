#include "base/core/IniValues.h"

namespace {
// The stored forms of the characters a value cannot hold as themselves on its line. CR LF is one
// separator, as every line break was in older files; the rest are the escape and one code after it.
constexpr char16_t kStoredCrLf = 0x1E;
constexpr char16_t kEscape = 0x1F;
constexpr char16_t kEscapedCr = 0x1C;  // kEscape, kEscapedCr: a lone CR
constexpr char16_t kEscapedLf = 0x1D;  // kEscape, kEscapedLf: a lone LF
// kEscape, kStoredCrLf and kEscape, kEscape: the two stored characters themselves.
constexpr char16_t kTrue[] = u"真";
constexpr char16_t kFalse[] = u"假";

// Appends the stored form of the line break at value[i]; returns the units it took (2 for CR LF).
size_t AppendStoredLineBreak(Text& stored, TextView value, size_t i) {
    if (value[i] == u'\r' && i + 1 < value.size() && value[i + 1] == u'\n') {
        stored += kStoredCrLf;
        return 2;
    }
    stored += kEscape;
    stored += value[i] == u'\r' ? kEscapedCr : kEscapedLf;
    return 1;
}

}  // namespace

Text IniTextToStored(TextView value) {
    Text stored;
    stored.reserve(value.size() + 8);
    for (size_t i = 0; i < value.size();) {
        const char16_t c = value[i];
        if (c == u'\r' || c == u'\n') {
            i += AppendStoredLineBreak(stored, value, i);
            continue;
        }
        if (c == kStoredCrLf || c == kEscape) stored += kEscape;
        stored += c;
        ++i;
    }
    return stored;
}

Text IniLineBreaksToStored(TextView stored) {
    Text out;
    out.reserve(stored.size() + 8);
    for (size_t i = 0; i < stored.size();) {
        if (stored[i] == u'\r' || stored[i] == u'\n') {
            i += AppendStoredLineBreak(out, stored, i);
        } else {
            out += stored[i];
            ++i;
        }
    }
    return out;
}

Text IniTextFromStored(TextView stored) {
    const size_t first = stored.find_first_of(u"\x1E\x1F");
    if (first == TextView::npos) return Text(stored);
    Text value;
    value.reserve(stored.size() + 8);
    value.append(stored.substr(0, first));
    for (size_t i = first; i < stored.size(); ++i) {
        const char16_t c = stored[i];
        if (c == kStoredCrLf) {
            value += u"\r\n";
        } else if (c == kEscape && i + 1 < stored.size() &&
                   (stored[i + 1] == kEscapedCr || stored[i + 1] == kEscapedLf || stored[i + 1] == kStoredCrLf ||
                    stored[i + 1] == kEscape)) {
            const char16_t code = stored[++i];
            value += code == kEscapedCr ? u'\r' : code == kEscapedLf ? u'\n' : code;
        } else {
            // Any other character, and an escape that starts no pair (as an older file may hold one).
            value += c;
        }
    }
    return value;
}

const char16_t* IniBoolText(bool value) {
    return value ? kTrue : kFalse;
}

bool IniBoolFromText(TextView stored) {
    return stored == kTrue;
}
