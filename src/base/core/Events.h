// Event bindings between a source and a receiver.
//
// A receiver owns one EventTargetRef; every binding it makes holds a counted reference to that
// ref's control block. A source owns one EventBinding per event kind. Firing takes the handler and
// the receiver's control block for the one call, so binding, rebinding and firing may happen on any
// thread. Once the receiver's EventTargetRef is detached (explicitly, or by its destructor), events
// still bound to it are dropped, and detaching waits until calls already running on other threads
// have returned. On the UI thread that wait keeps pumping messages (base/core/MessagePump.h): a
// handler on a worker may itself be waiting for a notice it posted to the UI thread.
//
// Pumping runs other handlers of the UI thread while the receiver is being destroyed, so a receiver
// detaches first in its destructor: its own events are dropped from then on, and its members are
// still whole for any notice of its own that runs meanwhile.
//
// A handler may destroy its own receiver from inside: detaching does not wait for calls running on
// the detaching thread itself (that would wait forever), only for those on other threads. Such a
// handler must not touch the receiver after destroying it; the binding code does not touch it
// either. A handler may also destroy the source: Fire() does not use the binding after the call.
//
// Typical receiver:
//
//     class Window {
//     public:
//         ~Window() { events_.Detach(); }  // first: no handler runs while members go away
//         void Connect(Button& b) {
//             b.clicked.Bind(events_, [this](int x) { return OnClick(x); });
//         }
//     private:
//         EventTargetRef events_;
//     };
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The control block that bindings share with their receiver.
class EventTargetState {
  public:
    // Registers a call in progress; false when the receiver is gone.
    bool Enter();
    void Leave();
    // Marks the receiver gone, then waits for calls in progress on other threads (pumping messages
    // meanwhile when called on the UI thread).
    void Detach();
    bool Alive() const;

  private:
    mutable std::mutex lock_;
    std::condition_variable idle_;
    bool alive_ = true;
    bool detaching_ = false;
    // One entry per call in progress (a thread may appear more than once when events nest).
    std::vector<std::thread::id> callers_;
};

// The receiver's side. Copying a receiver gives the copy a reference of its own: bindings made
// for the original never reach the copy, and assigning leaves the target's reference alone.
class EventTargetRef {
  public:
    EventTargetRef() : state_(std::make_shared<EventTargetState>()) {}
    EventTargetRef(const EventTargetRef&) : EventTargetRef() {}
    EventTargetRef& operator=(const EventTargetRef&) { return *this; }
    ~EventTargetRef() { state_->Detach(); }

    // Stops delivery to this receiver and waits for handler calls in progress (see above).
    // Idempotent.
    void Detach() { state_->Detach(); }
    bool Alive() const { return state_->Alive(); }
    const std::shared_ptr<EventTargetState>& State() const { return state_; }

  private:
    std::shared_ptr<EventTargetState> state_;
};

// One event kind of a source: a handler and the receiver it belongs to. A handler returns an int
// that matters only where the event says so; firing an unbound event, or one whose receiver is
// gone, returns 0.
//
// Bindings are not part of an object's copies: a copied source starts unbound, and assigning a
// source (as a reset from a default instance does) keeps the target's own binding.
template <typename... Args>
class EventBinding {
  public:
    using Handler = std::function<int(Args...)>;

    EventBinding() = default;
    EventBinding(const EventBinding&) {}
    EventBinding(EventBinding&& other) noexcept {
        std::lock_guard<std::mutex> lock(other.lock_);
        handler_ = std::move(other.handler_);
        target_ = std::move(other.target_);
    }
    // A copy is unbound and assigning a copy keeps this binding, so copies and resets of an object
    // never take over another object's handlers. A move takes the handler along, as the move
    // constructor does; the object model assigns by copy, so its resets keep their bindings.
    EventBinding& operator=(const EventBinding&) { return *this; }
    EventBinding& operator=(EventBinding&& other) noexcept {
        if (this == &other) return *this;
        std::shared_ptr<const Handler> handler;
        std::shared_ptr<EventTargetState> target;
        {
            std::lock_guard<std::mutex> lock(other.lock_);
            handler.swap(other.handler_);
            target.swap(other.target_);
        }
        Set(std::move(handler), std::move(target));
        return *this;
    }

    // Binds handler for receiver, releasing the previous receiver. An empty handler unbinds.
    void Bind(const EventTargetRef& receiver, Handler handler) {
        if (!handler) return Unbind();
        Set(std::make_shared<const Handler>(std::move(handler)), receiver.State());
    }
    void Unbind() { Set(nullptr, nullptr); }

    // True when a handler is bound and its receiver still exists.
    bool IsBound() const {
        std::lock_guard<std::mutex> lock(lock_);
        return handler_ && target_ && target_->Alive();
    }

    int Fire(Args... args) const {
        std::shared_ptr<const Handler> handler;
        std::shared_ptr<EventTargetState> target;
        {
            std::lock_guard<std::mutex> lock(lock_);
            handler = handler_;
            target = target_;
        }
        if (!handler || !target || !target->Enter()) return 0;
        struct Leave {
            EventTargetState* s;
            ~Leave() { s->Leave(); }
        } leave{target.get()};
        return (*handler)(std::forward<Args>(args)...);
    }

  private:
    void Set(std::shared_ptr<const Handler> handler, std::shared_ptr<EventTargetState> target) {
        {
            std::lock_guard<std::mutex> lock(lock_);
            handler_.swap(handler);
            target_.swap(target);
        }
        // The previous handler and receiver reference are released here, outside the lock.
    }

    mutable std::mutex lock_;
    std::shared_ptr<const Handler> handler_;
    std::shared_ptr<EventTargetState> target_;
};
