// The thread pool: a queue of small tasks (three integers and three texts each) and worker threads
// that take them one at a time and raise the pool's task event with them on the worker.
//
// Integers are pointer-sized, so a task can carry the address of an object (the run engine hands
// its dedupe settings and the text to rewrite to the worker that way). Idle workers sleep on a
// condition variable until a task arrives or the wanted count changes. The workers are joinable:
// destroying a pool stops them (each after the handler it is running) and joins them first.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/core/Containers.h"
#include "base/core/Events.h"
#include "base/core/ObjectBase.h"

class rg_VarnixXianChengChiLei : public Object<rg_VarnixXianChengChiLei> {
  public:
    // The settings. Set them before the first task; workers read them under the pool's lock.
    int32_t SeedPerThread = 1;   // each worker seeds its thread's random generator when it starts
    int32_t LastInFirstOut = 0;  // 0: workers take the oldest task; 1: the newest
    int32_t TaskArity = 6;       // values a task carries: integer 1, 2, 3, text 1, 2, 3; picks the event
    int32_t NoIdleSleep = 0;     // kept for the stream form: idle workers wait without polling anyway

    using Handler6 = EventBinding<rg_VarnixXianChengChiLei&, int64_t, int64_t, int64_t, const Text&, const Text&,
                                  const Text&>;
    // Raised on the worker for a task when TaskArity is neither 2 nor 3; values the arity does not
    // carry arrive as 0 or empty texts.
    Handler6 TaskEvent;
    EventBinding<rg_VarnixXianChengChiLei&, int64_t, int64_t> TwoIntTaskEvent;             // arity 2
    EventBinding<rg_VarnixXianChengChiLei&, int64_t, int64_t, int64_t> ThreeIntTaskEvent;  // arity 3

    rg_VarnixXianChengChiLei() = default;
    // A copy takes the settings and the queued tasks; it has no workers of its own until its owner
    // starts some, and its thread counts describe only its own workers.
    rg_VarnixXianChengChiLei(const rg_VarnixXianChengChiLei& other);
    rg_VarnixXianChengChiLei& operator=(const rg_VarnixXianChengChiLei& other);
    // Stops the workers and joins them.
    ~rg_VarnixXianChengChiLei() override;

    // Under the lock, appends one task; only the columns the arity carries take a value. Any thread.
    void AddTask(int64_t int1, int64_t int2 = 0, int64_t int3 = 0, const Text& text1 = Text(),
                 const Text& text2 = Text(), const Text& text3 = Text());
    // Sets the wanted count and starts workers until that many run. Lowering it lets the surplus
    // end after their current task. A worker that cannot be started is not counted: the result is
    // the number of workers running or still to end, which the caller compares with what it wanted.
    int32_t SetThreadCount(int32_t count);
    // Lowers the wanted count to 0 and waits until every worker has ended (a busy one after its
    // handler returns). Tasks still queued stay queued. Not for a handler of this pool.
    void StopAndJoin();

    // Read under the lock.
    int32_t WantedThreadCount() const;
    int32_t StartedThreadCount() const;
    int32_t RunningCount() const;  // tasks taken whose handler has not returned
    int32_t QueuedTaskCount() const;

    // Stream form: wanted and started counts, the six task columns, the running count, the four
    // settings, and a 4-byte placeholder for the lock. Reading takes the tasks and the settings; the
    // thread counts of the reader stay its own.
    bool WriteTo(BinaryStream& s) const override;
    bool ReadFrom(BinaryStream& s) override;

    ZT_OBJECT(rg_Varnix_MingLingJi, rg_VarnixXianChengChiLei, SeedPerThread, LastInFirstOut, TaskArity, NoIdleSleep)

  private:
    struct Queue {
        LongArray ints1, ints2, ints3;
        TextArray texts1, texts2, texts3;
    };
    void CopyFrom(const rg_VarnixXianChengChiLei& other);
    void WorkerLoop();
    void JoinEndedWorkers();

    mutable std::mutex lock_;
    std::condition_variable wake_;
    Queue queue_;
    int32_t wanted_ = 0;
    int32_t started_ = 0;
    int32_t running_ = 0;
    std::vector<std::thread> workers_;
    std::vector<std::thread::id> ended_;  // workers that left their loop and wait to be joined
};

// Tests: the next `count` worker starts fail as if the system refused a thread.
void FailThreadStartsForTests(int32_t count);
