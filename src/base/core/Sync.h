// Mutex: a lock shared by its copies (copies refer to the same lock).
#pragma once

#include <memory>
#include <mutex>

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
