// NoticeReceiver: a hidden object of the thread that creates it, through which other threads run
// code on that thread.
//
// Call() runs a function on the owner thread and waits for it (from the owner thread itself it runs
// at once, so a thread never waits for itself). The owner thread must keep pumping messages while
// other threads call in, as the waits of this program do. Post() queues a function and returns at
// once; notices from one thread run in the order they were posted.
//
// The receiver must outlive every thread that may still call it. Calls that were queued but had not
// run when the receiver was destroyed return without running.
#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

#include <QObject>

class NoticeReceiver : public QObject {
  public:
    explicit NoticeReceiver(QObject* parent = nullptr);

    // Runs fn on the owner thread and waits. Returns false when it did not run (the receiver went
    // away first). An exception thrown by fn is rethrown in the calling thread.
    bool Call(const std::function<void()>& fn);

    // Like Call, for a function with a result: the result, or nothing when it did not run.
    template <typename F, typename R = std::invoke_result_t<F>>
    std::optional<R> CallFor(F&& fn) {
        std::optional<R> result;
        Call([&] { result.emplace(fn()); });
        return result;
    }

    // Queues fn to run on the owner thread and returns at once (also from the owner thread).
    void Post(std::function<void()> fn);

    bool IsOwnerThread() const;
};
