// The pre-game screen's saved match: its file per pair of players in the
// Users folder of a home of the test's own, with the screen's match session
// stood in by a session without peers.
#include <gtest/gtest.h>

#include <cstring>
#include <dirent.h>
#include <string>
#include <vector>

#include "CribMpSavedGame.h"
#include "CribScreens.h"
#include "Cribbage.h"
#include "EngBytes.h"
#include "EngDebug.h"
#include "EngFile.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "EngMemory.h"
#include "FileSizeLimit.h"
#include "Game.h"
#include "MWinScreens.h"
#include "MpPreGameControl.h"
#include "PrefFolder.h"
#include "PreMpGameScreen.h"
#include "Program.h"
#include "ProgramStart.h"
#include "UserInfo.h"

namespace
{
// Compares whole records by value; an empty one stands for "nothing was loaded".
typedef std::vector<EngUInt8> Bytes;

// The least record that passes every check: versions set, no card group in use.
Bytes ARecord(EngUInt8 mark)
{
    // The record starts all zero, so every field not set below reads as zero.
    Bytes record(CRIB_MP_SAVED_GAME_SIZE, 0);
    EngBytesPutUInt32(record.data(), 0, CRIB_MP_SAVED_GAME_VERSION);
    EngBytesPutFloat(record.data(), CRIB_MP_SAVED_GAME_GEN, CRIB_MP_SAVED_GEN_VERSION);
    // The mark is the one byte in which two of these records differ, so a comparison tells which
    // save came back.
    record[CRIB_MP_SAVED_GAME_MATCH + 1] = mark;
    return record;
}

// Lists a folder in the order readdir gives, unsorted. A folder that can't be opened gives an
// empty list, the same as an empty folder.
std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str()))
    {
        // The test drops "." and "..", and with them any name that begins with two dots. A hidden
        // name such as ".x" is still listed, so a stray one would show up.
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.' || (entry->d_name[1] && entry->d_name[1] != '.'))
                names.push_back(entry->d_name);
        closedir(dir);
    }
    return names;
}

// Members are built in the order declared: the home comes before the program, and the game before
// the session that takes its address. They are destroyed in reverse.
class PreMpGameRecordsTest : public ::testing::Test
{
  protected:
    // This body runs once all members exist, so the preference folder is made with the test's home
    // already in place.
    PreMpGameRecordsTest()
    {
        ResetProgramModules();
        FreshPrefFolder();
    }
    ~PreMpGameRecordsTest() override
    {
        // The session is a member and dies after this body, so the screen must let go of its
        // pointer first.
        PreMpGameSetSessionForTests(nullptr);
        PrefFolderResetForTests();
        EngMainResetForTests();
    }
    void SetUp() override
    {
        CribScreens* screens = game.GetScreens();
        ASSERT_TRUE(screens && screens->SetupAllScreens());
        cc = screens->GetPreMpGameCC();
        ASSERT_NE(cc, nullptr);
        // From here the screen's code takes the opponent from this session, which is why it is
        // installed before any file name is asked for.
        PreMpGameSetSessionForTests(&session);
        // Player "P" and opponent "O" from "US" on 'W' give the file name P_O_US_W.cmp that the
        // tests expect.
        strcpy(game.GetUserInfo()->Name, "P");
        Opponent("O", "US", 'W');
        char folder[1100];
        // The program's own path form uses backslashes. The converted one can be handed to opendir
        // and fopen, and has no slash at its end.
        ASSERT_TRUE(EngFileMakeSystemPath(PrefFolderGetSubFolder("Users", 1), folder, sizeof(folder)));
        users = folder;
    }
    // Makes player 1 of the session the opponent. It can be called again within a test, and the
    // next file name then follows the new details.
    void Opponent(const char* name, const char* country, char platform)
    {
        session.SetMatchForTests(2, 2, 0, 0, true);
        _MpPgPlayerDetails* d = session.GetPlayerDetails(1);
        // A file name is only given once the details have reached this state.
        d->state = MPPG_DETAILS_COMPLETE;
        snprintf(d->name, sizeof(d->name), "%s", name);
        snprintf(d->country, sizeof(d->country), "%s", country);
        d->platform = platform;
    }
    std::string FileName()
    {
        // The path is handed over to the caller, who frees it. A null path becomes the empty
        // string.
        char* path = cc->GetSaveGameFilename();
        std::string name = path ? path : "";
        EngFree(path, 0, "test");
        return name;
    }
    // Returns a copy of the last save, or no bytes when the load is refused. The size is what the
    // caller expects the file to hold, and the loaded block is freed here.
    Bytes Loaded(EngUInt32 size = CRIB_MP_SAVED_GAME_SIZE)
    {
        void* data = cc->LoadLastSavedGame(size);
        Bytes bytes;
        if (data) bytes.assign((EngUInt8*)data, (EngUInt8*)data + size);
        EngFree(data, 0, "test");
        return bytes;
    }

    TempProgramHome home;
    Program program;
    Game game{&program, nullptr, -1};
    MpPreGameControl session{&game};
    PreMpGameCC* cc = nullptr;
    std::string users;
};
} // namespace

TEST_F(PreMpGameRecordsTest, TheFileIsNamedAfterThePlayerAndTheOpponentAndStaysInTheUsersFolder)
{
    const std::string path = FileName();
    // The last 13 characters are the backslash and the file name.
    EXPECT_EQ(path.substr(path.size() - 13), "\\P_O_US_W.cmp");
    char system_path[1100];
    ASSERT_TRUE(EngFileMakeSystemPath(path.c_str(), system_path, sizeof(system_path)));
    EXPECT_EQ(std::string(system_path), users + "/P_O_US_W.cmp");

    // Whatever the other program calls its player, the save lands beside the
    // player's own files and replaces nothing else.
    struct
    {
        const char* name;
        const char* country;
        char platform;
        // Slashes and backslashes turn into underscores while dots stay. In the third row "U/"
        // becomes "U_", then come the separator and the replaced platform, hence three underscores
        // after the U.
        const char* file;
    } cases[] = {
        {"../x", "US", 'W', "P_.._x_US_W.cmp"},
        {"a/b", "US", 'W', "P_a_b_US_W.cmp"},
        {"a\\b", "U/", '\\', "P_a_b_U___.cmp"},
    };
    for (const auto& c : cases)
    {
        Opponent(c.name, c.country, c.platform);
        ASSERT_TRUE(cc->SaveCurrentGame(ARecord(1).data(), CRIB_MP_SAVED_GAME_SIZE)) << c.name;
        EXPECT_TRUE(EngFileExists((users + "/" + c.file).c_str(), 0)) << c.name;
        // Deleting works on the current opponent's file, so it must come before the next change of
        // opponent. The empty folder then shows that the save left nothing else there.
        cc->DeleteSavedGame();
        EXPECT_TRUE(FilesIn(users).empty()) << c.name;
    }

    // Without the opponent's details there is no name.
    session.GetPlayerDetails(1)->state = MPPG_DETAILS_COMPLETE - 1;
    // One step short of complete is enough to be refused: the path is null and the error is
    // logged.
    EXPECT_EQ(FileName(), "");
    EXPECT_TRUE(EngLogHasError("No player details."));
}

TEST_F(PreMpGameRecordsTest, TheLastSaveIsReadBackCheckedAndTurnedToNetworkOrderOnRequest)
{
    // Nothing has been saved yet, so the load finds no file.
    EXPECT_EQ(Loaded(), Bytes());
    const Bytes first = ARecord(1), second = ARecord(2);
    ASSERT_TRUE(cc->SaveCurrentGame(first.data(), (EngUInt32)first.size()));
    // Same pair of players, same file name: the second save replaces the first.
    ASSERT_TRUE(cc->SaveCurrentGame(second.data(), (EngUInt32)second.size()));
    EXPECT_EQ(Loaded(), second);

    EngUInt32 size = 0;
    // The last argument 1 asks for network order, so the version is read back with the big-endian
    // reader. The block belongs to the caller.
    void* wire = cc->GetSavedGame(&session, &size, 1);
    ASSERT_NE(wire, nullptr);
    EXPECT_EQ(size, (EngUInt32)CRIB_MP_SAVED_GAME_SIZE);
    EXPECT_EQ(EngBytesGetUInt32BE((const EngUInt8*)wire, 0), CRIB_MP_SAVED_GAME_VERSION);
    EngFree(wire, 0, "test");

    // Clears the log so that the errors looked for below come from the calls below.
    DebugResetForTests();
    // The file holds 264144 bytes and one fewer is asked for; the load wants an exact match.
    EXPECT_EQ(Loaded(CRIB_MP_SAVED_GAME_SIZE - 1), Bytes());
    EXPECT_TRUE(EngLogHasError("Data size problem 264144 != 264143."));
    EXPECT_EQ(cc->GetSavedGame(&session, nullptr, 0), nullptr);
    EXPECT_EQ(cc->GetSavedGame(&session, &size, 2), nullptr);
    EXPECT_TRUE(EngLogHasError("Bad parameters."));
    EXPECT_FALSE(cc->SaveCurrentGame(nullptr, 0));
    EXPECT_TRUE(EngLogHasError("No data."));

    // A file that fails its checks counts as none.
    const std::string file = users + "/P_O_US_W.cmp";
    struct
    {
        Bytes bytes;
        const char* error;
    } bad[] = {
        {Bytes(), "Empty file."},
        {Bytes(second.begin(), second.end() - 1), "Saved game is not ok."},
        {ARecord(3), "Invalid version 42099"},
    };
    // Only the version is changed, so this record has the full size and fails on that check alone.
    EngBytesPutUInt32(bad[2].bytes.data(), 0, 42099);
    for (const auto& c : bad)
    {
        // Without this, a message left by an earlier row could satisfy the check.
        DebugResetForTests();
        FILE* out = fopen(file.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        // With no bytes to write, the fopen above has already left a file of length zero.
        if (!c.bytes.empty()) fwrite(c.bytes.data(), 1, c.bytes.size(), out);
        fclose(out);
        EXPECT_EQ(Loaded(), Bytes()) << c.error;
        EXPECT_TRUE(EngLogHasError(c.error)) << c.error;
    }
}

TEST_F(PreMpGameRecordsTest, AFailedWriteLeavesTheOldFileWhole)
{
    const Bytes first = ARecord(1);
    ASSERT_TRUE(cc->SaveCurrentGame(first.data(), (EngUInt32)first.size()));
    // The disk fills up part way through the next record.
    const int result =
        RunWithFileSizeLimit(100000,
                             [this]()
                             {
                                 // The limit of 100000 bytes is less than half of the 264144 in a
                                 // record, so the write breaks off in the middle.
                                 const Bytes second = ARecord(2);
                                 return cc->SaveCurrentGame(second.data(), (EngUInt32)second.size()) ? 1 : 0;
                             });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Loaded(), first);
    // One name in the folder means that the failed save left no partial file beside the old one.
    EXPECT_EQ(FilesIn(users), (std::vector<std::string>{"P_O_US_W.cmp"}));
}

TEST_F(PreMpGameRecordsTest, TheMatchRecordTurnsToTheOtherSideAndTheTableComesUp)
{
    struct
    {
        // Players 0 and 1 trade places, while 254 and 255 name neither player and must come
        // through unchanged.
        EngUInt8 cutter, loser, cutter_after, loser_after;
    } cases[] = {{0, 1, 1, 0}, {254, 255, 254, 255}};
    for (const auto& c : cases)
    {
        _MpGameVars vars{};
        // Marks the record as filled in; the swap complains about one where this is zero.
        vars.Set = 1;
        strcpy(vars.ServerName, "Anna");
        strcpy(vars.ClientName, "Benedict");
        vars.FirstCutter = c.cutter;
        vars.LastLoser = c.loser;
        vars.GamesWon[0] = 4;
        vars.GamesWon[1] = 2;
        // Only the first two counts belong to the players and trade places, 4 and 2 becoming 2 and
        // 4. The third stays at 9.
        vars.GamesWon[2] = 9;
        vars.Skunks[0] = 1;
        cc->SetMatchRecord(&vars);
        cc->SwapPlayersAroundInGameVars();
        const _MpGameVars& swapped = cc->GetGameVars();
        EXPECT_STREQ(swapped.ServerName, "Benedict");
        EXPECT_STREQ(swapped.ClientName, "Anna");
        EXPECT_EQ(swapped.FirstCutter, c.cutter_after);
        EXPECT_EQ(swapped.LastLoser, c.loser_after);
        EXPECT_EQ(swapped.GamesWon[0], 2);
        EXPECT_EQ(swapped.GamesWon[1], 4);
        EXPECT_EQ(swapped.GamesWon[2], 9);
        EXPECT_EQ(swapped.Skunks[1], 1);
    }
    // All zero, so Set is 0 and the swap logs its warning.
    _MpGameVars unset{};
    cc->SetMatchRecord(&unset);
    cc->SwapPlayersAroundInGameVars();
    EXPECT_TRUE(EngLogHasError("Warning: Game vars not setup."));

    MWinScreens* screens = game.GetScreens();
    // A screen has to be up first, or the check that ShowTable takes it down would prove nothing.
    screens->StartScreen(PRE_MP_GAME_SCREEN_ID, -1);
    ASSERT_TRUE(screens->IsOn());
    cc->ShowTable();
    EXPECT_FALSE(screens->IsOn());
    EXPECT_EQ(game.GetScreenMode(), GAME_MODE_TABLE);
}
