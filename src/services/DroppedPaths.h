// CollectDroppedPaths: dropped files and folders as a list of files, one per line.
#pragma once

#include <cstdint>

#include "base/core/Text.h"
#include "text/TextList.h"

// What to do with dropped folders: ask (the caller starts with this), take their files, take the
// files of their subfolders as well, or leave folders out.
constexpr int32_t kDroppedFoldersAsk = 0;
constexpr int32_t kDroppedFoldersFiles = 1;
constexpr int32_t kDroppedFoldersTree = 2;
constexpr int32_t kDroppedFoldersIgnore = 3;

// Appends one CR LF separated line to output per file of paths, in order: a file as its path (or, with
// namesOnly, its name without folder and extension); a folder, by choice, as its files that match the
// "|"-separated patterns (with kDroppedFoldersTree then its subfolders', depth first), or nothing. At the
// first folder with choice kDroppedFoldersAsk the user is asked once (Yes: files, No: the whole tree,
// anything else: leave folders out), and the choice serves the rest of the drop. Paths that do not
// exist add nothing. Pending messages are handled once per call, so the window stays responsive.
void CollectDroppedPaths(int32_t& choice, const rg_VarnixWenBenShuZuLei& paths, Text& output,
                         const Text& patterns, void* ownerWindow, bool namesOnly);
