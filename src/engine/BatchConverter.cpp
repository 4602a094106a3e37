#include "engine/BatchConverter.h"

#include <algorithm>
#include <cerrno>
#include <memory>

#include "base/core/Containers.h"
#include "base/core/MessagePump.h"
#include "base/core/PathHelpers.h"
#include "engine/BatchPaths.h"
#include "text/Encoding.h"
#include "text/FileNames.h"
#include "text/TextHelpers.h"

namespace {

// How many numbered names a result or a backup tries before it gives up.
constexpr int32_t kMaxNameNumber = 9999;

FileOutcome With(FileOutcome outcome, FileOutcome::Kind kind, FileResult error) {
    outcome.kind = kind;
    outcome.error = std::move(error);
    return outcome;
}

// path, or for a number above 1 the same name with " (number)" before its extension.
Text NumberedPath(const Text& path, int32_t number) {
    if (number <= 1) return path;
    return JoinPath(GetFolderPart(path),
                    ResultFileName(GetFileNameWithoutExtension(path), GetFileExtension(path), number));
}

// How the options place a result: beside its source or in the result folder, with or without a backup.
struct PlaceRules {
    bool inPlace, wantBackup, deleteWithoutBackup;
    bool flush;              // the result is about to become the only copy: on the disk first
    bool sourceWillChange;   // the result is read back and compared before the source changes
    explicit PlaceRules(const BatchOptions& o)
        : inPlace(!o.saveToNewLocation),
          wantBackup(inPlace ? !o.noBackup : o.deleteSource && !o.noBackup),
          deleteWithoutBackup(!inPlace && o.deleteSource && o.noBackup),
          flush(deleteWithoutBackup || (inPlace && o.noBackup)),
          sourceWillChange(wantBackup || flush) {}
};

// The folder a file's result goes to and the path of its backup. A path outside the base folder is
// placed under its own folder, never over itself.
void PlaceOf(const Text& path, const Text& baseFolder, const BatchOptions& options, Text& resultFolder,
             Text& backupPath) {
    Text base = baseFolder;
    Text relative;
    if (!RelativePathUnder(base, path, relative)) {
        base = GetFolderPart(path);
        relative = GetFileNamePart(path);
    }
    resultFolder = options.saveToNewLocation ? JoinPath(JoinPath(base, kResultFolderName), GetFolderPart(relative))
                                             : GetFolderPart(path);
    backupPath = JoinPath(JoinPath(base, kBackupFolderName), relative);
}

Text FirstResultName(const Text& resultFolder, const Text& title, const Text& extension) {
    return JoinPath(resultFolder, ResultFileName(title, extension, 1));
}

// On a worker: the processed article's result written under a temporary name in its folder, as Place
// would write it. Anything that fails here is left to Place, which tries again and reports it.
void StageAhead(Article& article, const Text& path, const Text& baseFolder, const Text& fileTitle,
                const BatchOptions& options, ResultFolders& folders) {
    if (!article.encodeFailure) return;
    const PlaceRules rules(options);
    Text resultFolder, backupPath;
    PlaceOf(path, baseFolder, options, resultFolder, backupPath);
    if (!CreateFolders(resultFolder, rules.flush)) return;
    folders.Claim(resultFolder);
    auto staged = std::make_unique<StagedFile>();
    const Text firstName = FirstResultName(resultFolder, ResultTitle(article.title, fileTitle),
                                           ResultExtension(options.extension, path));
    if (!staged->Stage(firstName, article.bytes, rules.flush)) return;
    if (rules.sourceWillChange && !staged->Verify(article.bytes)) return;
    // An earlier result in the result folder is replaced through a hidden name: taken here, beside
    // the other workers, rather than on the batch's thread.
    if (!rules.inPlace && PathExists(firstName) && !staged->Park()) return;
    article.staged = std::move(staged);
    article.stagedFolder = resultFolder;
}

// The stages of a pipeline as the reader's phases: the stages side by side before the first stage in
// order, then each stage in order and the stages side by side after it.
std::vector<std::vector<const ArticleStage*>> PhasesOf(const std::vector<ArticleStage>& stages) {
    std::vector<std::vector<const ArticleStage*>> phases(1);
    for (const ArticleStage& stage : stages) {
        if (stage.inOrder) {
            phases.push_back({&stage});
            phases.emplace_back();
        } else {
            phases.back().push_back(&stage);
        }
    }
    return phases;
}

}  // namespace

Text FileOutcome::Reason() const {
    const Text message = error.message;
    switch (kind) {
        case ReadFailed:
            return u"读取失败：" + message;
        case ProcessFailed:
            return u"处理失败：" + message;
        case BackupFailed:
            return u"备份失败：" + message;
        case WriteFailed:
            return u"写入失败：" + message;
        case DeleteFailed:
            return u"结果已写入" + (result.empty() ? Text() : u" " + ShownName(result)) + u"，原文件无法删除：" + message;
        case EncodeFailed:
            return u"编码失败：" + message;
        case NotText:
            return u"不是文本文件（含有空字节），未改动";
        case NotBack:
            return message;
        case NotRegular:
            return message + u"，未改动";
        default:
            return Text();
    }
}

void BatchConverter::ReadAhead(std::vector<Text> paths, const BatchOptions& options, ArticlePipeline pipeline,
                               std::vector<Text> baseFolders, const std::atomic<int32_t>* stop) {
    stop_ = stop;
    inOrderAhead_ = false;
    again_ = std::move(pipeline.again);
    if (pipeline.workers == 0) return reader_.Start(std::move(paths), options, 1, nullptr, stop);
    const size_t turnStages = size_t(std::count_if(pipeline.stages.begin(), pipeline.stages.end(),
                                                   [](const ArticleStage& stage) { return stage.inOrder; }));
    inOrderAhead_ = turnStages > 0;
    auto stages = std::make_shared<const std::vector<ArticleStage>>(std::move(pipeline.stages));
    reader_.Start(
        std::move(paths), options, pipeline.workers,
        [stages, phases = PhasesOf(*stages), bases = std::move(baseFolders), options, turnStages,
         folders = resultFolders_](
            size_t worker, size_t phase, size_t index, const Text& path, Article& article) {
            const Text fileTitle = GetFileNameWithoutExtension(path);
            if (phase == 0) BeginProcessing(article, fileTitle, options);
            const ArticleProcessor run = [&](Text& content, Text& title, int32_t code) {
                for (const ArticleStage* stage : phases[phase]) {
                    if (stage->processors.empty()) continue;
                    // A stage in order has one processor; side by side, each worker its own.
                    stage->processors[stage->inOrder ? 0 : worker % stage->processors.size()](content, title, code);
                }
            };
            if (!RunOverArticle(article, run)) return false;
            if (phase + 1 < phases.size()) return true;
            FinishProcessing(article, options, turnStages > 0);
            if (index < bases.size()) StageAhead(article, path, bases[index], fileTitle, options, *folders);
            return true;
        },
        stop, turnStages);
}

void ResultFolders::Claim(const Text& folder) {
    std::lock_guard<std::mutex> hold(lock_);
    if (claimed_.count(folder)) return;
    // Cleared and marked under the folder's save lock: another instance that meets the folder at the
    // same moment either sees the mark or has cleared before this one writes there.
    FolderSaveLock clearing(folder);
    (void)ClearLeftoverTemporaryFiles(folder);
    claimed_[folder] = std::make_unique<FolderUse>(folder, FolderUseKind::Results);
}

void ResultFolders::Clear() {
    std::lock_guard<std::mutex> hold(lock_);
    claimed_.clear();
}

void BatchConverter::Begin() {
    reader_.Stop();
    resultFolders_->Clear();
    inOrderAhead_ = false;
    again_ = nullptr;
    stop_ = nullptr;
    sources_.clear();
    results_.clear();
    madeFolders_.clear();
    failures_.clear();
    skipped_.clear();
    converted_ = 0;
    missing_ = 0;
}

FileOutcome BatchConverter::ConvertOneFile(const Text& path, const Text& baseFolder, const BatchOptions& options) {
    sources_.insert(path);
    FileOutcome outcome = Convert(path, baseFolder, options);
    if (!outcome.result.empty()) results_.insert(outcome.result);
    if (outcome.kind == FileOutcome::Converted)
        ++converted_;
    else if (outcome.kind == FileOutcome::Missing)
        ++missing_;
    else if (outcome.Skipped())
        skipped_.push_back(outcome);
    else if (outcome.Failed())
        failures_.push_back(outcome);
    return outcome;
}

void BatchConverter::SkipNotRegular(const Text& path, FileResult reason) {
    FileOutcome outcome;
    outcome.source = path;
    skipped_.push_back(With(std::move(outcome), FileOutcome::NotRegular, std::move(reason)));
}

FileResult BatchConverter::MakeFolder(const Text& folder, bool flush) {
    if (madeFolders_.count(folder)) return FileResult::Success();
    FileResult made = CreateFolders(folder, flush);
    if (made) madeFolders_.insert(folder);
    return made;
}

bool BatchConverter::MayTakeName(const Text& candidate, const Text& source) const {
    if (results_.count(candidate)) return false;
    return candidate == source || !sources_.count(candidate);
}

FileOutcome BatchConverter::Convert(const Text& path, const Text& baseFolder, const BatchOptions& options) {
    FileOutcome outcome;
    outcome.source = path;

    // Read (and maybe processed) ahead when it could be, the file is still what was read, and the
    // options (all of them) still those it was read, processed and placed with.
    std::optional<Article> ahead = reader_.Take(path);
    bool unchanged = ahead && ahead->read && IdentityOf(path) == ahead->identity;
    std::optional<Article> reread;
    if (ahead && ahead->read && !unchanged) {
        // Touched, renamed over or written since: the same bytes keep the work done on them.
        reread = ReadArticle(path, ahead->options);
        if (reread->read && reread->identity.size == ahead->identity.size && reread->digest == ahead->digest) {
            ahead->identity = reread->identity;
            unchanged = true;
            reread.reset();
        }
    }
    // Entries that carry something from one article to the next have had this article's turn on a
    // worker: whatever it is run through again, they are not advanced a second time.
    const bool turnsTaken = ahead && ahead->processed && inOrderAhead_ && reader_.WorkerCount() > 0;
    bool fresh = unchanged && ahead->options == options;
    if (!fresh && inOrderAhead_ && reader_.WorkerCount() > 0) {
        if (stop_ && stop_->load() != 0) return With(outcome, FileOutcome::Stopped, FileResult::Success());
        if (unchanged && ahead->processed && SameReadOptions(ahead->options, options)) {
            // Only the output options changed: the processed text is encoded and placed anew.
            ahead->staged.reset();
            ahead->bytes.clear();
            ahead->encodeFailure = FileResult::Success();
            ahead->options = options;
            if (ahead->processFailure) {
                ahead->content = std::move(ahead->processedText);
                EncodeArticle(*ahead, options);
            }
            fresh = true;
        } else if (unchanged && !SameReadOptions(ahead->options, options)) {
            // Read with other options: what the workers do ahead is no use any more, and the rest
            // of the batch goes one article at a time.
            reader_.Stop();
            inOrderAhead_ = false;
        }
    }
    Article article = fresh                                                     ? std::move(*ahead)
                      : reread && SameReadOptions(reread->options, options) ? std::move(*reread)
                                                                                : ReadArticle(path, options);
    ahead.reset();
    reread.reset();
    if (!article.read) {
        const FileOutcome::Kind kind = article.read.Missing()                        ? FileOutcome::Missing
                                       : article.read.error == kNotRegularFile ? FileOutcome::NotRegular
                                                                                     : FileOutcome::ReadFailed;
        return With(outcome, kind, article.read);
    }
    if (article.notText) return With(outcome, FileOutcome::NotText, FileResult::Success());
    if (!article.notBack) return With(outcome, FileOutcome::NotBack, article.notBack);

    const Text fileTitle = GetFileNameWithoutExtension(path);
    if (!article.processed) {
        try {
            ProcessArticle(article, fileTitle, turnsTaken && again_ ? again_ : process_, options);
        } catch (const RunStopped&) {
            return With(outcome, FileOutcome::Stopped, FileResult::Success());
        }
    }
    if (!article.processFailure) return With(outcome, FileOutcome::ProcessFailed, article.processFailure);
    if (!article.encodeFailure) return With(outcome, FileOutcome::EncodeFailed, article.encodeFailure);

    Text resultFolder, backupPath;
    PlaceOf(path, baseFolder, options, resultFolder, backupPath);
    return Place(std::move(outcome), article, resultFolder, ResultTitle(article.title, fileTitle),
                 ResultExtension(options.extension, path), backupPath, options);
}

FileOutcome BatchConverter::Place(FileOutcome outcome, Article& article, const Text& resultFolder,
                                  const Text& title, const Text& extension, const Text& backupPath,
                                  const BatchOptions& options) {
    const Text& source = outcome.source;
    const PlaceRules rules(options);
    const bool inPlace = rules.inPlace, wantBackup = rules.wantBackup;
    const bool deleteWithoutBackup = rules.deleteWithoutBackup, flush = rules.flush;

    // 1. The complete result, under a temporary name in its folder: written ahead by a worker when it
    // was written where and as it is needed now.
    // The options are those it was written with (Convert made sure); the base folder may differ.
    std::unique_ptr<StagedFile> ahead = std::move(article.staged);
    if (ahead && article.stagedFolder != resultFolder) ahead.reset();
    StagedFile own;
    StagedFile& staged = ahead ? *ahead : own;
    if (!ahead) {
        if (FileResult made = MakeFolder(resultFolder, flush); !made)
            return With(outcome, FileOutcome::WriteFailed, made);
        resultFolders_->Claim(resultFolder);
        const Text firstName = FirstResultName(resultFolder, title, extension);
        if (FileResult written = staged.Stage(firstName, article.bytes, flush); !written)
            return With(outcome, FileOutcome::WriteFailed, written);
        if (rules.sourceWillChange) {
            if (FileResult checked = staged.Verify(article.bytes); !checked)
                return With(outcome, FileOutcome::WriteFailed, checked);
        }
    }

    // 2. The backup: a second name of the source (or a copy), never over an earlier backup.
    if (wantBackup) {
        if (FileResult made = MakeFolder(GetFolderPart(backupPath), false); !made)
            return With(outcome, FileOutcome::BackupFailed, made);
        FileResult linked;
        for (int32_t n = 1; n <= kMaxNameNumber; ++n) {
            const Text candidate = NumberedPath(backupPath, n);
            linked = LinkOrCopyNoReplace(source, candidate);
            if (linked) outcome.backup = candidate;
            if (linked.error != EEXIST) break;
        }
        if (!linked) return With(outcome, FileOutcome::BackupFailed, linked);
    }

    // 3. The result in place, under the first name no other file of the batch holds.
    FileResult committed = FileResult::Failure(EEXIST);
    for (int32_t n = 1; n <= kMaxNameNumber; ++n) {
        const Text candidate = JoinPath(resultFolder, ResultFileName(title, extension, n));
        if (!MayTakeName(candidate, source)) continue;
        const bool ownSource = candidate == source;
        // Beside the sources only the file's own source is replaced; in the result folder, earlier
        // results are. A write-protected file that has no backup stays as it is.
        const bool replace = inPlace ? ownSource : true;
        if (replace && !(ownSource && wantBackup)) {
            if (int refused = TargetRefusesWrites(candidate)) {
                committed = FileResult::Failure(refused);
                break;
            }
        }
        committed = staged.Commit(candidate, replace, &replaced_);
        if (committed) outcome.result = candidate;
        if (committed.error != EEXIST) break;
    }
    if (!committed) {
        // The source never changed: the backup made for it goes again.
        if (!outcome.backup.empty()) (void)RemoveFile(outcome.backup);  // a spare second name at worst
        outcome.backup.clear();
        return With(outcome, FileOutcome::WriteFailed, committed);
    }

    // 4. The source's own name goes last, unless the result took it.
    if ((wantBackup || deleteWithoutBackup) && outcome.result != source) {
        if (FileResult removed = RemoveFile(source); !removed && !removed.Missing())
            return With(outcome, FileOutcome::DeleteFailed, removed);
    }
    outcome.kind = FileOutcome::Converted;
    return outcome;
}
