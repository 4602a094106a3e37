// The outcome of a file operation, its messages, and the test seams that make file operations fail
// on cue. Every part of the file layer reports through FileResult.
#pragma once

#include <cerrno>
#include <functional>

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
