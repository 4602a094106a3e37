#include "text/FileNames.h"

#include <algorithm>
#include <cstdio>

#include "base/core/Charset.h"

namespace {

bool IsHighSurrogateUnit(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

// Cuts text to at most n units without splitting a pair.
void CutUnits(Text& text, size_t n) {
    if (text.size() <= n) return;
    if (n > 0 && IsHighSurrogateUnit(text[n - 1])) --n;
    text.resize(n);
}

}  // namespace

void SanitizeFileName(Text& text) {
    static constexpr char16_t kReserved[] = u"\\/:*?|<>\"";
    Text out;
    out.reserve(text.size());
    for (char16_t c : text) {
        if (c < 0x20) continue;
        bool reserved = false;
        for (const char16_t* r = kReserved; *r; ++r) reserved = reserved || c == *r;
        out += reserved ? char16_t(c + 0xFEE0) : c;
    }
    CutUnits(out, 200);
    constexpr size_t kMaxNameBytes = 255;
    if (Utf8Length(out) > kMaxNameBytes) {
        Text extension;
        const size_t dot = out.rfind(u'.');
        if (dot != Text::npos && dot > 0 && out.size() - dot <= 17) {
            extension = out.substr(dot);
            bool blank = false;
            for (char16_t c : extension) blank = blank || IsTrimUnit(c);
            if (blank) extension.clear();
        }
        Text stem = out.substr(0, out.size() - extension.size());
        const size_t budget = kMaxNameBytes - Utf8Length(extension);
        // Each unit takes at most three bytes (a pair four for two units): cut in large steps first.
        while (!stem.empty() && Utf8Length(stem) > budget) {
            const size_t over = Utf8Length(stem) - budget;
            CutUnits(stem, stem.size() - std::min(stem.size(), std::max<size_t>(1, over / 3)));
        }
        out = stem + extension;
    }
    text = std::move(out);
}

bool ShowsNothing(char32_t c) {
    struct Range {
        char32_t first, last;
    };
    static constexpr Range kRanges[] = {
        {0x0000, 0x0020}, {0x007F, 0x00A0}, {0x00AD, 0x00AD}, {0x0300, 0x036F}, {0x034F, 0x034F},
        {0x061C, 0x061C}, {0x115F, 0x1160}, {0x1680, 0x1680}, {0x180B, 0x180F}, {0x1AB0, 0x1AFF},
        {0x1DC0, 0x1DFF}, {0x2000, 0x200F}, {0x2028, 0x202F}, {0x205F, 0x206F}, {0x20D0, 0x20FF},
        {0x3000, 0x3000}, {0x3164, 0x3164}, {0xD800, 0xDFFF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F},
        {0xFEFF, 0xFEFF}, {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFFB}, {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
    };
    for (const Range& r : kRanges)
        if (c >= r.first && c <= r.last) return true;
    return false;
}

Text ShownName(TextView name) {
    Text shown;
    shown.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        char32_t c = name[i];
        size_t units = 1;
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 && name[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (name[i + 1] - 0xDC00);
            units = 2;
        }
        if (c == u' ' || !ShowsNothing(c)) {
            shown.append(name.substr(i, units));
        } else {
            char buffer[16];
            if (c >= 0xDC80 && c <= 0xDCFF)  // a byte of a name on disk that is not UTF-8
                std::snprintf(buffer, sizeof buffer, "<0x%02X>", unsigned(c - 0xDC00));
            else
                std::snprintf(buffer, sizeof buffer, "<U+%04X>", unsigned(c));
            for (const char* p = buffer; *p; ++p) shown += char16_t(*p);
        }
        i += units - 1;
    }
    return shown;
}
