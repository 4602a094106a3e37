#include "services/FolderWalker.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/core/MessagePump.h"
#include "base/core/NativePath.h"
#include "base/core/PathHelpers.h"
#include "text/TextHelpers.h"

namespace {

// Special: a named pipe, a socket or a device (or a link to one), never read but named by a walk.
enum class Kind { File, Folder, Special, Other };

struct Entry {
    std::string native;  // the name as the file system gives it, for sorting
    Text name;
    Kind kind;
    bool hidden;
    unsigned mode = 0;  // the file type bits of a special file
};

struct FolderRead {
    bool ok = false;
    uint64_t device = 0, inode = 0;
    std::vector<Entry> entries;
};

Kind KindOfStat(const struct stat& st) {
    if (S_ISREG(st.st_mode)) return Kind::File;
    if (S_ISDIR(st.st_mode)) return Kind::Folder;
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return Kind::Special;
    return Kind::Other;
}

// What a link leads to: a file or a special file; a folder, a broken link or a loop count as neither.
Kind KindBehindLink(int fd, const char* name, struct stat& st) {
    if (::fstatat(fd, name, &st, 0) != 0) return Kind::Other;
    const Kind kind = KindOfStat(st);
    return kind == Kind::Folder ? Kind::Other : kind;
}

// One read of a folder: every entry with its kind. A link to a file counts as a file; a link to a
// folder counts as neither (it is not entered); fifos, sockets and devices are never listed as
// files, so a batch never blocks reading one, but a walk names them.
FolderRead ReadFolder(const Text& folder) {
    FolderRead r;
    const std::string path = PathToNative(folder);
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return r;
    struct stat self {};
    if (::fstat(fd, &self) == 0) r.device = uint64_t(self.st_dev), r.inode = uint64_t(self.st_ino);
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return r;
    }
    r.ok = true;
    while (dirent* d = ::readdir(dir)) {
        const char* n = d->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        Kind kind;
        struct stat st {};
        if (d->d_type == DT_REG) {
            kind = Kind::File;
        } else if (d->d_type == DT_DIR) {
            kind = Kind::Folder;
        } else if (d->d_type == DT_LNK) {
            kind = KindBehindLink(fd, n, st);
        } else if (d->d_type == DT_FIFO || d->d_type == DT_SOCK || d->d_type == DT_CHR || d->d_type == DT_BLK) {
            kind = Kind::Special;
            st.st_mode = DTTOIF(d->d_type);
        } else if (d->d_type == DT_UNKNOWN) {
            if (::fstatat(fd, n, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            kind = S_ISLNK(st.st_mode) ? KindBehindLink(fd, n, st) : KindOfStat(st);
        } else {
            kind = Kind::Other;
        }
        if (kind == Kind::Other) continue;
        r.entries.push_back(Entry{n, PathFromNative(n), kind, n[0] == '.', kind == Kind::Special ? unsigned(st.st_mode) : 0u});
    }
    ::closedir(dir);
    std::sort(r.entries.begin(), r.entries.end(),
              [](const Entry& a, const Entry& b) { return a.native < b.native; });
    return r;
}

bool Keeps(const Entry& e, bool folders) {
    return folders ? e.kind == Kind::Folder && !e.hidden : e.kind == Kind::File;
}

// Appends the entries of one pattern; returns the list's count, or 0 when the folder cannot be read or
// no name in it (of any kind, "." included) matches the pattern.
int32_t AppendMatching(const FolderRead& read, const Text& folder, const Text& pattern, rg_VarnixWenBenShuZuLei& list,
                       bool folders, bool folderPrefix, bool skipRepeats, std::unordered_set<Text>& seen) {
    list.ItemPrefix = folderPrefix ? folder : Text();
    if (!read.ok) return 0;
    bool anyName = WildcardMatch(u".", pattern);
    int32_t appended = 0;
    for (const Entry& e : read.entries) {
        if (!WildcardMatch(e.name, pattern)) continue;
        anyName = true;
        if (!Keeps(e, folders)) continue;
        if (skipRepeats && !seen.insert(e.name).second) continue;
        list.AddItem(folderPrefix ? TextView(e.name) : TextView(folder + e.name));
        if (++appended % 5000 == 0) ProcessPendingMessages();
    }
    return anyName ? list.ItemCount() : 0;
}

int32_t FillList(const FolderRead& read, const Text& folderWithSlash, const TextList& patterns,
                 rg_VarnixWenBenShuZuLei& list, bool folders, bool folderPrefix) {
    list.ClearAndReserve(2000);
    list.ItemPrefix = folderPrefix ? folderWithSlash : Text();
    std::unordered_set<Text> seen;
    const bool skipRepeats = patterns.size() >= 2;
    for (const Text& p : patterns)
        AppendMatching(read, folderWithSlash, p, list, folders, folderPrefix, skipRepeats, seen);
    return list.ItemCount();
}

TextList SplitPatterns(const Text& patterns) {
    return TextSplit(patterns, u"|", true, true);
}

}  // namespace

bool WildcardMatch(TextView name, TextView pattern) {
    if (pattern == u"*" || pattern == u"*.*") return true;
    size_t n = 0, p = 0, starP = TextView::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || AsciiLower(pattern[p]) == AsciiLower(name[n]))) {
            ++n, ++p;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (starP != TextView::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    return p == pattern.size();
}

int32_t ListFolderEntries(const Text& folder, const Text& patterns, rg_VarnixWenBenShuZuLei& list, bool folders,
                          bool folderPrefix) {
    if (folder.empty()) return 0;
    const Text dir = EnsureTrailingBackslash(folder);
    return FillList(ReadFolder(dir), dir, SplitPatterns(patterns), list, folders, folderPrefix);
}

namespace {

// Whether the open folder holds a visible subfolder; closes fd.
bool ScanForSubfolder(int fd) {
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    bool found = false;
    while (!found) {
        const dirent* d = ::readdir(dir);
        if (!d) break;
        if (d->d_name[0] == '.') continue;  // hidden, "." and ".."
        if (d->d_type == DT_DIR) {
            found = true;
        } else if (d->d_type == DT_UNKNOWN) {
            struct stat st {};
            found = ::fstatat(fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && KindOfStat(st) == Kind::Folder;
        }
    }
    ::closedir(dir);
    return found;
}

// File systems whose folders have 2 + (number of subfolders) links.
bool LinksCountFolders(int fd) {
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0) return false;
    switch (uint64_t(fs.f_type)) {
        case 0xEF53:      // ext2, ext3, ext4
        case 0x58465342:  // XFS
        case 0x01021994:  // tmpfs
            return true;
        default: return false;
    }
}

}  // namespace

bool HasSubfolders(const Text& folder) {
    // Stops at the first visible subfolder: a folder tree asks this of every folder it lists.
    const std::string path = PathToNative(EnsureTrailingBackslash(folder));
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd >= 0 && ScanForSubfolder(fd);
}

SubfolderTest::SubfolderTest(const Text& parent) {
    parentFd_ = ::open(PathToNative(EnsureTrailingBackslash(parent)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st {};
    if (parentFd_ >= 0 && ::fstat(parentFd_, &st) == 0) {
        device_ = uint64_t(st.st_dev);
        linksCountFolders_ = LinksCountFolders(parentFd_);
    }
}

SubfolderTest::~SubfolderTest() {
    if (parentFd_ >= 0) ::close(parentFd_);
}

bool SubfolderTest::HasSubfolders(const Text& name) const {
    if (parentFd_ < 0) return false;
    const std::string native = PathToNative(name);
    if (linksCountFolders_) {
        // A mount point (another device) is listed: its own file system may count otherwise.
        struct stat st {};
        if (::fstatat(parentFd_, native.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode) &&
            uint64_t(st.st_dev) == device_ && st.st_nlink == 2)
            return false;
    }
    const int fd = ::openat(parentFd_, native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd >= 0 && ScanForSubfolder(fd);
}

int32_t ListSubfoldersMatching(const Text& folder, const Text& pattern, rg_VarnixWenBenShuZuLei& list,
                               bool folderPrefix, bool skipRepeats, std::unordered_set<Text>& seenNames) {
    return AppendMatching(ReadFolder(folder), folder, pattern, list, true, folderPrefix, skipRepeats, seenNames);
}

int32_t ListFilesMatching(const Text& folder, const Text& pattern, rg_VarnixWenBenShuZuLei& list, bool folderPrefix,
                          bool skipRepeats, std::unordered_set<Text>& seenNames) {
    return AppendMatching(ReadFolder(folder), folder, pattern, list, false, folderPrefix, skipRepeats, seenNames);
}

int32_t rg_VarnixBianLiZiMuLuLei::RaiseFolderFiles(rg_VarnixWenBenShuZuLei& files, const Text& folder) {
    return FolderFilesEvent.Fire(*this, files, folder);
}

int32_t rg_VarnixBianLiZiMuLuLei::Walk(const Text& folder, const Text& patterns, bool recursive,
                                       const Text& exclusionWords, int32_t depth) {
    if (depth == 0) {
        visited_.clear();
        UnreadableFolders = 0;
        UnreadableFolderPaths.clear();
        SpecialFiles.clear();
    }
    return WalkFolder(folder, SplitPatterns(patterns), recursive, exclusionWords, depth);
}

int32_t rg_VarnixBianLiZiMuLuLei::WalkFolder(const Text& folder, const TextList& patterns, bool recursive,
                                             const Text& exclusionWords, int32_t depth) {
    if (CancelFlag != 0) return 0;
    const Text dir = EnsureTrailingBackslash(folder);
    const FolderRead read = ReadFolder(dir);
    if (!read.ok) {
        ++UnreadableFolders;
        UnreadableFolderPaths.push_back(RemoveTrailingBackslash(folder));
    }
    // A folder reached a second time (a bind mount looping back) is not entered again.
    if (read.ok && !visited_.insert({read.device, read.inode}).second) return 1;

    rg_VarnixWenBenShuZuLei subfolders;
    if (recursive) {
        ++depth;
        if (DepthLimit == 0 || depth <= DepthLimit)
            FillList(read, dir, TextList{u"*"}, subfolders, true, FolderPrefixFlag != 0);
    }
    rg_VarnixWenBenShuZuLei files;
    FillList(read, dir, patterns, files, false, FolderPrefixFlag != 0);
    for (const Entry& e : read.entries) {
        if (e.kind != Kind::Special) continue;
        if (std::any_of(patterns.begin(), patterns.end(), [&](const Text& p) { return WildcardMatch(e.name, p); }))
            SpecialFiles.push_back({dir + e.name, e.mode});
    }
    RaiseFolderFiles(files, RemoveTrailingBackslash(folder));
    ProcessPendingMessages();

    for (int32_t i = 0; i < subfolders.ItemCount(); ++i) {
        const Text sub = subfolders.GetItem(i);
        if (!exclusionWords.empty() && MatchKeywordList(GetFileNamePart(sub), exclusionWords, 0)) continue;
        if (WalkFolder(sub, patterns, recursive, exclusionWords, depth) == 0) return 0;
    }
    return 1;
}
