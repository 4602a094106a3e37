// Safe single writes: a file is written beside its target under no name or a hidden one, flushed, and
// put in place whole by a link or a rename, so the target is either as it was or complete, also
// when the process is killed.
#include "base/core/SafeWrite.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/random.h>
#include <sys/xattr.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <cerrno>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "base/core/ConfinedFolder.h"
#include "base/core/FileInternals.h"
#include "base/core/Files.h"
#include "base/core/FolderLocks.h"
#include "base/core/LargeBuffer.h"
#include "base/core/LeftoverRecord.h"
#include "base/core/NativePath.h"
#include "base/core/ReplacedFiles.h"
#include "base/core/Sha1.h"

namespace fs = std::filesystem;
using namespace file_internals;

namespace {

// The mark of a temporary file this program made (an extended attribute, where the file system
// keeps them): only a file that bears it is ever cleared as a leftover. It goes before the file takes
// its target's name. Its value is a keyed digest of the file's device and inode under a key kept in
// this user's settings folder, readable by this user alone: a file that comes with an archive, a copy
// or another user's folder cannot bear it, whatever attributes it carries.
constexpr char kLeftoverMark[] = "user.zeltrac.temporary";
constexpr char kMarkKeyName[] = "临时文件标记密钥";
constexpr size_t kMarkKeySize = 32;

// The key in the open settings folder: empty unless it is this user's regular file of one name that
// no one else may read, holding a key and nothing else.
std::string ReadMarkKey(int dir) {
    const int fd = ::openat(dir, kMarkKeyName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::string();
    struct stat st {};
    std::string key(kMarkKeySize, '\0');
    const bool fit = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1 &&
                     (st.st_mode & 077) == 0 && st.st_size == off_t(kMarkKeySize) &&
                     ::pread(fd, key.data(), key.size(), 0) == ssize_t(key.size());
    ::close(fd);
    return fit ? key : std::string();
}

// Makes the key in the open settings folder, whole or not at all (written without a name, then
// linked in): the key there afterwards, whichever instance made it; empty when none can be had.
std::string MakeMarkKey(int dir) {
    std::string key(kMarkKeySize, '\0');
    if (::getrandom(key.data(), key.size(), 0) != ssize_t(key.size())) return std::string();
    const int fd = ::openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) return std::string();
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const bool made = ::fchmod(fd, 0600) == 0 && WriteAll(fd, key.data(), key.size()) == 0 && ::fsync(fd) == 0 &&
                      ::linkat(AT_FDCWD, self.c_str(), dir, kMarkKeyName, AT_SYMLINK_FOLLOW) == 0;
    ::close(fd);
    if (made) (void)::fsync(dir);
    return ReadMarkKey(dir);  // another instance's, when it came first
}

// This user's mark key, found (or made) once per settings folder; empty when there is none (then no
// file is marked, and no leftover is ever cleared).
std::string MarkKey() {
    static std::mutex lock;
    static Text folder;
    static bool looked = false;
    static std::string key;
    const Text settings = ProgramFolder();
    std::lock_guard<std::mutex> hold(lock);
    if (looked && settings == folder) return key;
    folder = settings;
    looked = true;
    key.clear();
    if (settings.empty()) return key;
    const int dir = ::open(Native(settings).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return key;
    key = ReadMarkKey(dir);
    if (key.empty()) key = MakeMarkKey(dir);
    ::close(dir);
    return key;
}

// What a mark vouches for: a file the program made (whatever it holds, as it is written after the
// mark), or a file of the user's that the program moves to a hidden name to remove or replace it
// (only as it was then: its size and modification time).
enum class MarkKind { Made, MovedAside };

// The mark the file bears when this program marked it as of that kind; empty when no key is to be had.
std::string MarkOf(const struct stat& st, MarkKind kind) {
    const std::string key = MarkKey();
    if (key.empty()) return std::string();
    std::string file = "temporary " + std::to_string(uint64_t(st.st_dev)) + " " + std::to_string(uint64_t(st.st_ino));
    if (kind == MarkKind::MovedAside)
        file = "moved aside " + std::to_string(uint64_t(st.st_dev)) + " " + std::to_string(uint64_t(st.st_ino)) + " " +
               std::to_string(int64_t(st.st_size)) + " " + std::to_string(int64_t(st.st_mtim.tv_sec)) + "." +
               std::to_string(int64_t(st.st_mtim.tv_nsec));
    // Its first 128 bits: a longer value no longer fits beside the inode on ext4, and every file
    // would cost a block of its own for the mark.
    return HmacSha1Hex(key, file).substr(0, 32);
}

std::string MarkOf(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? MarkOf(st, MarkKind::Made) : std::string();
}

void MarkTemporary(int fd) {
    if (fd < 0) return;
    if (const std::string mark = MarkOf(fd); !mark.empty())
        (void)::fsetxattr(fd, kLeftoverMark, mark.data(), mark.size(), 0);
}

// The open file's own path through this process's table (which reaches also a file opened only as a
// place, O_PATH, for which the f*xattr calls do not work); empty where /proc is missing.
bool CanLinkOpenFiles();
std::string SelfPath(int fd) {
    return CanLinkOpenFiles() ? "/proc/self/fd/" + std::to_string(fd) : std::string();
}

int CreateTemporaryFile(const std::string& folder, std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = TemporaryName(folder);
        // The mode passes through the umask, so a new target gets the permissions any other new
        // file would; nothing touches the process-wide umask.
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        MarkTemporary(fd);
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
// (or the kernel) cannot make one. It bears no mark: a file without a name is no leftover, and it
// takes the mark only before it takes a hidden name.
int CreateAnonymousFile(const std::string& folder) {
    if (!CanLinkOpenFiles()) return -1;
    int dir = AT_FDCWD;
    const char* name = folder.c_str();
    (void)ConfinedFolder::SplitNative(folder, dir, name);
    return ::openat(dir, name, O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
}

// True when the file's permission bits are the target's already, so that no chmod is needed (most
// replaced files have the mode a new file gets). After a chown, which clears the set-user-id and
// set-group-id bits, they are set again.
bool SameModeBits(bool known, bool chowned, const struct stat& own, const struct stat& target) {
    return known && !chowned && (own.st_mode & 07777) == (target.st_mode & 07777);
}


}  // namespace

namespace file_internals {

void MarkTemporaryFile(int fd) {
    MarkTemporary(fd);
}

// The mark is read and written through the descriptor; one open only as a place (O_PATH), where the
// f*xattr calls fail with EBADF, through its own path (SelfPath) instead.
void UnmarkTemporary(int fd) {
    if (::fremovexattr(fd, kLeftoverMark) == 0 || errno != EBADF) return;
    if (const std::string self = SelfPath(fd); !self.empty()) (void)::removexattr(self.c_str(), kLeftoverMark);
}

bool IsMarkedTemporary(int fd) {
    char value[128];
    ssize_t n = ::fgetxattr(fd, kLeftoverMark, value, sizeof value);
    if (n < 0 && errno == EBADF)
        if (const std::string self = SelfPath(fd); !self.empty())
            n = ::getxattr(self.c_str(), kLeftoverMark, value, sizeof value);
    struct stat st {};
    if (n <= 0 || ::fstat(fd, &st) != 0) return false;
    const std::string_view borne(value, size_t(n));
    for (const MarkKind kind : {MarkKind::Made, MarkKind::MovedAside})
        if (const std::string mark = MarkOf(st, kind); !mark.empty() && borne == mark) return true;
    return false;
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

bool RemoveHiddenName(int dir, const char* name, int fd, const struct stat& held) {
    struct stat named {};
    if (::fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_dev != held.st_dev ||
        named.st_ino != held.st_ino || ::unlinkat(dir, name, 0) != 0)
        return false;
    // Off only once the hidden name is gone: a file under it stays one the clearing can prove its own.
    if (held.st_nlink > 1) UnmarkTemporary(fd);
    return true;
}

// Gives the open file the name `to`, which must not exist: 0 or the errno (EEXIST when it does).
int LinkOpenFile(int fd, const std::string& to) {
    const std::string self = SelfPath(fd);
    int dir = AT_FDCWD;
    const char* name = to.c_str();
    (void)ConfinedFolder::SplitNative(to, dir, name);
    return ::linkat(AT_FDCWD, self.c_str(), dir, name, AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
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

// An open file takes over the owner, group and permission bits of the target it replaces.
void TakeOverAttributes(int fd, const struct stat& target) {
    struct stat own {};
    const bool known = ::fstat(fd, &own) == 0;
    const bool otherOwner = known && (own.st_uid != target.st_uid || own.st_gid != target.st_gid);
    if (otherOwner && ::fchown(fd, target.st_uid, target.st_gid) != 0) (void)::fchown(fd, uid_t(-1), target.st_gid);
    if (!SameModeBits(known, otherOwner, own, target) && ::fchmod(fd, target.st_mode & 07777) != 0)
        (void)::fchmod(fd, target.st_mode & 0777);
}

}  // namespace file_internals

namespace {
// Sets the mark (MarkOf) on the file open as fd, which may be open only as a place: false where it
// cannot be set.
bool SetMark(int fd, const std::string& mark) {
    if (mark.empty()) return false;
    if (::fsetxattr(fd, kLeftoverMark, mark.data(), mark.size(), 0) == 0) return true;
    const std::string self = errno == EBADF ? SelfPath(fd) : std::string();
    return !self.empty() && ::setxattr(self.c_str(), kLeftoverMark, mark.data(), mark.size(), 0) == 0;
}

// Marks a regular file of that kind through fd: false where no mark can be set.
bool SetMarkOn(int fd, MarkKind kind) {
    struct stat st {};
    return fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && SetMark(fd, MarkOf(st, kind));
}
}  // namespace

bool MarkAsMovedAside(int fd) {
    return SetMarkOn(fd, MarkKind::MovedAside);
}

void RemoveProgramMark(int fd) {
    UnmarkTemporary(fd);
}

BytePieces OnePiece(const void* data, size_t size) {
    return [data, size](const BytePut& put) {
        put(std::string_view(static_cast<const char*>(data), size));
        return true;
    };
}

FileResult WriteFileAtomically(const Text& path, const void* data, size_t size) {
    return WriteFileAtomically(path, OnePiece(data, size));
}

FileResult WriteFileAtomically(const Text& path, const BytePieces& pieces) {
    return StagedFile::WriteWhole(path, [&pieces](const BytePut& put, const WrittenDigest&) { return pieces(put); }, false);
}

FileResult WriteFileAtomically(const Text& path, const HashedBytePieces& pieces) {
    return StagedFile::WriteWhole(path, pieces, true);
}

FileResult StagedFile::WriteWhole(const Text& path, const HashedBytePieces& pieces, bool hash) {
    const std::string given = Native(path);
    // The main file of together-saves (the settings file) is written alone only under its folder's
    // save lock, and never over another instance's save: it would name that save's side files.
    std::unique_ptr<FolderSaveLock> lock;
    if (IsNotedMainFile(given)) {
        lock = std::make_unique<FolderSaveLock>(PathFromNative(FolderOf(given)));
        if (!lock->Result()) return lock->Result();
        if (ChangedSinceNoted(given))
            return FileResult::Failure(ESTALE, u"另一个窗口在这之后保存过这个文件，这次没有写入，以免它与一起保存的文件不一致：" + path);
    }
    std::string target = given;
    if (int e = ResolveLinks(target)) return FileResult::Failure(e);
    StagedFile staged;
    bool wanted = true;
    if (FileResult r = staged.StagePieces(target, path, pieces, true, wanted, hash); !r || !wanted) return r;
    FileResult placed = staged.CommitNative(target, true);
    if (placed && lock) NoteMainFile(given);
    return placed;
}

FileResult StagedFile::Stage(const Text& targetPath, const void* data, size_t size, bool flush) {
    return StageNative(Native(targetPath), targetPath, data, size, flush);
}

FileResult StagedFile::Stage(std::shared_ptr<const ConfinedFolder> folder, const Text& name, const ByteBuffer& bytes,
                             bool flush) {
    const std::string target = folder->NativeOf(name);
    const Text shown = folder->PathOf(name);
    FileResult staged = StageNative(target, shown, bytes.data(), bytes.size(), flush);
    if (staged) confined_ = std::move(folder);
    // A file system without nameless files: the file was made under a hidden name, which the folder's
    // record notes too.
    if (staged && !temporary_.empty() && confined_ && confined_->Record()) {
        const int fd = ::open(temporary_.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            confined_->Record()->NoteHidden(confined_->RecordNumber(), temporary_.substr(temporary_.rfind('/') + 1), fd, false);
            ::close(fd);
        }
    }
    return staged;
}

FileResult StagedFile::StageNative(const std::string& target, const Text& seamPath, const void* data, size_t size,
                                   bool flush) {
    bool wanted = true;
    const BytePieces one = OnePiece(data, size);
    return StagePieces(target, seamPath, [&one](const BytePut& put, const WrittenDigest&) { return one(put); }, flush, wanted);
}

namespace {
// Bytes written between two starts of their writeback (see FileWriter).
constexpr off_t kWritebackStep = off_t(8) << 20;
// Bytes a file's pieces may have made before the writes go to a thread of their own.
constexpr off_t kOwnThreadAfter = off_t(4) << 20;
// Bytes handed to that thread at a time, and how many such chunks may wait for it.
constexpr size_t kWriterChunk = size_t(4) << 20;
constexpr size_t kWriterQueue = 3;

// Writes a file's bytes in order: 0 or the errno of the first failed write or flush. A file that
// will be flushed has its writeback started every kWritebackStep bytes, so that the disk writes a
// large file while the rest of it is still being made, and the flush at the end waits for its last
// part only. Once a file's pieces have made kOwnThreadAfter bytes, later small pieces are copied into
// chunks that a thread writes meanwhile: the pieces of a text encoded as it goes are then made while
// the ones before are written. Asked for the digest of the bytes, the writer hashes them too: the
// first ones on the caller's thread as it writes them, the chunks on a thread of their own beside the
// one that writes them, so that neither the encoding nor the writing waits for the hash. A file that
// will be flushed also gets a thread that flushes what is written so far, again and again while the
// rest is written: a disk (a virtual one above all) that keeps the writes in a cache of its own
// empties that cache only when told, and the flush at the end would otherwise wait for all of it.
class FileWriter {
  public:
    // seamPath names the file to the test seam (FileAccess::Flush for the flushes meanwhile).
    FileWriter(int fd, bool flush, bool hash, const Text& seamPath)
        : fd_(fd), flush_(flush), seamPath_(seamPath), sha_(hash ? std::make_unique<Sha1Stream>() : nullptr) {}
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;
    ~FileWriter() { (void)Finish(); }

    // False once a write failed.
    bool Put(std::string_view piece) {
        if (!writer_.joinable() &&
            (written_ < kOwnThreadAfter || piece.size() >= kWriterChunk || !StartThreads())) {
            if (error_.load() == 0) {
                if (sha_) sha_->Update(piece.data(), piece.size());
                Write(piece);
            }
            return error_.load() == 0;
        }
        while (!piece.empty() && error_.load() == 0) {
            const size_t n = std::min(piece.size(), kWriterChunk - filling_.size());
            filling_.append(piece.data(), n);
            piece.remove_prefix(n);
            if (filling_.size() == kWriterChunk) Hand();
        }
        return error_.load() == 0;
    }
    // The SHA-1 of every byte put, once those handed to the threads are written; nothing may be put
    // afterwards.
    Utf8Text Digest() {
        if (writer_.joinable()) {
            Hand();
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return queue_.empty() || error_.load() != 0; });
            // A failed write makes the file unused; the digest then need not cover every byte.
            if (error_.load() != 0) return Utf8Text();
        }
        if (sha_ && digest_.empty()) digest_ = sha_->Hex();
        return digest_;
    }
    // Every byte put written (or the first failure): 0 or its errno.
    int Finish() {
        if (writer_.joinable()) {
            Hand();
            {
                std::lock_guard<std::mutex> lock(mutex_);
                done_ = true;
            }
            changed_.notify_all();
            writer_.join();
            if (hasher_.joinable()) hasher_.join();
            if (flusher_.joinable()) flusher_.join();
        }
        return error_.load();
    }

  private:
    enum Job { kWrite, kHash };

    // Starts the threads; false where the system refuses the writer's, and then this thread goes on
    // writing alone. Without a hasher of its own the writer hashes; without a flusher the flush at
    // the end does it all. The threads read what is set here only once a chunk is handed to them.
    bool StartThreads() {
        if (threadsRefused_) return false;
        writtenBytes_ = uint64_t(written_);
        try {
            writer_ = std::thread([this] { Run(kWrite); });
        } catch (const std::system_error&) {
            threadsRefused_ = true;
            return false;
        }
        try {
            if (sha_) hasher_ = std::thread([this] { Run(kHash); });
            if (flush_) flusher_ = std::thread([this] { FlushMeanwhile(); });
        } catch (const std::system_error&) {
        }
        hasherRuns_ = hasher_.joinable();
        filling_.reserve(kWriterChunk);
        return true;
    }

    // Writes on the thread that owns the writes at the time (the caller's, then the writer's).
    void Write(std::string_view bytes) {
        if (const int e = WriteAll(fd_, bytes.data(), bytes.size())) {
            error_.store(e);
            return;
        }
        written_ += off_t(bytes.size());
        if (flush_ && written_ - started_ >= kWritebackStep) {
            (void)::sync_file_range(fd_, started_, written_ - started_, SYNC_FILE_RANGE_WRITE);
            started_ = written_;
        }
    }
    void Hand() {
        if (filling_.empty()) return;
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return queue_.size() < kWriterQueue || error_.load() != 0; });
        queue_.push_back(std::move(filling_));
        lock.unlock();
        filling_ = ByteBuffer();
        filling_.reserve(kWriterChunk);
        changed_.notify_all();
    }
    // Takes the chunks in order for one job. A chunk leaves the queue once every job is done with it;
    // until then it stays where it is (a deque's elements do not move as others come and go).
    void Run(Job job) {
        size_t& next = job == kWrite ? writtenChunks_ : hashedChunks_;
        for (;;) {
            const ByteBuffer* chunk = nullptr;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [&] { return next < queue_.size() || done_; });
                if (next == queue_.size()) return;
                chunk = &queue_[next];
            }
            if (error_.load() == 0) {
                const bool hashHere = sha_ && (job == kHash || !hasherRuns_);
                if (hashHere) sha_->Update(chunk->data(), chunk->size());
                if (job == kWrite) Write(std::string_view(chunk->data(), chunk->size()));
            }
            {
                std::lock_guard<std::mutex> lock(mutex_);
                ++next;
                if (job == kWrite) writtenBytes_ += chunk->size();
                while (writtenChunks_ > 0 && (!hasherRuns_ || hashedChunks_ > 0)) {
                    queue_.pop_front();
                    --writtenChunks_;
                    if (hasherRuns_) --hashedChunks_;
                }
            }
            changed_.notify_all();
        }
    }

    // The flusher: flushes whenever kWritebackStep more bytes were written since its last flush, until
    // the writes end. A failed flush fails the file: its error is told once only, to this flush, and
    // the one at the end would not see it.
    void FlushMeanwhile() {
        uint64_t flushed = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [&] {
                    return done_ || error_.load() != 0 || writtenBytes_ - flushed >= uint64_t(kWritebackStep);
                });
                if (done_ || error_.load() != 0) return;
                flushed = writtenBytes_;
            }
            int error = SeamError(FileAccess::Flush, seamPath_);
            if (error == 0 && ::fdatasync(fd_) != 0 && errno != EINTR) error = errno;
            if (error != 0) {
                int expected = 0;
                error_.compare_exchange_strong(expected, error);
                changed_.notify_all();
                return;
            }
        }
    }

    const int fd_;
    const bool flush_;
    const Text seamPath_;
    off_t written_ = 0, started_ = 0;  // owned by the thread that writes
    std::atomic<int> error_{0};
    ByteBuffer filling_;  // the caller's chunk being filled
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<ByteBuffer> queue_;  // chunks handed over, not yet done with by every job
    size_t writtenChunks_ = 0;      // of the queue's chunks, how many the writer is done with
    size_t hashedChunks_ = 0;       // and the hasher
    uint64_t writtenBytes_ = 0;     // so far, for the flusher (once the threads run)
    bool done_ = false;
    bool threadsRefused_ = false;
    bool hasherRuns_ = false;  // the chunks are hashed on a thread of their own
    std::unique_ptr<Sha1Stream> sha_;  // of the bytes written, when asked for
    Utf8Text digest_;                  // once asked for
    std::thread writer_, hasher_, flusher_;
};

// Writes the pieces to fd: 0 or the errno of the failed write; `wanted` is what the pieces answered.
// The bytes are hashed only with `hash`.
int WritePieces(int fd, const HashedBytePieces& pieces, bool flush, bool hash, bool& wanted, const Text& seamPath) {
    FileWriter writer(fd, flush, hash, seamPath);
    wanted = pieces([&writer](std::string_view piece) { return writer.Put(piece); },
                    [&writer] { return writer.Digest(); });
    return writer.Finish();
}
}  // namespace

FileResult StagedFile::StagePieces(const std::string& target, const Text& seamPath, const HashedBytePieces& pieces,
                                   bool flush, bool& wanted, bool hash) {
    Discard();
    folder_ = FolderOf(target);
    flush_ = flush;
    if (const int fd = CreateAnonymousFile(folder_); fd >= 0) {
        int error = WritePieces(fd, pieces, flush, hash, wanted, seamPath);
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
    marked_ = true;
    int error = WritePieces(fd, pieces, flush, hash, wanted, seamPath);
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
    // A free name is simply taken (the file bears no mark); the link never replaces anything. A
    // name that is there needs no try.
    int error = replacing ? EEXIST : LinkOpenFile(fd_, target);
    if (error == EEXIST && replace) {
        // Replacing needs a rename: the file gets a hidden name for that moment, the very next step
        // before the rename, so it bears no mark (one would be under the target's name an instant, or
        // a kill would leave it there); a folder's record notes it. A kill between the two leaves the
        // hidden name, which the next clearing removes where the record noted it and names elsewhere.
        std::string hidden;
        error = EEXIST;
        for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
            hidden = TemporaryName(folder_);
            if (confined_ && confined_->Record())
                confined_->Record()->NoteHidden(confined_->RecordNumber(), hidden.substr(hidden.rfind('/') + 1), fd_, false);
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

FileResult StagedFile::CommitAs(const Text& name, bool replace, ReplacedFiles* replaced, const struct stat* there) {
    if (!confined_) return FileResult::Failure(ENOENT);
    if (int e = SeamError(FileAccess::Place, confined_->PathOf(name))) {
        Discard();
        return FileResult::Failure(e);
    }
    return CommitChecked(confined_->NativeOf(name), replace, replaced, there && S_ISREG(there->st_mode) ? there : nullptr);
}

FileResult StagedFile::CommitNative(const std::string& target, bool replace, ReplacedFiles* replaced) {
    if (int e = SeamError(FileAccess::Place, PathFromNative(target))) {
        Discard();
        return FileResult::Failure(e);
    }
    return CommitChecked(target, replace, replaced);
}

FileResult StagedFile::CommitChecked(const std::string& target, bool replace, ReplacedFiles* replaced,
                                     const struct stat* there) {
    if (fd_ >= 0) return CommitAnonymous(target, replace, replaced);
    if (temporary_.empty()) return FileResult::Failure(ENOENT);
    int error = 0;
    // A parked file kept open is held through its descriptor; another is opened only where its mark
    // is to come off.
    const bool kept = parked_ >= 0;
    const int placedFile = kept      ? std::exchange(parked_, -1)
                           : marked_ ? ::open(temporary_.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC)
                                     : -1;
    // The mark comes off before the file has its target's name (and before it takes over a mode that
    // would keep its owner from taking it off): a name of the user's never bears it, not for an
    // instant, nor after a kill. Until the rename the file has only its hidden name, unmarked for that
    // step alone.
    if (marked_ && placedFile >= 0) UnmarkTemporary(placedFile);
    // The file ParkToReplace held: still the one at the name, as the caller just found it.
    const int ready = std::exchange(replacing_, -1);
    const bool readied = ready >= 0 && replace && replaced && there && there->st_dev == replacingStatus_.st_dev &&
                         there->st_ino == replacingStatus_.st_ino;
    // One that is not (gone from the name meanwhile) may be the last of its file: given back there too.
    if (ready >= 0 && !readied) LetGoReplacedFile(ready, replaced, replaced != nullptr);
    if (replace) {
        struct stat st {};
        if (there)
            st = *there;
        else if (::stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            st.st_mode = 0;
        if (st.st_mode != 0 && kept)
            TakeOverAttributes(placedFile, st);
        else if (st.st_mode != 0)
            TakeOverAttributes(temporary_, st);
        const int held = readied ? ready : HoldReplacedFile(target, replaced);
        if (::rename(temporary_.c_str(), target.c_str()) != 0) error = errno;
        LetGoReplacedFile(held, replaced, error == 0);
    } else {
        error = RenameNoReplace(temporary_, target);
    }
    // A file that stays under its hidden name (for another try, or to go) bears its mark again.
    if (error != 0 && marked_ && placedFile >= 0) MarkTemporary(placedFile);
    if (placedFile >= 0) ::close(placedFile);
    // A name that is taken leaves the temporary file for another try under another name.
    if (error == EEXIST) return FileResult::Failure(error);
    if (error != 0) {
        Discard();
        return FileResult::Failure(error);
    }
    temporary_.clear();
    marked_ = false;
    if (flush_) FlushFolder(folder_);
    return FileResult::Success();
}

void StagedFile::NoteOrMark(int fd, const std::string& hidden) {
    if (confined_ && confined_->Record()) {
        confined_->Record()->NoteHidden(confined_->RecordNumber(), hidden.substr(hidden.rfind('/') + 1), fd, false);
    } else {
        MarkTemporary(fd);
        marked_ = true;
    }
}

FileResult StagedFile::CommitAsHidden(const Text& name) {
    if (!confined_) return FileResult::Failure(ENOENT);
    if (int e = SeamError(FileAccess::Place, confined_->PathOf(name))) {
        Discard();
        return FileResult::Failure(e);
    }
    const std::string target = confined_->NativeOf(name);
    int error = 0;
    if (fd_ >= 0) {
        NoteOrMark(fd_, target);
        error = LinkOpenFile(fd_, target);
        if (error == 0) {
            ::close(fd_);
            fd_ = -1;
        }
    } else if (temporary_.empty()) {
        error = ENOENT;
    } else {
        // Marked as it was made or parked, or noted under its name then: noted under this one too.
        const int fd = parked_ >= 0 ? parked_ : ::open(temporary_.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0 && confined_->Record()) confined_->Record()->NoteHidden(confined_->RecordNumber(), PathToNative(name), fd, false);
        if (fd >= 0 && fd != parked_) ::close(fd);
        error = RenameNoReplace(temporary_, target);
        if (error == 0) {
            temporary_.clear();
            if (parked_ >= 0) ::close(std::exchange(parked_, -1));
        }
    }
    if (error == EEXIST) return FileResult::Failure(error);
    if (error != 0) {
        Discard();
        return FileResult::Failure(error);
    }
    confined_.reset();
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

FileResult StagedFile::Park(bool keepOpen) {
    if (fd_ < 0) return FileResult::Success();
    int error = EEXIST;
    std::string name;
    // A hidden name left by a kill is cleared later only where the folder's record noted it, or where
    // it has none, when the file bears the mark.
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        name = TemporaryName(folder_);
        NoteOrMark(fd_, name);
        error = LinkOpenFile(fd_, name);
    }
    if (error != 0) {
        Discard();
        return FileResult::Failure(error);
    }
    if (keepOpen)
        parked_ = fd_;
    else
        ::close(fd_);
    fd_ = -1;
    temporary_ = std::move(name);
    return FileResult::Success();
}

FileResult StagedFile::ParkToReplace(const Text& name) {
    if ((fd_ < 0 && parked_ < 0) || !confined_) return FileResult::Success();
    const int there = ::openat(confined_->Fd(), PathToNative(name).c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (there < 0) return FileResult::Success();
    struct stat st {};
    if (::fstat(there, &st) != 0) {
        ::close(there);
        return FileResult::Success();
    }
    if (fd_ >= 0) {
        StartWriteback();
        if (FileResult parked = Park(true); !parked) {
            ::close(there);
            return parked;
        }
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(there);
        return FileResult::Success();
    }
    if (replacing_ >= 0) ::close(replacing_);
    replacing_ = there;
    replacingStatus_ = st;
    return FileResult::Success();
}

void StagedFile::Discard() {
    if (replacing_ >= 0) ::close(std::exchange(replacing_, -1));
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (parked_ >= 0) {
        ::close(parked_);
        parked_ = -1;
    }
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
    marked_ = false;
    confined_.reset();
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
    // Files saved together replace a link as a name: the record of the save names only files in
    // the main file's folder, and a link there may lead anywhere.
    if (placement_ != Placement::Together)
        if (int e = ResolveLinks(target)) return FileResult::Failure(e);
    auto staged = std::make_unique<StagedFile>();
    if (FileResult r = staged->StageNative(target, path, bytes.data(), bytes.size(), false); !r) return r;
    Item item{path, std::move(target), std::move(staged), std::move(placed), {}, 0};
    if (placement_ == Placement::Together) {
        item.fresh = Sha1Hex(bytes);
        item.size = bytes.size();
    }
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
    // The folder save lock's file, which a killed holder leaves for the next one to take over.
    if (name == u".ztlock") return true;
    // A run's record of hidden names (LeftoverRecord.h), in the settings folder.
    if (name.size() == 23 && LeftoverRecord::IsRecordName(ToUtf8(name))) return true;
    if (name.size() != 9 || name.substr(0, 3) != u".zt") return false;
    for (char16_t c : name.substr(3))
        if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))) return false;
    return true;
}

namespace {
// Whether the open folder holds the record of a together-save.
bool HoldsSaveRecord(int dir) {
    const int listed = dir >= 0 ? ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    DIR* list = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!list) {
        if (listed >= 0) ::close(listed);
        return false;
    }
    bool found = false;
    while (const dirent* e = ::readdir(list))
        if (std::string_view(e->d_name).starts_with(".ztsave-")) {
            found = true;
            break;
        }
    ::closedir(list);
    return found;
}

// Why a hidden name of the program's form is not a leftover the program can prove its own, for the
// summary: what the entry is, or whose, or that it bears no mark of the program that fits it.
Text UnprovenBecause(int fd, const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return u"这是一个文件夹";
    if (S_ISLNK(st.st_mode)) return u"这是一个符号链接";
    if (!S_ISREG(st.st_mode)) return NotRegularFileMessage(st.st_mode);
    if (st.st_uid != ::geteuid()) {
        struct passwd entry {}, *found = nullptr;
        char buffer[1024];
        const Text owner = ::getpwuid_r(st.st_uid, &entry, buffer, sizeof buffer, &found) == 0 && found
                               ? ToText(found->pw_name)
                               : ToText(std::to_string(st.st_uid));
        return u"属于用户 " + owner;
    }
    char value[128];
    const std::string self = SelfPath(fd);
    if (!self.empty() && ::getxattr(self.c_str(), kLeftoverMark, value, sizeof value) > 0)
        return u"它带的标记与文件不符（标记之后改动过，或是复制来的）";
    return u"它没有本程序的标记";
}

// The leftovers of the open folder cleared through it: no name above it is taken again. The folder's
// save lock is tried once, never waited for: a folder whose lock is held elsewhere is left as it is,
// and the report says why.
LeftoverClearing ClearLeftoversIn(int dir, const Text& shown) {
    LeftoverClearing report;
    FolderSaveLock lock(dir, shown, false);
    if (!lock.Result()) {
        report.notLookedAt = lock.Result().message;
        return report;
    }
    if (FolderUsedElsewhere(dir, FolderUseKind::Results)) return report;
    const int parent = ::openat(dir, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool records = HoldsSaveRecord(dir) || HoldsSaveRecord(parent);
    if (parent >= 0) ::close(parent);
    if (records) return report;
    const int listed = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* list = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!list) {
        if (listed >= 0) ::close(listed);
        return report;
    }
    const Text folder = shown.empty() || shown.back() == u'/' ? shown : shown + u"/";
    while (const dirent* e = ::readdir(list)) {
        const std::string name = e->d_name;
        if (name.size() != 9 || !IsTemporaryFileName(PathFromNative(name))) continue;
        // Only a file this program made, or moved aside and left as it was: this user's regular file
        // that bears the program's mark for it. A file of the user's that merely has such a name stays,
        // and is named.
        const int fd = ::openat(dir, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        const bool ours = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && IsMarkedTemporary(fd);
        if (!ours) {
            if (st.st_ino != 0) report.kept.push_back({folder + PathFromNative(name), UnprovenBecause(fd, st)});
            ::close(fd);
            continue;
        }
        // A window of this user that began writing here since the look above: its hidden files are
        // not leftovers (it marks the folder before it writes).
        if (FolderUsedElsewhere(dir, FolderUseKind::Results)) {
            ::close(fd);
            break;
        }
        // An article moved aside that keeps another name (its backup) no longer bears the mark.
        if (RemoveHiddenName(dir, name.c_str(), fd, st)) ++report.removed;
        ::close(fd);
    }
    ::closedir(list);
    if (report.removed > 0) (void)::fsync(dir);
    return report;
}
}  // namespace

LeftoverClearing ClearLeftoverTemporaryFiles(const Text& folder) {
    // The folder itself, not a link in its place.
    const int dir = ::open(Native(folder).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return LeftoverClearing();
    LeftoverClearing report = ClearLeftoversIn(dir, folder);
    ::close(dir);
    return report;
}

LeftoverClearing ClearLeftoverTemporaryFiles(const ConfinedFolder& folder) {
    return folder.IsOpen() ? ClearLeftoversIn(folder.Fd(), folder.Path()) : LeftoverClearing();
}
