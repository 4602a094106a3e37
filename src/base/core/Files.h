// Files and folders at the OS boundary. Paths are program texts (UTF-16) with "/" separators; they
// are UTF-8 on disk.
#pragma once

#include <functional>

#include "base/core/Text.h"

// Reads a whole file; false when it cannot be opened or read.
bool ReadWholeFile(const Text& path, ByteBuffer& out);

// Writes bytes to a temporary file in the target's folder, flushes it to disk and renames it over
// the target. The old file is never deleted or truncated first: a failed write leaves it intact.
// An existing target keeps its permission bits. The folder must exist.
bool WriteFileAtomically(const Text& path, const void* data, size_t size);
inline bool WriteFileAtomically(const Text& path, const ByteBuffer& bytes) {
    return WriteFileAtomically(path, bytes.data(), bytes.size());
}
// Test seam: while set, a write whose path the predicate accepts fails after its temporary file
// was written (as a full disk would), and the temporary file is removed.
void SetFileWriteFailureForTests(std::function<bool(const Text& path)> shouldFail);

bool FileExists(const Text& path);    // a regular file (links followed)
bool FolderExists(const Text& path);  // a directory (links followed)
// Creates the folder and its missing parents; true when it exists afterwards.
bool CreateFolders(const Text& path);

// The folder of the running executable, without a trailing "/".
Text ExecutableFolder();
// Where the program keeps its settings: the executable's folder when it holds "软件配置.ini"
// (a portable install), else $XDG_CONFIG_HOME/zeltrac (default ~/.config/zeltrac), created on first
// use. No trailing "/".
Text ProgramFolder();
// Points ProgramFolder() at another folder (tests); an empty text restores the normal rule.
void SetProgramFolderForTests(const Text& folder);
