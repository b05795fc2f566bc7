// What the table shows over its felt keeps its place: a screen opened over the
// table (the options) lies over it whole, the table's game time, clock and
// menu button, which lie where the screen has its title bar and Back button,
// waiting until the table is back; the game-over box stays off the pegboard.
// At 1280 x 800 full screen and in a window; the whole program on the null
// renderer.
#include <gtest/gtest.h>

#include <algorithm>

#include "CribScreens.h"
#include "Cribbage.h"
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
    // The program at a new game's table.
    Game* StartAtTheTable()
    {
        ResetProgramModules();
        SetUpDisplaySettings();
        EXPECT_EQ(program.Init(nullptr, (char*)""), 1);
        _EngCreateWindowParms parms = WindowedParms(1280, 800);
        parms.windowed = (char)GetParam();
        EXPECT_EQ(program.CreateMainWindowAndDevice("Title", "Cribbage Class", &parms), 1);
        Game* game = program.GetGame();
        if (!game) return nullptr;
        RunFrames(program, 2);
        EXPECT_EQ(game->GetMWin()->GetCurrentScreen(), GAME_MAIN_SCREEN_ID) << EngLogErrorRecords();
        SkipPlayerTypeQuestion(game);
        game->GetScreens()->GetMainCC()->StartNewGame(1234);
        RunFrames(program, 60);
        EXPECT_EQ(game->GetScreenMode(), GAME_MODE_TABLE);
        return game;
    }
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
    Game* game = StartAtTheTable();
    ASSERT_NE(game, nullptr);
    _UserOptions* options = game->GetUserOptions();
    options->ShowTime = 1;
    options->ShowClock = 1;
    ASSERT_FALSE(game->GetMWin()->AreScreensOn());
    EXPECT_GT(CornerGlyphs(), 0) << "the bare table shows its time and clock";

    game->GetScreens()->GotoScreen(CRIB_SCREEN_OPTIONS, nullptr);
    RunFrames(program, 20);
    ASSERT_TRUE(game->GetMWin()->AreScreensOn());
    EXPECT_EQ(CornerGlyphs(), 0);
}

// The computer's win takes the longest of the game-over texts.
TEST_P(TableUnderScreensTest, TheGameOverBoxKeepsOffThePegboard)
{
    Game* game = StartAtTheTable();
    ASSERT_NE(game, nullptr);
    Cribbage* cribbage = game->GetCribbage();
    cribbage->GetGameVars()->Scores[1] = 121;
    ASSERT_TRUE(cribbage->CheckGameOver());
    RunFrames(program, 5);
    const float board = cribbage->BoardRightOnOverlay();
    ASSERT_GT(board, 0);
    ClearDrawnRecord();
    RunFrames(program, 1);
    // The letters in the box's band across the felt; the box reaches beyond
    // them on each side, by an eighth of their width at least.
    float left = 640, right = 0;
    int glyphs = 0;
    for (const DrawnQuad& q : DrawnLayoutQuads())
    {
        const float y = (q.top + q.bottom) / 2;
        if (y < 215 || y > 265 || q.cropped || q.right - q.left > 40) continue;
        glyphs++;
        left = std::min(left, q.left);
        right = std::max(right, q.right);
    }
    EXPECT_GE(glyphs, 20);
    const float centre = (left + right) / 2;
    EXPECT_GE(centre - 1.125f * (right - left) / 2, board) << "letters " << left << ".." << right;
}

INSTANTIATE_TEST_SUITE_P(FullScreenAndWindow, TableUnderScreensTest, ::testing::Values(0, 1));
