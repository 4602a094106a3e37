// The together-save: the files of one save (a scheme and its lists, the settings and theirs) are put in
// place all or none, also across a kill, by a record beside the main file that the next load reads.
#include "base/core/TogetherSave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/core/FileInternals.h"
#include "base/core/Files.h"
#include "base/core/NativePath.h"
#include "base/core/SafeWrite.h"
#include "base/core/Sha1.h"

namespace fs = std::filesystem;
using namespace file_internals;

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
