#include "base/core/LargeBuffer.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdio>

namespace {

constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
constexpr uintptr_t kPage = 4096;
// Fewer bytes than this are left to ordinary page faults.
constexpr size_t kWorthPreparing = 256 * 1024;

uintptr_t Down(uintptr_t a, uintptr_t unit) {
    return a & ~(unit - 1);
}
uintptr_t Up(uintptr_t a, uintptr_t unit) {
    return (a + unit - 1) & ~(unit - 1);
}

// Free memory up to this much stays with the process after a run, ready for the next article; only
// more than kSpareLimit free is given back then.
constexpr size_t kKeptFreeBytes = size_t(64) << 20;
constexpr size_t kSpareLimit = size_t(256) << 20;

std::atomic<bool> keepingBuffers{false};

}  // namespace

void KeepLargeBuffersForReuse() {
    // No buffer is mapped on its own (the allocator allows no mapping threshold above 32 MB), and a
    // freed block at the top of the heap is not given back while the run goes on; ReleaseSpareMemory
    // does that after it.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    keepingBuffers.store(true);
}

// The process's resident memory in bytes (0 when it cannot be read).
static size_t ResidentBytes() {
    FILE* f = fopen("/proc/self/statm", "r");
    if (!f) return 0;
    unsigned long long size = 0, resident = 0;
    const int read = fscanf(f, "%llu %llu", &size, &resident);
    fclose(f);
    return read == 2 ? size_t(resident) * size_t(sysconf(_SC_PAGESIZE)) : 0;
}

void ReleaseSpareMemory() {
    if (!keepingBuffers.load()) return;
    // Free memory already given back still counts as free to the allocator, so what is resident
    // beyond what is in use tells whether there is anything to give back.
    const struct mallinfo2 info = mallinfo2();
    if (ResidentBytes() > info.uordblks + info.hblkhd + kSpareLimit) malloc_trim(kKeptFreeBytes);
}

void PrepareLargeRange(char* from, char* to) {
    uintptr_t begin = reinterpret_cast<uintptr_t>(from), end = reinterpret_cast<uintptr_t>(to);
    if (end <= begin || end - begin < kWorthPreparing) return;
#ifdef MADV_HUGEPAGE
    // A 2 MB page must be asked for before any of it is touched, and only whole ones are given.
    if (Down(end, kHugePage) > Up(begin, kHugePage))
        ::madvise(reinterpret_cast<void*>(Up(begin, kHugePage)), Down(end, kHugePage) - Up(begin, kHugePage),
                  MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
    // One call instead of a fault per page. The first page may be in use already; faulting it in
    // again changes nothing.
    begin = Down(begin, kPage);
    end = Down(end, kPage);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#endif
}

void LargeRoom::Expect(char* base, size_t capacity, size_t written, size_t more) {
    if (base != base_) base_ = preparedTo_ = base + written;  // new storage: nothing prepared yet
    preparedTo_ = std::max(preparedTo_, base + written);
    uintptr_t target = reinterpret_cast<uintptr_t>(base + std::min(capacity, written + more));
    // Not far ahead of the writes: the input the bytes come from is given back meanwhile (see
    // FileBytes), and the two should not be held in full at once. The next 2 MB page is prepared
    // once the writes are half-way through the one before, so it is still whole and untouched.
    target = std::min(target, Down(reinterpret_cast<uintptr_t>(base + written) + kHugePage + kHugePage / 2, kHugePage));
    // The 2 MB page that holds the start of the storage is shared with what lies before it and
    // cannot be a huge page; it is prepared as far as known. Each later one only once all of it
    // is certain, so that it can be a huge page and the page the data ends in is left alone.
    const uintptr_t headEnd = Up(reinterpret_cast<uintptr_t>(base), kHugePage);
    if (target > headEnd) target = std::max(headEnd, Down(target, kHugePage));
    char* const to = reinterpret_cast<char*>(target);
    if (to <= preparedTo_ || size_t(to - preparedTo_) < kWorthPreparing) return;
    PrepareLargeRange(preparedTo_, to);
    preparedTo_ = to;
}
