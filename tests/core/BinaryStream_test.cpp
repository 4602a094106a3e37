/*
 * Checks the byte form of a binary stream that works on a memory buffer or on a C file. Values are
 * written to one stream and read back, in the same order, through a second one built from its
 * bytes. Counts precede texts, buffers and lists, so a damaged count must be caught before it is
 * followed. The first error stays set, -3 for reading and -4 for writing, so a caller can check
 * once after a series of calls.
 */
#include "base/core/BinaryStream.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/core/Containers.h"

TEST(BinaryStream, ByteFormOfEveryType) {
    BinaryStream s;
    s.WriteInt32(-2);
    s.WriteBool(true);
    s.WriteFloat(1.5f);
    s.WriteInt64(0x0102030405060708LL);
    s.WriteDouble(-0.25);
    s.WriteText(u"a中");
    s.WriteText(u"");
    // The length is passed because the data starts with a zero byte, where a C string would end.
    s.WriteBytes(ByteBuffer("\x00\xff", 2));
    const unsigned char expected[] = {
        0xFE, 0xFF, 0xFF, 0xFF,                                      // int32 -2
        0x01, 0x00, 0x00, 0x00,                                      // bool as 4 bytes
        0x00, 0x00, 0xC0, 0x3F,                                      // float 1.5
        0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,              // int64
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xD0, 0xBF,              // double -0.25
        0x06, 0x00, 0x00, 0x00, 0x61, 0x00, 0x2D, 0x4E, 0x00, 0x00,  // text: bytes incl. terminator
        0x00, 0x00, 0x00, 0x00,                                      // empty text: 0
        0x02, 0x00, 0x00, 0x00, 0x00, 0xFF,                          // byte buffer
    };
    // Comparing the whole buffer also catches extra bytes between or after the values.
    ASSERT_EQ(s.Buffer(), ByteBuffer(reinterpret_cast<const char*>(expected), sizeof expected));

    BinaryStream r(s.Buffer());
    EXPECT_EQ(r.ReadInt32(), -2);
    EXPECT_TRUE(r.ReadBool());
    EXPECT_EQ(r.ReadFloat(), 1.5f);
    EXPECT_EQ(r.ReadInt64(), 0x0102030405060708LL);
    EXPECT_EQ(r.ReadDouble(), -0.25);
    EXPECT_EQ(r.ReadText(), u"a中");
    EXPECT_EQ(r.ReadText(), u"");
    EXPECT_EQ(r.ReadBytes(), ByteBuffer("\x00\xff", 2));
    EXPECT_TRUE(r.Ok());
}

TEST(BinaryStream, ContainersRoundTrip) {
    // The empty entry sits in the middle so that a misread zero count would shift the entry after
    // it; the last entry takes two UTF-16 units.
    TextList list{u"x", u"", u"\U0001F600"};
    TextToIntMap map{{u"b", 2}, {u"a", 1}};
    BoolArray bools{true, false, true};
    BinaryStream s;
    StreamWrite(s, list);
    StreamWrite(s, map);
    StreamWrite(s, bools);
    BinaryStream r(s.Buffer());
    TextList list2;
    TextToIntMap map2;
    BoolArray bools2;
    // Each read starts where the one before it ended, so the order has to match the writes.
    StreamRead(r, list2);
    StreamRead(r, map2);
    StreamRead(r, bools2);
    EXPECT_TRUE(r.Ok());
    EXPECT_EQ(list2, list);
    EXPECT_EQ(map2, map);
    EXPECT_EQ(bools2, bools);
}

namespace {
// Holds when both calls compile for an lvalue of T, so a missing overload becomes a false value
// that static_assert can test instead of a build error.
template <class T>
concept Streamable = requires(BinaryStream& s, T v) {
    StreamWrite(s, v);
    StreamRead(s, v);
};
}  // namespace

// Every value form is declared in one place: a code unit is 2 bytes wherever it is written, and types
// without a form of their own are refused instead of being widened.
TEST(BinaryStream, OneFormPerValueTypeWhateverIsIncluded) {
    static_assert(Streamable<int32_t> && Streamable<int64_t> && Streamable<bool> && Streamable<char16_t> &&
                  Streamable<double> && Streamable<Text> && Streamable<std::vector<char16_t>>);
    // Refusing long long while accepting int64_t holds only where these are different types, as on
    // 64-bit Linux, where int64_t is long.
    static_assert(!Streamable<int16_t> && !Streamable<uint32_t> && !Streamable<char> &&
                  !Streamable<uint8_t> && !Streamable<long long> && !Streamable<char32_t> &&
                  !Streamable<std::vector<uint16_t>>);
    BinaryStream s;
    StreamWrite(s, std::vector<char16_t>{u'a', u'中'});
    // The count here is 2 units, not bytes, and no terminator follows; WriteText gives the same
    // characters a count of 6.
    EXPECT_EQ(s.Buffer(), ByteBuffer("\x02\x00\x00\x00\x61\x00\x2D\x4E", 8));
    BinaryStream r(s.Buffer());
    std::vector<char16_t> back;
    StreamRead(r, back);
    EXPECT_EQ(back, (std::vector<char16_t>{u'a', u'中'}));
    EXPECT_EQ(r.BytesLeft(), 0u);
}

TEST(BinaryStream, BytesLeftInMemoryAndInFiles) {
    BinaryStream m(ByteBuffer("12345678", 8));
    EXPECT_EQ(m.BytesLeft(), 8u);
    m.ReadInt32();
    EXPECT_EQ(m.BytesLeft(), 4u);

    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::fwrite("123456", 1, 6, f);
    // BytesLeft counts from the file's current position, which is at the end after writing; C also
    // requires a repositioning call between writing and reading.
    std::rewind(f);
    BinaryStream fs(f);
    EXPECT_EQ(fs.BytesLeft(), 6u);
    fs.ReadInt32();
    EXPECT_EQ(fs.BytesLeft(), 2u);
    std::fclose(f);
}

TEST(BinaryStream, ShortReadsAndNegativeCountsStopTheStream) {
    // The text counts are -1, 16 with only 2 bytes present, and 2147483647 with none; each must
    // end in the same error.
    struct Case {
        const char* name;
        // The literals are split after the last hex escape, because letters such as "abcd"
        // directly behind it would be taken as more hex digits.
        ByteBuffer bytes;
    } cases[] = {
        {"short int", ByteBuffer("\x01\x02", 2)},
        {"negative text count", ByteBuffer("\xFF\xFF\xFF\xFF"
                                           "abcd",
                                           8)},
        {"text longer than data", ByteBuffer("\x10\x00\x00\x00"
                                             "ab",
                                             6)},
        {"huge count", ByteBuffer("\xFF\xFF\xFF\x7F", 4)},
    };
    for (const auto& c : cases) {
        BinaryStream r(c.bytes);
        if (std::string(c.name) == "short int") {
            // Two of the four bytes are there, but no partial value is handed out.
            EXPECT_EQ(r.ReadInt32(), 0) << c.name;
        } else {
            EXPECT_EQ(r.ReadText(), u"") << c.name;
        }
        EXPECT_EQ(r.Error(), -3) << c.name;
        // After an error nothing more is read, even when bytes remain.
        size_t pos = r.ReadPosition();
        r.ReadInt32();
        r.ReadText();
        EXPECT_EQ(r.ReadPosition(), pos) << c.name;
        EXPECT_EQ(r.Error(), -3) << c.name;
    }
    // These bytes are a count of -2. The list loses its old entry although the read fails, so only
    // Error() tells this result from a list stored empty.
    BinaryStream r(ByteBuffer("\xFE\xFF\xFF\xFF", 4));
    TextList list{u"keep"};
    StreamRead(r, list);
    EXPECT_EQ(r.Error(), -3);
    EXPECT_TRUE(list.empty());
}

TEST(BinaryStream, FailedWriteSetsMinus4AndStops) {
    // This Linux device opens normally but fails each write as if the disk were full.
    std::FILE* full = std::fopen("/dev/full", "wb");
    if (!full) GTEST_SKIP() << "/dev/full not available";
    std::setvbuf(full, nullptr, _IONBF, 0);  // unbuffered, so the write itself fails
    BinaryStream s(full);
    s.WriteInt32(1);
    EXPECT_EQ(s.Error(), -4);
    s.WriteText(u"more");
    EXPECT_EQ(s.Error(), -4);
    std::fclose(full);
}
