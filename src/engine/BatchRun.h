// The batch run: start and stop, the walk over dropped files and folders (or a chosen folder, or
// chosen files), the file-by-file conversion and the summary. Headless: captions, dialogs and the
// summary box belong to the window, which it reaches through a BatchHost.
//
// Every folder is walked before the first file is converted, so the batch knows all its sources
// and no result is ever written over one of them. A file outside the batch's base folder (dropped
// folders or files from different parents) is placed under the parent folder of its own dropped
// item. The stop flags are cleared at every start and whenever a batch ends, also when a dialog
// was cancelled.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/core/Events.h"
#include "base/core/Text.h"
#include "engine/BatchConverter.h"
#include "engine/BatchOptions.h"
#include "services/FolderWalker.h"
#include "text/TextList.h"

enum class BatchState {
    Idle,          // "批量处理": a click starts a batch
    Initialising,  // "初始化中..": the run list is being prepared
    Running,       // "停止批量处理": a click asks for a stop
    Stopping,      // "正在停止": the batch ends after the current file
    Ending,        // "批量处理" again, the summary is shown; the preview stays disabled until it closes
};
// The batch button's caption in a state.
Text BatchButtonCaption(BatchState state);

// What the user is told at the end of a batch.
struct BatchSummary {
    int32_t converted = 0;
    int32_t failed = 0;
    int32_t missing = 0;             // gone before their turn; skipped
    std::vector<FileOutcome> missingFiles;  // those files, each named
    int32_t unreadableFolders = 0;   // folders the walk could not read
    std::vector<Text> unreadableFolderPaths;  // those folders, each named
    // Folders the walk found gone, or a link or something else, when it came to them: path and why.
    std::vector<std::pair<Text, Text>> unenteredFolders;
    // Folders where what a killed batch may have left was not cleared: path and why (their lock is
    // held by someone else).
    std::vector<std::pair<Text, Text>> unclearedFolders;
    // Hidden files named like the program's temporary files that it cannot prove its own, left as
    // they are: path and why.
    std::vector<std::pair<Text, Text>> keptHidden;
    std::vector<FileOutcome> failures;
    std::vector<FileOutcome> skipped;  // no text, no regular file: left alone
    std::vector<FileOutcome> doubtful;  // converted in the chosen input encoding that their bytes contradict
    Text interruption;                 // why the batch ended early (an error), empty when it did not
    Text refusal;                      // why the batch wrote nothing at all (its folders), empty when it ran
    bool stopped = false;              // the user stopped it
    int32_t left = 0;                  // files listed whose turn never came
    bool walkCut = false;              // a folder's walk was stopped: more files were not even listed
    Text text;          // the message
    int32_t boxFlags;   // message box type: OK and Cancel when there is a folder to open, else OK
    Text folderToOpen;  // the result folder to open when the user agrees; empty: none
};

// Every failed and skipped file of the summary with its reason, one a line (CR LF between them),
// under a line that counts each kind; empty when there is none.
Text BatchSummaryFileList(const BatchSummary& summary);

class BatchHost {
  public:
    virtual ~BatchHost() = default;
    // The batch button follows the state (its caption), the preview button is disabled outside Idle.
    virtual void BatchStateChanged(BatchState state) {}
    // Builds and prepares the run list once per batch (the UI state and the group are saved on the
    // way). False refuses the batch: another run is active.
    virtual bool PrepareRun() { return true; }
    // Runs the prepared run list over one article, content and title in place.
    virtual void ProcessArticle(Text& content, Text& title, int32_t encodingCode) {}
    // Up to count processors that do what ProcessArticle does, each on a worker thread of its own,
    // side by side; none when the run list must see the articles one at a time (then every article
    // goes through ProcessArticle). Asked after PrepareRun; used until FinishRun.
    virtual std::vector<ArticleProcessor> ConcurrentProcessors(int32_t count) { return {}; }
    // The run list cut for up to count worker threads (see ArticlePipeline); no workers: every article
    // goes through ProcessArticle. By default ConcurrentProcessors as one stage side by side. Asked
    // after PrepareRun; used until FinishRun, while ProcessArticle may still be called for an article
    // that is read again at its turn.
    virtual ArticlePipeline BatchPipeline(int32_t count);
    // Ends what PrepareRun began, also when a dialog was cancelled: the run's texts are emptied, and
    // after the last file (before the summary) the window comes to the front.
    virtual void FinishRun() {}
    // The batch options panel, read for every file.
    virtual BatchOptions ReadOptions() { return {}; }
    // The batch was asked to stop: the work on the current article ends at its next wait.
    virtual void RequestStop() {}
    // Progress in the main window's title; an empty text restores the title.
    virtual void SetTitleTip(const Text& tip) {}
    // Sources when nothing was dropped: files chosen in a file dialog (Ctrl held), else a folder
    // chosen in the folder browser. Empty: the dialog was cancelled.
    virtual TextList ChooseFiles(const Text& startFolder) { return {}; }
    virtual Text ChooseFolder(const Text& startFolder) { return {}; }
    // Shows the summary; the window opens summary.folderToOpen when the user presses OK.
    virtual void ShowSummary(const BatchSummary& summary) {}
};

class BatchRun {
  public:
    explicit BatchRun(BatchHost& host);
    ~BatchRun();
    BatchRun(const BatchRun&) = delete;
    BatchRun& operator=(const BatchRun&) = delete;

    // The one entry point: the batch button's click (two empty lists) or files and folders dropped on
    // it. Starts a batch when none runs; while one runs, asks it to stop.
    void StartOrStopBatch(const TextList& files, const TextList& folders);
    // Asks the running batch to stop after the current file (and a walk at once).
    void RequestStop();
    BatchState State() const { return state_; }

    // The last batch folder: the start of the folder browser and the file dialog.
    Text rememberedFolder;
    // State of the running (or last) batch.
    Text batchBaseFolder;
    int32_t processedCount = 0;
    std::atomic<int32_t> stopRequested{0};
    rg_VarnixBianLiZiMuLuLei folderWalker;

    // Converts one file list in order, stopping before the next file when a stop was asked.
    // itemBase: where files outside batchBaseFolder are placed (their dropped item's parent). The
    // result is how many of them were converted.
    int32_t ConvertFileList(const rg_VarnixWenBenShuZuLei& files, const Text& folder, const Text& itemBase);
    // The progress tip of one file.
    static Text ProgressTip(int32_t fileCount, int32_t position, int32_t processed, const Text& path);
    // The summary of the batch so far.
    BatchSummary MakeSummary(bool saveToNewLocation) const;

  private:
    struct FileList {
        rg_VarnixWenBenShuZuLei files;
        Text folder;
        Text itemBase;
    };
    void SetState(BatchState state);
    void Run(TextList files, TextList folders);
    // The batch itself, between PrepareRun and FinishRun.
    void RunPrepared(TextList files, TextList folders);
    void ConvertOneFile(const Text& path, int32_t fileCount, int32_t position, const Text& itemBase);
    // Without a dropped folder, the first file list's folder becomes the base folder.
    void SettleBaseFolder(const rg_VarnixWenBenShuZuLei& files, const Text& folder);
    // The folder whose result and backup folders receive a file: the batch's base folder when the
    // file lies under it, else its dropped item's parent.
    Text BaseFolderOf(const Text& path, const Text& itemBase) const;
    // The walk's lists for a folder, without the temporary files of interrupted writes.
    bool Collect(const Text& folder, const BatchOptions& options, std::vector<FileList>& lists);
    // Takes each file once: a symbolic link among the files is named and left out (its target is an
    // article under its own name), and so is each name after the first of a file with several.
    void TakeEachFileOnce(std::vector<FileList>& lists);
    void ClearStopFlags();

    BatchHost& host_;
    BatchConverter converter_;
    BatchState state_ = BatchState::Idle;
    std::chrono::steady_clock::time_point started_;
    int32_t unreadableFolders_ = 0;
    std::vector<Text> unreadableFolderPaths_;
    std::vector<std::pair<Text, Text>> unenteredFolders_;
    Text interruption_;
    // How many files were listed, how many came to their turn, and whether a stop ended the batch
    // or a folder's walk.
    int32_t listed_ = 0, reached_ = 0;
    bool stopped_ = false, walkCut_ = false;
    EventTargetRef events_;
};
