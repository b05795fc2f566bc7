/*
 * Checks a freshly made Game object, the getters that treat a missing object as fatal, the order
 * in which its parts are made and deleted, and the conversion of design rectangles to table
 * places. The fixture swaps the fatal handler for a counter, so a fatal record shows as a number
 * and the test goes on. The death tests stay outside that fixture and expect the process itself to
 * end. Log and engine state is shared by the whole process, so the fixture resets it before and
 * after its tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Account.h"
#include "Cards.h"
#include "Cribbage.h"
#include "EngDebug.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "Game.h"
#include "Program.h"
#include "UserClass.h"
#include "UserInfo.h"

namespace
{
int g_fatal_calls = 0;
void RecordFatal(int)
{
    g_fatal_calls++;
}

class GameTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        EngMainResetForTests();
        DebugResetForTests();
        DebugSetFatalHandlerForTests(RecordFatal);
        g_fatal_calls = 0;
    }
    void TearDown() override
    {
        DebugSetFatalHandlerForTests(nullptr);
        EngMainResetForTests();
        DebugResetForTests();
    }
};

TEST_F(GameTest, ANewGameOwnsItsObjectsAndStartsInTheCreatedMode)
{
    Program program;
    Game game(&program, nullptr, -1);
    EXPECT_STREQ(game.GetName(), "Game");
    EXPECT_EQ(game.GetValue(), -1);
    // The cast turns 255 into -1, the value a signed byte holds; without it the comparison with
    // the getter's result would fail.
    EXPECT_EQ(game.GetScreenMode(), (EngInt8)255);
    EXPECT_EQ(game.GetMainScreenId(), ENG_FOURCC('M', 'A', 'I', 'N'));
    EXPECT_EQ(game.GetLoadedDeckInfo()->Deck, -1);
    EXPECT_EQ(game.GetLoadedDeckInfo()->Quality, 255);

    EXPECT_NE(game.GetMWin(), nullptr);
    EXPECT_NE(game.GetCameras(), nullptr);
    EXPECT_NE(game.GetCribbage(), nullptr);
    EXPECT_NE(game.GetChallenges(), nullptr);
    EXPECT_EQ(game.GetFont(), program.GetMainFont());
    EXPECT_FALSE(game.GetUser()->IsLoaded());
    EXPECT_EQ(game.GetUserOptions(), &game.GetUserInfo()->Options);
    EXPECT_EQ(g_fatal_calls, 0);

    ASSERT_TRUE(game.GetUser()->CreateNewUser("Anna", "GB", 0));
    // Once a player is loaded the loud GetAccount() finds an account, though one not set up yet;
    // the fatal count further down would show it if it did not.
    EXPECT_FALSE(game.GetAccount()->IsSetup());
    EXPECT_EQ(game.GetUserOptions()->GameSpeed, 30);

    game.SetGameType(GAME_TYPE_NETWORK);
    EXPECT_TRUE(game.IsNetworkGame());
    EXPECT_FALSE(game.IsGameOver());
    EXPECT_EQ(g_fatal_calls, 0);
}

TEST_F(GameTest, GettersOfMissingObjectsAreFatalUnlessAskedQuietly)
{
    Program program;
    Game game(&program, "A long name", 3);
    // Names are cut to seven characters: the eleven of "A long name" come back as "A long " with
    // its trailing space.
    EXPECT_STREQ(game.GetName(), "A long ");

    EXPECT_NE(game.GetScreens(1), nullptr);
    EXPECT_NE(game.GetNetworkGame(1), nullptr);
    EXPECT_EQ(game.GetMp(1), nullptr); // no session until a screen asks for one
    EXPECT_EQ(game.GetNetworkControl(1), nullptr);
    EXPECT_EQ(game.GetAccount(1), nullptr); // no player loaded
    ASSERT_NE(game.GetCards(1), nullptr);
    EXPECT_EQ(game.GetCards()->GetGame(), &game);
    EXPECT_EQ(g_fatal_calls, 0);

    EXPECT_EQ(game.GetTours(0), nullptr);
    EXPECT_TRUE(EngLogHasError("Not implemented."));
    EXPECT_EQ(g_fatal_calls, 0);

    // Each fatal check in a fresh log: the log stops at its first fatal record.
    for (auto getter : {+[](Game& g) { g.GetMp(); }, +[](Game& g) { g.GetAccount(); }})
    {
        // The unary plus on the lambdas above makes them plain function pointers, so the list has
        // one element type. The handler is installed again after the reset, in the same order as
        // in SetUp.
        DebugResetForTests();
        DebugSetFatalHandlerForTests(RecordFatal);
        g_fatal_calls = 0;
        getter(game);
        EXPECT_EQ(g_fatal_calls, 1);
    }
}

std::vector<std::string> g_order;
void RecordOrder(const char* step)
{
    g_order.push_back(step);
}

TEST_F(GameTest, ObjectsAreMadeInOrderAndDeletedInTheirOwnOrder)
{
    Program program;
    g_order.clear();
    GameSetOrderRecorderForTests(RecordOrder);
    // Making and deleting in one statement keeps both halves between setting and clearing the
    // recorder.
    delete new Game(&program, nullptr, -1);
    GameSetOrderRecorderForTests(nullptr);
    // The network game goes last: the others may still call it while they go.
    const std::vector<std::string> expected = {
        "+MWin",      "+Cameras",    "+Sets",       "+CribScreens", "+UserClass",   "+NetworkGame", "+Cards",
        "+LoadCards", "+Sounds",     "+Cribbage",   "+CribCards",   "+GameMenu",    "+GameMisc",    "+Stats",
        "+GameTime",  "+Challenges", "-Challenges", "-UserClass",   "-CribScreens", "-MWin",        "-Cards",
        "-LoadCards", "-Cribbage",   "-CribCards",  "-GameMisc",    "-GameMenu",    "-Stats",       "-Sounds",
        "-Cameras",   "-Sets",       "-GameTime",   "-NetworkGame", "-Textures"};
    EXPECT_EQ(g_order, expected);
}

TEST(GameDeathTest, AGameWithoutItsProgramEndsTheProgram)
{
    // The empty pattern accepts whatever the dying process prints; the test is about the ending
    // alone.
    EXPECT_DEATH(Game(nullptr, nullptr, -1), "");
}

TEST(GameDeathTest, AMissingObjectAskedForLoudlyEndsTheProgram)
{
    EXPECT_DEATH(
        {
            Program program;
            Game game(&program, nullptr, -1);
            game.GetMp();
        },
        "");
}

TEST(GameLayoutTest, DesignRectanglesBecomeTablePlaces)
{
    _GamePoint centre;
    // The expected numbers fit x = 0.0966 * px - 31 and y = 35.77 - 0.129 * py. The centre is at
    // px 290 + 30 = 320, which gives -0.088, and py 370 + 32.5 = 402.5, which gives -16.1525.
    GameLayoutCentreToTable(290, 370, 60, 65, &centre);
    EXPECT_NEAR(centre.x, -0.088f, 1e-4f);
    EXPECT_NEAR(centre.y, -16.1525f, 1e-4f);

    _GameRect rect;
    GameLayoutRectToTable(488, 222, 46, 41, &rect);
    // Table y grows upwards, so rect.y is the lower edge: 35.77 - 0.129 * (222 + 41) = 1.843. The
    // sizes are scaled without an offset: 46 * 0.0966 = 4.4436.
    EXPECT_NEAR(rect.x, 16.1408f, 1e-4f);
    EXPECT_NEAR(rect.y, 1.843f, 1e-4f);
    EXPECT_NEAR(rect.w, 4.4436f, 1e-4f);
    EXPECT_NEAR(rect.h, 5.289f, 1e-4f);

    GameLayoutCentreToTable(1, 2, 3, 4, nullptr);
    GameLayoutRectToTable(1, 2, 3, 4, nullptr);
}
} // namespace
