#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "EngDebug.h"
#include "PlatMessageBox.h"
#include "PrefFolder.h"
#include "Program.h"

namespace
{
// The start's environment for one test: a fresh home and a file key.
class ProgramSetupTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/progsetup_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        setenv("HOME", dir.c_str(), 1);
        unsetenv("XDG_DATA_HOME");
        unsetenv("CRIBBAGE_FILE_KEY");
        PrefFolderResetForTests();
        DebugResetForTests();
        PlatResetMessageBoxRecord();
    }
    void TearDown() override
    {
        unsetenv("CRIBBAGE_FILE_KEY");
        unsetenv("XDG_DATA_HOME");
        PrefFolderResetForTests();
        DebugResetForTests();
        ASSERT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
    }
    std::string dir;
};
} // namespace

TEST_F(ProgramSetupTest, AValidKeyAndFolderLetTheGameStart)
{
    EXPECT_TRUE(ProgramSetupEngineServices());
    EXPECT_EQ(PlatGetMessageBoxRecord()->count, 0);
    struct stat info;
    EXPECT_EQ(stat((dir + "/.local/share/Brindlewood/Brindlewood Cribbage").c_str(), &info), 0);
}

// Starts that could never save are refused with a box that says why.
TEST_F(ProgramSetupTest, AStartThatCouldNotSaveIsRefusedWithABox)
{
    setenv("CRIBBAGE_FILE_KEY", "seventeen_letters", 1);
    EXPECT_FALSE(ProgramSetupEngineServices());
    ASSERT_EQ(PlatGetMessageBoxRecord()->count, 1);
    EXPECT_NE(std::string(PlatGetMessageBoxRecord()->text).find("CRIBBAGE_FILE_KEY"), std::string::npos);

    // A data folder that cannot be made (a file stands in its way): nothing
    // lands in the current folder instead.
    unsetenv("CRIBBAGE_FILE_KEY");
    ASSERT_EQ(system(("touch '" + dir + "/blocked'").c_str()), 0);
    setenv("XDG_DATA_HOME", (dir + "/blocked/share").c_str(), 1);
    PlatResetMessageBoxRecord();
    EXPECT_FALSE(ProgramSetupEngineServices());
    ASSERT_EQ(PlatGetMessageBoxRecord()->count, 1);
    EXPECT_NE(std::string(PlatGetMessageBoxRecord()->text).find("could not be made"), std::string::npos);
    EXPECT_STRNE(DebugGetLogFilename(), ".\\LogFile.txt");
}
