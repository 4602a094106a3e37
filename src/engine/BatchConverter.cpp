#include "engine/BatchConverter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>

#include "base/core/Containers.h"
#include "base/core/MessagePump.h"
#include "base/core/NativePath.h"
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
Text NumberedName(const Text& name, int32_t number) {
    if (number <= 1) return name;
    return ResultFileName(GetFileNameWithoutExtension(name), GetFileExtension(name), number);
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

// "a/b" + "/" + "c" for folders relative to a base, where the empty text is the base itself.
Text RelativeJoin(const Text& folder, const Text& relative) {
    if (folder.empty()) return relative;
    if (relative.empty()) return folder;
    return folder + u"/" + relative;
}

// On a worker: the processed article's result written under a temporary name in its folder, as Place
// would write it. Anything that fails here is left to Place, which tries again and reports it.
void StageAhead(Article& article, const Text& path, const Text& baseFolder, const Text& fileTitle,
                const BatchOptions& options, ResultFolders& folders) {
    if (!article.encodeFailure) return;
    const PlaceRules rules(options);
    const Placing at = PlaceOf(path, baseFolder, options);
    FileResult failure;
    // The sources' own folders are where the walk found them, mounted or not; the result folder and
    // the folders in it are the batch's own.
    std::shared_ptr<const ConfinedFolder> folder =
        folders.Open(at.base, at.resultFolder, !rules.inPlace, rules.flush, rules.inPlace, failure);
    if (!folder) return;
    folders.Claim(folder->Path());
    auto staged = std::make_unique<StagedFile>();
    const Text firstName =
        ResultFileName(ResultTitle(article.title, fileTitle), ResultExtension(options.extension, path), 1);
    if (!staged->Stage(folder, firstName, article.bytes, rules.flush)) return;
    if (rules.sourceWillChange && !staged->Verify(article.bytes)) return;
    // An earlier result in the result folder is replaced through a hidden name: taken here, beside
    // the other workers, rather than on the batch's thread.
    struct stat st {};
    if (!rules.inPlace && folder->StatOf(firstName, st) && !staged->Park()) return;
    article.staged = std::move(staged);
    article.stagedFolder = folder->Path();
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
        case Link:
            return message + u"，未改动";
        case SameFile:
            return message;
        case Missing:
            return u"文件已不存在";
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

std::shared_ptr<const ConfinedFolder> ResultFolders::Open(const Text& base, const Text& relative, bool create,
                                                          bool flush, bool crossMounts, FileResult& failure) {
    const Text key = JoinPath(base, relative) + (crossMounts ? u"\n" : u"");
    std::lock_guard<std::mutex> hold(lock_);
    if (auto it = open_.find(key); it != open_.end()) return it->second;
    auto folder = std::make_shared<ConfinedFolder>();
    failure = folder->Open(base, relative, create, flush, crossMounts);
    if (!failure) return nullptr;
    // A batch goes through its folders one after another: the open ones are few, and a file staged
    // in a folder keeps it open itself.
    constexpr size_t kMostOpen = 64;
    if (open_.size() >= kMostOpen) open_.clear();
    open_[key] = folder;
    return folder;
}

void ResultFolders::Clear() {
    std::lock_guard<std::mutex> hold(lock_);
    claimed_.clear();
    open_.clear();
}

Text Placing::ResultFolderPath() const {
    return JoinPath(base, resultFolder);
}

Placing PlaceOf(const Text& path, const Text& baseFolder, const BatchOptions& options) {
    Placing at;
    at.base = baseFolder;
    Text relative;
    if (!RelativePathUnder(at.base, path, relative)) {
        at.base = GetFolderPart(path);
        relative = GetFileNamePart(path);
    }
    const size_t slash = relative.rfind(u'/');
    at.sourceFolder = slash == Text::npos ? Text() : relative.substr(0, slash);
    at.name = slash == Text::npos ? relative : relative.substr(slash + 1);
    at.resultFolder = options.saveToNewLocation ? RelativeJoin(kResultFolderName, at.sourceFolder) : at.sourceFolder;
    at.backupFolder = RelativeJoin(kBackupFolderName, at.sourceFolder);
    return at;
}

FileResult CheckBatchFolders(const Text& base, const BatchOptions& options) {
    const PlaceRules rules(options);
    struct Written {
        const char16_t* name;
        bool used;
    };
    for (const auto& [name, used] : {Written{kResultFolderName, !rules.inPlace}, Written{kBackupFolderName, rules.wantBackup}}) {
        if (!used) continue;
        ConfinedFolder folder;
        const FileResult opened = folder.Open(base, name, false);
        if (opened || opened.error == ENOENT) continue;
        const Text shown = u"“" + Text(name) + u"”文件夹 " + ShownName(folder.FailedPart());
        Text why;
        switch (opened.error) {
            case ELOOP:
                why = shown + u" 是一个符号链接，写到它里面就会写到它指向的地方。请删除这个链接或给它改名，然后再批量处理";
                break;
            case EXDEV:
                why = shown + u" 是一个挂载点，写到它里面就会写到另一个磁盘或文件夹。请先卸载它或给它改名，然后再批量处理";
                break;
            case ENOTDIR:
                why = shown + u" 不是文件夹。请给它改名，然后再批量处理";
                break;
            default:
                why = shown + u" 无法打开（" + opened.message + u"）";
                break;
        }
        return FileResult::Failure(opened.error, u"没有处理任何文件：" + why + u"。");
    }
    return FileResult::Success();
}

void BatchConverter::Begin() {
    reader_.Stop();
    resultFolders_->Clear();
    inOrderAhead_ = false;
    again_ = nullptr;
    stop_ = nullptr;
    sources_.clear();
    results_.clear();
    failures_.clear();
    skipped_.clear();
    doubtful_.clear();
    missing_.clear();
    linksThatLed_.clear();
    converted_ = 0;
}

FileOutcome BatchConverter::ConvertOneFile(const Text& path, const Text& baseFolder, const BatchOptions& options) {
    sources_.insert(path);
    FileOutcome outcome = Convert(path, baseFolder, options);
    if (!outcome.result.empty()) results_.insert(outcome.result);
    if (outcome.kind == FileOutcome::Converted) {
        ++converted_;
        if (!outcome.doubt.empty()) doubtful_.push_back(outcome);
    } else if (outcome.kind == FileOutcome::Missing)
        missing_.push_back(outcome);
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

void BatchConverter::SkipMissing(const Text& path) {
    FileOutcome outcome;
    outcome.source = path;
    missing_.push_back(With(std::move(outcome), FileOutcome::Missing, FileResult::Failure(ENOENT)));
}

void BatchConverter::SkipLink(const Text& path) {
    FileOutcome outcome;
    outcome.source = path;
    std::error_code ec;
    const std::filesystem::path native(PathToNative(path));
    const Text target = PathFromNative(std::filesystem::read_symlink(native, ec).string());
    struct stat st {};
    const bool leads = ::stat(native.c_str(), &st) == 0;
    Text why = u"这是一个符号链接";
    if (!target.empty()) why += u"，指向 " + ShownName(target);
    if (!leads) why += u"（链接已失效）";
    if (leads) linksThatLed_.push_back(skipped_.size());
    skipped_.push_back(With(std::move(outcome), FileOutcome::Link, FileResult::Failure(ELOOP, why)));
}

void BatchConverter::SkipSameFile(const Text& path, const Text& first) {
    FileOutcome outcome;
    outcome.source = path;
    const Text why = u"与 " + ShownName(first) + u" 是同一个文件（硬链接），只按那个名字处理一次，这个名字未改动";
    skipped_.push_back(With(std::move(outcome), FileOutcome::SameFile, FileResult::Failure(EEXIST, why)));
}

void BatchConverter::NoteBrokenLinks() {
    for (size_t index : linksThatLed_) {
        FileOutcome& link = skipped_[index];
        struct stat st {};
        if (::stat(PathToNative(link.source).c_str(), &st) == 0) continue;
        link.error.message += u"；它指向的文件已在这次批量处理中移走或删除，链接已失效";
    }
    linksThatLed_.clear();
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

    outcome.doubt = article.doubt;
    return Place(std::move(outcome), article, PlaceOf(path, baseFolder, options), ResultTitle(article.title, fileTitle),
                 ResultExtension(options.extension, path), options);
}

FileOutcome BatchConverter::Place(FileOutcome outcome, Article& article, const Placing& at, const Text& title,
                                  const Text& extension, const BatchOptions& options) {
    const Text& source = outcome.source;
    const PlaceRules rules(options);
    const bool inPlace = rules.inPlace, wantBackup = rules.wantBackup;
    const bool deleteWithoutBackup = rules.deleteWithoutBackup, flush = rules.flush;

    // Every folder written into is reached from the base folder without a link (ConfinedFolder.h),
    // and the source is the regular file that was read, not a link put in its place since.
    FileResult failure;
    // The sources' own folders are where the walk found them, mounted or not; the result and backup
    // folders and the folders in them are the batch's own.
    const std::shared_ptr<const ConfinedFolder> sourceFolder =
        resultFolders_->Open(at.base, at.sourceFolder, false, false, true, failure);
    if (!sourceFolder) return With(outcome, FileOutcome::ReadFailed, failure);
    struct stat sourceStat {};
    if (!sourceFolder->StatOf(at.name, sourceStat)) return With(outcome, FileOutcome::Missing, FileResult::Failure(ENOENT));
    if (S_ISLNK(sourceStat.st_mode))
        return With(outcome, FileOutcome::Link, FileResult::Failure(ELOOP, u"读取后换成了一个符号链接"));
    if (!S_ISREG(sourceStat.st_mode) || uint64_t(sourceStat.st_ino) != article.identity.inode ||
        uint64_t(sourceStat.st_dev) != article.identity.device)
        return With(outcome, FileOutcome::ReadFailed, FileResult::Failure(ESTALE, u"读取后被另一个文件替换了"));

    // 1. The complete result, under a temporary name in its folder: written ahead by a worker when it
    // was written where and as it is needed now.
    // The options are those it was written with (Convert made sure); the base folder may differ.
    const std::shared_ptr<const ConfinedFolder> resultFolder =
        resultFolders_->Open(at.base, at.resultFolder, !inPlace, flush, inPlace, failure);
    if (!resultFolder) return With(outcome, FileOutcome::WriteFailed, failure);
    std::unique_ptr<StagedFile> ahead = std::move(article.staged);
    if (ahead && article.stagedFolder != resultFolder->Path()) ahead.reset();
    StagedFile own;
    StagedFile& staged = ahead ? *ahead : own;
    if (!ahead) {
        resultFolders_->Claim(resultFolder->Path());
        if (FileResult written = staged.Stage(resultFolder, ResultFileName(title, extension, 1), article.bytes, flush); !written)
            return With(outcome, FileOutcome::WriteFailed, written);
        if (rules.sourceWillChange) {
            if (FileResult checked = staged.Verify(article.bytes); !checked)
                return With(outcome, FileOutcome::WriteFailed, checked);
        }
    }

    // 2. The backup, never over an earlier backup.
    std::shared_ptr<const ConfinedFolder> backupFolder;
    Text backupName;
    if (wantBackup) {
        backupFolder = resultFolders_->Open(at.base, at.backupFolder, true, false, false, failure);
        if (!backupFolder) return With(outcome, FileOutcome::BackupFailed, failure);
        if (FileResult made = Backup(*sourceFolder, backupFolder, at.name, sourceStat, backupName); !made)
            return With(outcome, FileOutcome::BackupFailed, made);
        outcome.backup = backupFolder->PathOf(backupName);
    }

    // 3. The result in place, under the first name no other file of the batch holds.
    FileResult committed = FileResult::Failure(EEXIST);
    for (int32_t n = 1; n <= kMaxNameNumber; ++n) {
        const Text name = ResultFileName(title, extension, n);
        const Text candidate = resultFolder->PathOf(name);
        if (!MayTakeName(candidate, source)) continue;
        const bool ownSource = candidate == source;
        // Only a regular file is ever replaced: a link, a folder or anything else keeps its name.
        struct stat there {};
        const bool exists = resultFolder->StatOf(name, there);
        if (exists && !S_ISREG(there.st_mode)) continue;
        // Beside the sources only the file's own source is replaced; in the result folder, earlier
        // results are. A write-protected file that has no backup stays as it is.
        const bool replace = inPlace ? ownSource : true;
        if (exists && replace && !(ownSource && wantBackup)) {
            int refused = (there.st_mode & 0222) == 0 ? EACCES : 0;
            if (!refused && ::faccessat(resultFolder->Fd(), PathToNative(name).c_str(), W_OK, 0) != 0)
                refused = errno;
            if (refused) {
                committed = FileResult::Failure(refused);
                break;
            }
        }
        committed = staged.CommitAs(name, replace, &replaced_);
        if (committed) outcome.result = candidate;
        if (committed.error != EEXIST) break;
    }
    if (!committed) {
        // The source never changed: the backup made for it goes again.
        if (backupFolder) (void)::unlinkat(backupFolder->Fd(), PathToNative(backupName).c_str(), 0);
        outcome.backup.clear();
        return With(outcome, FileOutcome::WriteFailed, committed);
    }

    // 4. The source's own name goes last, unless the result took it.
    if ((wantBackup || deleteWithoutBackup) && outcome.result != source) {
        if (::unlinkat(sourceFolder->Fd(), PathToNative(at.name).c_str(), 0) != 0 && errno != ENOENT) {
            const FileResult removed = FileResult::Failure(errno);
            // The backup stays a file of its own, not a second name of the source that is still there.
            if (backupFolder && sourceStat.st_nlink == 1) (void)CopyApart(backupFolder, backupName);
            return With(outcome, FileOutcome::DeleteFailed, removed);
        }
    }
    outcome.kind = FileOutcome::Converted;
    return outcome;
}

FileResult BatchConverter::Backup(const ConfinedFolder& sourceFolder, const std::shared_ptr<const ConfinedFolder>& backupFolder,
                                  const Text& name, const struct stat& source, Text& backupName) {
    // Another name of the source only where it has no other: once its own name is replaced or
    // removed, the backup is the file's only name. A file with more names gets a copy, so that no
    // backup is a name of a file that lives on elsewhere.
    const bool asName = source.st_nlink == 1;
    FileResult made;
    for (int32_t n = 1; n <= kMaxNameNumber; ++n) {
        const Text candidate = NumberedName(name, n);
        made = BackUpNoReplace(sourceFolder, name, backupFolder, candidate, asName);
        if (made) backupName = candidate;
        if (made.error != EEXIST) break;
    }
    return made;
}
