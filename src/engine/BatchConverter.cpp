#include "engine/BatchConverter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <random>

#include "base/core/Containers.h"
#include "base/core/LeftoverRecord.h"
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
    folders.Claim(folder);
    auto staged = std::make_unique<StagedFile>();
    const Text firstName =
        ResultFileName(ResultTitle(article.title, fileTitle), ResultExtension(options.extension, path), 1);
    if (!staged->Stage(folder, firstName, article.bytes, rules.flush)) return;
    if (rules.sourceWillChange && !staged->Verify(article.bytes)) return;
    // An earlier result in the result folder is replaced through a hidden name: that, and what else
    // readies the replacement, is done here, beside the other workers, rather than on the batch's
    // thread.
    if (!rules.inPlace && !staged->ParkToReplace(firstName)) return;
    article.staged = std::move(staged);
    article.stagedFolder = folder->Path();
}

// A hidden name of the program's own (".zt" and six letters or digits, see IsTemporaryFileName),
// which folder walks skip.
std::string HiddenName() {
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::minstd_rand rng{std::random_device{}()};
    std::string name = ".zt";
    for (int i = 0; i < 6; ++i) name += kChars[rng() % (sizeof kChars - 1)];
    return name;
}


std::function<void(const Text&)>& SourceActHook() {
    static std::function<void(const Text&)> hook;
    return hook;
}
std::function<void(const Text&)>& SourceMovedHook() {
    static std::function<void(const Text&)> hook;
    return hook;
}

// The source as its placing checked it, held open (without being opened for reading or writing)
// from the check to the act on its name.
struct HeldSource {
    int fd = -1;
    struct stat st {};  // as checked; the change time as the batch last left it
    HeldSource() = default;
    HeldSource(const HeldSource&) = delete;
    HeldSource& operator=(const HeldSource&) = delete;
    ~HeldSource() {
        if (fd >= 0) ::close(fd);
    }
    bool Is(const struct stat& other) const { return other.st_dev == st.st_dev && other.st_ino == st.st_ino; }
    // Nothing wrote to the file since the check: the same size and modification time, and with
    // changeTime the same change time (which the batch's own renames and links move).
    bool Unchanged(bool changeTime) const {
        struct stat now {};
        return ::fstat(fd, &now) == 0 && now.st_size == st.st_size && SameTime(now.st_mtim, st.st_mtim) &&
               (!changeTime || SameTime(now.st_ctim, st.st_ctim));
    }
    // After the batch gave the file another name: the change time it left, when nothing else changed.
    bool Renew() {
        struct stat now {};
        if (::fstat(fd, &now) != 0 || now.st_size != st.st_size || !SameTime(now.st_mtim, st.st_mtim)) return false;
        st.st_ctim = now.st_ctim;
        return true;
    }
};

// The file the name held when the article was read: the same file, size and times.
bool SameAsRead(const struct stat& st, const FileIdentity& read) {
    return uint64_t(st.st_dev) == read.device && uint64_t(st.st_ino) == read.inode && int64_t(st.st_size) == read.size &&
           Nanoseconds(st.st_mtim) == read.modified && Nanoseconds(st.st_ctim) == read.changed;
}

// What the batch left of a source whose name no longer holds the file read: "读取后被另一个文件替换了，
// 未删除" and the like.
FileOutcome ChangedSinceRead(FileOutcome outcome, bool sameFile, const char16_t* left) {
    const Text why = Text(sameFile ? u"读取后被改写了" : u"读取后被另一个文件替换了") + u"，" + left;
    return With(std::move(outcome), FileOutcome::Changed, FileResult::Failure(ESTALE, why));
}

// Notes in the folder's record (where it has one) that the file held is about to take the hidden name:
// a kill that leaves it there lets the next clearing remove it, unless it was written since.
void NoteMovedAside(const ConfinedFolder& folder, const std::string& hidden, int held) {
    if (LeftoverRecord* record = folder.Record()) record->NoteHidden(folder.RecordNumber(), hidden, held, true);
}

// The file at the hidden name stays there on purpose (it could not get a name back): no leftover.
void Withdraw(const ConfinedFolder& folder, const std::string& hidden) {
    if (LeftoverRecord* record = folder.Record()) record->Withdraw(folder.RecordNumber(), hidden);
}

// Moves `from` in the folder (the file held, open as `held`) to a hidden name of its own, noted first:
// 0 or the errno. Where the file system has no rename that refuses to replace, the random name is
// looked at first.
int MoveAside(const ConfinedFolder& dir, const std::string& from, std::string& hidden, int held) {
    const int folder = dir.Fd();
    for (int attempt = 0; attempt < 100; ++attempt) {
        hidden = HiddenName();
        NoteMovedAside(dir, hidden, held);
        if (::renameat2(folder, from.c_str(), folder, hidden.c_str(), RENAME_NOREPLACE) == 0) return 0;
        if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) {
            struct stat st {};
            if (::fstatat(folder, hidden.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) continue;
            return ::renameat(folder, from.c_str(), folder, hidden.c_str()) == 0 ? 0 : errno;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

// Gives a file moved aside its name back, or, where another file took that name meanwhile, the first
// free numbered one: the name it got (empty: it keeps the hidden one).
Text PutBack(int folder, const std::string& hidden, const Text& name) {
    for (int32_t n = 1; n <= kMaxNameNumber; ++n) {
        const Text candidate = NumberedName(name, n);
        if (::renameat2(folder, hidden.c_str(), folder, PathToNative(candidate).c_str(), RENAME_NOREPLACE) == 0)
            return candidate;
        if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) {
            struct stat st {};
            if (::fstatat(folder, PathToNative(candidate).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) continue;
            if (::renameat(folder, hidden.c_str(), folder, PathToNative(candidate).c_str()) == 0) return candidate;
        }
        if (errno != EEXIST) break;
    }
    return Text();
}

// The file at `name` takes over the owner, group and permission bits of the file it replaces, where
// the process may set them.
void TakeOverAttributes(int folder, const std::string& name, const struct stat& replaced) {
    struct stat own {};
    if (::fstatat(folder, name.c_str(), &own, AT_SYMLINK_NOFOLLOW) != 0) return;
    if ((own.st_uid != replaced.st_uid || own.st_gid != replaced.st_gid) &&
        ::fchownat(folder, name.c_str(), replaced.st_uid, replaced.st_gid, AT_SYMLINK_NOFOLLOW) != 0)
        (void)::fchownat(folder, name.c_str(), uid_t(-1), replaced.st_gid, AT_SYMLINK_NOFOLLOW);
    if ((own.st_mode & 07777) != (replaced.st_mode & 07777) &&
        ::fchmodat(folder, name.c_str(), replaced.st_mode & 07777, 0) != 0)
        (void)::fchmodat(folder, name.c_str(), replaced.st_mode & 0777, 0);
}

// How an act on a source's name went.
enum class Act {
    Done,
    Gone,       // the name holds nothing any more
    Other,      // the name held another file: it is there again (putBack says under which name)
    Rewritten,  // the file held was written since it was read: it is there again
    Failed,     // failure says why; the name holds what it held
};

// Removes the source's name while it holds the file held: the name is moved aside and what was moved
// is looked at; anything else goes back. The hidden name is noted in the folder's record before the
// file has it (nothing is set on the file, whose other names a user may see): a kill that leaves it
// there lets the next clearing remove it, unless it was written since.
Act RemoveHeld(const ConfinedFolder& folder, const Text& name, const Text& path, HeldSource& held,
               ReplacedFiles& replaced, Text& putBack, FileResult& failure) {
    // A change time moved by anything but a rename over the name counts as a write.
    bool unchanged = held.Unchanged(true);
    if (SourceActHook()) SourceActHook()(path);
    std::string hidden;
    if (const int e = MoveAside(folder, PathToNative(name), hidden, held.fd); e != 0) {
        failure = FileResult::Failure(e);
        return e == ENOENT ? Act::Gone : Act::Failed;
    }
    if (SourceMovedHook()) SourceMovedHook()(path);
    struct stat moved {};
    const bool same = ::fstatat(folder.Fd(), hidden.c_str(), &moved, AT_SYMLINK_NOFOLLOW) == 0 && held.Is(moved);
    unchanged = unchanged && held.Unchanged(false);
    const auto back = [&] {
        putBack = PutBack(folder.Fd(), hidden, name);
        if (putBack.empty()) Withdraw(folder, hidden);
    };
    if (!same || !unchanged) {
        back();
        return same ? Act::Rewritten : Act::Other;
    }
    if (::unlinkat(folder.Fd(), hidden.c_str(), 0) != 0) {
        failure = FileResult::Failure(errno);
        back();
        return Act::Failed;
    }
    // The file's storage goes back to the file system on the replaced files' threads.
    replaced.Release(held.fd);
    held.fd = -1;
    return Act::Done;
}

// Takes the program's mark off the file at `name` in the folder.
void RemoveMarkOf(int folder, const std::string& name) {
    const int fd = ::openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    RemoveProgramMark(fd);
    ::close(fd);
}

// Puts the staged result at the source's own name while that holds the file held: the result gets a
// hidden name, the two names are exchanged in one step, and what came out is looked at; anything
// but the file held is exchanged back and the result goes. The hidden name is noted in the folder's
// record for the result and, before the exchange, for the file held (see RemoveHeld), so that whatever
// a kill leaves there the next clearing removes; neither file bears anything of the program's.
Act ReplaceHeld(StagedFile& staged, const ConfinedFolder& folder, const Text& name, const Text& path,
                HeldSource& held, ReplacedFiles& replaced, bool flush, FileResult& failure) {
    // A change time moved by anything but a rename over the name counts as a write.
    bool unchanged = held.Unchanged(true);
    std::string hidden;
    failure = FileResult::Failure(EEXIST);
    for (int attempt = 0; attempt < 100 && failure.error == EEXIST; ++attempt) {
        hidden = HiddenName();
        failure = staged.CommitAsHidden(PathFromNative(hidden));
    }
    if (!failure) return Act::Failed;
    const int fd = folder.Fd();
    // Without a record the result bears the program's mark under its hidden name: it comes off
    // before the result takes the article's name and mode.
    if (!folder.Record()) RemoveMarkOf(fd, hidden);
    TakeOverAttributes(fd, hidden, held.st);
    struct stat result {};
    (void)::fstatat(fd, hidden.c_str(), &result, AT_SYMLINK_NOFOLLOW);
    // The exchange puts the article under the hidden name: noted first.
    NoteMovedAside(folder, hidden, held.fd);
    const auto dropResult = [&] {
        struct stat there {};
        if (::fstatat(fd, hidden.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && there.st_dev == result.st_dev &&
            there.st_ino == result.st_ino)
            (void)::unlinkat(fd, hidden.c_str(), 0);
    };
    if (SourceActHook()) SourceActHook()(path);
    const std::string own = PathToNative(name);
    if (::renameat2(fd, hidden.c_str(), fd, own.c_str(), RENAME_EXCHANGE) != 0) {
        const int error = errno;
        struct stat there {};
        Act act = Act::Failed;
        failure = FileResult::Failure(error);
        if (error == ENOENT) {
            act = Act::Gone;
        } else if (error == EINVAL || error == ENOSYS || error == ENOTSUP) {
            // A file system that cannot exchange two names: a last look at the name, then the rename
            // over it.
            if (::fstatat(fd, own.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0)
                act = Act::Gone;
            else if (!held.Is(there))
                act = Act::Other;
            else if (!unchanged || !held.Unchanged(true))
                act = Act::Rewritten;
            else if (::renameat(fd, hidden.c_str(), fd, own.c_str()) != 0)
                failure = FileResult::Failure(errno);
            else
                act = Act::Done;
        }
        if (act != Act::Done) {
            dropResult();
            return act;
        }
    } else {
        if (SourceMovedHook()) SourceMovedHook()(path);
        struct stat out {};
        const bool same = ::fstatat(fd, hidden.c_str(), &out, AT_SYMLINK_NOFOLLOW) == 0 && held.Is(out);
        unchanged = unchanged && held.Unchanged(false);
        if (!same || !unchanged) {
            if (::renameat2(fd, hidden.c_str(), fd, own.c_str(), RENAME_EXCHANGE) == 0)
                dropResult();
            else
                (void)::renameat(fd, hidden.c_str(), fd, own.c_str());  // the other file over the result
            return same ? Act::Rewritten : Act::Other;
        }
        (void)::unlinkat(fd, hidden.c_str(), 0);
    }
    replaced.Release(held.fd);
    held.fd = -1;
    if (flush) (void)::fsync(fd);
    failure = FileResult::Success();
    return Act::Done;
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
            return message.empty() ? Text(u"不是文本文件（含有空字节），未改动") : message;
        case NotBack:
            return message;
        case NotRegular:
        case Link:
            return message + u"，未改动";
        case SameFile:
            return message;
        case Changed:
            return (result.empty() ? Text() : u"结果已写入 " + ShownName(result) + u"；") + message;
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

void ResultFolders::Claim(const std::shared_ptr<const ConfinedFolder>& folder) {
    if (!folder || !folder->IsOpen()) return;
    std::unique_lock<std::mutex> hold(lock_);
    // The same open folder again (every article written into it): it was claimed. Held here, its
    // address is no other folder's.
    auto known = claimedOpen_.find(folder.get());
    if (known != claimedOpen_.end() && claimed_.count(known->second.second)) return;
    std::pair<uint64_t, uint64_t> key;
    if (known != claimedOpen_.end()) {
        key = known->second.second;
    } else {
        struct stat st {};
        if (::fstat(folder->Fd(), &st) != 0) return;
        key = std::make_pair(uint64_t(st.st_dev), uint64_t(st.st_ino));
        // Only a few are held, as with the open ones.
        constexpr size_t kMostHeld = 64;
        if (claimedOpen_.size() >= kMostHeld) claimedOpen_.clear();
        claimedOpen_[folder.get()] = {folder, key};
    }
    // Another thread clears the folder now: nothing of this batch may be written there before it is
    // done. The others go on meanwhile: the clearing holds nothing they need.
    cleared_.wait(hold, [&] { return !clearing_.count(key); });
    if (claimed_.count(key)) return;
    clearing_.insert(key);
    hold.unlock();
    // Cleared through the open folder the batch writes into, once, and marked in use only then (its
    // own mark would keep the clearing away): another instance that clears the folder meanwhile looks
    // for the mark again before it removes anything, and this batch writes there only once marked.
    LeftoverClearing report = ClearLeftoverTemporaryFiles(*folder);
    auto use = std::make_unique<FolderUse>(folder->Fd(), FolderUseKind::Results);
    hold.lock();
    claimed_[key] = std::move(use);
    clearing_.erase(key);
    if (!report.notLookedAt.empty()) uncleared_.push_back({folder->Path(), std::move(report.notLookedAt)});
    // One the records named already is named once.
    for (auto& kept : report.kept)
        if (std::none_of(keptHidden_.begin(), keptHidden_.end(), [&](const auto& k) { return k.first == kept.first; }))
            keptHidden_.push_back(std::move(kept));
    hold.unlock();
    cleared_.notify_all();
}

std::vector<std::pair<Text, Text>> ResultFolders::Uncleared() {
    std::lock_guard<std::mutex> hold(lock_);
    return uncleared_;
}

std::vector<std::pair<Text, Text>> ResultFolders::KeptHidden() {
    std::lock_guard<std::mutex> hold(lock_);
    return keptHidden_;
}

std::shared_ptr<const ConfinedFolder> ResultFolders::Open(const Text& base, const Text& relative, bool create,
                                                          bool flush, bool crossMounts, FileResult& failure) {
    const Text key = JoinPath(base, relative) + (crossMounts ? u"\n" : u"");
    std::lock_guard<std::mutex> hold(lock_);
    if (auto it = open_.find(key); it != open_.end()) return it->second;
    // The folders on the way that are not there yet, the deepest first: made here.
    std::vector<Text> missing;
    for (Text part = relative; create && !part.empty();) {
        ConfinedFolder probe;
        if (probe.Open(base, part, false, false, crossMounts).error != ENOENT) break;
        missing.push_back(part);
        const size_t slash = part.rfind(u'/');
        part = slash == Text::npos ? Text() : part.substr(0, slash);
    }
    auto folder = std::make_shared<ConfinedFolder>();
    failure = folder->Open(base, relative, create, flush, crossMounts);
    if (!failure) return nullptr;
    // Every hidden name a file takes in it is noted in the batch's record first.
    if (record_) folder->NoteHiddenNamesIn(record_, record_->NoteFolder(base, relative, crossMounts, folder->Fd()));
    for (const Text& part : missing) made_.push_back({base, part});
    // A batch goes through its folders one after another: the open ones are few, and a file staged
    // in a folder keeps it open itself.
    constexpr size_t kMostOpen = 64;
    if (open_.size() >= kMostOpen) open_.clear();
    open_[key] = folder;
    return folder;
}

std::shared_ptr<const ConfinedFolder> ResultFolders::Opened(const Text& base, const Text& relative, bool crossMounts) {
    const Text key = JoinPath(base, relative) + (crossMounts ? u"\n" : u"");
    std::lock_guard<std::mutex> hold(lock_);
    const auto it = open_.find(key);
    return it == open_.end() ? nullptr : it->second;
}

void ResultFolders::Clear() {
    std::lock_guard<std::mutex> hold(lock_);
    record_.reset();
    claimedOpen_.clear();
    claimed_.clear();
    uncleared_.clear();
    keptHidden_.clear();
    open_.clear();
    made_.clear();
}

void ResultFolders::BeginRecord() {
    // What killed batches left, wherever they wrote, goes before this batch writes anything; what
    // cannot go is named with this batch's findings.
    LeftoverSweep sweep = ClearLeftoversOfKilledRuns();
    std::lock_guard<std::mutex> hold(lock_);
    for (auto& kept : sweep.kept) keptHidden_.push_back(std::move(kept));
    record_ = LeftoverRecord::Begin();
}

void ResultFolders::RemoveEmptyMade() {
    std::lock_guard<std::mutex> hold(lock_);
    // The record goes once nothing of this batch holds a folder any more: no hidden name is left then.
    record_.reset();
    open_.clear();
    claimedOpen_.clear();
    // Deeper folders first, so that a folder emptied of its made subfolders can go too.
    std::stable_sort(made_.begin(), made_.end(), [](const auto& a, const auto& b) {
        return std::count(a.second.begin(), a.second.end(), u'/') > std::count(b.second.begin(), b.second.end(), u'/');
    });
    for (const auto& [base, relative] : made_) {
        const size_t slash = relative.rfind(u'/');
        ConfinedFolder parent;
        if (!parent.Open(base, slash == Text::npos ? Text() : relative.substr(0, slash), false)) continue;
        // Only an empty folder can be removed: one that holds anything stays.
        (void)::unlinkat(parent.Fd(), PathToNative(relative.substr(slash + 1)).c_str(), AT_REMOVEDIR);
    }
    made_.clear();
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

void SetSourceActHookForTests(std::function<void(const Text& source)> hook) {
    SourceActHook() = std::move(hook);
}

void SetSourceMovedHookForTests(std::function<void(const Text& source)> hook) {
    SourceMovedHook() = std::move(hook);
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
    resultFolders_->BeginRecord();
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

void BatchConverter::SkipMissing(const Text& path) {
    FileOutcome outcome;
    outcome.source = path;
    missing_.push_back(With(std::move(outcome), FileOutcome::Missing, FileResult::Failure(ENOENT)));
}

void BatchConverter::SkipNotRegular(const Text& path, FileResult reason) {
    FileOutcome outcome;
    outcome.source = path;
    skipped_.push_back(With(std::move(outcome), FileOutcome::NotRegular, std::move(reason)));
}

void BatchConverter::SkipLink(const Text& path) {
    FileOutcome outcome;
    outcome.source = path;
    std::error_code ec;
    const std::filesystem::path native(PathToNative(path));
    const Text target = PathFromNative(std::filesystem::read_symlink(native, ec).string());
    struct stat st {};
    const bool leads = ::stat(native.c_str(), &st) == 0;
    const bool folder = leads && S_ISDIR(st.st_mode);
    Text why = u"这是一个符号链接";
    if (!target.empty()) why += u"，指向 " + ShownName(target);
    if (!leads) why += u"（链接已失效）";
    if (folder) why += u"（一个文件夹，不会进入）";
    if (leads && !folder) linksThatLed_.push_back(skipped_.size());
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
    // The name's status, asked through its folder where the batch holds that folder open already (as
    // Place reaches it): whether the file read ahead is still the one at the name, and where the
    // article goes on to its placing at once, also the status that placing checks.
    const Placing at = PlaceOf(path, baseFolder, options);
    NamedSource named;
    if (ahead && ahead->read) {
        named.folder = resultFolders_->Opened(at.base, at.sourceFolder, true);
        named.regular = named.folder && named.folder->StatOf(at.name, named.st) && S_ISREG(named.st.st_mode);
    }
    bool unchanged = ahead && ahead->read &&
                     (named.regular ? std::optional<FileIdentity>(IdentityOfStatus(named.st)) : IdentityOf(path)) ==
                         ahead->identity;
    // Read again below, the file's status is no longer the one the article stands on.
    if (!unchanged) named.regular = false;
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
            named.regular = false;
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
    // The status holds for the placing only where nothing is read or processed in between.
    if (!fresh || !article.processed) named.regular = false;
    ahead.reset();
    reread.reset();
    if (!article.read) {
        const FileOutcome::Kind kind = article.read.Missing()                        ? FileOutcome::Missing
                                       : article.read.error == kNotRegularFile ? FileOutcome::NotRegular
                                                                                     : FileOutcome::ReadFailed;
        return With(outcome, kind, article.read);
    }
    if (article.notText) return With(outcome, FileOutcome::NotText, FileResult::Failure(0, article.notTextReason));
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
    return Place(std::move(outcome), article, at, ResultTitle(article.title, fileTitle),
                 ResultExtension(options.extension, path), options, named.regular ? &named : nullptr);
}

FileOutcome BatchConverter::Place(FileOutcome outcome, Article& article, const Placing& at, const Text& title,
                                  const Text& extension, const BatchOptions& options, const NamedSource* named) {
    const Text& source = outcome.source;
    const PlaceRules rules(options);
    const bool inPlace = rules.inPlace, wantBackup = rules.wantBackup;
    const bool deleteWithoutBackup = rules.deleteWithoutBackup, flush = rules.flush;
    // What the batch leaves undone to a source that changed: its removal, its replacement, or nothing.
    const bool replacesOwn = inPlace && ResultFileName(title, extension, 1) == at.name;
    const char16_t* const left = replacesOwn                                         ? u"未替换"
                                 : (inPlace ? wantBackup : options.deleteSource) ? u"未删除"
                                                                                  : u"未改动";

    // Every folder written into is reached from the base folder without a link (ConfinedFolder.h),
    // and the source is the regular file that was read, unchanged, not a link put in its place since.
    FileResult failure;
    // The sources' own folders are where the walk found them, mounted or not; the result and backup
    // folders and the folders in them are the batch's own.
    const std::shared_ptr<const ConfinedFolder> sourceFolder =
        resultFolders_->Open(at.base, at.sourceFolder, false, false, true, failure);
    if (!sourceFolder) return With(outcome, FileOutcome::ReadFailed, failure);
    // Where a source is moved aside or replaced, a kill can leave it, or a result, under a hidden name
    // there. A batch that only reads its sources writes nothing into their folders.
    if (inPlace || wantBackup || deleteWithoutBackup) resultFolders_->Claim(sourceFolder);
    // Held from here until its name is removed or replaced: every act on the name checks that the
    // name still holds this file.
    HeldSource held;
    if (named && named->folder == sourceFolder && !inPlace && !wantBackup && !deleteWithoutBackup) {
        // A batch that only reads its sources does nothing to the name after this check: the status
        // Convert just took through this folder is the check, and no descriptor need hold the file.
        held.st = named->st;
    } else {
        held.fd = ::openat(sourceFolder->Fd(), PathToNative(at.name).c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (held.fd < 0 && errno == ENOENT) return With(outcome, FileOutcome::Missing, FileResult::Failure(ENOENT));
        if (held.fd < 0 || ::fstat(held.fd, &held.st) != 0)
            return With(outcome, FileOutcome::ReadFailed, FileResult::Failure(errno));
    }
    const struct stat& sourceStat = held.st;
    if (S_ISLNK(sourceStat.st_mode))
        return With(outcome, FileOutcome::Link, FileResult::Failure(ELOOP, u"读取后换成了一个符号链接"));
    if (!S_ISREG(sourceStat.st_mode) || uint64_t(sourceStat.st_ino) != article.identity.inode ||
        uint64_t(sourceStat.st_dev) != article.identity.device)
        return ChangedSinceRead(std::move(outcome), false, left);
    if (!SameAsRead(sourceStat, article.identity)) return ChangedSinceRead(std::move(outcome), true, left);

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
        resultFolders_->Claim(resultFolder);
        if (FileResult written = staged.Stage(resultFolder, ResultFileName(title, extension, 1), article.bytes, flush); !written)
            return With(outcome, FileOutcome::WriteFailed, written);
        if (rules.sourceWillChange) {
            if (FileResult checked = staged.Verify(article.bytes); !checked)
                return With(outcome, FileOutcome::WriteFailed, checked);
        }
    }

    // 2. The backup, never over an earlier backup, of the file held.
    std::shared_ptr<const ConfinedFolder> backupFolder;
    Text backupName;
    struct stat madeBackup {};  // the backup as it was made
    if (wantBackup) {
        backupFolder = resultFolders_->Open(at.base, at.backupFolder, true, false, false, failure);
        if (!backupFolder) return With(outcome, FileOutcome::BackupFailed, failure);
        resultFolders_->Claim(backupFolder);
        if (FileResult made = Backup(*sourceFolder, backupFolder, at.name, sourceStat, backupName); !made)
            return With(outcome, FileOutcome::BackupFailed, made);
        // Made from the name: a second name of the file held, or a copy taken while the name held it.
        struct stat backup {}, there {};
        const bool asName = backupFolder->StatOf(backupName, backup) && held.Is(backup);
        const bool nameHolds = sourceFolder->StatOf(at.name, there) && held.Is(there);
        if (!(asName ? held.Renew() : nameHolds && held.Unchanged(true))) {
            // A second name of a file that keeps another goes again, and so does a copy.
            const bool copy = !asName && sourceStat.st_nlink > 1;
            if ((asName && nameHolds) || (!asName && backup.st_nlink > 1) || copy)
                (void)::unlinkat(backupFolder->Fd(), PathToNative(backupName).c_str(), 0);
            return ChangedSinceRead(std::move(outcome), asName || nameHolds, left);
        }
        madeBackup = backup;
        outcome.backup = backupFolder->PathOf(backupName);
    }

    // 3. The result in place, under the first name no other file of the batch holds.
    FileResult committed = FileResult::Failure(EEXIST);
    Text putBack;
    Act act = Act::Done;
    for (int32_t n = 1; n <= kMaxNameNumber; ++n) {
        const Text name = ResultFileName(title, extension, n);
        const Text candidate = resultFolder->PathOf(name);
        if (!MayTakeName(candidate, source)) continue;
        const bool ownSource = candidate == source;
        // A name that held nothing when the result was staged (nothing readied to be replaced) is
        // tried as it is: the link that takes a free name says by EEXIST that it is not free, and only
        // then is the name looked at as below. Its own source's name is never free.
        const bool triedFree = !ownSource && !staged.ReadiesReplacement();
        if (triedFree) {
            committed = staged.CommitAs(name, false, &replaced_, nullptr);
            if (committed) {
                outcome.result = candidate;
                break;
            }
            if (committed.error != EEXIST) break;
        }
        // Only a regular file is ever replaced: a link, a folder or anything else keeps its name.
        struct stat there {};
        const bool exists = resultFolder->StatOf(name, there);
        if (exists && !S_ISREG(there.st_mode) && !ownSource) continue;
        // Beside the sources only the file's own source is replaced; in the result folder, earlier
        // results are. A write-protected file that has no backup stays as it is.
        const bool replace = inPlace ? ownSource : true;
        // A name that is taken and not to be replaced: its link just said so.
        if (triedFree && exists && !replace) continue;
        if (exists && replace && !(ownSource && (wantBackup || !held.Is(there)))) {
            int refused = (there.st_mode & 0222) == 0 ? EACCES : 0;
            // The owner's own write bit is all the system asks of the owner; anyone else is asked.
            const bool ownWritable = there.st_uid == ::getuid() && (there.st_mode & S_IWUSR) != 0;
            if (!refused && !ownWritable && ::faccessat(resultFolder->Fd(), PathToNative(name).c_str(), W_OK, 0) != 0)
                refused = errno;
            if (refused) {
                committed = FileResult::Failure(refused);
                break;
            }
        }
        if (inPlace && ownSource) {
            // The source's own name: only while it holds the file read.
            act = ReplaceHeld(staged, *resultFolder, name, source, held, replaced_, flush, committed);
            if (act == Act::Done) outcome.result = candidate;
            break;
        }
        // A name that held nothing just now is taken without replacing: should anything come to it
        // meanwhile, the result takes the next name.
        committed = staged.CommitAs(name, replace && exists, &replaced_, exists ? &there : nullptr);
        if (committed) outcome.result = candidate;
        if (committed.error != EEXIST) break;
    }
    // A backup that is a second name of a file that still has another (its own, written since) is no
    // backup of anything: it goes.
    const auto dropSharedBackup = [&] {
        struct stat backup {}, now {};
        if (backupFolder && backupFolder->StatOf(backupName, backup) && held.Is(backup) && held.fd >= 0 &&
            ::fstat(held.fd, &now) == 0 && now.st_nlink > 1 &&
            ::unlinkat(backupFolder->Fd(), PathToNative(backupName).c_str(), 0) == 0)
            outcome.backup.clear();
    };
    if (act == Act::Gone) return With(outcome, FileOutcome::Missing, FileResult::Failure(ENOENT));
    if (act == Act::Other || act == Act::Rewritten) {
        dropSharedBackup();
        return ChangedSinceRead(std::move(outcome), act == Act::Rewritten, left);
    }
    if (!committed) {
        // The source never changed: the backup made for it goes again, only while its name still
        // holds the file made then, unchanged; anything put there since is another's and stays.
        struct stat now {};
        if (backupFolder && backupFolder->StatOf(backupName, now) && now.st_dev == madeBackup.st_dev &&
            now.st_ino == madeBackup.st_ino && now.st_size == madeBackup.st_size &&
            SameTime(now.st_mtim, madeBackup.st_mtim))
            (void)::unlinkat(backupFolder->Fd(), PathToNative(backupName).c_str(), 0);
        outcome.backup.clear();
        return With(outcome, FileOutcome::WriteFailed, committed);
    }

    // 4. The source's own name goes last, unless the result took it; only while it holds the file read.
    if ((wantBackup || deleteWithoutBackup) && outcome.result != source) {
        act = RemoveHeld(*sourceFolder, at.name, source, held, replaced_, putBack, failure);
        if (act == Act::Other || act == Act::Rewritten) {
            dropSharedBackup();
            outcome = ChangedSinceRead(std::move(outcome), act == Act::Rewritten, left);
            if (!putBack.empty() && putBack != at.name) outcome.error.message += u"（那个文件已改名为 " + ShownName(putBack) + u"）";
            return outcome;
        }
        if (act == Act::Failed) {
            // The backup stays a file of its own, not a second name of the source that is still there.
            if (backupFolder && sourceStat.st_nlink == 1) (void)CopyApart(backupFolder, backupName);
            return With(outcome, FileOutcome::DeleteFailed, failure);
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
