// Keyword filters: every hit of a keyword list (or the whole line holding it) is replaced by a
// template, deleted, or kept while everything else goes.
//
// Templates: "[*]" stands for the hit (or its line), "[?]" for a replacement drawn from the
// replacement list without repeats until every replacement was used.
// Modes: 0 the hit itself; 1 its whole line (with an empty template the line break goes too);
// 2 only the hit lines remain, joined by CR LF.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "base/core/Containers.h"
#include "base/core/ObjectBase.h"
#include "text/NonRepeatingRandom.h"

// The text filter: lists as texts; pumps messages before each keyword.
class rg_VarnixWenBenCiKuGuoLuLei : public Object<rg_VarnixWenBenCiKuGuoLuLei> {
  public:
    TextArray Keywords;      // empty items are ignored
    TextArray Replacements;  // what "[?]" draws from
    int32_t PickCounter = 0;
    rg_VarnixSuiJiShuBuChongFuLei Picker;

    void ApplyToText(Text& content, const Text& templateText, int32_t mode);
    // A replacement without repeats until all were drawn; empty (and nothing changes) when there is
    // none. A cycle of the picker left from a longer list is dropped and a new one started.
    Text PickReplacement();
    void Assign(const rg_VarnixWenBenCiKuGuoLuLei& other) { *this = other; }
    // A picker state read that cannot serve the replacement list read with it starts a new cycle.
    bool CheckReadState();

    ZT_OBJECT(rg_Varnix_MingLingJi, rg_VarnixWenBenCiKuGuoLuLei, Keywords, Replacements, PickCounter, Picker)
};

// The byte filter of the whole-line filter window: lists as UTF-16LE code units. On the last line in
// mode 1 with an empty template, the line break in front of the line stays in the text.
class rg_VarnixCiKuGuoLuLei : public Object<rg_VarnixCiKuGuoLuLei> {
  public:
    std::vector<ByteBuffer> Keywords;
    std::vector<ByteBuffer> Replacements;
    int32_t PickCounter = 0;
    rg_VarnixSuiJiShuBuChongFuLei Picker;

    // With stop (set from another thread), the work ends soon once it is true and content stays as it was.
    void ApplyToText(Text& content, const Text& templateText, int32_t mode, const std::atomic<bool>* stop = nullptr);
    ByteBuffer PickReplacement();  // as in the text filter
    void Assign(const rg_VarnixCiKuGuoLuLei& other) { *this = other; }
    bool CheckReadState();  // as in the text filter

    ZT_OBJECT(rg_Varnix_MingLingJi, rg_VarnixCiKuGuoLuLei, Keywords, Replacements, PickCounter, Picker)
};
