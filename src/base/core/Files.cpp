#include "base/core/Files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "base/core/LargeBuffer.h"
#include "base/core/NativePath.h"
#include "base/core/Sha1.h"

namespace fs = std::filesystem;

namespace {
std::mutex g_filesLock;
FileErrorSeam g_errorSeam;
Text g_programFolderOverride;

// A program path as the bytes the system takes (names that are not UTF-8 included).
std::string Native(const Text& p) {
    return PathToNative(p);
}

fs::path ToPath(const Text& p) {
    return fs::path(Native(p));
}

int SeamError(FileAccess access, const Text& path) {
    FileErrorSeam seam;
    {
        std::lock_guard<std::mutex> lock(g_filesLock);
        seam = g_errorSeam;
    }
    return seam ? seam(access, path) : 0;
}

// Returns 0 or the errno of the failed write.
int WriteAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        p += n;
        size -= size_t(n);
    }
    return 0;
}

// The file that a path finally names: symbolic links are followed, a relative link from its own
// folder. A path that is no link (or does not exist) is its own answer. More than 40 links in a
// row is a loop, as the system counts.
int ResolveLinks(std::string& path) {
    for (int i = 0; i < 40; ++i) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return 0;
        std::error_code ec;
        fs::path target = fs::read_symlink(path, ec);
        if (ec) return ec.value();
        if (target.is_relative()) target = fs::path(path).parent_path() / target;
        path = target.string();
    }
    return ELOOP;
}

// Creates a new, empty file with a short random name in the folder. The name must stay short:
// the target's own name may already be as long as the file system allows.
std::string TemporaryName(const std::string& folder) {
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::minstd_rand rng{std::random_device{}()};
    std::string name = folder + "/.zt";
    for (int i = 0; i < 6; ++i) name += kChars[rng() % (sizeof kChars - 1)];
    return name;
}

int CreateTemporaryFile(const std::string& folder, std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = TemporaryName(folder);
        // The mode passes through the umask, so a new target gets the permissions any other new
        // file would; nothing touches the process-wide umask.
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// A file opened with O_TMPFILE can be given a name through its /proc entry without privileges; where
// /proc is missing, files are staged under names.
bool CanLinkOpenFiles() {
    static const bool usable = ::access("/proc/self/fd", X_OK) == 0;
    return usable;
}

// A new file without a name in the folder, open for reading and writing; -1 where the file system
// (or the kernel) cannot make one.
int CreateAnonymousFile(const std::string& folder) {
    if (!CanLinkOpenFiles()) return -1;
    return ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
}

// Gives the open file the name `to`, which must not exist: 0 or the errno (EEXIST when it does).
int LinkOpenFile(int fd, const std::string& to) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

// True when the file's permission bits are the target's already, so that no chmod is needed (most
// replaced files have the mode a new file gets). After a chown, which clears the set-user-id and
// set-group-id bits, they are set again.
bool SameModeBits(bool known, bool chowned, const struct stat& own, const struct stat& target) {
    return known && !chowned && (own.st_mode & 07777) == (target.st_mode & 07777);
}

// The same for an open file: owner, group and permission bits of the target it replaces.
void TakeOverAttributes(int fd, const struct stat& target) {
    struct stat own {};
    const bool known = ::fstat(fd, &own) == 0;
    const bool otherOwner = known && (own.st_uid != target.st_uid || own.st_gid != target.st_gid);
    if (otherOwner && ::fchown(fd, target.st_uid, target.st_gid) != 0) (void)::fchown(fd, uid_t(-1), target.st_gid);
    if (!SameModeBits(known, otherOwner, own, target) && ::fchmod(fd, target.st_mode & 07777) != 0)
        (void)::fchmod(fd, target.st_mode & 0777);
}

// An existing target's owner, group and permission bits go over to its replacement. Setting the
// owner needs privileges (and the group membership of it), so what cannot be kept is left as it is.
void TakeOverAttributes(const std::string& file, const struct stat& target) {
    struct stat own {};
    const bool known = ::lstat(file.c_str(), &own) == 0;
    const bool otherOwner = known && (own.st_uid != target.st_uid || own.st_gid != target.st_gid);
    if (otherOwner && ::lchown(file.c_str(), target.st_uid, target.st_gid) != 0)
        (void)::lchown(file.c_str(), uid_t(-1), target.st_gid);
    if (!SameModeBits(known, otherOwner, own, target) && ::chmod(file.c_str(), target.st_mode & 07777) != 0)
        (void)::chmod(file.c_str(), target.st_mode & 0777);
}

// After a rename the new directory entry is on disk only once the folder is flushed. The data is in
// place already, so a folder that cannot be flushed (some file systems refuse) is no failure.
void FlushFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

std::string FolderOf(const std::string& path) {
    const fs::path p(path);
    return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}

// Renames without replacing: 0, or the errno (EEXIST when `to` exists). File systems without the
// no-replace rename get a hard link and an unlink, which never replace either.
int RenameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    ::unlink(from.c_str());
    return 0;
}

// Copies the file's bytes to a new name, on the disk before it appears under that name.
FileResult CopyNoReplace(const Text& from, const Text& to) {
    ByteBuffer bytes;
    if (FileResult read = ReadWholeFile(from, bytes); !read) return read;
    StagedFile staged;
    if (FileResult written = staged.Stage(to, bytes, true); !written) return written;
    if (FileResult checked = staged.Verify(bytes); !checked) return checked;
    return staged.Commit(to, false);
}
}  // namespace

Text NotRegularFileMessage(unsigned mode) {
    if (S_ISFIFO(mode)) return u"这是一个命名管道，不是普通文件";
    if (S_ISSOCK(mode)) return u"这是一个套接字，不是普通文件";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return u"这是一个设备，不是普通文件";
    return u"不是普通文件";
}

bool FileResult::Missing() const {
    return !ok && (error == ENOENT || error == ENOTDIR);
}

FileResult FileResult::Failure(int error, Text message) {
    FileResult r;
    r.ok = false;
    r.error = error;
    r.message = message.empty() ? FileErrorMessage(error) : std::move(message);
    return r;
}

Text FileErrorMessage(int error) {
    switch (error) {
        case 0:
            return Text();
        case EACCES:
        case EPERM:
            return u"没有权限";
        case ENOSPC:
        case EDQUOT:
            return u"磁盘空间不足";
        case ENOENT:
            return u"文件或文件夹不存在";
        case ENOTDIR:
            return u"路径中有一级不是文件夹";
        case EISDIR:
            return u"这是一个文件夹";
        case EROFS:
            return u"磁盘是只读的";
        case ENAMETOOLONG:
            return u"文件名太长";
        case EIO:
            return u"读写磁盘出错";
        case EMFILE:
        case ENFILE:
            return u"同时打开的文件太多";
        case ELOOP:
            return u"符号链接层数太多";
        case EFBIG:
            return u"文件太大";
        case ENOMEM:
            return u"内存不足";
        case EBUSY:
        case ETXTBSY:
            return u"文件正被使用";
        case EEXIST:
            return u"文件已存在";
        case EXDEV:
            return u"不能跨磁盘移动";
        default:
            return ToText(std::error_code(error, std::generic_category()).message());
    }
}

namespace {

// Opens a regular file for reading. A folder is refused (EISDIR), and so is anything else that is no
// regular file (kNotRegularFile): a named pipe or a device could block a read for good. The open
// itself does not wait either (O_NONBLOCK: a pipe without a writer opens at once).
FileResult OpenForReading(const Text& path, int& fd, struct stat& st) {
    fd = -1;
    if (int e = SeamError(FileAccess::Read, path)) return FileResult::Failure(e);
    fd = ::open(Native(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return FileResult::Failure(errno);
    FileResult opened;
    if (::fstat(fd, &st) != 0)
        opened = FileResult::Failure(errno);
    else if (S_ISDIR(st.st_mode))
        opened = FileResult::Failure(EISDIR);
    else if (!S_ISREG(st.st_mode))
        opened = FileResult::Failure(kNotRegularFile, NotRegularFileMessage(st.st_mode));
    if (!opened) {
        ::close(fd);
        fd = -1;
        return opened;
    }
    // Reads of a regular file never wait anyway; the flag goes so nothing below has to mind it.
    if (const int flags = ::fcntl(fd, F_GETFL); flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return FileResult::Success();
}

// Reads from fd to its end, appending to out; 0 or the errno of the failed read.
int ReadToEnd(int fd, ByteBuffer& out) {
    char chunk[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return 0;
        out.append(chunk, size_t(n));
    }
}

// Reads an open file whole into out and closes it.
FileResult ReadOpened(int fd, const struct stat& st, ByteBuffer& out) {
    // One buffer of the file's size, filled through a small chunk so that each byte of it is
    // written once (no zero-fill first, no regrowth); a file that grows meanwhile (or has no size,
    // a pipe) is read to its end.
    if (S_ISREG(st.st_mode) && st.st_size > 0) {
        ReserveLarge(out, size_t(st.st_size));
        PrepareLargeRange(out.data(), out.data() + st.st_size);
    }
    const int error = ReadToEnd(fd, out);
    ::close(fd);
    if (error != 0) {
        out.clear();
        return FileResult::Failure(error);
    }
    return FileResult::Success();
}

constexpr size_t kPageSize = 4096;
constexpr size_t kHugePageSize = size_t(2) << 20;
// Smaller files are read into an ordinary buffer, whose memory the allocator reuses file after file.
constexpr size_t kOwnMappingFrom = size_t(1) << 20;

size_t RoundUp(size_t n, size_t unit) {
    return (n + unit - 1) / unit * unit;
}

}  // namespace

FileResult ReadWholeFile(const Text& path, ByteBuffer& out) {
    out.clear();
    int fd;
    struct stat st {};
    if (FileResult opened = OpenForReading(path, fd, st); !opened) return opened;
    return ReadOpened(fd, st, out);
}

FileResult FileBytes::Read(const Text& path) {
    Clear();
    int fd;
    struct stat st {};
    if (FileResult opened = OpenForReading(path, fd, st); !opened) return opened;
    // A large file gets a mapping that starts on a 2 MB boundary, so that it can be backed by huge pages.
    const size_t size = size_t(st.st_size);
    const size_t mapSize = RoundUp(size, kPageSize);
    void* raw = MAP_FAILED;
    if (S_ISREG(st.st_mode) && size >= kOwnMappingFrom)
        raw = ::mmap(nullptr, mapSize + kHugePageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                     -1, 0);
    if (raw == MAP_FAILED) {  // a small file, one without a size, or no mapping to be had
        FileResult read = ReadOpened(fd, st, small_);
        data_ = small_.data();
        size_ = small_.size();
        return read;
    }
    char* const start = reinterpret_cast<char*>(RoundUp(reinterpret_cast<uintptr_t>(raw), kHugePageSize));
    // The unaligned head and the rest of the extra huge page after the end go back at once.
    const size_t head = size_t(start - static_cast<char*>(raw));
    if (head > 0) ::munmap(raw, head);
    ::munmap(start + mapSize, kHugePageSize - head);
    map_ = released_ = start;
    mapSize_ = mapSize;
    PrepareLargeRange(start, start + size);

    size_t done = 0;
    int error = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, start + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno;
        if (n <= 0) break;
        done += size_t(n);
    }
    if (error == 0 && done == size) {
        // A file that grew while it was read is read to its end in an ordinary buffer.
        char extra;
        ssize_t n;
        do n = ::read(fd, &extra, 1);
        while (n < 0 && errno == EINTR);
        if (n < 0) error = errno;
        if (n == 1) {
            small_.reserve(size + (1 << 16));
            small_.assign(start, size);
            small_.push_back(extra);
            error = ReadToEnd(fd, small_);
            ::munmap(map_, mapSize_);
            map_ = released_ = nullptr;
            mapSize_ = 0;
        }
    }
    ::close(fd);
    if (error != 0) {
        Clear();
        return FileResult::Failure(error);
    }
    data_ = map_ ? map_ : small_.data();
    size_ = map_ ? done : small_.size();
    return FileResult::Success();
}

void FileBytes::ReleaseBefore(const char* upto) {
    if (!map_ || upto <= released_) return;
    // Whole huge pages only: giving back part of one splits it, which costs more than it gives.
    const size_t offset = size_t(std::min<const char*>(upto, map_ + mapSize_) - map_) / kHugePageSize * kHugePageSize;
    char* const to = map_ + offset;
    if (to <= released_) return;
    ::munmap(released_, size_t(to - released_));
    released_ = to;
}

void FileBytes::Clear() {
    if (map_ && released_ < map_ + mapSize_) ::munmap(released_, size_t(map_ + mapSize_ - released_));
    map_ = released_ = nullptr;
    mapSize_ = 0;
    data_ = nullptr;
    size_ = 0;
    ByteBuffer().swap(small_);
}

void SetFileErrorForTests(FileErrorSeam errorFor) {
    std::lock_guard<std::mutex> lock(g_filesLock);
    g_errorSeam = std::move(errorFor);
}

ScopedFileErrorForTests::ScopedFileErrorForTests(FileErrorSeam errorFor) {
    std::lock_guard<std::mutex> lock(g_filesLock);
    previous_ = std::exchange(g_errorSeam, std::move(errorFor));
}

ScopedFileErrorForTests::~ScopedFileErrorForTests() {
    std::lock_guard<std::mutex> lock(g_filesLock);
    g_errorSeam = std::move(previous_);
}

void SetFileWriteFailureForTests(std::function<bool(const Text&)> shouldFail) {
    if (!shouldFail) return SetFileErrorForTests(nullptr);
    SetFileErrorForTests([shouldFail = std::move(shouldFail)](FileAccess access, const Text& path) {
        return access == FileAccess::Write && shouldFail(path) ? ENOSPC : 0;
    });
}

FileResult WriteFileAtomically(const Text& path, const void* data, size_t size) {
    std::string target = Native(path);
    if (int e = ResolveLinks(target)) return FileResult::Failure(e);
    StagedFile staged;
    if (FileResult r = staged.StageNative(target, path, data, size, true); !r) return r;
    return staged.CommitNative(target, true);
}

FileResult StagedFile::Stage(const Text& targetPath, const void* data, size_t size, bool flush) {
    return StageNative(Native(targetPath), targetPath, data, size, flush);
}

BytePieces OnePiece(const void* data, size_t size) {
    return [data, size](const BytePut& put) {
        put(std::string_view(static_cast<const char*>(data), size));
        return true;
    };
}

FileResult WriteFileAtomically(const Text& path, const BytePieces& pieces) {
    std::string target = Native(path);
    if (int e = ResolveLinks(target)) return FileResult::Failure(e);
    StagedFile staged;
    bool wanted = true;
    if (FileResult r = staged.StagePieces(target, path, pieces, true, wanted); !r || !wanted) return r;
    return staged.CommitNative(target, true);
}

FileResult StagedFile::StageNative(const std::string& target, const Text& seamPath, const void* data, size_t size,
                                   bool flush) {
    bool wanted = true;
    return StagePieces(target, seamPath, OnePiece(data, size), flush, wanted);
}

namespace {
// Writes the pieces to fd: 0 or the errno of the failed write; `wanted` is what the pieces answered.
int WritePieces(int fd, const BytePieces& pieces, bool& wanted) {
    int error = 0;
    wanted = pieces([fd, &error](std::string_view piece) {
        if (error == 0) error = WriteAll(fd, piece.data(), piece.size());
        return error == 0;
    });
    return error;
}
}  // namespace

FileResult StagedFile::StagePieces(const std::string& target, const Text& seamPath, const BytePieces& pieces,
                                   bool flush, bool& wanted) {
    Discard();
    folder_ = FolderOf(target);
    flush_ = flush;
    if (const int fd = CreateAnonymousFile(folder_); fd >= 0) {
        int error = WritePieces(fd, pieces, wanted);
        if (error == 0 && !wanted) {
            ::close(fd);  // the file goes with its last descriptor
            return FileResult::Success();
        }
        if (error == 0) error = SeamError(FileAccess::Write, seamPath);
        if (error == 0 && flush && ::fsync(fd) != 0) error = errno;
        if (error != 0) {
            ::close(fd);  // the file goes with its last descriptor
            return FileResult::Failure(error);
        }
        fd_ = fd;
        return FileResult::Success();
    }
    std::string temporary;
    const int fd = CreateTemporaryFile(folder_, temporary);
    if (fd < 0) return FileResult::Failure(errno);
    int error = WritePieces(fd, pieces, wanted);
    if (error == 0 && !wanted) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return FileResult::Success();
    }
    if (error == 0) error = SeamError(FileAccess::Write, seamPath);
    if (error == 0 && flush && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        return FileResult::Failure(error);
    }
    temporary_ = std::move(temporary);
    return FileResult::Success();
}

FileResult StagedFile::Verify(const ByteBuffer& expected) const {
    if (fd_ >= 0) {
        ByteBuffer bytes;
        ReserveLarge(bytes, expected.size());
        char chunk[1 << 16];
        for (off_t at = 0;;) {
            const ssize_t n = ::pread(fd_, chunk, sizeof chunk, at);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return FileResult::Failure(errno);
            if (n == 0) break;
            bytes.append(chunk, size_t(n));
            at += n;
        }
        if (bytes != expected) return FileResult::Failure(EIO, u"写入后读回的内容不一致");
        return FileResult::Success();
    }
    if (temporary_.empty()) return FileResult::Failure(ENOENT);
    ByteBuffer bytes;
    if (FileResult read = ReadWholeFile(PathFromNative(temporary_), bytes); !read) return read;
    if (bytes != expected) return FileResult::Failure(EIO, u"写入后读回的内容不一致");
    return FileResult::Success();
}

namespace {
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
    while (workers_.size() < kWorkers && workers_.size() < waiting_.size()) workers_.emplace_back([this] { Work(); });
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

namespace {

// A descriptor that keeps the file at target alive over its replacement (-1: none wanted or none
// there). Closed by the caller, or by replaced once the replacement went through.
int HoldReplacedFile(const std::string& target, ReplacedFiles* replaced) {
    return replaced ? ::open(target.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC) : -1;
}

void LetGoReplacedFile(int held, ReplacedFiles* replaced, bool renamed) {
    if (held < 0) return;
    if (renamed)
        replaced->Release(held);
    else
        ::close(held);
}

}  // namespace

FileResult StagedFile::Commit(const Text& path, bool replace, ReplacedFiles* replaced) {
    return CommitNative(Native(path), replace, replaced);
}

FileResult StagedFile::CommitAnonymous(const std::string& target, bool replace, ReplacedFiles* replaced) {
    struct stat st {};
    const bool replacing = replace && ::stat(target.c_str(), &st) == 0;
    if (replacing && S_ISREG(st.st_mode)) TakeOverAttributes(fd_, st);
    // A free name is simply taken; the link never replaces anything. A name that is there needs
    // no try.
    int error = replacing ? EEXIST : LinkOpenFile(fd_, target);
    if (error == EEXIST && replace) {
        // Replacing needs a rename: the file gets a hidden name for that moment.
        std::string hidden;
        error = EEXIST;
        for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
            hidden = TemporaryName(folder_);
            error = LinkOpenFile(fd_, hidden);
        }
        const int held = error == 0 ? HoldReplacedFile(target, replaced) : -1;
        if (error == 0 && ::rename(hidden.c_str(), target.c_str()) != 0) {
            error = errno;
            ::unlink(hidden.c_str());
        }
        LetGoReplacedFile(held, replaced, error == 0);
    }
    if (error == EEXIST && !replace) return FileResult::Failure(error);
    if (error != 0) {
        Discard();
        return FileResult::Failure(error);
    }
    ::close(fd_);
    fd_ = -1;
    if (flush_) FlushFolder(folder_);
    return FileResult::Success();
}

FileResult StagedFile::CommitNative(const std::string& target, bool replace, ReplacedFiles* replaced) {
    if (int e = SeamError(FileAccess::Place, PathFromNative(target))) {
        Discard();
        return FileResult::Failure(e);
    }
    if (fd_ >= 0) return CommitAnonymous(target, replace, replaced);
    if (temporary_.empty()) return FileResult::Failure(ENOENT);
    int error = 0;
    if (replace) {
        struct stat st {};
        if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) TakeOverAttributes(temporary_, st);
        const int held = HoldReplacedFile(target, replaced);
        if (::rename(temporary_.c_str(), target.c_str()) != 0) error = errno;
        LetGoReplacedFile(held, replaced, error == 0);
    } else {
        error = RenameNoReplace(temporary_, target);
    }
    // A name that is taken leaves the temporary file for another try under another name.
    if (error == EEXIST) return FileResult::Failure(error);
    if (error != 0) {
        Discard();
        return FileResult::Failure(error);
    }
    temporary_.clear();
    if (flush_) FlushFolder(folder_);
    return FileResult::Success();
}

void StagedFile::StartWriteback() const {
    if (fd_ >= 0) (void)::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
}

FileResult StagedFile::Sync() const {
    if (fd_ >= 0) return ::fsync(fd_) == 0 ? FileResult::Success() : FileResult::Failure(errno);
    if (temporary_.empty()) return FileResult::Failure(ENOENT);
    const int fd = ::open(temporary_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return FileResult::Failure(errno);
    const int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error == 0 ? FileResult::Success() : FileResult::Failure(error);
}

FileResult StagedFile::Park() {
    if (fd_ < 0) return FileResult::Success();
    int error = EEXIST;
    std::string name;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        name = TemporaryName(folder_);
        error = LinkOpenFile(fd_, name);
    }
    if (error != 0) {
        Discard();
        return FileResult::Failure(error);
    }
    ::close(fd_);
    fd_ = -1;
    temporary_ = std::move(name);
    return FileResult::Success();
}

void StagedFile::Discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (temporary_.empty()) return;
    ::unlink(temporary_.c_str());
    temporary_.clear();
}

namespace {
// Staged files a batch holds at most before it commits them: each may be an open file.
constexpr size_t kBatchOpenFiles = 256;
// From this many files on, a batch flushes them side by side: the file system can then put several
// files' flushes into one journal commit, and the wait for the disk is paid about once.
constexpr size_t kBatchParallelFlush = 8;
// Threads that flush besides the committing one.
constexpr size_t kBatchFlushHelpers = 3;
}  // namespace

std::vector<FileResult> SafeWriteBatch::FlushEach(const std::vector<Item>& items) {
    std::vector<FileResult> results(items.size());
    for (const Item& item : items) item.staged->StartWriteback();
    std::atomic<size_t> next{0};
    auto flush = [&] {
        for (size_t i; (i = next.fetch_add(1)) < items.size();) {
            if (int e = SeamError(FileAccess::Flush, items[i].path))
                results[i] = FileResult::Failure(e);
            else
                results[i] = items[i].staged->Sync();
        }
    };
    // The committing thread waits for its helpers without handling messages: a window handler run in
    // the middle of a save could start another save of the same files.
    std::vector<std::thread> helpers;
    if (items.size() >= kBatchParallelFlush) {
        const size_t count = std::min(kBatchFlushHelpers, items.size() / kBatchParallelFlush);
        try {
            while (helpers.size() < count) helpers.emplace_back(flush);
        } catch (const std::system_error&) {
            // Fewer helpers (or none): the committing thread flushes the rest.
        }
    }
    flush();
    for (std::thread& helper : helpers) helper.join();
    return results;
}

FileResult SafeWriteBatch::Add(const Text& path, const ByteBuffer& bytes, std::function<void()> placed) {
    std::string target = Native(path);
    if (int e = ResolveLinks(target)) return FileResult::Failure(e);
    auto staged = std::make_unique<StagedFile>();
    if (FileResult r = staged->StageNative(target, path, bytes.data(), bytes.size(), false); !r) return r;
    Item item{path, std::move(target), std::move(staged), std::move(placed)};
    auto same = std::find_if(items_.begin(), items_.end(), [&](const Item& i) { return i.target == item.target; });
    if (same != items_.end()) {
        *same = std::move(item);
        return FileResult::Success();
    }
    items_.push_back(std::move(item));
    if (items_.size() >= kBatchOpenFiles) {
        // Files placed together wait for the others; past this many they wait under a hidden name
        // rather than as an open file.
        if (placement_ == Placement::Together) {
            if (FileResult parked = items_.back().staged->Park(); !parked) {
                items_.pop_back();
                return parked;
            }
        } else if (FileResult r = Commit(); !r && earlier_) {
            earlier_ = std::move(r);
        }
    }
    return FileResult::Success();
}

namespace {
// A together-commit keeps a record beside its main file while it changes anything: which hidden name
// holds each file's new content and which its old, by name and inode. The record's name says how far
// the commit got: prepared (the new files may not all have their hidden names yet: a killed commit is
// undone), placing (every new file is on the disk: a killed commit is completed) or undoing.
enum class SaveState : char { Prepared = 'p', Placing = 'f', Undoing = 'b' };
constexpr char kRecordPrefix[] = ".ztsave-";
constexpr char kRecordHeader[] = "zeltrac together-save 1";

struct SaveEntry {
    std::string relative;    // the target as given, relative to the main file's folder
    std::string target;      // native, links resolved
    std::string staged;      // the new file's hidden name, a path in the target's folder
    ino_t stagedInode = 0;
    std::string backup;      // the old file's hidden second name; empty when the target is new
    ino_t backupInode = 0;   // the old file
};

std::string RecordPath(const std::string& mainFile, SaveState state) {
    const std::string name = fs::path(mainFile).filename().string();
    return FolderOf(mainFile) + "/" + kRecordPrefix + Sha1Hex(name.data(), name.size()).substr(0, 16) + "." +
           char(state);
}

// Tells a test that one more change is on the disk.
void SaveStep(const std::string& path) {
    (void)SeamError(FileAccess::Step, PathFromNative(path));
}

ino_t InodeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The path is that very file (a hidden name left by this save, not a file that took it since).
bool Holds(const std::string& path, ino_t inode) {
    return inode != 0 && InodeOf(path) == inode;
}

// A hidden name in the folder that nothing has yet, nor any name in `taken`.
std::string FreeHiddenName(const std::string& folder, std::vector<std::string>& taken) {
    std::string name;
    do name = TemporaryName(folder);
    while (InodeOf(name) != 0 || std::find(taken.begin(), taken.end(), name) != taken.end());
    taken.push_back(name);
    return name;
}

bool IsPlainRelative(const fs::path& relative) {
    if (relative.empty() || relative.is_absolute()) return false;
    for (const fs::path& part : relative)
        if (part == ".." || part == "." || part.empty()) return false;
    return true;
}

// The path relative to the main file's folder; false when it lies outside.
bool RelativeToMainFolder(const std::string& mainFile, const std::string& path, std::string& relative) {
    const fs::path rel =
        fs::path(path).lexically_normal().lexically_relative(fs::path(FolderOf(mainFile)).lexically_normal());
    if (!IsPlainRelative(rel)) return false;
    relative = rel.string();
    return true;
}

ByteBuffer FormatSaveRecord(const std::vector<SaveEntry>& entries) {
    ByteBuffer bytes(kRecordHeader);
    bytes.push_back('\0');
    auto field = [&](const std::string& text) {
        bytes += text;
        bytes.push_back('\0');
    };
    for (const SaveEntry& e : entries) {
        field(e.relative);
        field(fs::path(e.staged).filename().string());
        field(std::to_string(e.stagedInode));
        field(e.backup.empty() ? std::string() : fs::path(e.backup).filename().string());
        field(std::to_string(e.backupInode));
    }
    return bytes;
}

// Reads a record back. Only files in the main file's folder or below it, and only hidden names of
// this program, are ever named: a record from elsewhere cannot reach other files.
bool ParseSaveRecord(const std::string& mainFile, std::string_view bytes, std::vector<SaveEntry>& entries) {
    std::vector<std::string> fields;
    for (size_t at = 0; at < bytes.size();) {
        const size_t end = bytes.find('\0', at);
        if (end == std::string_view::npos) return false;
        fields.emplace_back(bytes.substr(at, end - at));
        at = end + 1;
    }
    if (fields.empty() || fields[0] != kRecordHeader || (fields.size() - 1) % 5 != 0) return false;
    auto number = [](const std::string& text, ino_t& out) {
        if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 20) return false;
        out = ino_t(std::stoull(text));
        return true;
    };
    for (size_t i = 1; i < fields.size(); i += 5) {
        SaveEntry e;
        e.relative = fields[i];
        if (!IsPlainRelative(fs::path(e.relative))) return false;
        e.target = FolderOf(mainFile) + "/" + e.relative;
        if (ResolveLinks(e.target) != 0) return false;
        const std::string folder = FolderOf(e.target);
        const std::string& staged = fields[i + 1];
        const std::string& backup = fields[i + 3];
        auto hidden = [](const std::string& name) {
            return name.size() == 9 && IsTemporaryFileName(PathFromNative(name));
        };
        if (!hidden(staged) || !number(fields[i + 2], e.stagedInode) || !number(fields[i + 4], e.backupInode))
            return false;
        if (!backup.empty() && !hidden(backup)) return false;
        e.staged = folder + "/" + staged;
        if (!backup.empty()) e.backup = folder + "/" + backup;
        entries.push_back(std::move(e));
    }
    return true;
}

// Puts a hidden file at its target (the new content, or the old one back), as a placement does.
int PutInPlace(const std::string& from, const std::string& target) {
    if (int e = SeamError(FileAccess::Place, PathFromNative(target))) return e;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) TakeOverAttributes(from, st);
    if (::rename(from.c_str(), target.c_str()) != 0) return errno;
    SaveStep(target);
    return 0;
}

void RemoveHidden(const std::string& path, ino_t inode) {
    if (Holds(path, inode) && ::unlink(path.c_str()) == 0) SaveStep(path);
}

void FlushFoldersOf(const std::vector<SaveEntry>& entries) {
    std::vector<std::string> folders;
    for (const SaveEntry& e : entries) {
        const std::string folder = FolderOf(e.target);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
    }
    for (const std::string& folder : folders) FlushFolder(folder);
}

// Brings the files of a record to the end its state leads to: completed (placing), or each as it
// was (prepared, undoing). Goes on after a failure; the first failure is the result.
FileResult ApplySaveRecord(const std::vector<SaveEntry>& entries, SaveState state) {
    FileResult result;
    auto keep = [&](int error) {
        if (error != 0 && result) result = FileResult::Failure(error);
    };
    if (state == SaveState::Placing) {
        for (const SaveEntry& e : entries)
            if (Holds(e.staged, e.stagedInode)) keep(PutInPlace(e.staged, e.target));
        // The old files go only once every new one is in place.
        if (result) {
            FlushFoldersOf(entries);
            for (const SaveEntry& e : entries)
                if (!e.backup.empty()) RemoveHidden(e.backup, e.backupInode);
        }
    } else {
        for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
            if (state == SaveState::Undoing) {
                if (e->backup.empty()) {
                    if (Holds(e->target, e->stagedInode)) {  // a new file was placed where none was
                        if (::unlink(e->target.c_str()) == 0)
                            SaveStep(e->target);
                        else
                            keep(errno);
                    }
                } else if (Holds(e->backup, e->backupInode)) {
                    if (Holds(e->target, e->backupInode))
                        RemoveHidden(e->backup, e->backupInode);  // a second name only: never replaced
                    else
                        keep(PutInPlace(e->backup, e->target));
                }
            }
            RemoveHidden(e->staged, e->stagedInode);
        }
    }
    FlushFoldersOf(entries);
    return result;
}

// The record at path is no longer needed.
void RemoveRecord(const std::string& path) {
    if (::unlink(path.c_str()) != 0) return;
    FlushFolder(FolderOf(path));
    SaveStep(path);
}
}  // namespace

FileResult FinishInterruptedSave(const Text& mainFile) {
    if (mainFile.empty()) return FileResult::Success();
    const std::string main = Native(mainFile);
    for (const SaveState state : {SaveState::Undoing, SaveState::Placing, SaveState::Prepared}) {
        const std::string record = RecordPath(main, state);
        if (InodeOf(record) == 0) continue;
        ByteBuffer bytes;
        if (FileResult read = ReadWholeFile(PathFromNative(record), bytes); !read)
            return FileResult::Failure(read.error, u"上次保存没有完成，未能读出它的记录（" + read.message + u"）");
        std::vector<SaveEntry> entries;
        // A record that is not one of ours names nothing to mend.
        if (ParseSaveRecord(main, bytes, entries)) {
            if (FileResult applied = ApplySaveRecord(entries, state); !applied)
                return FileResult::Failure(applied.error, Text(state == SaveState::Placing
                                                                   ? u"上次保存没有完成，未能把它完成（"
                                                                   : u"上次保存没有完成，未能把文件恢复原样（") +
                                                              applied.message + u"）");
        }
        RemoveRecord(record);
        return FileResult::Success();
    }
    return FileResult::Success();
}

FileResult SafeWriteBatch::CommitTogether() {
    std::vector<Item> items = std::move(items_);
    items_.clear();
    if (FileResult earlier = std::exchange(earlier_, FileResult::Success()); !earlier) return earlier;
    if (items.empty()) return FileResult::Success();
    // A folder where a file should go stays where it is.
    for (const Item& item : items) {
        struct stat st {};
        if (::lstat(item.target.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return FileResult::Failure(EISDIR, FileErrorMessage(EISDIR) + u"：" + item.path);
    }
    // Nothing is placed before every file is on the disk.
    for (FileResult& flushed : FlushEach(items))
        if (!flushed) return std::move(flushed);

    const std::string mainFile = Native(mainFile_.empty() ? items.back().path : mainFile_);
    if (FileResult earlier = FinishInterruptedSave(PathFromNative(mainFile)); !earlier) return earlier;
    // Each new file and each old one that it replaces get a hidden name, chosen now and recorded
    // before any of them exists.
    std::vector<SaveEntry> entries(items.size());
    std::vector<std::string> taken;
    for (size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        SaveEntry& e = entries[i];
        if (!RelativeToMainFolder(mainFile, Native(item.path), e.relative))
            return FileResult::Failure(EINVAL, u"要一起保存的文件不在主文件的文件夹中：" + item.path);
        e.target = item.target;
        const StagedFile& staged = *item.staged;
        if (staged.fd_ >= 0) {
            struct stat st {};
            if (::fstat(staged.fd_, &st) != 0) return FileResult::Failure(errno);
            e.stagedInode = st.st_ino;
            e.staged = FreeHiddenName(staged.folder_, taken);
        } else {
            e.staged = staged.temporary_;
            e.stagedInode = InodeOf(e.staged);
        }
        struct stat st {};
        if (::lstat(item.target.c_str(), &st) == 0) {
            e.backup = FreeHiddenName(staged.folder_, taken);
            e.backupInode = st.st_ino;
        }
    }
    const std::string prepared = RecordPath(mainFile, SaveState::Prepared);
    const std::string placing = RecordPath(mainFile, SaveState::Placing);
    {
        // Its data is on the disk before its name is; the name goes with the folders' flush below.
        const ByteBuffer bytes = FormatSaveRecord(entries);
        StagedFile record;
        if (FileResult r = record.StageNative(prepared, PathFromNative(prepared), bytes.data(), bytes.size(), true); !r)
            return r;
        record.flush_ = false;
        if (FileResult r = record.CommitNative(prepared, false); !r) return r;
    }
    SaveStep(prepared);

    FileResult failure = FileResult::Success();
    for (size_t i = 0; i < items.size() && failure; ++i) {
        StagedFile& staged = *items[i].staged;
        if (staged.fd_ < 0) continue;
        if (int error = LinkOpenFile(staged.fd_, entries[i].staged)) {
            failure = FileResult::Failure(error);
            break;
        }
        ::close(staged.fd_);
        staged.fd_ = -1;
        staged.temporary_ = entries[i].staged;
        SaveStep(entries[i].staged);
    }
    FlushFoldersOf(entries);
    // From here on a save that is cut off is completed at the next load.
    if (failure && ::rename(prepared.c_str(), placing.c_str()) != 0) failure = FileResult::Failure(errno);
    if (!failure) {
        (void)ApplySaveRecord(entries, SaveState::Prepared);
        for (Item& item : items) item.staged->Discard();
        RemoveRecord(prepared);
        return failure;
    }
    FlushFolder(FolderOf(placing));
    SaveStep(placing);

    for (size_t i = 0; i < items.size() && failure; ++i) {
        Item& item = items[i];
        const SaveEntry& e = entries[i];
        if (!e.backup.empty()) {
            // The old file keeps a second name until every file is in place. Where the file system
            // has no hard links, the old file itself takes that name for the time.
            int error = ::link(item.target.c_str(), e.backup.c_str()) == 0 ? 0 : errno;
            if (error == EPERM || error == ENOTSUP || error == EMLINK || error == EXDEV) {
                struct stat st {};
                if (::lstat(item.target.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
                    error = RenameNoReplace(item.target, e.backup);
            }
            if (error != 0) {
                failure = FileResult::Failure(error);
                break;
            }
            SaveStep(e.backup);
        }
        if (FileResult ok = item.staged->CommitNative(item.target, true); !ok) {
            failure = std::move(ok);
            break;
        }
        SaveStep(item.target);
    }

    if (!failure) {
        const std::string undoing = RecordPath(mainFile, SaveState::Undoing);
        const bool marked = ::rename(placing.c_str(), undoing.c_str()) == 0;
        if (marked) {
            FlushFolder(FolderOf(undoing));
            SaveStep(undoing);
        }
        const FileResult undone = ApplySaveRecord(entries, SaveState::Undoing);
        for (Item& item : items) item.staged->Discard();
        // A record still saying "placing" would complete what is half undone now: it goes.
        if (undone || !marked) RemoveRecord(marked ? undoing : placing);
        if (undone) return failure;
        // Some files could not be put back: say which hold the new content now.
        Text newer;
        for (size_t i = 0; i < items.size(); ++i) {
            if (!Holds(entries[i].target, entries[i].stagedInode)) continue;
            newer += (newer.empty() ? u"" : u"、") + items[i].path;
        }
        return FileResult::Failure(
            failure.error, failure.message + u"；恢复原来的文件时又出错（" + undone.message + u"）：" +
                               (newer.empty() ? Text(u"没有文件是新内容") : u"新内容已在 " + newer) +
                               u"，其余文件仍是原来的。" + (marked ? u"下次读入时会再试着恢复原样。" : u""));
    }
    FlushFoldersOf(entries);
    // The old files' names go; the record's removal, flushed, follows them to the disk.
    for (const SaveEntry& e : entries)
        if (!e.backup.empty()) RemoveHidden(e.backup, e.backupInode);
    RemoveRecord(placing);
    for (Item& item : items)
        if (item.placed) item.placed();
    return FileResult::Success();
}

FileResult SafeWriteBatch::Commit() {
    if (placement_ == Placement::Together) return CommitTogether();
    FileResult result = std::exchange(earlier_, FileResult::Success());
    auto keep = [&](FileResult r) {
        if (result && !r) result = std::move(r);
    };
    std::vector<Item> items = std::move(items_);
    items_.clear();
    std::vector<FileResult> flushed = FlushEach(items);
    std::vector<std::string> folders;
    std::vector<std::function<void()>> placedCalls;
    for (size_t i = 0; i < items.size(); ++i) {
        Item& item = items[i];
        if (FileResult ok = std::move(flushed[i]); !ok) {
            item.staged->Discard();
            keep(std::move(ok));
            continue;
        }
        if (FileResult placed = item.staged->CommitNative(item.target, true); !placed) {
            keep(std::move(placed));
            continue;
        }
        if (std::find(folders.begin(), folders.end(), item.staged->folder_) == folders.end())
            folders.push_back(item.staged->folder_);
        if (item.placed) placedCalls.push_back(std::move(item.placed));
    }
    for (const std::string& folder : folders) FlushFolder(folder);
    for (auto& placed : placedCalls) placed();
    return result;
}

bool IsTemporaryFileName(TextView name) {
    // A together-commit's record: ".ztsave-", 16 hex digits, "." and its state.
    if (name.size() == 26 && name.substr(0, 8) == u".ztsave-" && name[24] == u'.') {
        for (char16_t c : name.substr(8, 16))
            if (!((c >= u'a' && c <= u'f') || (c >= u'0' && c <= u'9'))) return false;
        return name[25] == u'p' || name[25] == u'f' || name[25] == u'b';
    }
    if (name.size() != 9 || name.substr(0, 3) != u".zt") return false;
    for (char16_t c : name.substr(3))
        if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))) return false;
    return true;
}

FileResult MoveFileNoReplace(const Text& from, const Text& to) {
    if (int e = SeamError(FileAccess::Write, to)) return FileResult::Failure(e);
    const int error = RenameNoReplace(Native(from), Native(to));
    if (error == 0) return FileResult::Success();
    if (error != EXDEV) return FileResult::Failure(error);
    if (FileResult copied = CopyNoReplace(from, to); !copied) return copied;
    if (::unlink(Native(from).c_str()) != 0) return FileResult::Failure(errno);
    return FileResult::Success();
}

FileResult LinkOrCopyNoReplace(const Text& from, const Text& to) {
    if (int e = SeamError(FileAccess::Write, to)) return FileResult::Failure(e);
    if (::linkat(AT_FDCWD, Native(from).c_str(), AT_FDCWD, Native(to).c_str(), AT_SYMLINK_FOLLOW) == 0)
        return FileResult::Success();
    const int error = errno;
    // Another file system, or one without hard links.
    if (error != EXDEV && error != EPERM && error != ENOTSUP && error != EMLINK) return FileResult::Failure(error);
    return CopyNoReplace(from, to);
}

FileResult RemoveFile(const Text& path) {
    if (::unlink(Native(path).c_str()) != 0) return FileResult::Failure(errno);
    return FileResult::Success();
}

bool PathExists(const Text& path) {
    struct stat st {};
    return ::lstat(Native(path).c_str(), &st) == 0;
}

bool FileExists(const Text& path) {
    std::error_code ec;
    return fs::is_regular_file(ToPath(path), ec);
}

bool FolderExists(const Text& path) {
    std::error_code ec;
    return fs::is_directory(ToPath(path), ec);
}

FileResult CreateFolders(const Text& path, bool flush) {
    const fs::path target = ToPath(path);
    std::error_code ec;
    if (fs::is_directory(target, ec)) return FileResult::Success();
    // Made one level at a time, from the first missing one down, so each can be flushed.
    std::vector<fs::path> missing;
    for (fs::path p = target; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0777) != 0 && errno != EEXIST) return FileResult::Failure(errno);
        if (flush) FlushFolder(it->has_parent_path() ? it->parent_path().string() : std::string("."));
    }
    if (fs::is_directory(target, ec)) return FileResult::Success();
    return FileResult::Failure(ENOTDIR);
}

Text ExecutableFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return u".";
    return ToText(exe.parent_path().string());
}

Text ChooseUserSettingsFolder(const UserFolderSources& from) {
    auto absolute = [](const char* folder) { return folder && folder[0] == '/'; };
    if (absolute(from.configHome)) return ToText(from.configHome) + u"/zeltrac";
    if (absolute(from.home)) return ToText(from.home) + u"/.config/zeltrac";
    if (absolute(from.accountHome)) return ToText(from.accountHome) + u"/.config/zeltrac";
    if (absolute(from.runtimeDir)) return ToText(from.runtimeDir) + u"/zeltrac";
    return Text();
}

Text ProgramFolder() {
    {
        std::lock_guard<std::mutex> lock(g_filesLock);
        if (!g_programFolderOverride.empty()) return g_programFolderOverride;
    }
    static const Text folder = [] {
        Text exeFolder = ExecutableFolder();
        if (FileExists(exeFolder + u"/软件配置.ini")) return exeFolder;
        UserFolderSources sources;
        sources.configHome = std::getenv("XDG_CONFIG_HOME");
        sources.home = std::getenv("HOME");
        sources.runtimeDir = std::getenv("XDG_RUNTIME_DIR");
        // Without HOME (a service, a cleared environment) the account database still knows the home.
        std::string accountHome;
        if (!sources.home || sources.home[0] != '/') {
            std::vector<char> buffer(16384);
            struct passwd entry {};
            struct passwd* found = nullptr;
            if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
                found->pw_dir)
                accountHome = found->pw_dir;
            sources.accountHome = accountHome.c_str();
        }
        Text f = ChooseUserSettingsFolder(sources);
        if (!f.empty()) (void)CreateFolders(f);  // a folder that cannot be made shows when settings are saved
        return f;
    }();
    return folder;
}

void SetProgramFolderForTests(const Text& folder) {
    std::lock_guard<std::mutex> lock(g_filesLock);
    g_programFolderOverride = folder;
    while (g_programFolderOverride.size() > 1 && g_programFolderOverride.back() == u'/')
        g_programFolderOverride.pop_back();
}
