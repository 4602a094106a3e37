// A folder reached from a root folder one name at a time, without following a symbolic link and
// without entering another mount. Promise: whatever links the folders hold or gain, what is written
// through it (by its native names) lies in that folder under the root.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>

#include "base/core/FileResult.h"
#include "base/core/Text.h"

class LeftoverRecord;

class ConfinedFolder {
  public:
    ConfinedFolder() = default;
    ~ConfinedFolder();
    ConfinedFolder(const ConfinedFolder&) = delete;
    ConfinedFolder& operator=(const ConfinedFolder&) = delete;

    // Opens root + "/" + relative (relative: empty, or names separated by "/"); the root itself is
    // opened as given. With create, folders that are missing are made (on the disk, parent flushed,
    // with flush). A part that is a symbolic link or no folder fails the open, and so does a mount
    // point (also a bind mount, which shows the same device) unless crossMounts; the message names
    // that part, the error is ELOOP, ENOTDIR or EXDEV.
    FileResult Open(const Text& root, const Text& relative, bool create, bool flush = false, bool crossMounts = false);

    bool IsOpen() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    // root/relative as given.
    const Text& Path() const { return path_; }
    Text PathOf(const Text& name) const { return path_.empty() || path_.back() == u'/' ? path_ + name : path_ + u"/" + name; }
    // A native path to `name` in this folder that the system resolves through the open folder
    // (/proc/self/fd/N/name), never through the folders above it.
    std::string NativeOf(const Text& name) const;
    // A path of that form (/proc/self/fd/N or /proc/self/fd/N/name) as the descriptor N and the
    // name ("." for the folder itself), which a call given N and the name resolves exactly as the
    // whole path, without walking /proc; false for any other path.
    static bool SplitNative(const std::string& native, int& folder, const char*& name);
    // The status of the entry `name` itself (a link is not followed); false when there is none.
    bool StatOf(const Text& name, struct stat& st) const;
    // After a failed Open: the path of the folder or name that failed it.
    const Text& FailedPart() const { return failedPart_; }
    // The record (LeftoverRecord.h) where the hidden names that files take in this folder are noted,
    // and this folder's number there: set once, before the folder is shared; none by default.
    void NoteHiddenNamesIn(std::shared_ptr<LeftoverRecord> record, uint32_t number) {
        record_ = std::move(record);
        recordNumber_ = number;
    }
    LeftoverRecord* Record() const { return record_.get(); }
    uint32_t RecordNumber() const { return recordNumber_; }

  private:
    int fd_ = -1;
    std::shared_ptr<LeftoverRecord> record_;
    uint32_t recordNumber_ = 0;
    Text path_;
    Text failedPart_;
};

// Whether the open folder is the top of a mount: another device than its parent's, or a mount root
// by the kernel's word (a bind mount of a folder of the same file system).
bool IsMountTop(int folderFd, const struct stat& parent);

// Makes `toName` in `to` a backup of the regular file `fromName` in `from` (no link followed), never
// replacing anything (EEXIST). With asName it becomes another name of the same file (for a file whose
// own name is replaced or removed next); else, and where the file system has no such names, a copy of
// its bytes, on the disk and read back before it gets its name. The write seam is asked with the
// backup's path.
FileResult BackUpNoReplace(const ConfinedFolder& from, const Text& fromName, const std::shared_ptr<const ConfinedFolder>& to,
                           const Text& toName, bool asName);
// Gives the file `name` in the folder a copy of its bytes as a file of its own, in place of the file
// it shares with another name.
FileResult CopyApart(const std::shared_ptr<const ConfinedFolder>& folder, const Text& name);
