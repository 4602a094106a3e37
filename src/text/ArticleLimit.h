// The longest article the program holds. Positions in a text are 32-bit numbers throughout, and the
// HTML parser counts a page's UTF-16 bytes, two per code unit, in one: an article holds at most
// 2^30 - 1 code units. A longer one is refused where it comes in (read by a batch, pasted or dropped
// into the preview boxes), never cut or taken in part; a function that makes a text longer is stopped
// (TextPastLimit) before any position in it can pass 32 bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>

#include "base/core/Text.h"

inline constexpr size_t kArticleUnitLimit = (size_t(1) << 30) - 1;

// The limit in force: kArticleUnitLimit, or the lower one a test set.
size_t ArticleUnitLimit();
// Tests: lowers the limit to `units`; 0 restores kArticleUnitLimit.
void SetArticleUnitLimitForTests(size_t units);

// Why a text of `units` code units is refused: "文章太长（N 个字符），本程序一篇文章最多 M 个字符（UTF-16
// 编码单元）", with `what` in place of "文章".
Text ArticleTooLongText(const Text& what, uint64_t units);
// The same for a file whose byte count alone is past the limit (every encoding takes at most four
// bytes per code unit): "文件太大（N 字节），本程序一篇文章最多 …".
Text ArticleFileTooLargeText(uint64_t bytes);
// The same for an article whose first `bytes` bytes give more code units than the limit: "文章太长
// （读到第 N 字节已超过上限），本程序一篇文章最多 …".
Text ArticleTooLongAtText(uint64_t bytes);

// Whether the article in a file of `size` bytes is past the limit, told without holding the file:
// from the byte count where that alone proves it, else from its bytes read a slice at a time, which
// stop as soon as they give more code units than the limit in any encoding the article may be read
// in. Memory stays within one slice, and a file of gigabytes is refused in seconds. The counts are
// lower bounds, without decoding: UTF-8 gives a unit at least per byte that is no continuation
// byte; GBK, GB18030 and Big5 one per character of one, two or four bytes; UTF-16 one per two bytes.
// inputEncoding: the encoding chosen ("ANSI", "UTF-8", "UTF-16", "UTF-16BE"), or empty to detect it
// from the first slice (a byte order mark, UTF-16 by evidence; anything else counts the least of
// UTF-8 and the two-byte code pages). Empty when the article may fit, else why it is refused. A file
// of at most ArticleUnitLimit() bytes always fits (no encoding gives more units than bytes) and is
// not read; nor is a file that cannot be read (its reading fails later with the reason).
// sliceBytes: how much is read at a time.
inline constexpr size_t kLimitSliceBytes = size_t(8) << 20;
Text ArticlePastLimitInFile(const Text& path, uint64_t size, const Text& inputEncoding,
                            size_t sliceBytes = kLimitSliceBytes);

// Thrown where a function makes a text longer than an article may be: the run engine names the
// function and stops the run, so that nothing works on such a text with 32-bit positions.
struct TextPastLimit : std::exception {
    uint64_t units;
    explicit TextPastLimit(uint64_t length) : units(length) {}
    const char* what() const noexcept override { return "text past the article limit"; }
};
// Throws TextPastLimit when a text of `units` code units is longer than the limit in force.
void CheckGrownLength(uint64_t units);
