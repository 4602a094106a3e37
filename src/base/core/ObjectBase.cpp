#include "base/core/ObjectBase.h"

#include <cstdio>

namespace zt_detail {

Text DumpValue(int64_t v) {
    return IntToText(v);
}

Text DumpValue(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return ToText(buf);
}

Text DumpValue(bool v) {
    return v ? u"true" : u"false";
}

Text DumpValue(const Text& v) {
    return u"\"" + v + u"\"";
}

Text DumpBytes(const ByteBuffer& v) {
    static const char* hex = "0123456789abcdef";
    Text out = u"<";
    for (unsigned char c : v) {
        out.push_back(char16_t(hex[c >> 4]));
        out.push_back(char16_t(hex[c & 15]));
    }
    return out + u">";
}

TextList SplitMemberNames(const char* names) {
    return TextSplit(ToText(names), u",", true, true);
}

}  // namespace zt_detail
