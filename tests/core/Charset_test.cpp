#include "base/core/Charset.h"

#include <gtest/gtest.h>

#include <random>

namespace {
Text IcuAnsi(std::string_view bytes) {
    Text out;
    EXPECT_TRUE(DecodeCharset(bytes, AnsiConverterName(), out));
    return out;
}
}  // namespace

// AnsiToText reads through lookup tables; it must agree with the ICU converter byte for byte.
TEST(Charset, AnsiTablesAgreeWithConverter) {
    ByteBuffer allValid;
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
        for (int trail = 0x00; trail <= 0xFF; ++trail) {
            ByteBuffer pair{char(lead), char(trail)};
            Text expected = IcuAnsi(pair);
            ASSERT_EQ(AnsiToText(pair), expected) << std::hex << lead << " " << trail;
            if (expected.size() == 1 && expected[0] != 0xFFFD && expected[0] != 0x1A) allValid += pair;
        }
    }
    EXPECT_EQ(AnsiToText(allValid), IcuAnsi(allValid));

    // Mixed text with stray lead bytes, truncated pairs and 0xFF.
    std::mt19937 random(7);
    const char pieces[][3] = {"a", "\r\n", "\xD6\xD0", "\x80", "\xFF", "\x81", "\xA1\x7F", "\x95\x34", "\0"};
    for (int round = 0; round < 500; ++round) {
        ByteBuffer bytes;
        for (int k = 0; k < 12; ++k) {
            const char* piece = pieces[random() % std::size(pieces)];
            bytes += piece[0] ? ByteBuffer(piece) : ByteBuffer(1, '\0');
        }
        ASSERT_EQ(AnsiToText(bytes), IcuAnsi(bytes)) << round;
    }
}
