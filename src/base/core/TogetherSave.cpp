// The together-save: the files of one save (a scheme and its lists, the settings and theirs) are put in
// place all or none, also across a kill, by a record beside the main file that the next load reads.
// The record may come from elsewhere (a scheme folder from a download or a shared drive): before
// anything of it is done, every file it names must lie in the main file's folder, reached without a
// link, and every hidden file must be this user's and hold exactly the content the record says.
#include "base/core/TogetherSave.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "base/core/FileInternals.h"
#include "base/core/Files.h"
#include "base/core/FolderLocks.h"
#include "base/core/FileDigests.h"
#include "base/core/NativePath.h"
#include "base/core/SafeWrite.h"
#include "base/core/Sha1.h"

namespace fs = std::filesystem;
using namespace file_internals;

namespace {
// The record's name says how far the commit got: prepared (the new files may not all have their
// hidden names yet: a killed commit is undone), placing (every new file is on the disk: a killed
// commit is completed) or undoing.
enum class SaveState : char { Prepared = 'p', Placing = 'f', Undoing = 'b' };
constexpr char kRecordPrefix[] = ".ztsave-";
constexpr char kRecordHeader[] = "zeltrac together-save 2";
constexpr size_t kFieldsPerEntry = 7;
// More files than any save of the program writes at once.
constexpr size_t kMostRecordEntries = 100000;
// Longer than any field a save writes (a path below the main file's folder), and more bytes than a
// record of the program's saves takes (about 200 a file).
constexpr size_t kMostFieldBytes = PATH_MAX;
constexpr uint64_t kMostRecordBytes = uint64_t(64) << 20;

// What a file holds, told by its content rather than its inode: inode numbers change when some file
// systems (FAT) are mounted again, and a copied folder has new ones. A symbolic link (a target may
// be one: it is replaced as a name) is told by the text it holds.
struct ContentMark {
    bool link = false;
    uint64_t size = 0;
    std::string sha1;
    bool operator==(const ContentMark&) const = default;
};

struct SaveEntry {
    std::string relative;  // the target relative to the main file's folder, by where it really lies
    std::string target;    // native; its last part is never followed
    std::string staged;    // the new file's hidden name, in the target's folder
    ContentMark fresh;
    std::string backup;    // the old file's hidden second name; empty when the target is new
    ContentMark old;
};

// The main files as this process last found them (before a load) or left them (after a save): a
// change since is another instance's save.
struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified {};
    bool operator==(const FileStamp& o) const {
        return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};
std::mutex g_stampsLock;
std::map<std::string, FileStamp>& Stamps() {
    static std::map<std::string, FileStamp> stamps;
    return stamps;
}

FileStamp StampOf(const std::string& path) {
    FileStamp stamp;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return stamp;
    stamp = {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim};
    return stamp;
}

std::string RecordName(const std::string& mainFile, SaveState state) {
    const std::string name = fs::path(mainFile).filename().string();
    return kRecordPrefix + Sha1Hex(name.data(), name.size()).substr(0, 16) + "." + char(state);
}

std::string RecordPath(const std::string& mainFile, SaveState state) {
    return FolderOf(mainFile) + "/" + RecordName(mainFile, state);
}

// Tells a test that one more change is on the disk.
void SaveStep(const std::string& path) {
    (void)SeamError(FileAccess::Step, PathFromNative(path));
}

std::string NameOf(const std::string& path) {
    return fs::path(path).filename().string();
}

std::string RelativeFolderOf(const std::string& relative) {
    const size_t slash = relative.rfind('/');
    return slash == std::string::npos ? std::string() : relative.substr(0, slash);
}

// A hidden name in the folder that nothing has yet, nor any name in `taken`.
std::string FreeHiddenName(const std::string& folder, std::vector<std::string>& taken) {
    std::string name;
    struct stat st {};
    do name = TemporaryName(folder);
    while (::lstat(name.c_str(), &st) == 0 || std::find(taken.begin(), taken.end(), name) != taken.end());
    taken.push_back(name);
    return name;
}

// The path relative to the main file's real folder, by where its own folder really lies (a folder
// link inside is resolved, its last part is not); false when it lies outside.
bool RelativeToMainFolder(const std::string& mainReal, const std::string& path, std::string& relative) {
    const std::string folder = RealPath(FolderOf(path));
    if (folder.empty() || mainReal.empty()) return false;
    const std::string name = NameOf(path);
    if (name.empty() || name == "." || name == "..") return false;
    if (folder == mainReal) {
        relative = name;
        return true;
    }
    const std::string prefix = mainReal == "/" ? mainReal : mainReal + "/";
    if (folder.compare(0, prefix.size(), prefix) != 0) return false;
    relative = folder.substr(prefix.size()) + "/" + name;
    return true;
}

bool IsPlainRelative(const std::string& relative) {
    if (relative.empty() || relative.front() == '/') return false;
    for (const fs::path& part : fs::path(relative))
        if (part == ".." || part == "." || part.empty()) return false;
    return relative.find("//") == std::string::npos && relative.back() != '/';
}

bool IsHiddenName(const std::string& name) {
    return name.size() == 9 && IsTemporaryFileName(PathFromNative(name));
}

// The mark of the file (or symbolic link) at name in the folder; false when there is none, or it is
// neither. With st, its status too.
bool ReadMark(int dir, const std::string& name, ContentMark& mark, struct stat* status = nullptr) {
    struct stat st {};
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (status) *status = st;
    if (S_ISLNK(st.st_mode)) {
        char text[PATH_MAX];
        const ssize_t n = ::readlinkat(dir, name.c_str(), text, sizeof text);
        if (n < 0) return false;
        mark.link = true;
        mark.size = size_t(n);
        mark.sha1 = Sha1Hex(text, size_t(n));
        return true;
    }
    if (!S_ISREG(st.st_mode)) return false;
    // Hashed as it is read: a file of any size is never held whole (the old side file of a large
    // text is as large as the text); one read before and unchanged since is not read again.
    struct stat opened {};
    uint64_t size = 0;
    if (!Sha1OfFileAt(dir, name.c_str(), mark.sha1, size, opened) || opened.st_ino != st.st_ino ||
        opened.st_dev != st.st_dev)
        return false;
    mark.link = false;
    mark.size = size;
    return true;
}

// The file at name holds what the mark says. A hidden file of a save must also be this user's own and
// have no other name: a file of someone else's, or a second name of one, is never taken for it.
bool HoldsMark(int dir, const std::string& name, const ContentMark& expected, bool hidden) {
    struct stat st {};
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (hidden && (st.st_uid != ::geteuid() || !S_ISREG(st.st_mode) || st.st_nlink != 1)) return false;
    if (S_ISREG(st.st_mode) && (expected.link || uint64_t(st.st_size) != expected.size)) return false;
    ContentMark mark;
    return ReadMark(dir, name, mark) && mark == expected;
}

bool SameFileAt(int dir, const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    return ::fstatat(dir, a.c_str(), &sa, AT_SYMLINK_NOFOLLOW) == 0 &&
           ::fstatat(dir, b.c_str(), &sb, AT_SYMLINK_NOFOLLOW) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Files from this size on that a save replaces have their mark read while the new ones are written.
constexpr off_t kMarkAheadFrom = off_t(1) << 20;

// Large files that saves replaced, closed on threads of their own.
ReplacedFiles& OldFilesGoing() {
    static ReplacedFiles files;
    return files;
}

// The mark of a file a save will replace, read ahead of the commit, while the new files are written,
// and the file's status after the read. For the save's record the commit takes it only while the
// file's status is still the same: any change to a file gives it a new change time, unless it changed
// shortly before the read began (StatusOfRead), or through a shared mapping; a file changed so is
// only found not to hold what the record says if the save is mended, and is then left as it is. The
// check before the file is written over (`wanted`) takes the bytes read here, during the save.
struct MarkAhead {
    bool usable = false;
    ContentMark mark;
    struct stat status {};
    FileDigest read;
};

MarkAhead ReadMarkAhead(const std::string& path) {
    MarkAhead ahead;
    const timespec began = ReadBeginsNow();
    const int dir = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return ahead;
    const std::string name = NameOf(path);
    FileDigest& read = ahead.read;
    read.read = Sha1OfFileAt(dir, name.c_str(), read.sha1, read.size, read.status);
    if (read.read && ::fstatat(dir, name.c_str(), &ahead.status, AT_SYMLINK_NOFOLLOW) == 0) {
        ahead.mark = {false, read.size, read.sha1};
        ahead.usable = StatusOfRead(began, read.status, ahead.status, read.size).steady;
    }
    ::close(dir);
    return ahead;
}

std::string FormatMark(const ContentMark& mark) {
    return (mark.link ? "l" : "") + std::to_string(mark.size);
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
        field(NameOf(e.staged));
        field(FormatMark(e.fresh));
        field(e.fresh.sha1);
        field(e.backup.empty() ? std::string() : NameOf(e.backup));
        field(e.backup.empty() ? std::string() : FormatMark(e.old));
        field(e.backup.empty() ? std::string() : e.old.sha1);
    }
    return bytes;
}

bool ParseMark(const std::string& size, const std::string& sha1, ContentMark& mark) {
    std::string digits = size;
    mark.link = !digits.empty() && digits.front() == 'l';
    if (mark.link) digits.erase(0, 1);
    if (digits.empty() || digits.size() > 19 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
    mark.size = std::stoull(digits);
    mark.sha1 = sha1;
    return sha1.size() == 40 && sha1.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The folders of a record's entries, each opened from the main file's folder one part at a time
// without following a link: a record cannot reach past a folder link, nor out of the folder.
class EntryFolders {
  public:
    explicit EntryFolders(const std::string& mainFolder)
        : main_(::open(mainFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~EntryFolders() {
        for (auto& [name, fd] : open_) ::close(fd);
        if (main_ >= 0) ::close(main_);
    }
    EntryFolders(const EntryFolders&) = delete;
    EntryFolders& operator=(const EntryFolders&) = delete;

    // The folder relative to the main file's; -1 when a part is missing, a link or no folder.
    int Open(const std::string& relative) {
        if (relative.empty()) return main_;
        if (auto it = open_.find(relative); it != open_.end()) return it->second;
        const size_t slash = relative.rfind('/');
        const int parent = Open(slash == std::string::npos ? std::string() : relative.substr(0, slash));
        if (parent < 0) return -1;
        const std::string name = slash == std::string::npos ? relative : relative.substr(slash + 1);
        const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            // A link or something that is no folder, where the record says a folder is.
            if (errno != ENOENT) elsewhere_ = true;
            return -1;
        }
        open_[relative] = fd;
        return fd;
    }
    // A folder of the record was a link or no folder: it reaches elsewhere.
    bool ReachesElsewhere() const { return elsewhere_; }
    int Of(const SaveEntry& e) { return Open(RelativeFolderOf(e.relative)); }
    void FlushAll() {
        for (auto& [name, fd] : open_) (void)::fsync(fd);
        if (main_ >= 0) (void)::fsync(main_);
    }

  private:
    int main_;
    std::map<std::string, int> open_;
    bool elsewhere_ = false;
};

// Every file the record names really lies in the main file's folder: its folders are no links, and a
// target that is a link leads to a file in the folder too. Else the record is not one of ours.
bool NamesOnlyItsFolder(const std::string& mainFile, const std::vector<SaveEntry>& entries) {
    EntryFolders folders(FolderOf(mainFile));
    const std::string mainReal = RealPath(FolderOf(mainFile));
    for (const SaveEntry& e : entries) {
        const int dir = folders.Of(e);
        if (folders.ReachesElsewhere()) return false;
        struct stat st {};
        if (dir < 0 || ::fstatat(dir, NameOf(e.target).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode))
            continue;
        std::string pointed = e.target, relative;
        if (ResolveLinks(pointed) != 0 || !RelativeToMainFolder(mainReal, pointed, relative)) return false;
    }
    return true;
}

// Hands each NUL-ended field of a record to `take`, reading the file in pieces from its start: the
// record is never held whole. False when a field is longer than any a save writes, the last one has
// no NUL, `take` says stop, or a read fails (error then says why).
bool ReadRecordFields(int fd, const std::function<bool(std::string&)>& take, int& error) {
    if (::lseek(fd, 0, SEEK_SET) != 0) {
        error = errno;
        return false;
    }
    char chunk[1 << 16];
    std::string field;
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n == 0) return field.empty();
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        for (const char *at = chunk, *end = chunk + n; at < end;) {
            const char* nul = static_cast<const char*>(std::memchr(at, '\0', size_t(end - at)));
            const size_t length = size_t((nul ? nul : end) - at);
            if (field.size() + length > kMostFieldBytes) return false;
            field.append(at, length);
            if (!nul) break;
            if (!take(field)) return false;
            field.clear();
            at = nul + 1;
        }
    }
}

// Reads a record back: its entries, each a plain path below the main file's folder, named once, with
// hidden names of this program that no other entry names. Anything else and the record is not one
// of ours: nothing of it is done. Its fields are counted before any entry is built.
bool ParseSaveRecord(const std::string& mainFile, int fd, std::vector<SaveEntry>& entries, int& error) {
    size_t count = 0;
    const auto counted = [&count](std::string& field) {
        return ++count > 1 || field == kRecordHeader ? count <= 1 + kMostRecordEntries * kFieldsPerEntry : false;
    };
    if (!ReadRecordFields(fd, counted, error) || count == 0 || (count - 1) % kFieldsPerEntry != 0) return false;
    entries.reserve((count - 1) / kFieldsPerEntry);
    std::vector<std::string> targets, hidden, fields;
    size_t index = 0;
    const auto build = [&](std::string& field) {
        if (index++ == 0) return true;  // the header, counted above
        if (index > count) return false;  // grown since
        fields.push_back(std::move(field));
        if (fields.size() < kFieldsPerEntry) return true;
        SaveEntry e;
        e.relative = fields[0];
        if (!IsPlainRelative(e.relative)) return false;
        const std::string folder = RelativeFolderOf(e.relative);
        if (!IsHiddenName(fields[1]) || !ParseMark(fields[2], fields[3], e.fresh)) return false;
        e.target = FolderOf(mainFile) + "/" + e.relative;
        e.staged = fields[1];
        if (!fields[4].empty()) {
            if (!IsHiddenName(fields[4]) || !ParseMark(fields[5], fields[6], e.old)) return false;
            e.backup = fields[4];
        } else if (!fields[5].empty() || !fields[6].empty()) {
            return false;
        }
        targets.push_back(e.relative);
        hidden.push_back(folder + "/" + e.staged);
        if (!e.backup.empty()) hidden.push_back(folder + "/" + e.backup);
        entries.push_back(std::move(e));
        fields.clear();
        return true;
    };
    if (!ReadRecordFields(fd, build, error) || index != count) return false;
    for (std::vector<std::string>* names : {&targets, &hidden}) {
        std::sort(names->begin(), names->end());
        if (std::adjacent_find(names->begin(), names->end()) != names->end()) return false;
    }
    return true;
}

// Puts a hidden file at its target (the new content, or the old one back), as a placement does:
// the file takes over a replaced regular file's owner, group and permission bits.
int PutInPlace(int dir, const std::string& from, const std::string& target, const std::string& targetPath) {
    if (int e = SeamError(FileAccess::Place, PathFromNative(targetPath))) return e;
    struct stat st {};
    const bool replacing = ::fstatat(dir, target.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
    if (const int fd = ::openat(dir, from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC); fd >= 0) {
        UnmarkTemporary(fd);  // it is no temporary file from now on
        if (replacing) TakeOverAttributes(fd, st);
        ::close(fd);
    }
    if (::renameat(dir, from.c_str(), dir, target.c_str()) != 0) return errno;
    SaveStep(targetPath);
    return 0;
}

int RemoveName(int dir, const std::string& name, const std::string& path) {
    if (::unlinkat(dir, name.c_str(), 0) != 0) return errno;
    SaveStep(path);
    return 0;
}

// What a record's files hold now, for a record that can be neither completed nor undone.
Text HalfSavedMessage(EntryFolders& folders, const std::vector<SaveEntry>& entries, const std::string& record) {
    int fresh = 0, old = 0, neither = 0, hiddenLeft = 0;
    for (const SaveEntry& e : entries) {
        const int dir = folders.Of(e);
        const std::string name = NameOf(e.target);
        if (dir >= 0 && HoldsMark(dir, name, e.fresh, false))
            ++fresh;
        else if (dir >= 0 && !e.backup.empty() && HoldsMark(dir, name, e.old, false))
            ++old;
        else
            ++neither;
        struct stat st {};
        for (const std::string* hidden : {&e.staged, &e.backup})
            if (dir >= 0 && !hidden->empty() && ::fstatat(dir, hidden->c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
                ++hiddenLeft;
    }
    Text held = ToText(std::to_string(fresh)) + u" 个文件是新内容，" + ToText(std::to_string(old)) + u" 个仍是原来的内容";
    if (neither > 0) held += u"，" + ToText(std::to_string(neither)) + u" 个两者都不是（缺少或已改变）";
    return u"这次保存到一半被中断，留下的文件既不够把它完成，也不够恢复原样：" + held + u"。保存记录 " +
           PathFromNative(record) + u" 和 " + ToText(std::to_string(hiddenLeft)) +
           u" 个隐藏文件（名称以 .zt 开头）留在文件夹中，没有删除。";
}

// Brings the files of a record read from the disk to the end its state leads to: completed (placing),
// or each as it was (prepared, undoing). Only files that hold what the record says are touched. When
// the files left do not suffice for that end, nothing is done and the result says what they hold.
FileResult ApplySaveRecord(const std::string& mainFile, const std::vector<SaveEntry>& entries, SaveState state,
                           const std::string& record, bool& halfSaved) {
    EntryFolders folders(FolderOf(mainFile));
    std::vector<int> dirs;
    for (const SaveEntry& e : entries) dirs.push_back(folders.Of(e));
    // Every entry must be able to reach its end before anything is done.
    bool possible = true;
    for (size_t i = 0; i < entries.size() && possible; ++i) {
        const SaveEntry& e = entries[i];
        const std::string name = NameOf(e.target);
        if (dirs[i] < 0)
            possible = false;
        else if (state == SaveState::Placing)
            possible = HoldsMark(dirs[i], e.staged, e.fresh, true) || HoldsMark(dirs[i], name, e.fresh, false);
        else if (state == SaveState::Undoing && !e.backup.empty())
            possible = HoldsMark(dirs[i], e.backup, e.old, true) || SameFileAt(dirs[i], e.backup, name) ||
                       HoldsMark(dirs[i], name, e.old, false);
    }
    halfSaved = !possible;
    if (!possible) return FileResult::Failure(EIO, HalfSavedMessage(folders, entries, record));

    FileResult result;
    auto keep = [&](int error) {
        if (error != 0 && result) result = FileResult::Failure(error);
    };
    if (state == SaveState::Placing) {
        for (size_t i = 0; i < entries.size(); ++i) {
            const SaveEntry& e = entries[i];
            if (HoldsMark(dirs[i], e.staged, e.fresh, true)) keep(PutInPlace(dirs[i], e.staged, NameOf(e.target), e.target));
        }
        // The old files go only once every new one is in place.
        if (result) {
            folders.FlushAll();
            for (size_t i = 0; i < entries.size(); ++i) {
                const SaveEntry& e = entries[i];
                if (!e.backup.empty() && HoldsMark(dirs[i], e.backup, e.old, true))
                    keep(RemoveName(dirs[i], e.backup, FolderOf(e.target) + "/" + e.backup));
            }
        }
    } else {
        for (size_t k = entries.size(); k-- > 0;) {
            const SaveEntry& e = entries[k];
            const int dir = dirs[k];
            const std::string name = NameOf(e.target);
            const std::string folder = FolderOf(e.target) + "/";
            if (state == SaveState::Undoing) {
                if (e.backup.empty()) {
                    if (HoldsMark(dir, name, e.fresh, false)) keep(RemoveName(dir, name, e.target));  // placed where none was
                } else if (SameFileAt(dir, e.backup, name)) {
                    keep(RemoveName(dir, e.backup, folder + e.backup));  // a second name only: never replaced
                } else if (HoldsMark(dir, e.backup, e.old, true)) {
                    keep(PutInPlace(dir, e.backup, name, e.target));
                }
            }
            if (HoldsMark(dir, e.staged, e.fresh, true)) keep(RemoveName(dir, e.staged, folder + e.staged));
        }
    }
    folders.FlushAll();
    return result;
}

// The record is no longer needed.
void RemoveRecord(const std::string& path) {
    if (::unlink(path.c_str()) != 0) return;
    FlushFolder(FolderOf(path));
    SaveStep(path);
}

// Files added in pieces to a batch (AddPiecesTogether), written under hidden names, until its commit
// takes them among its files or its end removes them.
struct PiecesFile {
    Text path;
    std::string target;
    std::string hidden;
    std::string sha1;
    uint64_t size = 0;
    std::function<void()> placed;
    std::shared_future<MarkAhead> replaced;  // the mark of the file it replaces, when read ahead
};
std::mutex g_piecesLock;
std::map<const SafeWriteBatch*, std::vector<PiecesFile>>& PiecesFiles() {
    static std::map<const SafeWriteBatch*, std::vector<PiecesFile>> files;
    return files;
}

std::vector<PiecesFile> TakePiecesFiles(const SafeWriteBatch* batch) {
    std::lock_guard<std::mutex> hold(g_piecesLock);
    auto it = PiecesFiles().find(batch);
    if (it == PiecesFiles().end()) return {};
    std::vector<PiecesFile> files = std::move(it->second);
    PiecesFiles().erase(it);
    return files;
}

// FinishInterruptedSave with the folder's save lock held. A record that is not one of ours is left
// alone; before a save of this process (ownSave), which needs its name, it refuses that save and says
// what is there, whose it is and what to do.
FileResult FinishHeld(const std::string& main, bool ownSave, Text* ignored) {
    for (const SaveState state : {SaveState::Undoing, SaveState::Placing, SaveState::Prepared}) {
        const std::string record = RecordPath(main, state);
        struct stat st {};
        if (::lstat(record.c_str(), &st) != 0) continue;
        const int fd = ::open(record.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        bool ours = false;
        std::vector<SaveEntry> entries;
        if (fd >= 0) {
            // Its size is checked before anything of it is read: a record larger than any save
            // writes is not ours.
            struct stat opened {};
            const bool regular = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
                                 uint64_t(opened.st_size) <= kMostRecordBytes;
            int error = 0;
            ours = regular && ParseSaveRecord(main, fd, entries, error);
            ::close(fd);
            if (error != 0)
                return FileResult::Failure(error, u"上次保存没有完成，未能读出它的记录（" + FileErrorMessage(error) + u"）");
            ours = ours && NamesOnlyItsFolder(main, entries);
        } else if (errno != ELOOP && errno != ENXIO) {
            return FileResult::Failure(errno, u"上次保存没有完成，未能读出它的记录（" + FileErrorMessage(errno) + u"）");
        }
        if (!ours) {
            if (ownSave) {
                // Its name is the one this save's record needs; it is not this program's to remove.
                struct passwd entry {}, *found = nullptr;
                char buffer[1024];
                const Text owner = ::getpwuid_r(st.st_uid, &entry, buffer, sizeof buffer, &found) == 0 && found
                                       ? ToText(found->pw_name)
                                       : ToText(std::to_string(st.st_uid));
                return FileResult::Failure(
                    EEXIST, u"文件夹中有一个不是本程序写的保存记录（指向别处的文件、过大、不是普通文件或者格式不对），"
                            u"占着这次保存要用的名称：" + PathFromNative(record) + u"，属于" +
                                (st.st_uid == ::geteuid() ? u"当前用户 " : u"用户 ") + owner +
                                u"。本程序不会删除它。请查看后把它移走或删除，然后再保存。");
            }
            if (ignored) {
                *ignored = u"文件夹中有一个不是本程序写的保存记录（指向别处的文件、过大、不是普通文件或者格式不对），已忽略，没有按它改动任何文件，它仍留在原处：" +
                           PathFromNative(record);
            }
            continue;
        }
        bool halfSaved = false;
        if (FileResult applied = ApplySaveRecord(main, entries, state, record, halfSaved); !applied) {
            if (halfSaved) return applied;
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
}  // namespace

namespace file_internals {

void NoteMainFile(const std::string& mainFile) {
    const FileStamp stamp = StampOf(mainFile);
    std::lock_guard<std::mutex> hold(g_stampsLock);
    Stamps()[mainFile] = stamp;
}

bool ChangedSinceNoted(const std::string& mainFile) {
    // A main file that is gone names no other save's files.
    const FileStamp now = StampOf(mainFile);
    std::lock_guard<std::mutex> hold(g_stampsLock);
    auto it = Stamps().find(mainFile);
    return now.exists && it != Stamps().end() && !(it->second == now);
}


bool IsNotedMainFile(const std::string& mainFile) {
    std::lock_guard<std::mutex> hold(g_stampsLock);
    return Stamps().count(mainFile) != 0;
}

}  // namespace file_internals

FileResult FinishInterruptedSave(const Text& mainFile, Text* ignoredRecord) {
    if (mainFile.empty()) return FileResult::Success();
    const std::string main = Native(mainFile);
    FolderSaveLock lock(PathFromNative(FolderOf(main)));
    if (!lock.Result()) return lock.Result();
    FileResult finished = FinishHeld(main, false, ignoredRecord);
    if (finished) NoteMainFile(main);
    return finished;
}

void NoteSavedMainFile(const Text& mainFile) {
    if (!mainFile.empty()) NoteMainFile(Native(mainFile));
}

bool SavedElsewhereSince(const Text& mainFile) {
    return !mainFile.empty() && ChangedSinceNoted(Native(mainFile));
}

SafeWriteBatch::SafeWriteBatch(Placement placement, Text mainFile)
    : placement_(placement), mainFile_(std::move(mainFile)) {
    if (placement_ != Placement::Together || mainFile_.empty()) return;
    lock_ = std::make_unique<FolderSaveLock>(PathFromNative(FolderOf(Native(mainFile_))));
    if (!lock_->Result()) earlier_ = lock_->Result();
}

SafeWriteBatch::~SafeWriteBatch() {
    for (const PiecesFile& file : TakePiecesFiles(this)) ::unlink(file.hidden.c_str());
}

FileResult AddPiecesTogether(SafeWriteBatch& batch, const Text& path, const BytePieces& pieces, std::string& sha1,
                             uint64_t& size, std::function<void()> placed, const WantedPieces& wanted) {
    PiecesFile file{path, Native(path), std::string(), std::string(), 0, std::move(placed), {}};
    // A large file this one replaces is hashed for the save's record meanwhile (where the system
    // refuses a thread for it, the commit reads it).
    struct stat old {};
    if (::lstat(file.target.c_str(), &old) == 0 && S_ISREG(old.st_mode) && old.st_size >= kMarkAheadFrom) {
        try {
            file.replaced = std::async(std::launch::async, ReadMarkAhead, file.target).share();
        } catch (const std::system_error&) {
        }
    }
    bool kept = true;
    // Hashed by the writer, beside the making of the pieces and their writing.
    const HashedBytePieces hashed = [&](const BytePut& put, const WrittenDigest& digest) {
        kept = pieces([&](std::string_view piece) {
            file.size += piece.size();
            return put(piece);
        });
        if (kept) file.sha1 = digest();
        if (kept && wanted) {
            const MarkAhead* ahead = file.replaced.valid() ? &file.replaced.get() : nullptr;
            kept = wanted(file.sha1, ahead && ahead->read.read ? &ahead->read : nullptr);
        }
        return kept;
    };
    // Written beside the target and given a hidden name bearing the program's mark from the moment it
    // has one: a process killed before the commit leaves a leftover that the next clearing removes.
    StagedFile staged;
    bool wantedHere = true;
    FileResult written = staged.StagePieces(file.target, path, hashed, true, wantedHere, true);
    sha1 = file.sha1;
    size = file.size;
    if (!written || !kept || !wantedHere) return written;
    if (staged.fd_ >= 0) {
        MarkTemporaryFile(staged.fd_);
        int error = EEXIST;
        for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
            file.hidden = TemporaryName(FolderOf(file.target));
            error = LinkOpenFile(staged.fd_, file.hidden);
        }
        if (error != 0) return FileResult::Failure(error);
        ::close(std::exchange(staged.fd_, -1));
    } else {
        file.hidden = std::exchange(staged.temporary_, std::string());  // a hidden name, marked as it was made
    }
    std::lock_guard<std::mutex> hold(g_piecesLock);
    std::vector<PiecesFile>& files = PiecesFiles()[&batch];
    for (PiecesFile& earlier : files)
        if (earlier.target == file.target) {
            ::unlink(earlier.hidden.c_str());
            earlier = std::move(file);
            return FileResult::Success();
        }
    files.push_back(std::move(file));
    return FileResult::Success();
}

bool SafeWriteBatch::MainFileSavedElsewhere() const {
    return lock_ && lock_->Result() && SavedElsewhereSince(mainFile_);
}

FileResult SafeWriteBatch::CommitTogether() {
    std::vector<Item> items = std::move(items_);
    items_.clear();
    std::map<std::string, std::shared_future<MarkAhead>> marksAhead;
    // The files added in pieces join the others as staged files under their hidden names (a failed
    // commit removes those names with the rest).
    for (PiecesFile& file : TakePiecesFiles(this)) {
        if (file.replaced.valid()) marksAhead[file.target] = std::move(file.replaced);
        auto staged = std::make_unique<StagedFile>();
        staged->folder_ = FolderOf(file.hidden);
        staged->temporary_ = std::move(file.hidden);
        staged->marked_ = true;
        std::erase_if(items, [&](const Item& i) { return i.target == file.target; });
        items.push_back(Item{file.path, std::move(file.target), std::move(staged), std::move(file.placed),
                             std::move(file.sha1), file.size});
    }
    if (FileResult earlier = std::exchange(earlier_, FileResult::Success()); !earlier) return earlier;
    if (items.empty()) return FileResult::Success();
    const std::string mainFile = Native(mainFile_.empty() ? items.back().path : mainFile_);
    std::unique_ptr<FolderSaveLock> lock;
    if (!lock_) {
        lock = std::make_unique<FolderSaveLock>(PathFromNative(FolderOf(mainFile)));
        if (!lock->Result()) return lock->Result();
    }
    // Every save of the main file leaves it a new file, so that another instance sees that it was
    // saved: one that writes only lists puts the main file's own bytes in again.
    const bool mainAdded = std::any_of(items.begin(), items.end(), [&](const Item& i) { return i.target == mainFile; });
    if (!mainAdded) {
        ByteBuffer bytes;
        struct stat st {};
        if (::lstat(mainFile.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            if (FileResult read = ReadWholeFile(PathFromNative(mainFile), bytes); !read) return read;
            Item copy{PathFromNative(mainFile), mainFile, std::make_unique<StagedFile>(), {}, Sha1Hex(bytes), bytes.size()};
            if (FileResult r = copy.staged->StageNative(mainFile, copy.path, bytes.data(), bytes.size(), false); !r)
                return r;
            items.push_back(std::move(copy));
        }
    }
    // A folder where a file should go stays where it is; so does anything else that is no file.
    for (const Item& item : items) {
        struct stat st {};
        if (::lstat(item.target.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) continue;
        const int error = S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile;
        return FileResult::Failure(error, (S_ISDIR(st.st_mode) ? FileErrorMessage(EISDIR) : NotRegularFileMessage(st.st_mode)) +
                                              u"：" + item.path);
    }
    // Nothing is placed before every file is on the disk.
    for (FileResult& flushed : FlushEach(items))
        if (!flushed) return std::move(flushed);

    if (FileResult earlier = FinishHeld(mainFile, true, nullptr); !earlier) return earlier;
    const std::string mainReal = RealPath(FolderOf(mainFile));
    // Each new file and each old one that it replaces get a hidden name, chosen now and recorded
    // before any of them exists.
    std::vector<SaveEntry> entries(items.size());
    std::vector<std::string> taken;
    for (size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        SaveEntry& e = entries[i];
        if (!RelativeToMainFolder(mainReal, item.target, e.relative))
            return FileResult::Failure(EINVAL, u"要一起保存的文件不在主文件的文件夹中：" + item.path);
        e.target = item.target;
        e.fresh = {false, item.size, item.fresh};
        const StagedFile& staged = *item.staged;
        e.staged = staged.fd_ >= 0 ? FreeHiddenName(staged.folder_, taken) : staged.temporary_;
        struct stat st {};
        if (::lstat(item.target.c_str(), &st) == 0) {
            e.backup = FreeHiddenName(staged.folder_, taken);
            const int dir = ::open(staged.folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            struct stat now {};
            errno = 0;
            // The mark read ahead stands for a file that is still as it was then; any other is read now.
            bool read = false;
            if (auto ahead = marksAhead.find(item.target); ahead != marksAhead.end() && dir >= 0) {
                const MarkAhead& early = ahead->second.get();
                read = early.usable && ::fstatat(dir, NameOf(item.target).c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
                       SameFileStatus(now, early.status);
                if (read) e.old = early.mark;
                errno = 0;
            }
            if (!read) read = dir >= 0 && ReadMark(dir, NameOf(item.target), e.old, &now);
            const int error = errno;
            if (dir >= 0) ::close(dir);
            // A file that became a pipe or device, or another file, since the look above is named as
            // what it is now, not by an error code left over from elsewhere.
            if (!read && now.st_mode != 0 && !S_ISREG(now.st_mode) && !S_ISLNK(now.st_mode))
                return FileResult::Failure(kNotRegularFile, NotRegularFileMessage(now.st_mode) + u"：" + item.path);
            if (!read && error == 0) return FileResult::Failure(EBUSY, FileErrorMessage(EBUSY) + u"：" + item.path);
            if (!read) return FileResult::Failure(error, FileErrorMessage(error) + u"：" + item.path);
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

    // How far this commit got, for putting back what it did.
    struct Progress {
        bool backedUp = false;     // the backup name exists
        bool renamedAway = false;  // by renaming the old file (no hard links): the target is gone
        bool placed = false;
    };
    std::vector<Progress> progress(items.size());
    auto flushFolders = [&] {
        std::vector<std::string> folders;
        for (const Item& item : items)
            if (std::find(folders.begin(), folders.end(), item.staged->folder_) == folders.end())
                folders.push_back(item.staged->folder_);
        for (const std::string& folder : folders) FlushFolder(folder);
    };

    FileResult failure = FileResult::Success();
    for (size_t i = 0; i < items.size() && failure; ++i) {
        StagedFile& staged = *items[i].staged;
        if (staged.fd_ < 0) continue;
        MarkTemporaryFile(staged.fd_);
        if (int error = LinkOpenFile(staged.fd_, entries[i].staged)) {
            failure = FileResult::Failure(error);
            break;
        }
        ::close(staged.fd_);
        staged.fd_ = -1;
        staged.temporary_ = entries[i].staged;
        staged.marked_ = true;
        SaveStep(entries[i].staged);
    }
    flushFolders();
    // From here on a save that is cut off is completed at the next load.
    if (failure && ::rename(prepared.c_str(), placing.c_str()) != 0) failure = FileResult::Failure(errno);
    if (!failure) {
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
                error = RenameNoReplace(item.target, e.backup);
                progress[i].renamedAway = error == 0;
            }
            if (error != 0) {
                failure = FileResult::Failure(error);
                break;
            }
            progress[i].backedUp = true;
            SaveStep(e.backup);
        }
        if (FileResult ok = item.staged->CommitNative(item.target, true); !ok) {
            failure = std::move(ok);
            break;
        }
        progress[i].placed = true;
        SaveStep(item.target);
    }

    if (!failure) {
        const std::string undoing = RecordPath(mainFile, SaveState::Undoing);
        const bool marked = ::rename(placing.c_str(), undoing.c_str()) == 0;
        if (marked) {
            FlushFolder(FolderOf(undoing));
            SaveStep(undoing);
        }
        // Put back in the opposite order what this commit did.
        FileResult undone;
        auto keep = [&](int error) {
            if (error != 0 && undone) undone = FileResult::Failure(error);
        };
        for (size_t k = items.size(); k-- > 0;) {
            const SaveEntry& e = entries[k];
            const Progress& p = progress[k];
            if (p.placed && e.backup.empty()) {
                keep(::unlink(e.target.c_str()) == 0 ? 0 : errno);
            } else if (p.placed || p.renamedAway) {
                int error = SeamError(FileAccess::Place, PathFromNative(e.target));
                if (error == 0 && ::rename(e.backup.c_str(), e.target.c_str()) != 0) error = errno;
                keep(error);
            } else if (p.backedUp) {
                keep(::unlink(e.backup.c_str()) == 0 ? 0 : errno);
            } else {
                continue;
            }
            SaveStep(e.target);
        }
        for (Item& item : items) item.staged->Discard();
        flushFolders();
        // A record still saying "placing" would complete what is half undone now: it goes.
        if (undone || !marked) RemoveRecord(marked ? undoing : placing);
        if (undone) return failure;
        // Some files could not be put back: say which hold the new content now.
        Text newer;
        for (size_t i = 0; i < items.size(); ++i) {
            ContentMark mark;
            const int dir = ::open(items[i].staged->folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            const bool isNew = dir >= 0 && ReadMark(dir, NameOf(entries[i].target), mark) && mark == entries[i].fresh;
            if (dir >= 0) ::close(dir);
            if (isNew) newer += (newer.empty() ? u"" : u"、") + items[i].path;
        }
        return FileResult::Failure(
            failure.error, failure.message + u"；恢复原来的文件时又出错（" + undone.message + u"）：" +
                               (newer.empty() ? Text(u"没有文件是新内容") : u"新内容已在 " + newer) +
                               u"，其余文件仍是原来的。" + (marked ? u"下次读入时会再试着恢复原样。" : u""));
    }
    flushFolders();
    // The old files' names go; the record's removal, flushed, follows them to the disk. A large old
    // file is held open over its last name's removal and closed on another thread: giving back its
    // storage and cached pages takes milliseconds that the saving thread need not wait for.
    for (const SaveEntry& e : entries) {
        if (e.backup.empty()) continue;
        const int held = !e.old.link && e.old.size >= uint64_t(kMarkAheadFrom)
                             ? ::open(e.backup.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)
                             : -1;
        if (::unlink(e.backup.c_str()) == 0) SaveStep(e.backup);
        if (held >= 0) OldFilesGoing().Release(held);
    }
    OldFilesGoing().HandOver();
    RemoveRecord(placing);
    NoteMainFile(mainFile);
    for (Item& item : items)
        if (item.placed) item.placed();
    return FileResult::Success();
}
