/*
 * Keeps queued tasks as parallel columns, one per value, and lets worker threads take them out and
 * raise an event for each. The mutex guards the columns, the counts and the thread list; a worker
 * gives it up while it sleeps and while a handler runs. SetThreadCount starts workers or wakes
 * surplus ones, which leave WorkerLoop by themselves and list their ids in ended_. The next
 * SetThreadCount joins those, while StopAndJoin takes the whole thread list and waits outside the
 * lock.
 */
#include "services/ThreadPool.h"

#include <algorithm>
#include <atomic>
#include <system_error>

#include "services/Clocks.h"

namespace {

std::atomic<int32_t> g_failingStarts{0};

// Uses up one refusal per call and stops at 0: after a count of 2, two starts are refused and the
// third goes ahead. A failed exchange reloads `left`, so two pools starting at once cannot use the
// same refusal.
bool StartRefusedForTests() {
    int32_t left = g_failingStarts.load();
    while (left > 0)
        if (g_failingStarts.compare_exchange_weak(left, left - 1)) return true;
    return false;
}

template <class T>
T TakeAt(std::vector<T>& column, size_t index) {
    // A column shorter than the index gives 0 or an empty text instead of reading past its end.
    if (index >= column.size()) return T();
    T value = std::move(column[index]);
    column.erase(column.begin() + std::ptrdiff_t(index));
    if (column.empty()) column.shrink_to_fit();
    return value;
}

}  // namespace

void FailThreadStartsForTests(int32_t count) {
    g_failingStarts.store(count);
}

rg_VarnixXianChengChiLei::rg_VarnixXianChengChiLei(const rg_VarnixXianChengChiLei& other) : Object(other) {
    CopyFrom(other);
}

rg_VarnixXianChengChiLei& rg_VarnixXianChengChiLei::operator=(const rg_VarnixXianChengChiLei& other) {
    // CopyFrom locks both mutexes, and locking the same one twice is undefined, so self-assignment
    // must stop here.
    if (this != &other) {
        flags = other.flags;
        tag = other.tag;
        CopyFrom(other);
    }
    return *this;
}

void rg_VarnixXianChengChiLei::CopyFrom(const rg_VarnixXianChengChiLei& other) {
    // Taking both locks in one step keeps two pools that are assigned to each other at the same
    // time from deadlocking. Thread counts and event bindings are not copied.
    std::scoped_lock both(lock_, other.lock_);
    SeedPerThread = other.SeedPerThread;
    LastInFirstOut = other.LastInFirstOut;
    TaskArity = other.TaskArity;
    NoIdleSleep = other.NoIdleSleep;
    queue_ = other.queue_;
    if (!queue_.ints1.empty()) wake_.notify_all();
}

rg_VarnixXianChengChiLei::~rg_VarnixXianChengChiLei() {
    StopAndJoin();
}

void rg_VarnixXianChengChiLei::AddTask(int64_t int1, int64_t int2, int64_t int3, const Text& text1,
                                       const Text& text2, const Text& text3) {
    {
        std::lock_guard<std::mutex> lock(lock_);
        queue_.ints1.push_back(int1);
        // A column beyond the arity gets nothing, so the carried columns stay equally long and one
        // index means the same task in each. With arity 2, only ints1 and ints2 grow.
        if (TaskArity > 1) queue_.ints2.push_back(int2);
        if (TaskArity > 2) queue_.ints3.push_back(int3);
        if (TaskArity > 3) queue_.texts1.push_back(text1);
        if (TaskArity > 4) queue_.texts2.push_back(text2);
        if (TaskArity > 5) queue_.texts3.push_back(text3);
    }
    wake_.notify_one();
}

int32_t rg_VarnixXianChengChiLei::SetThreadCount(int32_t count) {
    std::lock_guard<std::mutex> lock(lock_);
    JoinEndedWorkers();
    wanted_ = count;
    wake_.notify_all();  // idle workers test the new count
    // Surplus workers that have not ended yet still count. With 4 started and the wanted count
    // going from 2 to 3, none is started while all 4 remain.
    while (started_ < wanted_) {
        if (StartRefusedForTests()) break;
        try {
            workers_.emplace_back([this] { WorkerLoop(); });
        } catch (const std::system_error&) {
            break;  // the owner sees fewer workers than it wanted and does the work itself
        }
        // The new worker's first step is to take the lock held here, so it cannot test started_
        // before it is counted.
        ++started_;
    }
    return started_;
}

void rg_VarnixXianChengChiLei::StopAndJoin() {
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(lock_);
        wanted_ = 0;
        // The threads are moved out so that the joins below run without the lock, which each
        // worker needs to leave its loop.
        workers.swap(workers_);
        ended_.clear();
        wake_.notify_all();
    }
    for (auto& worker : workers)
        if (worker.get_id() == std::this_thread::get_id())
            worker.detach();  // a handler stopping its own pool: it cannot wait for itself
        else
            worker.join();
}

void rg_VarnixXianChengChiLei::JoinEndedWorkers() {
    // A worker that left its loop only returns from its routine after releasing the lock, so
    // joining it here, under the lock, waits at most for that return.
    for (auto id : ended_) {
        auto it = std::find_if(workers_.begin(), workers_.end(), [&](const std::thread& t) { return t.get_id() == id; });
        if (it != workers_.end()) {
            it->join();
            workers_.erase(it);
        }
    }
    ended_.clear();
}

void rg_VarnixXianChengChiLei::WorkerLoop() {
    std::unique_lock<std::mutex> lock(lock_);
    if (SeedPerThread) SeedRandomFromTime();
    // As the task frame of the original loop: values the arity does not carry keep what they had.
    int64_t int1 = 0, int2 = 0, int3 = 0;
    Text text1, text2, text3;
    // Tested under the lock, so just the surplus leaves: with 4 started and 2 wanted, two workers
    // see 4 and 3 and end, and the others see 2 and stay.
    while (started_ <= wanted_) {
        if (queue_.ints1.empty()) {
            wake_.wait(lock);
            continue;
        }
        // One copy serves the whole task, because TaskArity could change once the lock is released
        // and the event must match the values taken.
        const int32_t arity = TaskArity;
        const size_t index = LastInFirstOut ? queue_.ints1.size() - 1 : 0;
        int1 = TakeAt(queue_.ints1, index);
        if (arity > 1) int2 = TakeAt(queue_.ints2, index);
        if (arity > 2) int3 = TakeAt(queue_.ints3, index);
        if (arity > 3) text1 = TakeAt(queue_.texts1, index);
        if (arity > 4) text2 = TakeAt(queue_.texts2, index);
        if (arity > 5) text3 = TakeAt(queue_.texts3, index);
        ++running_;
        // Handlers run unlocked, so they can add tasks or read the counts, and other workers can
        // take tasks meanwhile.
        lock.unlock();
        if (arity == 2)
            TwoIntTaskEvent.Fire(*this, int1, int2);
        else if (arity == 3)
            ThreeIntTaskEvent.Fire(*this, int1, int2, int3);
        else
            TaskEvent.Fire(*this, int1, int2, int3, text1, text2, text3);
        lock.lock();
        --running_;
    }
    --started_;
    ended_.push_back(std::this_thread::get_id());
}

int32_t rg_VarnixXianChengChiLei::WantedThreadCount() const {
    std::lock_guard<std::mutex> lock(lock_);
    return wanted_;
}
int32_t rg_VarnixXianChengChiLei::StartedThreadCount() const {
    std::lock_guard<std::mutex> lock(lock_);
    return started_;
}
int32_t rg_VarnixXianChengChiLei::RunningCount() const {
    std::lock_guard<std::mutex> lock(lock_);
    return running_;
}
int32_t rg_VarnixXianChengChiLei::QueuedTaskCount() const {
    std::lock_guard<std::mutex> lock(lock_);
    // Each task puts a value in ints1 whatever the arity, so its length is the number of tasks.
    return int32_t(queue_.ints1.size());
}

bool rg_VarnixXianChengChiLei::WriteTo(BinaryStream& s) const {
    std::lock_guard<std::mutex> lock(lock_);
    s.WriteInt32(wanted_);
    s.WriteInt32(started_);
    StreamWrite(s, queue_.ints1);
    StreamWrite(s, queue_.ints2);
    StreamWrite(s, queue_.ints3);
    StreamWrite(s, queue_.texts1);
    StreamWrite(s, queue_.texts2);
    StreamWrite(s, queue_.texts3);
    s.WriteInt32(running_);
    s.WriteInt32(SeedPerThread);
    s.WriteInt32(LastInFirstOut);
    s.WriteInt32(TaskArity);
    s.WriteInt32(NoIdleSleep);
    s.WriteInt32(0);  // the lock
    return s.Ok();
}

bool rg_VarnixXianChengChiLei::ReadFrom(BinaryStream& s) {
    if (!s.Ok()) return false;
    // Read into a local queue first, so a failed or inconsistent stream leaves the pool as it was.
    Queue queue;
    s.ReadInt32();  // the writer's wanted and started counts describe its own threads
    s.ReadInt32();
    StreamRead(s, queue.ints1);
    StreamRead(s, queue.ints2);
    StreamRead(s, queue.ints3);
    StreamRead(s, queue.texts1);
    StreamRead(s, queue.texts2);
    StreamRead(s, queue.texts3);
    s.ReadInt32();  // the writer's running count
    const int32_t seed = s.ReadInt32(), lifo = s.ReadInt32(), arity = s.ReadInt32(), noIdle = s.ReadInt32();
    s.ReadInt32();
    if (!s.Ok()) return false;
    // The columns a worker reads must be as long as the first one, as far as the arity goes.
    const size_t n = queue.ints1.size();
    // With arity 2, three values in ints1 and two in ints2 are refused, while the length of ints3
    // does not matter.
    const bool columnsFit = (arity <= 1 || queue.ints2.size() == n) && (arity <= 2 || queue.ints3.size() == n) &&
                            (arity <= 3 || queue.texts1.size() == n) && (arity <= 4 || queue.texts2.size() == n) &&
                            (arity <= 5 || queue.texts3.size() == n);
    if (!columnsFit) {
        s.Fail(BinaryStream::kReadError);
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(lock_);
        queue_ = std::move(queue);
        SeedPerThread = seed;
        LastInFirstOut = lifo;
        TaskArity = arity;
        NoIdleSleep = noIdle;
    }
    wake_.notify_all();
    return true;
}
