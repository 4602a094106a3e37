// The set-up every test program makes before its tests run: whatever TMPDIR says (nothing, an empty
// value, a folder that is not there, a relative name), every way of asking for the temporary folder
// gives one that exists and can be written to.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "support/TempFolder.h"

namespace {

// The output and exit code of this program run again under `env` with the given arguments (the
// environment it changes), running the tests the filter names.
std::pair<std::string, int> RunThisProgram(const std::string& environment, const std::string& filter) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command = "env " + environment + " '" + self + "' '--gtest_filter=" + filter + "' 2>&1";
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return {"cannot start " + command, -1};
    char buffer[4096];
    for (size_t n; (n = ::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    const int status = ::pclose(pipe);
    return {output, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(TestEnvironment, AnyTmpdirGivesAUsableTemporaryFolder) {
    const struct {
        const char* environment;
        bool named;  // the program says that it uses /tmp instead
    } cases[] = {
        {"-u TMPDIR", false},
        {"TMPDIR=", true},
        {"TMPDIR=/nonexistent-zt-folder", true},
        {"TMPDIR=relative", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.environment);
        const auto [output, code] =
            RunThisProgram(std::string(c.environment) + " ZT_TEST_ENVIRONMENT_CHILD=1",
                           "TestEnvironmentInChildProcess.*");
        EXPECT_EQ(code, 0) << output;
        EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
        EXPECT_EQ(output.find("the tests use /tmp") != std::string::npos, c.named) << output;
    }
}

// Runs only as the child of the test above.
TEST(TestEnvironmentInChildProcess, TheTemporaryFolderIsUsable) {
    if (!::getenv("ZT_TEST_ENVIRONMENT_CHILD"))
        GTEST_SKIP() << "runs as the child process of AnyTmpdirGivesAUsableTemporaryFolder";
    std::error_code ec;
    EXPECT_EQ(std::filesystem::temp_directory_path(ec), "/tmp") << ec.message();
    const TempFolder folder;
    EXPECT_TRUE(std::filesystem::is_directory(folder.path));
    EXPECT_EQ(folder.path.parent_path(), "/tmp");
}

}  // namespace
