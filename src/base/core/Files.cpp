// The file layer's common ground: results and messages, whole-file reads, moves and links that never
// replace, and the helpers the layer's other parts share (FileInternals.h).
#include "base/core/Files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>

#include "base/core/ConfinedFolder.h"
#include "base/core/FileInternals.h"
#include "base/core/LargeBuffer.h"
#include "base/core/NativePath.h"
#include "base/core/SafeWrite.h"
#include "base/core/Sha1.h"

namespace fs = std::filesystem;

namespace {
std::mutex g_seamLock;
FileErrorSeam g_errorSeam;
}  // namespace

namespace file_internals {

// A program path as the bytes the system takes (names that are not UTF-8 included).
std::string Native(const Text& p) {
    return PathToNative(p);
}

int SeamError(FileAccess access, const Text& path) {
    FileErrorSeam seam;
    {
        std::lock_guard<std::mutex> lock(g_seamLock);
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

// After a rename the new directory entry is on disk only once the folder is flushed. The data is in
// place already, so a folder that cannot be flushed (some file systems refuse) is no failure.
void FlushFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

std::string RealPath(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return std::string();
    std::string resolved(real);
    std::free(real);
    return resolved;
}

std::string FolderOf(const std::string& path) {
    const fs::path p(path);
    return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}

// Renames without replacing: 0, or the errno (EEXIST when `to` exists). File systems without the
// no-replace rename get a hard link and an unlink, which never replace either. Those that have
// neither (FAT through FUSE, some network shares) get a look and a plain rename: only a file that
// appears between the two could be replaced, and the callers hold the folder's save lock or use
// names nothing else takes.
int RenameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    if (errno != EPERM && errno != ENOTSUP && errno != EMLINK) return errno;
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace file_internals

using namespace file_internals;

namespace {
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
    // Only a regular file is read through it, and reads of a regular file never wait, with the flag
    // or without it: it stays, which spares two system calls per file.
    return FileResult::Success();
}

// Reads from fd to its end, appending to out; 0 or the errno of the failed read. With the size of a
// regular file (above 0), a read that returns less than it asked for once that many bytes are in is
// the file's end: no further read to hear it again. Without one (a pipe, a file of no size, one that
// grew past what it had) only a read of nothing ends it.
int ReadToEnd(int fd, ByteBuffer& out, size_t regularSize = 0) {
    char chunk[1 << 16];
    size_t total = 0;
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return 0;
        out.append(chunk, size_t(n));
        total += size_t(n);
        if (regularSize > 0 && total >= regularSize && size_t(n) < sizeof chunk) return 0;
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
    const int error = ReadToEnd(fd, out, S_ISREG(st.st_mode) ? size_t(st.st_size) : 0);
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

FileResult ReadFileBelow(const Text& folder, const Text& relative, ByteBuffer& out, unsigned* mode) {
    out.clear();
    if (int e = SeamError(FileAccess::Read, (folder.empty() ? Text() : folder + u"/") + relative)) return FileResult::Failure(e);
    const size_t slash = relative.rfind(u'/');
    ConfinedFolder below;
    // The folders on the way are opened as a batch opens its own, but may lie on another mount.
    if (const FileResult opened = below.Open(folder.empty() ? Text(u".") : folder,
                                             slash == Text::npos ? Text() : relative.substr(0, slash), false, false, true);
        !opened)
        return FileResult::Failure(opened.error);
    const int dir = below.Fd();
    const std::string name = Native(slash == Text::npos ? relative : relative.substr(slash + 1));
    struct stat st {};
    FileResult result;
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        result = FileResult::Failure(errno);
    } else if (S_ISLNK(st.st_mode)) {
        result = FileResult::Failure(ELOOP);
    } else if (!S_ISREG(st.st_mode)) {
        if (mode) *mode = st.st_mode;
        result = S_ISDIR(st.st_mode) ? FileResult::Failure(EISDIR)
                                     : FileResult::Failure(kNotRegularFile, NotRegularFileMessage(st.st_mode));
    } else {
        const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat opened {};
        if (fd < 0 || ::fstat(fd, &opened) != 0) {
            result = FileResult::Failure(errno);
            if (fd >= 0) ::close(fd);
        } else if (opened.st_ino != st.st_ino || opened.st_dev != st.st_dev || !S_ISREG(opened.st_mode)) {
            ::close(fd);  // swapped meanwhile
            if (mode) *mode = opened.st_mode;
            result = S_ISREG(opened.st_mode) ? FileResult::Failure(EAGAIN)
                                             : FileResult::Failure(kNotRegularFile, NotRegularFileMessage(opened.st_mode));
        } else {
            result = ReadOpened(fd, opened, out);
        }
    }
    return result;
}

bool IsLinkToFile(const Text& path, KeptLink& link) {
    const std::string native = Native(path);
    struct stat st {};
    if (::lstat(native.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
    char text[PATH_MAX];
    const ssize_t n = ::readlink(native.c_str(), text, sizeof text);
    const std::string real = RealPath(native);
    if (n <= 0 || real.empty() || ::stat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    link.text.assign(text, size_t(n));
    link.target = PathFromNative(real);
    return true;
}

LinkLeads WhereLinkLeads(const Text& path, KeptLink& link) {
    std::string at = Native(path);
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0) {
            if (hops == 0) return LinkLeads::NotALink;
            link.target = PathFromNative(at);
            if (errno != ENOENT) return LinkLeads::ElsewhereThanAFile;
            const std::string folder = FolderOf(at);
            return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? LinkLeads::ToMissingFile
                                                                          : LinkLeads::IntoMissingFolder;
        }
        if (!S_ISLNK(st.st_mode)) {
            if (hops == 0) return LinkLeads::NotALink;
            link.target = PathFromNative(at);
            return S_ISREG(st.st_mode) ? LinkLeads::ToFile : LinkLeads::ElsewhereThanAFile;
        }
        char text[PATH_MAX];
        const ssize_t n = ::readlink(at.c_str(), text, sizeof text);
        if (n <= 0 || size_t(n) >= sizeof text) break;
        const std::string next(text, size_t(n));
        if (hops == 0) link.text = next;
        at = next.front() == '/' ? next : FolderOf(at) + "/" + next;
    }
    link.target = PathFromNative(at);
    return LinkLeads::ElsewhereThanAFile;
}

FileResult PutLinkBack(const Text& path, const KeptLink& link) {
    const std::string native = Native(path);
    const std::string temporary = TemporaryName(FolderOf(native));
    if (::symlink(link.text.c_str(), temporary.c_str()) != 0) return FileResult::Failure(errno);
    if (::rename(temporary.c_str(), native.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return FileResult::Failure(error);
    }
    FlushFolder(FolderOf(native));
    return FileResult::Success();
}

FileResult ReadFileInSlices(const Text& path, size_t sliceBytes, const SliceReader& take) {
    int fd;
    struct stat st {};
    if (FileResult opened = OpenForReading(path, fd, st); !opened) return opened;
    std::vector<char> buffer(std::max<size_t>(sliceBytes, 16));
    size_t kept = 0;
    int error = 0;
    for (;;) {
        size_t filled = kept;
        bool atEnd = false;
        while (filled < buffer.size()) {
            const ssize_t n = ::read(fd, buffer.data() + filled, buffer.size() - filled);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) error = errno;
            if (n <= 0) {
                atEnd = true;
                break;
            }
            filled += size_t(n);
        }
        if (error != 0) break;
        size_t consumed = filled;
        if (!take(std::string_view(buffer.data(), filled), atEnd, consumed) || atEnd) break;
        // What the reader did not take yet comes first in the next slice.
        kept = filled - std::min(consumed, filled);
        if (kept >= buffer.size()) kept = 0;
        std::memmove(buffer.data(), buffer.data() + (filled - kept), kept);
    }
    ::close(fd);
    return error != 0 ? FileResult::Failure(error) : FileResult::Success();
}

FileResult FileBytes::Read(const Text& path) {
    struct stat st {};
    if (FileResult opened = Open(path, st); !opened) return opened;
    return ReadAfterOpen();
}

FileResult FileBytes::Open(const Text& path, struct stat& st) {
    Clear();
    FileResult opened = OpenForReading(path, fd_, st);
    if (opened) openedStat_ = st;
    return opened;
}

FileResult FileBytes::ReadAfterOpen() {
    if (fd_ < 0) return FileResult::Failure(EBADF);
    const int fd = fd_;
    const struct stat st = openedStat_;
    fd_ = -1;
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
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (map_ && released_ < map_ + mapSize_) ::munmap(released_, size_t(map_ + mapSize_ - released_));
    map_ = released_ = nullptr;
    mapSize_ = 0;
    data_ = nullptr;
    size_ = 0;
    ByteBuffer().swap(small_);
}

void SetFileErrorForTests(FileErrorSeam errorFor) {
    std::lock_guard<std::mutex> lock(g_seamLock);
    g_errorSeam = std::move(errorFor);
}

ScopedFileErrorForTests::ScopedFileErrorForTests(FileErrorSeam errorFor) {
    std::lock_guard<std::mutex> lock(g_seamLock);
    previous_ = std::exchange(g_errorSeam, std::move(errorFor));
}

ScopedFileErrorForTests::~ScopedFileErrorForTests() {
    std::lock_guard<std::mutex> lock(g_seamLock);
    g_errorSeam = std::move(previous_);
}

void SetFileWriteFailureForTests(std::function<bool(const Text&)> shouldFail) {
    if (!shouldFail) return SetFileErrorForTests(nullptr);
    SetFileErrorForTests([shouldFail = std::move(shouldFail)](FileAccess access, const Text& path) {
        return access == FileAccess::Write && shouldFail(path) ? ENOSPC : 0;
    });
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

FileResult RemoveFileHolding(const Text& path, uint64_t size, const Utf8Text& sha1) {
    const std::string native = Native(path);
    // What the name holds is proven first, through a descriptor; then the file is moved to a hidden
    // name and looked at there.
    const int fd = ::open(native.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return FileResult::Failure(errno);
    struct stat st {}, after {}, named {};
    bool holds = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && uint64_t(st.st_size) == size;
    if (holds) {
        Sha1Stream hash;
        char chunk[1 << 16];
        for (ssize_t n = 0; holds && (n = ::read(fd, chunk, sizeof chunk)) != 0;) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) holds = false;
            else hash.Update(chunk, size_t(n));
        }
        holds = holds && hash.Hex() == sha1 && ::fstat(fd, &after) == 0 && after.st_size == st.st_size &&
                SameTime(after.st_mtim, st.st_mtim);
    }
    if (!holds) {
        ::close(fd);
        return FileResult::Failure(EEXIST);
    }
    const std::string hidden = TemporaryName(FolderOf(native));
    if (const int error = RenameNoReplace(native, hidden)) {
        ::close(fd);
        return FileResult::Failure(error);
    }
    // The mark goes on once the file has only the hidden name (never on a name the user sees; a file
    // with other names keeps them unmarked, and its hidden name left by a kill is named, not removed):
    // a kill from here leaves a leftover that the next clearing removes, unless it was written since.
    const bool marked = st.st_nlink == 1 && MarkAsMovedAside(fd);
    (void)SeamError(FileAccess::Step, PathFromNative(hidden));
    // Only the file proven: the same one, unchanged since (where it bears the mark, the mark still fits).
    const bool same = ::lstat(hidden.c_str(), &named) == 0 && named.st_dev == st.st_dev && named.st_ino == st.st_ino &&
                      named.st_size == st.st_size && SameTime(named.st_mtim, st.st_mtim) && (!marked || IsMarkedTemporary(fd));
    if (same && ::unlink(hidden.c_str()) == 0) {
        ::close(fd);
        return FileResult::Success();
    }
    if (marked) RemoveProgramMark(fd);
    ::close(fd);
    // Not what was proven: it goes back to its name, or where a file was put there meanwhile, to
    // that name numbered, never to stay hidden.
    int back = RenameNoReplace(hidden, native);
    for (int n = 2; back == EEXIST && n < 1000; ++n) back = RenameNoReplace(hidden, native + " (" + std::to_string(n) + ")");
    return FileResult::Failure(back != 0 ? back : EEXIST);
}

FileResult RemoveFile(const Text& path) {
    if (::unlink(Native(path).c_str()) != 0) return FileResult::Failure(errno);
    return FileResult::Success();
}

bool PathExists(const Text& path) {
    struct stat st {};
    return ::lstat(Native(path).c_str(), &st) == 0;
}
