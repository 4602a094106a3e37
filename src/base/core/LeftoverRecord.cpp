// The record of a run's hidden files, and the clearing of what killed runs left.
#include "base/core/LeftoverRecord.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <sstream>

#include "base/core/ConfinedFolder.h"
#include "base/core/FileInternals.h"
#include "base/core/Folders.h"
#include "base/core/NativePath.h"
#include "base/core/SafeWrite.h"

namespace {

constexpr char kRunRecordPrefix[] = ".ztrun-";
// More than any run notes (about a hundred bytes a hidden name): a larger file is no record of ours.
constexpr off_t kMostRunRecordBytes = off_t(1) << 30;

std::string HexOf(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex = bytes.empty() ? "-" : "";
    for (unsigned char c : bytes) {
        hex += kDigits[c >> 4];
        hex += kDigits[c & 15];
    }
    return hex;
}

bool FromHex(const std::string& hex, std::string& bytes) {
    bytes.clear();
    if (hex == "-") return true;
    if (hex.size() % 2 != 0) return false;
    for (size_t i = 0; i < hex.size(); i += 2) {
        int value = 0;
        for (char c : {hex[i], hex[i + 1]}) {
            value *= 16;
            if (c >= '0' && c <= '9') value += c - '0';
            else if (c >= 'a' && c <= 'f') value += c - 'a' + 10;
            else return false;
        }
        bytes += char(value);
    }
    return true;
}

// The birth time where the file system keeps one (else 0): an inode number freed and given to a new
// file is not the file noted.
int64_t BirthOf(int fd) {
    struct statx sx {};
    if (::statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_BTIME, &sx) != 0 || !(sx.stx_mask & STATX_BTIME))
        return 0;
    return int64_t(sx.stx_btime.tv_sec) * 1'000'000'000 + sx.stx_btime.tv_nsec;
}
int64_t BirthAt(int dir, const char* name) {
    struct statx sx {};
    if (::statx(dir, name, AT_SYMLINK_NOFOLLOW, STATX_BTIME, &sx) != 0 || !(sx.stx_mask & STATX_BTIME)) return 0;
    return int64_t(sx.stx_btime.tv_sec) * 1'000'000'000 + sx.stx_btime.tv_nsec;
}

int64_t NanosecondsOf(const timespec& t) {
    return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

}  // namespace

std::shared_ptr<LeftoverRecord> LeftoverRecord::Begin() {
    const Text settings = ProgramFolder();
    if (settings.empty()) return nullptr;
    const int dir = ::open(PathToNative(settings).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return nullptr;
    for (int attempt = 0; attempt < 16; ++attempt) {
        unsigned char random[8];
        if (::getrandom(random, sizeof random, 0) != ssize_t(sizeof random)) break;
        const std::string name = kRunRecordPrefix + HexOf(std::string_view(reinterpret_cast<char*>(random), sizeof random));
        const int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) break;
        // Held for the run's life: a record nobody holds is a killed run's.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::unlinkat(dir, name.c_str(), 0);
            ::close(fd);
            break;
        }
        ::close(dir);
        return std::shared_ptr<LeftoverRecord>(new LeftoverRecord(fd, PathToNative(settings) + "/" + name));
    }
    ::close(dir);
    return nullptr;
}

LeftoverRecord::~LeftoverRecord() {
    // Removed while it is held: a clearing that opened it meanwhile finds it without a name, and leaves it.
    ::unlink(path_.c_str());
    ::close(fd_);
}

bool LeftoverRecord::IsRecordName(std::string_view name) {
    if (name.size() != sizeof kRunRecordPrefix - 1 + 16 || !name.starts_with(kRunRecordPrefix)) return false;
    for (char c : name.substr(sizeof kRunRecordPrefix - 1))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

void LeftoverRecord::Append(const std::string& line) {
    // One write a line, on a file opened for appending: lines of several threads never mix. Not
    // flushed: a killed process's writes are in the file all the same.
    (void)file_internals::WriteAll(fd_, line.data(), line.size());
}

uint32_t LeftoverRecord::NoteFolder(const Text& root, const Text& relative, bool crossMounts, int fd) {
    struct stat st {};
    (void)::fstat(fd, &st);
    std::lock_guard<std::mutex> hold(lock_);
    const uint32_t id = ++folders_;
    Append("F " + std::to_string(id) + " " + std::to_string(uint64_t(st.st_dev)) + " " +
           std::to_string(uint64_t(st.st_ino)) + " " + (crossMounts ? "1" : "0") + " " + HexOf(PathToNative(root)) +
           " " + HexOf(PathToNative(relative)) + "\n");
    return id;
}

void LeftoverRecord::NoteHidden(uint32_t folder, std::string_view name, int fd, bool movedAside) {
    struct stat st {};
    if (folder == 0 || ::fstat(fd, &st) != 0) return;
    Append("H " + std::to_string(folder) + " " + std::string(name) + " " + std::to_string(uint64_t(st.st_dev)) + " " +
           std::to_string(uint64_t(st.st_ino)) + " " + std::to_string(BirthOf(fd)) + " " + (movedAside ? "a " : "m ") +
           std::to_string(int64_t(st.st_size)) + " " + std::to_string(NanosecondsOf(st.st_mtim)) + "\n");
}

void LeftoverRecord::Withdraw(uint32_t folder, std::string_view name) {
    if (folder != 0) Append("W " + std::to_string(folder) + " " + std::string(name) + "\n");
}

namespace {

struct NotedFolder {
    uint64_t device = 0, inode = 0;
    bool crossMounts = false;
    Text root, relative;
};

struct NotedFile {
    uint64_t device = 0, inode = 0;
    int64_t birth = 0;
    bool movedAside = false;
    int64_t size = 0, modified = 0;
};

// A record's notes: its folders, and per folder and hidden name the files noted there (withdrawn ones
// left out). A line that is not one a run writes (one a full disk cut) is passed over: a file it may
// have named stays, and is named where a clearing comes across it.
void ParseRecord(const std::string& bytes, std::map<uint32_t, NotedFolder>& folders,
                 std::map<std::pair<uint32_t, std::string>, std::vector<NotedFile>>& files) {
    std::istringstream lines(bytes);
    std::string line;
    while (std::getline(lines, line)) {
        // A last line cut by the kill is no note.
        if (lines.eof() && !bytes.empty() && bytes.back() != '\n') break;
        std::istringstream fields(line);
        std::string kind;
        uint32_t id = 0;
        if (!(fields >> kind >> id) || id == 0) continue;
        if (kind == "F") {
            NotedFolder f;
            std::string cross, root, relative, rootBytes, relativeBytes;
            if (!(fields >> f.device >> f.inode >> cross >> root >> relative) || !FromHex(root, rootBytes) ||
                !FromHex(relative, relativeBytes))
                continue;
            f.crossMounts = cross == "1";
            f.root = PathFromNative(rootBytes);
            f.relative = PathFromNative(relativeBytes);
            folders[id] = std::move(f);
        } else if (kind == "H" || kind == "W") {
            std::string name;
            if (!(fields >> name) || name.size() != 9 || !IsTemporaryFileName(PathFromNative(name))) continue;
            if (kind == "W") {
                files.erase({id, name});
                continue;
            }
            NotedFile f;
            std::string how;
            if (!(fields >> f.device >> f.inode >> f.birth >> how >> f.size >> f.modified)) continue;
            f.movedAside = how == "a";
            files[{id, name}].push_back(f);
        }
    }
}

// Clears what one killed run's record names; its findings go into the sweep.
void ClearRecorded(const std::map<uint32_t, NotedFolder>& folders,
                   const std::map<std::pair<uint32_t, std::string>, std::vector<NotedFile>>& files, LeftoverSweep& sweep) {
    uint32_t openId = 0;
    std::unique_ptr<ConfinedFolder> open;
    bool usable = false;
    std::vector<uint32_t> flushed;
    for (const auto& [key, noted] : files) {
        const auto& [id, name] = key;
        const auto folder = folders.find(id);
        if (folder == folders.end()) continue;
        if (openId != id) {
            if (usable && open) (void)::fsync(open->Fd());
            openId = id;
            open = std::make_unique<ConfinedFolder>();
            const NotedFolder& f = folder->second;
            struct stat st {};
            // The folder itself as it was noted, reached as the run reached it: one moved away or put
            // in its place is not looked into.
            usable = open->Open(f.root, f.relative, false, false, f.crossMounts) && ::fstat(open->Fd(), &st) == 0 &&
                     uint64_t(st.st_dev) == f.device && uint64_t(st.st_ino) == f.inode;
        }
        if (!usable) continue;
        // The file is held from the look to the removal, which takes the name only while it still
        // holds this file.
        const int fd = ::openat(open->Fd(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;  // gone: nothing left
        struct stat st {};
        const int64_t birth = BirthAt(open->Fd(), name.c_str());
        const NotedFile* match = nullptr;
        if (::fstat(fd, &st) == 0)
            for (const NotedFile& f : noted)
                if (uint64_t(st.st_dev) == f.device && uint64_t(st.st_ino) == f.inode && (f.birth == 0 || f.birth == birth))
                    match = &f;
        // What holds the name now is no file the run noted there: not the run's to remove, nor to name.
        if (!match || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
            ::close(fd);
            continue;
        }
        const Text path = open->PathOf(PathFromNative(name));
        if (match->movedAside && (int64_t(st.st_size) != match->size || NanosecondsOf(st.st_mtim) != match->modified)) {
            sweep.kept.push_back({path, u"这是中断的批量处理移到一旁的原文件，之后又被改动过，没有删除"});
            ::close(fd);
            continue;
        }
        errno = 0;
        if (RemoveHiddenName(open->Fd(), name.c_str(), fd, st))
            ++sweep.removed;
        else if (errno != 0 && errno != ENOENT)  // (errno 0: another file took the name meanwhile)
            sweep.kept.push_back({path, u"这是中断的批量处理留下的，但删除不了（" + FileErrorMessage(errno) + u"）"});
        ::close(fd);
    }
    if (usable && open) (void)::fsync(open->Fd());
}

}  // namespace

LeftoverSweep ClearLeftoversOfKilledRuns() {
    LeftoverSweep sweep;
    const Text settings = ProgramFolder();
    if (settings.empty()) return sweep;
    const int dir = ::open(PathToNative(settings).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return sweep;
    std::vector<std::string> names;
    if (const int listed = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); listed >= 0) {
        if (DIR* list = ::fdopendir(listed)) {
            while (const dirent* e = ::readdir(list))
                if (LeftoverRecord::IsRecordName(e->d_name)) names.push_back(e->d_name);
            ::closedir(list);
        } else {
            ::close(listed);
        }
    }
    for (const std::string& name : names) {
        const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        // This user's own record of one name, whose run is gone (nobody holds it) and that its run did
        // not remove at its end.
        const bool dead = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                          st.st_nlink == 1 && st.st_size <= kMostRunRecordBytes && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                          ::fstat(fd, &st) == 0 && st.st_nlink == 1;
        std::string bytes;
        if (dead) {
            bytes.resize(size_t(st.st_size));
            size_t got = 0;
            for (ssize_t n; got < bytes.size() && (n = ::pread(fd, bytes.data() + got, bytes.size() - got, off_t(got))) != 0;) {
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) break;
                got += size_t(n);
            }
            bytes.resize(got);
            std::map<uint32_t, NotedFolder> folders;
            std::map<std::pair<uint32_t, std::string>, std::vector<NotedFile>> files;
            ParseRecord(bytes, folders, files);
            ClearRecorded(folders, files, sweep);
            (void)::unlinkat(dir, name.c_str(), 0);
        }
        ::close(fd);
    }
    ::close(dir);
    return sweep;
}
