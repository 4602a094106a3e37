// Text encodings: byte order marks, detection of a byte buffer's encoding, the charset declared by
// an HTML page, conversion of bytes between encodings and reading a text file into a Text.
//
// Encoding names are texts compared with ASCII letters upper-cased: "ANSI" (the system code page,
// GBK here), "UTF8"/"UTF-8", "UTF-16"/"UTF-16LE", "UTF-16BE", and any charset name the program
// knows (the code-page table's names and the usual web names). Texts in memory are always UTF-16.
#pragma once

#include "base/core/Charset.h"
#include "base/core/Containers.h"
#include "base/core/Text.h"
#include "base/core/Utf16Bytes.h"
#include "text/CharsetTable.h"
#include "text/ReadingJudge.h"

class ReleasableBytes;

// Swaps the two bytes of every 16-bit unit. With an odd count the last byte is lost and the
// buffer's last byte becomes 0 (41 00 42 -> 00 41 00).
void SwapUtf16ByteOrder(ByteBuffer& bytes);
// The text of UTF-16BE bytes; an odd last byte is dropped.
Text TextFromUtf16BeBytes(std::string_view bytes);
// TextToUtf16BeBytes (the text's code units as UTF-16BE bytes) comes with base/core/Utf16Bytes.h.

// In-place conversions between the system code page, UTF-8 and UTF-16LE. The whole buffer is
// converted: a zero byte or unit is an ordinary character, not an end mark.
void AnsiBytesToUtf16Bytes(ByteBuffer& bytes);
void Utf16BytesToAnsiBytes(ByteBuffer& bytes);  // unmappable characters become "?"
void Utf16BytesToUtf8Bytes(ByteBuffer& bytes);
void Utf8BytesToUtf16Bytes(ByteBuffer& bytes);

// True when the bytes are not all ASCII and more UTF-8 sequences (two, three and four bytes) are
// valid than bytes are invalid.
bool LooksLikeUtf8(std::string_view bytes);

// True when the units read as text, judged by what real text never holds: a NUL unit, a surrogate
// without its partner, the noncharacters U+FFFE and U+FFFF, or controls (C0 but tab, line feed, form
// feed and carriage return) in more than half of its units. Saved terminal output with escapes,
// backspaces, bells or vertical tabs passes; bytes taken for UTF-16 without a byte order mark that
// are a program, an image, an archive or a database do not.
bool IsTextUnits(TextView text);

// The byte order mark of "UTF-8", "UTF-16"/"UTF-16LE", "UTF-16BE", "UTF-32LE" or "UTF-32BE" (any
// letter case) when wanted; empty for any other name or when not wanted.
ByteBuffer MakeBomBytes(const Text& name, bool wanted);

// The encoding name of the bytes. bomLength is written only when a byte order mark is found
// (callers set it to 0 first); FF FE 00 00 and 00 00 FE FF are the marks of "UTF-32LE" and
// "UTF-32BE". With htmlLookup a charset declared by a <meta> tag is honoured when the program knows
// it. Without a mark the judge (ReadingJudge.h) weighs every reading of the bytes: the name is that of
// the reading that leads every other by the margin, where the program reads it ("UTF-8", "UTF-16",
// "UTF-16BE", "GBK", "GB18030", "BIG5"); ASCII is "GBK". fallbackName is used when no reading the
// program reads leads so. Otherwise the name is empty: no reading leads, one the program does not read
// leads (Korean, Japanese, a one-byte code page), or Big5 with Hong Kong's characters
// (FindTextEncoding says which).
Text DetectTextEncoding(std::string_view bytes, bool htmlLookup, IntBox* bomLength, const Text& fallbackName);

// What detection found in bytes: the encoding it names, or, where it names none, what they look like.
enum class TextLook : uint8_t {
    Named,      // the name says it
    Foreign,    // the verdict's best reading, which the program does not read, leads every other
    Big5Hkscs,  // Big5 with Hong Kong's own characters (private use in code page 950)
    PrivateUse,  // the verdict's best reading, which the program reads, holds private-use characters
    Undecided,  // the verdict's best two readings are about as likely
    Mixed,      // one reading leads over the whole, another reads one of its lines that it reads with private
                // use, controls or GBK's additions as ordinary text, clearly better (mixedLine)
    Unclear,    // nothing to say
};
struct TextFinding {
    Text name;  // as DetectTextEncoding names it (no HTML look-up, no fallback); empty when undecided
    TextLook look = TextLook::Named;
    ReadingVerdict verdict;  // the judge's, where it was asked (no byte order mark)
    // Mixed: the line (counted from 1) another reading explains clearly better, that reading, and the
    // judge's verdict on that line alone.
    size_t mixedLine = 0;
    Reading lineReading = Reading::Count;
    ReadingVerdict lineVerdict{};
};
TextFinding FindTextEncoding(std::string_view bytes);
// For bytes FindTextEncoding named in GBK or Big5 whose text turns out to hold private use past the
// part it judged: the finding that names none, Big5-HKSCS where they read as such, else private use in
// that reading.
TextFinding PrivateUseFinding(std::string_view bytes, const TextFinding& named);
// The finding in words for a message: "韩文（EUC-KR）", "繁体中文（Big5）", "UTF-8"; for two readings
// about as likely both ("简体中文（GBK）或繁体中文（Big5）"); empty for Unclear.
Text DescribeTextLook(const TextFinding& finding);
// What detection found in bytes it names no encoding for, for a message: "看起来是韩文（EUC-KR），本程序不处理
// 这种编码"; for two readings about as likely, what each reads the first characters as ("简体中文（GBK）读作
// “你好”，繁体中文（Big5）读作“斕疑”，两种读法的可能性相近，未能确定编码"). Empty when nothing can be said.
Text UndecidedReason(std::string_view bytes, const TextFinding& found);
// What the bytes look like when that contradicts the chosen encoding name: the judge's best reading
// leads the chosen one by the margin, or the chosen one holds what no text holds (an invalid sequence,
// a NUL unit, an unpaired surrogate). "韩文（EUC-KR）" for Korean bytes chosen as ANSI, "ASCII 文本…"
// for English chosen as UTF-16. Empty where the chosen reading is as likely as any (the same encoding,
// ASCII in one-byte units, a short text both read alike), or for a name the judge does not weigh.
Text ContradictingLook(std::string_view bytes, const Text& chosenName);

// For bytes that must be read whatever they are (a web page): the encoding DetectTextEncoding names,
// else the judge's likeliest reading when the program converts it, else GBK.
Text LikeliestTextEncoding(std::string_view bytes, bool htmlLookup);

// The charset declared by the first "<meta" tag that declares one, as written there; empty when
// none does.
Text CharsetFromHtmlMeta(const Text& text);

// True when text equals one of the pieces of list, which is split at every code unit of
// separators; pieces are trimmed of code units up to U+0020 and U+3000 and empty pieces dropped.
// ignoreCase folds ASCII letters only.
bool IsTextInList(const Text& text, const Text& list, const Text& separators, bool ignoreCase);

// True when the program can convert to and from the charset name: one of the names above or a
// charset of the allow-list. Names taken from documents are checked with this before use.
bool IsKnownCharsetName(const Text& name);

// Converts bytes in place from one encoding to another after dropping the first `skip` bytes.
// "ANSI" becomes defaultName (when not empty) or "GBK", "UTF8" becomes "UTF-8", and the caller's
// name texts receive the normalised names. A from name the program does not know is replaced by
// the detected encoding of the bytes (GBK when detection cannot decide), and a to name it does not know by
// "UTF-8"; the name texts then say what was used. The output never carries a byte order mark. `unused` is
// kept for the callers' argument lists.
void ConvertTextEncoding(ByteBuffer& bytes, Text& fromName, Text& toName, int32_t skip, int32_t unused = 0,
                         const Text& defaultName = {});
// A text as the bytes of a file in the named encoding, with the encoding's byte order mark first
// when wanted. The name is normalised as by ConvertTextEncoding ("ANSI" becomes "GBK", a name the
// program does not know "UTF-8") and says what was used.
ByteBuffer EncodeTextFile(TextView text, Text& toName, bool withBom);
// EncodeTextFile where the encoding surely holds every character of the text: the UTF encodings, and
// the ANSI code page where its table maps every unit both ways (one pass over the text, not a look
// for characters it lacks and then another to encode). False, out empty, where
// UnencodableInEncoding has to tell first.
bool EncodeTextFileHeld(TextView text, const Text& toName, bool withBom, ByteBuffer& out);
// The characters of the text that EncodeTextFile with this encoding name cannot write (they would
// become a substitute such as "?"), each once, in order of appearance, at most `most`. Empty when
// the encoding holds them all; the UTF encodings hold every character.
std::u32string UnencodableInEncoding(TextView text, const Text& encodingName, size_t most);
// The same for callers that do not need the normalised names.
void ConvertTextEncoding(ByteBuffer& bytes, const Text& fromName, const Text& toName, int32_t skip,
                         int32_t unused = 0, const Text& defaultName = {});

// Reads a file (or, with an empty path, takes the bytes passed in) and leaves its content in
// `bytes` as UTF-16LE without byte order mark. An empty encoding name is detected and written back;
// a given name is normalised and its byte order mark skipped when present. A fallback name of
// "系统默认" or "默认" means none. A missing or unreadable file reads as no bytes. Bytes whose
// encoding detection cannot decide give no text, and the name stays empty.
void ReadTextFileAsUtf16Bytes(ByteBuffer& bytes, const Text& path, Text& encodingName, BoolBox* bomPresent,
                              int32_t unused, ByteBuffer* rawBytes, const Text& fallbackName);
// The file's content as a text (see ReadTextFileAsUtf16Bytes).
Text ReadTextFile(const Text& path, Text& encodingName, BoolBox* bomPresent = nullptr, int32_t unused = 0,
                  const Text& fallbackName = {});
// The text of a file's bytes already read, as ReadTextFile gives it. With `release`, the bytes are
// given back from the front while they are decoded (see FileBytes), so they must not be read again.
// With firstNotBack, the decoding proves that the text, encoded again in the encoding it was read in
// and with the mark it had, gives back exactly the bytes: *firstNotBack becomes kAllBytesBack when it
// does, else the offset in bytes (mark included) of the first byte that does not come back, and the
// text then ends before that byte.
Text DecodeTextFile(std::string_view bytes, Text& encodingName, BoolBox* bomPresent, const Text& fallbackName,
                    ReleasableBytes* release = nullptr, size_t* firstNotBack = nullptr);
// The same for callers that pass the encoding name as a value (empty: detect).
Text ReadTextFile(const Text& path, const Text& encodingName = {}, BoolBox* bomPresent = nullptr,
                  int32_t unused = 0, const Text& fallbackName = {});
