#include "base/core/IniValues.h"

namespace {
constexpr char16_t kRecordSeparator[] = u"\x1E";
constexpr char16_t kTrue[] = u"真";
constexpr char16_t kFalse[] = u"假";
}  // namespace

Text IniTextToStored(TextView value) {
    // Every line break (CR LF, and a lone CR or LF as pasted from elsewhere) becomes one separator:
    // a value never ends its line, so no following text can pass for a key or a section.
    Text stored;
    stored.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        const char16_t c = value[i];
        if (c == u'\r' || c == u'\n') {
            stored += kRecordSeparator;
            if (c == u'\r' && i + 1 < value.size() && value[i + 1] == u'\n') ++i;
        } else {
            stored += c;
        }
    }
    return stored;
}

Text IniTextFromStored(TextView stored) {
    Text value(stored);
    TextReplace(value, kRecordSeparator, u"\r\n");
    return value;
}

const char16_t* IniBoolText(bool value) {
    return value ? kTrue : kFalse;
}

bool IniBoolFromText(TextView stored) {
    return stored == kTrue;
}
