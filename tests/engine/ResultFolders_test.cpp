#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/core/FolderLocks.h"
#include "base/core/Files.h"
#include "engine/BatchConverter.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {
// Leaves in the folder what a batch killed while it held a staged result leaves: a hidden file that
// bears the program's mark.
void LeaveStagedResult(const fs::path& folder) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        StagedFile staged;
        if (!staged.Stage(ToText((folder / "result.txt").string()), "staged", 6, false) || !staged.Park()) ::_exit(2);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

std::vector<std::string> HiddenIn(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string()[0] == '.') found.push_back(e.path().filename().string());
    return found;
}
}  // namespace

// A result folder is cleared of leftovers and marked in use through the folder the batch opened and
// writes into: a folder put in its place under its name meanwhile is neither cleared nor marked, and
// the mark goes when the batch lets its folders go.
TEST(ResultFolders, ClaimActsOnTheOpenFolderNotOnItsName) {
    TempFolder dir;
    fs::create_directories(dir.path / "settings");
    SetProgramFolderForTests(dir.Join("settings"));
    fs::create_directories(dir.path / "base" / "out");
    ResultFolders folders;
    FileResult failure;
    const auto opened = folders.Open(dir.Join("base"), u"out", false, false, false, failure);
    ASSERT_TRUE(opened) << ToUtf8(failure.message);
    LeaveStagedResult(dir.path / "base" / "out");
    fs::rename(dir.path / "base" / "out", dir.path / "base" / "moved");
    fs::create_directory(dir.path / "base" / "out");
    LeaveStagedResult(dir.path / "base" / "out");

    folders.Claim(*opened);
    EXPECT_TRUE(HiddenIn(dir.path / "base" / "moved").empty());
    EXPECT_EQ(HiddenIn(dir.path / "base" / "out").size(), 1u);
    EXPECT_TRUE(FolderUsedElsewhere(dir.Join("base/moved"), FolderUseKind::Results));
    EXPECT_FALSE(FolderUsedElsewhere(dir.Join("base/out"), FolderUseKind::Results));
    folders.Clear();
    EXPECT_FALSE(FolderUsedElsewhere(dir.Join("base/moved"), FolderUseKind::Results));
    SetProgramFolderForTests(u"");
}
