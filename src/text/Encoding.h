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
// "UTF-32BE". UTF-16 without a mark is named only on the evidence of the whole sample
// (Utf16OrderWithoutMark). With htmlLookup a charset declared by a <meta> tag is honoured when the
// program knows it. fallbackName is used when the bytes neither carry a mark nor look like UTF-8.
// Without one, Chinese bytes are told apart as "GBK", "GB18030" or "BIG5" by the characters each
// reading gives over the whole text (see JudgeTwoByteReadings), and where those are too few (a word
// list, a title) by the words each gives (ChineseReadingByWords); ASCII is "GBK". The name is empty when
// no reading is clearly right: Korean, Japanese or Western bytes (a few pairs inside Western words are
// no Chinese text), Big5 with Hong Kong's characters, too few characters and words to tell GBK from
// Big5, bytes that are no text (FindTextEncoding says which).
Text DetectTextEncoding(std::string_view bytes, bool htmlLookup, IntBox* bomLength, const Text& fallbackName);

// What detection found in bytes: the encoding it names, or, where it names none, what they look like.
enum class TextLook : uint8_t {
    Named,              // the name says it
    Korean,             // EUC-KR
    JapaneseEucJp,
    JapaneseShiftJis,
    Western,            // one-byte Western text: letters or Windows quotes one or two at a time in words
    WesternAndChinese,  // Windows quotes or dashes in words beside Chinese
    Big5Hkscs,          // Big5 with Hong Kong's own characters (private use in code page 950)
    ChineseEitherWay,   // GBK and Big5 both read it as Chinese, neither clearly
    Unclear,            // too few characters, or nothing reads it
};
struct TextFinding {
    Text name;  // as DetectTextEncoding names it (no HTML look-up, no fallback); empty when undecided
    TextLook look = TextLook::Named;
};
TextFinding FindTextEncoding(std::string_view bytes);
// The finding in words for a message: "韩文（EUC-KR）", "繁体中文（Big5）", "UTF-8"; empty for Unclear.
Text DescribeTextLook(const TextFinding& finding);
// What detection found in bytes it names no encoding for, for a message: "看起来是韩文（EUC-KR），本程序不处理
// 这种编码"; for GBK or Big5, what each reads the first characters as ("简体（GBK）读作“1989–2006”，繁体（Big5）
// 读作“1989每2006”，两种都说得通，未能确定编码"). Empty when nothing can be said (Unclear).
Text UndecidedReason(std::string_view bytes, const TextFinding& found);
// What the bytes look like when that contradicts the chosen encoding name ("韩文（EUC-KR）" for
// Korean bytes chosen as ANSI, "UTF-8" for UTF-8 text chosen as GBK); empty when the evidence does not
// (the same encoding, ASCII, nothing clear, or a letter or two a rare character of the choice may be).
Text ContradictingLook(std::string_view bytes, const Text& chosenName);

// For bytes that must be read whatever they are (a web page): the encoding DetectTextEncoding names,
// else the charset ICU's detector proposes with some confidence when the program knows it, else GBK.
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
