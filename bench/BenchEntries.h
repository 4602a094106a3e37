// Function-group entries for the function benchmarks.
#pragma once

#include "engine/FunctionEntry.h"

// Appends an enabled entry of the type and returns it (its settings of that type are the ones used).
inline rg_PaiBanGongNeng& AddEntry(EntryList& list, int32_t type) {
    rg_PaiBanGongNeng entry;
    entry.enabled = 1;
    entry.functionType = type;
    return list[list.Add(entry)];
}
