#include <gtest/gtest.h>

#include "CurlInterface.h"
#include "EngDebug.h"
#include "EngLanguages.h"
#include "EngMain.h"
#include "Program.h"
#include "Resolution.h"

// Start-up loads the committed English texts and sets up the web library;
// shut-down releases both.
TEST(ProgramLanguagesTest, StartUpLoadsTheTextsAndShutDownReleasesThem)
{
    EngMainResetForTests();
    DebugResetForTests();
    // The start-up's display settings answer as scripted: no file, no dialog.
    ResolutionResetForTests();
    {
        Program program;
        ASSERT_EQ(1, program.InitCB(nullptr));
        EXPECT_TRUE(CurlInterface_IsCurlInitialised());
        EXPECT_TRUE(EngLanguagesAreLoaded());
        EXPECT_STREQ("Error", EngLanguagesGetStringForToken("Common_Error"));
        EXPECT_STREQ("Cancel", EngLanguagesGetStringForToken("Popup_Cancel"));
        program.ShutdownCB();
        EXPECT_FALSE(EngLanguagesAreLoaded());
        // The library outlives the shut-down hook (an exit callback may still
        // download) until the program's end.
        EXPECT_TRUE(CurlInterface_IsCurlInitialised());
        ProgramEndTransfers();
        EXPECT_FALSE(CurlInterface_IsCurlInitialised());
    }
    EngLanguagesReleaseAll();
    ResolutionResetForTests();
    EngMainResetForTests();
    DebugResetForTests();
}
