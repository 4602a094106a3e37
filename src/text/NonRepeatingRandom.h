// Non-repeating random numbers: every integer of a range once, in a shuffled order, before any repeats.
#pragma once

#include <cstdint>

#include "base/core/Containers.h"
#include "base/core/ObjectBase.h"

class rg_VarnixSuiJiShuBuChongFuLei : public Object<rg_VarnixSuiJiShuBuChongFuLei> {
  public:
    IntArray Pool;           // the shuffled numbers of the current cycle
    int32_t LastIndex = -1;  // index in Pool of the number handed out last; -1 = none yet

    // The next number of [min, max]. The pool keeps no bounds: a call with other bounds continues the
    // current cycle while its position fits the new width; owners call Reset when their list changes.
    // max below min returns min.
    int32_t Next(int32_t min, int32_t max);
    // Empties the pool (and frees it), so that the next Next starts a new cycle; LastIndex stays, the
    // new cycle sets it. ResetToDefaults also sets LastIndex to -1.
    void Reset();
    // A last index below -1 cannot come from Next: such a stream is refused.
    bool CheckReadState() { return LastIndex >= -1; }

    // Member-wise copy, so a copy continues the same cycle independently.
    void Assign(const rg_VarnixSuiJiShuBuChongFuLei& other) { *this = other; }

    ZT_OBJECT(rg_Varnix_MingLingJi, rg_VarnixSuiJiShuBuChongFuLei, Pool, LastIndex)
};
