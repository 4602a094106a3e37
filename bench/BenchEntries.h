// Function-group entries and an engine host with a group, for the function and batch benchmarks.
#pragma once

#include "engine/EngineHost.h"
#include "engine/FunctionEntry.h"

// Appends an enabled entry of the type and returns it (its settings of that type are the ones used).
inline rg_PaiBanGongNeng& AddEntry(EntryList& list, int32_t type) {
    rg_PaiBanGongNeng entry;
    entry.enabled = 1;
    entry.functionType = type;
    return list[list.Add(entry)];
}

// An engine host whose tree holds one group of `rows - 1` entries, run as a whole group.
struct BenchGroupHost : EngineHost {
    int32_t rows = 0;
    int32_t TreeNodeCount() override { return rows; }
    int32_t TreeRowTag(int32_t row) override { return row == 0 ? 1 : 0; }
    int32_t TreeRowParent(int32_t row) override { return row == 0 ? -1 : 0; }
    bool IsRunModeButtonDown(RunMode mode) override { return mode == RunMode::FunctionGroup; }
};
