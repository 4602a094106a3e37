#include "base/core/LargeBuffer.h"

#include <sys/mman.h>

#include <cstdint>

namespace {
constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
}  // namespace

void AdviseLargeBuffer(const void* data, size_t bytes) {
#ifdef MADV_HUGEPAGE
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kHugePage - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}
