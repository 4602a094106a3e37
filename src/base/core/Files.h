// Files and folders at the OS boundary. Paths are program texts (UTF-16) with "/" separators; they
// are UTF-8 on disk. This header brings in the whole file layer:
//   FileResult.h     results, messages and the test seams;
//   SafeWrite.h      one file written safely (WriteFileAtomically, StagedFile, SafeWriteBatch);
//   TogetherSave.h   the files of one save put in place all or none, also across a kill;
//   ReplacedFiles.h  replaced files given back to the file system on threads of their own;
//   Folders.h        folder checks and creation, and the program's settings folder;
//   FolderLocks.h    the save lock of a folder and the marks of a folder in use, between instances;
//   FileDigests.h    digests of files read whole, of the bytes read for them;
// and declares here the whole-file reads and the moves and links that never replace.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "base/core/FileResult.h"
#include "base/core/FolderLocks.h"
#include "base/core/Folders.h"
#include "base/core/FileDigests.h"
#include "base/core/LargeBuffer.h"
#include "base/core/ReplacedFiles.h"
#include "base/core/SafeWrite.h"
#include "base/core/Text.h"
#include "base/core/TogetherSave.h"

// A file's time (of a stat) as nanoseconds since the epoch.
inline int64_t Nanoseconds(const struct timespec& t) {
    return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}
inline bool SameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Reads a whole file. A missing file (Missing()) and one that exists but cannot be read (no
// permission, I/O error, no free descriptor, a folder, a pipe or device: kNotRegularFile) are told
// apart by the result's error.
// `out` is empty after a failure.
FileResult ReadWholeFile(const Text& path, ByteBuffer& out);

// Reads the file at `relative` (plain names joined by "/") below the folder, opened one part at a
// time without following a link (the folder itself is taken as it is), so that nothing can be
// swapped in on the way: a link there fails with ELOOP, anything but a regular file (never opened)
// with kNotRegularFile and its type in *mode; else as ReadWholeFile.
FileResult ReadFileBelow(const Text& folder, const Text& relative, ByteBuffer& out, unsigned* mode = nullptr);

// Reads a file from its start a slice of sliceBytes at a time, one buffer for all, so that a file of
// any size costs one slice of memory. take gets each slice and whether the file ends with it, and
// answers false to stop; it may leave the last bytes of a slice for the next one (consumed: how many
// it took, all by default), which then begins with them. Only regular files are read (see
// ReadWholeFile).
using SliceReader = std::function<bool(std::string_view slice, bool atEnd, size_t& consumed)>;
FileResult ReadFileInSlices(const Text& path, size_t sliceBytes, const SliceReader& take);

// A whole file read once, for a reader that goes through it from front to back (a decoder). A large
// file is read straight into memory of its own, without a zero-fill or a copy on the way, and that
// memory is given back from the front as the reader reports its progress (ReleaseBefore), so the
// file's bytes and the text made from them hardly coexist. Bytes before a released point must not
// be read again.
class FileBytes final : public ReleasableBytes {
  public:
    FileBytes() = default;
    ~FileBytes() { Clear(); }
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    // Reads the file (see ReadWholeFile); after a failure the bytes are empty.
    FileResult Read(const Text& path);
    // Read in two steps: Open opens the file as Read does and gives its status (what a look at the
    // file before its bytes would give, of the very file that is read), ReadAfterOpen reads it.
    FileResult Open(const Text& path, struct stat& st);
    bool IsOpen() const { return fd_ >= 0; }
    FileResult ReadAfterOpen();
    std::string_view View() const { return {data_, size_}; }
    void ReleaseBefore(const char* upto) override;
    void Clear();

  private:
    char* map_ = nullptr;  // the file's own mapping, when it has one
    size_t mapSize_ = 0;
    char* released_ = nullptr;  // the mapping before this point is given back
    const char* data_ = nullptr;
    size_t size_ = 0;
    ByteBuffer small_;  // small files, and files without a size or that grow while they are read
    int fd_ = -1;       // opened by Open, not read yet
    struct stat openedStat_ {};
};

// Gives the file a new name that must not exist yet (else EEXIST, and nothing changes); a file is
// never replaced. Across file systems the file is copied (flushed to disk) and then removed.
FileResult MoveFileNoReplace(const Text& from, const Text& to);
// Makes `to` a second name of the file `from` (a link to it is followed), or where the file system
// cannot, a copy flushed to disk. `to` must not exist yet (else EEXIST); nothing is replaced.
FileResult LinkOrCopyNoReplace(const Text& from, const Text& to);
// A symbolic link kept as a link when the file it leads to is saved (a settings file kept among the
// user's dotfiles): the link's own text and the regular file it leads to.
struct KeptLink {
    std::string text;  // as the link holds it (a relative link stays relative)
    Text target;       // every link on the way resolved
};
// Whether path is a symbolic link to a regular file; then `link` says which.
bool IsLinkToFile(const Text& path, KeptLink& link);
// Where a symbolic link leads (a settings file kept among dotfiles): to a regular file; to a name
// that is missing in a folder that exists (a save can make the file there); into a folder that is
// missing (a disk not mounted yet), round in a loop, or to something that is no regular file. For
// every kind of link, `link` holds its own text and, every link on the way followed, the last path
// reached (the missing one for the two missing kinds).
enum class LinkLeads { NotALink, ToFile, ToMissingFile, IntoMissingFolder, ElsewhereThanAFile };
LinkLeads WhereLinkLeads(const Text& path, KeptLink& link);
// Makes path that link again in one step (a new link renamed over whatever stands there).
FileResult PutLinkBack(const Text& path, const KeptLink& link);
// Removes a file (not a folder).
FileResult RemoveFile(const Text& path);
// Removes the file at path only while it is a regular file of this user's holding exactly `size`
// bytes of SHA-1 `sha1` (40 lower-case hex digits), as a save of the program recorded it: the name
// is moved aside to a hidden name first and what came out is looked at, so that nothing renamed
// there meanwhile is removed; anything else goes back to its name (EEXIST, or why it could not).
FileResult RemoveFileHolding(const Text& path, uint64_t size, const Utf8Text& sha1);
// The file exists as a name: a regular file, a folder, or a symbolic link, also a dangling one.
bool PathExists(const Text& path);
