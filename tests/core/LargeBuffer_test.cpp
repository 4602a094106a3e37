#include "base/core/LargeBuffer.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/EventWait.h"

namespace {

// A text of `units` code units, each telling where it stands and whose it is.
Text PatternedText(size_t units, char16_t owner) {
    Text t(units, u'\0');
    for (size_t i = 0; i < units; ++i) t[i] = char16_t((i * 31 + owner) & 0xFFFF);
    return t;
}

bool HoldsPattern(const Text& t, char16_t owner) {
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i] != char16_t((i * 31 + owner) & 0xFFFF)) return false;
    return true;
}

// No set-up call: the first large buffer sets the blocks up.
bool LargeBlocksInUse() {
    const Text probe(size_t(4) << 20, u'x');
    return IsLargeBlock(probe.data());
}

struct Mapping {
    uintptr_t begin = 0, end = 0;
    std::string permissions;  // as in /proc/self/maps: "rw-p", "---p", …
};

std::vector<Mapping> Mappings() {
    std::vector<Mapping> all;
    std::ifstream in("/proc/self/maps");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        Mapping m;
        char dash = 0;
        fields >> std::hex >> m.begin >> dash >> m.end >> m.permissions;
        all.push_back(m);
    }
    return all;
}

// The permissions of the mapping that holds p; empty when none does.
std::string PermissionsAt(uintptr_t at) {
    for (const Mapping& m : Mappings())
        if (m.begin <= at && at < m.end) return m.permissions;
    return {};
}
std::string PermissionsAt(const void* p) {
    return PermissionsAt(reinterpret_cast<uintptr_t>(p));
}

}  // namespace

TEST(LargeBuffer, FirstLargeBufferComesFromTheBlocksWithoutASetUpCall) {
#ifdef ZT_SANITIZER_ALLOCATOR
    GTEST_SKIP() << "the sanitizer's allocator serves every buffer in this build";
#else
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < (rlim_t(128) << 30))
        GTEST_SKIP() << "the address space is limited: the blocks' range is not reserved";
    const Text probe(size_t(4) << 20, u'x');
    EXPECT_TRUE(IsLargeBlock(probe.data()));
#endif
}

// The allocator is set up as the process starts: a buffer below the blocks' 2 MB that comes before
// any large one (the file a first large text is read from, the list a step builds up to it) is
// already served from the heap, as later ones are, and not mapped on its own and given back at once.
TEST(LargeBuffer, BuffersBeforeTheFirstLargeOneComeFromTheHeap) {
#ifdef ZT_SANITIZER_ALLOCATOR
    GTEST_SKIP() << "the sanitizer's allocator serves every buffer in this build";
#else
    const size_t mappedBefore = mallinfo2().hblks;
    std::vector<char> medium(size_t(1) << 20, 'x');
    EXPECT_EQ(mallinfo2().hblks, mappedBefore);
#endif
}

// A buffer taken with malloc directly, as a toolkit takes its copy of a whole text, goes back to the
// system when it is freed, whatever the large blocks keep.
TEST(LargeBuffer, ManyMegabytesTakenWithMallocGoBackWhenFreed) {
#ifdef ZT_SANITIZER_ALLOCATOR
    GTEST_SKIP() << "the sanitizer's allocator serves every buffer in this build";
#else
    (void)LargeBlocksInUse();
    const auto resident = [] {
        std::ifstream statm("/proc/self/statm");
        size_t size = 0, pages = 0;
        statm >> size >> pages;
        return pages * size_t(sysconf(_SC_PAGESIZE));
    };
    constexpr size_t kSize = size_t(128) << 20;
    const size_t before = resident();
    char* p = static_cast<char*>(std::malloc(kSize));
    ASSERT_NE(p, nullptr);
    std::memset(p, 1, kSize);
    asm volatile("" : : "r"(p) : "memory");  // the writes stay
    EXPECT_GT(resident(), before + kSize / 2);
    std::free(p);
    EXPECT_LT(resident(), before + kSize / 4);
#endif
}

// The blocks' range is reserved without access: only the blocks handed out can be written, and a
// block whose memory was given back is closed again until it is handed out anew.
TEST(LargeBuffer, OnlyBlocksInUseAreOpenForWriting) {
    if (!LargeBlocksInUse()) GTEST_SKIP() << "the system allocator serves every buffer in this build";
    for (const Mapping& m : Mappings())
        EXPECT_FALSE(m.permissions.find('w') != std::string::npos && m.end - m.begin > (size_t(8) << 30))
            << std::hex << m.begin << "-" << m.end << " " << m.permissions;

    const void* first = nullptr;
    {
        const Text t = PatternedText(size_t(5) << 20, 3);
        first = t.data();
        ASSERT_TRUE(IsLargeBlock(first));
        EXPECT_EQ(PermissionsAt(first).substr(0, 2), "rw");
    }
    ReleaseSpareMemory(true);
    EXPECT_EQ(PermissionsAt(first).substr(0, 3), "---");

    const Text again = PatternedText(size_t(5) << 20, 4);  // the same block, opened again
    EXPECT_EQ(again.data(), first);
    EXPECT_EQ(PermissionsAt(again.data()).substr(0, 2), "rw");
    EXPECT_TRUE(HoldsPattern(again, 4));
}

TEST(LargeBuffer, FreedBlockServesTheNextLargeBufferOfAnotherThread) {
    if (!LargeBlocksInUse()) GTEST_SKIP() << "the system allocator serves every buffer in this build";
    const Text small(1000, u'a');
    EXPECT_FALSE(IsLargeBlock(small.data()));

    const void* first = nullptr;
    std::thread([&] {
        const Text t = PatternedText(size_t(3) << 20, 1);
        first = t.data();
        EXPECT_TRUE(IsLargeBlock(first));
    }).join();
    std::thread([&] {
        const Text t = PatternedText(size_t(3) << 20, 2);
        EXPECT_EQ(t.data(), first);  // the same 6 MB block, already resident
        EXPECT_TRUE(HoldsPattern(t, 2));
    }).join();
}

// A freed block that a smaller buffer takes keeps only that buffer's part resident: the pages the
// larger buffer before it touched past its end go back, rather than staying unused beside it.
TEST(LargeBuffer, ABlockTakenByASmallerBufferGivesBackThePagesPastIt) {
    if (!LargeBlocksInUse()) GTEST_SKIP() << "the system allocator serves every buffer in this build";
    ReleaseSpareMemory(true);
    const size_t bigBytes = size_t(24) << 20, smallBytes = size_t(20) << 20;
    std::uintptr_t bigAddress = 0;  // kept as a number: the buffer is freed before it is compared
    {
        const std::vector<char> big(bigBytes, 'x');  // every page touched
        bigAddress = reinterpret_cast<std::uintptr_t>(big.data());
    }
    std::vector<char> small(smallBytes, 'y');
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(small.data()), bigAddress);  // the same block, resident
    const long page = ::sysconf(_SC_PAGESIZE);
    std::vector<unsigned char> resident((bigBytes - smallBytes) / size_t(page));
    ASSERT_EQ(::mincore(small.data() + smallBytes, bigBytes - smallBytes, resident.data()), 0);
    EXPECT_EQ(std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return (r & 1) != 0; }), 0);
    EXPECT_EQ(small.back(), 'y');
}

// Threads make, grow and drop texts of 1 to 24 MB while the spare memory is given back now and
// then: every text keeps what was written into it, and blocks are handed out once at a time.
TEST(LargeBuffer, TextsKeepTheirContentWhileThreadsShareTheBlocks) {
    if (!LargeBlocksInUse()) GTEST_SKIP() << "the system allocator serves every buffer in this build";
    std::atomic<int> failures{0};
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    for (char16_t owner = 1; owner <= 4; ++owner) {
        threads.emplace_back([owner, &failures] {
            std::mt19937 random(owner);
            std::vector<Text> kept;
            for (int round = 0; round < 16; ++round) {
                Text t = PatternedText(size_t(1 + random() % 6) << 20, owner);
                Text grown = t;
                grown += PatternedText(size_t(random() % 6) << 20, owner);  // reallocates
                if (!HoldsPattern(t, owner) || grown.compare(0, t.size(), t) != 0) ++failures;
                kept.push_back(std::move(t));
                if (kept.size() > 2) kept.erase(kept.begin() + int(random() % kept.size()));
            }
            for (const Text& t : kept)
                if (!HoldsPattern(t, owner)) ++failures;
        });
    }
    std::thread trimmer([&] {
        while (!done.load()) {
            ReleaseSpareMemory();
            std::this_thread::yield();
        }
    });
    for (auto& t : threads) t.join();
    done.store(true);
    trimmer.join();
    EXPECT_EQ(failures.load(), 0);
}

namespace {
// A text whose storage takes exactly `mb` megabytes.
Text TextOfMegabytes(size_t mb) {
    return Text((mb << 20) / sizeof(char16_t) - 1, u'x');
}
}  // namespace

// A buffer takes a free block whose memory is still there before a smaller one whose memory went
// back; a block filled anew (made, or opened again) gives back the free blocks under half its size,
// whichever of the two it was. So a run keeps no more memory than its buffers need, whatever
// earlier work left behind.
TEST(LargeBuffer, ResidentBlocksComeFirstAndABlockFilledAnewGivesBackSmallerOnes) {
    if (!LargeBlocksInUse()) GTEST_SKIP() << "the system allocator serves every buffer in this build";
    ReleaseSpareMemory(true);
    const void* released = nullptr;
    const void* resident = nullptr;
    {
        // Both held at once, so that they are two blocks: in a fresh process a block made after the
        // first one was freed could lie where it lay.
        auto first = std::make_unique<Text>(TextOfMegabytes(6));  // an 8 MB block, its memory given back
        const Text second = TextOfMegabytes(10);                   // a 12 MB block, kept free
        released = first->data();
        resident = second.data();
        first.reset();
        ReleaseSpareMemory(true);  // the second block is in use: only the first one's memory goes back
    }
    {
        const Text t = TextOfMegabytes(8);  // both would do
        EXPECT_EQ(t.data(), resident);
        EXPECT_NE(t.data(), released);
    }

    ReleaseSpareMemory(true);
    {
        const Text big = TextOfMegabytes(16);  // an 18 MB block, its memory given back below
    }
    ReleaseSpareMemory(true);
    const void* small = nullptr;
    {
        small = TextOfMegabytes(2).data();  // a block of 4 MB at most, kept free
    }
    EXPECT_EQ(PermissionsAt(small).substr(0, 2), "rw");
    const Text again = TextOfMegabytes(16);  // opened again: the smaller free block goes back
    EXPECT_EQ(PermissionsAt(small).substr(0, 3), "---");
    EXPECT_EQ(PermissionsAt(again.data()).substr(0, 2), "rw");
}

// Beyond what runs over usual articles keep, free blocks must earn their memory: a freed block that
// would leave more free than is in use (and more than 256 MB) gives its memory back at once, and a
// block filled anew gives back the free ones of 128 MB or more that are more than twice its size.
// A text that shrank far below its earlier buffers then holds no copies of its old size. The
// buffers are never touched: only the blocks' state shows in their permissions.
TEST(LargeBuffer, FreeBlocksFarBeyondTheBuffersInUseGiveBackTheirMemory) {
    if (!LargeBlocksInUse()) GTEST_SKIP() << "the system allocator serves every buffer in this build";
    const auto freed = [](size_t mb) {
        ReleaseSpareMemory(true);
        char* p = new char[mb << 20];
        EXPECT_TRUE(IsLargeBlock(p));
        const auto at = reinterpret_cast<uintptr_t>(p);
        delete[] p;
        return at;  // the block's address, to look its mapping up
    };
    EXPECT_EQ(PermissionsAt(freed(300)).substr(0, 3), "---");  // 300 MB free, little in use
    EXPECT_EQ(PermissionsAt(freed(100)).substr(0, 2), "rw");   // kept for the next buffer of its size

    struct Case {
        size_t freeMb, newMb;
        bool kept;
    } const cases[] = {
        {160, 4, false},  // 160 MB free, a 4 MB buffer filled anew: the large one goes
        {160, 60, false},
        {160, 100, true},  // could serve it: stays (and serves it)
        {100, 4, true},    // the size of a usual article's buffers: stays
    };
    for (const Case& c : cases) {
        const uintptr_t large = freed(c.freeMb);
        ASSERT_EQ(PermissionsAt(large).substr(0, 2), "rw");
        const std::unique_ptr<char[]> fresh(new char[c.newMb << 20]);
        EXPECT_TRUE(IsLargeBlock(fresh.get()));
        EXPECT_EQ(PermissionsAt(large).substr(0, 2) == "rw", c.kept) << c.freeMb << " MB free, " << c.newMb << " MB new";
    }
}

// A buffer that a library allocates and fills in one call (an editor's room for a whole text) can
// have its memory made ready beforehand, piece by piece: the next allocations of about that size take
// the blocks made ready, already faulted in; a stop half-way, or a forget, gives them back.
TEST(LargeBuffer, BlocksMadeReadyAheadServeTheNextBuffersOfTheirSize) {
    if (!LargeBlocksInUse()) GTEST_SKIP() << "the system allocator serves every buffer in this build";
    ReleaseSpareMemory(true);
    const size_t bytes = size_t(70) << 20;  // three pieces each
    int pieces = 0;
    ASSERT_TRUE(PrepareNextLargeBuffers(bytes, 2, [&] { return ++pieces > 0; }));
    EXPECT_EQ(pieces, 6);
    std::vector<char> first, second;
    first.reserve(bytes - 1000);  // about the size: taken
    second.reserve(bytes);
    EXPECT_TRUE(IsLargeBlock(first.data()) && IsLargeBlock(second.data()));
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    first.resize(bytes - 1000);
    second.resize(bytes);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    // Filled without a fault per page (allow a few for whatever else ran meanwhile).
    EXPECT_LT(after.ru_minflt - before.ru_minflt, 64) << "the blocks were not faulted in ahead";

    // A smaller buffer does not take a block made ready for a larger one; a forget gives it back.
    ASSERT_TRUE(PrepareNextLargeBuffers(bytes, 1, {}));
    const std::unique_ptr<char[]> small(new char[size_t(8) << 20]);
    ForgetPreparedBuffers();
    const std::unique_ptr<char[]> later(new char[bytes]);
    EXPECT_TRUE(IsLargeBlock(later.get()));

    // A stop half-way makes nothing ready.
    int calls = 0;
    EXPECT_FALSE(PrepareNextLargeBuffers(bytes, 2, [&] { return ++calls < 2; }));
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(PrepareNextLargeBuffers(1000, 1, {}));  // too small to be worth it
}

// Free blocks serve the next buffers while work goes on; once no large buffer has been taken or
// freed for a while (the program waits for the user), those beyond a small reserve go back.
TEST(LargeBuffer, FreeBlocksGoBackOnceTheProcessIsIdle) {
    if (!LargeBlocksInUse()) GTEST_SKIP() << "the system allocator serves every buffer in this build";
    ReleaseSpareMemory(true);
    // Where a buffer of that size lay: the text is freed on return, only its address is kept.
    const auto freed = [](size_t mb) {
        const Text text = TextOfMegabytes(mb);
        const uintptr_t at = reinterpret_cast<uintptr_t>(text.data());
        return at;
    };
    const uintptr_t large = freed(64), small = freed(4);
    const auto open = [](uintptr_t at) { return PermissionsAt(at).substr(0, 2) == "rw"; };
    // Buffers taken and freed every 50 ms for three seconds: work going on, the blocks stay (the
    // process is idle after two seconds without one; a thread that lost its core for one second
    // between two buffers has made a pause in the work that is not checked).
    using Clock = std::chrono::steady_clock;
    Clock::duration longestPause{};
    for (int i = 0; i < 60; ++i) {
        const auto before = Clock::now();
        {
            const std::unique_ptr<char[]> work(new char[size_t(2) << 20]);
            ASSERT_TRUE(IsLargeBlock(work.get()));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        longestPause = std::max(longestPause, Clock::now() - before);
    }
    if (longestPause < std::chrono::seconds(1)) {
        EXPECT_TRUE(open(large));
    }
    // Then nothing: the 64 MB block goes back within seconds, the 4 MB one stays as the reserve.
    for (const auto until = Clock::now() + kEventWait; open(large) && Clock::now() < until;)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(open(large));
    EXPECT_TRUE(open(small));
}
