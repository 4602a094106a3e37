#include "base/ui/NoticeReceiver.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "base/core/MessagePump.h"

namespace {

// Pumps the UI thread's messages until done is set (bounded, so a fault fails instead of hanging).
void PumpUntil(const std::atomic<bool>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done && std::chrono::steady_clock::now() < until) WaitWithMessagePump(1);
    ASSERT_TRUE(done.load());
}

TEST(NoticeReceiver, CallFromWorkerRunsOnOwnerThreadAndReturnsResult) {
    NoticeReceiver receiver;
    QThread* uiThread = QThread::currentThread();
    std::optional<QThread*> ranOn;
    std::optional<int> result;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        result = receiver.CallFor([&] {
            ranOn = QThread::currentThread();
            return 6 * 7;
        });
        done = true;
    });
    PumpUntil(done);
    worker.join();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, 42);
    EXPECT_EQ(ranOn, uiThread);
}

TEST(NoticeReceiver, CallFromOwnerThreadRunsDirectly) {
    NoticeReceiver receiver;
    // No pumping here: a queued call would never run and the caller would wait for itself.
    EXPECT_EQ(receiver.CallFor([] { return 5; }), std::optional<int>(5));
    int calls = 0;
    EXPECT_TRUE(receiver.Call([&] { ++calls; }));
    EXPECT_EQ(calls, 1);
}

TEST(NoticeReceiver, NoticesArriveInOrderAndBeforeALaterCall) {
    NoticeReceiver receiver;
    std::vector<int> seen;  // touched on the UI thread only
    std::optional<size_t> seenAtCall;
    std::atomic<bool> done{false};
    constexpr int kNotices = 500;
    std::thread worker([&] {
        for (int i = 0; i < kNotices; ++i) receiver.Post([&seen, i] { seen.push_back(i); });
        // A synchronous call from the same thread runs after the notices it sent before.
        seenAtCall = receiver.CallFor([&] { return seen.size(); });
        done = true;
    });
    PumpUntil(done);
    worker.join();
    ASSERT_EQ(seen.size(), size_t(kNotices));
    for (int i = 0; i < kNotices; ++i) ASSERT_EQ(seen[i], i);
    EXPECT_EQ(seenAtCall, std::optional<size_t>(kNotices));

    // A notice posted on the owner thread waits for the pump too.
    bool ran = false;
    receiver.Post([&] { ran = true; });
    EXPECT_FALSE(ran);
    ProcessPendingMessages();
    EXPECT_TRUE(ran);
}

TEST(NoticeReceiver, ExceptionReachesTheCaller) {
    NoticeReceiver receiver;
    std::atomic<bool> done{false};
    std::string message;
    std::thread worker([&] {
        try {
            receiver.Call([] { throw std::runtime_error("on the UI thread"); });
        } catch (const std::runtime_error& e) {
            message = e.what();
        }
        done = true;
    });
    PumpUntil(done);
    worker.join();
    EXPECT_EQ(message, "on the UI thread");
}

TEST(NoticeReceiver, DestroyedReceiverReleasesAWaitingCaller) {
    auto receiver = std::make_unique<NoticeReceiver>();
    std::atomic<bool> started{false};
    std::atomic<bool> done{false};
    std::optional<bool> ran;
    bool body = false;
    std::thread worker([&] {
        started = true;
        ran = receiver->Call([&] { body = true; });
        done = true;
    });
    while (!started) std::this_thread::yield();
    // Give the call time to be queued (a few instructions after `started`); the UI thread does not
    // pump meanwhile, so the call cannot run.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    receiver.reset();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(done.load());
    worker.join();
    EXPECT_EQ(ran, std::optional<bool>(false));
    EXPECT_FALSE(body);
}

}  // namespace
