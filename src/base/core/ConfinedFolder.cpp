/*
 * Walks from a root to a folder below it one name at a time, holding each step open as a
 * descriptor, so that a symbolic link or, unless allowed, a mount point on the way is refused.
 * Open does the walk and keeps the last descriptor; lookups, backups and copies then work relative
 * to it instead of resolving the path again. The descriptor lives until the next Open or the
 * destructor, and paths from NativeOf that name it are good only that long. File copies are read
 * whole, staged, verified and only then committed under their name.
 */
#include "base/core/ConfinedFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "base/core/FileInternals.h"
#include "base/core/NativePath.h"
#include "base/core/SafeWrite.h"

using namespace file_internals;

namespace {

// Folders opened through /proc/self/fd are only confined where that exists; elsewhere the checked
// path is used as it is.
bool ProcFdUsable() {
    // Asked once per process; later calls reuse the first answer.
    static const bool usable = ::access("/proc/self/fd", X_OK) == 0;
    return usable;
}

}  // namespace

// A failed fstat counts as a mount top, so the caller refuses what it cannot check. Differing
// device numbers settle most cases; a bind mount from the same file system keeps the number, so
// statx is asked too. Where the kernel does not report that attribute, the answer is false.
bool IsMountTop(int folderFd, const struct stat& parent) {
    struct stat own {};
    if (::fstat(folderFd, &own) != 0) return true;
    if (own.st_dev != parent.st_dev) return true;
    struct statx sx {};
    if (::statx(folderFd, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS, &sx) == 0 &&
        (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0)
        return (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    return false;
}

ConfinedFolder::~ConfinedFolder() {
    if (fd_ >= 0) ::close(fd_);
}

// On failure fd_ stays -1 and failedPart_ names the part that stopped the walk. Only names in
// `relative` are checked for links; `root` itself is opened with links followed.
FileResult ConfinedFolder::Open(const Text& root, const Text& relative, bool create, bool flush, bool crossMounts) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    failedPart_.clear();
    path_ = root;
    int fd = ::open(Native(root).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        failedPart_ = root;
        return FileResult::Failure(errno);
    }
    size_t at = 0;
    while (at < relative.size()) {
        size_t end = relative.find(u'/', at);
        if (end == Text::npos) end = relative.size();
        const Text name = relative.substr(at, end - at);
        at = end + 1;
        // Empty names and "." are skipped, so "a//./b/" walks just a, then b.
        if (name.empty() || name == u".") continue;
        path_ = PathOf(name);
        auto fail = [&](int error, const Text& why) {
            ::close(fd);
            failedPart_ = path_;
            return FileResult::Failure(error, why + u"：" + path_);
        };
        if (name == u"..") return fail(EINVAL, u"路径中有“..”");
        const std::string native = Native(name);
        struct stat parent {};
        if (::fstat(fd, &parent) != 0) return fail(errno, FileErrorMessage(errno));
        int child = ::openat(fd, native.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0 && errno == ENOENT && create) {
            // EEXIST means someone else made the name in between; the open below still applies the
            // same link and folder checks to it.
            if (::mkdirat(fd, native.c_str(), 0777) != 0 && errno != EEXIST) return fail(errno, FileErrorMessage(errno));
            // The new entry lives in the parent, so the parent is what gets synced; a failure here
            // does not stop the walk.
            if (flush) (void)::fsync(fd);
            child = ::openat(fd, native.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (child < 0) {
            // Kept aside because fstatat may overwrite errno.
            const int error = errno;
            struct stat st {};
            if (::fstatat(fd, native.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
                return fail(ELOOP, u"这是一个符号链接");
            if (error == ENOTDIR) return fail(ENOTDIR, FileErrorMessage(ENOTDIR));
            return fail(error, FileErrorMessage(error));
        }
        // `fail` closes only the parent `fd`, so the child has to be closed here first.
        if (!crossMounts && IsMountTop(child, parent)) {
            ::close(child);
            return fail(EXDEV, u"这是一个挂载点");
        }
        ::close(fd);
        fd = child;
    }
    fd_ = fd;
    return FileResult::Success();
}

// With descriptor 7, "a.txt" gives "/proc/self/fd/7/a.txt", which still reaches the held folder
// after it is renamed.
std::string ConfinedFolder::NativeOf(const Text& name) const {
    if (fd_ < 0 || !ProcFdUsable()) return Native(PathOf(name));
    return "/proc/self/fd/" + std::to_string(fd_) + "/" + Native(name);
}

// Undoes NativeOf: "/proc/self/fd/7/a.txt" gives 7 and "a.txt", "/proc/self/fd/7" gives 7 and ".";
// a deeper path or a trailing slash is refused. `name` may point into `native`, which must outlive
// it.
bool ConfinedFolder::SplitNative(const std::string& native, int& folder, const char*& name) {
    static constexpr std::string_view kPrefix = "/proc/self/fd/";
    if (native.compare(0, kPrefix.size(), kPrefix) != 0) return false;
    size_t at = kPrefix.size();
    int fd = 0;
    // At most nine digits are taken, so `fd` cannot overflow; a tenth fails the checks below.
    for (; at < native.size() && native[at] >= '0' && native[at] <= '9' && at - kPrefix.size() < 9; ++at)
        fd = fd * 10 + (native[at] - '0');
    if (at == kPrefix.size()) return false;
    if (at == native.size()) {
        name = ".";
    } else if (native[at] == '/' && at + 1 < native.size() && native.find('/', at + 1) == std::string::npos) {
        name = native.c_str() + at + 1;
    } else {
        return false;
    }
    folder = fd;
    return true;
}

bool ConfinedFolder::StatOf(const Text& name, struct stat& st) const {
    return fd_ >= 0 && ::fstatat(fd_, Native(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

namespace {

// Reads the regular file `name` of the open folder whole; a link is not followed.
FileResult ReadInFolder(int folder, const Text& name, ByteBuffer& out) {
    out.clear();
    // O_NONBLOCK keeps the open from hanging on a FIFO; the type is checked afterwards on the
    // descriptor itself.
    const int fd = ::openat(folder, Native(name).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return FileResult::Failure(errno);
    struct stat st {};
    int error = ::fstat(fd, &st) != 0 ? errno : !S_ISREG(st.st_mode) ? kNotRegularFile : 0;
    // The size is only a hint; reading goes on to the end of the file.
    if (error == 0) out.reserve(size_t(st.st_size));
    char chunk[1 << 16];
    while (error == 0) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno;
        if (n <= 0) break;
        out.append(chunk, size_t(n));
    }
    ::close(fd);
    if (error == 0) return FileResult::Success();
    out.clear();
    return error == kNotRegularFile ? FileResult::Failure(error, NotRegularFileMessage(st.st_mode)) : FileResult::Failure(error);
}

}  // namespace

FileResult BackUpNoReplace(const ConfinedFolder& from, const Text& fromName, const std::shared_ptr<const ConfinedFolder>& to,
                           const Text& toName, bool asName) {
    if (int e = SeamError(FileAccess::Write, to->PathOf(toName))) return FileResult::Failure(e);
    if (asName) {
        // linkat never replaces an existing name; it fails with EEXIST, which is returned below.
        // The link shares the file's data, so a later write in place would show in both names.
        if (::linkat(from.Fd(), Native(fromName).c_str(), to->Fd(), Native(toName).c_str(), 0) == 0)
            return FileResult::Success();
        const int error = errno;
        // Another file system, or one without hard links.
        if (error != EXDEV && error != EPERM && error != ENOTSUP && error != EMLINK) return FileResult::Failure(error);
    }
    struct stat st {};
    if (to->StatOf(toName, st)) return FileResult::Failure(EEXIST);
    ByteBuffer bytes;
    if (FileResult read = ReadInFolder(from.Fd(), fromName, bytes); !read) return read;
    StagedFile staged;
    if (FileResult written = staged.Stage(to, toName, bytes, true); !written) return written;
    if (FileResult checked = staged.Verify(bytes); !checked) return checked;
    return staged.CommitAs(toName, false);
}

// Takes the same steps as the copy in BackUpNoReplace, but source and target are one name in one
// folder.
FileResult CopyApart(const std::shared_ptr<const ConfinedFolder>& folder, const Text& name) {
    ByteBuffer bytes;
    if (FileResult read = ReadInFolder(folder->Fd(), name, bytes); !read) return read;
    StagedFile staged;
    if (FileResult written = staged.Stage(folder, name, bytes, true); !written) return written;
    if (FileResult checked = staged.Verify(bytes); !checked) return checked;
    return staged.CommitAs(name, true);
}
