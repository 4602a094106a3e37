// The processor's instruction set extensions beyond the build's baseline (x86-64 has SSE2 only),
// asked once at run time, so that a vector path is taken only where the processor has it.
#pragma once

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ZT_HAVE_CPU_FEATURES 1

inline bool CpuHasSsse3() {
    // Initialised here, as the first call may come from another file's static initialiser.
    static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("ssse3"));
    return has;
}
#endif
