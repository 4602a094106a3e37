// Path texts and writing a whole file. Paths use "/" as their separator; the slash flag of the
// folder and file-name helpers keeps its meaning for callers (non-zero: the text is an address), but
// both kinds split at "/".
#pragma once

#include <cstdint>

#include "base/core/Files.h"
#include "base/core/Text.h"

// The path without its last character when that is "/" (one at most). The root "/" stays "/".
Text RemoveTrailingBackslash(const Text& path);
// The path + "/" unless it already ends with "/"; an empty path gives "/".
Text EnsureTrailingBackslash(const Text& path);
// The address + "/" unless it already ends with "/"; an empty text gives "/".
Text EnsureTrailingSlash(const Text& url);
// The text before the last "/", empty when there is none. For a path (slash flag 0) whose only
// separator is the leading one, the folder is the root "/".
Text GetFolderPart(const Text& path, int32_t slashFlag = 0);
// The text after the last "/"; the whole text when there is none.
Text GetFileNamePart(const Text& path, int32_t slashFlag = 0);
// The file name cut before its last "."; the whole name when it holds none.
Text GetFileNameWithoutExtension(const Text& path);
// The text after the last "." of the file name, without the dot; empty when there is none.
Text GetFileExtension(const Text& path);

// Writing must not replace a file the user protected; a rename alone would not notice. The error a
// program opening the file for writing would meet (a folder, no write permission bit, no access), or 0
// (also when there is no file).
int TargetRefusesWrites(const Text& path);

// Writes the bytes as the whole file, creating the missing folders first. The file is replaced
// through a temporary file and a rename, so the old file stays intact when the write fails; one
// failed attempt is retried. A file without write permission is left alone (a failure), as a program
// opening it for writing would be refused. A failure for an empty path.
FileResult WriteBytesToFile(const Text& path, const void* data, size_t size);
inline FileResult WriteBytesToFile(const Text& path, const ByteBuffer& bytes) {
    return WriteBytesToFile(path, bytes.data(), bytes.size());
}
// The same with the bytes handed over in pieces (see BytePieces), for contents never held whole;
// pieces that keep the target as it is leave it untouched, and that is a success.
FileResult WriteBytesToFile(const Text& path, const BytePieces& pieces);
// The same with pieces that learn the digest of their bytes (see HashedBytePieces).
FileResult WriteBytesToFile(const Text& path, const HashedBytePieces& pieces);
// The same into a batch: the file is staged now and put in place by the batch's Commit, which
// flushes it together with the batch's other files. placed runs once it is in place.
FileResult WriteBytesToFile(const Text& path, const ByteBuffer& bytes, SafeWriteBatch& batch,
                            std::function<void()> placed = {});
