// The replaced-file closer. Promise: a file that a commit replaced is given back to the file system
// without the committing thread waiting for the disk, and none is lost track of: Wait returns once
// every one is closed, and a process that ends without it (killed, too) gives them back as it ends.
// A replaced file is only ever closed here: never written, never given a name again, so that a
// program that holds it open (a viewer, a backup tool) keeps reading what it held.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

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
    // Hands the descriptors Release collected to the workers now (at a batch's end) rather than
    // with the next ones.
    void HandOver();
    // Returns once every descriptor taken over is closed.
    void Wait();

    // Tests: the next `count` worker starts fail as if the system refused a thread.
    static void FailThreadStartsForTests(int count);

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
