/*
 * Turns values into little-endian bytes and back, over either a memory buffer or an open FILE.
 * Typed writes end in WriteRaw and typed reads in ReadRaw, the two places that choose between
 * buffer and file. Both check the shared error state first, so a caller can run a series of calls
 * and test Ok() once at the end. A failed read yields zero or an empty value, which only the error
 * state tells apart from real data.
 */
#include "base/core/BinaryStream.h"

#include <cstdint>
#include <cstring>

#include <sys/stat.h>

void BinaryStream::WriteRaw(const void* data, size_t n) {
    if (error_ != 0 || n == 0) return;
    if (file_) {
        if (std::fwrite(data, 1, n, file_) != n) error_ = kWriteError;
        return;
    }
    buffer_.append(static_cast<const char*>(data), n);
}

size_t BinaryStream::BytesLeft() const {
    if (!file_) return buffer_.size() - readPos_;
    struct stat st;
    const long pos = std::ftell(file_);
    // SIZE_MAX means unknown, so a count compared with it is not refused for a pipe.
    if (pos < 0 || fstat(fileno(file_), &st) != 0 || !S_ISREG(st.st_mode)) return SIZE_MAX;
    return st.st_size > pos ? size_t(st.st_size - pos) : 0;
}

bool BinaryStream::ReadRaw(void* data, size_t n) {
    if (error_ != 0) return false;
    if (n == 0) return true;
    if (file_) {
        if (std::fread(data, 1, n, file_) != n) {
            error_ = kReadError;
            return false;
        }
        return true;
    }
    // readPos_ never passes the buffer's size, so this subtraction cannot wrap, while readPos_ + n
    // could for a huge n.
    if (buffer_.size() - readPos_ < n) {
        error_ = kReadError;
        return false;
    }
    std::memcpy(data, buffer_.data() + readPos_, n);
    readPos_ += n;
    return true;
}

void BinaryStream::WriteLe(uint64_t v, int n) {
    unsigned char b[8];
    // Shifting makes the byte order independent of the machine: 0x0102 with n = 2 gives 02 01. n
    // must not exceed 8, the size of b.
    for (int i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
    WriteRaw(b, size_t(n));
}

uint64_t BinaryStream::ReadLe(int n) {
    unsigned char b[8];
    if (!ReadRaw(b, size_t(n))) return 0;
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) v |= uint64_t(b[i]) << (8 * i);
    return v;
}

void BinaryStream::WriteFloat(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    WriteLe(u, 4);
}

void BinaryStream::WriteDouble(double v) {
    uint64_t u;
    std::memcpy(&u, &v, 8);
    WriteLe(u, 8);
}

float BinaryStream::ReadFloat() {
    uint32_t u = uint32_t(ReadLe(4));
    float v;
    std::memcpy(&v, &u, 4);
    return error_ ? 0.0f : v;
}

double BinaryStream::ReadDouble() {
    uint64_t u = ReadLe(8);
    double v;
    std::memcpy(&v, &u, 8);
    return error_ ? 0.0 : v;
}

void BinaryStream::WriteText(TextView t) {
    if (t.empty()) {
        WriteInt32(0);
        return;
    }
    // The count is in bytes and includes the terminator: "ab" gives (2 + 1) * 2 = 6, then 61 00 62
    // 00 00 00.
    WriteInt32(int32_t((t.size() + 1) * 2));
    ByteBuffer bytes;
    bytes.resize((t.size() + 1) * 2);
    for (size_t i = 0; i < t.size(); ++i) {
        bytes[2 * i] = char(t[i] & 0xFF);
        bytes[2 * i + 1] = char(t[i] >> 8);
    }
    bytes[bytes.size() - 2] = bytes[bytes.size() - 1] = 0;
    WriteRaw(bytes.data(), bytes.size());
}

void BinaryStream::WriteBytes(const ByteBuffer& b) {
    WriteInt32(int32_t(b.size()));
    WriteRaw(b.data(), b.size());
}

int32_t BinaryStream::ReadCount() {
    int32_t n = ReadInt32();
    if (n < 0) {
        Fail(kReadError);
        return 0;
    }
    return n;
}

// Reads a block of n bytes without trusting n for the allocation: a huge count in a truncated
// stream must fail, not allocate gigabytes first.
static bool ReadBlock(BinaryStream& s, ByteBuffer& out, int32_t n) {
    out.clear();
    constexpr size_t kChunk = 1 << 20;
    size_t left = size_t(n);
    while (left > 0) {
        // 2.5 MiB is read as 1, 1 and 0.5 MiB, so the buffer grows at most one chunk beyond what
        // the stream has delivered.
        size_t take = left < kChunk ? left : kChunk;
        size_t old = out.size();
        out.resize(old + take);
        if (!s.ReadRaw(out.data() + old, take)) {
            out.clear();
            return false;
        }
        left -= take;
    }
    return true;
}

Text BinaryStream::ReadText() {
    int32_t n = ReadCount();
    if (n == 0 || !Ok()) return Text();
    ByteBuffer bytes;
    if (!ReadBlock(*this, bytes, n)) return Text();
    Text t;
    // A count of 6 gives 3 units; the last byte of an odd count is consumed but dropped.
    t.resize(bytes.size() / 2);
    for (size_t i = 0; i < t.size(); ++i)
        t[i] = char16_t(uint8_t(bytes[2 * i]) | (uint16_t(uint8_t(bytes[2 * i + 1])) << 8));
    // Drop the terminator (and anything after the first NUL it stands for).
    if (!t.empty() && t.back() == 0) t.pop_back();
    return t;
}

ByteBuffer BinaryStream::ReadBytes() {
    int32_t n = ReadCount();
    ByteBuffer b;
    if (n == 0 || !Ok()) return b;
    // The result can be ignored because a failed read leaves b empty.
    ReadBlock(*this, b, n);
    return b;
}
