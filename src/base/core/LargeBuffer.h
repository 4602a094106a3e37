// Large one-off buffers: a whole file, the text decoded from it, the bytes encoded from a text.
//
// Reading a file of several megabytes once is dominated by fresh memory: every 4 KB page faults
// on its first touch. Such buffers are therefore reserved for their final or worst-case size
// without being filled and written front to back through a small chunk, so only the used part is
// ever touched. The range certain to be written is prepared ahead of the writes: backed by huge
// pages where the kernel offers them (one fault per 2 MB) and faulted in by a few calls. The end of
// a buffer whose final size is not known yet is left alone, so room left over costs no memory.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <functional>

#include "base/core/Text.h"

// Defined under AddressSanitizer and ThreadSanitizer, whose allocator serves everything: it must see
// every allocation and free, so the large blocks below are not used. GCC and clang tell of them
// differently.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZT_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define ZT_SANITIZER_ALLOCATOR 1
#endif
#endif

// Buffers of 2 MB or more come from blocks that stay with the process once freed, for the next
// buffer of about their size: the buffers of a run over a text of many megabytes (each step builds
// its result beside its input) use pages touched before instead of mapping fresh ones, each of
// which faults on its first touch. The allocator sets this up by itself as the process starts.
// Once no large buffer has been taken or freed for two seconds, the free blocks beyond a small
// reserve go back to the system.
//
// Whether p is a buffer of 2 MB or more that those blocks handed out (for tests).
bool IsLargeBlock(const void* p);
// After a run: when the memory kept free has grown far beyond what usual articles need (a very
// large article went through), gives it back to the system. Cheap when there is nothing to give.
// With `all`, gives back every free page there is (for measurements of memory use).
void ReleaseSpareMemory(bool all = false);

// Prepares [from, to) of a buffer for writing: the whole 2 MB pages inside it get huge pages, and
// the range is faulted in by a call per 8 MB. Call it only for bytes that will be written. A hint
// only: nothing happens for small ranges or where the system does not support it.
void PrepareLargeRange(char* from, char* to);

// Makes the memory of the next `count` large buffers of `bytes` bytes each ready ahead, piece by
// piece, calling `between` after each piece (false stops it, and what was made ready is given back).
// For a buffer that a library allocates and zero-fills in one call, such as an editor's room for a
// whole text: the page faults, and the kernel's search for large pages, then happen while the
// caller handles its messages instead of in that call. The blocks wait for the next allocations of
// about their size; ForgetPreparedBuffers gives back those not taken. False when nothing was made
// ready (buffers under 2 MB, sanitizer builds, no room).
bool PrepareNextLargeBuffers(size_t bytes, int count, const std::function<bool()>& between);
void ForgetPreparedBuffers();

// Prepares the room of a growing buffer step by step as the bytes certain to come are known.
class LargeRoom {
  public:
    // The buffer's storage starts at base and holds capacity bytes, written of them are in use,
    // and at least `more` bytes will follow.
    void Expect(char* base, size_t capacity, size_t written, size_t more);

  private:
    char* base_ = nullptr;
    char* preparedTo_ = nullptr;
};

// Bytes that a reader may give back to the system from the front once it is done with them (see
// FileBytes): a decoder that never looks back reports how far it has read, and the memory of a
// whole file need not stay beside the text decoded from it.
class ReleasableBytes {
  public:
    // Nothing before `upto` will be read again.
    virtual void ReleaseBefore(const char* upto) = 0;

  protected:
    ~ReleasableBytes() = default;
};

// Room for count more elements, reserved without touching it.
template <class String>
void ReserveLarge(String& s, size_t count) {
    s.reserve(s.size() + count);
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
    size_t Buffered() const { return used_; }

  private:
    size_t used_ = 0;
    Unit chunk_[kSize];
};

// Appends elements to a string (see ChunkBuffer).
template <class String>
class ChunkAppender : public ChunkBuffer<ChunkAppender<String>, typename String::value_type,
                                         8192 / sizeof(typename String::value_type)> {
  public:
    using Unit = typename String::value_type;

    explicit ChunkAppender(String& out) : out_(out) {}
    ~ChunkAppender() { this->Flush(); }
    void Drain(const Unit* units, size_t n) { out_.append(units, n); }
    // At least `more` elements will follow (see LargeRoom).
    void AtLeast(size_t more) {
        room_.Expect(reinterpret_cast<char*>(out_.data()), out_.capacity() * sizeof(Unit),
                     (out_.size() + this->Buffered()) * sizeof(Unit), more * sizeof(Unit));
    }

  private:
    String& out_;
    LargeRoom room_;
};

// Decoded UTF-16 units written front to back into a Text, or as UTF-16LE bytes into a byte
// buffer (see ChunkBuffer). Decoders write here, so one decoder serves both results.
class Utf16Writer : public ChunkBuffer<Utf16Writer, char16_t, 4096> {
  public:
    explicit Utf16Writer(Text& out) : text_(&out), start_(out.size()) {}
    explicit Utf16Writer(ByteBuffer& out) : bytes_(&out), start_(out.size()) {}
    ~Utf16Writer() { Flush(); }

    // Reserves room for units more code units, the most the decoder may write, without touching it.
    void Reserve(size_t units) {
        if (text_) text_->reserve(text_->size() + units);
        else bytes_->reserve(bytes_->size() + units * 2);
    }
    // At least `units` more code units will follow (see LargeRoom). Decoders call this now and
    // then with what the rest of their input gives at the least.
    void AtLeast(size_t units) {
        char* const base = text_ ? reinterpret_cast<char*>(text_->data()) : bytes_->data();
        const size_t capacity = text_ ? text_->capacity() * 2 : bytes_->capacity();
        const size_t written = (text_ ? text_->size() * 2 : bytes_->size()) + Buffered() * 2;
        room_.Expect(base, capacity, written, units * 2);
    }
    void Drain(const char16_t* units, size_t n) {
        if (text_) {
            text_->append(units, n);
        } else {
            static_assert(std::endian::native == std::endian::little, "units are written as UTF-16LE");
            bytes_->append(reinterpret_cast<const char*>(units), n * 2);
        }
    }
    // The decoder's input, which it may give back as it goes (see Consumed).
    void ReleaseInput(ReleasableBytes* input) { input_ = input; }
    // The decoder will not read its input before `upto` again. Only decoders that never go back
    // (nor start over through Rewind) call this.
    void Consumed(const char* upto) {
        if (input_) input_->ReleaseBefore(upto);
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
    LargeRoom room_;
    ReleasableBytes* input_ = nullptr;
};
