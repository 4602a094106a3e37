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

// Elements written front to back through a small buffer that Derived::Drain empties: a string
// reserved for the worst case then touches only the memory it uses, and each element costs a
// store and a bounds check.
template <class Derived, class Unit, size_t Size>
class ChunkBuffer {
  public:
    static constexpr size_t kSize = Size;

    ChunkBuffer() = default;
    ChunkBuffer(const ChunkBuffer&) = delete;
    ChunkBuffer& operator=(const ChunkBuffer&) = delete;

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
        if (used_ == 0) return;
        static_cast<Derived*>(this)->Drain(chunk_, used_);
        used_ = 0;
    }

  protected:
    ~ChunkBuffer() = default;  // derived classes flush in their own destructor
    void Discard() { used_ = 0; }

  private:
    size_t used_ = 0;
    Unit chunk_[kSize];
};

// Appends elements to a string (see ChunkBuffer).
template <class String>
class ChunkAppender : public ChunkBuffer<ChunkAppender<String>, typename String::value_type,
                                         8192 / sizeof(typename String::value_type)> {
  public:
    explicit ChunkAppender(String& out) : out_(out) {}
    ~ChunkAppender() { this->Flush(); }
    void Drain(const typename String::value_type* units, size_t n) { out_.append(units, n); }

  private:
    String& out_;
};

// Decoded UTF-16 units written front to back into a Text, or as UTF-16LE bytes into a byte
// buffer (see ChunkBuffer). Decoders write here, so one decoder serves both results.
class Utf16Writer : public ChunkBuffer<Utf16Writer, char16_t, 4096> {
  public:
    explicit Utf16Writer(Text& out) : text_(&out), start_(out.size()) {}
    explicit Utf16Writer(ByteBuffer& out) : bytes_(&out), start_(out.size()) {}
    ~Utf16Writer() { Flush(); }

    // Reserves room for units more code units (see ReserveLarge).
    void Reserve(size_t units) {
        if (text_) ReserveLarge(*text_, units);
        else ReserveLarge(*bytes_, units * 2);
    }
    void Drain(const char16_t* units, size_t n) {
        if (text_) {
            text_->append(units, n);
        } else {
            static_assert(std::endian::native == std::endian::little, "units are written as UTF-16LE");
            bytes_->append(reinterpret_cast<const char*>(units), n * 2);
        }
    }
    // Drops everything written so far, for a decoder that starts over another way.
    void Rewind() {
        Discard();
        if (text_) text_->resize(start_);
        else bytes_->resize(start_);
    }

  private:
    Text* text_ = nullptr;
    ByteBuffer* bytes_ = nullptr;
    size_t start_ = 0;
};
