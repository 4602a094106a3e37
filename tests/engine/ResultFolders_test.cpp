#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/core/FolderLocks.h"
#include "base/core/Files.h"
#include "engine/BatchConverter.h"
#include "engine/BatchRun.h"
#include "engine/BatchTree.h"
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

    folders.Claim(opened);
    EXPECT_TRUE(HiddenIn(dir.path / "base" / "moved").empty());
    EXPECT_EQ(HiddenIn(dir.path / "base" / "out").size(), 1u);
    EXPECT_TRUE(FolderUsedElsewhere(dir.Join("base/moved"), FolderUseKind::Results));
    EXPECT_FALSE(FolderUsedElsewhere(dir.Join("base/out"), FolderUseKind::Results));
    folders.Clear();
    EXPECT_FALSE(FolderUsedElsewhere(dir.Join("base/moved"), FolderUseKind::Results));
    SetProgramFolderForTests(u"");
}

namespace {
struct ClaimHost : BatchHost {
    BatchOptions options;
    std::vector<BatchSummary> summaries;
    void ProcessArticle(Text& content, Text&, int32_t) override { content += u"【改】"; }
    BatchOptions ReadOptions() override { return options; }
    void ShowSummary(const BatchSummary& summary) override { summaries.push_back(summary); }
};
}  // namespace

// An article folder received with its save-lock file as a second name of the article's backup (an
// archive can hold such a link): a batch in place locks the folder and the backup keeps its bytes.
TEST(ResultFolders, ABatchInPlaceLeavesAFileTheLockFileNamesAlone) {
    BatchTree tree;
    const std::string backup = "the only copy of the original article";
    tree.Put("a.txt", Utf8(u"正文"));
    tree.Put("a.txt.bak", ByteBuffer(backup));
    const fs::path folder(ToUtf8(tree.base));
    fs::create_hard_link(folder / "a.txt.bak", folder / ".ztlock");
    ClaimHost host;
    host.options.saveToNewLocation = false;
    host.options.noBackup = true;
    BatchRun(host).StartOrStopBatch({tree.Path("a.txt")}, {});
    ASSERT_EQ(host.summaries.size(), 1u);
    EXPECT_EQ(host.summaries[0].converted, 1);
    EXPECT_EQ(tree.Read("a.txt"), Utf8(u"正文【改】"));
    EXPECT_EQ(tree.Read("a.txt.bak"), ByteBuffer(backup));
}
