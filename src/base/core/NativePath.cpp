/*
 * Converts file names between disk bytes and UTF-16 text so that a name that is not valid UTF-8
 * survives the trip to text and back. On the way in, each position is either decoded as a whole
 * sequence or carried as one raw byte; on the way out, carried bytes are written as they were.
 * This relies on the decoder refusing encoded surrogates, which would otherwise look like carried
 * bytes.
 */
#include "base/core/NativePath.h"

namespace {

// Length of the valid UTF-8 sequence at p (1-4), or 0 when the bytes there are not one.
size_t ValidSequence(const unsigned char* p, size_t left, char32_t* cp) {
    unsigned char b = p[0];
    if (b < 0x80) return *cp = b, 1;
    size_t n;
    char32_t c, min;
    // min is the smallest value that needs n bytes: C0 AF decodes to 0x2F, below 0x80, and is
    // refused as overlong.
    if ((b & 0xE0) == 0xC0) n = 2, c = b & 0x1F, min = 0x80;
    else if ((b & 0xF0) == 0xE0) n = 3, c = b & 0x0F, min = 0x800;
    else if ((b & 0xF8) == 0xF0) n = 4, c = b & 0x07, min = 0x10000;
    else return 0;
    if (left < n) return 0;
    for (size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        c = (c << 6) | (p[i] & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not valid UTF-8.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    *cp = c;
    return n;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

}  // namespace

Text PathFromNative(std::string_view bytes) {
    Text out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t i = 0;
    while (i < bytes.size()) {
        char32_t c;
        size_t n = ValidSequence(p + i, bytes.size() - i, &c);
        if (n == 0) {
            out += char16_t(0xDC00 + p[i]);  // p[i] >= 0x80 here: U+DC80..U+DCFF
            // Only one byte is skipped, so decoding resumes right behind it: FF 41 gives U+DCFF,
            // then "A".
            ++i;
            continue;
        }
        if (c >= 0x10000) {
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10));
            out += char16_t(0xDC00 + (c & 0x3FF));
        } else {
            out += char16_t(c);
        }
        i += n;
    }
    return out;
}

std::string PathToNative(TextView path) {
    std::string out;
    out.reserve(path.size() * 3);
    for (size_t i = 0; i < path.size(); ++i) {
        char16_t u = path[i];
        // Pairs are tested before carried bytes because their ranges overlap: U+1F480 is D83D
        // DC80, and its low half alone would be written as the byte 80.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < path.size() && path[i + 1] >= 0xDC00 && path[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (path[i + 1] - 0xDC00));
            ++i;
        } else if (u >= 0xDC80 && u <= 0xDCFF) {
            out += char(u - 0xDC00);  // a byte carried from an undecodable name
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            // Any other lone surrogate has no UTF-8 form, so it becomes U+FFFD and does not
            // convert back.
            AppendUtf8(out, 0xFFFD);
        } else {
            AppendUtf8(out, u);
        }
    }
    return out;
}
