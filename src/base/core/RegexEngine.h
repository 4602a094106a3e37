// RegexEngine: patterns with numeric flags, count-limited replacement and match lists with their
// groups, over the program's one regex layer (Regex.h: lookbehind, "\uXXXX", match limits).
#pragma once

#include <cstdint>

#include "base/core/Containers.h"
#include "base/core/Regex.h"
#include "base/core/Text.h"

class RegexEngine {
  public:
    // Flag values as scheme files and callers pass them; other bits are ignored.
    static constexpr int32_t kNoFlag = 0;
    static constexpr int32_t kMultiline = 2;
    static constexpr int32_t kIgnoreCase = 8;

    RegexEngine() = default;
    RegexEngine(TextView pattern, int32_t flags) { Compile(pattern, flags); }

    // False when the pattern does not compile; Error() then says why.
    bool Compile(TextView pattern, int32_t flags = kNoFlag);
    bool IsValid() const { return regex_.IsCompiled(); }
    const Text& Error() const { return regex_.Error(); }
    int32_t GetGroupCount() const { return regex_.CaptureCount(); }

    // True when the pattern matches at or after start.
    bool IsMatch(TextView text, int32_t start = 0);
    // The text with the matches from start on replaced, at most count of them (negative: all,
    // 0: none); the replacement may use $1..$99, $&, $`, $' and $$. Without a valid pattern, or when
    // a match hits a limit, the text comes back unchanged and Error() says why.
    Text Replace(TextView text, TextView replacement, int32_t start = 0, int32_t count = -1);
    // Fills list, in text order, with the text of every match followed by the texts of its groups
    // (an unset group gives an empty text), pumping messages after each match. Returns the number
    // of matches, or -1 on error (list then empty).
    int32_t FindAllGroups(TextView text, TextArray& list);

  private:
    Regex regex_;
};
