#include "base/core/Charset.h"

#include <unicode/ucnv.h>

#include <memory>
#include <vector>

namespace {
struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

ConverterPtr OpenConverter(const char* name) {
    UErrorCode err = U_ZERO_ERROR;
    UConverter* c = ucnv_open(name, &err);
    if (U_FAILURE(err)) {
        if (c) ucnv_close(c);
        return nullptr;
    }
    return ConverterPtr(c);
}
}  // namespace

const char* AnsiConverterName() {
    return "windows-936";
}
Text AnsiCharsetName() {
    return u"GBK";
}

bool CharsetKnown(const char* icuName) {
    return OpenConverter(icuName) != nullptr;
}

bool DecodeCharset(std::string_view bytes, const char* icuName, Text& out) {
    out.clear();
    ConverterPtr c = OpenConverter(icuName);
    if (!c) return false;
    if (bytes.empty()) return true;
    // Hardly any charset gives more UTF-16 units than bytes; a larger result is converted again.
    out.resize(bytes.size() + 16);
    for (;;) {
        UErrorCode err = U_ZERO_ERROR;
        ucnv_resetToUnicode(c.get());
        int32_t n = ucnv_toUChars(c.get(), reinterpret_cast<UChar*>(out.data()), int32_t(out.size()),
                                  bytes.data(), int32_t(bytes.size()), &err);
        if (err == U_BUFFER_OVERFLOW_ERROR) {
            out.resize(size_t(n) + 1);
            continue;
        }
        if (U_FAILURE(err)) {
            out.clear();
            return false;
        }
        out.resize(size_t(n));
        return true;
    }
}

bool EncodeCharset(TextView text, const char* icuName, ByteBuffer& out) {
    out.clear();
    ConverterPtr c = OpenConverter(icuName);
    if (!c) return false;
    if (text.empty()) return true;
    UErrorCode err = U_ZERO_ERROR;
    ucnv_setSubstChars(c.get(), "?", 1, &err);  // not every converter takes a one-byte substitute
    // The converter's worst case: no second pass, and for CJK text hardly more than the result.
    out.resize(size_t(UCNV_GET_MAX_BYTES_FOR_STRING(text.size(), ucnv_getMaxCharSize(c.get()))) + 16);
    for (;;) {
        err = U_ZERO_ERROR;
        ucnv_resetFromUnicode(c.get());
        int32_t n = ucnv_fromUChars(c.get(), out.data(), int32_t(out.size()),
                                    reinterpret_cast<const UChar*>(text.data()), int32_t(text.size()), &err);
        if (err == U_BUFFER_OVERFLOW_ERROR) {
            out.resize(size_t(n) + 1);
            continue;
        }
        if (U_FAILURE(err)) {
            out.clear();
            return false;
        }
        out.resize(size_t(n));
        return true;
    }
}

namespace {

// The ANSI code page's characters as lookup tables, taken from ICU once: every article the program
// reads goes through here, and a table walk is several times faster than the converter. Anything
// the tables do not cover (invalid or unmapped bytes) is left to ICU, so results are the same.
struct AnsiDecodeTables {
    static constexpr int kFirstLead = 0x81, kLastLead = 0xFE, kFirstTrail = 0x40, kLastTrail = 0xFE;
    static constexpr int kTrails = kLastTrail - kFirstTrail + 1;
    char16_t single[256] = {};  // 0: not a character on its own
    std::vector<char16_t> pairs = std::vector<char16_t>(size_t(kLastLead - kFirstLead + 1) * kTrails, 0);

    AnsiDecodeTables() {
        ConverterPtr c = OpenConverter(AnsiConverterName());
        if (!c) return;
        UErrorCode err = U_ZERO_ERROR;
        ucnv_setToUCallBack(c.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
        // One character from exactly these bytes, or 0.
        auto decodeOne = [&](const char* bytes, int32_t length) -> char16_t {
            UChar unit[4];
            UErrorCode e = U_ZERO_ERROR;
            ucnv_resetToUnicode(c.get());
            int32_t n = ucnv_toUChars(c.get(), unit, 4, bytes, length, &e);
            if (U_FAILURE(e) || n != 1 || U16_IS_SURROGATE(unit[0]) || unit[0] == 0) return 0;
            return char16_t(unit[0]);
        };
        for (int b = 0x80; b < 256; ++b) {
            char byte = char(b);
            single[b] = decodeOne(&byte, 1);
        }
        for (int lead = kFirstLead; lead <= kLastLead; ++lead) {
            if (single[lead]) continue;
            for (int trail = kFirstTrail; trail <= kLastTrail; ++trail) {
                char pair[2] = {char(lead), char(trail)};
                pairs[size_t(lead - kFirstLead) * kTrails + size_t(trail - kFirstTrail)] = decodeOne(pair, 2);
            }
        }
    }

    // False when the bytes hold something the tables do not cover.
    bool Decode(std::string_view bytes, Text& out) const {
        out.resize(bytes.size());
        size_t o = 0, n = bytes.size();
        for (size_t i = 0; i < n;) {
            uint8_t b = uint8_t(bytes[i]);
            if (b < 0x80) {
                out[o++] = char16_t(b);
                ++i;
            } else if (single[b]) {
                out[o++] = single[b];
                ++i;
            } else {
                if (b < kFirstLead || b > kLastLead || i + 1 >= n) return false;
                uint8_t t = uint8_t(bytes[i + 1]);
                if (t < kFirstTrail || t > kLastTrail) return false;
                char16_t unit = pairs[size_t(b - kFirstLead) * kTrails + size_t(t - kFirstTrail)];
                if (!unit) return false;
                out[o++] = unit;
                i += 2;
            }
        }
        out.resize(o);
        return true;
    }
};

}  // namespace

Text AnsiToText(std::string_view bytes) {
    static const AnsiDecodeTables tables;
    Text out;
    if (!tables.Decode(bytes, out)) DecodeCharset(bytes, AnsiConverterName(), out);
    return out;
}

ByteBuffer TextToAnsi(TextView text) {
    ByteBuffer out;
    EncodeCharset(text, AnsiConverterName(), out);
    return out;
}
