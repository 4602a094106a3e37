// The longest article the program holds. Positions in a text are 32-bit numbers throughout, and the
// HTML parser counts a page's UTF-16 bytes, two per code unit, in one: an article holds at most
// 2^30 - 1 code units. A longer one is refused where it comes in (read by a batch, pasted or dropped
// into the preview boxes), never cut or taken in part.
#pragma once

#include <cstddef>
#include <cstdint>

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
