// The replaced-file closer. Promise: a file that a commit replaced is given back to the file system
// without the committing thread waiting for the disk, and none is lost track of: Wait returns once
// every one is closed, and a process that ends without it (killed, too) gives them back as it ends.
// A file a commit put in place can be handed over too: its temporary-file mark comes off before it
// is closed, and Wait returns only once that is done. A replaced file that only a hidden name of the
// program's own still names, bearing the program's mark, can be kept as a spare, to be written over
// as the staging file of a later result instead of being given back (HandOver gives back what is left).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <sys/types.h>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class ConfinedFolder;

// Files that a commit replaced, given back to the file system on a few threads of their own. The
// storage of a file that is on the disk goes when its last name and descriptor go, and on some disks
// that takes milliseconds, nearly all of it waiting: a batch that replaces thousands of earlier results
// would wait for each one in turn. Here it holds a descriptor of each replaced file over the rename and
// closes it on a worker, many side by side; they are handed to the workers a few at a time. As many
// wait as half the descriptors the process may open allow (at least 256, at most 16,384), so that a
// batch need not wait for the disk while it works. The files are nameless meanwhile: a process that
// ends without Wait (killed, too) gives them back as it ends. Where the system refuses threads, fewer
// workers (or none: the caller's thread) close them: slower, never a failure.
class ReplacedFiles {
  public:
    ReplacedFiles();
    ~ReplacedFiles() { Wait(); }
    ReplacedFiles(const ReplacedFiles&) = delete;
    ReplacedFiles& operator=(const ReplacedFiles&) = delete;

    // Takes over fd, a descriptor of a file whose name was replaced, and closes it on a worker.
    void Release(int fd);
    // Takes over fd, a descriptor of a file a commit has just put in place under its own name, which
    // still bears the mark of a temporary file: on a worker, the mark comes off and fd is closed.
    // file: its device and inode where the caller knows them.
    void ReleasePlaced(int fd, std::pair<dev_t, ino_t> file = {});
    // True while the mark of that file (device, inode) is still to come off: a mark set on it now
    // would be taken off.
    bool Unmarking(const struct stat& file);
    // A replaced file kept for reuse: `name` (native, directly in folder) is a hidden name of the
    // program's own that held it, marked, when it was kept; fd holds it open (for reading, or only as
    // a place, O_PATH).
    struct Spare {
        std::shared_ptr<const ConfinedFolder> folder;
        std::string name;
        int fd = -1;
    };
    // Takes over a spare; beyond a few waiting, it is given back at once (RemoveSpare).
    void KeepSpare(Spare spare);
    // A spare kept in that folder, or none. The caller checks it before it writes over it.
    std::optional<Spare> TakeSpare(const ConfinedFolder* folder);
    // Gives a spare back to the file system: its hidden name goes while it still holds that file,
    // and the descriptor is released.
    void RemoveSpare(Spare spare);
    // Hands the descriptors Release collected to the workers now (at a batch's end) rather than
    // with the next ones; the spares left go first.
    void HandOver();
    // Returns once every descriptor taken over is closed.
    void Wait();

    // Tests: the next `count` worker starts fail as if the system refused a thread.
    static void FailThreadStartsForTests(int count);

  private:
    struct Held {
        int fd;
        bool placed;  // the mark comes off before it is closed
        std::pair<dev_t, ino_t> file{};  // a placed one's, as noted in unmarked_
    };
    std::mutex unmarking_;
    std::set<std::pair<dev_t, ino_t>> unmarked_;  // the files of placed descriptors not yet unmarked
    void Take(Held held);
    // HandOver with handing_ held.
    void HandOverHeld();
    void Work();
    void Finish(Held held);

    static constexpr size_t kHandedAtOnce = 32;
    // Spares kept at most: a batch takes them about as fast as its commits make them.
    static constexpr size_t kMostSpares = 256;
    std::mutex sparing_;
    std::vector<Spare> spares_;
    static constexpr size_t kWorkers = 16;
    std::mutex handing_;
    std::vector<Held> handed_;  // released, not yet handed to the workers
    std::mutex lock_;
    std::condition_variable work_;  // a file waits, or the end
    std::condition_variable room_;  // fewer than mostWaiting_ wait
    std::vector<Held> waiting_;
    size_t mostWaiting_;  // half the descriptors the process may open, within bounds
    std::vector<std::thread> workers_;
    size_t idle_ = 0;  // workers asleep on work_
    bool ending_ = false;
};
