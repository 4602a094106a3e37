/*
 * Checks a thread pool that queues tasks of up to three integers and three texts and raises an
 * event for each on a worker thread. AddTask only stores a task; workers appear when
 * SetThreadCount asks for them, and they take tasks in first-in or last-in order. TaskArity
 * selects the event and how much of a task it carries. Since handlers run on other threads, the
 * tests record calls under a lock or in atomics and poll with WaitUntil before they look at
 * results.
 */
#include "services/ThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "support/EventWait.h"

namespace {

using namespace std::chrono_literals;

// Collects what the three events deliver. The lock is held for a whole handler body, so once Count
// shows a call, its texts and thread id are stored as well.
struct PoolRecorder {
    EventTargetRef target;
    std::mutex lock;
    std::vector<std::vector<int64_t>> ints;
    std::vector<std::vector<Text>> texts;
    std::set<std::thread::id> threads;

    void Bind(rg_VarnixXianChengChiLei& pool) {
        pool.TaskEvent.Bind(target, [this](rg_VarnixXianChengChiLei&, int64_t a, int64_t b, int64_t c,
                                           const Text& t1, const Text& t2, const Text& t3) {
            std::lock_guard<std::mutex> l(lock);
            ints.push_back({a, b, c});
            texts.push_back({t1, t2, t3});
            threads.insert(std::this_thread::get_id());
            return 0;
        });
        pool.TwoIntTaskEvent.Bind(target, [this](rg_VarnixXianChengChiLei&, int64_t a, int64_t b) {
            std::lock_guard<std::mutex> l(lock);
            // The trailing -2 here and -3 below mark which event was raised, so a test can tell a
            // two-integer call from a three-integer one.
            ints.push_back({a, b, -2});
            return 0;
        });
        pool.ThreeIntTaskEvent.Bind(target, [this](rg_VarnixXianChengChiLei&, int64_t a, int64_t b, int64_t c) {
            std::lock_guard<std::mutex> l(lock);
            ints.push_back({a, b, c, -3});
            return 0;
        });
    }
    size_t Count() {
        std::lock_guard<std::mutex> l(lock);
        return ints.size();
    }
};

TEST(ThreadPool, TasksWaitForAWorkerThenRunInQueueOrder) {
    for (int32_t lifo : {0, 1}) {
        rg_VarnixXianChengChiLei pool;
        pool.LastInFirstOut = lifo;
        PoolRecorder rec;
        rec.Bind(pool);
        // All five are queued before a worker exists, so the order of running depends on the
        // setting alone and not on timing.
        for (int64_t i = 1; i <= 5; ++i) pool.AddTask(i);
        std::this_thread::sleep_for(5ms);
        EXPECT_EQ(rec.Count(), 0u);  // wanted count 0: kept, not run
        EXPECT_EQ(pool.QueuedTaskCount(), 5);

        // A single worker keeps the order strict; two could finish their tasks in either order.
        EXPECT_EQ(pool.SetThreadCount(1), 1);
        ASSERT_TRUE(WaitUntil([&] { return rec.Count() == 5; }));
        std::vector<int64_t> order;
        for (auto& v : rec.ints) order.push_back(v[0]);
        EXPECT_EQ(order, lifo ? std::vector<int64_t>({5, 4, 3, 2, 1}) : std::vector<int64_t>({1, 2, 3, 4, 5}));
        EXPECT_NE(*rec.threads.begin(), std::this_thread::get_id());  // handlers run on the worker
    }
}

TEST(ThreadPool, ArityDecidesWhatATaskCarriesAndWhichEventIsRaised) {
    struct Case {
        int32_t arity;
        std::vector<int64_t> ints;
        std::vector<Text> texts;  // empty: a two- or three-integer event, no texts
    };
    // The value needs 47 bits. Passing through a 32-bit integer would cut it to 0x12345678 and
    // fail the comparison.
    const int64_t address = int64_t(0x7FFF12345678);  // integers are pointer-sized
    // Arity 4, 5 and 6 carry three integers and one, two or three texts, and 1 carries a single
    // integer, all through TaskEvent with zeros and empty texts for the rest. Arity 2 and 3 have
    // events of their own without texts.
    const Case cases[] = {
        {6, {address, 2, 3}, {u"一", u"二", u"三"}},
        {5, {address, 2, 3}, {u"一", u"二", u""}},
        {4, {address, 2, 3}, {u"一", u"", u""}},
        {1, {address, 0, 0}, {u"", u"", u""}},
        {2, {address, 2, -2}, {}},
        {3, {address, 2, 3, -3}, {}},
    };
    for (const auto& c : cases) {
        rg_VarnixXianChengChiLei pool;
        pool.TaskArity = c.arity;
        PoolRecorder rec;
        rec.Bind(pool);
        // The call is the same for every arity, so differences in the result come from TaskArity
        // alone.
        pool.AddTask(address, 2, 3, u"一", u"二", u"三");
        pool.SetThreadCount(1);
        ASSERT_TRUE(WaitUntil([&] { return rec.Count() == 1; })) << "arity " << c.arity;
        EXPECT_EQ(rec.ints[0], c.ints) << "arity " << c.arity;
        if (!c.texts.empty()) EXPECT_EQ(rec.texts[0], c.texts) << "arity " << c.arity;
        else EXPECT_TRUE(rec.texts.empty()) << "arity " << c.arity;
    }
}

TEST(ThreadPool, GrowsShrinksToZeroAndGrowsAgain) {
    rg_VarnixXianChengChiLei pool;
    PoolRecorder rec;
    rec.Bind(pool);
    EXPECT_EQ(pool.SetThreadCount(4), 4);
    EXPECT_EQ(pool.SetThreadCount(4), 4);  // already running: nothing new
    EXPECT_EQ(pool.StartedThreadCount(), 4);

    pool.SetThreadCount(2);
    // Workers leave on their own time after the wanted count drops, so the started count has to be
    // polled.
    ASSERT_TRUE(WaitUntil([&] { return pool.StartedThreadCount() == 2; }));
    pool.SetThreadCount(0);
    ASSERT_TRUE(WaitUntil([&] { return pool.StartedThreadCount() == 0; }));
    pool.AddTask(1);
    std::this_thread::sleep_for(5ms);
    EXPECT_EQ(rec.Count(), 0u);

    // The task kept while no worker was left is the first to run now, and it makes the total below
    // 201 and not 200.
    EXPECT_EQ(pool.SetThreadCount(4), 4);
    ASSERT_TRUE(WaitUntil([&] { return rec.Count() == 1; }));
    for (int64_t i = 0; i < 200; ++i) pool.AddTask(i);
    ASSERT_TRUE(WaitUntil([&] { return rec.Count() == 201; }));
}

TEST(ThreadPool, HandlersMayQueueMoreAndUnboundTasksAreDropped) {
    rg_VarnixXianChengChiLei pool;
    pool.AddTask(1);  // nobody listens: taken and dropped
    pool.SetThreadCount(1);
    // An empty queue alone is not enough, as a task may have been taken but not finished. Were
    // task 1 still waiting when the handler is bound below, it would add calls to seen.
    ASSERT_TRUE(WaitUntil([&] { return pool.QueuedTaskCount() == 0 && pool.RunningCount() == 0; }));

    EventTargetRef target;
    std::atomic<int> seen{0};
    pool.TaskEvent.Bind(target, [&](rg_VarnixXianChengChiLei& p, int64_t n, int64_t, int64_t, const Text&,
                                    const Text&, const Text&) {
        // AddTask is called on the worker itself here, so it must not wait for that worker to
        // become free.
        if (n > 0) p.AddTask(n - 1);
        ++seen;
        return 0;
    });
    pool.AddTask(9);
    // Task 9 queues 8, and so on down to 0, which queues nothing: ten calls.
    ASSERT_TRUE(WaitUntil([&] { return seen == 10; }));
}

TEST(ThreadPool, DestructionWaitsForTheRunningHandler) {
    auto pool = std::make_unique<rg_VarnixXianChengChiLei>();
    EventTargetRef target;
    std::atomic<bool> entered{false}, finished{false};
    pool->TaskEvent.Bind(target, [&](rg_VarnixXianChengChiLei&, int64_t, int64_t, int64_t, const Text&,
                                     const Text&, const Text&) {
        entered = true;
        std::this_thread::sleep_for(30ms);
        finished = true;
        return 0;
    });
    pool->AddTask(1);
    pool->AddTask(2);  // still queued when the pool goes: never run
    pool->SetThreadCount(1);
    // Without this wait the pool could be destroyed before the worker took task 1, and there would
    // be no running handler to wait for.
    ASSERT_TRUE(WaitUntil([&] { return entered.load(); }));
    // The handler is still in its 30 ms sleep. If destruction returned early, finished would still
    // be false in the next check.
    pool.reset();
    EXPECT_TRUE(finished);
}

TEST(ThreadPool, AWorkerThatCannotStartIsNotCounted) {
    rg_VarnixXianChengChiLei pool;
    FailThreadStartsForTests(1);
    EXPECT_EQ(pool.SetThreadCount(1), 0);
    EXPECT_EQ(pool.StartedThreadCount(), 0);
    EXPECT_EQ(pool.WantedThreadCount(), 1);
    // The wanted count is already 1, so the pool has to compare with the workers really started to
    // see that one is missing.
    EXPECT_EQ(pool.SetThreadCount(1), 1);  // the next start works
}

TEST(ThreadPool, CopiesAndStreamsCarryTasksAndSettingsButNoWorkers) {
    rg_VarnixXianChengChiLei pool;
    pool.LastInFirstOut = 1;
    pool.TaskArity = 4;
    pool.AddTask(7, 8, 9, u"甲", u"乙", u"丙");
    // No worker may run here, or the task could be gone before it is copied and written.
    pool.SetThreadCount(0);

    rg_VarnixXianChengChiLei copy(pool);
    EXPECT_EQ(copy.QueuedTaskCount(), 1);
    EXPECT_EQ(copy.StartedThreadCount(), 0);
    EXPECT_FALSE(copy.Equals(pool));  // pools compare by identity

    BinaryStream s;
    ASSERT_TRUE(pool.WriteTo(s));
    rg_VarnixXianChengChiLei read;
    BinaryStream in(s.Buffer());
    ASSERT_TRUE(read.ReadFrom(in));
    EXPECT_EQ(read.TaskArity, 4);
    EXPECT_EQ(read.LastInFirstOut, 1);
    PoolRecorder rec;
    rec.Bind(read);
    read.SetThreadCount(1);
    ASSERT_TRUE(WaitUntil([&] { return rec.Count() == 1; }));
    EXPECT_EQ(rec.ints[0], (std::vector<int64_t>{7, 8, 9}));
    // Arity 4 carries one text, so the second and third texts passed to AddTask do not arrive.
    EXPECT_EQ(rec.texts[0], (std::vector<Text>{u"甲", u"", u""}));

    // A stream whose columns do not match its arity, or that ends early, is refused and changes nothing.
    ByteBuffer bytes = s.Buffer();
    // Six bytes less makes the stream end in the middle of its closing fields, after the task
    // data.
    BinaryStream shortStream(bytes.substr(0, bytes.size() - 6));
    rg_VarnixXianChengChiLei untouched;
    EXPECT_FALSE(untouched.ReadFrom(shortStream));
    EXPECT_EQ(untouched.QueuedTaskCount(), 0);
    EXPECT_EQ(untouched.TaskArity, 6);
    ByteBuffer wrongArity = bytes;
    // The arity lies twelve bytes before the end, and this byte holds its value 4.
    wrongArity[bytes.size() - 12] = 6;  // arity 6 over columns filled for arity 4
    BinaryStream bad(wrongArity);
    EXPECT_FALSE(untouched.ReadFrom(bad));
    // Only the queue is checked this time: 6 is also the default arity, so TaskArity could not
    // show whether the refused stream had changed it.
    EXPECT_EQ(untouched.QueuedTaskCount(), 0);
}

}  // namespace
