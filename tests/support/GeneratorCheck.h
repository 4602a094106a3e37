// Runs a generator script of the checkout with --verify, the check that regenerating its output gives
// the committed files. Skips where python3 is missing or the script exits 77 (its inputs are not
// those the committed files were made from, as it says in its output).
#pragma once

#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "support/SourceDir.h"

inline void ExpectRegeneratingGivesTheCommittedFiles(const std::string& scriptInCheckout) {
    const std::string script = TestSourceDir() + "/" + scriptInCheckout;
    if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "/usr/bin/python3 is not installed";
    ASSERT_TRUE(std::filesystem::exists(script)) << script;
    const std::string command = "/usr/bin/python3 '" + script + "' --verify 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
    const int status = pclose(pipe);
    // The output's last line break would end the reason a skip gives with an empty line.
    while (!output.empty() && (output.back() == '\n' || output.back() == ' ')) output.pop_back();
    ASSERT_TRUE(WIFEXITED(status)) << output;
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << output;
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
}
