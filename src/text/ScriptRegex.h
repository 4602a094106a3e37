// The toolkit's script-style regular-expression object: one pattern with
// its IgnoreCase, Multiline and Global flags, Replace, and Execute with the matches of the last
// search (value, first index in code units, sub-matches). Also the two pattern builders for
// wildcards and literal texts, and the character reader the HTML tokenisers share.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/core/Containers.h"
#include "base/core/ObjectBase.h"
#include "base/core/Regex.h"
#include "base/core/Sync.h"
#include "base/core/Text.h"
#include "text/WordSet.h"

class rg_VarnixZhengZeBiaoDaShiLei : public Object<rg_VarnixZhengZeBiaoDaShiLei> {
  public:
    // 1 while the object holds a compiled pattern, else 0. Callers that set a fixed pattern once
    // per process test it before calling Create.
    int32_t created = 0;

    // Compiles the pattern with the three flags, replacing any earlier pattern. Returns created:
    // 0 when the pattern does not compile (GetError() says why). The flag means "holds a pattern
    // that can match", so callers that set a fixed pattern once try again instead of trusting one
    // that never compiled; the later calls fail quietly either way.
    int32_t Create(const Text& pattern, bool ignoreCase, bool multiline, bool global);
    // The text with the first match (Global off) or every match (Global on) replaced; the
    // replacement may use $1..$99, $&, $`, $' and $$. Without a pattern, or when a match hits a
    // limit, the text comes back unchanged and GetError() says why.
    Text Replace(const Text& text, const Text& replacement);
    // Searches the text (one match with Global off, all with it on), keeps the matches in place of
    // the previous ones and returns their count. On error the kept matches are empty.
    int32_t Execute(const Text& text);
    // Where the matches Execute finds start, without keeping them (the kept matches stay as they
    // were): for a caller that needs only the places, not a copy of every matched text.
    // Empty on error.
    IntArray MatchStarts(const Text& text);
    int32_t GetMatchCount() const { return int32_t(matches_.size()); }
    // The value of match i; position, when given, receives its first index (0 when i is invalid).
    Text GetMatch(int32_t i, IntBox* position = nullptr) const;
    // Group j (from 0 for the first group) of match i; empty when the group took no part.
    Text GetSubMatch(int32_t i, int32_t j) const;
    // The error of the last Create, Replace or Execute; empty when it succeeded.
    const Text& GetError() const { return regex_.Error(); }

    // The stream form carries only the created flag; the pattern does not travel, so after a read
    // the flag tells whether this object holds a pattern (0 for a new one, until the next Create).
    bool CheckReadState();

    ZT_OBJECT(rg_Varnix_MingLingJi, rg_VarnixZhengZeBiaoDaShiLei, created)

  private:
    struct ScriptMatch {
        Text value;
        int32_t firstIndex = 0;
        TextList subMatches;
    };
    // A pattern made only of literal alternatives ("甲|乙|丙", the usual form of a replace list) is
    // replaced without the regex engine. The alternatives in pattern order; empty when the pattern
    // has any other form.
    static TextList ParseLiteralAlternation(const Text& pattern);
    // 1: out holds the result; 0: nothing matched; -1: a replacement form left to the engine.
    int ReplaceLiterals(const Text& text, const Text& replacement, Text& out) const;

    Regex regex_;
    std::optional<WordSet> literals_;  // the alternatives of such a pattern
    bool global_ = false;
    std::vector<ScriptMatch> matches_;
    Mutex creationLock_;
};

// The regular expression of a wildcard pattern: "?" is any one code unit or none, "*" the shortest
// run of any code units (line breaks included); the other regex characters stand for themselves
// except "|", which stays an alternation.
Text WildcardToRegex(const Text& pattern);
// The text with the regex special characters escaped so that they stand for themselves; with
// keepAlternation non-zero "|" stays an alternation.
Text EscapeRegexSpecialChars(const Text& text, int32_t keepAlternation);

// Character reader: the code units of a text as an array.
class rg_VarnixWenBenQuChanZiLei : public Object<rg_VarnixWenBenQuChanZiLei> {
  public:
    std::vector<char16_t> characters;
    int32_t count = 0;

    void LoadText(const Text& text);

    // Stream form: the units (count, then 2 bytes each), then count.
    bool CheckReadState();

    ZT_OBJECT(rg_Varnix_MingLingJi, rg_VarnixWenBenQuChanZiLei, characters, count)
};
