// Digests of files this process read whole, held with each file's status as it was read: while a
// file's status is still that one, the digest stands for its bytes and the file is not read again.
// A save that replaces the side file of a large text records what the old file held and checks that
// no other program changed it; the file was read at start, and reading its hundreds of megabytes
// twice more would lengthen the close.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

// The same file (device and inode), of the same type and size, with the same times of its last
// change to its content and to its status.
bool SameFileStatus(const struct stat& a, const struct stat& b);

// The file's status (`before`, from the open file) as a read whole that began at `began` left it
// (`after`). Steady when nothing changed it during the read and it had last changed well before the
// read began: file systems keep a file's times to the clock's tick (FAT to two seconds), so a file
// written again within that tick can keep every time and size it had, and only a file that had been
// left alone for a while is told by its status.
struct FileReadStatus {
    bool steady = false;
    struct stat status {};
};
FileReadStatus StatusOfRead(const timespec& began, const struct stat& before, const struct stat& after,
                            uint64_t bytesRead);
// The time a read began, as StatusOfRead takes it.
timespec ReadBeginsNow();

// Holds the digest (40 hex digits) of a steady read's bytes; an unsteady one holds nothing.
void HoldDigest(const FileReadStatus& read, std::string_view sha1);
// The digest held for the file of this status (taken just now), or false when none stands for it.
bool HeldDigestOf(const struct stat& now, std::string& sha1);

// The SHA-1 of the regular file `name` in the open folder (dir; AT_FDCWD for the current one), never
// through a link: held from an earlier read while the file is as it was then, else read in pieces (a
// file of any size is never held whole) and held when the read was steady. status: the file's status
// as opened; size: how many bytes the digest is of. False when it is no regular file or cannot be
// read whole.
bool Sha1OfFileAt(int dir, const char* name, std::string& sha1, uint64_t& size, struct stat& status);

// Tests: how long before a read a file must have last changed for the read to be steady (3 s), set
// for as long as the object lives; held digests are forgotten at both ends.
class ScopedUnsettledTimeForTests {
  public:
    explicit ScopedUnsettledTimeForTests(std::chrono::milliseconds time);
    ~ScopedUnsettledTimeForTests();
    ScopedUnsettledTimeForTests(const ScopedUnsettledTimeForTests&) = delete;
    ScopedUnsettledTimeForTests& operator=(const ScopedUnsettledTimeForTests&) = delete;

  private:
    int64_t before_;
};
