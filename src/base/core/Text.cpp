/*
 * Builds the UTF-16 text helpers: conversion, search, replacement, splitting, slicing, trimming
 * and number parsing. Forward search runs through one scanner that looks for a needle's first
 * unit, and a shared unit comparison then confirms the rest. Replacement drives that search and
 * either rewrites the text in place or builds the result in a buffer each thread keeps between
 * calls. The slicing functions share one clamping routine and the integer parsers one saturating
 * loop, so their edge cases are settled in one place.
 */
#include "base/core/Text.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "base/core/Charset.h"
#include "base/core/LargeBuffer.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

Text ToText(std::string_view s) {
    Text out;
    {
        // The inner block ends the writer's life before out is returned, so whatever its
        // destructor still does to out is done by then.
        Utf16Writer writer(out);
        DecodeUtf8(s, writer);
    }
    return out;
}

Utf8Text ToUtf8(TextView t) {
    Utf8Text out;
    Utf16Reader source(t);
    EncodeUtf8(source, out);
    return out;
}

// Each unit is folded on its own and none is added or dropped, so a position in the result is the
// same position in the source.
Text AsciiLowerText(TextView text) {
    Text out(text);
    for (auto& c : out) c = AsciiLower(c);
    return out;
}

// Both pointers must have n readable units; callers check the lengths first. With n = 0 the answer
// is true, which is how empty needles, prefixes and suffixes match.
static bool UnitsEqual(const char16_t* a, const char16_t* b, size_t n, bool ignoreCase) {
    if (!ignoreCase) return std::char_traits<char16_t>::compare(a, b, n) == 0;
    for (size_t i = 0; i < n; ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

// The first position from `from` below `end` holding a or b, or end. Sixteen units a step where
// the processor has SSE2 (every x86-64 does).
static size_t FindEitherUnit(const char16_t* p, size_t from, size_t end, char16_t a, char16_t b) {
    size_t i = from;
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi16(short(a)), vb = _mm_set1_epi16(short(b));
    // A step is taken only when sixteen whole units remain below end, so no load reads past it;
    // the plain loop below handles the last 0 to 15. The loads are the unaligned kind because p +
    // i may lie at any unit.
    for (; i + 16 <= end; i += 16) {
        const __m128i x0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 8));
        const __m128i m0 = _mm_or_si128(_mm_cmpeq_epi16(x0, va), _mm_cmpeq_epi16(x0, vb));
        const __m128i m1 = _mm_or_si128(_mm_cmpeq_epi16(x1, va), _mm_cmpeq_epi16(x1, vb));
        // The byte mask gives two bits per unit: x0 fills bits 0-15 and x1 bits 16-31. A first
        // match at unit i + 9 sets bits 18 and 19, so the count of trailing zeros is 18, and
        // halving it gives 9.
        const uint32_t mask = uint32_t(_mm_movemask_epi8(m0)) | (uint32_t(_mm_movemask_epi8(m1)) << 16);
        if (mask) return i + (unsigned(__builtin_ctz(mask)) >> 1);
    }
#endif
    for (; i < end; ++i)
        if (p[i] == a || p[i] == b) return i;
    return end;
}

// The scanner reports absence as its end position; here that becomes npos.
size_t TextFindEitherUnit(TextView text, size_t from, char16_t a, char16_t b) {
    if (from >= text.size()) return TextView::npos;
    const size_t at = FindEitherUnit(text.data(), from, text.size(), a, b);
    return at < text.size() ? at : TextView::npos;
}

int32_t TextFind(TextView text, TextView needle, int32_t start, bool ignoreCase) {
    if (start < 0) start = 0;
    // A start equal to the length passes, so an empty needle is found at the very end; any other
    // needle then gets -1, as the loop is never entered.
    if (size_t(start) > text.size()) return -1;
    if (needle.empty()) return start;
    if (needle.size() > text.size()) return -1;
    // Candidates are the places of the needle's first unit (either case); each is then compared.
    const char16_t a = ignoreCase ? AsciiLower(needle[0]) : needle[0];
    // For a first unit that is no ASCII letter, a and b are equal and the scan looks for one
    // value.
    const char16_t b = ignoreCase ? AsciiUpper(a) : a;
    // Ten units and a needle of three give end = 8, so starts 0 to 7 are tried and the comparison
    // never leaves the text. The needle's length was checked above, as this subtraction would wrap
    // otherwise.
    const size_t end = text.size() - needle.size() + 1;  // one past the last possible start
    const char16_t* p = text.data();
    for (size_t i = size_t(start); i < end; ++i) {
        i = FindEitherUnit(p, i, end, a, b);
        if (i >= end) break;
        // The scan already matched the first unit, so only the rest is compared. On a mismatch ++i
        // steps past this candidate.
        if (UnitsEqual(p + i + 1, needle.data() + 1, needle.size() - 1, ignoreCase)) return int32_t(i);
    }
    return -1;
}

int32_t TextFindLast(TextView text, TextView needle, int32_t start, bool ignoreCase) {
    if (needle.size() > text.size()) return -1;
    size_t last = text.size() - needle.size();
    if (start >= 0 && size_t(start) < last) last = size_t(start);
    // Counts down with an unsigned index: the test comes before the decrement, so place 0 is tried
    // and the loop then ends.
    for (size_t i = last + 1; i-- > 0;)
        if (UnitsEqual(text.data() + i, needle.data(), needle.size(), ignoreCase)) return int32_t(i);
    return -1;
}

TextView LineBreakOf(TextView text) {
    const int32_t cr = TextFind(text, u"\r");
    if (cr < 0) return u"\n";
    // No CR LF can begin before the first CR, so the search resumes there. The views returned
    // refer to literals and stay valid after text is gone.
    return TextFind(text, u"\r\n", cr) >= 0 ? TextView(u"\r\n") : TextView(u"\r");
}

bool TextStartsWith(TextView text, TextView prefix, bool ignoreCase) {
    return text.size() >= prefix.size() && UnitsEqual(text.data(), prefix.data(), prefix.size(), ignoreCase);
}

bool TextEndsWith(TextView text, TextView suffix, bool ignoreCase) {
    return text.size() >= suffix.size() &&
           UnitsEqual(text.data() + text.size() - suffix.size(), suffix.data(), suffix.size(), ignoreCase);
}

bool TextEquals(TextView a, TextView b, bool ignoreCase) {
    return a.size() == b.size() && UnitsEqual(a.data(), b.data(), a.size(), ignoreCase);
}

ScratchText::ScratchText() {
    // Takes the thread's spare buffer and leaves an empty one, so a second ScratchText alive on
    // the same thread gets its own storage. Clearing drops the old contents but keeps the
    // capacity.
    text.swap(Spare());
    text.clear();
}

ScratchText::~ScratchText() {
    // A very large buffer is not kept for the rest of the thread's life.
    constexpr size_t kMaxKeptUnits = size_t(8) << 20;  // 16 MB
    if (text.capacity() <= kMaxKeptUnits) text.swap(Spare());
}

Text& ScratchText::Spare() {
    thread_local Text spare;
    return spare;
}

// True when view lies within the storage of text (a caller may pass a piece of the text itself).
static bool ViewsInto(const Text& text, TextView view) {
    // Addresses are compared as integers, since ordering pointers into unrelated buffers is not
    // defined by the language.
    const auto b = reinterpret_cast<uintptr_t>(text.data()), e = b + text.size() * sizeof(char16_t);
    const auto v = reinterpret_cast<uintptr_t>(view.data());
    return !view.empty() && v >= b && v < e;
}

int32_t TextReplace(Text& text, TextView find, TextView replacement, int32_t start, int32_t count,
                    bool ignoreCase) {
    if (find.empty() || count == 0) return 0;
    if (start < 0) start = 0;
    if (size_t(start) >= text.size()) return 0;
    int32_t pos = TextFind(text, find, start, ignoreCase);
    if (pos < 0) return 0;
    const size_t f = find.size(), r = replacement.size();
    if (r <= f) {
        // The result is no longer than the text: rewritten in place in one pass, each place found
        // and the text up to it moved at once. The write position never passes the read position,
        // so the search always looks at text not yet rewritten (with equal lengths only the
        // replaced units are written).
        Text ownFind, ownReplacement;
        // The rewriting would change a search text or replacement that lies in text itself, so
        // such a view is pointed at a copy that lives until the block ends.
        if (ViewsInto(text, find)) find = ownFind = Text(find);
        if (ViewsInto(text, replacement)) replacement = ownReplacement = Text(replacement);
        char16_t* const p = text.data();
        size_t read = size_t(pos), write = read;
        int32_t made = 0;
        for (;;) {
            // Replacing XX by y in aXXbXXc: y goes to 1, b moves from 3 to 2, y goes to 3, c moves
            // from 6 to 4, and the text is cut to 5 units, aybyc.
            std::char_traits<char16_t>::copy(p + write, replacement.data(), r);
            write += r;
            read += f;
            ++made;
            // Reaching the count is treated like finding no more: pos = -1 makes the move below
            // carry the whole tail.
            pos = count >= 0 && made >= count ? -1 : TextFind(text, find, int32_t(read), ignoreCase);
            const size_t upto = pos < 0 ? text.size() : size_t(pos);
            if (write != read) std::char_traits<char16_t>::move(p + write, p + read, upto - read);
            write += upto - read;
            read = upto;
            if (pos < 0) break;
        }
        // Resized only now: until here the searches and the tail's move rely on the original
        // length.
        text.resize(write);
        return made;
    }
    // Longer: the places first, then the result in one pass into a reused buffer of its final size
    // (no buffer of twice the text while it grows).
    std::vector<int32_t> places;
    while (pos >= 0 && (count < 0 || int32_t(places.size()) < count)) {
        places.push_back(pos);
        pos = TextFind(text, find, pos + int32_t(f), ignoreCase);
    }
    ScratchText scratch;
    Text& out = scratch.text;
    // Each place adds r - f units: seven units with two places, 2 replaced by 4, need 7 + 2 * 2 =
    // 11.
    out.reserve(text.size() + places.size() * (r - f));
    size_t copied = 0;
    for (const int32_t place : places) {
        out.append(text, copied, size_t(place) - copied);
        out.append(replacement);
        copied = size_t(place) + f;
    }
    out.append(text, copied, Text::npos);
    // Text stays untouched up to here, so find and replacement may be pieces of it without a copy.
    // The swap leaves the old buffer in scratch, which offers it to the thread's next use.
    text.swap(out);
    return int32_t(places.size());
}

static void AddPiece(TextList& out, TextView piece, bool trim, bool dropEmpty) {
    Text p(piece);
    if (trim) {
        // Splitting trims 0-32 and U+3000 (not U+00A0).
        size_t b = 0, e = p.size();
        while (b < e && (p[b] <= 32 || p[b] == 0x3000)) ++b;
        while (e > b && (p[e - 1] <= 32 || p[e - 1] == 0x3000)) --e;
        p = p.substr(b, e - b);
    }
    // Tested after trimming, so a piece of blanks alone counts as empty.
    if (dropEmpty && p.empty()) return;
    out.push_back(std::move(p));
}

TextList TextSplit(TextView text, TextView delimiter, bool trim, bool dropEmpty) {
    TextList out;
    // An empty delimiter would be found at from each time without advancing, and the loop below
    // would not end.
    if (delimiter.empty()) {
        AddPiece(out, text, trim, dropEmpty);
        return out;
    }
    size_t from = 0;
    for (;;) {
        size_t p = text.find(delimiter, from);
        if (p == TextView::npos) {
            AddPiece(out, text.substr(from), trim, dropEmpty);
            break;
        }
        AddPiece(out, text.substr(from, p - from), trim, dropEmpty);
        from = p + delimiter.size();
    }
    return out;
}

TextList TextSplitChars(TextView text, TextView delimiterChars, bool trim, bool dropEmpty) {
    TextList out;
    if (delimiterChars.empty()) {
        AddPiece(out, text, trim, dropEmpty);
        return out;
    }
    size_t from = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (delimiterChars.find(text[i]) != TextView::npos) {
            AddPiece(out, text.substr(from, i - from), trim, dropEmpty);
            from = i + 1;
        }
    }
    AddPiece(out, text.substr(from), trim, dropEmpty);
    return out;
}

Text TextMid(TextView text, int64_t start, int64_t count) {
    const int64_t len = int64_t(text.size());
    const int64_t b = std::clamp<int64_t>(start, 0, len);
    // start + count, saturated: extreme arguments must not overflow.
    int64_t e;
    // The sum can overflow only when both have the same sign, so the sign of count tells which end
    // was passed. A negative start uses up part of the count: start -2 with count 5 gives the
    // first three units.
    if (__builtin_add_overflow(start, count, &e)) e = count > 0 ? len : 0;
    e = std::clamp<int64_t>(e, 0, len);
    if (e <= b) return Text();
    return Text(text.substr(size_t(b), size_t(e - b)));
}

Text TextLeft(TextView text, int64_t count) {
    return TextMid(text, 0, count);
}

Text TextRight(TextView text, int64_t count) {
    if (count <= 0) return Text();
    int64_t len = int64_t(text.size());
    // The smaller of count and length keeps the start from going below 0; the last two of five
    // units start at 3.
    return TextMid(text, len - std::min(count, len), count);
}

void TrimWhitespace(Text& text, int mode) {
    if (mode == 3) {
        text.erase(std::remove_if(text.begin(), text.end(), IsTrimUnit), text.end());
        return;
    }
    size_t b = 0, e = text.size();
    if (mode == 0 || mode == 1)
        while (b < e && IsTrimUnit(text[b])) ++b;
    if (mode == 0 || mode == 2)
        while (e > b && IsTrimUnit(text[e - 1])) --e;
    if (b != 0 || e != text.size()) text = text.substr(b, e - b);
}

Text TrimmedCopy(TextView text, int mode) {
    Text t(text);
    TrimWhitespace(t, mode);
    return t;
}

Text IntToText(int64_t value) {
    std::string s = std::to_string(value);
    return Text(s.begin(), s.end());
}

static int64_t ParseInteger(TextView text, int64_t lo, int64_t hi, bool blanksOnly) {
    size_t i = 0;
    while (i < text.size() && (blanksOnly ? text[i] <= 0x20 : IsTrimUnit(text[i]))) ++i;
    bool neg = false;
    // Either sign is stepped over, but only one: "+-5" has no digit after its sign and gives 0.
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) neg = text[i++] == u'-';
    __int128 v = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        v = v * 10 + (text[i] - u'0');
        // Stops at hi + 1 rather than hi because the negative range reaches one further:
        // "-2147483648" must keep its value. Longer digit runs stay at that limit, so v cannot
        // overflow, and the checks below clamp to lo or hi.
        if (v > (__int128)hi + 1) v = (__int128)hi + 1;  // saturate
    }
    if (neg) v = -v;
    if (v < lo) return lo;
    if (v > hi) return hi;
    return int64_t(v);
}

int32_t TextToInt(TextView text) {
    return int32_t(ParseInteger(text, INT32_MIN, INT32_MAX, false));
}
int64_t TextToInt64(TextView text) {
    return ParseInteger(text, INT64_MIN, INT64_MAX, true);
}

double TextToDouble(TextView text) {
    std::string s;
    size_t i = 0;
    while (i < text.size() && IsTrimUnit(text[i])) ++i;
    // Copying ends at the first unit outside ASCII, so the narrowing loses nothing. What follows
    // the number is left to strtod, which stops there and gives 0 when it finds no number.
    for (; i < text.size() && text[i] < 128; ++i) s.push_back(char(text[i]));
    return std::strtod(s.c_str(), nullptr);
}
