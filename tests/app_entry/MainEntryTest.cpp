/*
 * Starts the main program with prepared answers and checks three things against each other: the
 * returned result, the exit code and the error log. The suite shares one temporary data home,
 * while program, settings and log state are reset around each test. A result of 0 covers both a
 * wanted stop and a failure, so only the exit code, 0 or -1, tells them apart.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "EngDebug.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "MainEntry.h"
#include "PrefFolder.h"
#include "Resolution.h"

namespace
{
class MainEntryTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        // The start-up makes its preference folder under this one.
        static char data_home[] = "/tmp/cribbage-entry-XXXXXX";
        // mkdtemp writes the final name over the X's, so the template must be a writable array.
        ASSERT_NE(mkdtemp(data_home), nullptr);
        setenv("XDG_DATA_HOME", data_home, 1);
        folder = data_home;
    }
    static void TearDownTestSuite()
    {
        PrefFolderResetForTests();
        unsetenv("XDG_DATA_HOME");
        std::string remove = "rm -rf '" + folder + "'";
        EXPECT_EQ(system(remove.c_str()), 0);
    }
    void SetUp() override
    {
        EngMainResetForTests();
        DebugResetForTests();
        ResolutionResetForTests();
    }
    void TearDown() override
    {
        MainDeleteMainProgram();
        ResolutionResetForTests();
        EngMainResetForTests();
        DebugResetForTests();
    }
    static std::string folder;
};
std::string MainEntryTest::folder;

TEST_F(MainEntryTest, ExitCodesFollowTheStartsResult)
{
    struct
    {
        const char* name;
        bool weekly_stop;
        char dialog;
        const char* command_line;
        char result;
        // 99 is the value set before the call: the "started" row expects it back, meaning a
        // successful start leaves the exit code untouched.
        int exit_code;
        bool init_failed;
    } cases[] = {
        {"started", false, 1, "", 1, 99, false},
        {"quiet stop", true, 1, "", 0, 0, false},
        {"dialog closed", false, -1, "CONFIGURATION", 0, 0, false},
        {"failed", false, 0, "CONFIGURATION", 0, -1, true},
    };
    for (const auto& c : cases)
    {
        // SetUp runs once for the whole table, so each row clears the previous row's program and
        // log itself.
        MainDeleteMainProgram();
        EngMainResetForTests();
        DebugResetForTests();
        ResolutionSetAnswersForTests(true, -1.0f, 0, c.weekly_stop, c.dialog);
        int exit_code = 99;
        std::string command_line = c.command_line;
        EXPECT_EQ(MainCreateAndInitMainProgram(nullptr, &command_line[0], &exit_code), c.result) << c.name;
        EXPECT_EQ(exit_code, c.exit_code) << c.name;
        EXPECT_EQ(EngLogHasError("Init Failed"), c.init_failed) << c.name;
    }

    MainDeleteMainProgram();
    // The "failed" row has just logged "Init Failed", which would break the last check below.
    DebugResetForTests();
    MainFailProgramAllocationForTests(true);
    int exit_code = 99;
    std::string command_line;
    EXPECT_EQ(MainCreateAndInitMainProgram(nullptr, &command_line[0], &exit_code), 0);
    MainFailProgramAllocationForTests(false);
    EXPECT_EQ(exit_code, -1);
    EXPECT_TRUE(EngLogHasError("No memory"));
    EXPECT_FALSE(EngLogHasError("Init Failed"));
}
} // namespace
