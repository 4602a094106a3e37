#include "base/core/LargeBuffer.h"

#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace {

constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
constexpr uintptr_t kPage = 4096;
// Fewer bytes than this are left to ordinary page faults.
constexpr size_t kWorthPreparing = 256 * 1024;
// The most bytes faulted in by one call (a multiple of kHugePage).
constexpr uintptr_t kPopulatedAtOnce = uintptr_t(8) << 20;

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
// Once no large buffer has been taken or freed for kIdleDelay (a run or a paste has ended and the
// program waits for the user), free blocks beyond kIdleKeptBytes go back to the system: what a run
// keeps for the next one is not held for good.
constexpr size_t kIdleKeptBytes = size_t(16) << 20;
constexpr auto kIdleDelay = std::chrono::seconds(2);

std::atomic<bool> keepingBuffers{false};

// Blocks of kHugePage and more for `operator new`, cut from one range of address space reserved
// as the process starts and backed by huge pages where the kernel offers them. A freed block
// stays resident for the next buffer of about its size, in any thread: the allocator's own
// per-thread heaps hold at most 64 MB each and give a heap back as soon as it is empty, so without
// this every large buffer made by a worker thread would fault in fresh pages, 4 KB at a time.
//
// The range is reserved without access, so it counts against no commit limit; each block is opened
// for reading and writing when it is handed out, and closed again when its memory is given back.
class LargeBlocks;
LargeBlocks& Blocks();

class LargeBlocks {
  public:
    static constexpr size_t kReserved = size_t(64) << 30;  // address space only

    // Reserves the range; false when the system does not give it (the allocator then serves all).
    bool Reserve() {
        void* range = ::mmap(nullptr, kReserved + kHugePage, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                             -1, 0);
        if (range == MAP_FAILED) return false;
        const uintptr_t begin = Up(reinterpret_cast<uintptr_t>(range), kHugePage);
        next_ = begin;
        size_.store(kReserved, std::memory_order_relaxed);
        base_.store(begin, std::memory_order_release);
        // A child process has only the thread that forked: the locks are taken around the fork so
        // that none is left held by a thread the child lacks, and the child starts its own idle
        // thread when it needs one.
        pthread_atfork([] { Blocks().LockForFork(); }, [] { Blocks().UnlockAfterFork(false); },
                       [] { Blocks().UnlockAfterFork(true); });
        return true;
    }

    bool Owns(const void* p) const {
        return reinterpret_cast<uintptr_t>(p) - base_.load(std::memory_order_acquire) <
               size_.load(std::memory_order_relaxed);
    }

    // A block of at least n bytes, or nullptr when the range cannot hold one.
    void* Allocate(size_t n) {
        if (n > kReserved) return nullptr;
        const size_t need = Up(n, kHugePage);
        std::lock_guard<std::mutex> lock(mutex_);
        Changed();
        // A block made ready ahead for a buffer of about this size is taken first.
        for (auto it = aside_.begin(); it != aside_.end(); ++it) {
            const size_t size = blocks_[*it].size;
            if (size >= need && size <= 2 * need) {
                const uintptr_t at = *it;
                aside_.erase(it);
                return reinterpret_cast<void*>(at);
            }
        }
        // The smallest free block that fits, unless it is more than twice the size: a small buffer
        // should not hold a large block that a large one will want again. Of those, one whose memory
        // is still there comes first: its pages need no faults, and it is not left lying beside a
        // block filled anew.
        auto fit = free_.lower_bound(need);
        for (auto it = fit; it != free_.end() && it->first <= 2 * need; ++it)
            if (blocks_[it->second].state == State::FreeResident) {
                fit = it;
                break;
            }
        if (fit == free_.end() || fit->first > 2 * need) {
            const uintptr_t end = base_.load(std::memory_order_relaxed) + kReserved;
            // A new block has room for an eighth more, so that it also serves the next buffer of a
            // text that grows a little with each step (its untouched end costs no memory).
            const size_t size = std::min(Up(need + need / 8, kHugePage), size_t(end - next_));
            if (size >= need && Open(next_, size)) {
                const uintptr_t at = next_;
                next_ += size;
                blocks_[at] = Block{size, State::Live};
                liveBytes_ += size;
                ReleaseUnfit(need);
                return reinterpret_cast<void*>(at);
            }
            if (fit == free_.end()) return nullptr;
        }
        const uintptr_t at = fit->second;
        Block& block = blocks_[at];
        const bool filledAnew = block.state == State::FreeReleased;
        if (filledAnew && !Open(at, block.size)) return nullptr;
        free_.erase(fit);
        if (!filledAnew) residentFree_ -= block.size;
        // Pages that an earlier, larger buffer touched past this one's end would stay resident, and
        // unused, as long as this buffer lives: they go back now.
        if (!filledAnew && block.size > need) ::madvise(reinterpret_cast<void*>(at + need), block.size - need, MADV_DONTNEED);
        block.state = State::Live;
        liveBytes_ += block.size;
        if (filledAnew) ReleaseUnfit(need);
        return reinterpret_cast<void*>(at);
    }

    void Free(void* p) {
        bool idleRelease = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            Changed();
            const auto it = blocks_.find(reinterpret_cast<uintptr_t>(p));
            if (it == blocks_.end() || it->second.state != State::Live) std::abort();  // not a block handed out
            it->second.state = State::FreeResident;
            residentFree_ += it->second.size;
            liveBytes_ -= it->second.size;
            free_.emplace(it->second.size, it->first);
            // A text that shrank far below its earlier buffers (a large page stripped of its tags)
            // does not keep them all resident beside it: free blocks stay up to as much as is in
            // use, and kSpareLimit at least, so the buffers of runs over usual articles are kept.
            const size_t keep = std::max(kSpareLimit, liveBytes_);
            for (auto f = free_.rbegin(); f != free_.rend() && residentFree_ > keep; ++f) Release(f->second);
            idleRelease = residentFree_ > kIdleKeptBytes;
        }
        if (idleRelease) ReleaseWhenIdle();
    }

    // Keeps the block at p, handed out by Allocate, for the next allocation of about its size.
    void SetAside(void* p) {
        std::lock_guard<std::mutex> lock(mutex_);
        aside_.push_back(reinterpret_cast<uintptr_t>(p));
    }

    // The blocks set aside and not taken, to be freed.
    std::vector<uintptr_t> TakeAside() {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::exchange(aside_, {});
    }

    // Gives back the memory of free blocks, largest first, until at most `keep` bytes of them are
    // resident; only when more than `above` are.
    void Trim(size_t above, size_t keep) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (residentFree_ <= above) return;
        for (auto it = free_.rbegin(); it != free_.rend() && residentFree_ > keep; ++it) Release(it->second);
    }

    void LockForFork() {
        idleMutex_.lock();
        mutex_.lock();
    }
    void UnlockAfterFork(bool child) {
        if (child) idleThread_ = idleArmed_ = false;
        mutex_.unlock();
        idleMutex_.unlock();
    }

  private:
    // Has the idle thread give back the free blocks beyond kIdleKeptBytes once no block has been
    // taken or freed for kIdleDelay. The thread is started at the first call and waits for the next
    // one in between.
    void ReleaseWhenIdle() {
        std::lock_guard<std::mutex> lock(idleMutex_);
        if (idleArmed_) return;  // the waiting thread sees this change by the count
        idleArmed_ = true;
        if (!idleThread_) {
            pthread_t thread;
            // Nothing to do when no thread can be made: the memory is then kept as before.
            idleThread_ = pthread_create(&thread, nullptr, &LargeBlocks::IdleThread, this) == 0;
            if (idleThread_) pthread_detach(thread);
            else idleArmed_ = false;
        }
        idleWake_.notify_one();
    }

    static void* IdleThread(void* self) {
        static_cast<LargeBlocks*>(self)->IdleLoop();
        return nullptr;
    }

    void IdleLoop() {
        std::unique_lock<std::mutex> lock(idleMutex_);
        for (;;) {
            idleWake_.wait(lock, [this] { return idleArmed_; });
            // Quiet for the whole delay: no block taken or freed since.
            for (;;) {
                const auto due = Clock::time_point(Clock::duration(lastChange_.load(std::memory_order_relaxed))) + kIdleDelay;
                if (Clock::now() >= due) break;
                idleWake_.wait_until(lock, due);
            }
            idleArmed_ = false;
            lock.unlock();
            Trim(kIdleKeptBytes, kIdleKeptBytes);
            lock.lock();
        }
    }

    // Gives back the memory of free blocks that cannot serve a buffer of `need` bytes, called when
    // one is filled anew (made, or opened again after its memory went back). Those smaller than half
    // of it: a text that doubles its room as it grows leaves each smaller block behind, and the
    // allocator's own heap would have merged those into the next one. Those of kSpareLimit / 2 or
    // more that are more than twice its size: a text that shrank far below its earlier buffers does
    // not keep them resident beside the ones it now fills (blocks of usual articles are smaller). Whether a block was
    // made or opened again depends on what earlier work left, and both are alike here, so that a run
    // takes the same memory however the process came to it.
    void ReleaseUnfit(size_t need) {
        for (auto it = free_.begin(); it != free_.end() && it->first < need / 2; ++it) Release(it->second);
        for (auto it = free_.rbegin(); it != free_.rend() && it->first > 2 * need && it->first >= kSpareLimit / 2; ++it)
            Release(it->second);
    }

    // Opens [at, at + size) of the range for reading and writing; false when the system refuses
    // (no memory left to commit).
    static bool Open(uintptr_t at, size_t size) {
        if (::mprotect(reinterpret_cast<void*>(at), size, PROT_READ | PROT_WRITE) != 0) return false;
#ifdef MADV_HUGEPAGE
        ::madvise(reinterpret_cast<void*>(at), size, MADV_HUGEPAGE);
#endif
        return true;
    }

    // Gives back the memory of the free block at `at`, if it still holds any, and closes it: mapping
    // it anew without access drops both its pages and its charge against the commit limit.
    void Release(uintptr_t at) {
        Block& block = blocks_[at];
        if (block.state != State::FreeResident) return;
        void* p = reinterpret_cast<void*>(at);
        if (::mmap(p, block.size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0) != p)
            ::madvise(p, block.size, MADV_DONTNEED);
        block.state = State::FreeReleased;
        residentFree_ -= block.size;
    }

    enum class State { Live, FreeResident, FreeReleased };
    struct Block {
        size_t size;
        State state;
    };
    std::atomic<uintptr_t> base_{0};
    std::atomic<size_t> size_{0};
    std::mutex mutex_;
    uintptr_t next_ = 0;                        // the start of the range never handed out
    std::map<uintptr_t, Block> blocks_;         // every block handed out, by its start
    std::multimap<size_t, uintptr_t> free_;     // the free ones, by size
    size_t residentFree_ = 0;
    size_t liveBytes_ = 0;          // the blocks handed out and not yet freed
    std::vector<uintptr_t> aside_;  // handed out, made ready for allocations still to come
    using Clock = std::chrono::steady_clock;
    void Changed() { lastChange_.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed); }
    std::atomic<Clock::rep> lastChange_{0};  // when a block was last taken or freed
    std::mutex idleMutex_;              // the three below
    std::condition_variable idleWake_;
    bool idleThread_ = false;  // started
    bool idleArmed_ = false;   // free blocks wait to go back once the process is idle
};

// Never destroyed: buffers are freed until the very end of the process.
LargeBlocks& Blocks() {
    static LargeBlocks& blocks = *new LargeBlocks();
    return blocks;
}

std::atomic<bool> largeBlocksOn{false};

// Sets the allocator up for large buffers, once: as the process starts, or at the first buffer of
// kHugePage or more if that comes first. A run over a text of many megabytes (each step builds its
// result beside its input) then reuses pages touched before instead of mapping fresh ones, each of
// which faults on its first touch. Without it a buffer of 32 MB or more is mapped afresh every time
// and freed memory goes back at once, and a text of 30 MB costs dozens of times what one of 2 MB
// does. True when the large blocks serve.
[[maybe_unused]] bool LargeBuffersSetUp() {
    static const bool blocksOn = [] {
        // malloc keeps what it serves below the blocks' size on its heap (by default it maps a
        // buffer of 128 KB and more on its own, faulting it in afresh each time), and maps what is
        // larger on its own (buffers taken with malloc directly, such as a toolkit's copy of a whole
        // text), so that those go back to the system when freed. Free memory at the top of the heap
        // is given back beyond what the blocks keep after a run.
        mallopt(M_MMAP_THRESHOLD, int(kHugePage));
        mallopt(M_TRIM_THRESHOLD, int(kKeptFreeBytes));
        keepingBuffers.store(true);
        const bool on = Blocks().Reserve();
        largeBlocksOn.store(on);
        return on;
    }();
    return blocksOn;
}

#ifndef ZT_SANITIZER_ALLOCATOR
// Set up as the process starts, not at the first large buffer: whatever comes before that buffer
// (the file it is read from, the lists a step builds up to it) is then already served as a run's
// buffers are, and the buffer does not pay for the set-up itself.
[[maybe_unused]] const bool kLargeBuffersAtStart = LargeBuffersSetUp();
#endif

}  // namespace

bool IsLargeBlock(const void* p) {
    return largeBlocksOn.load(std::memory_order_relaxed) && Blocks().Owns(p);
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

void ReleaseSpareMemory(bool all) {
    if (all) {
        malloc_trim(0);
        if (largeBlocksOn.load()) Blocks().Trim(0, 0);
        return;
    }
    if (!keepingBuffers.load()) return;
    // Free memory already given back still counts as free to the allocator, so what is resident
    // beyond what is in use tells whether there is anything to give back.
    const struct mallinfo2 info = mallinfo2();
    if (ResidentBytes() > info.uordblks + info.hblkhd + kSpareLimit) malloc_trim(kKeptFreeBytes);
    if (largeBlocksOn.load()) Blocks().Trim(kSpareLimit, kKeptFreeBytes);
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
    // A call per piece instead of a fault per page. The first page may be in use already; faulting
    // it in again changes nothing. Each call keeps the process's memory map locked while it fills
    // its piece, and any thread that maps memory meanwhile waits (the window's thread painting, for
    // one): a piece takes some tens of milliseconds, not the whole range's second.
    begin = Down(begin, kPage);
    end = Down(end, kPage);
    for (uintptr_t at = begin; at < end; at += kPopulatedAtOnce)
        ::madvise(reinterpret_cast<void*>(at), std::min<uintptr_t>(end - at, kPopulatedAtOnce), MADV_POPULATE_WRITE);
#endif
}

bool PrepareNextLargeBuffers(size_t bytes, int count, const std::function<bool()>& between) {
#ifdef ZT_SANITIZER_ALLOCATOR
    (void)count, (void)between;
    return false;  // the sanitizer's allocator serves the buffers
#else
    if (bytes < kHugePage || !LargeBuffersSetUp()) return false;
    // Pieces of some tens of milliseconds each, between which the caller handles its messages.
    constexpr size_t kPiece = size_t(32) << 20;
    std::vector<char*> ready;
    bool going = true;
    for (int i = 0; i < count && going; ++i) {
        char* block = static_cast<char*>(Blocks().Allocate(bytes));
        if (!block) break;
        ready.push_back(block);
        for (size_t at = 0; at < bytes && going; at += kPiece) {
            PrepareLargeRange(block + at, block + std::min(bytes, at + kPiece));
            going = !between || between();
        }
    }
    if (!going || ready.size() < size_t(count)) {
        for (char* block : ready) Blocks().Free(block);
        return false;
    }
    for (char* block : ready) Blocks().SetAside(block);
    return true;
#endif
}

void ForgetPreparedBuffers() {
    if (!largeBlocksOn.load()) return;
    for (const uintptr_t at : Blocks().TakeAside()) Blocks().Free(reinterpret_cast<void*>(at));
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

#ifndef ZT_SANITIZER_ALLOCATOR
// Large buffers come from the blocks above, set up at the first one; everything else from malloc
// as before. The array, sized and nothrow forms of the standard library call these.
void* operator new(std::size_t n) {
    if (n >= kHugePage && LargeBuffersSetUp())
        if (void* p = Blocks().Allocate(n)) return p;
    for (;;) {
        if (void* p = std::malloc(n != 0 ? n : 1)) return p;
        const std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

// What is not a block came from malloc in the function above.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept {
    if (IsLargeBlock(p)) return Blocks().Free(p);
    std::free(p);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}
#endif
