// The together-save. Promise: the files of one save (a scheme and the lists it names, the settings
// and their side files) are all of one save or all of the one before, also across a kill: a
// SafeWriteBatch placed Together keeps a record beside its main file while it changes anything, and
// FinishInterruptedSave, run before the main file is read, completes or undoes what a killed save left.
#pragma once

#include <cstdint>

#include "base/core/FileDigests.h"
#include "base/core/FileResult.h"
#include "base/core/FolderLocks.h"
#include "base/core/SafeWrite.h"
#include "base/core/Text.h"

// Completes or undoes a together-commit (see SafeWriteBatch) whose record lies beside mainFile, left
// by a process killed during it: when every new file had been written, the save is completed, else
// every file is put back as it was; the hidden files and the record go. Success when nothing was left
// or all is mended; else the files may still be mixed, and the record stays for another try.
// A record that is not one of ours (it names a file outside the folder, or through a link, a hidden file
// that is not this user's or does not hold what it says…) is left as it is and nothing of it is done;
// ignoredRecord then says so, for a caller whose own save is at stake. A record whose files no longer
// suffice to complete or undo it (a copy that lacks some) is kept, and the failure says what the files
// hold. Takes the folder's save lock (FolderLocks.h).
FileResult FinishInterruptedSave(const Text& mainFile, Text* ignoredRecord = nullptr);

// Another process saved mainFile since this one last read it (FinishInterruptedSave before its load)
// or saved it. False for a file this process never did either with.
bool SavedElsewhereSince(const Text& mainFile);
// Notes the main file as this process leaves it, after it changed it once more itself (a link put
// back where a save placed the file): that is no other process's save.
void NoteSavedMainFile(const Text& mainFile);

// Adds to a batch placed Together a file whose bytes come in pieces (an editor's text of hundreds of
// megabytes), never held whole: it is written now beside its target under a hidden name and hashed
// as it is written (a large file it replaces is read and hashed meanwhile, on a thread of its own,
// for the save's record and for `wanted`), and the batch's Commit puts it in place with its other
// files, all or none (the hidden file goes when the commit fails or the batch ends without one). sha1
// (40 hex digits) and size tell what it holds. A later add for the same path replaces the earlier
// one. Only for a batch placed Together with a main file. With `wanted`, asked with the digest once
// every piece is written, and with what the large file it replaces held when read meanwhile (null
// where it was not read so: none there, a small one, or no thread for it): false adds nothing (the
// bytes turned out to be what the target holds already, or the file there must not be written over),
// and sha1 and size still tell what they were.
using WantedPieces = std::function<bool(const std::string& sha1, const FileDigest* replaced)>;
FileResult AddPiecesTogether(SafeWriteBatch& batch, const Text& path, const BytePieces& pieces, std::string& sha1,
                             uint64_t& size, std::function<void()> placed = {}, const WantedPieces& wanted = {});
