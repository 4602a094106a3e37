#include "base/core/Charset.h"

#include <unicode/ucnv.h>

#include <memory>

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

Text AnsiToText(std::string_view bytes) {
    Text out;
    DecodeCharset(bytes, AnsiConverterName(), out);
    return out;
}

ByteBuffer TextToAnsi(TextView text) {
    ByteBuffer out;
    EncodeCharset(text, AnsiConverterName(), out);
    return out;
}
