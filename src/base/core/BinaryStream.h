// BinaryStream: how objects save and load their members. Little-endian: 4-byte int, bool and float;
// 8-byte long and double; a code unit (char16_t) as 2 bytes; Text as an int32 byte count including a
// 2-byte terminator (0 = empty) followed by UTF-16LE bytes; ByteBuffer as an int32 count and the
// bytes; lists as an int32 count and the items. A short read or a negative count sets error -3, a
// failed write -4; after an error the stream does nothing more.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/core/Text.h"

class BinaryStream {
  public:
    static constexpr int kReadError = -3;
    static constexpr int kWriteError = -4;

    // A memory stream (reads from and appends to `Buffer()`).
    BinaryStream() = default;
    explicit BinaryStream(ByteBuffer data) : buffer_(std::move(data)) {}
    // A stream over an open file; the caller keeps the FILE open while the stream is used.
    explicit BinaryStream(std::FILE* file) : file_(file) {}

    int Error() const { return error_; }
    bool Ok() const { return error_ == 0; }
    const ByteBuffer& Buffer() const { return buffer_; }
    size_t ReadPosition() const { return readPos_; }
    // Bytes that a read can still take: the rest of the buffer, or of a regular file; SIZE_MAX when
    // a file's size is unknown (a pipe). Lets a reader refuse counts that cannot be true.
    size_t BytesLeft() const;

    void WriteInt32(int32_t v) { WriteLe(uint64_t(uint32_t(v)), 4); }
    void WriteInt64(int64_t v) { WriteLe(uint64_t(v), 8); }
    void WriteBool(bool v) { WriteInt32(v ? 1 : 0); }
    void WriteUnit(char16_t v) { WriteLe(v, 2); }
    void WriteFloat(float v);
    void WriteDouble(double v);
    void WriteText(TextView t);
    void WriteBytes(const ByteBuffer& b);
    void WriteRaw(const void* data, size_t n);

    int32_t ReadInt32() { return int32_t(uint32_t(ReadLe(4))); }
    int64_t ReadInt64() { return int64_t(ReadLe(8)); }
    bool ReadBool() { return ReadInt32() != 0; }
    char16_t ReadUnit() { return char16_t(ReadLe(2)); }
    float ReadFloat();
    double ReadDouble();
    Text ReadText();
    ByteBuffer ReadBytes();
    // Reads an item count; a negative one is an error (returns 0).
    int32_t ReadCount();
    bool ReadRaw(void* data, size_t n);

    void Fail(int code) {
        if (error_ == 0) error_ = code;
    }

  private:
    void WriteLe(uint64_t v, int n);
    uint64_t ReadLe(int n);

    ByteBuffer buffer_;
    size_t readPos_ = 0;
    std::FILE* file_ = nullptr;
    int error_ = 0;
};

// The stream forms of single values, all declared here so that no overload set depends on which
// headers a file includes. Every other arithmetic type is refused at compile time (a short, an
// unsigned or a char would otherwise be widened to a form nobody chose).
inline void StreamWrite(BinaryStream& s, int32_t v) {
    s.WriteInt32(v);
}
inline void StreamWrite(BinaryStream& s, int64_t v) {
    s.WriteInt64(v);
}
inline void StreamWrite(BinaryStream& s, bool v) {
    s.WriteBool(v);
}
inline void StreamWrite(BinaryStream& s, float v) {
    s.WriteFloat(v);
}
inline void StreamWrite(BinaryStream& s, double v) {
    s.WriteDouble(v);
}
inline void StreamWrite(BinaryStream& s, char16_t v) {
    s.WriteUnit(v);
}
inline void StreamWrite(BinaryStream& s, const Text& v) {
    s.WriteText(v);
}
inline void StreamWrite(BinaryStream& s, const ByteBuffer& v) {
    s.WriteBytes(v);
}
inline void StreamRead(BinaryStream& s, int32_t& v) {
    v = s.ReadInt32();
}
inline void StreamRead(BinaryStream& s, int64_t& v) {
    v = s.ReadInt64();
}
inline void StreamRead(BinaryStream& s, bool& v) {
    v = s.ReadBool();
}
inline void StreamRead(BinaryStream& s, float& v) {
    v = s.ReadFloat();
}
inline void StreamRead(BinaryStream& s, double& v) {
    v = s.ReadDouble();
}
inline void StreamRead(BinaryStream& s, char16_t& v) {
    v = s.ReadUnit();
}
inline void StreamRead(BinaryStream& s, Text& v) {
    v = s.ReadText();
}
inline void StreamRead(BinaryStream& s, ByteBuffer& v) {
    v = s.ReadBytes();
}
template <class T>
requires std::is_arithmetic_v<T>
void StreamWrite(BinaryStream& s, T v) = delete;
template <class T>
requires std::is_arithmetic_v<T>
void StreamRead(BinaryStream& s, T& v) = delete;

// Pointers never travel in a stream: 4 bytes of 0, and nothing is restored.
template <class T>
void StreamWrite(BinaryStream& s, T* const&) {
    s.WriteInt32(0);
}
template <class T>
void StreamRead(BinaryStream& s, T*&) {
    s.ReadInt32();
}

// Lists, maps and sets: count then items. vector<bool> items are written as 4-byte booleans. A
// container of a type without a form has none either.
template <class T>
concept HasStreamForm = requires(BinaryStream& s, T& v) {
    StreamWrite(s, std::as_const(v));
    StreamRead(s, v);
};

template <class T, class A>
requires HasStreamForm<T>
void StreamWrite(BinaryStream& s, const std::vector<T, A>& v) {
    s.WriteInt32(int32_t(v.size()));
    for (const auto& item : v) StreamWrite(s, static_cast<const T&>(item));
}
template <class T, class A>
requires HasStreamForm<T>
void StreamRead(BinaryStream& s, std::vector<T, A>& v) {
    v.clear();
    int32_t n = s.ReadCount();
    for (int32_t i = 0; i < n && s.Ok(); ++i) {
        T item{};
        StreamRead(s, item);
        if (!s.Ok()) break;
        v.push_back(std::move(item));
    }
}
template <class K, class V, class C>
requires HasStreamForm<K> && HasStreamForm<V>
void StreamWrite(BinaryStream& s, const std::map<K, V, C>& m) {
    s.WriteInt32(int32_t(m.size()));
    for (const auto& [k, v] : m) {
        StreamWrite(s, k);
        StreamWrite(s, v);
    }
}
template <class K, class V, class C>
requires HasStreamForm<K> && HasStreamForm<V>
void StreamRead(BinaryStream& s, std::map<K, V, C>& m) {
    m.clear();
    int32_t n = s.ReadCount();
    for (int32_t i = 0; i < n && s.Ok(); ++i) {
        K k{};
        V v{};
        StreamRead(s, k);
        StreamRead(s, v);
        if (!s.Ok()) break;
        m.emplace(std::move(k), std::move(v));
    }
}
template <class K, class C>
requires HasStreamForm<K>
void StreamWrite(BinaryStream& s, const std::set<K, C>& m) {
    s.WriteInt32(int32_t(m.size()));
    for (const auto& k : m) StreamWrite(s, k);
}
template <class K, class C>
requires HasStreamForm<K>
void StreamRead(BinaryStream& s, std::set<K, C>& m) {
    m.clear();
    int32_t n = s.ReadCount();
    for (int32_t i = 0; i < n && s.Ok(); ++i) {
        K k{};
        StreamRead(s, k);
        if (!s.Ok()) break;
        m.insert(std::move(k));
    }
}
