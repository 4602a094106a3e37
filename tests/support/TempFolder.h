// A temporary folder for one test, removed with everything in it afterwards.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "base/core/Text.h"

// Where tests put their temporary files: $TMPDIR when it names a folder, else /tmp.
inline std::string TestTempRoot() {
    const char* folder = ::getenv("TMPDIR");
    return folder && folder[0] == '/' ? std::string(folder) : std::string("/tmp");
}

// A new folder under TestTempRoot() whose name starts with `prefix`.
inline std::filesystem::path MakeTestTempFolder(const std::string& prefix) {
    std::string tmpl = TestTempRoot() + "/" + prefix + "-XXXXXX";
    return ::mkdtemp(tmpl.data());
}

struct TempFolder {
    std::filesystem::path path;
    TempFolder() : path(MakeTestTempFolder("zt-test")) {}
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
