// Text or binary, told by evidence from the bytes: what real text shows and binaries do not, never one
// unusual byte. Which encoding a text is in is the reading judge's to say (ReadingJudge.h).
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/core/Text.h"

// Whether the eight bytes from i on are all ASCII (false when fewer than eight are left): walks over
// text skip ASCII a word at a time.
inline bool EightAsciiBytesAt(std::string_view bytes, size_t i) {
    if (i + 8 > bytes.size()) return false;
    uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    return (word & 0x8080808080808080ull) == 0;
}

// The bytes are read from their start; this much of them is the sample the decisions look at.
inline constexpr size_t kEvidenceSampleBytes = 64 * 1024;

// For bytes read in one-byte units (UTF-8, GBK, GB18030, Big5) that hold NUL bytes: true when they
// are text all the same, that is when the NUL bytes and the other controls text never uses (C0
// codes but BEL, BS, TAB, LF, VT, FF, CR, SUB, ESC and the separators FS to US) are a few: 2, and one
// more for every 64 bytes. Counted over all the bytes.
bool FewBinaryControls(std::string_view bytes);
