#include "base/core/Events.h"

#include <algorithm>
#include <chrono>

#include "base/core/MessagePump.h"

bool EventTargetState::Enter() {
    std::lock_guard<std::mutex> lock(lock_);
    if (!alive_) return false;
    callers_.push_back(std::this_thread::get_id());
    return true;
}

void EventTargetState::Leave() {
    std::lock_guard<std::mutex> lock(lock_);
    auto it = std::find(callers_.begin(), callers_.end(), std::this_thread::get_id());
    if (it != callers_.end()) callers_.erase(it);
    if (detaching_) idle_.notify_all();
}

void EventTargetState::Detach() {
    std::unique_lock<std::mutex> lock(lock_);
    alive_ = false;
    detaching_ = true;
    const auto self = std::this_thread::get_id();
    // Calls on this thread are the ones that led here (a handler destroying its own receiver):
    // waiting for them would never end.
    auto othersDone = [&] {
        return std::all_of(callers_.begin(), callers_.end(), [&](std::thread::id id) { return id == self; });
    };
    if (othersDone()) return;
    lock.unlock();
    const bool pump = CanPumpMessages();
    lock.lock();
    if (!pump) {
        idle_.wait(lock, othersDone);
        return;
    }
    // On the UI thread a handler running on a worker may be waiting for a notice it posted to this
    // thread (a progress report, a question): keep pumping until it returns, or both would wait.
    while (!othersDone()) {
        lock.unlock();
        ProcessPendingMessages();
        lock.lock();
        idle_.wait_for(lock, std::chrono::milliseconds(1), othersDone);
    }
}

bool EventTargetState::Alive() const {
    std::lock_guard<std::mutex> lock(lock_);
    return alive_;
}
