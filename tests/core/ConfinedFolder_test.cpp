#include "base/core/ConfinedFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/core/Files.h"
#include "support/TempFolder.h"

namespace {

std::string ContentOf(const std::filesystem::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// Each part below the root is opened without a link: a link, a file or a missing folder refuses
// the open and is named; with create, only missing folders are made.
TEST(ConfinedFolder, RefusesLinksAndNamesThePart) {
    TempFolder temp;
    std::filesystem::create_directories(temp.path / "root/real/deeper");
    std::filesystem::create_directories(temp.path / "elsewhere");
    std::filesystem::create_directory_symlink("../elsewhere", temp.path / "root/link");
    std::filesystem::create_directory_symlink("..", temp.path / "root/real/up");
    std::ofstream(temp.path / "root/file") << "x";
    const Text root = temp.Join("root");
    struct Case {
        const char16_t* relative;
        bool create;
        int error;  // 0: opens
        const char16_t* failedPart;
    } cases[] = {
        {u"", false, 0, nullptr},
        {u"real/deeper", false, 0, nullptr},
        {u"link", false, ELOOP, u"link"},
        {u"link/x", true, ELOOP, u"link"},
        {u"real/up/real", false, ELOOP, u"real/up"},
        {u"file/x", true, ENOTDIR, u"file"},
        {u"missing", false, ENOENT, u"missing"},
        {u"made/here", true, 0, nullptr},
        {u"real/../link", false, EINVAL, u"real/.."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.relative));
        ConfinedFolder folder;
        const FileResult opened = folder.Open(root, c.relative, c.create);
        EXPECT_EQ(opened.error, c.error) << ToUtf8(opened.message);
        EXPECT_EQ(folder.IsOpen(), c.error == 0);
        if (c.failedPart) {
            EXPECT_EQ(folder.FailedPart(), root + u"/" + c.failedPart);
            EXPECT_TRUE(opened.message.ends_with(root + u"/" + c.failedPart)) << ToUtf8(opened.message);
        }
    }
    EXPECT_TRUE(std::filesystem::is_directory(temp.path / "root/made/here"));
    EXPECT_TRUE(std::filesystem::is_empty(temp.path / "elsewhere"));
}

// What is staged and committed through an open folder lands in that folder, also when its name
// was replaced by a link to somewhere else after it was opened.
TEST(ConfinedFolder, WritesStayInTheFolderThatWasOpened) {
    TempFolder temp;
    std::filesystem::create_directories(temp.path / "root/out");
    std::filesystem::create_directories(temp.path / "elsewhere");
    auto folder = std::make_shared<ConfinedFolder>();
    ASSERT_TRUE(folder->Open(temp.Join("root"), u"out", false));
    std::filesystem::rename(temp.path / "root/out", temp.path / "root/moved");
    std::filesystem::create_directory_symlink("../elsewhere", temp.path / "root/out");

    StagedFile staged;
    ASSERT_TRUE(staged.Stage(folder, u"a.txt", ByteBuffer("result"), false));
    ASSERT_TRUE(staged.CommitAs(u"a.txt", true));
    std::ofstream(temp.path / "root/moved/b.txt") << "source";
    ASSERT_TRUE(BackUpNoReplace(*folder, u"b.txt", folder, u"b copy.txt", false));
    EXPECT_EQ(BackUpNoReplace(*folder, u"b.txt", folder, u"b copy.txt", true).error, EEXIST);

    EXPECT_TRUE(std::filesystem::is_empty(temp.path / "elsewhere"));
    EXPECT_EQ(ContentOf(temp.path / "root/moved/a.txt"), "result");
    EXPECT_EQ(ContentOf(temp.path / "root/moved/b copy.txt"), "source");
    struct stat st {};
    ASSERT_EQ(::stat((temp.path / "root/moved/b copy.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_nlink, 1u);  // a copy, not another name of b.txt
}
