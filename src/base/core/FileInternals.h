// Helpers that the files of the file layer share (Files, SafeWrite, TogetherSave, Folders). Not for
// use outside src/base/core. Paths here are native: the bytes the system takes.
#pragma once

#include <sys/stat.h>

#include <string>

#include "base/core/FileResult.h"
#include "base/core/Text.h"

namespace file_internals {

// A program path as the bytes the system takes (names that are not UTF-8 included).
std::string Native(const Text& p);
// The error the test seam asks for this access of the path; 0 when none is installed or it says none.
int SeamError(FileAccess access, const Text& path);
// Writes all of the bytes: 0 or the errno of the failed write.
int WriteAll(int fd, const void* data, size_t size);
// Follows symbolic links at the end of the path (a relative one from its own folder) until it names
// no link: 0, or the errno (ELOOP after 40 links in a row).
int ResolveLinks(std::string& path);
// Flushes the folder's entries to the disk; a folder that cannot be flushed is no failure.
void FlushFolder(const std::string& folder);
// The path with every link on it resolved (realpath); empty when it cannot be resolved.
std::string RealPath(const std::string& path);
// The folder of a path, "." for a bare name.
std::string FolderOf(const std::string& path);
// Renames without replacing: 0, or the errno (EEXIST when `to` exists).
int RenameNoReplace(const std::string& from, const std::string& to);

// A short random hidden name in the folder (".zt" and six letters or digits; see IsTemporaryFileName).
std::string TemporaryName(const std::string& folder);
// The mark of a temporary file of this program (an extended attribute where the file system keeps
// them): set before it has a hidden name (a named temporary file as it is made, a file without a
// name before it is linked under one), taken off once it has its target's name; a leftover is
// cleared only when it bears it. The fd may be open only as a place (O_PATH).
void MarkTemporaryFile(int fd);
void UnmarkTemporary(int fd);
bool IsMarkedTemporary(int fd);
// Removes the hidden name `name` in the open folder `dir` only while it still names the file open as
// fd (device and inode compared just before), which the caller found bearing the mark; held is fd's
// status. Where other names hold the file too, they keep it without the mark. True when the name went.
bool RemoveHiddenName(int dir, const char* name, int fd, const struct stat& held);
// Gives the open file the name `to`, which must not exist: 0 or the errno (EEXIST when it does).
int LinkOpenFile(int fd, const std::string& to);
// The owner, group and permission bits of the replaced target go over to the file, where allowed.
void TakeOverAttributes(const std::string& file, const struct stat& target);
void TakeOverAttributes(int fd, const struct stat& target);

// The main files of together-saves as this process last found them (before a load) or left them
// (after a save): a change since is another instance's save.
void NoteMainFile(const std::string& mainFile);
bool IsNotedMainFile(const std::string& mainFile);
bool ChangedSinceNoted(const std::string& mainFile);

}  // namespace file_internals
