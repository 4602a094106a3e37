// The record of a run's hidden files. Promise: every hidden name a batch gives a file (a result
// written ahead, an article moved aside to be removed or replaced) is noted here before the file has
// it, so that whatever a kill leaves is known exactly, in every folder the batch wrote into: the next
// batch, whatever it writes into, and the next start remove each such file that still is the file
// noted (an article moved aside only while unchanged) and name what they cannot remove. The proof
// that a hidden file is the program's own is this record, in this user's settings folder where no one
// else can write, not a mark on the file: a file under a name of the user's never bears anything of
// the program's.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/core/Text.h"

class ConfinedFolder;

// One run's record: a file ".ztrun-" and 16 hex digits in the settings folder, locked by the run for
// as long as it lives and removed at its end. A record whose lock nobody holds belongs to a run that
// was killed. Notes are appended line by line (each line one write, whole however many threads note).
class LeftoverRecord {
  public:
    // A new record; nullptr where the settings folder takes none (then nothing can be noted, and a
    // hidden file a kill leaves is named, never removed).
    static std::shared_ptr<LeftoverRecord> Begin();
    ~LeftoverRecord();  // the run ended: the record goes
    LeftoverRecord(const LeftoverRecord&) = delete;
    LeftoverRecord& operator=(const LeftoverRecord&) = delete;

    // Notes the open folder `fd`, reached from root by `relative` as ConfinedFolder reaches it
    // (crossing mounts or not): its number in the record.
    uint32_t NoteFolder(const Text& root, const Text& relative, bool crossMounts, int fd);
    // Notes that the file open as fd (also only as a place) is about to take the hidden name `name` in
    // folder `folder` (a number NoteFolder gave). A file the program made may be removed as it is
    // found; an article moved aside only while its size and modification time are those noted now.
    void NoteHidden(uint32_t folder, std::string_view name, int fd, bool movedAside);
    // The file that holds `name` in `folder` stays there on purpose (an article that could not get a
    // name back): it is no leftover.
    void Withdraw(uint32_t folder, std::string_view name);

    // The records' file name form, for the settings folder's clearing, which leaves them alone.
    static bool IsRecordName(std::string_view name);

  private:
    LeftoverRecord(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    void Append(const std::string& line);

    int fd_;
    std::string path_;
    std::mutex lock_;
    uint32_t folders_ = 0;
};

// What clearing the records of killed runs did.
struct LeftoverSweep {
    size_t removed = 0;
    // Hidden files a record names that were left as they are: the path and why (an article moved aside
    // and changed since, a folder that is no longer the one noted).
    std::vector<std::pair<Text, Text>> kept;
};

// Goes through the records of runs that were killed (no live holder) in this user's settings folder:
// removes each hidden file a record names while it still is the file noted, this user's regular file,
// names the rest, and removes the record.
LeftoverSweep ClearLeftoversOfKilledRuns();
