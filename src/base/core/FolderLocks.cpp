// Folder locks: flock on a lock file that only the folder's writers can open for the save lock,
// open-file-description range locks on the folder itself for the marks of use (one byte per kind)
// (see FolderLocks.h).
#include "base/core/FolderLocks.h"
#include "base/core/FolderInstances.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "base/core/FileInternals.h"

using file_internals::Native;

namespace {
// How long a save waits for another one in the same folder: a save takes milliseconds, so this is
// one that hangs (its process stopped), and the user hears so rather than waits.
constexpr auto kSaveLockPatience = std::chrono::seconds(10);

// Errors of a lock call that mean the file system keeps no such locks.
bool NoLocksHere(int error) {
    return error == ENOLCK || error == EOPNOTSUPP || error == EINVAL || error == EBADF || error == ENOSYS;
}

// Waits for the exclusive flock on fd until the deadline: 0, or the errno (EWOULDBLOCK when the
// deadline came first). The wait is a blocking flock on a thread of its own, which the system wakes
// the moment the holder lets go: polling would hardly ever meet the instant between two saves of a
// busy instance. A wait given up lets go of the lock should it come later.
int WaitForFlock(int fd, std::chrono::steady_clock::time_point deadline) {
    struct Wait {
        std::mutex lock;
        std::condition_variable ended;
        bool done = false;
        bool givenUp = false;
        int error = 0;
    };
    const int copy = ::dup(fd);  // the same open of the folder: its lock is fd's
    if (copy < 0) return errno;
    auto wait = std::make_shared<Wait>();
    try {
        std::thread([wait, copy] {
            int error = 0;
            while (::flock(copy, LOCK_EX) != 0)
                if ((error = errno) != EINTR) break;
            std::lock_guard<std::mutex> hold(wait->lock);
            if (wait->givenUp && error == 0) ::flock(copy, LOCK_UN);
            ::close(copy);
            wait->done = true;
            wait->error = error;
            wait->ended.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: asked again and again instead.
        ::close(copy);
        for (;;) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
            if (errno != EWOULDBLOCK && errno != EINTR) return errno;
            if (std::chrono::steady_clock::now() >= deadline) return EWOULDBLOCK;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    std::unique_lock<std::mutex> hold(wait->lock);
    if (!wait->ended.wait_until(hold, deadline, [&] { return wait->done; })) {
        wait->givenUp = true;
        return EWOULDBLOCK;
    }
    return wait->error;
}

int OpenFolder(const std::string& folder) {
    return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// The save lock is held on this file in the folder, which only those who may write the folder can
// open: a reader of a shared folder cannot hold it against the saves there. Its holder removes it.
constexpr char kLockFileName[] = ".ztlock";

// Read and write for each class of users that may write the folder.
mode_t LockFileMode(const struct stat& folder) {
    mode_t mode = 0;
    if (folder.st_mode & S_IWUSR) mode |= S_IRUSR | S_IWUSR;
    if (folder.st_mode & S_IWGRP) mode |= S_IRGRP | S_IWGRP;
    if (folder.st_mode & S_IWOTH) mode |= S_IROTH | S_IWOTH;
    return mode;
}

// Errors of opening the lock file that mean this user does not write here (or cannot now): such a
// user only reads, and reads without the lock.
bool CannotWriteHere(int error) {
    return error == EACCES || error == EPERM || error == EROFS || error == ENOSPC || error == EDQUOT;
}

// Who holds the lock, as its holder wrote it into the file: "进程 N（程序），用户 U"; empty when unknown.
Text HolderOf(int fd) {
    char text[64] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    long pid = 0, uid = -1;
    if (n <= 0 || std::sscanf(text, "%ld %ld", &pid, &uid) != 2 || pid <= 0) return Text();
    Text holder = u"进程 " + ToText(std::to_string(pid));
    std::string comm;
    if (std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/comm").c_str(), "r")) {
        char name[64] = {};
        if (std::fgets(name, sizeof name, f)) comm = name;
        std::fclose(f);
        while (!comm.empty() && comm.back() == '\n') comm.pop_back();
    }
    if (!comm.empty()) holder += u"（" + ToText(comm) + u"）";
    struct passwd entry {}, *found = nullptr;
    char buffer[1024];
    if (::getpwuid_r(uid_t(uid), &entry, buffer, sizeof buffer, &found) == 0 && found)
        holder += u"，用户 " + ToText(found->pw_name);
    else
        holder += u"，用户 " + ToText(std::to_string(uid));
    return holder;
}

// Takes the lock file of the open folder, waiting for its holder until the deadline: 0 with lockFd
// set, or the errno (EWOULDBLOCK after the deadline, with holder saying who held it). A file its
// holder removed while this one waited is no lock: the wait starts over on the new one.
int TakeLockFile(int dir, const struct stat& folder, std::chrono::steady_clock::time_point deadline, int& lockFd,
                 bool& created, Text& holder) {
    for (;;) {
        created = false;
        int fd = ::openat(dir, kLockFileName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                          LockFileMode(folder));
        if (fd >= 0) {
            created = true;
            (void)::fchmod(fd, LockFileMode(folder));  // as meant, whatever the umask
        } else if (errno == EEXIST) {
            fd = ::openat(dir, kLockFileName, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            // Its holder removed it in between: the next try makes it anew.
            if (fd < 0 && errno == ENOENT) {
                if (std::chrono::steady_clock::now() >= deadline) return EWOULDBLOCK;
                continue;
            }
        }
        if (fd < 0) return errno;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return kNotRegularFile;
        }
        int error = 0;
        while (::flock(fd, LOCK_EX | LOCK_NB) != 0 && (error = errno) == EINTR) error = 0;
        if (error == EWOULDBLOCK) error = WaitForFlock(fd, deadline);
        if (error != 0) {
            if (error == EWOULDBLOCK) holder = HolderOf(fd);
            if (!NoLocksHere(error)) {
                ::close(fd);
                return error;
            }
            lockFd = fd;  // no locks on this file system: the file is only removed again
            return error;
        }
        struct stat now {};
        if (::fstatat(dir, kLockFileName, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_ino == st.st_ino &&
            now.st_dev == st.st_dev) {
            // Of one length, over what a holder before wrote: no truncation, which some file systems
            // answer with a flush to the disk at the close.
            std::string mark = std::to_string(::getpid()) + " " + std::to_string(::geteuid());
            mark.resize(40, ' ');
            mark.back() = '\n';
            (void)!::pwrite(fd, mark.data(), mark.size(), 0);
            lockFd = fd;
            return 0;
        }
        ::close(fd);
        if (std::chrono::steady_clock::now() >= deadline) return EWOULDBLOCK;
    }
}
}  // namespace

// One folder's lock as this process holds it: the flock belongs to an open of the folder, so every
// thread of the process shares it; the thread that holds it may take it again.
struct FolderSaveLock::Held {
    int fd = -1;      // the open folder
    int lockFd = -1;  // the lock file, held; -1 for a user who only reads here
    bool locked = false;
    std::thread::id owner;
    int count = 0;
};

namespace {
std::mutex g_lockTable;
std::condition_variable g_lockReleased;
// By the folder's device and inode, so that two spellings of one folder are one lock.
std::map<std::pair<dev_t, ino_t>, FolderSaveLock::Held*>& LockTable() {
    static std::map<std::pair<dev_t, ino_t>, FolderSaveLock::Held*> table;
    return table;
}
}  // namespace

FolderSaveLock::FolderSaveLock(const Text& folder) {
    const int fd = OpenFolder(Native(folder));
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        result_ = FileResult::Failure(errno);
        if (fd >= 0) ::close(fd);
        return;
    }
    const auto key = std::make_pair(st.st_dev, st.st_ino);
    std::unique_lock<std::mutex> table(g_lockTable);
    auto& locks = LockTable();
    const auto deadline = std::chrono::steady_clock::now() + kSaveLockPatience;
    for (;;) {
        auto it = locks.find(key);
        if (it == locks.end()) break;
        if (it->second->owner == std::this_thread::get_id()) {
            ++it->second->count;
            held_ = it->second;
            ::close(fd);
            return;
        }
        if (g_lockReleased.wait_until(table, deadline) == std::cv_status::timeout) {
            ::close(fd);
            result_ = FileResult::Failure(EBUSY, u"这个文件夹中正有另一个保存在进行，等了很久也没有结束：" + folder);
            return;
        }
    }
    // Another instance: waited for without holding the table.
    table.unlock();
    int lockFd = -1;
    bool created = false;
    Text holder;
    int error = TakeLockFile(fd, st, deadline, lockFd, created, holder);
    table.lock();
    const bool locked = error == 0;
    if (error != 0 && !NoLocksHere(error) && !CannotWriteHere(error)) {
        ::close(fd);
        result_ = FileResult::Failure(
            error, error == EWOULDBLOCK
                       ? (holder.empty() ? Text(u"另一个窗口") : u"另一个窗口（" + holder + u"）") +
                             u"正在读写这个文件夹中的设置或方案，等了很久也没有结束：" + folder
                       : FileErrorMessage(error) + u"：" + folder + u"/" + ToText(kLockFileName));
        return;
    }
    if (!locked && lockFd >= 0 && !created) {
        ::close(lockFd);  // someone else's file on a file system without locks: left as it is
        lockFd = -1;
    }
    // No thread of this process can hold it now: it would hold the flock too, until it is out of the table.
    held_ = new Held{fd, lockFd, locked, std::this_thread::get_id(), 1};
    locks[key] = held_;
}

FolderSaveLock::~FolderSaveLock() {
    if (!held_) return;
    std::lock_guard<std::mutex> table(g_lockTable);
    if (--held_->count > 0) return;
    for (auto it = LockTable().begin(); it != LockTable().end(); ++it) {
        if (it->second != held_) continue;
        LockTable().erase(it);
        break;
    }
    if (held_->lockFd >= 0) {
        // Removed while held: a process that waits on it finds it gone and takes the next one.
        (void)::unlinkat(held_->fd, kLockFileName, 0);
        ::close(held_->lockFd);  // the flock goes with the last descriptor of the open
    }
    ::close(held_->fd);
    delete held_;
    g_lockReleased.notify_all();
}

namespace {
struct flock UseRangeOf(FolderUseKind kind, short type) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = off_t(kind);
    range.l_len = 1;
    return range;
}

// Each user's own byte, at its process id within the kind's span: who uses the folder can be told.
constexpr off_t kProcessSpan = off_t(1) << 23;  // more than any process id (at most 2^22)
off_t ProcessBase(FolderUseKind kind) {
    return kProcessSpan * (2 + off_t(kind));
}
}  // namespace

FolderUse::FolderUse(const Text& folder, FolderUseKind kind) {
    fd_ = OpenFolder(Native(folder));
    if (fd_ < 0) return;
    struct flock range = UseRangeOf(kind, F_RDLCK);
    if (::fcntl(fd_, F_OFD_SETLK, &range) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

FolderUse::~FolderUse() {
    if (fd_ >= 0) ::close(fd_);
}

FolderInstanceMark::FolderInstanceMark(const Text& folder, FolderUseKind kind) {
    fd_ = OpenFolder(Native(folder));
    struct flock mine = UseRangeOf(kind, F_RDLCK);
    mine.l_start = ProcessBase(kind) + off_t(::getpid());
    if (fd_ >= 0 && ::fcntl(fd_, F_OFD_SETLK, &mine) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

FolderInstanceMark::~FolderInstanceMark() {
    if (fd_ >= 0) ::close(fd_);
}

std::vector<long> InstancesUsingFolder(const Text& folder, FolderUseKind kind) {
    std::vector<long> found;
    const int fd = OpenFolder(Native(folder));
    if (fd < 0) return found;
    const off_t base = ProcessBase(kind);
    for (off_t start = base; start < base + kProcessSpan;) {
        struct flock range = UseRangeOf(kind, F_WRLCK);
        range.l_start = start;
        range.l_len = base + kProcessSpan - start;
        if (::fcntl(fd, F_OFD_GETLK, &range) != 0 || range.l_type == F_UNLCK || range.l_start < start) break;
        const long pid = long(range.l_start - base);
        if (pid != long(::getpid())) found.push_back(pid);
        start = range.l_start + 1;
    }
    ::close(fd);
    return found;
}

bool FolderUsedElsewhere(const Text& folder, FolderUseKind kind) {
    const int fd = OpenFolder(Native(folder));
    if (fd < 0) return false;
    // Asked as for a write lock, which any mark of use would stand against.
    struct flock range = UseRangeOf(kind, F_WRLCK);
    const bool used = ::fcntl(fd, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
    ::close(fd);
    return used;
}
