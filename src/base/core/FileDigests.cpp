// Digests of files read whole, always of the bytes read for them.
#include "base/core/FileDigests.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>

#include "base/core/Files.h"
#include "base/core/Sha1.h"

namespace {
// A file changed this shortly before a read began may change again with the same times.
std::atomic<int64_t> g_unsettledNanoseconds{int64_t(3'000'000'000)};
}  // namespace

bool SameFileStatus(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_mode == b.st_mode && a.st_size == b.st_size &&
           SameTime(a.st_mtim, b.st_mtim) && SameTime(a.st_ctim, b.st_ctim);
}

// The wall clock, because StatusOfRead compares this with the file's st_ctim.
timespec ReadBeginsNow() {
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

FileReadStatus StatusOfRead(const timespec& began, const struct stat& before, const struct stat& after,
                            uint64_t bytesRead) {
    FileReadStatus read;
    read.status = before;
    // The byte count catches a read that ended short of the size at opening. The status change
    // time must lie strictly more than the unsettled time before the start: with 3 s, a file
    // changed at 10.0 is unsteady for a read begun at 13.0 and steady at 13.1.
    read.steady = S_ISREG(before.st_mode) && SameFileStatus(before, after) && uint64_t(before.st_size) == bytesRead &&
                  Nanoseconds(before.st_ctim) + g_unsettledNanoseconds.load() < Nanoseconds(began);
    return read;
}

bool Sha1OfFileAt(int dir, const char* name, std::string& sha1, uint64_t& size, struct stat& status) {
    // O_NONBLOCK keeps the open of a named pipe from waiting for a writer; fstat on the descriptor
    // then refuses it.
    const int fd = ::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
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
    ::close(fd);
    if (!ok) return false;
    // Set only on success, whereas size and status may already have changed when false is
    // returned.
    sha1 = hash.Hex();
    return true;
}

std::shared_future<FileDigest> DigestAhead(const std::string& path, off_t from) {
    struct stat st {};
    // The thread opens the path anew, so it may read another file than the one checked here;
    // digest.status tells which.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < from) return {};
    try {
        // The path is captured by copy, as the thread can outlast this call. Destroying the last
        // copy of the future waits for the read to end.
        return std::async(std::launch::async, [path] {
                   FileDigest digest;
                   digest.read = Sha1OfFileAt(AT_FDCWD, path.c_str(), digest.sha1, digest.size, digest.status);
                   return digest;
               }).share();
    } catch (const std::system_error&) {
        return {};
    }
}

ScopedUnsettledTimeForTests::ScopedUnsettledTimeForTests(std::chrono::milliseconds time)
    : before_(g_unsettledNanoseconds.exchange(int64_t(std::chrono::nanoseconds(time).count()))) {}

ScopedUnsettledTimeForTests::~ScopedUnsettledTimeForTests() {
    g_unsettledNanoseconds.store(before_);
}
