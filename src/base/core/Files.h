// Files and folders at the OS boundary. Paths are program texts (UTF-16) with "/" separators; they
// are UTF-8 on disk.
#pragma once

#include <cerrno>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/core/LargeBuffer.h"
#include "base/core/Text.h"

// The outcome of a file operation: success, or the system's error number and a short message in
// Chinese that a window or a batch report can show. It converts to bool (true on success), so
// callers that only ask whether it worked need not change. A result is never silently dropped: a
// caller that really has nothing to do on a failure says so with (void).
struct [[nodiscard]] FileResult {
    bool ok = true;
    int error = 0;  // errno of the failure; 0 on success
    Text message;   // why it failed, for the user; empty on success

    operator bool() const { return ok; }
    // The file (or a folder on its path) does not exist: nothing is there to lose.
    bool Missing() const;

    static FileResult Success() { return {}; }
    // A failure with the message for the error number, or with the given message.
    static FileResult Failure(int error, Text message = Text());
};

// The error of a read refused because the path names no regular file (a named pipe, a socket, a
// device): such a file is never opened for its content.
inline constexpr int kNotRegularFile = ENODEV;
// "这是一个命名管道，不是普通文件" and so on, by the file's st_mode.
Text NotRegularFileMessage(unsigned mode);

// The message for an error number: the program's own wording for the common causes (no permission,
// disk full, missing file…), else the system's description.
Text FileErrorMessage(int error);

// Reads a whole file. A missing file (Missing()) and one that exists but cannot be read (no
// permission, I/O error, no free descriptor, a folder, a pipe or device: kNotRegularFile) are told
// apart by the result's error.
// `out` is empty after a failure.
FileResult ReadWholeFile(const Text& path, ByteBuffer& out);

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
};

// Bytes handed to a writer piece by piece: `put` writes one piece and returns false once writing has
// failed (nothing more need be put then).
using BytePut = std::function<bool(std::string_view piece)>;
// Hands a file's bytes to `put`, in order. Returns true to put the file in place, false to leave the
// target as it is (the bytes turned out to be what it holds already): nothing is placed then.
using BytePieces = std::function<bool(const BytePut& put)>;
// Bytes held whole, as one piece.
BytePieces OnePiece(const void* data, size_t size);

// Writes bytes to a temporary file in the target's folder, flushes it to disk and renames it over
// the target, then flushes the folder. The old file is never deleted or truncated first: a failed
// write leaves it intact. A new file gets mode 0666 less the umask; an existing target keeps its
// permission bits, and its owner and group where the process may set them. A target that is a
// symbolic link stays one: the file it points to is replaced. The folder must exist.
FileResult WriteFileAtomically(const Text& path, const void* data, size_t size);
inline FileResult WriteFileAtomically(const Text& path, const ByteBuffer& bytes) {
    return WriteFileAtomically(path, bytes.data(), bytes.size());
}

// The same with the bytes handed over in pieces, for contents never held whole (a text of hundreds of
// megabytes converted slice by slice). Pieces that keep the target as it is leave it untouched, and
// that is a success.
FileResult WriteFileAtomically(const Text& path, const BytePieces& pieces);

// Files that a commit replaced, given back to the file system on a few threads of their own. The
// storage of a file that is on the disk goes when its last name and descriptor go, and on some disks
// that takes milliseconds, nearly all of it waiting: a batch that replaces thousands of earlier results
// would wait for each one in turn. Here it holds a descriptor of each replaced file over the rename and
// closes it on a worker, many side by side; they are handed to the workers a few at a time. As many
// wait as half the descriptors the process may open allow (at least 256, at most 16,384), so that a
// batch need not wait for the disk while it works. The files are nameless meanwhile: a process that
// ends without Wait (killed, too) gives them back as it ends.
class ReplacedFiles {
  public:
    ReplacedFiles();
    ~ReplacedFiles() { Wait(); }
    ReplacedFiles(const ReplacedFiles&) = delete;
    ReplacedFiles& operator=(const ReplacedFiles&) = delete;

    // Takes over fd, a descriptor of a file whose name was replaced, and closes it on a worker.
    void Release(int fd);
    // Hands the descriptors Release collected to the workers now (at a batch's end) rather than
    // with the next ones.
    void HandOver();
    // Returns once every descriptor taken over is closed.
    void Wait();

  private:
    // HandOver with handing_ held.
    void HandOverHeld();
    void Work();

    static constexpr size_t kHandedAtOnce = 32;
    static constexpr size_t kWorkers = 16;
    std::mutex handing_;
    std::vector<int> handed_;  // released, not yet handed to the workers
    std::mutex lock_;
    std::condition_variable work_;  // a file waits, or the end
    std::condition_variable room_;  // fewer than mostWaiting_ wait
    std::vector<int> waiting_;
    size_t mostWaiting_;  // half the descriptors the process may open, within bounds
    std::vector<std::thread> workers_;
    size_t idle_ = 0;  // workers asleep on work_
    bool ending_ = false;
};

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
    // Reads the temporary file back and compares it with the bytes it should hold.
    FileResult Verify(const ByteBuffer& expected) const;
    // True while the staged file has no name at all (written with O_TMPFILE).
    bool Anonymous() const { return fd_ >= 0; }
    // Puts the temporary file at path, a name in the same folder. Without replace an existing
    // path is left alone and the result's error is EEXIST; with replace an existing file is replaced
    // and its permission bits (and owner and group where allowed) go over to the new one. A path
    // that is a symbolic link is replaced as a name: the file it points to is not touched. With
    // replaced, a file replaced is given back to the file system there rather than here.
    FileResult Commit(const Text& path, bool replace, ReplacedFiles* replaced = nullptr);
    // Gives an anonymous staged file a hidden name and closes it, so that it holds no descriptor.
    // Replacing a file needs that name anyway: a file staged ahead for a name that is taken gets it
    // where it is staged, not where it is committed.
    FileResult Park();
    // Removes the temporary file when there is one.
    void Discard();

  private:
    friend FileResult WriteFileAtomically(const Text& path, const void* data, size_t size);
    friend FileResult WriteFileAtomically(const Text& path, const BytePieces& pieces);
    friend class SafeWriteBatch;
    // Starts writing the staged data to the disk without waiting for it.
    void StartWriteback() const;
    // Waits until the staged data is on the disk.
    FileResult Sync() const;
    FileResult StageNative(const std::string& target, const Text& seamPath, const void* data, size_t size, bool flush);
    // The same with the bytes handed over by `pieces`; `wanted` is what they answered (when false,
    // nothing is staged and the result is success).
    FileResult StagePieces(const std::string& target, const Text& seamPath, const BytePieces& pieces, bool flush,
                           bool& wanted);
    FileResult CommitNative(const std::string& target, bool replace, ReplacedFiles* replaced = nullptr);
    FileResult CommitAnonymous(const std::string& target, bool replace, ReplacedFiles* replaced);

    int fd_ = -1;            // the nameless file, open for reading and writing; -1 when none
    std::string temporary_;  // native path of the named temporary file; empty when none
    std::string folder_;
    bool flush_ = false;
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
    explicit SafeWriteBatch(Placement placement = Placement::EachFile, Text mainFile = Text())
        : placement_(placement), mainFile_(std::move(mainFile)) {}
    ~SafeWriteBatch() = default;  // what was not committed is discarded, targets untouched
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

  private:
    struct Item {
        Text path;            // as given, for the write seam and the callback
        std::string target;   // native, links resolved
        std::unique_ptr<StagedFile> staged;
        std::function<void()> placed;
    };
    // Flushes each item's staged data: per item, success or why it could not be flushed.
    static std::vector<FileResult> FlushEach(const std::vector<Item>& items);
    FileResult CommitTogether();

    Placement placement_;
    Text mainFile_;
    std::vector<Item> items_;
    FileResult earlier_;  // the first failure of a commit made by Add
};

// True for the names StagedFile gives its temporary files (".zt" and six lower-case letters or
// digits) and for the record of a together-commit (".ztsave-" and more): a folder walk skips them,
// since one may be left over from a process that was killed.
bool IsTemporaryFileName(TextView name);

// Completes or undoes a together-commit (see SafeWriteBatch) whose record lies beside mainFile, left
// by a process killed during it: when every new file had been written, the save is completed, else
// every file is put back as it was; the hidden files and the record go. Success when nothing was left
// or all is mended; else the files may still be mixed, and the record stays for another try.
FileResult FinishInterruptedSave(const Text& mainFile);

// Gives the file a new name that must not exist yet (else EEXIST, and nothing changes); a file is
// never replaced. Across file systems the file is copied (flushed to disk) and then removed.
FileResult MoveFileNoReplace(const Text& from, const Text& to);
// Makes `to` a second name of the file `from` (a link to it is followed), or where the file system
// cannot, a copy flushed to disk. `to` must not exist yet (else EEXIST); nothing is replaced.
FileResult LinkOrCopyNoReplace(const Text& from, const Text& to);
// Removes a file (not a folder).
FileResult RemoveFile(const Text& path);
// The file exists as a name: a regular file, a folder, or a symbolic link, also a dangling one.
bool PathExists(const Text& path);

// Test seams. While set, a read or write of a path for which the function returns an error number
// other than 0 fails with that error: a read before anything is read, a write after its temporary
// file was written (the temporary file is removed). This lets permission and I/O failures be tested
// the same way whoever runs the tests (root ignores permission bits). Flush: the flush of a file that
// a SafeWriteBatch wrote fails (the file is not put in place). Place: a written file is about to be
// put at its path (the rename or link over the target), also when a together-commit puts an old file
// back. Step: a together-commit or FinishInterruptedSave has made one more change on the disk (the
// path is the file concerned); the answer is ignored: a test may end the process there.
enum class FileAccess { Read, Write, Flush, Place, Step };
using FileErrorSeam = std::function<int(FileAccess access, const Text& path)>;
void SetFileErrorForTests(FileErrorSeam errorFor);
// Installs the seam for the life of the guard and restores the previous one afterwards, so a failed
// assertion cannot leave it installed for later tests.
class ScopedFileErrorForTests {
  public:
    explicit ScopedFileErrorForTests(FileErrorSeam errorFor);
    ~ScopedFileErrorForTests();
    ScopedFileErrorForTests(const ScopedFileErrorForTests&) = delete;
    ScopedFileErrorForTests& operator=(const ScopedFileErrorForTests&) = delete;

  private:
    FileErrorSeam previous_;
};
// The older form: writes of the paths the predicate accepts fail as a full disk would (ENOSPC).
void SetFileWriteFailureForTests(std::function<bool(const Text& path)> shouldFail);

bool FileExists(const Text& path);    // a regular file (links followed)
bool FolderExists(const Text& path);  // a directory (links followed)
// Creates the folder and its missing parents; success when it exists afterwards. With flush, every
// folder it makes is on the disk when it returns (its parent is flushed after it).
FileResult CreateFolders(const Text& path, bool flush = false);

// The folder of the running executable, without a trailing "/".
Text ExecutableFolder();
// Where the program keeps its settings: the executable's folder when it holds "软件配置.ini"
// (a portable install), else the user's settings folder (see ChooseUserSettingsFolder), created on
// first use. No trailing "/". Empty when no folder of this user can be found; start-up then stops.
Text ProgramFolder();
// Points ProgramFolder() at another folder (tests); an empty text restores the normal rule.
void SetProgramFolderForTests(const Text& folder);

// What the environment says about the user's folders; null or empty for "not set".
struct UserFolderSources {
    const char* configHome = nullptr;   // $XDG_CONFIG_HOME
    const char* home = nullptr;         // $HOME
    const char* accountHome = nullptr;  // the home folder of the user's account (passwd)
    const char* runtimeDir = nullptr;   // $XDG_RUNTIME_DIR
};
// The user's settings folder: $XDG_CONFIG_HOME/zeltrac, else <home>/.config/zeltrac with $HOME or,
// when that is not set, the account's home folder, else $XDG_RUNTIME_DIR/zeltrac (a per-user
// folder). Only absolute folders count. Empty when there is none: never a folder shared by users.
Text ChooseUserSettingsFolder(const UserFolderSources& from);
