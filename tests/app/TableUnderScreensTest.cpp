// A screen opened over the table (the options) lies over it whole: the
// table's game time, clock and menu button, which lie where the screen has
// its title bar and Back button, wait until the table is back. At 1280 x 800
// full screen and in a window; the whole program on the null renderer.
#include <gtest/gtest.h>

#include "CribScreens.h"
#include "DrawnTexts.h"
#include "EngLogProbe.h"
#include "Game.h"
#include "MWin.h"
#include "MainConstants.h"
#include "MainScreen.h"
#include "Program.h"
#include "ProgramStart.h"
#include "ProgramWindow.h"
#include "UserInfoRecords.h"

namespace
{
class TableUnderScreensTest : public ::testing::TestWithParam<int>
{
  protected:
    void TearDown() override { program.Shutdown(); }
    // Glyphs drawn in the screen's top right corner, where the table keeps
    // its game time and clock.
    int CornerGlyphs()
    {
        ClearDrawnRecord();
        RunFrames(program, 1);
        int glyphs = 0;
        for (const DrawnQuad& q : DrawnLayoutQuads())
            if (q.left > 540 && q.bottom < 30 && q.right - q.left < 20) glyphs++;
        return glyphs;
    }
    TempProgramHome home;
    Program program;
};
} // namespace

TEST_P(TableUnderScreensTest, TheOptionsHideTheTablesTimeClockAndMenu)
{
    ResetProgramModules();
    SetUpDisplaySettings();
    ASSERT_EQ(program.Init(nullptr, (char*)""), 1);
    _EngCreateWindowParms parms = WindowedParms(1280, 800);
    parms.windowed = (char)GetParam();
    ASSERT_EQ(program.CreateMainWindowAndDevice("Title", "Cribbage Class", &parms), 1);
    Game* game = program.GetGame();
    ASSERT_NE(game, nullptr);
    RunFrames(program, 2);
    ASSERT_EQ(game->GetMWin()->GetCurrentScreen(), GAME_MAIN_SCREEN_ID) << EngLogErrorRecords();
    SkipPlayerTypeQuestion(game);
    _UserOptions* options = game->GetUserOptions();
    options->ShowTime = 1;
    options->ShowClock = 1;
    game->GetScreens()->GetMainCC()->StartNewGame(1234);
    RunFrames(program, 60);
    ASSERT_EQ(game->GetScreenMode(), GAME_MODE_TABLE);
    ASSERT_FALSE(game->GetMWin()->AreScreensOn());
    EXPECT_GT(CornerGlyphs(), 0) << "the bare table shows its time and clock";

    game->GetScreens()->GotoScreen(CRIB_SCREEN_OPTIONS, nullptr);
    RunFrames(program, 20);
    ASSERT_TRUE(game->GetMWin()->AreScreensOn());
    EXPECT_EQ(CornerGlyphs(), 0);
}

INSTANTIATE_TEST_SUITE_P(FullScreenAndWindow, TableUnderScreensTest, ::testing::Values(0, 1));
