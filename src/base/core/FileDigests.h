// Digests of files read whole, for the checks before the program writes over them. Promise: a digest
// given is that of the bytes read for it, never one taken earlier and kept for the file's status
// (size, times, inode): a write through a shared memory mapping changes none of them (on tmpfs never,
// on ext4 not while its page is dirty), so a status never stands for the bytes.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <future>
#include <string>

// The same file (device and inode), of the same type and size, with the same times of its last
// change to its content and to its status.
bool SameFileStatus(const struct stat& a, const struct stat& b);

// The file's status (`before`, from the open file) as a read whole that began at `began` left it
// (`after`). Steady when nothing changed it during the read and it had last changed well before the
// read began: file systems keep a file's times to the clock's tick (FAT to two seconds), so a file
// written again within that tick can keep every time and size it had. (A save's record takes a
// steady read of a file made during the save for what the file holds at its commit; no check before
// an overwrite does.)
struct FileReadStatus {
    bool steady = false;
    struct stat status {};
};
FileReadStatus StatusOfRead(const timespec& began, const struct stat& before, const struct stat& after,
                            uint64_t bytesRead);
// The time a read began, as StatusOfRead takes it.
timespec ReadBeginsNow();

// The SHA-1 (40 hex digits) of the regular file `name` in the open folder (dir; AT_FDCWD for the
// current one), never through a link, read now in pieces (a file of any size is never held whole).
// status: the file's status as opened; size: how many bytes the digest is of. False when it is no
// regular file or cannot be read whole.
bool Sha1OfFileAt(int dir, const char* name, std::string& sha1, uint64_t& size, struct stat& status);

// What a file held when it was read whole: its digest and size, and its status as opened (which file
// it was).
struct FileDigest {
    bool read = false;  // false: no regular file there, or it could not be read whole
    std::string sha1;
    uint64_t size = 0;
    struct stat status {};
};
// Starts reading the regular file at the native path on a thread of its own and gives what it read,
// for a save that writes the file replacing it meanwhile: the check at its end then waits for the
// rest of that read only, not for a read of the whole file after the write. Invalid (no thread was
// started) where the path holds no regular file of at least `from` bytes or the system refuses a
// thread; the caller reads the file itself then.
std::shared_future<FileDigest> DigestAhead(const std::string& path, off_t from);

// Tests: how long before a read a file must have last changed for the read to be steady (3 s), set
// for as long as the object lives.
class ScopedUnsettledTimeForTests {
  public:
    explicit ScopedUnsettledTimeForTests(std::chrono::milliseconds time);
    ~ScopedUnsettledTimeForTests();
    ScopedUnsettledTimeForTests(const ScopedUnsettledTimeForTests&) = delete;
    ScopedUnsettledTimeForTests& operator=(const ScopedUnsettledTimeForTests&) = delete;

  private:
    int64_t before_;
};
