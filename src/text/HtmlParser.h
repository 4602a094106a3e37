// The HTML parser. It builds no document tree: it finds elements in a page by scanning for their
// opening tags, tests each opening tag against a tag path, finds the end tag that closes it by
// counting nested tags of the same name, and returns the element's text or records the extents of
// all of them. Nothing in a page is special: a tag inside a comment or a script is found like any
// other, and a ">" inside a quoted attribute value ends the opening tag. An element whose end tag
// is missing is its opening tag alone.
//
// Matching ignores ASCII case: the page is searched through a lower-cased copy, and tag names from
// a path or a page are lower-cased before they are looked for. Matches fall on whole UTF-16 code
// units only. Element records hold byte offsets into the page's UTF-16LE bytes (PageBytes).
//
// Tag paths (which elements to find), chosen in this order:
//   - keyword form, with match kind 4: "tag|keyword|keyword"; an element matches when its opening
//     tag contains any keyword (all mode off) or every keyword (all mode on), ASCII case ignored;
//     without keywords nothing matches. With no "|" (or "|" first) the whole path is the tag name.
//   - tag-text form, when the path holds "<": an opening tag such as «<div class="nav top">» whose
//     attributes are the conditions;
//   - comma form: "tag,name=value words,name=..." (lower-cased); each value word is one condition.
// An empty tag name matches every opening tag (comments and declarations too, never "</...").
// A condition holds when one attribute pair of the opening tag passes its name and value tests:
// kind 0 name equal, word equal; 1 name contains, word contains; 2 name contains, word equal;
// 3 name equal, word contains (other kinds act as 0). An empty condition name or value passes its
// test. All mode on: every condition must hold; off: one suffices.
#pragma once

#include <array>
#include <cstdint>

#include "base/core/BinaryStream.h"
#include "base/core/Containers.h"
#include "base/core/ObjectBase.h"
#include "text/HtmlTag.h"
#include "text/ScriptRegex.h"

// The counts of nested start tags and of end tags seen while the end of one element was sought.
// Streams as two int32.
struct NestCounter {
    std::array<int32_t, 2> counts{0, 0};

    int32_t& operator[](size_t i) { return counts[i]; }
    int32_t operator[](size_t i) const { return counts[i]; }
    auto begin() const { return counts.begin(); }
    auto end() const { return counts.end(); }
    size_t size() const { return counts.size(); }
    bool operator==(const NestCounter&) const = default;
};
void StreamWrite(BinaryStream& s, const NestCounter& v);
void StreamRead(BinaryStream& s, NestCounter& v);

class rg_VarnixWangYeJieXiLei : public Object<rg_VarnixWangYeJieXiLei> {
  public:
    NestCounter NestCounts;
    PositionList Elements;   // records of the last collecting search: P9 nest count, P10/P11 bytes
    ByteBuffer SearchBytes;  // kept for the stream form; the search runs on a lower-cased copy
    ByteBuffer PageBytes;    // the page of the last collecting search; element texts are cut from it
    Text LastElementText;    // the text last returned by a single-element search
    rg_VarnixZhengZeBiaoDaShiLei Regex;  // travels with the parser; no search uses it
    int32_t PageByteCount = 0;
    ByteBuffer StartPattern;  // "<" + tag name
    int32_t StartPatternLength = 0;
    ByteBuffer CloseBracketPattern;  // ">"
    ByteBuffer NestPattern;          // "<" + the name of the element whose end is sought
    int32_t NestPatternLength = 0;
    ByteBuffer EndPattern;  // "</" + name + ">"
    int32_t EndPatternLength = 0;

    // index -1 collects every matching element into Elements (cleared first unless append) and
    // returns the decimal count of Elements; index >= 0 returns the text of that matching element
    // (0 = first in page order), or an empty text, and leaves Elements and PageBytes alone. With
    // inner non-zero an element is its content only, without its opening and end tags. Any other
    // index finds nothing.
    Text FindHtmlElementByPath(const Text& page, const Text& path, int32_t matchKind, int32_t allMode,
                               int32_t index, int32_t inner, int32_t append);
    // Collects the elements of every "|"-separated path (no path: every opening tag), sorted by start;
    // returns how many. An element found through two paths is recorded twice.
    int32_t FindElements(const Text& page, const Text& paths, int32_t matchKind, int32_t allMode,
                         int32_t inner);
    // The text of record index of the last collecting search; empty for a bad index or range.
    Text GetElementText(int32_t index) const;
    // During a search: the next occurrence, after the byte offset in the box, of the pattern in the
    // lower-cased page that is not part of a longer tag name (the unit after it has no ASCII digit or
    // lower-case letter as its low byte; a pattern of "<" alone needs no such check). The box gets its
    // byte offset, or -1. Pumps messages while it searches.
    void FindBytesPumping(const ByteBuffer& pattern, int32_t patternLength, IntBox* position);

    // Deletes or extracts the elements that the "|"-separated tag paths find, path by path on the
    // page as the paths before left it. everyElement: every element of a path (each with the given
    // probability in per cent, below 1 or above 100 meaning 100); otherwise only element `index` of
    // each path (0 first, -1 last, -2 the one before). Deleting removes the first occurrence of each
    // chosen element's text, shortest elements first, so an element around a deleted one no longer
    // occurs and stays without it. Extracting replaces the page by the chosen texts joined by CR LF.
    // Elements whose opening tag holds one of the "|"-separated exclusion words are skipped.
    void ProcessHtmlElements(Text& page, const Text& paths, int32_t matchKind, int32_t allMode, int32_t inner,
                             int32_t deleteMode, int32_t everyElement, int32_t index,
                             const Text& exclusionWords, int32_t probability);

    ZT_OBJECT(rg_Varnix_MingLingJi, rg_VarnixWangYeJieXiLei, NestCounts, Elements, SearchBytes, PageBytes, LastElementText, Regex,
              PageByteCount, StartPattern, StartPatternLength, CloseBracketPattern, NestPattern,
              NestPatternLength, EndPattern, EndPatternLength)

  private:
    int32_t NextStart(const Text& pattern, int32_t fromUnit);

    Text searchText_;  // the lower-cased page while a search runs
};

// Sort records in place by start (P10) or by length (P11 - P10), ascending; equal keys keep their
// order.
void SortPositionsByStart(PositionList& records);
void SortPositionsByLength(PositionList& records);
