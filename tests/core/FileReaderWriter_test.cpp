/*
 * Checks that copying or cloning an open file object shares the open file rather than opening
 * another.
 */
#include "base/core/FileReaderWriter.h"

#include <gtest/gtest.h>

#include "support/TempFolder.h"

TEST(FileReaderWriter, SharedByItsCopies) {
    TempFolder dir;
    const Text path = dir.Join("shared.bin");
    rg_VarnixWenJianDouXieLei file;
    // This mode creates the file, which the "rb" open below needs.
    ASSERT_TRUE(file.Open(path, "w+b"));
    rg_VarnixWenJianDouXieLei copy = file;
    auto clone = file.Clone();
    EXPECT_TRUE(copy.Equals(file));
    EXPECT_TRUE(clone->Equals(file));
    ASSERT_TRUE(copy.Write("abc", 3));
    EXPECT_EQ(file.Tell(), 3);  // one file, one position

    rg_VarnixWenJianDouXieLei other;
    ASSERT_TRUE(other.Open(path, "rb"));
    // Same path, but opened separately, so not equal.
    EXPECT_FALSE(other.Equals(file));
    // Gives up only this object's share; the copy keeps the file open.
    file.ResetToDefaults();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(copy.IsOpen());
}
