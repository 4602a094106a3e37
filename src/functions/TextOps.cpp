#include "functions/TextOps.h"

void SanitizeFileName(Text& text) {
    static constexpr char16_t kReserved[] = u"\\/:*?|<>\"";
    Text out;
    out.reserve(text.size());
    for (char16_t c : text) {
        if (c == u'\r' || c == u'\n' || c == u'\t') continue;
        bool reserved = false;
        for (const char16_t* r = kReserved; *r; ++r) reserved = reserved || c == *r;
        out += reserved ? char16_t(c + 0xFEE0) : c;
    }
    // A character of two code units is not cut in half.
    if (out.size() > 200) out.resize(out[199] >= 0xD800 && out[199] <= 0xDBFF ? 199 : 200);
    text = std::move(out);
}
