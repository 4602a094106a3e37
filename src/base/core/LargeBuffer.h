// Large one-off buffers: a whole file, the text decoded from it, the bytes encoded from a text.
//
// Reading a file of several megabytes once is dominated by fresh memory: every 4 KB page faults
// on its first touch. Such buffers are therefore reserved for their final or worst-case size
// without being filled, written front to back through a small chunk (so only the used part is
// ever touched), and, from a few megabytes on, backed by huge pages where the kernel offers them.
#pragma once

#include <bit>
#include <cstddef>
#include <cstring>

#include "base/core/Text.h"

// Asks the kernel to back the whole 2 MB pages inside the range with huge pages. A hint only:
// does nothing for small ranges or where the system does not support it.
void AdviseLargeBuffer(const void* data, size_t bytes);

// Reserves room for count more elements without touching them, and advises the new storage as
// above.
template <class String>
void ReserveLarge(String& s, size_t count) {
    const size_t wanted = s.size() + count;
    if (s.capacity() >= wanted) return;
    s.reserve(wanted);
    AdviseLargeBuffer(s.data(), s.capacity() * sizeof(typename String::value_type));
}

// Appends elements to a string through a small buffer: a string reserved for the worst case then
// touches only the memory it uses, and each element costs a store and a bounds check.
template <class String>
class ChunkAppender {
  public:
    using Unit = typename String::value_type;
    static constexpr size_t kSize = 8192 / sizeof(Unit);

    explicit ChunkAppender(String& out) : out_(out) {}
    ~ChunkAppender() { Flush(); }
    ChunkAppender(const ChunkAppender&) = delete;
    ChunkAppender& operator=(const ChunkAppender&) = delete;

    void Put(Unit u) {
        if (used_ == kSize) Flush();
        chunk_[used_++] = u;
    }
    // Room for n more elements (n at most kSize) to write directly; Advance then takes them.
    Unit* Room(size_t n) {
        if (used_ + n > kSize) Flush();
        return chunk_ + used_;
    }
    void Advance(size_t n) { used_ += n; }
    void Flush() {
        out_.append(chunk_, used_);
        used_ = 0;
    }

  private:
    String& out_;
    size_t used_ = 0;
    Unit chunk_[kSize];
};

// Decoded UTF-16 units written front to back into a Text, or as UTF-16LE bytes into a byte
// buffer, through a small chunk. Decoders write here, so one decoder serves both results.
class Utf16Writer {
  public:
    static constexpr size_t kSize = 4096;

    explicit Utf16Writer(Text& out) : text_(&out), start_(out.size()) {}
    explicit Utf16Writer(ByteBuffer& out) : bytes_(&out), start_(out.size()) {}
    ~Utf16Writer() { Flush(); }
    Utf16Writer(const Utf16Writer&) = delete;
    Utf16Writer& operator=(const Utf16Writer&) = delete;

    // Reserves room for units more code units (see ReserveLarge).
    void Reserve(size_t units) {
        if (text_) ReserveLarge(*text_, units);
        else ReserveLarge(*bytes_, units * 2);
    }
    void Put(char16_t u) {
        if (used_ == kSize) Flush();
        chunk_[used_++] = u;
    }
    // Room for n more units (n at most kSize) to write directly; Advance then takes them.
    char16_t* Room(size_t n) {
        if (used_ + n > kSize) Flush();
        return chunk_ + used_;
    }
    void Advance(size_t n) { used_ += n; }
    void Flush() {
        if (used_ == 0) return;
        if (text_) {
            text_->append(chunk_, used_);
        } else {
            static_assert(std::endian::native == std::endian::little, "units are written as UTF-16LE");
            bytes_->append(reinterpret_cast<const char*>(chunk_), used_ * 2);
        }
        used_ = 0;
    }
    // Drops everything written so far, for a decoder that starts over another way.
    void Rewind() {
        used_ = 0;
        if (text_) text_->resize(start_);
        else bytes_->resize(start_);
    }

  private:
    Text* text_ = nullptr;
    ByteBuffer* bytes_ = nullptr;
    size_t start_ = 0;
    size_t used_ = 0;
    char16_t chunk_[kSize];
};
