/*
 * Carries a batch from the button press to its summary. StartOrStopBatch either starts Run or,
 * while one is going, turns into a stop request; Run prepares the host and hands over to
 * RunPrepared, which gathers the file lists, settles the base folder, checks the target folders,
 * starts the reading ahead and then converts file by file. Pending messages are handled between
 * files, so a stop can come in on the same thread while Run is still on the stack. stopRequested
 * and the walker's CancelFlag carry that stop to the loops, the readers and the folder walk. The
 * readers must end before the host's FinishRun, and the stop flag must be read for the summary
 * before it is cleared.
 */
#include "engine/BatchRun.h"

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <map>
#include <thread>

#include "base/core/Files.h"
#include "base/core/KeyState.h"
#include "base/core/MessagePump.h"
#include "base/core/NativePath.h"
#include "base/core/PathHelpers.h"
#include "base/core/Sync.h"
#include "engine/BatchPaths.h"
#include "text/FileNames.h"
#include "text/NumberText.h"

namespace {

// How many failed files the summary names one by one.
constexpr size_t kFailuresNamed = 10;

// Worker threads that run the function group, when it may run several articles at once: one per
// core the process may use, at most this many. The thread that places the results mostly waits for
// them (about a tenth of a batch's CPU time), so a worker fewer would leave most of a core idle.
constexpr unsigned kMostWorkers = 8;

// The first of `count` lines, each on a line of its own; "……" stands for the rest. The summary's data
// holds every one of them.
void NameSome(Text& text, size_t count, const std::function<Text(size_t)>& line) {
    // With 12 entries this writes ten lines and then "……"; line is not called for the other two.
    for (size_t i = 0; i < count && i < kFailuresNamed; ++i) text += u"\r\n" + line(i);
    if (count > kFailuresNamed) text += u"\r\n……";
}

// Missing files are listed without a reason, as their heading already gives it.
Text OutcomeLine(const FileOutcome& outcome, bool withReason) {
    return ShownName(outcome.source) + (withReason ? u"：" + outcome.Reason() : Text());
}

// The headings and line builders from here on serve both MakeSummary and BatchSummaryFileList, so
// the message and the full list use the same words.
Text UnenteredFoldersHeading(const BatchSummary& s) {
    return IntToText(int32_t(s.unenteredFolders.size())) + u" 个文件夹在查找时已不存在或换成了别的，没有进入，其中的文件未处理：";
}
Text UnenteredFolderLine(const std::pair<Text, Text>& folder) {
    return ShownName(folder.first) + u"：" + folder.second;
}
Text UnclearedHeading(const BatchSummary& s) {
    return IntToText(int32_t(s.unclearedFolders.size())) +
           u" 个文件夹加不了锁，没有在其中清理带本程序标记的隐藏临时文件（只跳过了这项清理，文章照常处理）：";
}
Text KeptHiddenHeading(const BatchSummary& s) {
    return IntToText(int32_t(s.keptHidden.size())) +
           u" 个隐藏文件的名字像本程序的临时文件，没有删除，原因见各行（不需要的话可以自行删除）：";
}
// Path and why, for the folders and hidden files named so.
Text PathLine(const std::pair<Text, Text>& item) {
    return ShownName(item.first) + u"：" + item.second;
}
Text DoubtLine(const FileOutcome& outcome) {
    return ShownName(outcome.source) + u"：" + outcome.doubt;
}

// One core gives 0 workers, 4 cores give 4, and 16 are held to 8.
int32_t WorkerCount() {
    const unsigned cores = UsableCores();
    return cores > 1 ? int32_t(std::min(cores, kMostWorkers)) : 0;
}

}  // namespace

// The worker count follows the processors the host really returned, not the count asked for. A
// host that returns none gets a pipeline without stages.
ArticlePipeline BatchHost::BatchPipeline(int32_t count) {
    ArticlePipeline pipeline;
    std::vector<ArticleProcessor> processors = ConcurrentProcessors(count);
    if (processors.empty()) return pipeline;
    pipeline.workers = processors.size();
    pipeline.stages.push_back({false, std::move(processors)});
    return pipeline;
}

// Idle and Ending share the default caption: while the summary is up the button already looks
// idle, though StartOrStopBatch ignores a press then.
Text BatchButtonCaption(BatchState state) {
    switch (state) {
        case BatchState::Initialising:
            return u"初始化中..";
        case BatchState::Running:
            return u"停止批量处理";
        case BatchState::Stopping:
            return u"正在停止";
        default:
            return u"批量处理";
    }
}

// The callback given to the converter holds this, so the object must stay at its address for as
// long as the converter may call it.
BatchRun::BatchRun(BatchHost& host)
    : host_(host), converter_([this](Text& content, Text& title, int32_t code) {
          host_.ProcessArticle(content, title, code);
      }) {}

// The folder walk's handler is bound through events_ and captures this, so the tie is cut before
// the members are destroyed.
BatchRun::~BatchRun() {
    events_.Detach();
}

// state_ changes before the host is told, so a host that asks back from the call meets the new
// state.
void BatchRun::SetState(BatchState state) {
    state_ = state;
    host_.BatchStateChanged(state);
}

void BatchRun::ClearStopFlags() {
    stopRequested.store(0);
    folderWalker.CancelFlag = 0;
}

// Ignored when idle or ending, because a flag set then would belong to no running work. A second
// request while Stopping goes through again. Each of the three signals has its own listener:
// stopRequested for the loops here and the readers, CancelFlag for the folder walk, and the host's
// RequestStop for the host.
void BatchRun::RequestStop() {
    if (state_ != BatchState::Initialising && state_ != BatchState::Running && state_ != BatchState::Stopping) return;
    SetState(BatchState::Stopping);
    stopRequested.store(1);
    folderWalker.CancelFlag = 1;
    host_.RequestStop();
}

// The lists passed in are dropped when the press turns out to be a stop: only an idle run takes
// new files.
void BatchRun::StartOrStopBatch(const TextList& files, const TextList& folders) {
    if (state_ == BatchState::Ending) return;  // the summary is up; nothing runs any more
    if (state_ != BatchState::Idle) return RequestStop();
    Run(files, folders);
}

// Everything the summary counts is reset here, so nothing of an earlier batch shows up in this
// one. rememberedFolder is left alone and serves the next dialog.
void BatchRun::Run(TextList files, TextList folders) {
    ClearStopFlags();
    batchBaseFolder.clear();
    processedCount = 0;
    unreadableFolders_ = 0;
    unreadableFolderPaths_.clear();
    unenteredFolders_.clear();
    interruption_.clear();
    listed_ = reached_ = 0;
    stopped_ = walkCut_ = false;
    converter_.Begin();

    // From this state on RequestStop takes effect. The flags were cleared before it, so a stop
    // that comes during PrepareRun is kept for RunPrepared.
    SetState(BatchState::Initialising);
    bool prepared = false;
    try {
        prepared = host_.PrepareRun();
    } catch (...) {
        // The engine gave its guard back itself.
        ClearStopFlags();
        return SetState(BatchState::Idle);
    }
    // A refused preparation goes back to idle without FinishRun and without a summary.
    if (!prepared) {
        ClearStopFlags();
        return SetState(BatchState::Idle);
    }
    // Whatever goes wrong from here on, the batch ends as a batch ends: the readers stopped, the run
    // guard given back, the flags cleared, the button idle. What was done so far is summed up.
    try {
        RunPrepared(std::move(files), std::move(folders));
    } catch (const std::exception& e) {
        interruption_ = ToText(e.what());
    } catch (...) {
        interruption_ = u"未知错误";
    }
    if (interruption_.empty()) return;
    // The readers go first, since they may still be using processors that came from the host.
    converter_.EndReadAhead();
    // An exception out of the walk skips the Unbind in Collect and leaves a handler that refers to
    // locals of a call that is gone.
    folderWalker.FolderFilesEvent.Unbind();
    try {
        // A failure in here is swallowed so that the flags are still cleared and the summary still
        // comes.
        host_.FinishRun();
    } catch (...) {
    }
    stopped_ = stopRequested.load() != 0;
    ClearStopFlags();
    SetState(BatchState::Ending);
    try {
        // The options are read inside the try as well, so a failure there or in the dialog cannot
        // keep the batch from reaching Idle.
        host_.ShowSummary(MakeSummary(host_.ReadOptions().saveToNewLocation));
    } catch (...) {
    }
    SetState(BatchState::Idle);
}

void BatchRun::RunPrepared(TextList files, TextList folders) {
    // A stop asked for while the run list was prepared holds for what follows.
    if (state_ == BatchState::Initialising) SetState(BatchState::Running);
    // A stop press still waiting in the queue is handled here, before the test below and before a
    // dialog opens.
    ProcessPendingMessages();

    for (Text& folder : folders) folder = RemoveTrailingBackslash(folder);
    const bool dropped = !files.empty() || !folders.empty();
    // With dropped files or folders a stop does not leave here: the run goes on to its ordinary
    // end, and the summary can say what was left undone.
    if (!dropped && stopRequested.load()) {
        // Stopped before there was anything to do: no dialog, no summary.
        host_.FinishRun();
        ClearStopFlags();
        return SetState(BatchState::Idle);
    }
    if (!dropped) {
        // The key is looked at now, after the preparation, not at the moment the button was
        // pressed. With Ctrl down files are chosen, otherwise a folder.
        if (IsKeyDown(kKeyControl)) {
            files = host_.ChooseFiles(rememberedFolder);
            if (!files.empty()) rememberedFolder = GetFolderPart(files.front());
        } else {
            const Text folder = host_.ChooseFolder(rememberedFolder);
            if (!folder.empty()) {
                rememberedFolder = folder;
                folders.push_back(folder);
            }
        }
        if (files.empty() && folders.empty()) {
            host_.FinishRun();
            ClearStopFlags();
            return SetState(BatchState::Idle);
        }
    }
    // The clock starts after the dialog, so the time spent choosing does not count.
    started_ = std::chrono::steady_clock::now();
    // This copy governs the walk, the folder check and the reading ahead. ConvertOneFile reads the
    // options again for each file.
    const BatchOptions options = host_.ReadOptions();

    // The sources first: dropped or chosen files as one list, then every folder's walk.
    std::vector<FileList> lists;
    // Dropped files form one list even when they come from several folders; the first file's
    // folder stands for the list.
    if (!files.empty()) {
        FileList list;
        for (const Text& f : files) list.files.AddItem(f);
        list.folder = GetFolderPart(files.front());
        list.itemBase = list.folder;
        lists.push_back(std::move(list));
    }
    // Dropping "/data/in" and "/data/more" makes "/data" the base. A chosen folder leaves the base
    // empty, which Collect takes as the sign to use the folder itself.
    if (dropped && !folders.empty()) batchBaseFolder = GetFolderPart(folders.front());
    for (const Text& folder : folders)
        if (!Collect(folder, options, lists)) {
            // Only a stop counts as a cut walk; a walk that ended early for another reason is not
            // reported as one. Either way the remaining folders are not walked, and the lists
            // found so far are kept.
            walkCut_ = stopRequested.load() != 0;
            break;
        }
    TakeEachFileOnce(lists);
    // Every file's base folder known now lets workers write results ahead.
    if (!lists.empty()) SettleBaseFolder(lists.front().files, lists.front().folder);
    // The two lists run in parallel: bases[i] belongs to sources[i], so they must always grow
    // together.
    std::vector<Text> sources, bases;
    std::vector<Text> checked;
    for (const FileList& list : lists)
        for (int32_t i = 0; i < list.files.ItemCount(); ++i) {
            sources.push_back(list.files.GetItem(i));
            bases.push_back(BaseFolderOf(sources.back(), list.itemBase));
            const Text base = PlaceOf(sources.back(), bases.back(), options).base;
            // Many files share a base, so each one is noted once and its folders are checked once.
            if (std::find(checked.begin(), checked.end(), base) == checked.end()) checked.push_back(base);
        }
    // A result or backup folder that is a link or a mount point would take the writes elsewhere:
    // the batch writes nothing then, and says which folder it is.
    for (const Text& base : checked) {
        // This stands before ReadAhead because the workers may write results as soon as they
        // start.
        if (FileResult refused = CheckBatchFolders(base, options); !refused) {
            host_.FinishRun();
            ClearStopFlags();
            SetState(BatchState::Ending);
            BatchSummary s;
            s.refusal = refused.message;
            s.text = refused.message;
            s.boxFlags = 0x3040;
            host_.ShowSummary(s);
            return SetState(BatchState::Idle);
        }
    }
    listed_ = int32_t(sources.size());
    // All source names are known to the converter before the first worker starts, so that no early
    // result takes the name of an article still to come. The loop and the count above must also
    // precede ReadAhead, which moves the list away.
    for (const Text& source : sources) converter_.AddSource(source);
    converter_.ReadAhead(std::move(sources), options, host_.BatchPipeline(WorkerCount()), std::move(bases),
                         &stopRequested);

    // The lists are walked in the same order in which sources was filled, so files are asked for
    // in the order they were read ahead.
    for (const FileList& list : lists) ConvertFileList(list.files, list.folder, list.itemBase);
    converter_.EndReadAhead();
    converter_.NoteBrokenLinks();

    host_.FinishRun();
    // Read before the flags are cleared, as MakeSummary has only stopped_ to go by.
    stopped_ = stopRequested.load() != 0;
    ClearStopFlags();
    SetState(BatchState::Ending);
    host_.ShowSummary(MakeSummary(host_.ReadOptions().saveToNewLocation));
    SetState(BatchState::Idle);
}

// Adds one list to lists for every report of the walk and returns false when the walk did not
// complete. What the walker passed over is recorded in either case, so a cut walk still reports
// what it met.
bool BatchRun::Collect(const Text& folder, const BatchOptions& options, std::vector<FileList>& lists) {
    // A dropped folder's files that lie outside the base folder go under the folder's own parent;
    // a chosen folder is the base folder itself.
    const Text itemBase = batchBaseFolder.empty() ? folder : GetFolderPart(folder);
    // The handler refers to itemBase and lists of this call, so it may stay bound only until the
    // call returns.
    folderWalker.FolderFilesEvent.Bind(
        events_, [&](rg_VarnixBianLiZiMuLuLei&, rg_VarnixWenBenShuZuLei& found, const Text& walked) {
            FileList list;
            for (int32_t i = 0; i < found.ItemCount(); ++i) {
                const Text path = found.GetItem(i);
                // Files named like the program's temporary files are not articles and stay out of
                // the batch.
                if (!IsTemporaryFileName(GetFileNamePart(path))) list.files.AddItem(path);
            }
            list.folder = walked;
            list.itemBase = itemBase;
            lists.push_back(std::move(list));
            return 0;
        });
    const int32_t completed =
        folderWalker.Walk(folder, options.filePattern, options.recursive, kBatchWalkExclusions, 0);
    // The walker's figures cover one walk, so they are added up here over all the folders of the
    // batch.
    unreadableFolders_ += folderWalker.UnreadableFolders;
    unreadableFolderPaths_.insert(unreadableFolderPaths_.end(), folderWalker.UnreadableFolderPaths.begin(),
                                  folderWalker.UnreadableFolderPaths.end());
    // Pipes, sockets and devices are never read, but the summary names them.
    for (const auto& [path, mode] : folderWalker.SpecialFiles)
        if (!IsTemporaryFileName(GetFileNamePart(path)))
            converter_.SkipNotRegular(path, FileResult::Failure(kNotRegularFile, NotRegularFileMessage(mode)));
    // So are links to folders and links that lead nowhere, and folders the walk could not enter.
    for (const PassedOverEntry& e : folderWalker.PassedOver) {
        if (IsTemporaryFileName(GetFileNamePart(e.path))) continue;
        const Text target = e.target.empty() ? Text() : u"，指向 " + ShownName(e.target);
        switch (e.why) {
            case PassedOverEntry::FolderLink:
            case PassedOverEntry::BrokenLink:
                // The link is named in the summary as skipped, and its name is still registered so
                // that no result is written over it.
                converter_.SkipLink(e.path);
                converter_.AddSource(e.path);
                break;
            case PassedOverEntry::FolderGone:
                unenteredFolders_.push_back({e.path, u"查找到它时已不存在"});
                break;
            case PassedOverEntry::FolderBecameLink:
                unenteredFolders_.push_back({e.path, u"查找到它时已换成了符号链接" + target});
                break;
            case PassedOverEntry::FolderBecameOther:
                unenteredFolders_.push_back({e.path, u"查找到它时已不是文件夹"});
                break;
        }
    }
    folderWalker.FolderFilesEvent.Unbind();
    return completed != 0;
}

// Hard links give one file several names; converting it under each would process the same article
// again. The first name in list order is kept, so a dropped file wins over the same file found in
// a folder walk.
void BatchRun::TakeEachFileOnce(std::vector<FileList>& lists) {
    struct FileKey {
        dev_t device;
        ino_t inode;
        // Inode numbers are unique only within one device, so the device is compared first.
        bool operator<(const FileKey& o) const { return device != o.device ? device < o.device : inode < o.inode; }
    };
    std::map<FileKey, Text> firstNames;
    for (FileList& list : lists) {
        rg_VarnixWenBenShuZuLei kept;
        for (int32_t i = 0; i < list.files.ItemCount(); ++i) {
            const Text path = list.files.GetItem(i);
            struct stat st {};
            // lstat looks at the link itself, where stat would describe its target and the link
            // test could not succeed. A path that cannot be examined is kept, and ConvertOneFile
            // reports it if it is gone by then.
            if (::lstat(PathToNative(path).c_str(), &st) == 0) {
                // Left out, but still names of the batch's articles: no result takes them.
                if (S_ISLNK(st.st_mode)) {
                    converter_.SkipLink(path);
                    converter_.AddSource(path);
                    continue;
                }
                // A file with one name cannot be another article's.
                if (S_ISREG(st.st_mode) && st.st_nlink > 1) {
                    // emplace leaves an existing entry alone, so first names the earlier path:
                    // when a.txt and b.txt are one file, b.txt is skipped with a.txt given as the
                    // other name.
                    const auto [first, isNew] = firstNames.emplace(FileKey{st.st_dev, st.st_ino}, path);
                    if (!isNew) {
                        converter_.SkipSameFile(path, first->second);
                        converter_.AddSource(path);
                        continue;
                    }
                }
            }
            kept.AddItem(path);
        }
        if (kept.ItemCount() != list.files.ItemCount()) list.files = std::move(kept);
    }
}

// Returns how many files of this list were converted; skipped and failed ones do not raise the
// converter's count.
int32_t BatchRun::ConvertFileList(const rg_VarnixWenBenShuZuLei& files, const Text& folder, const Text& itemBase) {
    if (stopRequested.load()) return 0;
    SettleBaseFolder(files, folder);
    const int32_t before = converter_.ConvertedCount();
    for (int32_t i = 0; i < files.ItemCount(); ++i) {
        // The flag is tested before each file, so a stop takes effect between two files.
        if (stopRequested.load()) break;
        ConvertOneFile(files.GetItem(i), files.ItemCount(), i + 1, itemBase);
    }
    host_.SetTitleTip(Text());
    return converter_.ConvertedCount() - before;
}

// A file counts as reached even when it turns out to be missing, so the summary does not also
// count it among those left.
void BatchRun::ConvertOneFile(const Text& path, int32_t fileCount, int32_t position, const Text& itemBase) {
    ++reached_;
    ProcessPendingMessages();
    // The file may have gone since it was listed, for a long batch can reach it much later.
    if (!PathExists(path)) {
        converter_.SkipMissing(path);
        return;
    }
    host_.SetTitleTip(ProgressTip(fileCount, position, processedCount, path));
    // Options changed in the panel during the run apply from the next file on; work done ahead
    // with the old ones is then done again.
    converter_.ConvertOneFile(path, BaseFolderOf(path, itemBase), host_.ReadOptions());
    processedCount = converter_.ConvertedCount();
}

// Only an empty base is filled. Once set it stays for the batch, because results already placed
// under it and those still to come must agree.
void BatchRun::SettleBaseFolder(const rg_VarnixWenBenShuZuLei& files, const Text& folder) {
    if (batchBaseFolder.empty()) batchBaseFolder = files.ItemCount() > 0 ? GetFolderPart(files.GetItem(0)) : folder;
}

// With the base "/data", "/data/in/x.txt" goes under "/data", while "/other/y/z.txt" from the
// dropped folder "/other/y" goes under its itemBase "/other".
Text BatchRun::BaseFolderOf(const Text& path, const Text& itemBase) const {
    Text relative;
    return RelativePathUnder(batchBaseFolder, path, relative) ? batchBaseFolder : itemBase;
}

// The total and position are those of the current list, while processed runs over the whole batch:
// 20 files, position 5 and 3 converted so far show "(20/5)" and the 4th.
Text BatchRun::ProgressTip(int32_t fileCount, int32_t position, int32_t processed, const Text& path) {
    return u"(" + IntToText(fileCount) + u"/" + IntToText(position) + u") 正在转换第 " + IntToText(processed + 1) +
           u" 个。文件名：" + ShownName(GetFileNamePart(path));
}

// Copies the records out of the converter, so the summary stands by itself. Call it after stopped_
// is set, as the wording depends on it.
BatchSummary BatchRun::MakeSummary(bool saveToNewLocation) const {
    BatchSummary s;
    s.converted = converter_.ConvertedCount();
    s.failed = converter_.FailedCount();
    s.missing = converter_.MissingCount();
    s.missingFiles = converter_.Missing();
    s.unreadableFolders = unreadableFolders_;
    s.unreadableFolderPaths = unreadableFolderPaths_;
    s.unenteredFolders = unenteredFolders_;
    s.unclearedFolders = converter_.UnclearedFolders();
    s.keptHidden = converter_.KeptHiddenFiles();
    s.failures = converter_.Failures();
    s.skipped = converter_.Skipped();
    s.doubtful = converter_.Doubtful();
    s.interruption = interruption_;
    s.stopped = stopped_;
    // 20 listed and 8 reached leave 12. Files that an unfinished walk never listed are not in this
    // figure, which is why walkCut adds its own remark.
    s.left = std::max(0, listed_ - reached_);
    s.walkCut = walkCut_;
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started_);
    s.text = u"已处理 " + IntToText(s.converted) + u" 个！用时 " + FormatDurationText(elapsed.count());
    if (!s.interruption.empty()) s.text += u"\r\n批量处理因错误中断：" + s.interruption;
    if (s.stopped) {
        s.text += u"\r\n批量处理已停止，还有 " + IntToText(s.left) + u" 个文件没有处理";
        if (s.walkCut) s.text += u"（文件夹还没有查找完，其余的文件没有计入）";
    }
    if (s.failed > 0) {
        // Only where every failed file's source is untouched does the header say so; a result written
        // beside a source that could not be removed is named as such.
        const auto written = std::count_if(s.failures.begin(), s.failures.end(), [](const FileOutcome& f) {
            // A failure with a result path means the result was written and only the source could
            // not be removed.
            return !f.result.empty();
        });
        // With 5 failures of which 2 have a result, the third wording is used and names the 2;
        // none or all of them give the simpler ones.
        s.text += u"\r\n失败 " + IntToText(s.failed) + u" 个";
        if (written == 0)
            s.text += u"，原文件都在原处：";
        else if (written == s.failed)
            s.text += u"，结果已写入，原文件无法删除：";
        else
            s.text += u"（其中 " + IntToText(int32_t(written)) + u" 个结果已写入，原文件无法删除；其余原文件都在原处）：";
        NameSome(s.text, s.failures.size(), [&](size_t i) { return OutcomeLine(s.failures[i], true); });
    }
    if (!s.doubtful.empty()) {
        s.text += u"\r\n其中 " + IntToText(int32_t(s.doubtful.size())) + u" 个看起来不是所选的读入编码，请核对结果：";
        NameSome(s.text, s.doubtful.size(), [&](size_t i) { return DoubtLine(s.doubtful[i]); });
    }
    if (!s.skipped.empty()) {
        s.text += u"\r\n跳过 " + IntToText(int32_t(s.skipped.size())) + u" 个，未改动：";
        NameSome(s.text, s.skipped.size(), [&](size_t i) { return OutcomeLine(s.skipped[i], true); });
    }
    if (s.missing > 0) {
        s.text += u"\r\n跳过 " + IntToText(s.missing) + u" 个，文件已不存在：";
        NameSome(s.text, s.missingFiles.size(), [&](size_t i) { return OutcomeLine(s.missingFiles[i], false); });
    }
    // The number comes from the walker's count and the names from its list of paths, added up side
    // by side in Collect.
    if (s.unreadableFolders > 0) {
        s.text += u"\r\n" + IntToText(s.unreadableFolders) + u" 个文件夹无法读取，其中的文件未处理：";
        NameSome(s.text, s.unreadableFolderPaths.size(), [&](size_t i) { return ShownName(s.unreadableFolderPaths[i]); });
    }
    if (!s.unenteredFolders.empty()) {
        s.text += u"\r\n" + UnenteredFoldersHeading(s);
        NameSome(s.text, s.unenteredFolders.size(), [&](size_t i) { return UnenteredFolderLine(s.unenteredFolders[i]); });
    }
    if (!s.unclearedFolders.empty()) {
        s.text += u"\r\n" + UnclearedHeading(s);
        NameSome(s.text, s.unclearedFolders.size(), [&](size_t i) { return PathLine(s.unclearedFolders[i]); });
    }
    if (!s.keptHidden.empty()) {
        s.text += u"\r\n" + KeptHiddenHeading(s);
        NameSome(s.text, s.keptHidden.size(), [&](size_t i) { return PathLine(s.keptHidden[i]); });
    }
    // Only a result folder that is there is offered: a batch that wrote nothing may have made none.
    // A link of that name leads elsewhere and is not offered either.
    struct stat st {};
    if (saveToNewLocation && !batchBaseFolder.empty() &&
        ::lstat(PathToNative(JoinPath(batchBaseFolder, kResultFolderName)).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        // For the base "/data" this is "/data/排版结果". The field stays empty in the other case, and
        // boxFlags differs along with it.
        s.folderToOpen = JoinPath(batchBaseFolder, kResultFolderName);
        s.text += u"\r\n确定后可以打开排版结果所在目录：" + ShownName(s.folderToOpen);
        s.boxFlags = 0x3041;
    } else {
        s.boxFlags = 0x3040;
    }
    return s;
}

// Writes out every entry where the message stops at ten. Sections without entries are left out, so
// the text is empty when there is nothing to name.
Text BatchSummaryFileList(const BatchSummary& summary) {
    Text list;
    const auto add = [&list](const Text& heading, const std::vector<FileOutcome>& files, bool withReason) {
        if (files.empty()) return;
        // The break goes in only between sections, so the list never starts with an empty line.
        if (!list.empty()) list += u"\r\n";
        list += heading;
        for (const FileOutcome& f : files) list += u"\r\n" + OutcomeLine(f, withReason);
    };
    add(u"失败 " + IntToText(int32_t(summary.failures.size())) + u" 个：", summary.failures, true);
    // Written out instead of using add, because these lines show the doubt text and not the
    // outcome's reason.
    if (!summary.doubtful.empty()) {
        if (!list.empty()) list += u"\r\n";
        list += u"看起来不是所选的读入编码 " + IntToText(int32_t(summary.doubtful.size())) + u" 个，请核对结果：";
        for (const FileOutcome& f : summary.doubtful) list += u"\r\n" + DoubtLine(f);
    }
    add(u"跳过 " + IntToText(int32_t(summary.skipped.size())) + u" 个，未改动：", summary.skipped, true);
    add(u"跳过 " + IntToText(int32_t(summary.missingFiles.size())) + u" 个，文件已不存在：", summary.missingFiles, false);
    if (!summary.unreadableFolderPaths.empty()) {
        if (!list.empty()) list += u"\r\n";
        list += IntToText(int32_t(summary.unreadableFolderPaths.size())) + u" 个文件夹无法读取，其中的文件未处理：";
        for (const Text& folder : summary.unreadableFolderPaths) list += u"\r\n" + ShownName(folder);
    }
    if (!summary.unenteredFolders.empty()) {
        if (!list.empty()) list += u"\r\n";
        list += UnenteredFoldersHeading(summary);
        for (const auto& folder : summary.unenteredFolders) list += u"\r\n" + UnenteredFolderLine(folder);
    }
    // The pairs point to the summary's own lists instead of copying them. Both headings are built
    // up front, even for an empty list, which the loop then passes over.
    for (const auto& [heading, items] : {std::pair{UnclearedHeading(summary), &summary.unclearedFolders},
                                         std::pair{KeptHiddenHeading(summary), &summary.keptHidden}}) {
        if (items->empty()) continue;
        if (!list.empty()) list += u"\r\n";
        list += heading;
        for (const auto& item : *items) list += u"\r\n" + PathLine(item);
    }
    return list;
}
