// Safe single writes. Promise: a target is either left exactly as it was or holds the complete new
// content, whatever fails and also when the process is killed; the old file is never deleted or
// truncated first, and a kill leaves at most a hidden temporary name (IsTemporaryFileName) that a
// folder walk skips. A SafeWriteBatch writes many files so, with their flushes to the disk shared;
// placed Together it is one save (see TogetherSave.h).
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/core/FileResult.h"
#include "base/core/LargeBuffer.h"
#include "base/core/Text.h"

class ConfinedFolder;
struct FileDigest;
class FolderSaveLock;
class ReplacedFiles;
class SafeWriteBatch;

// Writes bytes to a temporary file in the target's folder, flushes it to disk and renames it over
// the target, then flushes the folder. The old file is never deleted or truncated first: a failed
// write leaves it intact. A new file gets mode 0666 less the umask; an existing target keeps its
// permission bits, and its owner and group where the process may set them. A target that is a
// symbolic link stays one: the file it points to is replaced. The folder must exist.
FileResult WriteFileAtomically(const Text& path, const void* data, size_t size);
inline FileResult WriteFileAtomically(const Text& path, const ByteBuffer& bytes) {
    return WriteFileAtomically(path, bytes.data(), bytes.size());
}

// Bytes handed to a writer piece by piece: `put` writes one piece and returns false once writing has
// failed (nothing more need be put then).
using BytePut = std::function<bool(std::string_view piece)>;
// Hands a file's bytes to `put`, in order. Returns true to put the file in place, false to leave the
// target as it is (the bytes turned out to be what it holds already): nothing is placed then.
using BytePieces = std::function<bool(const BytePut& put)>;
// Bytes held whole, as one piece.
BytePieces OnePiece(const void* data, size_t size);

// The same with the bytes handed over in pieces, for contents never held whole (a text of hundreds of
// megabytes converted slice by slice). Pieces that keep the target as it is leave it untouched, and
// that is a success.
FileResult WriteFileAtomically(const Text& path, const BytePieces& pieces);

// The SHA-1 (as Sha1Hex writes it) of every byte put so far; nothing may be put after asking for it.
using WrittenDigest = std::function<Utf8Text()>;
// Pieces that also learn the digest of the bytes they put, for instance to leave a file that holds
// them already as it is. The bytes are hashed on the thread that writes them, while the next pieces
// are being made.
using HashedBytePieces = std::function<bool(const BytePut& put, const WrittenDigest& digest)>;
FileResult WriteFileAtomically(const Text& path, const HashedBytePieces& pieces);

// A new file written beside its target and put in place whole, so the target is either untouched or
// complete. Where the file system allows, the file is written without any name (O_TMPFILE) and gets
// its target's name by a link: a process killed before that leaves nothing behind. Elsewhere it is
// written under a hidden temporary name (see IsTemporaryFileName) and renamed; a StagedFile that goes
// away uncommitted removes it, and one left behind by a killed process is only ever that hidden name.
// Replacing an existing target takes a hidden name for the moment of the rename in both cases.
class StagedFile {
  public:
    StagedFile() = default;
    ~StagedFile() { Discard(); }
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // Writes the bytes to a temporary file in the folder of targetPath (which must exist). With flush,
    // the data is on the disk when Stage returns. The write seam is asked with targetPath.
    FileResult Stage(const Text& targetPath, const void* data, size_t size, bool flush);
    FileResult Stage(const Text& targetPath, const ByteBuffer& bytes, bool flush) {
        return Stage(targetPath, bytes.data(), bytes.size(), flush);
    }
    // The same for `name` in a folder reached without links (ConfinedFolder.h): the file is written
    // and later committed (CommitAs) through the open folder, which it keeps open meanwhile. The
    // write seam is asked with the folder's path and the name.
    FileResult Stage(std::shared_ptr<const ConfinedFolder> folder, const Text& name, const ByteBuffer& bytes,
                     bool flush);
    // Reads the temporary file back and compares it with the bytes it should hold.
    FileResult Verify(const ByteBuffer& expected) const;
    // True while the staged file has no name at all (written with O_TMPFILE).
    bool Anonymous() const { return fd_ >= 0; }
    // Puts the temporary file at path, a name in the same folder. Without replace an existing
    // path is left alone and the result's error is EEXIST; with replace an existing file is replaced
    // and its permission bits (and owner and group where allowed) go over to the new one. A path
    // that is a symbolic link is replaced as a name: the file it points to is not touched. With
    // replaced, a file replaced is given back to the file system there rather than here. The file
    // bears no mark of the program's once it has its name: a mark it bore under its hidden name comes
    // off before, also where it takes over a mode that would keep its owner from taking it off.
    FileResult Commit(const Text& path, bool replace, ReplacedFiles* replaced = nullptr);
    // Commit for a file staged in a confined folder: `name` is a name in that folder. `there`: the
    // status of the regular file at name, when the caller has just looked at it (not looked at again).
    FileResult CommitAs(const Text& name, bool replace, ReplacedFiles* replaced = nullptr,
                        const struct stat* there = nullptr);
    // Puts a file staged in a confined folder at `name` there, a hidden name of the program's own
    // (see IsTemporaryFileName) that must be free (EEXIST otherwise, the file kept for another try),
    // noted in the folder's record (LeftoverRecord.h), or where it has none bearing the program's
    // mark, before it has the name: a kill before the caller moves it on leaves a leftover that the
    // next clearing removes. The StagedFile no longer knows the file.
    FileResult CommitAsHidden(const Text& name);
    // Gives an anonymous staged file a hidden name (noted in its confined folder's record, or where
    // there is none, bearing the program's mark) and closes it, so that it holds no descriptor.
    // Replacing a file needs that name anyway: a file staged ahead for a name that is taken gets it
    // where it is staged, not where it is committed. With keepOpen the file stays open under that name
    // until its commit, which then needs not open it again (for the few files staged ahead of theirs).
    FileResult Park(bool keepOpen = false);
    // For a file staged in a confined folder whose target `name` there holds a file: parks it kept
    // open and readies the replacement on this thread, so that its commit does little more than the
    // rename. The file at the name is held open (only as a place) from here, so that when the commit
    // replaces it, its storage goes back to the file system through ReplacedFiles, off the committing
    // thread; and the staged file's write-back starts, which a rename over another file would
    // otherwise start on the committing thread (ext4 allocates the blocks of a file that replaces
    // another before the rename). A name that holds nothing (or cannot be looked at) leaves the file
    // as it is. The replaced file itself is never written, nor given any name: whoever holds it open
    // or reads it keeps reading what it held.
    FileResult ParkToReplace(const Text& name);
    // True while ParkToReplace holds a regular file it found at the name, ready to be replaced.
    bool ReadiesReplacement() const { return replacing_ >= 0; }
    // Removes the temporary file when there is one.
    void Discard();

  private:
    friend FileResult WriteFileAtomically(const Text& path, const BytePieces& pieces);
    friend FileResult WriteFileAtomically(const Text& path, const HashedBytePieces& pieces);
    // What both give: `hash` when the pieces ask for the digest of their bytes.
    static FileResult WriteWhole(const Text& path, const HashedBytePieces& pieces, bool hash);
    friend class SafeWriteBatch;
    // Writes a file of a together-save ahead under a hidden name that bears the program's mark.
    friend FileResult AddPiecesTogether(SafeWriteBatch& batch, const Text& path, const BytePieces& pieces,
                                        std::string& sha1, uint64_t& size, std::function<void()> placed,
                                        const std::function<bool(const std::string& sha1, const FileDigest* replaced)>& wanted);
    // Starts writing the staged data to the disk without waiting for it.
    void StartWriteback() const;
    // Waits until the staged data is on the disk.
    FileResult Sync() const;
    FileResult StageNative(const std::string& target, const Text& seamPath, const void* data, size_t size, bool flush);
    // The same with the bytes handed over by `pieces`; `wanted` is what they answered (when false,
    // nothing is staged and the result is success).
    FileResult StagePieces(const std::string& target, const Text& seamPath, const HashedBytePieces& pieces, bool flush,
                           bool& wanted, bool hash = false);
    FileResult CommitNative(const std::string& target, bool replace, ReplacedFiles* replaced = nullptr);
    // CommitNative after its seam.
    FileResult CommitChecked(const std::string& target, bool replace, ReplacedFiles* replaced,
                             const struct stat* there = nullptr);
    FileResult CommitAnonymous(const std::string& target, bool replace, ReplacedFiles* replaced);
    // Before the file at `hidden` (a native path in the folder staged in) gets that name: noted in the
    // confined folder's record where it has one, else marked (then marked_).
    void NoteOrMark(int fd, const std::string& hidden);

    int fd_ = -1;            // the nameless file, open for reading and writing; -1 when none
    std::string temporary_;  // native path of the named temporary file; empty when none
    int parked_ = -1;        // that file, open for reading and writing, when Park kept it open
    // The file at the target's name when ParkToReplace looked, open only as a place (O_PATH).
    int replacing_ = -1;
    struct stat replacingStatus_ {};  // as it was then
    std::string folder_;
    bool flush_ = false;
    bool marked_ = false;  // the temporary file bears the program's mark (it comes off before its commit)
    std::shared_ptr<const ConfinedFolder> confined_;  // the folder staged in through its descriptor
};

// Many files written as WriteFileAtomically writes one, with their data flushed to the disk together:
// a flush per file and one per folder each wait for the disk, which for many small files costs far
// more than writing them. Each file is staged without a flush; Commit starts the write-back of all of
// them, flushes each file (many side by side on a few threads, so their waits for the disk overlap),
// puts each in place over its target, and then flushes each folder once. A target is thus either
// untouched or complete, as with WriteFileAtomically, on any file system.
//     SafeWriteBatch batch;
//     for (...) if (FileResult r = batch.Add(path, bytes); !r) ...;
//     if (FileResult r = batch.Commit(); !r) ...;
class SafeWriteBatch {
  public:
    // Together: the files are one save (a scheme and the lists it names). Commit then puts all of
    // them in place or none: when one cannot be flushed or placed, every target is left as it was,
    // and a target that is a folder fails the commit before anything is placed. A process killed
    // during the commit leaves a record of it beside mainFile (by default the last file added), the
    // file whose load reads the others; FinishInterruptedSave(mainFile), run before that load,
    // completes the save or undoes it, so every file is read whole as all old or all new. The files
    // must lie in mainFile's folder or below it.
    enum class Placement { EachFile, Together };
    // Together with a main file, the batch holds the save lock of its folder (FolderLocks.h) from
    // here to its end, so that what a caller decides to write is decided against the files as they
    // are; a lock that cannot be had is Commit's result. Together, a target that is a symbolic link is
    // replaced as a name (the file it points to is never written), and the files must really lie in
    // mainFile's folder or below it, folder links resolved.
    explicit SafeWriteBatch(Placement placement = Placement::EachFile, Text mainFile = Text());
    ~SafeWriteBatch();  // what was not committed is discarded, targets untouched
    SafeWriteBatch(const SafeWriteBatch&) = delete;
    SafeWriteBatch& operator=(const SafeWriteBatch&) = delete;

    // Stages the bytes for path (its folder must exist): the staging's own failure, else success.
    // A later Add for the same path replaces the earlier one. placed runs once the file is in place.
    // A batch that holds many files commits those first, so that it never holds too many open files;
    // a failure of that commit is Commit's result.
    FileResult Add(const Text& path, const ByteBuffer& bytes, std::function<void()> placed = {});
    // Flushes and places every staged file: the first failure, else success. Each file on its own
    // places what could be placed; together, a failure places nothing. The batch is empty afterwards
    // and can be used again. When a failed together-commit cannot put every file back, its message
    // says which files hold the new content; the next FinishInterruptedSave tries again.
    FileResult Commit();
    size_t size() const { return items_.size(); }
    // Together with a main file: another process saved the main file since this one last read it
    // (FinishInterruptedSave before its load) or saved it. What this process remembers having
    // written is then no guide to what the disk holds: it writes everything again.
    bool MainFileSavedElsewhere() const;

  private:
    struct Item {
        Text path;            // as given, for the write seam and the callback
        std::string target;   // native, links resolved
        std::unique_ptr<StagedFile> staged;
        std::function<void()> placed;
        std::string fresh;  // together: SHA-1 of the bytes, which the save record names
        uint64_t size = 0;
    };
    // Flushes each item's staged data: per item, success or why it could not be flushed.
    static std::vector<FileResult> FlushEach(const std::vector<Item>& items);
    FileResult CommitTogether();

    Placement placement_;
    Text mainFile_;
    std::unique_ptr<FolderSaveLock> lock_;  // together with a main file: its folder's save lock
    std::vector<Item> items_;
    FileResult earlier_;  // the first failure of a commit made by Add
};

// True for the names StagedFile gives its temporary files (".zt" and six lower-case letters or
// digits), for the record of a together-commit (".ztsave-" and more), for a folder save lock's file
// (".ztlock") and for a run's record of hidden names (".ztrun-" and more): a folder walk skips them,
// since one may be left over from a process that was killed (or be in use by a live one).
bool IsTemporaryFileName(TextView name);

// A file of the user's that the program has just moved to a hidden name of its own, to remove it: it
// bears the program's mark from then on, for the file as it is now (its size and modification time),
// so that a kill that leaves it under that name lets the next clearing remove it, unless it was
// written since. Set only once the file has no name of the user's left (a name the user sees never
// bears the mark). False where no mark can be set (a file system without extended attributes, a
// write-protected file): such a leftover is named, never removed. fd may be open only as a place
// (O_PATH).
bool MarkAsMovedAside(int fd);
// Takes the program's mark off a file before it takes a name of the user's again.
void RemoveProgramMark(int fd);

// What clearing a folder of leftovers did.
struct LeftoverClearing {
    size_t removed = 0;
    // The hidden names of the program's form that stayed, as they cannot be proven its own: the path
    // and why (another user's, no mark that fits the file, no regular file).
    std::vector<std::pair<Text, Text>> kept;
    // Why the folder was not looked at, where its save lock is held by someone else or cannot be had;
    // empty when it was (or when a live instance writes there, whose files are no leftovers).
    Text notLookedAt;
};

// Removes the hidden temporary files (".zt" and six letters or digits) that killed processes left in
// the folder: only files this program made or moved aside, known by the mark it gives them (an
// extended attribute; where the file system keeps none, nothing is removed), never by the name
// alone, so a user's own ".ztrack01" stays (and is named); only this user's, never through a link;
// only while no live instance of this user writes results there (FolderLocks.h), and none while a save
// record beside them or in the folder above may still need them. Tries the folder's save lock once,
// without waiting. The mark is a keyed digest of the file under a key kept in this user's settings
// folder: a marked file that came with an archive or a copy is not one this program made there.
LeftoverClearing ClearLeftoverTemporaryFiles(const Text& folder);
// The same for the open folder, through its descriptor: the folder a batch writes into, not whatever
// its path names by now.
LeftoverClearing ClearLeftoverTemporaryFiles(const ConfinedFolder& folder);
