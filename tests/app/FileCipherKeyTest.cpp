/*
 * Checks through the environment that ProgramGetFileCipherKey returns the text of
 * CRIBBAGE_FILE_KEY when one is given, and a fixed built-in key when the variable is unset.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "FileCipherKey.h"

TEST(FileCipherKeyTest, SettingOverridesTheBuiltInKey)
{
    unsetenv("CRIBBAGE_FILE_KEY");
    EXPECT_STREQ(ProgramGetFileCipherKey(), "PEGBOARD_KEY_73");
    setenv("CRIBBAGE_FILE_KEY", "", 1);
    EXPECT_STREQ(ProgramGetFileCipherKey(), "PEGBOARD_KEY_73");
    setenv("CRIBBAGE_FILE_KEY", "another key", 1);
    EXPECT_STREQ(ProgramGetFileCipherKey(), "another key");
    unsetenv("CRIBBAGE_FILE_KEY");
}
