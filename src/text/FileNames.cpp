#include "text/FileNames.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "base/core/Charset.h"

namespace {

bool IsHighSurrogateUnit(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

// Cuts text to at most n units without splitting a pair.
void CutUnits(Text& text, size_t n) {
    if (text.size() <= n) return;
    if (n > 0 && IsHighSurrogateUnit(text[n - 1])) --n;
    text.resize(n);
}

}  // namespace

void SanitizeFileName(Text& text) {
    static constexpr char16_t kReserved[] = u"\\/:*?|<>\"";
    Text out;
    out.reserve(text.size());
    for (char16_t c : text) {
        if (c < 0x20) continue;
        bool reserved = false;
        for (const char16_t* r = kReserved; *r; ++r) reserved = reserved || c == *r;
        out += reserved ? char16_t(c + 0xFEE0) : c;
    }
    CutUnits(out, 200);
    constexpr size_t kMaxNameBytes = 255;
    if (Utf8Length(out) > kMaxNameBytes) {
        Text extension;
        const size_t dot = out.rfind(u'.');
        if (dot != Text::npos && dot > 0 && out.size() - dot <= 17) {
            extension = out.substr(dot);
            bool blank = false;
            for (char16_t c : extension) blank = blank || IsTrimUnit(c);
            if (blank) extension.clear();
        }
        Text stem = out.substr(0, out.size() - extension.size());
        const size_t budget = kMaxNameBytes - Utf8Length(extension);
        // Each unit takes at most three bytes (a pair four for two units): cut in large steps first.
        while (!stem.empty() && Utf8Length(stem) > budget) {
            const size_t over = Utf8Length(stem) - budget;
            CutUnits(stem, stem.size() - std::min(stem.size(), std::max<size_t>(1, over / 3)));
        }
        out = stem + extension;
    }
    text = std::move(out);
}

bool ShowsNothing(char32_t c) {
    // A cell of the braille block, though a symbol, is blank when no dot is raised.
    if (c == 0x2800) return true;
    switch (u_charType(UChar32(c))) {
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_SURROGATE:
        case U_UNASSIGNED:
        case U_NON_SPACING_MARK:
        case U_ENCLOSING_MARK:
        case U_SPACE_SEPARATOR:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR: return true;
        default: return u_hasBinaryProperty(UChar32(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT) != 0;
    }
}

namespace {

// A character of a name that ShownName shows by its code point: its units in the name and in the
// shown text.
struct CodedCharacter {
    size_t nameStart, nameEnd, shownStart, shownEnd;
};

bool IsUpperHexDigit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F');
}

// The length of the code point's form that starts at text[at], or 0: "<U+" with four to six digits
// up to U+10FFFF, or "<0x" with two digits from 80 to FF, then ">" (digits 0-9 and A-F). *units, when
// given, gets the units it stands for (a byte as U+DC80-U+DCFF). ShownName writes its code points
// this way and writes a "<" that starts such a form in a name as one too, so that each form in a
// shown text stands for one character and every other character for itself.
size_t CodeFormAt(TextView text, size_t at, Text* units = nullptr) {
    if (at + 3 > text.size() || text[at] != u'<') return 0;
    const bool byte = text[at + 1] == u'0' && text[at + 2] == u'x';
    if (!byte && (text[at + 1] != u'U' || text[at + 2] != u'+')) return 0;
    size_t end = at + 3;
    char32_t value = 0;
    while (end < text.size() && end - at - 3 < 7 && IsUpperHexDigit(text[end]))
        value = value * 16 + char32_t(text[end] <= u'9' ? text[end] - u'0' : text[end] - u'A' + 10), ++end;
    const size_t digits = end - at - 3;
    if (end >= text.size() || text[end] != u'>') return 0;
    if (byte ? digits != 2 || value < 0x80 : digits < 4 || digits > 6 || value > 0x10FFFF) return 0;
    if (units) {
        if (byte)
            *units = Text(1, char16_t(0xDC00 + value));
        else if (value < 0x10000)
            *units = Text(1, char16_t(value));
        else
            *units = Text{char16_t(0xD800 + ((value - 0x10000) >> 10)), char16_t(0xDC00 + ((value - 0x10000) & 0x3FF))};
    }
    return end + 1 - at;
}

// The code point that starts at name[i], and its length in units (a lone surrogate is one unit).
char32_t CodePointAt(TextView name, size_t i, size_t& units) {
    char32_t c = name[i];
    units = 1;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 && name[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (name[i + 1] - 0xDC00);
        units = 2;
    }
    return c;
}

// The scripts whose letters look alike: Latin, Cyrillic and Greek, as 0, 1 and 2; -1 for any other
// character.
int LookAlikeScript(char32_t c) {
    if (c < 0x80) return (c | 0x20) >= u'a' && (c | 0x20) <= u'z' ? 0 : -1;
    if (!u_isalpha(UChar32(c))) return -1;
    UErrorCode error = U_ZERO_ERROR;
    switch (uscript_getScript(UChar32(c), &error)) {
        case USCRIPT_LATIN: return 0;
        case USCRIPT_CYRILLIC: return 1;
        case USCRIPT_GREEK: return 2;
        default: return -1;
    }
}

// Letters and marks make up a word; anything else (digits, blanks, punctuation, "/") ends it.
bool IsWordCharacter(char32_t c) {
    return (U_GET_GC_MASK(UChar32(c)) & (U_GC_L_MASK | U_GC_M_MASK)) != 0;
}

// Per unit of the name, whether it starts a letter that ShownName shows by its code point because it
// is a look-alike: in a word that mixes Latin letters with Cyrillic or Greek ones ("pаth" with a
// Cyrillic "а"), the letters of the scripts other than the word's own (the one most of its letters
// are in; Latin where counts are equal). Empty when no such word is in the name.
std::vector<bool> ForeignLetters(TextView name) {
    std::vector<bool> foreign;
    bool anyNonAscii = false;
    for (char16_t u : name) anyNonAscii = anyNonAscii || u >= 0x80;
    if (!anyNonAscii) return foreign;
    for (size_t start = 0; start < name.size();) {
        size_t end = start, units = 1;
        size_t count[3] = {0, 0, 0};
        while (end < name.size()) {
            const char32_t c = CodePointAt(name, end, units);
            if (!IsWordCharacter(c)) break;
            if (const int script = LookAlikeScript(c); script >= 0) ++count[script];
            end += units;
        }
        if (count[0] > 0 && count[1] + count[2] > 0) {
            const int own = count[0] >= count[1] && count[0] >= count[2] ? 0 : count[1] >= count[2] ? 1 : 2;
            if (foreign.empty()) foreign.resize(name.size());
            for (size_t i = start; i < end; i += units) {
                const int script = LookAlikeScript(CodePointAt(name, i, units));
                foreign[i] = script >= 0 && script != own;
            }
        }
        // Past the word, or past the one character that ends it.
        if (end == start) {
            CodePointAt(name, start, units);
            end = start + units;
        }
        start = end;
    }
    return foreign;
}

// ShownName, and where asked the characters it shows by code point, in order.
Text ShowName(TextView name, std::vector<CodedCharacter>* coded) {
    Text shown;
    shown.reserve(name.size());
    const std::vector<bool> foreign = ForeignLetters(name);
    for (size_t i = 0; i < name.size(); ++i) {
        size_t units = 1;
        const char32_t c = CodePointAt(name, i, units);
        // A plain space shows itself, unless nothing but spaces follows it: then nothing would show
        // that it is there.
        const bool byCode = c == u' '   ? name.find_first_not_of(u' ', i) == TextView::npos
                            : c == u'<' ? CodeFormAt(name, i) != 0
                                        : ShowsNothing(c) || (!foreign.empty() && foreign[i]);
        if (!byCode) {
            shown.append(name.substr(i, units));
        } else {
            char buffer[16];
            if (c >= 0xDC80 && c <= 0xDCFF)  // a byte of a name on disk that is not UTF-8
                std::snprintf(buffer, sizeof buffer, "<0x%02X>", unsigned(c - 0xDC00));
            else
                std::snprintf(buffer, sizeof buffer, "<U+%04X>", unsigned(c));
            const size_t at = shown.size();
            for (const char* p = buffer; *p; ++p) shown += char16_t(*p);
            if (coded) coded->push_back({i, i + units, at, shown.size()});
        }
        i += units - 1;
    }
    return shown;
}

// The coded character that a place in the shown text cuts into, if any.
const CodedCharacter* CodedAround(const std::vector<CodedCharacter>& coded, size_t shownAt) {
    for (const CodedCharacter& c : coded) {
        if (c.shownStart >= shownAt) break;
        if (c.shownEnd > shownAt) return &c;
    }
    return nullptr;
}

// The place in the name of a place in the shown text that cuts into no coded character.
size_t NamePlaceOf(const std::vector<CodedCharacter>& coded, size_t shownAt) {
    size_t added = 0;
    for (const CodedCharacter& c : coded) {
        if (c.shownEnd > shownAt) break;
        added += (c.shownEnd - c.shownStart) - (c.nameEnd - c.nameStart);
    }
    return shownAt - added;
}

// The place in the shown text of a place in the name (one inside a coded character: after it).
size_t ShownPlaceOf(const std::vector<CodedCharacter>& coded, size_t nameAt) {
    size_t added = 0;
    for (const CodedCharacter& c : coded) {
        if (c.nameStart >= nameAt) break;
        if (c.nameEnd > nameAt) return c.shownEnd;
        added += (c.shownEnd - c.shownStart) - (c.nameEnd - c.nameStart);
    }
    return nameAt + added;
}

// A stretch [from, to) of a name's shown form widened to the code points it cuts into, and the piece
// of the name it shows.
struct ShownStretch {
    size_t shownFrom, shownTo, nameFrom, nameTo;
};

ShownStretch WholeStretch(const std::vector<CodedCharacter>& coded, size_t shownSize, size_t from, size_t to) {
    from = std::min(from, shownSize);
    to = std::clamp(to, from, shownSize);
    if (const CodedCharacter* c = CodedAround(coded, from)) from = c->shownStart;
    if (const CodedCharacter* c = CodedAround(coded, to)) to = c->shownEnd;
    return {from, to, NamePlaceOf(coded, from), NamePlaceOf(coded, to)};
}

}  // namespace

Text NamePartShownAt(TextView name, size_t from, size_t to) {
    std::vector<CodedCharacter> coded;
    const size_t shownSize = ShowName(name, &coded).size();
    const ShownStretch stretch = WholeStretch(coded, shownSize, from, to);
    return Text(name.substr(stretch.nameFrom, stretch.nameTo - stretch.nameFrom));
}

Text NameFromShownPaste(TextView name, size_t from, size_t to, TextView pasted, size_t* caret) {
    std::vector<CodedCharacter> coded;
    const Text shown = ShowName(name, &coded);
    const ShownStretch stretch = WholeStretch(coded, shown.size(), from, to);
    if (from <= to && to <= shown.size() && TextView(shown).substr(from, to - from) == pasted) {
        if (caret) *caret = to;
        return Text(name);
    }
    Text result(name.substr(0, stretch.nameFrom));
    result += pasted;
    result += name.substr(stretch.nameTo);
    if (caret) {
        std::vector<CodedCharacter> after;
        ShowName(result, &after);
        *caret = ShownPlaceOf(after, stretch.nameFrom + pasted.size());
    }
    return result;
}

Text ShownName(TextView name) {
    return ShowName(name, nullptr);
}

Text NameFromShownEdit(TextView name, TextView edited, size_t* caret) {
    std::vector<CodedCharacter> coded;
    const Text shown = ShowName(name, &coded);
    const auto shownAsItself = [&](size_t nameAt) {
        for (const CodedCharacter& c : coded)
            if (c.nameStart <= nameAt && nameAt < c.nameEnd) return false;
        return true;
    };
    const auto finish = [&](size_t nameFrom, TextView cameIn, size_t nameTo) {
        // A code point's form that what came in makes or touches, with characters of the name that
        // show themselves on either side, stands for its character: typing or undoing back a shown
        // form gives back the name it shows.
        constexpr size_t kLongestForm = 10;  // "<U+10FFFF>"
        size_t before = 0, after = 0;
        while (before + 1 < kLongestForm && before < nameFrom && shownAsItself(nameFrom - before - 1)) ++before;
        while (after + 1 < kLongestForm && nameTo + after < name.size() && shownAsItself(nameTo + after)) ++after;
        Text around(name.substr(nameFrom - before, before));
        around += cameIn;
        around += name.substr(nameTo, after);
        const size_t cameInEnd = before + cameIn.size();
        Text read;
        // Where what came in ends in what is read (after a form that reaches past it).
        size_t readCameInEnd = cameInEnd == 0 ? 0 : Text::npos;
        for (size_t i = 0; i < around.size();) {
            Text units;
            const size_t length = CodeFormAt(around, i, &units);
            if (length != 0 && i < cameInEnd && i + length > before) {
                read += units;
                i += length;
            } else {
                read += around[i++];
            }
            if (readCameInEnd == Text::npos && i >= cameInEnd) readCameInEnd = read.size();
        }
        Text result(name.substr(0, nameFrom - before));
        result += read;
        result += name.substr(nameTo + after);
        if (caret) {
            std::vector<CodedCharacter> shownAfter;
            ShowName(result, &shownAfter);
            const size_t cameInEndInName = nameFrom - before + readCameInEnd;
            *caret = ShownPlaceOf(shownAfter, cameInEndInName);
        }
        return result;
    };
    if (edited == shown) {
        if (caret) *caret = std::min(*caret, shown.size());
        return Text(name);
    }
    const size_t most = std::min(shown.size(), edited.size());
    size_t head = 0;
    while (head < most && shown[head] == edited[head]) ++head;
    const CodedCharacter* cutAtHead = CodedAround(coded, head);
    if (edited.size() > shown.size() &&
        edited.substr(head + edited.size() - shown.size()) == TextView(shown).substr(head)) {
        // Only inserted. Inside a coded character it goes before it when that reads the same (a "<"
        // typed before "<U+000D>"), else after it.
        const TextView cameIn = edited.substr(head, edited.size() - shown.size());
        if (!cutAtHead) return finish(NamePlaceOf(coded, head), cameIn, NamePlaceOf(coded, head));
        const size_t before = cutAtHead->shownStart;
        if (edited.substr(before + cameIn.size()) == TextView(shown).substr(before))
            return finish(cutAtHead->nameStart, edited.substr(before, cameIn.size()), cutAtHead->nameStart);
        return finish(cutAtHead->nameEnd, cameIn, cutAtHead->nameEnd);
    }
    // The edit replaced shown[from, to) by edited[from, edited.size() - (shown.size() - to)), with
    // both ends moved out of the coded characters they cut into. The common ends are measured from
    // the start of a cut character, so that a coded character removed whole beside a like one
    // ("<U+000D><U+000A>" to "<U+000A>") is not read as two cut ones.
    const size_t from = cutAtHead ? cutAtHead->shownStart : head;
    size_t tail = 0;
    while (tail < most - from && shown[shown.size() - 1 - tail] == edited[edited.size() - 1 - tail]) ++tail;
    const size_t end = shown.size() - tail;
    const CodedCharacter* cutAtEnd = CodedAround(coded, end);
    const size_t to = cutAtEnd ? cutAtEnd->shownEnd : end;
    TextView cameIn = edited.substr(from, edited.size() - (shown.size() - to) - from);
    // What is left of a cut character is no text that came in: the character goes whole.
    cameIn.remove_prefix(std::min(head - from, cameIn.size()));
    cameIn.remove_suffix(std::min(to - end, cameIn.size()));
    return finish(NamePlaceOf(coded, from), cameIn, NamePlaceOf(coded, to));
}
