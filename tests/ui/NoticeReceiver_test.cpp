#include "base/ui/NoticeReceiver.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "base/core/Events.h"
#include "base/core/MessagePump.h"
#include "support/EventWait.h"

namespace {

using namespace std::chrono_literals;

// Pumps the UI thread's messages until done is set (bounded, so a fault fails instead of hanging).
void PumpUntil(const std::atomic<bool>& done) {
    const auto until = std::chrono::steady_clock::now() + kEventWait;
    while (!done && std::chrono::steady_clock::now() < until) WaitWithMessagePump(1);
    ASSERT_TRUE(done.load());
}

// Waits for a worker's future with a bound; false when it timed out.
template <typename T>
bool Arrives(std::future<T>& f, std::chrono::seconds bound = kEventWait) {
    return f.wait_for(bound) == std::future_status::ready;
}

TEST(NoticeReceiver, ResultPostedFromAWorkerIsComputedOnTheOwnerThread) {
    NoticeReceiver receiver;
    QThread* uiThread = QThread::currentThread();
    std::optional<QThread*> ranOn;
    std::optional<int> result;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        auto answer = receiver.PostForResult([&] {
            ranOn = QThread::currentThread();
            return 6 * 7;
        });
        if (Arrives(answer)) result = answer.get();
        done = true;
    });
    PumpUntil(done);
    worker.join();
    EXPECT_EQ(result, std::optional<int>(42));
    EXPECT_EQ(ranOn, uiThread);
}

TEST(NoticeReceiver, NoticesArriveInOrderAndBeforeALaterResult) {
    NoticeReceiver receiver;
    std::vector<int> seen;  // touched on the UI thread only
    std::optional<size_t> seenAtResult;
    std::atomic<bool> done{false};
    constexpr int kNotices = 500;
    std::thread worker([&] {
        for (int i = 0; i < kNotices; ++i) receiver.Post([&seen, i] { seen.push_back(i); });
        // A result asked for by the same thread comes after the notices it sent before.
        auto count = receiver.PostForResult([&] { return seen.size(); });
        if (Arrives(count)) seenAtResult = count.get();
        done = true;
    });
    PumpUntil(done);
    worker.join();
    ASSERT_EQ(seen.size(), size_t(kNotices));
    for (int i = 0; i < kNotices; ++i) ASSERT_EQ(seen[i], i);
    EXPECT_EQ(seenAtResult, std::optional<size_t>(kNotices));

    // Posted on the owner thread, notices and results wait for the pump too.
    bool ran = false;
    receiver.Post([&] { ran = true; });
    auto five = receiver.PostForResult([] { return 5; });
    EXPECT_FALSE(ran);
    EXPECT_EQ(five.wait_for(0s), std::future_status::timeout);
    ProcessPendingMessages();
    EXPECT_TRUE(ran);
    EXPECT_EQ(five.get(), 5);
}

TEST(NoticeReceiver, ExceptionReachesTheWorker) {
    NoticeReceiver receiver;
    std::atomic<bool> done{false};
    std::string message;
    std::thread worker([&] {
        auto answer = receiver.PostForResult([] { throw std::runtime_error("on the UI thread"); });
        try {
            if (Arrives(answer)) answer.get();
        } catch (const std::runtime_error& e) {
            message = e.what();
        }
        done = true;
    });
    PumpUntil(done);
    worker.join();
    EXPECT_EQ(message, "on the UI thread");
}

TEST(NoticeReceiver, DestroyedReceiverAbandonsTheResultsItOwes) {
    auto receiver = std::make_unique<NoticeReceiver>();
    std::atomic<bool> posted{false};
    std::atomic<bool> body{false};
    std::optional<std::future_errc> error;
    std::thread worker([&] {
        auto answer = receiver->PostForResult([&] { body = true; });
        // The worker does not touch the receiver after this: the UI thread destroys it only then.
        posted = true;
        if (!Arrives(answer)) return;
        try {
            answer.get();
        } catch (const std::future_error& e) {
            error = std::future_errc(e.code().value());
        }
    });
    const auto until = std::chrono::steady_clock::now() + kEventWait;
    while (!posted && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    ASSERT_TRUE(posted.load());
    // No pumping: the notice is still queued when the receiver goes away.
    receiver.reset();
    worker.join();
    EXPECT_EQ(error, std::optional<std::future_errc>(std::future_errc::broken_promise));
    EXPECT_FALSE(body.load());
    ProcessPendingMessages();
    EXPECT_FALSE(body.load());
}

// A window that shows a worker's progress: its handler runs on the worker and waits until the UI
// thread has shown each step. It detaches first when it goes away, then its receiver goes.
class ProgressWindow {
  public:
    ProgressWindow(EventBinding<int>& progress, std::atomic<bool>* timedOut) {
        progress.Bind(events_, [this, timedOut](int step) {
            auto shownOnUi = notices_.PostForResult([this, step] { shown_ = step; });
            if (!Arrives(shownOnUi)) *timedOut = true;
            return 1;
        });
    }
    ~ProgressWindow() { events_.Detach(); }
    int Shown() const { return shown_; }

  private:
    int shown_ = -1;  // the UI thread's
    NoticeReceiver notices_;
    EventTargetRef events_;
};

TEST(NoticeReceiver, ClosingAWindowDuringProgressFinishes) {
    for (int round = 0; round < 5; ++round) {
        EventBinding<int> progress;
        std::atomic<bool> timedOut{false};
        auto window = std::make_unique<ProgressWindow>(progress, &timedOut);
        std::atomic<bool> stop{false};
        std::thread worker([&] {
            for (int step = 0; !stop; ++step) progress.Fire(step);
        });
        // A few steps are shown, then the window closes while the worker waits on it.
        const auto until = std::chrono::steady_clock::now() + kEventWait;
        while (window->Shown() < 2 + round && std::chrono::steady_clock::now() < until)
            WaitWithMessagePump(1);
        EXPECT_GE(window->Shown(), 2 + round);
        window.reset();
        stop = true;
        worker.join();
        EXPECT_FALSE(timedOut) << round;
        EXPECT_FALSE(progress.IsBound());
    }
}

}  // namespace
