#include "base/core/Events.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "base/core/PlatformHooks.h"
#include "support/EventWait.h"

namespace {

// A receiver that records, outside itself, that its destruction has finished.
struct Receiver {
    explicit Receiver(std::atomic<bool>* destroyedFlag) : destroyed(destroyedFlag) {}
    ~Receiver() {
        events.Detach();
        destroyed->store(true);
    }
    std::atomic<bool>* destroyed;
    EventTargetRef events;
};

TEST(Events, BindFireRebindUnbind) {
    EventBinding<int> clicked;
    EXPECT_EQ(clicked.Fire(1), 0);  // unbound
    EXPECT_FALSE(clicked.IsBound());

    EventTargetRef first;
    EventTargetRef second;
    clicked.Bind(first, [](int x) { return x + 1; });
    EXPECT_TRUE(clicked.IsBound());
    EXPECT_EQ(clicked.Fire(41), 42);
    EXPECT_EQ(first.State().use_count(), 2);

    // Rebinding replaces the handler and releases the previous receiver.
    clicked.Bind(second, [](int x) { return x * 2; });
    EXPECT_EQ(clicked.Fire(21), 42);
    EXPECT_EQ(first.State().use_count(), 1);
    EXPECT_EQ(second.State().use_count(), 2);

    // An empty handler unbinds, as does Unbind.
    clicked.Bind(second, nullptr);
    EXPECT_EQ(clicked.Fire(1), 0);
    EXPECT_EQ(second.State().use_count(), 1);
    clicked.Bind(second, [](int) { return 7; });
    clicked.Unbind();
    EXPECT_EQ(clicked.Fire(1), 0);
}

TEST(Events, EventsForADestroyedReceiverAreDropped) {
    std::atomic<bool> destroyed{false};
    auto receiver = std::make_unique<Receiver>(&destroyed);
    int calls = 0;
    EventBinding<> changed;
    changed.Bind(receiver->events, [&] { return ++calls; });
    EXPECT_EQ(changed.Fire(), 1);
    receiver.reset();
    EXPECT_FALSE(changed.IsBound());
    EXPECT_EQ(changed.Fire(), 0);
    EXPECT_EQ(calls, 1);
}

TEST(Events, BindingsAreNotPartOfCopies) {
    EventTargetRef target;
    EventBinding<> original;
    original.Bind(target, [] { return 5; });

    EventBinding<> copy(original);
    EXPECT_EQ(copy.Fire(), 0);

    // Assigning (as a reset from a default instance does) keeps the target's own binding.
    EventBinding<> reset;
    original = reset;
    EXPECT_EQ(original.Fire(), 5);

    // Moving takes the binding along, by assignment as by construction, and releases the receiver
    // that the target held before.
    EventTargetRef other;
    EventBinding<> moved;
    moved.Bind(other, [] { return 6; });
    moved = std::move(original);
    EXPECT_EQ(moved.Fire(), 5);
    EXPECT_EQ(original.Fire(), 0);
    EXPECT_EQ(other.State().use_count(), 1);
    EventBinding<> constructed(std::move(moved));
    EXPECT_EQ(constructed.Fire(), 5);
    EXPECT_EQ(moved.Fire(), 0);
    original = std::move(constructed);
    EXPECT_EQ(original.Fire(), 5);

    // A copied receiver has its own reference: the original's bindings do not reach it, and the
    // original stays alive when the copy goes away.
    {
        EventTargetRef copiedTarget(target);
        EXPECT_NE(copiedTarget.State(), target.State());
    }
    EXPECT_EQ(original.Fire(), 5);
}

TEST(Events, DetachWaitsForCallsInProgressOnOtherThreads) {
    EventTargetRef target;
    EventBinding<> slow;
    std::atomic<bool> entered{false};
    std::atomic<bool> release{false};
    slow.Bind(target, [&] {
        entered = true;
        while (!release) std::this_thread::yield();
        return 1;
    });
    std::thread caller([&] { slow.Fire(); });
    while (!entered) std::this_thread::yield();

    std::atomic<bool> detached{false};
    std::thread detacher([&] {
        target.Detach();
        detached = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(detached);     // still inside the handler
    EXPECT_EQ(slow.Fire(), 0);  // but new calls are already refused
    release = true;
    caller.join();
    detacher.join();
    EXPECT_TRUE(detached);
}

TEST(Events, HandlerMayDestroyItsReceiverOrItsSource) {
    // The receiver: destroying it from inside its own handler must not wait for that very call.
    std::atomic<bool> destroyed{false};
    auto receiver = std::make_unique<Receiver>(&destroyed);
    EventBinding<> closed;
    closed.Bind(receiver->events, [&] {
        receiver.reset();
        return 3;
    });
    EXPECT_EQ(closed.Fire(), 3);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(closed.Fire(), 0);

    // The source: firing must not touch the binding after the handler returns.
    EventTargetRef target;
    auto source = std::make_unique<EventBinding<int>>();
    source->Bind(target, [&](int x) {
        source.reset();
        return x;
    });
    EXPECT_EQ(source->Fire(9), 9);
    EXPECT_EQ(source, nullptr);
}

// Several threads fire while the receiver is replaced and destroyed again and again: no handler may
// run for a receiver whose destruction has returned, and nothing may crash.
TEST(Events, DeliveryAcrossThreadsWhileReceiversAreDestroyed) {
    constexpr int kIterations = 3000;
    constexpr int kFiringThreads = 2;

    EventBinding<int> source;
    std::atomic<bool> stop{false};
    std::atomic<int> violations{0};
    std::atomic<long> calls{0};
    // Flags outlive the receivers, so a late call can still be detected safely.
    std::vector<std::atomic<bool>> destroyed(kIterations);

    std::vector<std::thread> firing;
    for (int t = 0; t < kFiringThreads; ++t) {
        firing.emplace_back([&] {
            while (!stop) {
                source.Fire(1);
                std::this_thread::yield();  // leave the destroying thread its share on small machines
            }
        });
    }

    for (int i = 0; i < kIterations; ++i) {
        auto receiver = std::make_unique<Receiver>(&destroyed[i]);
        std::atomic<bool>* flag = &destroyed[i];
        const long before = calls.load();
        source.Bind(receiver->events, [flag, &violations, &calls, i](int x) {
            if (flag->load()) ++violations;
            if (i % 8 == 0) std::this_thread::yield();  // widen the window now and then
            if (flag->load()) ++violations;
            calls += x;
            return x;
        });
        // Let at least one call reach this receiver (bounded), then destroy it mid-stream.
        for (int spin = 0; spin < 10000 && calls.load() == before; ++spin) std::this_thread::yield();
        receiver.reset();
    }
    stop = true;
    for (auto& t : firing) t.join();

    EXPECT_EQ(violations.load(), 0);
    EXPECT_GT(calls.load(), 0);
    EXPECT_FALSE(source.IsBound());
}

// The UI thread's message queue as a test sees it: notices posted from any thread run when the
// test's thread pumps.
class NoticeQueue {
  public:
    void Post(std::function<void()> fn) {
        std::lock_guard<std::mutex> lock(lock_);
        notices_.push_back(std::move(fn));
    }
    void Pump() {
        std::deque<std::function<void()>> due;
        {
            std::lock_guard<std::mutex> lock(lock_);
            due.swap(notices_);
        }
        for (auto& fn : due) fn();
    }

  private:
    std::mutex lock_;
    std::deque<std::function<void()>> notices_;
};

// A window closed while a worker reports progress to it: the worker's handler posts each step to the
// UI thread and waits until it has been shown, and the UI thread destroys the window meanwhile. The
// destruction waits for the handler in progress, so it must keep pumping, or each waits for the other.
TEST(Events, ClosingAWindowWhileAWorkerWaitsOnTheUiThreadFinishes) {
    NoticeQueue ui;
    ScopedPlatformHooks hooks([&](PlatformHooks& h) { h.pumpMessages = [&] { ui.Pump(); }; });

    EventBinding<int> progress;
    std::atomic<bool> destroyed{false};
    auto window = std::make_unique<Receiver>(&destroyed);
    std::atomic<int> shown{-1};    // the last step the UI thread showed
    std::atomic<int> waiting{-1};  // the step whose handler waits for the UI thread now
    std::atomic<bool> timedOut{false};
    std::atomic<int> handled{0};
    progress.Bind(window->events, [&](int step) {
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> shownOnUi = done->get_future();
        ui.Post([&shown, step, done] {
            shown = step;
            done->set_value();
        });
        waiting = step;
        // Bounded, so that a UI thread which stopped pumping fails the test instead of hanging it.
        if (shownOnUi.wait_for(kEventWait) != std::future_status::ready) timedOut = true;
        ++handled;
        return 1;
    });

    std::atomic<bool> stop{false};
    std::thread worker([&] {
        for (int step = 0; !stop; ++step) progress.Fire(step);
    });
    // Show a few steps, then close while the worker's handler waits for the next one to be shown.
    const auto until = std::chrono::steady_clock::now() + kEventWait;
    while (shown < 3 && std::chrono::steady_clock::now() < until) ui.Pump();
    while (waiting <= shown && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    ASSERT_GT(waiting.load(), shown.load());
    window.reset();
    EXPECT_TRUE(destroyed);
    const int afterClose = handled;
    stop = true;
    worker.join();

    EXPECT_FALSE(timedOut);
    EXPECT_EQ(handled.load(), afterClose);  // nothing reached the closed window
    EXPECT_GE(shown.load(), 4);
    ui.Pump();
}

}  // namespace
