/*
 * Exercises a picker that deals out the numbers of a range in shuffled order, so that none repeats
 * before the cycle ends. The tests look straight at its state: Pool holds the shuffled cycle and
 * LastIndex the position dealt last, -1 before any draw. Next moves one position on, and starts a
 * new cycle when that position no longer fits the range asked for. Copying, resetting and the
 * stream form are checked through the same two fields.
 */
#include "text/NonRepeatingRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "base/core/Random.h"

namespace {

TEST(NonRepeatingRandom, EveryNumberOncePerCycleThenNewShuffle) {
    SeedRandomForTests(7);
    rg_VarnixSuiJiShuBuChongFuLei picker;
    for (int cycle = 0; cycle < 20; ++cycle) {
        std::multiset<int32_t> seen;
        for (int i = 0; i < 3; ++i) seen.insert(picker.Next(1, 3));
        EXPECT_EQ(seen, (std::multiset<int32_t>{1, 2, 3})) << "cycle " << cycle;
    }
    // A wide range (beyond one 15-bit draw) is still a permutation.
    std::vector<int32_t> all;
    // Twenty cycles of three have used the small pool up, so the first wide draw starts a new
    // cycle without a Reset.
    for (int i = 0; i < 40000; ++i) all.push_back(picker.Next(0, 39999));
    std::sort(all.begin(), all.end());
    for (int i = 0; i < 40000; ++i) ASSERT_EQ(all[size_t(i)], i);
}

TEST(NonRepeatingRandom, EdgeRanges) {
    rg_VarnixSuiJiShuBuChongFuLei picker;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(picker.Next(5, 5), 5);
    EXPECT_EQ(picker.Next(9, 3), 9);  // max below min: min
    EXPECT_EQ(picker.Next(-2, -2), -2);
}

TEST(NonRepeatingRandom, NarrowerBoundsContinueOrRestartTheCycle) {
    SeedRandomForTests(11);
    for (int trial = 0; trial < 50; ++trial) {
        rg_VarnixSuiJiShuBuChongFuLei picker;
        picker.Next(0, 9);
        picker.Next(0, 9);
        // Taken as a copy, so the old cycle can still be compared after the next draw.
        const IntArray pool = picker.Pool;
        // Position 2 still fits width 4: the old cycle goes on, numbers above 4 included.
        EXPECT_EQ(picker.Next(0, 4), pool[2]);
        // These two draws take positions 3 and 4, which leaves position 5 for the narrow call
        // below.
        picker.Next(0, 9);
        picker.Next(0, 9);
        // Position 5 does not: a new cycle of 0-4.
        const int32_t v = picker.Next(0, 4);
        // A number in 0-4 could also come from the old cycle by chance; only the pool's size shows
        // that a new one was made.
        EXPECT_EQ(picker.Pool.size(), 5u);
        EXPECT_TRUE(v >= 0 && v <= 4);
    }
}

TEST(NonRepeatingRandom, ResetStartsANewCycleAndCopiesContinueIndependently) {
    SeedRandomForTests(3);
    rg_VarnixSuiJiShuBuChongFuLei picker;
    picker.Next(0, 99);
    rg_VarnixSuiJiShuBuChongFuLei copy;
    copy.Assign(picker);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(copy.Next(0, 99), picker.Next(0, 99));
    EXPECT_FALSE(copy.Equals(picker));  // identity equality

    const int32_t last = picker.LastIndex;
    picker.Reset();
    EXPECT_TRUE(picker.Pool.empty());
    EXPECT_EQ(picker.LastIndex, last);  // the next cycle sets it
    picker.Next(0, 99);
    EXPECT_EQ(picker.LastIndex, 0);
    picker.ResetToDefaults();
    EXPECT_EQ(picker.LastIndex, -1);

    // The copy is written because the picker was just reset, while the copy still holds 100
    // numbers and a position inside them.
    BinaryStream out;
    copy.WriteTo(out);
    rg_VarnixSuiJiShuBuChongFuLei read;
    BinaryStream in(out.Buffer());
    ASSERT_TRUE(read.ReadFrom(in));
    EXPECT_EQ(read.Pool, copy.Pool);
    EXPECT_EQ(read.LastIndex, copy.LastIndex);
    // The 100 numbers take 400 bytes; with 4 more for the array and 4 for the last index that
    // makes 408.
    EXPECT_EQ(out.Buffer().size(), 4u + 100u * 4u + 4u);
}

// A last index below -1 would read before the pool: a stream holding one is refused, and a value set
// directly starts a new cycle.
TEST(NonRepeatingRandom, LastIndexBelowMinusOneIsRefusedOrRestarts) {
    SeedRandomForTests(5);
    const struct {
        int32_t lastIndex;
        // 2 is the final position of the three-number pool and 7 lies past its end; both are
        // accepted, since the next draw then starts a new cycle.
        bool accepted;
    } cases[] = {{-1, true}, {0, true}, {2, true}, {7, true}, {-2, false}, {INT32_MIN, false}};
    for (const auto& c : cases) {
        BinaryStream out;
        StreamWrite(out, IntArray{5, 6, 7});
        out.WriteInt32(c.lastIndex);
        rg_VarnixSuiJiShuBuChongFuLei picker;
        // Differs from the streamed pool, so the checks below show that a refused read leaves the
        // picker as it was.
        picker.Pool = {1};
        BinaryStream in(out.Buffer());
        EXPECT_EQ(picker.ReadFrom(in), c.accepted) << c.lastIndex;
        EXPECT_EQ(picker.LastIndex, c.accepted ? c.lastIndex : -1) << c.lastIndex;
        EXPECT_EQ(picker.Pool, c.accepted ? (IntArray{5, 6, 7}) : (IntArray{1})) << c.lastIndex;
        if (c.accepted) {
            const int32_t n = picker.Next(5, 7);
            EXPECT_TRUE(n >= 5 && n <= 7) << c.lastIndex;
        }
    }
    for (int32_t bad : {-2, -100, INT32_MIN}) {
        rg_VarnixSuiJiShuBuChongFuLei picker;
        picker.Next(0, 9);
        picker.LastIndex = bad;
        const int32_t n = picker.Next(0, 9);
        EXPECT_TRUE(n >= 0 && n <= 9) << bad;
        EXPECT_EQ(picker.LastIndex, 0) << bad;
    }
}

}  // namespace
