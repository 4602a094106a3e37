// Digests of files read whole, held by the file's status (device, inode, type, size and both times).
#include "base/core/HeldDigests.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <deque>
#include <mutex>

#include "base/core/Files.h"
#include "base/core/Sha1.h"

namespace {
// A file changed this shortly before a read began may change again with the same times.
std::atomic<int64_t> g_unsettledNanoseconds{int64_t(3'000'000'000)};

struct HeldDigest {
    struct stat status {};
    std::string sha1;
};
// A few files are read whole at a time (the side files of the texts shown); the oldest goes first.
constexpr size_t kMostHeld = 64;
std::mutex g_heldLock;
// Returns the container itself, not a copy, so a caller must hold g_heldLock for as long as it
// uses the reference.
std::deque<HeldDigest>& Held() {
    static std::deque<HeldDigest> held;
    return held;
}

void ForgetHeldDigests() {
    std::lock_guard<std::mutex> hold(g_heldLock);
    Held().clear();
}
}  // namespace

// The access time is left out on purpose: reading a file may move it, and that must not make a
// held digest useless.
bool SameFileStatus(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_mode == b.st_mode && a.st_size == b.st_size &&
           SameTime(a.st_mtim, b.st_mtim) && SameTime(a.st_ctim, b.st_ctim);
}

// Wall-clock time, because StatusOfRead compares it with a file's change time. Take it before
// opening the file, so that a change made during the read cannot look old.
timespec ReadBeginsNow() {
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

FileReadStatus StatusOfRead(const timespec& began, const struct stat& before, const struct stat& after,
                            uint64_t bytesRead) {
    FileReadStatus read;
    read.status = before;
    // With the default 3 s, a file last changed at 100 s is not steady for a read begun at 103 s
    // exactly, but is for one begun any later. A change time in the future is never steady.
    read.steady = S_ISREG(before.st_mode) && SameFileStatus(before, after) && uint64_t(before.st_size) == bytesRead &&
                  Nanoseconds(before.st_ctim) + g_unsettledNanoseconds.load() < Nanoseconds(began);
    return read;
}

void HoldDigest(const FileReadStatus& read, std::string_view sha1) {
    if (!read.steady) return;
    std::lock_guard<std::mutex> hold(g_heldLock);
    std::deque<HeldDigest>& held = Held();
    // One entry a file: a later read replaces what an earlier one held.
    for (auto it = held.begin(); it != held.end(); ++it)
        if (it->status.st_dev == read.status.st_dev && it->status.st_ino == read.status.st_ino) {
            held.erase(it);
            break;
        }
    // Runs after the erase above, so replacing an entry in a full queue (64, then 63, then 64)
    // pushes no other file out.
    if (held.size() == kMostHeld) held.pop_front();
    held.push_back({read.status, std::string(sha1)});
}

// Leaves sha1 as it was when it returns false.
bool HeldDigestOf(const struct stat& now, std::string& sha1) {
    std::lock_guard<std::mutex> hold(g_heldLock);
    for (const HeldDigest& h : Held())
        if (SameFileStatus(h.status, now)) {
            sha1 = h.sha1;
            return true;
        }
    return false;
}

bool Sha1OfFileAt(int dir, const char* name, std::string& sha1, uint64_t& size, struct stat& status) {
    const timespec began = ReadBeginsNow();
    // O_NOFOLLOW makes a link at the end of the name fail to open; O_NONBLOCK keeps the open from
    // waiting on a FIFO, which the type check below then refuses.
    const int fd = ::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    if (ok && HeldDigestOf(status, sha1)) {
        ::close(fd);
        size = uint64_t(status.st_size);
        return true;
    }
    Sha1Stream hash;
    size = 0;
    char chunk[1 << 16];
    for (ssize_t n = 0; ok && ((n = ::read(fd, chunk, sizeof chunk)) != 0);) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ok = false;
        } else {
            hash.Update(chunk, size_t(n));
            size += uint64_t(n);
        }
    }
    struct stat after {};
    ok = ok && ::fstat(fd, &after) == 0;
    ::close(fd);
    if (!ok) return false;
    sha1 = hash.Hex();
    // An unsteady read still returns its digest to the caller; it is just not held for later
    // calls.
    HoldDigest(StatusOfRead(began, status, after, size), sha1);
    return true;
}

ScopedUnsettledTimeForTests::ScopedUnsettledTimeForTests(std::chrono::milliseconds time)
    : before_(g_unsettledNanoseconds.exchange(int64_t(std::chrono::nanoseconds(time).count()))) {
    ForgetHeldDigests();
}

// Forgetting again here keeps digests accepted under the test's time from being used under the
// restored one.
ScopedUnsettledTimeForTests::~ScopedUnsettledTimeForTests() {
    g_unsettledNanoseconds.store(before_);
    ForgetHeldDigests();
}
