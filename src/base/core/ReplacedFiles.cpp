// Replaced files given back to the file system on threads of their own (see ReplacedFiles.h).
#include "base/core/ReplacedFiles.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <system_error>

namespace {
std::atomic<int> g_refusedWorkerStarts{0};

size_t MostReplacedFilesWaiting() {
    struct rlimit limit {};
    const size_t open = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? size_t(limit.rlim_cur) : 1024;
    return std::clamp<size_t>(open / 2, 256, 16384);
}
}  // namespace

ReplacedFiles::ReplacedFiles() : mostWaiting_(MostReplacedFilesWaiting()) {}

void ReplacedFiles::Release(int fd) {
    std::lock_guard<std::mutex> hand(handing_);
    handed_.push_back(fd);
    if (handed_.size() >= kHandedAtOnce) HandOverHeld();
}

void ReplacedFiles::HandOver() {
    std::lock_guard<std::mutex> hand(handing_);
    HandOverHeld();
}

void ReplacedFiles::HandOverHeld() {
    if (handed_.empty()) return;
    std::unique_lock<std::mutex> hold(lock_);
    room_.wait(hold, [&] { return waiting_.size() < mostWaiting_; });
    waiting_.insert(waiting_.end(), handed_.begin(), handed_.end());
    handed_.clear();
    // Sleeping workers are woken, or more started, once for many files: a wake-up for every file
    // takes the batch thread's time from its own work.
    if (idle_ > 0) work_.notify_all();
    try {
        while (workers_.size() < kWorkers && workers_.size() < waiting_.size()) {
            if (g_refusedWorkerStarts.load() > 0 && g_refusedWorkerStarts.fetch_sub(1) > 0)
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            workers_.emplace_back([this] { Work(); });
        }
    } catch (const std::system_error&) {
        // The system refuses threads (a process limit, a loaded machine): the workers there are do
        // the rest, and without any, this thread closes the files itself.
    }
    if (!workers_.empty()) return;
    std::vector<int> closing;
    closing.swap(waiting_);
    hold.unlock();
    for (const int fd : closing) ::close(fd);
}

void ReplacedFiles::FailThreadStartsForTests(int count) {
    g_refusedWorkerStarts.store(count);
}

void ReplacedFiles::Work() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        if (waiting_.empty()) {
            if (ending_) return;
            ++idle_;
            work_.wait(hold, [&] { return ending_ || !waiting_.empty(); });
            --idle_;
            continue;
        }
        const int fd = waiting_.back();
        waiting_.pop_back();
        if (waiting_.size() + 1 == mostWaiting_) room_.notify_all();
        hold.unlock();
        ::close(fd);
        hold.lock();
    }
}

void ReplacedFiles::Wait() {
    std::vector<std::thread> workers;
    HandOver();
    {
        std::lock_guard<std::mutex> hold(lock_);
        ending_ = true;
        workers.swap(workers_);
    }
    work_.notify_all();
    for (std::thread& worker : workers) worker.join();
    std::lock_guard<std::mutex> hold(lock_);
    for (const int fd : waiting_) ::close(fd);  // only when no worker could be started
    waiting_.clear();
    ending_ = false;
}
