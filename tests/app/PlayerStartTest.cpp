// The whole program's start with the login player's file, in a home of the
// test's own: the first run creates the player and writes its file, the next
// one loads it with its options and statistics, and a file that cannot be
// read leaves the start screen's choices and stays as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "EngMain.h"
#include "EngProgram.h"
#include "EngWindow.h"
#include "Game.h"
#include "MWin.h"
#include "PlatMessageBox.h"
#include "PrefFolder.h"
#include "Program.h"
#include "Stats.h"
#include "ProgramStart.h"
#include "UserScreens.h"
#include "ProgramWindow.h"
#include "UserClass.h"
#include "UserInfo.h"

namespace
{
typedef std::vector<char> Bytes;

// Each test gets its own temporary home, and Start and Stop can be called in turn on it, so a
// second run sees what the first one left on disk. The members game and program are only valid
// between the two calls. The folder and the modules' state go in TearDown, after the last run has
// ended.
class PlayerStartTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/playerstart_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        home_env = std::make_unique<ProgramHome>(home, "Anna");
        FreshPrefFolder();
        users = PrefFolderGetSubFolder("Users", 1);
        // The folder's path may hold backslashes, which the standard streams on this platform
        // would take as part of a name.
        for (char& c : users)
            if (c == '\\') c = '/';
    }
    void TearDown() override
    {
        EngMainResetForTests();
        DebugResetForTests();
        PrefFolderResetForTests();
        EXPECT_EQ(0, system(("rm -rf '" + home + "'").c_str()));
    }
    // One run of the program up to its first frames after the start.
    void Start()
    {
        // A test may start the program twice in one process, so what the run before left in the
        // modules is cleared first.
        ResetProgramModules();
        SetUpDisplaySettings();
        PlatResetMessageBoxRecord();
        program = std::make_unique<Program>();
        ASSERT_EQ(program->Init(nullptr, (char*)""), 1);
        _EngCreateWindowParms parms = WindowedParms(640, 480);
        ASSERT_EQ(program->CreateMainWindowAndDevice("Title", "Cribbage Class", &parms), 1);
        game = program->GetGame();
        // The last player is loaded during a tick and not while the window is made, so the checks
        // on the user and the screen need these frames.
        RunFrames(*program, 2);
    }
    void Stop()
    {
        // Shutdown also ends the game, so the pointer kept here must not be used after it.
        program->Shutdown();
        program.reset();
        game = nullptr;
    }
    Bytes Read(const std::string& file)
    {
        // A missing file gives an empty result, which then fails the caller's comparison of size
        // or content.
        std::ifstream in(users + "/" + file, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string home, users;
    std::unique_ptr<ProgramHome> home_env;
    std::unique_ptr<Program> program;
    Game* game = nullptr;
};

TEST_F(PlayerStartTest, TheFirstRunMakesThePlayerAndTheNextRunKeepsItsOptions)
{
    Start();
    ASSERT_TRUE(game->GetUser()->IsLoaded());
    EXPECT_STREQ(game->GetUser()->GetName(), "Anna");
    EXPECT_EQ(game->GetMWin()->GetCurrentScreen(), GAME_MAIN_SCREEN_ID);
    EXPECT_EQ(Read("Anna.usr").size(), 11244u);
    EXPECT_EQ(game->GetUserOptions()->GameLength, 0);
    // This changes the option in memory only. The second run can read 1 just because the player's
    // file is written again while the first run stops.
    game->GetUserOptions()->GameLength = 1;
    // A game the player finished in this run.
    Bytes stats(STATS_HEADER_SIZE + STATS_RECORD_SIZE);
    // The file is built as a header followed by one record, which is why the game goes in at
    // offset STATS_HEADER_SIZE below.
    StatsWriteHeader(STATS_VERSION, (EngUInt8*)stats.data());
    _StatsGame won;
    memset(&won, 0, sizeof(won));
    won.Year = 2026;
    won.Month = 12;
    won.Day = 14;
    won.LongGame = 1;
    won.PlayerScore = 121;
    won.OppScore = 98;
    StatsWriteGame(&won, (EngUInt8*)stats.data() + STATS_HEADER_SIZE);
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // program stops.
    std::ofstream(users + "/Anna.sta", std::ios::binary).write(stats.data(), (std::streamsize)stats.size());
    Stop();

    Start();
    ASSERT_TRUE(game->GetUser()->IsLoaded());
    EXPECT_STREQ(game->GetUser()->GetName(), "Anna");
    EXPECT_EQ(game->GetMWin()->GetCurrentScreen(), GAME_MAIN_SCREEN_ID);
    EXPECT_EQ(game->GetUserOptions()->GameLength, 1);
    EXPECT_EQ(game->GetUserOptions()->LoadCount, 2u);
    // Neither the end of the first run nor the second start may change the statistics file, so it
    // is compared byte for byte.
    EXPECT_EQ(Read("Anna.sta"), stats);
    ASSERT_TRUE(game->GetStats()->Load(0, nullptr));
    ASSERT_EQ(game->GetStats()->GetNumGames(), 1);
    EXPECT_EQ(game->GetStats()->GetStatsGame(0, 1)->PlayerScore, 121);
    Stop();
    EXPECT_EQ(Read("Anna.usr").size(), 11244u);
}

TEST_F(PlayerStartTest, AnUnreadableLastPlayerLeavesTheChoicesAndTheFileAsItIs)
{
    // The content is no valid player file, and at 11227 bytes it is also 17 short of the 11244
    // that a saved one has.
    const Bytes damaged(11227, 'x');
    std::ofstream(users + "/Anna.usr", std::ios::binary).write(damaged.data(), (std::streamsize)damaged.size());
    Start();
    EXPECT_FALSE(game->GetUser()->IsLoaded());
    ASSERT_NE(eng_main_program, nullptr);
    EXPECT_EQ(game->GetMWin()->GetCurrentScreen(), USER_SCREEN_USERS);
    UsersCC* start = UserScreensGetGroup()->GetUsersCC();
    // With no player loaded there is nobody to continue with, while the file's presence is enough
    // to keep the manage button active.
    EXPECT_FALSE(start->GetButton(USERS_CONTINUE)->IsShown());
    EXPECT_TRUE(start->GetButton(USERS_NEW)->IsShown());
    EXPECT_TRUE(start->GetButton(USERS_MANAGE)->IsActive()) << "the player is listed";
    EXPECT_EQ(PlatGetMessageBoxRecord()->count, 0);
    Stop();
    // Compared after Stop, because the end of a run is when a player's file would be written over.
    EXPECT_EQ(Read("Anna.usr"), damaged);
}
} // namespace
