#include "text/ArticleLimit.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "base/core/Files.h"
#include "text/Encoding.h"

namespace {

std::atomic<size_t> g_articleUnitLimit{kArticleUnitLimit};

Text LimitClause() {
    return u"本程序一篇文章最多 " + IntToText(int64_t(ArticleUnitLimit())) + u" 个字符（UTF-16 编码单元）";
}

// Code units that UTF-8 bytes give at least: one per byte that is not a continuation byte (a valid
// character has one such byte and gives one unit or two; anything invalid gives one unit per byte).
uint64_t Utf8UnitsAtLeast(std::string_view bytes) {
    uint64_t continuations = 0;
    size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        continuations +=
            uint64_t(__builtin_popcountll(word & ~(word << 1) & 0x8080808080808080ull));  // 10xxxxxx
    }
    for (; i < bytes.size(); ++i) continuations += (uint8_t(bytes[i]) & 0xC0) == 0x80;
    return bytes.size() - continuations;
}

// Code units that bytes in GBK, GB18030 or Big5 give at least: one per character of four bytes
// (lead, digit, lead, digit), of two (a lead and any byte from 0x40) or of one (anything else); a
// sequence the code page lacks gives a substitute or more. Stops before a lead byte whose character
// may go on past the bytes, unless they end the file; the answer is how far it went.
size_t DoubleByteUnitsAtLeast(std::string_view bytes, bool atEnd, uint64_t& units) {
    const auto lead = [](uint8_t b) { return b >= 0x81 && b <= 0xFE; };
    const auto digit = [](uint8_t b) { return b >= 0x30 && b <= 0x39; };
    const size_t n = bytes.size();
    const auto at = [&](size_t k) { return uint8_t(bytes[k]); };
    size_t i = 0;
    while (i < n) {
        // Eight bytes below 0x80 at a time: ASCII runs are most of many texts.
        uint64_t word;
        if (i + 8 <= n && (std::memcpy(&word, bytes.data() + i, 8), (word & 0x8080808080808080ull) == 0)) {
            units += 8;
            i += 8;
            continue;
        }
        if (!lead(at(i))) {
            ++units;
            ++i;
            continue;
        }
        if (!atEnd && i + 4 > n) break;
        ++units;
        if (i + 3 < n && digit(at(i + 1)) && lead(at(i + 2)) && digit(at(i + 3))) {
            i += 4;
        } else if (i + 1 < n && at(i + 1) >= 0x40) {
            i += 2;
        } else {
            ++i;
        }
    }
    return i;
}

}  // namespace

size_t ArticleUnitLimit() {
    return g_articleUnitLimit.load(std::memory_order_relaxed);
}

void SetArticleUnitLimitForTests(size_t units) {
    g_articleUnitLimit.store(units == 0 ? kArticleUnitLimit : units, std::memory_order_relaxed);
}

void CheckGrownLength(uint64_t units) {
    if (units > ArticleUnitLimit()) throw TextPastLimit(units);
}

Text ArticleTooLongText(const Text& what, uint64_t units) {
    return what + u"太长（" + IntToText(int64_t(units)) + u" 个字符），" + LimitClause();
}

Text ArticleFileTooLargeText(uint64_t bytes) {
    return u"文件太大（" + IntToText(int64_t(bytes)) + u" 字节），" + LimitClause();
}

Text ArticleTooLongAtText(uint64_t bytes) {
    return u"文章太长（读到第 " + IntToText(int64_t(bytes)) + u" 字节已超过上限），" + LimitClause();
}

Text ArticlePastLimitInFile(const Text& path, uint64_t size, const Text& inputEncoding, size_t sliceBytes) {
    const uint64_t limit = ArticleUnitLimit();
    if (size <= limit) return {};
    Text refusal;
    bool first = true, utf8 = true, doubleByte = true;
    uint64_t read = 0, utf8Units = 0, doubleByteUnits = 0;
    (void)ReadFileInSlices(path, sliceBytes, [&](std::string_view slice, bool atEnd, size_t& consumed) {
        if (first) {
            first = false;
            IntBox bom;
            Text name = AsciiLowerText(inputEncoding);
            if (name.empty()) {
                name = AsciiLowerText(DetectTextEncoding(slice, false, &bom, {}));
                // UTF-16 without a mark has whole units; an odd byte count is read in one-byte units.
                if (bom.value == 0 && size % 2 != 0 && name.starts_with(u"utf-16")) name.clear();
            } else if ((name == u"utf-16" && slice.starts_with("\xFF\xFE")) ||
                       (name == u"utf-16be" && slice.starts_with("\xFE\xFF"))) {
                bom.value = 2;
            }
            if (name == u"utf-16" || name == u"utf-16be") {
                // Every two bytes are one unit: the byte count tells.
                const uint64_t units = (size - uint64_t(bom.value)) / 2;
                if (units > limit) refusal = ArticleTooLongText(u"文章", units);
                return false;
            }
            if (name == u"utf-32le" || name == u"utf-32be") {
                if ((size - uint64_t(bom.value)) / 4 > limit) refusal = ArticleFileTooLargeText(size);
                return false;
            }
            // A chosen encoding counts its own way; a detected one the least of both, as the whole
            // file may be detected otherwise than its first slice.
            if (!inputEncoding.empty()) {
                utf8 = name == u"utf-8";
                doubleByte = !utf8;
            }
        }
        // A count already past the limit need not go on: the other one decides.
        consumed = doubleByte && doubleByteUnits <= limit
                       ? DoubleByteUnitsAtLeast(slice, atEnd, doubleByteUnits)
                       : slice.size();
        if (utf8 && utf8Units <= limit) utf8Units += Utf8UnitsAtLeast(slice.substr(0, consumed));
        read += consumed;
        const uint64_t least = utf8 && doubleByte ? std::min(utf8Units, doubleByteUnits)
                               : utf8             ? utf8Units
                                                  : doubleByteUnits;
        if (least > limit) {
            refusal = ArticleTooLongAtText(read);
            return false;
        }
        return true;
    });
    return refusal;
}
