// Line readers: cut a text, or a byte buffer in a known encoding, into lines one at a time without
// splitting it up front. Callers set the source, call SetSeparator, then read while
// Position <= LastIndex: an empty source gives no line, and a separator at the very end opens no
// further line.
#pragma once

#include <cstdint>

#include "base/core/Containers.h"
#include "base/core/ObjectBase.h"
#include "base/core/Text.h"

class rg_VarnixDouRuYiHangLei : public Object<rg_VarnixDouRuYiHangLei> {
  public:
    int32_t Position = 0;         // next unread code unit
    Text Source;                  // assigned by the caller before SetSeparator
    Text Separator;               // the separator of single mode
    int32_t LastIndex = 0;        // source length - 1, set by SetSeparator
    int32_t SeparatorLength = 0;  // length of the separator that ended the last line
    TextArray SeparatorList;      // the separators of multi mode
    int32_t MultiMode = 0;
    int32_t LineEnd = 0;   // end (exclusive) of the last line
    int32_t FoundAt = -1;  // where the last multi-mode separator was found, -1 when none
    Text SpareText;
    ZT_OBJECT(rg_Varnix_MingLingJi, rg_VarnixDouRuYiHangLei, Position, Source, Separator, LastIndex,
              SeparatorLength, SeparatorList, MultiMode, LineEnd, FoundAt, SpareText)

    // Single mode (multi false): the given separator, or, when it is empty or CR LF, the line break
    // the source uses (CR LF when it holds one anywhere, else CR when it holds one, else LF).
    // Multi mode: CR and LF for an empty separator or CR LF; else every unit of the separator text
    // (everyChar) or its pieces between "|". Empty pieces are dropped, since an empty separator
    // would never move the reader. Rewinds to the start.
    void SetSeparator(const Text& separator, bool multi = false, bool unused = false, bool everyChar = false);

    // The next line, and the separator that ended it (emptied when the line ran to the end).
    // Past the end the line is emptied and nothing else changes. Returns the new position.
    int32_t ReadLine(Text& line, Text* separatorFound = nullptr);

  private:
    // Multi mode scans the source once from the position, stopping only where a separator's first
    // unit stands, so a separator that is rare or absent costs nothing on every line. Nothing about
    // the source is remembered between calls; the first units are kept for the separators they
    // were taken from.
    TextArray firstUnitsOf_;
    Text firstUnitList_;                // the distinct first units
    std::vector<uint64_t> firstUnits_;  // one bit per code unit
};

class rg_VarnixZiJieJiDouRuYiHangLei : public Object<rg_VarnixZiJieJiDouRuYiHangLei> {
  public:
    static constexpr bool kValueEquality = true;

    int32_t Position = 0;  // byte offset of the next line
    ByteBuffer Data;       // assigned by the caller before SetSeparator
    int32_t Encoding = 2;  // 0 ANSI, 1 UTF-8, 2 UTF-16LE, 3 UTF-16BE
    int32_t SpareInt = 0;
    ByteBuffer Separator;
    int32_t LastIndex = 0;  // data size - 1, set by SetSeparator
    int32_t SeparatorLength = 0;
    int32_t LineEnd = 0;
    ByteBuffer SpareBytes;
    ZT_OBJECT(rg_Varnix_MingLingJi, rg_VarnixZiJieJiDouRuYiHangLei, Position, Data, Encoding, SpareInt,
              Separator, LastIndex, SeparatorLength, LineEnd, SpareBytes)

    // The separator text in the data's encoding; an empty one or CR LF means the line break the data
    // uses (CR LF, else CR, else LF). Rewinds to the start.
    void SetSeparator(const Text& separator);
    // The bytes of the next line. Separators are matched only at whole code units (every second
    // byte for UTF-16). Past the end the line is emptied. Returns the new position.
    int32_t ReadLine(ByteBuffer& line);

  private:
    size_t UnitSize() const { return (Encoding == 0 || Encoding == 1) ? 1 : 2; }
    int64_t FindUnit(const ByteBuffer& needle, size_t from) const;
};
