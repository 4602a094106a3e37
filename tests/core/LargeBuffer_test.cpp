#include "base/core/LargeBuffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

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

bool LargeBlocksInUse() {
    KeepLargeBuffersForReuse();
    const Text probe(size_t(4) << 20, u'x');
    return IsLargeBlock(probe.data());
}

}  // namespace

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
