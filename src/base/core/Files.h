// Files and folders at the OS boundary. Paths are program texts (UTF-16) with "/" separators; they
// are UTF-8 on disk.
#pragma once

#include <functional>

#include "base/core/Text.h"

// The outcome of a file operation: success, or the system's error number and a short message in
// Chinese that a window or a batch report can show. It converts to bool (true on success), so
// callers that only ask whether it worked need not change.
struct FileResult {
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

// The message for an error number: the program's own wording for the common causes (no permission,
// disk full, missing file…), else the system's description.
Text FileErrorMessage(int error);

// Reads a whole file. A missing file (Missing()) and one that exists but cannot be read (no
// permission, I/O error, no free descriptor, a folder) are told apart by the result's error.
// `out` is empty after a failure.
FileResult ReadWholeFile(const Text& path, ByteBuffer& out);

// Writes bytes to a temporary file in the target's folder, flushes it to disk and renames it over
// the target, then flushes the folder. The old file is never deleted or truncated first: a failed
// write leaves it intact. A new file gets mode 0666 less the umask; an existing target keeps its
// permission bits, and its owner and group where the process may set them. A target that is a
// symbolic link stays one: the file it points to is replaced. The folder must exist.
FileResult WriteFileAtomically(const Text& path, const void* data, size_t size);
inline FileResult WriteFileAtomically(const Text& path, const ByteBuffer& bytes) {
    return WriteFileAtomically(path, bytes.data(), bytes.size());
}

// Test seams. While set, a read or write of a path for which the function returns an error number
// other than 0 fails with that error: a read before anything is read, a write after its temporary
// file was written (the temporary file is removed). This lets permission and I/O failures be tested
// the same way whoever runs the tests (root ignores permission bits).
enum class FileAccess { Read, Write };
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
// Creates the folder and its missing parents; true when it exists afterwards.
bool CreateFolders(const Text& path);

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
