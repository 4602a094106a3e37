// The committed word list and pinyin tables are what tools/text-data/generate.py makes from the Debian
// packages named in their MANIFEST.txt.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "support/SourceDir.h"

namespace {

TEST(TextData, RegeneratingGivesTheCommittedFiles) {
    const std::string script = TestSourceDir() + "/tools/text-data/generate.py";
    if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "/usr/bin/python3 is not installed";
    ASSERT_TRUE(std::filesystem::exists(script)) << script;
    const std::string command = "/usr/bin/python3 '" + script + "' --verify 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status)) << output;
    // 77: the source packages are not installed, or are other versions than the data was made from.
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << output;
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
}

}  // namespace
