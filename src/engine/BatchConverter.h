// Converting the files of a batch one by one: read with the chosen encoding, run the function group
// over content and title, write the result under the processed title, and back up or delete the
// source as the options say.
//
// Nothing is lost on the way. The result is written completely under a temporary name beside its
// place and checked before the source is touched; the backup is made (as a second name of a file that
// has no other, whose own name then goes, or else a copy on the disk) before the result is put in
// place; the source's own name is removed last. Every folder written into is reached from the base
// folder without a link, and a result replaces only a regular file.
// A file whose backup cannot be made is skipped. A result never replaces another source of the
// batch, another result of the batch, or, beside the sources, any file but its own source: it gets
// " (2)", " (3)", … instead. Results left by an earlier batch in the result folder are replaced.
// A process killed at any moment leaves every source complete at its place or in the backup
// folder, at worst next to hidden files (results written ahead, a source moved aside) that folder
// walks skip and that the batch's record names (LeftoverRecord.h), so that the next batch clears them
// wherever they are. No file under a name of the user's bears anything of the program's.
#pragma once

#include <sys/stat.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/core/ConfinedFolder.h"
#include "base/core/Files.h"
#include "base/core/LeftoverRecord.h"
#include "base/core/Text.h"
#include "engine/ArticleReader.h"
#include "engine/BatchOptions.h"

// What became of one file.
struct FileOutcome {
    enum Kind {
        Converted,     // the result is written (and the source backed up or deleted as asked)
        Missing,       // the file was gone when its turn came; skipped
        ReadFailed,    // the file could not be read; nothing changed
        ProcessFailed, // the function group failed on it; nothing changed
        BackupFailed,  // the backup could not be made; nothing changed
        WriteFailed,   // the result could not be written; the source is where it was
        DeleteFailed,  // the result is written, but the source could not be removed
        EncodeFailed,  // the output encoding cannot hold the result; nothing changed
        NotText,       // no text (binary controls, or UTF-16 that reads as none); skipped untouched
        NotBack,       // its text would not give back the bytes read; skipped untouched
        NotRegular,    // a named pipe, socket or device; skipped untouched
        Stopped,       // the batch's stop cut the file's work short; nothing changed
        Link,          // a symbolic link among the articles; skipped untouched (its target is an article of its own)
        SameFile,      // another name (hard link) of a file the batch takes under its first name; skipped
        Changed,       // its name holds another file than the one read, or the file was written since:
                       // that file stays as it is (a result already in the result folder stays too)
    };
    Kind kind = Missing;
    Text source;
    Text result;  // the result written (Converted, DeleteFailed)
    Text backup;  // where the source's backup is (empty: none made)
    FileResult error;
    // Converted all the same, though its bytes looked like another encoding than the one chosen.
    Text doubt;

    bool Failed() const { return kind != Converted && kind != Missing && !Skipped() && kind != Stopped; }
    // Left alone for what it is: no text, not the text of the encoding it was read in, or no regular
    // file.
    bool Skipped() const {
        return kind == NotText || kind == NotBack || kind == NotRegular || kind == Link || kind == SameFile;
    }
    // "读取失败：" and the system's message, and so on; "文件已不存在" for Missing; empty for Converted and
    // Stopped.
    Text Reason() const;
};

// Tests: runs just before the batch moves a source's name aside to remove it, or swaps its result in
// for it (after the last look at the file read), with the source's path.
void SetSourceActHookForTests(std::function<void(const Text& source)> hook);
// Tests: runs just after the batch moved a source's name aside, or exchanged its result in for it
// (the source then under the result's hidden name), before it looks at what it moved.
void SetSourceMovedHookForTests(std::function<void(const Text& source)> hook);

// The folders a batch writes into (results, the sources' own, backups). What killed batches left
// wherever they wrote is cleared by their records when a batch begins (BeginRecord). The first time a
// folder is met (by a worker writing ahead or by the batch's thread), the hidden files bearing the
// program's mark there (left by a save without a record) are cleared too, unless another live
// instance of this user writes there; then it is marked in use until the next batch begins. That
// clearing tries the folder's save lock once and never waits for it: a folder whose lock is held by
// someone else is not looked into, and is named; so are hidden files of the program's form it cannot
// prove its own.
// Every folder a batch writes into (results, the sources' own, backups) is opened here from its base
// folder one name at a time, never through a link or into another mount (ConfinedFolder.h), and kept
// open for the files written through it.
class ResultFolders {
  public:
    // Clears and marks the open folder (once per folder, by its device and inode). A thread that meets
    // a folder another one clears waits for that one folder; nothing is held meanwhile that threads
    // on other folders need.
    void Claim(const std::shared_ptr<const ConfinedFolder>& folder);
    // The folders not cleared (path, why), and the hidden files left as they are (path, why).
    std::vector<std::pair<Text, Text>> Uncleared();
    std::vector<std::pair<Text, Text>> KeptHidden();
    // base/relative opened (made, with create) without links, and unless crossMounts without entering
    // another mount; failure names the folder that refused.
    std::shared_ptr<const ConfinedFolder> Open(const Text& base, const Text& relative, bool create, bool flush,
                                               bool crossMounts, FileResult& failure);
    // The folder Open opened for base/relative and still holds; null when it holds none (nothing is
    // opened or noted here).
    std::shared_ptr<const ConfinedFolder> Opened(const Text& base, const Text& relative, bool crossMounts);
    void Clear();
    // At a batch's start: clears what killed batches left wherever they wrote (ClearLeftoversOfKilledRuns;
    // what stays is among KeptHidden), and begins this batch's record, where every folder Open opens
    // notes the hidden names its files take.
    void BeginRecord();
    // Once nothing writes any more: removes the folders Open made that are still empty (nothing was
    // written into them, say because a backup was refused), the deepest first. The batch's record
    // goes once the last folder it opened is let go.
    void RemoveEmptyMade();

  private:
    std::mutex lock_;
    std::condition_variable cleared_;
    std::map<std::pair<uint64_t, uint64_t>, std::unique_ptr<FolderUse>> claimed_;
    std::set<std::pair<uint64_t, uint64_t>> clearing_;  // being cleared by one thread now
    // Open folders claimed lately, held so that they are known again without a look at them.
    std::unordered_map<const ConfinedFolder*, std::pair<std::shared_ptr<const ConfinedFolder>, std::pair<uint64_t, uint64_t>>>
        claimedOpen_;
    std::vector<std::pair<Text, Text>> uncleared_, keptHidden_;
    std::unordered_map<Text, std::shared_ptr<const ConfinedFolder>> open_;
    std::vector<std::pair<Text, Text>> made_;  // base and relative of each folder Open made
    std::shared_ptr<LeftoverRecord> record_;   // the batch's record of hidden names; none where it has none
};

// Where a batch places a file: everything under `base`, the picked folder (or, for a file outside
// it, the file's own folder). The folders are relative to base.
struct Placing {
    Text base;
    Text sourceFolder;  // the source's own folder
    Text resultFolder;  // where its result goes: the result folder's, or the source's own
    Text backupFolder;  // where its backup goes
    Text name;          // the source's file name
    Text ResultFolderPath() const;
};
Placing PlaceOf(const Text& path, const Text& baseFolder, const BatchOptions& options);

// Before a batch writes anything under base: its result folder (when results go there) and its
// backup folder (when backups are made) must be folders of base's own, or not there yet. A link, a
// mount point or a file in their place fails it, the message naming it and saying what to do.
FileResult CheckBatchFolders(const Text& base, const BatchOptions& options);

class BatchConverter {
  public:
    explicit BatchConverter(ArticleProcessor process) : process_(std::move(process)) {}

    // Starts a batch: forgets the sources and results of the last one and its counts.
    void Begin();
    // Reads and decodes the files ahead on a worker thread, in this order; with a pipeline that has
    // workers, runs its stages over the articles and encodes the results too, on that many workers
    // (the stages in order taking the articles in the order of paths). A file whose bytes changed
    // after it was read, or options changed meanwhile, is read and processed again at its turn,
    // without a second turn of the stages in order (one whose times alone changed keeps its work).
    // baseFolders (one per path, as ConvertOneFile will get them) let the workers also write the
    // results under temporary names in their folders.
    // stop: the batch's stop; while it is set nothing waits for the readers.
    void ReadAhead(std::vector<Text> paths, const BatchOptions& options, ArticlePipeline pipeline = {},
                   std::vector<Text> baseFolders = {}, const std::atomic<int32_t>* stop = nullptr);
    // Ends the reading ahead. Every result is in place by now; the storage of the earlier results it
    // replaced goes back to the file system on threads of its own meanwhile, which the converter's
    // end waits for. The result and backup folders the batch made and wrote nothing into go.
    void EndReadAhead() {
        reader_.Stop();
        replaced_.HandOver();
        resultFolders_->RemoveEmptyMade();
    }
    // Makes paths sources of the batch: no result of the batch is written over them.
    void AddSource(const Text& path) { sources_.insert(path); }

    // Converts one file. baseFolder is the folder whose result and backup folders receive it; a path
    // outside it is placed under its own folder.
    FileOutcome ConvertOneFile(const Text& path, const Text& baseFolder, const BatchOptions& options);

    // Names a file that was gone when its turn came.
    void SkipMissing(const Text& path);
    // Names a file that is no regular file (a walk found it; it is never read), why in `reason`.
    void SkipNotRegular(const Text& path, FileResult reason);
    // Names an article that is a symbolic link (to a file, to a folder, or leading nowhere); never read
    // or written, nor entered.
    void SkipLink(const Text& path);
    // Names a second name (hard link) of the file the batch takes as `first`.
    void SkipSameFile(const Text& path, const Text& first);
    // Once the batch is done: a link named by SkipLink that led to a file then and leads nowhere now
    // (its target was moved or deleted) says so.
    void NoteBrokenLinks();

    int32_t ConvertedCount() const { return converted_; }
    int32_t FailedCount() const { return int32_t(failures_.size()); }
    int32_t MissingCount() const { return int32_t(missing_.size()); }
    // The files that were gone at their turn.
    const std::vector<FileOutcome>& Missing() const { return missing_; }
    const std::vector<FileOutcome>& Failures() const { return failures_; }
    // Files left alone because they are no text or no regular file.
    const std::vector<FileOutcome>& Skipped() const { return skipped_; }
    // Files converted in the chosen input encoding though their bytes looked like another one.
    const std::vector<FileOutcome>& Doubtful() const { return doubtful_; }
    // Folders a killed batch's leftovers were not cleared from (path, why: their lock is someone
    // else's), and hidden files of the program's form left as they are (path, why it cannot prove
    // them its own).
    std::vector<std::pair<Text, Text>> UnclearedFolders() const { return resultFolders_->Uncleared(); }
    std::vector<std::pair<Text, Text>> KeptHiddenFiles() const { return resultFolders_->KeptHidden(); }
    // How many workers read ahead (0: the files are read at their turn).
    size_t ReadAheadWorkers() { return reader_.WorkerCount(); }

  private:
    FileOutcome Convert(const Text& path, const Text& baseFolder, const BatchOptions& options);
    // The status of a source's name taken through its folder (held open by the batch), when it named
    // a regular file.
    struct NamedSource {
        std::shared_ptr<const ConfinedFolder> folder;
        struct stat st {};
        bool regular = false;
    };
    // named: the source's status just taken, with nothing done since, that the placing may check
    // instead of a look of its own where nothing acts on the source's name.
    FileOutcome Place(FileOutcome outcome, Article& article, const Placing& at, const Text& title,
                      const Text& extension, const BatchOptions& options, const NamedSource* named = nullptr);
    // The source's backup in the backup folder, under the first free numbered name: another name of
    // the source where it has no other (the source's own name then goes or is replaced), else a copy
    // of its bytes on the disk.
    static FileResult Backup(const ConfinedFolder& sourceFolder, const std::shared_ptr<const ConfinedFolder>& backupFolder,
                             const Text& name, const struct stat& source, Text& backupName);
    // True when a result of this batch may take the path: not another source, not another result.
    bool MayTakeName(const Text& candidate, const Text& source) const;

    ArticleProcessor process_;
    ArticleReader reader_;
    // Workers run stages in order (entries that carry something from one article to the next): an
    // article they did not finish is not done again after a stop, as its turn has gone.
    bool inOrderAhead_ = false;
    // The group for an article whose turns were taken on a worker (see ArticlePipeline::again).
    ArticleProcessor again_;
    const std::atomic<int32_t>* stop_ = nullptr;
    std::unordered_set<Text> sources_;
    std::unordered_set<Text> results_;
    // Earlier results replaced in the result folder, and sources removed: their storage goes on threads
    // of their own, also after the batch ended.
    ReplacedFiles replaced_;
    // The folders results are written into (a result folder, or the sources' own): marked in use for
    // the batch, each cleared of what a killed batch left there when first met.
    std::shared_ptr<ResultFolders> resultFolders_ = std::make_shared<ResultFolders>();
    std::vector<FileOutcome> failures_;
    std::vector<FileOutcome> skipped_;
    std::vector<FileOutcome> doubtful_;
    std::vector<FileOutcome> missing_;
    std::vector<size_t> linksThatLed_;  // indexes in skipped_ of links that led to a file
    int32_t converted_ = 0;
};
