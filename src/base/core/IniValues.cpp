#include "base/core/IniValues.h"

namespace {
constexpr char16_t kRecordSeparator[] = u"\x1E";
constexpr char16_t kTrue[] = u"真";
constexpr char16_t kFalse[] = u"假";
}  // namespace

Text IniTextToStored(TextView value) {
    Text stored(value);
    TextReplace(stored, u"\r\n", kRecordSeparator);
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
