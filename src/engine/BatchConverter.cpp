#include "engine/BatchConverter.h"

#include <cerrno>
#include <exception>

#include "base/core/Containers.h"
#include "engine/BatchPaths.h"
#include "services/PathHelpers.h"
#include "text/Encoding.h"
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
            return u"删除原文件失败：" + message;
        default:
            return Text();
    }
}

void BatchConverter::ReadAhead(std::vector<Text> paths, const BatchOptions& options) {
    reader_.Start(std::move(paths), options.inputEncoding, options.normalizeLineBreaks);
}

void BatchConverter::Begin() {
    reader_.Stop();
    sources_.clear();
    results_.clear();
    madeFolders_.clear();
    failures_.clear();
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
    else
        failures_.push_back(outcome);
    return outcome;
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

    // Read ahead when it could be, and the file is still what was read.
    std::optional<Article> ahead = reader_.Take(path);
    const bool fresh = ahead && ahead->read && ahead->inputEncoding == options.inputEncoding &&
                       ahead->normalizeLineBreaks == options.normalizeLineBreaks &&
                       IdentityOf(path) == ahead->identity;
    Article article = fresh ? std::move(*ahead) : ReadArticle(path, options.inputEncoding, options.normalizeLineBreaks);
    ahead.reset();
    if (!article.read)
        return With(outcome, article.read.Missing() ? FileOutcome::Missing : FileOutcome::ReadFailed, article.read);
    Text& content = article.content;
    const Text& inputName = article.encodingName;

    const Text fileTitle = GetFileNameWithoutExtension(path);
    Text title = fileTitle;
    try {
        process_(content, title, ArticleEncodingCode(inputName));
    } catch (const std::exception& e) {
        return With(outcome, FileOutcome::ProcessFailed, FileResult::Failure(EINVAL, ToText(e.what())));
    } catch (...) {
        return With(outcome, FileOutcome::ProcessFailed, FileResult::Failure(EINVAL, u"未知错误"));
    }

    Text outputName = BatchEncodingName(options.outputEncoding);
    if (outputName.empty()) outputName = inputName;
    if (outputName.empty()) outputName = u"UTF-8";
    const bool wantBom = options.bomMode == 1 ? true : options.bomMode == 2 ? false : article.hadBom;
    ByteBuffer bytes = EncodeTextFile(content, outputName, wantBom);
    content = Text();

    // A path outside the base folder is placed under its own folder, never over itself.
    Text base = baseFolder;
    Text relative;
    if (!RelativePathUnder(base, path, relative)) {
        base = GetFolderPart(path);
        relative = GetFileNamePart(path);
    }
    const Text resultFolder = options.saveToNewLocation
                                  ? JoinPath(JoinPath(base, kResultFolderName), GetFolderPart(relative))
                                  : GetFolderPart(path);
    const Text backupPath = JoinPath(JoinPath(base, kBackupFolderName), relative);
    return Place(std::move(outcome), bytes, resultFolder, ResultTitle(title, fileTitle),
                 ResultExtension(options.extension, path), backupPath, options);
}

FileOutcome BatchConverter::Place(FileOutcome outcome, const ByteBuffer& bytes, const Text& resultFolder,
                                  const Text& title, const Text& extension, const Text& backupPath,
                                  const BatchOptions& options) {
    const Text& source = outcome.source;
    const bool inPlace = !options.saveToNewLocation;
    const bool wantBackup = inPlace ? !options.noBackup : options.deleteSource && !options.noBackup;
    const bool deleteWithoutBackup = !inPlace && options.deleteSource && options.noBackup;
    // When the result is about to become the only copy of the article, it is on the disk first.
    const bool flush = deleteWithoutBackup || (inPlace && options.noBackup);
    const bool sourceWillChange = wantBackup || flush;

    // 1. The complete result, under a temporary name in its folder.
    if (FileResult made = MakeFolder(resultFolder, flush); !made)
        return With(outcome, FileOutcome::WriteFailed, made);
    StagedFile staged;
    const Text firstName = JoinPath(resultFolder, ResultFileName(title, extension, 1));
    if (FileResult written = staged.Stage(firstName, bytes, flush); !written)
        return With(outcome, FileOutcome::WriteFailed, written);
    if (sourceWillChange) {
        if (FileResult checked = staged.Verify(bytes); !checked)
            return With(outcome, FileOutcome::WriteFailed, checked);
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
        committed = staged.Commit(candidate, replace);
        if (committed) outcome.result = candidate;
        if (committed.error != EEXIST) break;
    }
    if (!committed) {
        // The source never changed: the backup made for it goes again.
        if (!outcome.backup.empty()) RemoveFile(outcome.backup);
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
