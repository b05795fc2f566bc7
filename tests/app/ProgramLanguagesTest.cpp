#include <gtest/gtest.h>

#include "EngDebug.h"
#include "EngLanguages.h"
#include "EngMain.h"
#include "Program.h"

// Start-up loads the committed English texts; shut-down releases them.
TEST(ProgramLanguagesTest, StartUpLoadsTheTextsAndShutDownReleasesThem)
{
    EngMainResetForTests();
    DebugResetForTests();
    {
        Program program;
        ASSERT_EQ(1, program.InitCB(nullptr));
        EXPECT_TRUE(EngLanguagesAreLoaded());
        EXPECT_STREQ("Error", EngLanguagesGetStringForToken("Common_Error"));
        EXPECT_STREQ("Cancel", EngLanguagesGetStringForToken("Popup_Cancel"));
        program.ShutdownCB();
        EXPECT_FALSE(EngLanguagesAreLoaded());
    }
    EngLanguagesReleaseAll();
    EngMainResetForTests();
    DebugResetForTests();
}
