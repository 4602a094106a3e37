// Mutex: a lock shared by its copies (copies refer to the same lock); UsableCores: how many threads
// can run at once.
#pragma once

#include <sched.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <thread>

class Mutex {
  public:
    Mutex() : m_(std::make_shared<std::recursive_mutex>()) {}
    void Lock() { m_->lock(); }
    void Unlock() { m_->unlock(); }
    bool TryLock() { return m_->try_lock(); }
    // BasicLockable, so std::lock_guard<Mutex> works.
    void lock() { m_->lock(); }
    void unlock() { m_->unlock(); }
    bool SameLock(const Mutex& o) const { return m_ == o.m_; }

  private:
    std::shared_ptr<std::recursive_mutex> m_;
};

// The cores this process may run on: fewer than the machine has when it was bound to some of them
// (taskset, a container's CPU set), and more threads than those only wait for each other. At least 1.
inline unsigned UsableCores() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return unsigned(CPU_COUNT(&allowed));
    return std::max(1u, std::thread::hardware_concurrency());
}
