// Folder locks: flock on a lock file that only the folder's writers can open for the save lock,
// open-file-description range locks on the folder itself for the marks of use (one byte per kind)
// (see FolderLocks.h).
#include "base/core/FolderLocks.h"
#include "base/core/FolderInstances.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <dirent.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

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
#include "base/core/NativePath.h"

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

// A new open of the folder open as fd: locks and read positions of its own, no path taken again.
int ReopenFolder(int fd) {
    return ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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

// Whether this user may make and remove files in the open folder: one who may must save under the
// lock; one who may not only reads there.
bool MayWriteFolder(int dir) {
    return ::faccessat(dir, ".", W_OK | X_OK, AT_EACCESS) == 0;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes the lock file's name from the folder when it still names the object open as fd: 0 or
// the errno. A name that holds something else by now is left to it.
int RemoveLockName(int dir, int fd) {
    struct stat held {}, now {};
    if (::fstat(fd, &held) != 0) return errno;
    if (::fstatat(dir, kLockFileName, &now, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? 0 : errno;
    if (!SameFile(held, now)) return 0;
    return ::unlinkat(dir, kLockFileName, 0) == 0 || errno == ENOENT ? 0 : errno;
}

// The process that holds a flock on the file, by the kernel's own list (/proc/locks); 0 when none
// is listed. A device number that the list writes otherwise than stat (some file systems give each
// subvolume its own) still finds the file by its inode when only one listed lock is on that number.
long FlockHolder(const struct stat& file) {
    std::FILE* f = std::fopen("/proc/locks", "re");
    if (!f) return 0;
    long exact = 0, byInode = 0;
    int inodeMatches = 0;
    char line[256];
    while (exact == 0 && std::fgets(line, sizeof line, f)) {
        char kind[16], mode[16], access[16];
        long pid = 0;
        unsigned major = 0, minor = 0;
        unsigned long long inode = 0;
        // A waiter is listed with "->": it holds nothing.
        if (std::strstr(line, "->")) continue;
        if (std::sscanf(line, "%*d: %15s %15s %15s %ld %x:%x:%llu", kind, mode, access, &pid, &major, &minor, &inode) != 7)
            continue;
        if (std::strcmp(kind, "FLOCK") != 0 || pid <= 0 || inode != static_cast<unsigned long long>(file.st_ino)) continue;
        if (major == ::major(file.st_dev) && minor == ::minor(file.st_dev))
            exact = pid;
        else
            byInode = pid, ++inodeMatches;
    }
    std::fclose(f);
    return exact != 0 ? exact : inodeMatches == 1 ? byInode : 0;
}

Text UserName(uid_t uid) {
    struct passwd entry {}, *found = nullptr;
    char buffer[1024];
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found) return ToText(found->pw_name);
    return ToText(std::to_string(uid));
}

// Who holds the lock on the file, as the kernel lists it: "进程 N（程序），用户 U"; empty when unknown.
// Whatever a lock file holds is not asked: anyone who may write it could have written it. The kernel
// writes its list while locks come and go: a line can be passed over when locks before it go while it
// is read, so a holder not found is looked for again, up to `looks` times in all.
Text HolderOf(const struct stat& file, int looks) {
    long pid = FlockHolder(file);
    for (int again = 1; pid <= 0 && again < looks; ++again) {
        ::usleep(20000);
        pid = FlockHolder(file);
    }
    if (pid <= 0) return Text();
    const std::string process = "/proc/" + std::to_string(pid);
    Text holder = u"进程 " + ToText(std::to_string(pid));
    std::string comm;
    if (std::FILE* f = std::fopen((process + "/comm").c_str(), "re")) {
        char name[64] = {};
        if (std::fgets(name, sizeof name, f)) comm = name;
        std::fclose(f);
        while (!comm.empty() && comm.back() == '\n') comm.pop_back();
    }
    if (!comm.empty()) holder += u"（" + ToText(comm) + u"）";
    struct stat owner {};
    if (::stat(process.c_str(), &owner) == 0) holder += u"，用户 " + UserName(owner.st_uid);
    return holder;
}

// Waits until the lock file's name no longer holds `file` (its holder removed it) or the deadline
// comes: true when it changed. For a lock file this user cannot open, whose holder cannot be waited
// for by a lock.
bool WaitForLockNameToChange(int dir, const struct stat& file, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        struct stat now {};
        if (::fstatat(dir, kLockFileName, &now, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(now, file)) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// What TakeLockFile found when it could not take the lock.
struct LockRefusal {
    Text holder;  // who holds it, when known
    Text why;     // the whole reason, when the errno alone does not tell it
};

// Looks for a lock's holder: patiently after a wait, once where the lock was only tried.
int HolderLooks(bool wait) {
    return wait ? 20 : 1;
}

// For UnusableLockFile: what stands there is no lock file the program made, and it is not removed.
constexpr int kNotOurLockFile = -1;

// What stands at the lock file's name that this user can neither lock nor remove (error: why its
// removal failed; 0 for a file this user cannot open, or a folder, which is never removed;
// kNotOurLockFile for what this program did not make): what is there, whose it is, and what to do,
// for the refusal.
Text UnusableLockFile(int dir, const Text& lockPath, const struct stat& seen, int error) {
    Text what;
    if (S_ISLNK(seen.st_mode)) {
        char target[4096];
        const ssize_t n = ::readlinkat(dir, kLockFileName, target, sizeof target - 1);
        what = u"一个符号链接" + (n > 0 ? u"（指向 " + PathFromNative(std::string_view(target, size_t(n))) + u"）" : Text());
    } else if (S_ISDIR(seen.st_mode)) {
        what = u"一个文件夹";
    } else if (S_ISFIFO(seen.st_mode)) {
        what = u"一个命名管道";
    } else if (S_ISSOCK(seen.st_mode)) {
        what = u"一个套接字";
    } else if (!S_ISREG(seen.st_mode)) {
        what = u"一个设备";
    } else if (seen.st_nlink > 1) {
        what = u"另一个文件的硬链接（这个文件共有 " + ToText(std::to_string(seen.st_nlink)) + u" 个名字）";
    } else {
        what = u"一个普通文件";
    }
    const bool mine = seen.st_uid == ::geteuid();
    const Text owner = UserName(seen.st_uid);
    Text text = u"锁文件 " + lockPath + u" 是" + what + u"，属于" + (mine ? u"当前用户 " : u"用户 ") + owner + u"。";
    if (S_ISDIR(seen.st_mode))
        text += u"文件夹不能用来加锁，本程序也不会删除它。";
    else if (error == kNotOurLockFile)
        text += u"本程序只在自己建立的普通文件上加锁，而这个不是本程序建立的，本程序不会删除它，也就无法在这个文件夹加锁。";
    else if (error == 0)
        text += u"当前用户不能打开它，无法在它上面加锁。";
    else
        text += u"本程序只在自己建立的普通文件上加锁，这样的锁文件要先删除，但当前用户删除不了它（" +
                FileErrorMessage(error) + u"）。";
    text += mine ? Text(u"请删除它或给它改名，然后再试。")
                 : u"请让用户 " + owner + u" 或管理员删除它（或给它改名），然后再试。";
    return text;
}

// Takes the lock file of the open folder, waiting for its holder until the deadline: 0 with lockFd
// set, or the errno (EWOULDBLOCK after the deadline, with the refusal saying who held it). A file its
// holder removed while this one waited is no lock: the wait starts over on the new one. The holder's
// note ("pid uid") goes only into a regular file of one name this process may write: a lock file that
// is another file's second name, a link or anything but a regular file loses that name (only the
// name; once it is locked, where it can be) and a new one is made. A writer of the folder locks a lock
// file it may only read as it is (a lock needs no write access).
int TakeLockFile(int dir, const struct stat& folder, bool writer, std::chrono::steady_clock::time_point deadline,
                 bool wait, const Text& lockPath, int& lockFd, bool& created, LockRefusal& refusal) {
    // A name that changed in between is looked at again a few times, also where nothing is waited for.
    int late = 0;
    const auto givenUp = [&] { return std::chrono::steady_clock::now() >= deadline && ++late > 3; };
    for (;;) {
        created = false;
        bool writable = true;
        int fd = ::openat(dir, kLockFileName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                          LockFileMode(folder));
        if (fd >= 0) {
            created = true;
            (void)::fchmod(fd, LockFileMode(folder));  // as meant, whatever the umask
            // The program's mark: a second name it gets elsewhere is still known as the program's own.
            file_internals::MarkTemporaryFile(fd);
        } else if (errno == EEXIST) {
            // Looked at before it is opened: a link, a pipe or a device is never opened as a lock.
            const int named = ::openat(dir, kLockFileName, O_PATH | O_NOFOLLOW | O_CLOEXEC);
            if (named < 0 && errno != ENOENT) return errno;
            struct stat seen {};
            if (named >= 0 && ::fstat(named, &seen) != 0) {
                const int error = errno;
                ::close(named);
                return error;
            }
            if (named >= 0 && S_ISDIR(seen.st_mode)) {
                ::close(named);
                refusal.why = UnusableLockFile(dir, lockPath, seen, 0);
                return kNotRegularFile;
            }
            if (named >= 0 && !S_ISREG(seen.st_mode)) {
                // No holder locks anything but a regular file, and the program makes nothing else
                // there: a link, a pipe or a device is someone's, left as it is and named.
                ::close(named);
                refusal.why = UnusableLockFile(dir, lockPath, seen, kNotOurLockFile);
                return kNotRegularFile;
            }
            if (named >= 0) {
                fd = ::openat(dir, kLockFileName, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
                if (fd < 0 && (errno == EACCES || errno == EPERM) && writer) {
                    fd = ::openat(dir, kLockFileName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
                    writable = false;
                }
                const int error = errno;
                ::close(named);
                if (fd < 0 && (error == EACCES || error == EPERM) && writer) {
                    // Another user's file this user cannot open: its holder removes it when done.
                    if (WaitForLockNameToChange(dir, seen, deadline) && !givenUp()) continue;
                    refusal.holder = HolderOf(seen, HolderLooks(wait));
                    if (!refusal.holder.empty()) return EWOULDBLOCK;
                    refusal.why = UnusableLockFile(dir, lockPath, seen, 0);
                    return error;
                }
                struct stat opened {};
                if (fd >= 0 && (::fstat(fd, &opened) != 0 || !SameFile(opened, seen))) {
                    ::close(fd);  // replaced in between: looked at again
                    continue;
                }
                errno = error;
            }
            // Its holder removed it in between: the next try makes it anew.
            if (fd < 0 && errno == ENOENT) {
                if (givenUp()) return EWOULDBLOCK;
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
        if (error == EWOULDBLOCK && wait) error = WaitForFlock(fd, deadline);
        if (error != 0) {
            if (error == EWOULDBLOCK) refusal.holder = HolderOf(st, HolderLooks(wait));
            if (!NoLocksHere(error)) {
                ::close(fd);
                return error;
            }
            lockFd = fd;  // no locks on this file system: the file is only removed again
            return error;
        }
        struct stat now {};
        if (::fstatat(dir, kLockFileName, &now, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(now, st) || ::fstat(fd, &st) != 0) {
            ::close(fd);
            if (givenUp()) return EWOULDBLOCK;
            continue;
        }
        if (st.st_nlink > 1) {
            // Also another file's name. One the program made (a copy of the folder made with hard
            // links keeps its mark) is held now, so no other holder can be on it: that name goes and
            // the lock is taken on a file of its own. Any other is someone's file, left as it is.
            const bool ours = st.st_uid == ::geteuid() && file_internals::IsMarkedTemporary(fd);
            error = ours ? RemoveLockName(dir, fd) : kNotOurLockFile;
            ::close(fd);
            if (error != 0) {
                refusal.why = UnusableLockFile(dir, lockPath, st, error);
                return error == kNotOurLockFile ? EEXIST : error;
            }
            continue;
        }
        if (writable) {
            // Of one length, over what a holder before wrote: no truncation, which some file systems
            // answer with a flush to the disk at the close.
            std::string mark = std::to_string(::getpid()) + " " + std::to_string(::geteuid());
            mark.resize(40, ' ');
            mark.back() = '\n';
            (void)!::pwrite(fd, mark.data(), mark.size(), 0);
        }
        lockFd = fd;
        return 0;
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
    if (fd < 0) {
        result_ = FileResult::Failure(errno);
        return;
    }
    Take(fd, folder, true);
}

FolderSaveLock::FolderSaveLock(int folderFd, const Text& shown, bool wait) {
    const int fd = ReopenFolder(folderFd);
    if (fd < 0) {
        result_ = FileResult::Failure(errno);
        return;
    }
    Take(fd, shown, wait);
}

// Takes the lock of the folder open as fd, which is the lock's from now on (closed when none is held).
void FolderSaveLock::Take(int fd, const Text& folder, bool wait) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        result_ = FileResult::Failure(errno);
        ::close(fd);
        return;
    }
    const auto key = std::make_pair(st.st_dev, st.st_ino);
    std::unique_lock<std::mutex> table(g_lockTable);
    auto& locks = LockTable();
    const auto deadline = std::chrono::steady_clock::now() + (wait ? kSaveLockPatience : std::chrono::seconds(0));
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
            result_ = FileResult::Failure(EBUSY, Text(wait ? u"这个文件夹中正有另一个保存在进行，等了很久也没有结束："
                                                           : u"这个文件夹中正有另一个保存在进行：") + folder);
            return;
        }
    }
    // Another instance: waited for without holding the table.
    table.unlock();
    int lockFd = -1;
    bool created = false;
    LockRefusal refusal;
    const bool writer = MayWriteFolder(fd);
    const Text lockFile = folder + (!folder.empty() && folder.back() == u'/' ? u"" : u"/") + ToText(kLockFileName);
    int error = TakeLockFile(fd, st, writer, deadline, wait, lockFile, lockFd, created, refusal);
    table.lock();
    const bool locked = error == 0;
    // Only a user who reads here goes on without the lock; a writer who cannot have it does not save.
    if (error != 0 && !NoLocksHere(error) && (writer || !CannotWriteHere(error))) {
        ::close(fd);
        const Text holder = refusal.holder.empty() ? Text(u"另一个窗口") : u"另一个窗口（" + refusal.holder + u"）";
        result_ = FileResult::Failure(
            error, error == EWOULDBLOCK
                       ? (wait ? holder + u"正在读写这个文件夹中的设置或方案，等了很久也没有结束：" + folder +
                                     u"。请等那个窗口保存完或关闭它，然后再试。"
                               : u"这个文件夹的锁文件 " + lockFile + u" 正由" + holder + u"占用。")
                   : !refusal.why.empty() ? refusal.why
                                          : FileErrorMessage(error) + u"：" + lockFile);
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
        // Removed while held: a process that waits on it finds it gone and takes the next one. A name
        // that holds another file by now is not this lock's to remove.
        (void)RemoveLockName(held_->fd, held_->lockFd);
        ::close(held_->lockFd);  // the flock goes with the last descriptor of the open
    }
    ::close(held_->fd);
    delete held_;
    g_lockReleased.notify_all();
}

namespace {
// Each process marks a folder it uses at its own byte, its process id within the kind's span, so that
// who uses the folder can be told. The marks are read locks, which anyone who may open the folder can
// place at any byte: a mark counts only where the process of that id holds it itself, as its own list
// of open files shows (/proc/N/fdinfo, which only the process's own user may read).
constexpr off_t kProcessSpan = off_t(1) << 23;  // more than any process id (at most 2^22)
off_t ProcessBase(FolderUseKind kind) {
    return kProcessSpan * (2 + off_t(kind));
}

struct flock UseRange(short type, off_t start, off_t length) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = start;
    range.l_len = length;
    return range;
}

// Places the mark of process `pid` on a new open of the folder (fd, which the mark then owns): the
// open, or -1 where the file system has no locks.
int MarkUse(int fd, FolderUseKind kind, long pid) {
    if (fd < 0) return -1;
    struct flock range = UseRange(F_RDLCK, ProcessBase(kind) + off_t(pid), 1);
    if (::fcntl(fd, F_OFD_SETLK, &range) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether an open file of process `pid` (this user's) is the folder and holds a lock that starts at
// `start`. A process whose list cannot be read is taken at its mark's word.
bool HoldsLockAt(long pid, const struct stat& folder, off_t start) {
    const std::string process = "/proc/" + std::to_string(pid);
    const int fds = ::open((process + "/fd").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* list = fds >= 0 ? ::fdopendir(fds) : nullptr;
    if (!list) {
        if (fds >= 0) ::close(fds);
        return errno != ENOENT;  // gone: it holds nothing any more
    }
    bool held = false;
    while (!held) {
        const dirent* e = ::readdir(list);
        if (!e) break;
        struct stat st {};
        if (e->d_name[0] == '.' || ::fstatat(fds, e->d_name, &st, 0) != 0 || !SameFile(st, folder)) continue;
        std::FILE* info = std::fopen((process + "/fdinfo/" + e->d_name).c_str(), "re");
        if (!info) continue;
        char line[256];
        while (!held && std::fgets(line, sizeof line, info)) {
            char kind[16];
            long long from = -1;
            // "lock:\t1: OFDLCK ADVISORY  READ -1 fe:00:247066 16777216 16777216"
            if (std::sscanf(line, "lock: %*d: %15s %*s %*s %*d %*x:%*x:%*u %lld", kind, &from) == 2 &&
                std::strcmp(kind, "OFDLCK") == 0 && from == static_cast<long long>(start))
                held = true;
        }
        std::fclose(info);
    }
    ::closedir(list);
    return held;
}

// Whether process `pid` marks the open folder for that kind. looks counts the lock questions asked.
bool MarkedBy(int fd, const struct stat& folder, FolderUseKind kind, long pid, size_t* looks) {
    struct flock range = UseRange(F_WRLCK, ProcessBase(kind) + off_t(pid), 1);
    if (looks) ++*looks;
    if (::fcntl(fd, F_OFD_GETLK, &range) != 0 || range.l_type == F_UNLCK) return false;
    return HoldsLockAt(pid, folder, ProcessBase(kind) + off_t(pid));
}
}  // namespace

FolderUse::FolderUse(const Text& folder, FolderUseKind kind)
    : fd_(MarkUse(OpenFolder(Native(folder)), kind, long(::getpid()))) {}

FolderUse::FolderUse(int folderFd, FolderUseKind kind) : fd_(MarkUse(ReopenFolder(folderFd), kind, long(::getpid()))) {}

FolderUse::~FolderUse() {
    if (fd_ >= 0) ::close(fd_);
}

FolderInstanceMark::FolderInstanceMark(const Text& folder, FolderUseKind kind)
    : fd_(MarkUse(OpenFolder(Native(folder)), kind, long(::getpid()))) {}

FolderInstanceMark::~FolderInstanceMark() {
    if (fd_ >= 0) ::close(fd_);
}

namespace {
// The path of the program a process runs ("exe" of its /proc entry, relative to dir), also after an
// update replaced the file; empty when it cannot be read.
std::string ProgramPathOf(int dir, const char* exe) {
    char target[4096];
    const ssize_t n = ::readlinkat(dir, exe, target, sizeof target - 1);
    if (n <= 0) return std::string();
    std::string path(target, size_t(n));
    constexpr std::string_view kDeleted = " (deleted)";
    if (path.size() > kDeleted.size() && path.ends_with(kDeleted)) path.resize(path.size() - kDeleted.size());
    return path;
}

// Whether a process runs this program: the same file, or the same path (a window started before an
// update replaced the file).
bool RunsThisProgram(int proc, const std::string& pid, const struct stat& self, const std::string& selfPath) {
    const std::string exe = pid + "/exe";
    struct stat st {};
    if (::fstatat(proc, exe.c_str(), &st, 0) == 0 && SameFile(st, self)) return true;
    return !selfPath.empty() && ProgramPathOf(proc, exe.c_str()) == selfPath;
}

// The live processes of this user that run this program, this one left out (from /proc): the only
// ones whose marks can name another window. Others' processes cost one look at their entry each.
std::vector<long> ProcessesOfThisProgram() {
    std::vector<long> found;
    struct stat self {};
    if (::stat("/proc/self/exe", &self) != 0) return found;
    const std::string selfPath = ProgramPathOf(AT_FDCWD, "/proc/self/exe");
    const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0) return found;
    const int listed = ReopenFolder(proc);
    DIR* list = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!list) {
        if (listed >= 0) ::close(listed);
        ::close(proc);
        return found;
    }
    const long own = long(::getpid());
    const uid_t user = ::geteuid();
    while (const dirent* e = ::readdir(list)) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        if (pid <= 0 || *end != '\0' || pid == own || off_t(pid) >= kProcessSpan) continue;
        struct stat entry {};
        if (::fstatat(proc, e->d_name, &entry, 0) != 0 || entry.st_uid != user) continue;
        if (RunsThisProgram(proc, e->d_name, self, selfPath)) found.push_back(pid);
    }
    ::closedir(list);
    ::close(proc);
    return found;
}
}  // namespace

std::vector<long> InstancesUsingFolder(const Text& folder, FolderUseKind kind, size_t* looks) {
    std::vector<long> found;
    if (looks) *looks = 0;
    const int fd = OpenFolder(Native(folder));
    struct stat st {};
    if (fd < 0) return found;
    if (::fstat(fd, &st) == 0) {
        // Each candidate's own byte is asked: a lock anywhere else, however many and in whatever
        // order the kernel keeps them, neither names a window nor hides one.
        for (const long pid : ProcessesOfThisProgram())
            if (MarkedBy(fd, st, kind, pid, looks)) found.push_back(pid);
    }
    ::close(fd);
    return found;
}

bool FolderUsedElsewhere(int folderFd, FolderUseKind kind) {
    const int fd = ReopenFolder(folderFd);
    struct stat st {};
    if (fd < 0) return false;
    bool used = false;
    // Most folders bear no mark at all: one question over the whole span tells so, and only a mark
    // somewhere in it has each of this user's processes of this program asked (this one too, for
    // another open of its own).
    struct flock any = UseRange(F_WRLCK, ProcessBase(kind), kProcessSpan);
    if (::fstat(fd, &st) == 0 && ::fcntl(fd, F_OFD_GETLK, &any) == 0 && any.l_type != F_UNLCK) {
        used = MarkedBy(fd, st, kind, long(::getpid()), nullptr);
        for (const long pid : used ? std::vector<long>() : ProcessesOfThisProgram())
            if ((used = MarkedBy(fd, st, kind, pid, nullptr))) break;
    }
    ::close(fd);
    return used;
}

bool FolderUsedElsewhere(const Text& folder, FolderUseKind kind) {
    const int fd = OpenFolder(Native(folder));
    if (fd < 0) return false;
    const bool used = FolderUsedElsewhere(fd, kind);
    ::close(fd);
    return used;
}
