// The game's time goes with the saved game: a game left by Escape and a
// program killed afterwards, before any other save, comes back at the table
// with the time it was left at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "DrivenProgram.h"

TEST(SavedGameTimeTest, AGameLeftByEscapeResumesWithItsTimeAfterTheProgramIsKilled)
{
    DrivenProgram anna("Anna");
    ASSERT_TRUE(anna.Launch()) << anna.Failure();
    ASSERT_TRUE(anna.Ok("start")) << anna.Failure();
    // The game's clock runs ten times as fast: a minute at the table in six seconds.
    ASSERT_TRUE(anna.Ok("clock 10")) << anna.Failure();
    ASSERT_TRUE(anna.Ok("press New Game")) << anna.Failure();
    ASSERT_TRUE(anna.Until("button Start", "shown active Start")) << anna.Failure();
    ASSERT_TRUE(anna.Ok("press Start")) << anna.Failure();
    ASSERT_TRUE(anna.Until("mode", "3")) << anna.Failure();
    ASSERT_TRUE(anna.Until("gameseconds 100", "1", 120)) << anna.Failure();

    // Escape leaves the table for the menu, saving the game.
    ASSERT_TRUE(anna.Ok("keydown 27")) << anna.Failure();
    ASSERT_TRUE(anna.Until("mode", "2")) << anna.Failure();
    ASSERT_TRUE(anna.Ok("keyup 27")) << anna.Failure();
    const long saved = atol(anna.Get("gameseconds").c_str());
    ASSERT_GE(saved, 100);

    ASSERT_TRUE(anna.CrashAndRelaunch()) << anna.Failure();
    ASSERT_TRUE(anna.Ok("start")) << anna.Failure();
    ASSERT_TRUE(anna.Until("button Continue Game", "shown active Continue Game")) << anna.Failure();
    ASSERT_TRUE(anna.Ok("press Continue Game")) << anna.Failure();
    ASSERT_TRUE(anna.Until("mode", "3")) << anna.Failure();
    // The clock goes on from the saved time (on the real clock now; the
    // table's set-up may have counted a few seconds on a slow machine).
    const long resumed = atol(anna.Get("gameseconds").c_str());
    EXPECT_GE(resumed, saved) << anna.LogTail();
    EXPECT_LE(resumed, saved + 20) << anna.LogTail();
    EXPECT_EQ(anna.Get("errors"), "0") << anna.Failure();
}
