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

// Thrown where a function makes a text longer than an article may be: the run engine names the
// function and stops the run, so that nothing works on such a text with 32-bit positions.
struct TextPastLimit : std::exception {
    uint64_t units;
    explicit TextPastLimit(uint64_t length) : units(length) {}
    const char* what() const noexcept override { return "text past the article limit"; }
};
// Throws TextPastLimit when a text of `units` code units is longer than the limit in force.
void CheckGrownLength(uint64_t units);
