#include "services/FolderWalker.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "base/core/MessagePump.h"
#include "base/core/NativePath.h"
#include "base/core/PathHelpers.h"
#include "text/TextHelpers.h"

namespace {

// Special: a named pipe, a socket or a device (or a link to one), never read but named by a walk.
// FolderLink and BrokenLink: a link to a folder, and one that leads nowhere (or into a loop); neither
// is ever listed.
enum class Kind { File, Folder, Special, FolderLink, BrokenLink, Other };

struct WalkEntry {
    std::string native;  // the name as the file system gives it, for sorting
    Text name;
    Kind kind;
    bool hidden;
    unsigned mode = 0;  // the file type bits of a special file
};

struct FolderRead {
    bool ok = false;
    uint64_t device = 0, inode = 0;
    std::vector<WalkEntry> entries;
};

Kind KindOfStat(const struct stat& st) {
    if (S_ISREG(st.st_mode)) return Kind::File;
    if (S_ISDIR(st.st_mode)) return Kind::Folder;
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return Kind::Special;
    return Kind::Other;
}

// What a link leads to: a file or a special file; a folder or nothing as a link of that kind.
Kind KindBehindLink(int fd, const char* name, struct stat& st) {
    if (::fstatat(fd, name, &st, 0) != 0) return Kind::BrokenLink;
    const Kind kind = KindOfStat(st);
    return kind == Kind::Folder ? Kind::FolderLink : kind;
}

// One read of an open folder from its start (fd stays open, at the folder's end): every entry with its
// kind. A link to a file counts as a file; a link to a folder is never entered; fifos, sockets and
// devices are never listed as files, so a batch never blocks reading one, but a walk names them. The
// entries are read straight from the descriptor: a walk reads a thousand folders and more, and a
// directory stream of its own would cost each of them a copy of the descriptor and its closing.
FolderRead ReadFolderAt(int fd) {
    FolderRead r;
    struct stat self {};
    if (::fstat(fd, &self) != 0) return r;
    r.device = uint64_t(self.st_dev), r.inode = uint64_t(self.st_ino);
    alignas(struct dirent64) char buffer[32 * 1024];
    for (;;) {
        const ssize_t got = ::getdents64(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;  // the end, or a read error ends the list there as a directory stream does
        for (ssize_t at = 0; at < got;) {
            const auto* d = reinterpret_cast<const struct dirent64*>(buffer + at);
            at += d->d_reclen;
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
            r.entries.push_back(
                WalkEntry{n, PathFromNative(n), kind, n[0] == '.', kind == Kind::Special ? unsigned(st.st_mode) : 0u});
        }
    }
    r.ok = true;
    std::sort(r.entries.begin(), r.entries.end(),
              [](const WalkEntry& a, const WalkEntry& b) { return a.native < b.native; });
    return r;
}

FolderRead ReadFolder(const Text& folder) {
    const int fd = ::open(PathToNative(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return {};
    FolderRead r = ReadFolderAt(fd);
    ::close(fd);
    return r;
}

// Where the link `name` in the open folder points, as it says.
Text LinkTarget(int fd, const std::string& name) {
    std::string target(4096, '\0');
    const ssize_t n = ::readlinkat(fd, name.c_str(), target.data(), target.size());
    if (n < 0) return Text();
    target.resize(size_t(n));
    return PathFromNative(target);
}

bool Keeps(const WalkEntry& e, bool folders) {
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
    for (const WalkEntry& e : read.entries) {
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
        PassedOver.clear();
    }
    if (CancelFlag != 0) return 0;
    // The folder itself as given; every folder below it is opened from its parent, never through a
    // link.
    const int fd = ::open(PathToNative(EnsureTrailingBackslash(folder)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return WalkFolder(fd, folder, SplitPatterns(patterns), recursive, exclusionWords, depth);
}

int32_t rg_VarnixBianLiZiMuLuLei::WalkFolder(int fd, const Text& folder, const TextList& patterns, bool recursive,
                                             const Text& exclusionWords, int32_t depth) {
    struct Closer {
        int fd;
        ~Closer() {
            if (fd >= 0) ::close(fd);
        }
    } closer{fd};
    if (CancelFlag != 0) return 0;
    const Text dir = EnsureTrailingBackslash(folder);
    const FolderRead read = fd >= 0 ? ReadFolderAt(fd) : FolderRead{};
    if (!read.ok) {
        ++UnreadableFolders;
        UnreadableFolderPaths.push_back(RemoveTrailingBackslash(folder));
    }
    // A folder reached a second time (a bind mount looping back) is not entered again.
    if (read.ok && !visited_.insert({read.device, read.inode}).second) return 1;

    const auto matches = [&](const WalkEntry& e) {
        return std::any_of(patterns.begin(), patterns.end(), [&](const Text& p) { return WildcardMatch(e.name, p); });
    };
    ++depth;
    const bool descend = recursive && (DepthLimit == 0 || depth <= DepthLimit);
    // A subfolder is entered when it is visible and no exclusion word matches its name; a link to a
    // folder that would be is named instead.
    const auto enters = [&](const WalkEntry& e) {
        return descend && !e.hidden && (exclusionWords.empty() || !MatchKeywordList(e.name, exclusionWords, 0));
    };
    rg_VarnixWenBenShuZuLei files;
    FillList(read, dir, patterns, files, false, FolderPrefixFlag != 0);
    for (const WalkEntry& e : read.entries) {
        if (e.kind == Kind::Special && matches(e)) SpecialFiles.push_back({dir + e.name, e.mode});
        if ((e.kind == Kind::BrokenLink && matches(e)) || (e.kind == Kind::FolderLink && enters(e)))
            PassedOver.push_back({dir + e.name, e.kind == Kind::FolderLink ? PassedOverEntry::FolderLink : PassedOverEntry::BrokenLink,
                                  LinkTarget(fd, e.native)});
    }
    RaiseFolderFiles(files, RemoveTrailingBackslash(folder));
    ProcessPendingMessages();

    for (const WalkEntry& e : read.entries) {
        if (e.kind != Kind::Folder || !enters(e)) continue;
        const Text sub = dir + e.name;
        // Opened from this folder and only as a folder: one that became a link or anything else, or
        // went, since this folder was read is named and not entered.
        const int child = ::openat(fd, e.native.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0) {
            struct stat st {};
            if (::fstatat(fd, e.native.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                PassedOver.push_back({sub, PassedOverEntry::FolderGone, Text()});
                continue;
            }
            if (S_ISLNK(st.st_mode)) {
                PassedOver.push_back({sub, PassedOverEntry::FolderBecameLink, LinkTarget(fd, e.native)});
                continue;
            }
            if (!S_ISDIR(st.st_mode)) {
                PassedOver.push_back({sub, PassedOverEntry::FolderBecameOther, Text()});
                continue;
            }
        }
        if (WalkFolder(child, sub, patterns, recursive, exclusionWords, depth) == 0) return 0;
    }
    return 1;
}
