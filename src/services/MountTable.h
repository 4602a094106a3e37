// The mount points of this process, read from its mount table (/proc/self/mountinfo): which folders
// are mount points, which folders hold one, and which mount holds a path. A bind mount counts like
// any other, although it shows the same device as the folder above it.
#pragma once

#include <string>
#include <vector>

class MountTable {
  public:
    // The table as it is now; Read() is false when it could not be read.
    static MountTable Current();
    bool Read() const { return read_; }
    // Paths are resolved native paths without a trailing "/" (except "/" itself), as the kernel
    // writes them in the table.
    bool IsMountPoint(const std::string& path) const;
    // Some mount point lies below the folder (not at it).
    bool HoldsMountPoint(const std::string& folder) const;
    // The mount point of the mount that holds the path: the longest one that is the path or lies
    // above it. Empty when the table was not read.
    std::string TopOf(const std::string& path) const;

  private:
    MountTable() = default;
    std::vector<std::string> points_;
    bool read_ = false;
};

// True when `path` is `folder` or lies below it (both resolved, without a trailing "/").
bool IsSameOrBelow(const std::string& path, const std::string& folder);
