#include "text/FileNames.h"

#include <algorithm>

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
