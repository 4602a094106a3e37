// A temporary folder for one test, removed with everything in it afterwards.
#pragma once

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "base/core/Text.h"

// Whether path is an absolute path to a folder this process can make files in.
inline bool UsableTempFolder(const char* path) {
    struct stat st {};
    return path && path[0] == '/' && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode) &&
           ::access(path, W_OK | X_OK) == 0;
}

// Where tests put their temporary files: $TMPDIR when it names a folder that can be written to, else
// /tmp (as the C library's own temporary files do).
inline std::string TestTempRoot() {
    const char* folder = ::getenv("TMPDIR");
    return UsableTempFolder(folder) ? std::string(folder) : std::string("/tmp");
}

// A new folder under `root` (by default TestTempRoot()) whose name starts with `prefix`; an exception
// that says why when none can be made.
inline std::filesystem::path MakeTestTempFolder(const std::string& prefix, const std::string& root = TestTempRoot()) {
    std::string tmpl = root + "/" + prefix + "-XXXXXX";
    if (!::mkdtemp(tmpl.data()))
        throw std::runtime_error("cannot make a temporary folder " + tmpl + ": " + ::strerror(errno));
    return tmpl;
}

struct TempFolder {
    std::filesystem::path path;
    TempFolder() : path(MakeTestTempFolder("zt-test")) {}
    // Under another folder, for a test that needs its file system (a tmpfs, say).
    explicit TempFolder(const std::filesystem::path& root) : path(MakeTestTempFolder("zt-test", root.string())) {}
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder as a program path, with a relative part appended ("" for the folder itself).
    Text Join(const std::string& relative = "") const {
        return relative.empty() ? ToText(path.string()) : ToText((path / relative).string());
    }
};
