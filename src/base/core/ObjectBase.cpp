/*
 * Holds the parts of the object model that need no template: the root class record, the class test
 * that climbs from it, and the text helpers behind dumps. Plain members get their dump names from
 * SplitMemberNames by position, so it must yield one entry for each listed member.
 */
#include "base/core/ObjectBase.h"

#include <cstdio>

const ClassInfo& ObjectBase::StaticClassInfo() {
    static const ClassInfo info{"ObjectBase", nullptr, nullptr};
    return info;
}

bool ObjectBase::IsInstanceOf(const ClassInfo& info) const {
    // Climbs from the object's own class through its bases and ends after ObjectBase, whose base
    // is null.
    for (const ClassInfo* c = &GetClassInfo(); c; c = c->base)
        if (c->SameAs(info)) return true;
    return false;
}

namespace zt_detail {

Text DumpValue(int64_t v) {
    return IntToText(v);
}

Text DumpValue(double v) {
    char buf[64];
    // Fifteen significant digits print 0.1 as 0.1, but nearly equal doubles can dump alike.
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
    // Commas inside an entry's parentheses or quotes do not separate entries.
    TextList out;
    std::string current;
    int depth = 0;
    char quote = 0;
    auto flush = [&] {
        Text name = ToText(current);
        TrimWhitespace(name, 0);
        if (!name.empty()) out.push_back(name);
        current.clear();
    };
    for (const char* p = names; *p; ++p) {
        const char c = *p;
        if (quote) {
            // The escaped character is copied with its backslash, so an escaped quote does not end
            // the literal.
            if (c == '\\' && p[1]) {
                current += c;
                current += *++p;
                continue;
            }
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if (c == ',' && depth == 0) {
            // Only a comma at depth 0 ends an entry: "a, f(b, 1), c" gives three.
            flush();
            continue;
        }
        current += c;
    }
    // The last entry has no comma behind it; for an empty list this adds nothing.
    flush();
    return out;
}

std::string QualifiedClassName(const char* package, const char* name) {
    if (!package || !*package) return name;
    return std::string(package) + "::" + name;
}

void ReportIdentityRefusal(const std::string& className, const char* operation) {
    std::fprintf(stderr, "%s: %s refused (a window of this class is never copied or streamed)\n",
                 className.c_str(), operation);
}

}  // namespace zt_detail
