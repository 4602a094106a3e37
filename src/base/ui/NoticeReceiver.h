// NoticeReceiver: a hidden object of the thread that creates it (the UI thread), through which
// workers hand work to that thread.
//
// Workers never make a blocking call into the UI thread: they post notices. Post() queues a function
// and returns at once; notices from one thread run in the order they were posted. PostForResult()
// also hands back a future for the function's result. A worker may wait on that future, since every
// wait of the UI thread keeps pumping messages, but when the receiver goes away before the notice
// ran, the notice is dropped and the future is abandoned: it reports std::future_errc::broken_promise
// instead of leaving the worker waiting for ever. The owner thread itself must not wait on such a
// future without pumping (its notice runs only from the pump).
//
// The receiver must not be destroyed while another thread may still post to it. A window does this by
// posting only from its event handlers and detaching its EventTargetRef (which waits for handlers in
// progress, pumping meanwhile) before the receiver goes away.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <type_traits>
#include <utility>

#include <QObject>

class NoticeReceiver : public QObject {
  public:
    explicit NoticeReceiver(QObject* parent = nullptr);

    // Queues fn to run on the owner thread and returns at once (also from the owner thread).
    void Post(std::function<void()> fn);

    // Like Post; the future gets fn's result or exception, or broken_promise when the receiver went
    // away before fn ran.
    template <typename F, typename R = std::invoke_result_t<F>>
    std::future<R> PostForResult(F fn) {
        auto promise = std::make_shared<std::promise<R>>();
        std::future<R> result = promise->get_future();
        Post([promise, fn = std::move(fn)]() mutable {
            try {
                if constexpr (std::is_void_v<R>) {
                    fn();
                    promise->set_value();
                } else {
                    promise->set_value(fn());
                }
            } catch (...) {
                promise->set_exception(std::current_exception());
            }
        });
        return result;
    }

    bool IsOwnerThread() const;

  protected:
    bool event(QEvent* e) override;
};
