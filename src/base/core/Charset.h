// Charset conversion over ICU converters. "ANSI" (the Windows system code page the program's texts
// and files speak of) is code page 936 (GBK) here, defined in this one place.
//
// Whole files pass through here, so the decoders write into a Utf16Writer (a Text or UTF-16LE
// bytes, see LargeBuffer.h) and the encoders read from a Utf16Reader (a text or UTF-16 bytes):
// nothing is copied whole on the way.
#pragma once

#include <functional>
#include <string_view>

#include "base/core/Text.h"

class Utf16Writer;

// ICU converter name used for "ANSI".
const char* AnsiConverterName();
// Charset name reported for "ANSI" ("GBK").
Text AnsiCharsetName();

// UTF-16 code units read in chunks from a text or from UTF-16LE or UTF-16BE bytes (an odd last
// byte is dropped). A chunk never ends on the first half of a surrogate pair whose second half
// follows.
class Utf16Reader {
  public:
    static constexpr size_t kChunk = 2048;

    explicit Utf16Reader(TextView text) : text_(text), size_(text.size()) {}
    Utf16Reader(std::string_view bytes, bool bigEndian)
        : bytes_(bytes), bigEndian_(bigEndian), fromBytes_(true), size_(bytes.size() / 2) {}

    size_t Size() const { return size_; }
    size_t Remaining() const { return size_ - next_; }
    bool AtEnd() const { return next_ >= size_; }
    // The next chunk of units; empty at the end.
    TextView Next();

  private:
    TextView text_;
    std::string_view bytes_;
    bool bigEndian_ = false;
    bool fromBytes_ = false;
    size_t size_ = 0;
    size_t next_ = 0;
    char16_t chunk_[kChunk];
};

// What an exact decoder answers when encoding its text again in the same charset gives back every
// byte it read. Otherwise it answers the offset of the first byte that does not come back (an
// invalid sequence, a byte without its partner, a character the charset maps one way only), and its
// text ends before that byte.
inline constexpr size_t kAllBytesBack = size_t(-1);

// Bytes in the ANSI code page -> text. The whole buffer is converted (NUL bytes included).
Text AnsiToText(std::string_view bytes);
void DecodeAnsi(std::string_view bytes, Utf16Writer& out);
// DecodeAnsi that stops at the first byte the text would not give back (see kAllBytesBack).
size_t DecodeAnsiExact(std::string_view bytes, Utf16Writer& out);
// Text -> ANSI bytes; characters the code page cannot hold become "?".
ByteBuffer TextToAnsi(TextView text);

// UTF-8 -> UTF-16 as ToText does it (invalid bytes become U+FFFD).
void DecodeUtf8(std::string_view bytes, Utf16Writer& out);
// DecodeUtf8 that stops at the first invalid sequence (see kAllBytesBack): valid UTF-8 is exactly
// what encodes back to the same bytes.
size_t DecodeUtf8Exact(std::string_view bytes, Utf16Writer& out);
// The same with line breaks as the editors give them: every LF without a CR before it in bytes
// becomes CR LF.
void DecodeUtf8CrLf(std::string_view bytes, Utf16Writer& out);
// UTF-8 of `length` bytes that a store hands out a range at a time (an editor's document), decoded
// exactly as DecodeUtf8 decodes it whole, a slice of about `sliceBytes` at a time: `range(from,
// size)` gives the bytes [from, from + size) (fewer ends the decoding there), and `take` gets the
// UTF-16LE bytes of each slice in order, returning false to end. A slice never ends inside a
// character, so nothing is decoded differently for being cut; nothing is held whole.
void DecodeUtf8InPieces(size_t length, const std::function<std::string_view(size_t from, size_t size)>& range,
                        const std::function<bool(std::string_view utf16le)>& take, size_t sliceBytes = 1 << 16);
// UTF-16 -> UTF-8 as ToUtf8 does it (lone surrogates become U+FFFD), appended to out.
void EncodeUtf8(Utf16Reader& source, ByteBuffer& out);
// The byte count of ToUtf8(text), without building it.
size_t Utf8Length(TextView text);

// Bytes in the charset `icuName` -> text. false (and out empty) when ICU has no such converter.
// Malformed input becomes U+FFFD; a byte order mark is kept as U+FEFF.
bool DecodeCharset(std::string_view bytes, const char* icuName, Text& out);
// The same into a writer; on failure nothing is written.
bool DecodeCharset(std::string_view bytes, const char* icuName, Utf16Writer& out);
// DecodeCharset that stops at the first byte the text would not give back (see kAllBytesBack),
// proven by encoding the units again as they are decoded and comparing, a chunk at a time. 0 when
// ICU has no such converter.
size_t DecodeCharsetExact(std::string_view bytes, const char* icuName, Utf16Writer& out);
// Text -> bytes in the charset `icuName`, unmappable characters as "?" (or the charset's own
// substitute). Writes no byte order mark. false (and out empty) when ICU has no such converter.
bool EncodeCharset(TextView text, const char* icuName, ByteBuffer& out);
bool EncodeCharset(Utf16Reader& source, const char* icuName, ByteBuffer& out);
// The ANSI code page's bytes for the text, where its table maps every unit of it both ways: then
// EncodeCharset writes the same, and the code page holds every character (UnencodableCharacters finds
// none). False, out empty, where some unit is not in the table; EncodeCharset tells the rest.
bool EncodeAnsiWhole(TextView text, ByteBuffer& out);
// The characters of the text that the charset `icuName` cannot hold (EncodeCharset would write a
// substitute for them), each once, in the order they first appear, at most `most` of them. Empty
// when it holds them all, or when ICU has no such converter.
std::u32string UnencodableCharacters(TextView text, const char* icuName, size_t most);
// True when ICU knows a converter of this name.
bool CharsetKnown(const char* icuName);
