/*
 * Two cursors cut their source into lines, one over UTF-16 text and one over raw bytes.
 * SetSeparator settles what ends a line and rewinds; each ReadLine then searches from Position,
 * copies out the stretch before the separator and moves Position behind it. Reading is over once
 * Position exceeds LastIndex, which is computed only in SetSeparator, so a source assigned later
 * needs that call again. The text reader can also look for several separators at once, while the
 * byte reader accepts hits only on whole code units.
 */
#include "text/LineReaders.h"

#include <limits>

#include "base/core/Charset.h"
#include "base/core/Utf16Bytes.h"

namespace {
constexpr int64_t kNotFound = std::numeric_limits<int64_t>::max();
}

// In multi mode CR and LF are separate separators, so "a\r\nb" reads as "a", an empty line and
// "b"; single mode with CR LF gives just "a" and "b".
void rg_VarnixDouRuYiHangLei::SetSeparator(const Text& separator, bool multi, bool, bool everyChar) {
    MultiMode = multi ? 1 : 0;
    const bool automatic = separator.empty() || separator == u"\r\n";
    if (multi) {
        SeparatorList.clear();
        if (automatic) {
            SeparatorList = {u"\r", u"\n"};
        } else if (everyChar) {
            // Here "|" is a separator like any other unit: "a|b" gives three separators, where the
            // split below gives two.
            for (char16_t c : separator) SeparatorList.push_back(Text(1, c));
        } else {
            for (Text& piece : TextSplit(separator, u"|"))
                if (!piece.empty()) SeparatorList.push_back(std::move(piece));
        }
    } else if (automatic) {
        Separator = LineBreakOf(Source);
    } else {
        Separator = separator;
    }
    SeparatorLength = int32_t(Separator.size());
    Position = 0;
    // An empty source gives -1, so the first ReadLine already counts as past the end.
    LastIndex = int32_t(Source.size()) - 1;
}

int32_t rg_VarnixDouRuYiHangLei::ReadLine(Text& line, Text* separatorFound) {
    if (Position > LastIndex) {
        line.clear();
        return Position;
    }
    const size_t size = Source.size();
    const size_t from = std::min(size_t(std::max(Position, 0)), size);
    size_t end = Text::npos;
    if (!MultiMode) {
        end = Source.find(Separator, from);
        // Taken again on each call, so a Separator assigned directly after SetSeparator still
        // moves Position by its own length.
        SeparatorLength = int32_t(Separator.size());
        if (end != Text::npos && separatorFound) *separatorFound = Separator;
    } else {
        // The lookup is rebuilt when the list differs by value from the one it was made for, which
        // also catches direct changes to the public SeparatorList. The second test makes sure the
        // bit table exists even when both lists are empty.
        if (firstUnitsOf_ != SeparatorList || firstUnits_.empty()) {
            firstUnits_.assign(65536 / 64, 0);
            firstUnitList_.clear();
            for (const Text& separator : SeparatorList) {
                // Separators sharing a first unit count once: "ab" and "ac" leave only "a", which
                // keeps the direct comparison below in use.
                if (separator.empty() || firstUnitList_.find(separator[0]) != Text::npos) continue;
                firstUnitList_ += separator[0];
                // The upper ten bits pick the word and the lower six the bit: "|" is 124, so word
                // 1, bit 60.
                firstUnits_[separator[0] >> 6] |= uint64_t(1) << (separator[0] & 63);
            }
            firstUnitsOf_ = SeparatorList;
        }
        const TextView source = Source;
        // The next place where a separator may start: one or two first units (line breaks, the
        // usual case) are compared directly, more are looked up.
        const uint64_t* firstUnits = firstUnits_.data();
        const char16_t a = firstUnitList_.empty() ? 0 : firstUnitList_[0];
        // With a single first unit b repeats a, so the second comparison changes nothing.
        const char16_t b = firstUnitList_.size() > 1 ? firstUnitList_[1] : a;
        const bool few = firstUnitList_.size() <= 2;
        auto nextCandidate = [&](size_t p) {
            if (firstUnitList_.empty()) return size;
            if (few) {
                while (p < size && source[p] != a && source[p] != b) ++p;
            } else {
                while (p < size && !((firstUnits[source[p] >> 6] >> (source[p] & 63)) & 1)) ++p;
            }
            return p;
        };
        // The earliest position where a separator starts; there the earlier one in the list wins.
        int64_t best = kNotFound;
        size_t bestIndex = 0;
        // A candidate only shares a first unit, so the scan goes on one unit later when no
        // separator matches in full.
        for (size_t p = nextCandidate(from); p < size && best == kNotFound; p = nextCandidate(p + 1)) {
            // List order decides at one position: with "a" before "ab", the text "xab" is cut at
            // "a" and the next line starts with "b".
            for (size_t i = 0; i < SeparatorList.size(); ++i) {
                const Text& separator = SeparatorList[i];
                if (!separator.empty() && source.substr(p, separator.size()) == separator) {
                    best = int64_t(p);
                    bestIndex = i;
                    break;
                }
            }
        }
        if (best != kNotFound) {
            end = size_t(best);
            SeparatorLength = int32_t(SeparatorList[bestIndex].size());
            if (separatorFound) *separatorFound = SeparatorList[bestIndex];
        }
        FoundAt = best == kNotFound ? -1 : int32_t(best);
    }
    if (end == Text::npos) {
        end = size;
        if (separatorFound) separatorFound->clear();
    }
    LineEnd = int32_t(end);
    line.assign(Source, from, end - from);
    // After the last line Position is at least the source size and so above LastIndex. "ab\n" cut
    // at LF has LastIndex 2 and ends at Position 3, without a further empty line.
    Position = LineEnd + SeparatorLength;
    return Position;
}

// Rounds from up to a unit boundary (3 becomes 4 for UTF-16) and passes over hits at odd offsets.
// In UTF-16LE the units 0x0A00 0x4E00 are the bytes 00 0A 00 4E, where the LF pattern 0A 00 turns
// up at offset 1 without being a line break.
int64_t rg_VarnixZiJieJiDouRuYiHangLei::FindUnit(const ByteBuffer& needle, size_t from) const {
    const size_t unit = UnitSize();
    if (from % unit) from += unit - from % unit;
    while (from <= Data.size()) {
        size_t p = Data.find(needle, from);
        if (p == ByteBuffer::npos) return -1;
        if (p % unit == 0) return int64_t(p);
        from = p + 1;
    }
    return -1;
}

void rg_VarnixZiJieJiDouRuYiHangLei::SetSeparator(const Text& separator) {
    if (separator.empty() || separator == u"\r\n") {
        ByteBuffer cr, lf;
        switch (Encoding) {
            case 0:
            case 1:
                cr = "\r";
                lf = "\n";
                break;
            case 3:
                // The explicit length is needed because the literal starts with a zero byte, which
                // would otherwise end it.
                cr = ByteBuffer("\0\r", 2);
                lf = ByteBuffer("\0\n", 2);
                break;
            default:
                cr = ByteBuffer("\r\0", 2);
                lf = ByteBuffer("\n\0", 2);
                break;
        }
        // CR LF must be tried before CR, since data with CR LF also contains CR. One hit anywhere
        // decides for all the data.
        if (FindUnit(cr + lf, 0) >= 0)
            Separator = cr + lf;
        else if (FindUnit(cr, 0) >= 0)
            Separator = cr;
        else
            Separator = lf;
    } else {
        switch (Encoding) {
            case 0:
                Separator = TextToAnsi(separator);
                break;
            case 1:
                Separator = ToUtf8(separator);
                break;
            case 3:
                Separator = TextToUtf16BeBytes(separator);
                break;
            default:
                Separator = TextToUtf16LeBytes(separator);
                break;
        }
    }
    SeparatorLength = int32_t(Separator.size());
    Position = 0;
    LastIndex = int32_t(Data.size()) - 1;
}

int32_t rg_VarnixZiJieJiDouRuYiHangLei::ReadLine(ByteBuffer& line) {
    if (Position > LastIndex) {
        line.clear();
        return Position;
    }
    const size_t from = std::min(size_t(std::max(Position, 0)), Data.size());
    // An empty separator would match at the current position each time and never advance; treated
    // as absent, it makes the rest one line.
    int64_t at = Separator.empty() ? -1 : FindUnit(Separator, from);
    size_t end = at < 0 ? Data.size() : size_t(at);
    LineEnd = int32_t(end);
    line.assign(Data, from, end - from);
    Position = LineEnd + SeparatorLength;
    return Position;
}
