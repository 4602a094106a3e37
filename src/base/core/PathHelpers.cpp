/*
 * Cuts path texts at their last "/" and writes whole files. Each WriteBytesToFile ends in the same
 * sequence: PrepareWrite rejects an empty path, tries to create the folder and asks
 * TargetRefusesWrites, then the bytes go to WriteFileAtomically or to a batch, with a second
 * attempt after a failure.
 */
#include "base/core/PathHelpers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/core/NativePath.h"

namespace {
int32_t LastSlash(const Text& path) {
    return TextFindLast(path, u"/");
}
}  // namespace

int TargetRefusesWrites(const Text& path) {
    const std::string p = PathToNative(path);
    struct stat st {};
    // A path that cannot be examined counts as no refusal, so the write itself reports the error.
    if (::stat(p.c_str(), &st) != 0) return 0;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    // 0222 covers the owner, group and other write bits. Mode 0444 is refused here even for root,
    // which access() would let through.
    if ((st.st_mode & 0222) == 0) return EACCES;
    return ::access(p.c_str(), W_OK) != 0 ? errno : 0;
}

Text RemoveTrailingBackslash(const Text& path) {
    if (path.size() > 1 && path.back() == u'/') return path.substr(0, path.size() - 1);
    return path;
}

Text EnsureTrailingBackslash(const Text& path) {
    if (!path.empty() && path.back() == u'/') return path;
    return path + u"/";
}

Text EnsureTrailingSlash(const Text& url) {
    return EnsureTrailingBackslash(url);
}

Text GetFolderPart(const Text& path, int32_t slashFlag) {
    int32_t at = LastSlash(path);
    if (at < 0) return Text();
    // "/a" gives "/" with flag 0 but an empty text otherwise; "a/b" gives "a" either way.
    if (at == 0 && slashFlag == 0) return u"/";
    return path.substr(0, size_t(at));
}

Text GetFileNamePart(const Text& path, int32_t) {
    int32_t at = LastSlash(path);
    return at < 0 ? path : path.substr(size_t(at) + 1);
}

Text GetFileNameWithoutExtension(const Text& path) {
    Text name = GetFileNamePart(path);
    // Searching the name alone keeps a dot in a folder out of it: "a.b/c" stays "c". "x.tar.gz"
    // gives "x.tar", and ".rc" gives an empty text.
    int32_t dot = TextFindLast(name, u".");
    return dot < 0 ? name : name.substr(0, size_t(dot));
}

Text GetFileExtension(const Text& path) {
    Text name = GetFileNamePart(path);
    int32_t dot = TextFindLast(name, u".");
    // "name." also gives an empty text, just like a name without a dot.
    return dot < 0 ? Text() : name.substr(size_t(dot) + 1);
}

namespace {
// What both forms of WriteBytesToFile check before writing; success when the write may go ahead.
FileResult PrepareWrite(const Text& path) {
    if (path.empty()) return FileResult::Failure(EINVAL, u"没有指定文件");
    Text folder = GetFolderPart(path);
    // A folder that cannot be made shows as the write's own failure.
    if (!folder.empty() && !FolderExists(folder)) (void)CreateFolders(folder);
    if (int error = TargetRefusesWrites(path)) return FileResult::Failure(error);
    return FileResult::Success();
}
}  // namespace

FileResult WriteBytesToFile(const Text& path, const void* data, size_t size) {
    return WriteBytesToFile(path, OnePiece(data, size));
}

namespace {
template <class Pieces>
FileResult WritePiecesToFile(const Text& path, const Pieces& pieces) {
    if (FileResult ready = PrepareWrite(path); !ready) return ready;
    FileResult result = WriteFileAtomically(path, pieces);
    // The retry follows any kind of error and passes the same pieces again, so they must be able
    // to deliver their bytes twice. The second result replaces the first.
    if (!result) result = WriteFileAtomically(path, pieces);
    return result;
}
}  // namespace

FileResult WriteBytesToFile(const Text& path, const BytePieces& pieces) {
    return WritePiecesToFile(path, pieces);
}

FileResult WriteBytesToFile(const Text& path, const HashedBytePieces& pieces) {
    return WritePiecesToFile(path, pieces);
}

FileResult WriteBytesToFile(const Text& path, const ByteBuffer& bytes, SafeWriteBatch& batch,
                            std::function<void()> placed) {
    if (FileResult ready = PrepareWrite(path); !ready) return ready;
    // placed is copied here and moved only on the retry, which would otherwise be left without its
    // callback.
    FileResult result = batch.Add(path, bytes, placed);
    if (!result) result = batch.Add(path, bytes, std::move(placed));
    return result;
}
