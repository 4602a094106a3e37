// Locks over folders between instances of the program, and between threads of one. Promise: two
// saves into one folder (a settings save, a scheme export, the mending of a save that was cut off)
// never run at the same moment, whichever instance makes them; and a folder that a live instance
// uses (its settings folder, a result folder a batch writes into) can be told from one that none
// uses, so that only what no live instance holds is cleared. Both are the system's locks and go
// with the process however it ends. The save lock is held on a hidden file ".ztlock" in the folder
// that only those who may write the folder can open (its holder removes it, and the next holder
// one a killed process left): a reader of a shared folder cannot hold it against its writers. Nothing
// is written into a lock file that is also another file's name. The marks of use are on the folder
// itself, each process's at a byte of its own, and count only where that process holds them.
#pragma once

#include "base/core/FileResult.h"
#include "base/core/Text.h"

// The save lock of a folder: held over every together-save into it and the mending of one that was
// cut off. Waits up to a few seconds for another holder, then fails, saying which process of which
// user holds it and what to do; one that does not wait fails at once where the lock is held. A lock
// file that can be neither used nor removed (another user's link, pipe, folder, second name of a file
// or file this user cannot open) fails it, saying what is there, whose it is and what to do. Reentrant on one thread: a save that mends the last one first takes it once. A
// folder on a file system that has no locks (some network shares), and one this user may not write
// (who then only reads there), is not locked, and that is no failure. A user who may write the folder
// is never left without the lock: a lock file this user may only read is locked all the same, and one
// this user cannot open at all is waited for, then the save is refused, saying whose file it is.
class FolderSaveLock {
  public:
    explicit FolderSaveLock(const Text& folder);
    // The folder open as folderFd (the descriptor stays the caller's); shown names it in messages.
    // Without wait, a lock held elsewhere is not waited for.
    FolderSaveLock(int folderFd, const Text& shown, bool wait = true);
    ~FolderSaveLock();
    FolderSaveLock(const FolderSaveLock&) = delete;
    FolderSaveLock& operator=(const FolderSaveLock&) = delete;

    // Success when the lock is held (or the file system has none).
    const FileResult& Result() const { return result_; }

    struct Held;  // the process's hold of one folder, shared by its FolderSaveLocks on one thread

  private:
    void Take(int fd, const Text& shown, bool wait);

    Held* held_ = nullptr;
    FileResult result_;
};

// What a live instance uses a folder for. Each is told apart from the others.
enum class FolderUseKind { Settings = 0, Results = 1 };

// Marks the folder as used by this process for the object's life (a shared lock at a byte of this
// process's own: any number of users at once).
class FolderUse {
  public:
    FolderUse(const Text& folder, FolderUseKind kind);
    // The folder open as folderFd (the descriptor stays the caller's).
    FolderUse(int folderFd, FolderUseKind kind);
    ~FolderUse();
    FolderUse(const FolderUse&) = delete;
    FolderUse& operator=(const FolderUse&) = delete;

  private:
    int fd_ = -1;
};

// Whether another open of the folder (another instance, or another FolderUse of this one) marks it
// used for that kind. Only this user's processes that run this program count, and only marks they
// hold themselves: anyone who may open a folder can place locks in it, and another user's never makes
// it used. False where the file system has no locks.
bool FolderUsedElsewhere(const Text& folder, FolderUseKind kind);
bool FolderUsedElsewhere(int folderFd, FolderUseKind kind);
