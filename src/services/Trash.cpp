#include "services/Trash.h"

#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "base/core/NativePath.h"
#include "services/MountTable.h"
#include "text/FileNames.h"

namespace {

constexpr char kInfoSuffix[] = ".trashinfo";
constexpr size_t kNameMax = 255;

bool IsAbsolute(const char* folder) {
    return folder && folder[0] == '/';
}

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// path + "/" + name, without a doubled separator at the root.
std::string Joined(const std::string& path, const std::string& name) {
    return (path == "/" ? std::string() : path) + "/" + name;
}

// The user's data folder: $XDG_DATA_HOME when it is absolute (a relative one is ignored), else
// <home>/.local/share, the home from $HOME or else from the account. Empty when there is none.
std::string DataHome() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); IsAbsolute(data)) return WithoutTrailingSlashes(data);
    std::string home;
    if (const char* h = std::getenv("HOME"); IsAbsolute(h)) {
        home = h;
    } else {
        std::vector<char> buffer(16384);
        struct passwd entry {};
        struct passwd* found = nullptr;
        if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
            IsAbsolute(found->pw_dir))
            home = found->pw_dir;
    }
    return home.empty() ? std::string() : Joined(WithoutTrailingSlashes(home), ".local/share");
}

// Makes the folder and the missing ones above it (each 0700); 0 or the error.
int MakeFolders(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0)
        if (const int e = MakeFolders(path.substr(0, slash))) return e;
    return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST ? 0 : errno;
}

// A folder itself (not a link to one) that belongs to this user.
bool IsOwnFolder(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

// The top of the file system that holds the folder (resolved): its mount point from the table;
// without the table (or in a root that shows no mount point above the folder), the highest folder
// above it on the same device.
std::string TopOfFileSystem(const MountTable& mounts, const std::string& folder, dev_t device) {
    if (std::string mounted = mounts.TopOf(folder); !mounted.empty()) return mounted;
    std::string top = folder;
    while (top != "/") {
        const size_t slash = top.rfind('/');
        const std::string up = slash == 0 ? "/" : top.substr(0, slash);
        struct stat st {};
        if (::stat(up.c_str(), &st) != 0 || st.st_dev != device) break;
        top = up;
    }
    return top;
}

// Where a path really is: the nearest folder above it that exists, with its links resolved, and the
// rest as named; *device is that folder's. Empty when not even "/" resolves.
std::string ResolvedWithDevice(const std::string& path, dev_t* device) {
    std::string head = path, rest;
    for (;;) {
        char resolved[PATH_MAX];
        struct stat st {};
        if (::realpath(head.c_str(), resolved) && ::stat(resolved, &st) == 0) {
            *device = st.st_dev;
            return rest.empty() ? std::string(resolved) : Joined(resolved, rest);
        }
        if (head == "/" || head.empty()) return {};
        const size_t slash = head.rfind('/');
        if (slash == std::string::npos) return {};
        const std::string name = head.substr(slash + 1);
        rest = rest.empty() ? name : name + "/" + rest;
        head = slash == 0 ? "/" : head.substr(0, slash);
    }
}

// The trash at the top of another file system: ".Trash/<uid>" under an administrator's ".Trash"
// (a folder, not a link, with the sticky bit), else ".Trash-<uid>"; made when missing, and used
// only when it is this user's folder and no link. Empty when neither can be used.
std::string TrashAtTop(const std::string& top) {
    const std::string uid = std::to_string(::getuid());
    const std::string shared = Joined(top, ".Trash");
    struct stat st {};
    if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        const std::string mine = Joined(shared, uid);
        ::mkdir(mine.c_str(), 0700);
        if (IsOwnFolder(mine)) return mine;
    }
    const std::string own = Joined(top, ".Trash-" + uid);
    ::mkdir(own.c_str(), 0700);
    return IsOwnFolder(own) ? own : std::string();
}

// The trash's file form of a path: every byte outside the unreserved set as %XX.
std::string PercentEncoded(const std::string& bytes) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : bytes) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

// The name's first bytes, at most `room` of them, not cut inside a UTF-8 sequence.
std::string ShortenedName(const std::string& name, size_t room) {
    if (name.size() <= room) return name;
    size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return name.substr(0, cut > 0 ? cut : room);
}

// Renames without replacing anything; 0 or the error.
int RenameWithoutReplacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
    // A file system without the flag: checked just before, as close as it gets.
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

FileResult TrashFailure(int error, const Text& why) {
    return FileResult::Failure(error, why);
}

Text ErrorText(int error) {
    return FileErrorMessage(error);
}

}  // namespace

FileResult MoveToTrash(const Text& path) {
    const std::string given = WithoutTrailingSlashes(PathToNative(path));
    if (given.empty() || given[0] != '/') return TrashFailure(EINVAL, u"不是完整的路径：" + ShownName(path));
    const size_t slash = given.rfind('/');
    const std::string base = given.substr(slash + 1);
    if (base.empty() || base == "." || base == "..") return TrashFailure(EINVAL, u"不能把这个位置移到回收站");
    // The folder that holds it, with its links resolved, so that the record names where it really was.
    char resolved[PATH_MAX];
    const std::string parentGiven = slash == 0 ? "/" : given.substr(0, slash);
    if (!::realpath(parentGiven.c_str(), resolved)) return TrashFailure(errno, ErrorText(errno));
    const std::string parent = resolved;
    const std::string item = Joined(parent, base);
    struct stat itemStat {}, parentStat {};
    if (::lstat(item.c_str(), &itemStat) != 0) return TrashFailure(errno, ErrorText(errno));
    if (::stat(parent.c_str(), &parentStat) != 0) return TrashFailure(errno, ErrorText(errno));

    // A mount never goes to the trash, nor a folder with one below it: emptying the trash would
    // delete what is on the mounted disk. A link goes as itself, so only what is at its place counts.
    const MountTable mounts = MountTable::Current();
    if (mounts.IsMountPoint(item)) return TrashFailure(EBUSY, u"这是一个挂载点");
    if (S_ISDIR(itemStat.st_mode) && mounts.HoldsMountPoint(item)) return TrashFailure(EBUSY, u"其中有挂载点");

    // The home trash when it is on the same mount (a rename cannot leave a mount, not even a bind
    // mount of the same disk), else the trash at the top of the mount that holds the item.
    std::string trash, recordedPath = item;
    const std::string dataHome = DataHome();
    const std::string homeTrash = dataHome.empty() ? std::string() : Joined(dataHome, "Trash");
    dev_t homeDevice = 0;
    const std::string homeTrashReal = homeTrash.empty() ? std::string() : ResolvedWithDevice(homeTrash, &homeDevice);
    const bool home = !homeTrashReal.empty() && (mounts.Read() ? mounts.TopOf(homeTrashReal) == mounts.TopOf(parent)
                                                               : homeDevice == parentStat.st_dev);
    if (home) {
        // Checked before anything is made: a trash reached through a link into the item itself.
        if (IsSameOrBelow(homeTrashReal, item)) return TrashFailure(EINVAL, u"回收站就在它里面");
        trash = homeTrash;
        for (const char* sub : {"files", "info"})
            if (const int e = MakeFolders(Joined(trash, sub)))
                return TrashFailure(e,
                                    u"无法建立回收站 " + ShownName(PathFromNative(trash)) + u"：" + ErrorText(e));
    } else {
        const std::string top = TopOfFileSystem(mounts, parent, parentStat.st_dev);
        trash = TrashAtTop(top);
        if (trash.empty())
            return TrashFailure(EACCES,
                                u"它所在的磁盘（" + ShownName(PathFromNative(top)) + u"）上没有可以使用的回收站");
        for (const char* sub : {"files", "info"}) {
            const std::string folder = Joined(trash, sub);
            ::mkdir(folder.c_str(), 0700);
            if (!IsOwnFolder(folder))
                return TrashFailure(EACCES, u"无法使用回收站 " + PathFromNative(trash));
        }
        // There the record holds the path from the top of the disk, which may be mounted elsewhere later.
        if (top != "/") recordedPath = item.substr(top.size() + 1);
        else recordedPath = item.substr(1);
    }
    char trashResolved[PATH_MAX];
    if (::realpath(trash.c_str(), trashResolved) && IsSameOrBelow(trashResolved, item))
        return TrashFailure(EINVAL, u"回收站就在它里面");

    char date[32];
    const time_t now = ::time(nullptr);
    struct tm local {};
    ::localtime_r(&now, &local);
    ::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    const std::string record =
        "[Trash Info]\nPath=" + PercentEncoded(recordedPath) + "\nDeletionDate=" + date + "\n";
    // Room for the info file's suffix and a number after a name taken.
    const std::string name = ShortenedName(base, kNameMax - (sizeof kInfoSuffix - 1) - 4);
    for (int n = 1; n < 1000; ++n) {
        const std::string trashName = n == 1 ? name : name + "." + std::to_string(n);
        const std::string infoPath = Joined(trash, "info/" + trashName + kInfoSuffix);
        // The info file first: O_EXCL claims the name, and the record exists before the item moves.
        const int fd = ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            const int e = errno;
            return TrashFailure(e, u"无法在回收站中记下它：" + ErrorText(e));
        }
        const bool written = WriteAll(fd, record);
        const int writeError = errno;
        if (::close(fd) != 0 || !written) {
            const int e = written ? errno : writeError;
            ::unlink(infoPath.c_str());
            return TrashFailure(e, u"无法在回收站中记下它：" + ErrorText(e));
        }
        const int moved = RenameWithoutReplacing(item, Joined(trash, "files/" + trashName));
        if (moved == 0) return FileResult::Success();
        ::unlink(infoPath.c_str());
        if (moved != EEXIST) return TrashFailure(moved, ErrorText(moved));
    }
    return TrashFailure(EEXIST, u"回收站里同名的项目太多");
}
