/*
 * Copies code units to bytes and back, as one block where the machine is little-endian and unit by
 * unit elsewhere. The view and the pieces build on the same conversion and borrow the text's
 * storage where they can.
 */
#include "base/core/Utf16Bytes.h"

#include <bit>
#include <cstring>

ByteBuffer TextToUtf16LeBytes(TextView text) {
    ByteBuffer out(text.size() * 2, '\0');
    if constexpr (std::endian::native == std::endian::little) {
        if (!text.empty()) std::memcpy(out.data(), text.data(), out.size());
    } else {
        for (size_t i = 0; i < text.size(); ++i) {
            // Low byte first: the unit 0x20AC becomes AC 20.
            out[2 * i] = char(text[i] & 0xFF);
            out[2 * i + 1] = char(text[i] >> 8);
        }
    }
    return out;
}

std::string_view Utf16LeBytesView(TextView text, ByteBuffer& copy) {
    if constexpr (std::endian::native == std::endian::little)
        return {reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t)};
    // Only this branch fills `copy`; the view then points into it, so `copy` must stay unchanged
    // while the view is in use.
    copy = TextToUtf16LeBytes(text);
    return copy;
}

Utf16LePieces Utf16LePiecesOf(TextView text, ByteBuffer& copy) {
    const std::string_view bytes = Utf16LeBytesView(text, copy);
    // The lambda holds a view, not the bytes. With a single piece, the result of `take` has
    // nothing left to stop.
    return {bytes.empty(), [bytes](const std::function<bool(std::string_view)>& take) {
                if (!bytes.empty()) take(bytes);
            }};
}

ByteBuffer TextToUtf16BeBytes(TextView text) {
    ByteBuffer out(text.size() * 2, '\0');
    for (size_t i = 0; i < text.size(); ++i) {
        out[2 * i] = char(text[i] >> 8);
        out[2 * i + 1] = char(text[i] & 0xFF);
    }
    return out;
}

Text Utf16LeBytesToText(std::string_view bytes) {
    // The halved size rounds down: 5 bytes give 2 units.
    Text out(bytes.size() / 2, u'\0');
    if constexpr (std::endian::native == std::endian::little) {
        if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * 2);
    } else {
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = char16_t(uint8_t(bytes[2 * i]) | (uint8_t(bytes[2 * i + 1]) << 8));
    }
    return out;
}
