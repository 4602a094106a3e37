#include "services/Queues.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(RunGuard, CallsDuringARunBecomeOneRepeat) {
    rg_VarnixDuiLieWeiYiLei guard;
    int runs = 0;
    std::function<void()> request;
    // The work re-enters the guard three times while it runs (as a redraw pumping messages would).
    auto work = [&] {
        ++runs;
        if (runs == 1)
            for (int i = 0; i < 3; ++i) request();
    };
    request = [&] {
        if (!guard.TryBegin()) return;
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
