// The floor for removing tags: `sed -E 's/<[^>]*>//g'` over a page saved as a UTF-8 file, timed as
// a whole process in the C locale or in a UTF-8 locale.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

#include "BenchProcess.h"

namespace bench_process {

inline void TimeSedRemovingTags(benchmark::State& state, const std::string& file, bool utf8Locale) {
    const std::string locale = utf8Locale ? "LC_ALL=C.UTF-8" : "LC_ALL=C";
    std::string out;
    for (auto _ : state)
        if (!Run({"env", locale, "sed", "-E", "s/<[^>]*>//g", file}, out)) {
            state.SkipWithError("sed did not run");
            break;
        }
    state.SetLabel(locale);
}

}  // namespace bench_process
