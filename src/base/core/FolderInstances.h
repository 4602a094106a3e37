// Which live instances use a folder: each marks it with its own process id (a lock, like the marks
// of use in FolderLocks.h, so it goes with the process however it ends), and any instance can list
// the others, to tell a window that another one has started on its settings.
#pragma once

#include <cstddef>
#include <vector>

#include "base/core/FolderLocks.h"
#include "base/core/Text.h"

// Marks the folder with this process's id for that kind, for the object's life.
class FolderInstanceMark {
  public:
    FolderInstanceMark(const Text& folder, FolderUseKind kind);
    ~FolderInstanceMark();
    FolderInstanceMark(const FolderInstanceMark&) = delete;
    FolderInstanceMark& operator=(const FolderInstanceMark&) = delete;

  private:
    int fd_ = -1;
};

// The process ids of the live instances whose FolderInstanceMark marks the folder for that kind,
// this process left out; empty where the file system has no locks. Only this user's processes that
// run this program are asked, one look (a lock query) each: marks others place in the folder name
// nobody and cost nothing. looks, when given, receives the number of lock queries made.
std::vector<long> InstancesUsingFolder(const Text& folder, FolderUseKind kind, size_t* looks = nullptr);
