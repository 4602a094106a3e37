// Regex: the one regular-expression layer of the program, over PCRE2 with 16-bit code units.
//
// Patterns and subjects are UTF-16 texts matched character by character: "." or "[😀]" take a
// whole surrogate pair, and no match starts or ends between its two halves. A lone half in the
// subject matches as one character of its own. Every position is a code-unit index.
// Syntax: Perl-style with lookbehind; "\uXXXX" and "\xXX" escapes; "." and multiline "^"/"$" treat
// CR, LF and CR LF as line ends; "$" without multiline matches only at the very end. "\w", "\d",
// "\s" and "\b" know ASCII only. Case-insensitive matching folds letters by Unicode (é and É).
// A pattern that names surrogate halves ("[\uD800-\uDBFF][\uDC00-\uDFFF]", as older patterns
// write "any character beyond the BMP") is matched code unit by code unit instead, as written.
//
// Matching runs under match, depth and heap limits, so a pattern with catastrophic backtracking
// fails in bounded time instead of hanging: the operation then reports an error and changes nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/core/Text.h"

struct RegexOptions {
    bool ignoreCase = false;
    bool multiline = false;
};

// One match: the code-unit ranges of group 0 (the whole match) and of each capturing group.
// A group that took no part in the match has start -1.
struct RegexMatch {
    std::vector<int32_t> starts;
    std::vector<int32_t> ends;

    int32_t Start() const { return starts.empty() ? -1 : starts[0]; }
    int32_t End() const { return ends.empty() ? -1 : ends[0]; }
    int32_t GroupCount() const { return int32_t(starts.size()) - 1; }
    // The text of group g (0 = whole match); empty for an unset or missing group.
    Text GroupText(TextView subject, int32_t g) const;
};

class Regex {
  public:
    Regex();
    ~Regex();
    Regex(const Regex&);
    Regex& operator=(const Regex&);
    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;

    // Compiles the pattern, replacing any earlier one. On failure the object holds no pattern and
    // Error() says why.
    bool Compile(TextView pattern, RegexOptions options = {});
    bool IsCompiled() const { return code_ != nullptr; }
    void Clear();
    // The error of the last Compile or match, empty when it succeeded.
    const Text& Error() const { return error_; }
    int32_t CaptureCount() const;

    // Calls onMatch for each match from start on, left to right, at most maxCount (negative: all).
    // onMatch returns false to stop early. Returns false (Error() set) when there is no pattern or a
    // match fails (a limit was hit); the matches reported before stay reported.
    bool ForEachMatch(TextView subject, int32_t start, int32_t maxCount,
                      const std::function<bool(const RegexMatch&)>& onMatch);
    // All matches from start on, at most maxCount (negative: all). False on error (out then empty).
    bool FindAll(TextView subject, int32_t start, int32_t maxCount, std::vector<RegexMatch>& out);
    // First match at or after start; false when there is none or on error.
    bool FindFirst(TextView subject, int32_t start, RegexMatch& out);

    // Replaces matches from start on, at most maxCount (negative: all). The replacement may use
    // $1..$99 (a group), $& (the match), $` (the text before it), $' (the text after it) and $$.
    // On error returns false and leaves out untouched.
    bool Replace(TextView subject, TextView replacement, int32_t start, int32_t maxCount, Text& out);

  private:
    struct Compiled;
    std::shared_ptr<const Compiled> code_;  // immutable once compiled, so copies share it
    Text error_;
};
