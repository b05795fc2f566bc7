// A game saved during a count comes back showing that count: left from the
// table in the "Call Muggins?" window after the computer's crib, and
// continued by a program started again later, the window is open again for
// its whole length with the crib's lines on screen, rather than closed at
// once while the table goes on to the next deal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "DrivenProgram.h"

TEST(SavedGameCountTest, AGameLeftInTheCribsMugginsWindowContinuesInIt)
{
    DrivenProgram anna("Anna");
    ASSERT_TRUE(anna.Launch()) << anna.Failure();
    ASSERT_TRUE(anna.Ok("start")) << anna.Failure();
    ASSERT_TRUE(anna.Ok("clock 3")) << anna.Failure();
    // The lower computer level forgets lines, so the player is offered
    // muggins after each of its counts; the window stays up 4 s.
    ASSERT_TRUE(anna.Ok("option CompLevel 0")) << anna.Failure();
    ASSERT_TRUE(anna.Ok("option MugginsTime 2")) << anna.Failure();
    ASSERT_TRUE(anna.Ok("press New Game")) << anna.Failure();
    ASSERT_TRUE(anna.Until("button Start", "shown active Start")) << anna.Failure();
    ASSERT_TRUE(anna.Ok("press Start")) << anna.Failure();
    ASSERT_TRUE(anna.Until("mode", "3")) << anna.Failure();
    ASSERT_TRUE(anna.Ok("autoplay on")) << anna.Failure();
    // The computer's crib counted, its lines shown, the window open: the
    // table's menu button leaves for the main menu, saving the game.
    ASSERT_TRUE(anna.Until("count", "CS_PLAYER_MUGGINS2 1 1 1", 900)) << anna.Failure();
    ASSERT_TRUE(anna.Ok("menu")) << anna.Failure();
    ASSERT_TRUE(anna.Until("mode", "2")) << anna.Failure();
    const std::string scores = anna.Get("scores");

    ASSERT_TRUE(anna.CrashAndRelaunch()) << anna.Failure();
    ASSERT_TRUE(anna.Ok("start")) << anna.Failure();
    // The new program's clock passes the window's length before the game
    // is taken up, as it does for a player.
    ASSERT_TRUE(anna.Ok("clock 10")) << anna.Failure();
    for (int i = 0; i < 6000 && atof(anna.Get("clock").c_str()) < 8.0; i++)
        ASSERT_TRUE(anna.Ok("frames 1")) << anna.Failure();
    ASSERT_GE(atof(anna.Get("clock").c_str()), 8.0);
    ASSERT_TRUE(anna.Ok("clock 1")) << anna.Failure();
    ASSERT_TRUE(anna.Until("button Continue Game", "shown active Continue Game")) << anna.Failure();
    // Frames only when asked: the table's first two ticks once the menu is
    // gone, far less than the window.
    ASSERT_TRUE(anna.Ok("run off")) << anna.Failure();
    ASSERT_TRUE(anna.Ok("press Continue Game")) << anna.Failure();
    ASSERT_TRUE(anna.Until("screen", "none")) << anna.Failure();
    ASSERT_TRUE(anna.Ok("frames 2")) << anna.Failure();
    EXPECT_EQ(anna.Get("count"), "CS_PLAYER_MUGGINS2 1 1 1") << anna.LogTail();
    EXPECT_EQ(anna.Get("scores"), scores);
    // A key in the window calls muggins on the crib, whose lines stay up.
    ASSERT_TRUE(anna.Ok("key 49")) << anna.Failure();
    ASSERT_TRUE(anna.Ok("run on")) << anna.Failure();
    EXPECT_TRUE(anna.Until("count", "CS_PLAYER_MUGGINS5 1 1 1")) << anna.LogTail();
    EXPECT_EQ(anna.Get("errors"), "0") << anna.Failure();
}
