/*
 * Checks a picker that hands out the numbers of a range in shuffled order, one walk through Pool
 * per cycle, with LastIndex marking the position used last. The tests change the bounds passed to
 * Next and compare the results with the range or with Pool itself, so they rest on the cycle rule
 * and not on particular random values. The later tests cover a run guard, where TryBegin and
 * FinishOrRepeat fold nested requests into one more run, and a queue object, and look at what a
 * copy and the stream form keep.
 */
#include "services/NonRepeatingRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "base/core/Random.h"
#include "services/Queues.h"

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
    // The 60 draws above end exactly on a cycle boundary, so the wide range starts with a fresh
    // pool. With a cycle left half done, old numbers could come first and the sorted list would no
    // longer be 0 to 39999.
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
        const IntArray pool = picker.Pool;
        // Position 2 still fits width 4: the old cycle goes on, numbers above 4 included.
        EXPECT_EQ(picker.Next(0, 4), pool[2]);
        // The narrow call used position 2, so these two use 3 and 4. The next draw would need
        // position 5, one past the last index of a five-number pool.
        picker.Next(0, 9);
        picker.Next(0, 9);
        // Position 5 does not: a new cycle of 0-4.
        const int32_t v = picker.Next(0, 4);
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
    // The copy was taken one draw into the cycle. The calls alternate, so a shared position would
    // make the two sides return different numbers.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(copy.Next(0, 99), picker.Next(0, 99));
    EXPECT_FALSE(copy.Equals(picker));  // identity equality

    picker.Reset();
    EXPECT_TRUE(picker.Pool.empty());
    picker.Next(0, 99);
    EXPECT_EQ(picker.LastIndex, 0);

    BinaryStream out;
    copy.WriteTo(out);
    rg_VarnixSuiJiShuBuChongFuLei read;
    BinaryStream in(out.Buffer());
    ASSERT_TRUE(read.ReadFrom(in));
    EXPECT_EQ(read.Pool, copy.Pool);
    EXPECT_EQ(read.LastIndex, copy.LastIndex);
    // 408 bytes: the 100 pool numbers at four bytes each, and two more four-byte fields.
    EXPECT_EQ(out.Buffer().size(), 4u + 100u * 4u + 4u);
}

TEST(RunGuard, CallsDuringARunBecomeOneRepeat) {
    rg_VarnixDuiLieWeiYiLei guard;
    int runs = 0;
    // Declared before work, which captures it by reference, and filled in afterwards because the
    // two call each other.
    std::function<void()> request;
    // The work re-enters the guard three times while it runs (as a redraw pumping messages would).
    auto work = [&] {
        ++runs;
        // Only the first run asks again; if each run did, every pass would earn another repeat and
        // the loop would not end.
        if (runs == 1)
            for (int i = 0; i < 3; ++i) request();
    };
    request = [&] {
        if (!guard.TryBegin()) return;
        // The three nested requests fail TryBegin and return at once, leaving a single mark.
        // FinishOrRepeat turns that mark into one more pass, hence two runs and not four.
        do work();
        while (guard.FinishOrRepeat());
    };
    request();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(guard.Busy, 0);
    EXPECT_EQ(guard.Again, 0);
    EXPECT_TRUE(guard.TryBegin());

    // Copies share the lock and carry the flags; the stream form puts a lock placeholder first.
    rg_VarnixDuiLieWeiYiLei copy = guard;
    EXPECT_TRUE(copy.Lock.SameLock(guard.Lock));
    // The copy took over the busy flag from the TryBegin just above, so this call is refused and
    // marks a repeat in the copy. That gives the bytes below: lock 0, then both flags 1, low byte
    // first.
    EXPECT_FALSE(copy.TryBegin());
    BinaryStream out;
    copy.WriteTo(out);
    EXPECT_EQ(out.Buffer(), ByteBuffer("\0\0\0\0\1\0\0\0\1\0\0\0", 12));
}

TEST(Queue, CopiesShareTheLockButNotTheEvent) {
    rg_VarnixDuiLieLei queue;
    queue.Setting = 4;
    EventTargetRef receiver;
    queue.QueueEvent.Bind(receiver, [](rg_VarnixDuiLieLei&) { return 1; });
    rg_VarnixDuiLieLei copy = queue;
    EXPECT_EQ(copy.Setting, 4);
    EXPECT_TRUE(copy.Lock.SameLock(queue.Lock));
    EXPECT_TRUE(queue.QueueEvent.IsBound());
    EXPECT_FALSE(copy.QueueEvent.IsBound());

    BinaryStream out;
    copy.WriteTo(out);
    rg_VarnixDuiLieLei read;
    BinaryStream in(out.Buffer());
    ASSERT_TRUE(read.ReadFrom(in));
    EXPECT_EQ(read.Setting, 4);
}

}  // namespace
