// Folder listing and the depth-first folder walker.
//
// Listing reads each folder once (no stat per entry where the directory entry's type is known) and
// keeps the entries that match "|"-separated wildcard patterns ("*" and "?", ASCII letters compared
// without case, "*.*" matching every name). Entries are taken in name order. Files are regular files
// (or links to them); a folder is a real subfolder whose name does not start with "." (hidden).
// Links to folders are neither listed as subfolders nor walked, so a link loop cannot recurse; a walk
// opens every folder below its start from its parent, so no folder is ever listed through a link.
// Names that are not valid UTF-8 are carried as described in NativePath.h.
#pragma once

#include <cstdint>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/core/Events.h"
#include "base/core/ObjectBase.h"
#include "text/TextList.h"

// Fills list with the files (folders = false) or visible subfolders (folders = true) of folder that
// match the patterns; a name matched by several patterns is listed once, at its first pattern's
// place. With folderPrefix the folder (ending in "/") is stored once as the list's ItemPrefix and
// each item is a bare name; otherwise each item is the full path. An empty folder text leaves the
// list alone and gives 0. Returns the item count.
int32_t ListFolderEntries(const Text& folder, const Text& patterns, rg_VarnixWenBenShuZuLei& list, bool folders,
                          bool folderPrefix);
// True when the folder holds at least one visible subfolder.
bool HasSubfolders(const Text& folder);

// HasSubfolders for many folders of one parent, cheaper than one listing each. On file systems that
// count a folder's subfolders in its link count (ext2/3/4, XFS, tmpfs), a child folder on the parent's
// file system with two links has no subfolder at all and is not listed; every other child is listed
// as HasSubfolders does, so the answers are the same.
class SubfolderTest {
  public:
    explicit SubfolderTest(const Text& parent);
    ~SubfolderTest();
    SubfolderTest(const SubfolderTest&) = delete;
    SubfolderTest& operator=(const SubfolderTest&) = delete;
    // name: one path component inside the parent.
    bool HasSubfolders(const Text& name) const;

  private:
    int parentFd_ = -1;
    uint64_t device_ = 0;
    bool linksCountFolders_ = false;
};
// One pattern's share of ListFolderEntries (folder ending in "/"): appends the matches to list and
// returns its item count, 0 when the folder cannot be read or no name in it matches the pattern. With skipRepeats, names already in
// seenNames are dropped and new ones are added to it.
int32_t ListSubfoldersMatching(const Text& folder, const Text& pattern, rg_VarnixWenBenShuZuLei& list,
                               bool folderPrefix, bool skipRepeats, std::unordered_set<Text>& seenNames);
int32_t ListFilesMatching(const Text& folder, const Text& pattern, rg_VarnixWenBenShuZuLei& list, bool folderPrefix,
                          bool skipRepeats, std::unordered_set<Text>& seenNames);

// Wildcard match of a file name ("*" any run, "?" one code unit; ASCII case ignored; "*.*" = any).
bool WildcardMatch(TextView name, TextView pattern);

// An entry a walk matched and did not take (see rg_VarnixBianLiZiMuLuLei::PassedOver).
struct PassedOverEntry {
    enum Why { FolderLink, BrokenLink, FolderGone, FolderBecameLink, FolderBecameOther };
    Text path;
    Why why;
    Text target;  // where a link points, as the link says
};

class rg_VarnixBianLiZiMuLuLei : public Object<rg_VarnixBianLiZiMuLuLei> {
  public:
    static constexpr bool kValueEquality = true;

    int32_t CancelFlag = 0;        // non-zero: every Walk returns 0 at once; the owner clears it
    int32_t DepthLimit = 0;        // 0: no limit; else the subfolder levels below the start folder
    int32_t FolderPrefixFlag = 1;  // folder-prefix flag of every listing the walker makes
    // Raised once per visited folder (also with an empty list): walker, file list, folder path
    // without a trailing "/". The result is not used by the walk.
    EventBinding<rg_VarnixBianLiZiMuLuLei&, rg_VarnixWenBenShuZuLei&, const Text&> FolderFilesEvent;

    // Run-time counters of the last top-level walk (not part of the object's value).
    int32_t UnreadableFolders = 0;  // folders that could not be read; the walk went on
    std::vector<Text> UnreadableFolderPaths;  // those folders, in the order of the walk
    // Named pipes, sockets and devices (or links to them) whose names match, in the order of the
    // walk: never listed as files, path and file type bits (st_mode) for the caller to name.
    std::vector<std::pair<Text, unsigned>> SpecialFiles;
    // Entries the walk matched but did not take, in the order of the walk: links to folders (where a
    // subfolder of that name would be entered), links that lead nowhere (or into a loop) whose names
    // match, and subfolders that were gone, or had become a link or something else, when the walk came
    // to them. None of them is entered or listed.
    std::vector<PassedOverEntry> PassedOver;

    // Visits folder and, when recursive, its subfolders depth first (a folder's files before its
    // subfolders). Subfolders whose name contains one of the "|"-separated exclusion words are skipped
    // with their subtree. The top call passes depth 0. 1: completed; 0: cancelled.
    int32_t Walk(const Text& folder, const Text& patterns, bool recursive, const Text& exclusionWords,
                 int32_t depth = 0);
    // Raises FolderFilesEvent and returns the handler's result (0 when none is bound).
    int32_t RaiseFolderFiles(rg_VarnixWenBenShuZuLei& files, const Text& folder);

    ZT_OBJECT(rg_Varnix_MingLingJi, rg_VarnixBianLiZiMuLuLei, CancelFlag, DepthLimit, FolderPrefixFlag)

  private:
    // Walks the open folder fd (closed here; -1: it could not be opened) found at folder.
    int32_t WalkFolder(int fd, const Text& folder, const TextList& patterns, bool recursive,
                       const Text& exclusionWords, int32_t depth);
    std::set<std::pair<uint64_t, uint64_t>> visited_;  // (device, inode) of folders entered this walk
};
