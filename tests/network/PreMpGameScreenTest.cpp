// The match's two screens driven as the peer session drives them: a session
// without peers stands for the match (its players, host and local player set
// by the test), the program's own controllers answer, and a clock that moves
// when slept shows the timed popups without waiting for them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CribMpMessages.h"
#include "CribMpTestTransport.h"
#include "CribScreens.h"
#include "Cribbage.h"
#include "EngBytes.h"
#include "EngDebug.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "EngMemory.h"
#include "Game.h"
#include "GameMenu.h"
#include "GenClass.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinScreens.h"
#include "MWinScrollbar.h"
#include "MWinWindow.h"
#include "MpPreGameControl.h"
#include "MpSystem.h"
#include "EngZlib.h"
#include "PausedMpGameScreen.h"
#include "PlatClock.h"
#include "PreMpGameScreen.h"
#include "Program.h"
#include "ProgramStart.h"
#include "UserClass.h"
#include "UserInfoRecords.h"

namespace
{
// Searches the whole debug log for a piece of text. The log keeps what earlier steps wrote, so a
// test that looks for the same text in several cases has to clear it between them.
bool Logged(const std::string& text)
{
    for (int i = 0; i < DebugGetNumMessages(); i++)
        if (std::string(DebugGetMessage(i)).find(text) != std::string::npos) return true;
    return false;
}

// Each timed popup as it was shown: title, text and how long it stayed.
struct Shown
{
    std::string title, text;
    double seconds;
};

// A clock source that also watches the popup. The program's own time readings drive it: each call
// of Now moves the time on and compares the popup's state with that of the reading before, so a
// popup is recorded without a hook in the window code.
struct PopupClock
{
    MWin* mwin = nullptr;
    double now = 100.0;
    std::vector<Shown> shown;
    // The popup's state at the last reading. While it is true, shown must have an entry, because
    // Now writes to shown.back().
    bool on = false;
    double since = 0;
    static double Now(void* context)
    {
        PopupClock* c = (PopupClock*)context;
        // Each reading costs a millisecond, so a loop that polls the clock without sleeping still
        // reaches its end.
        c->now += 0.001;
        bool on = c->mwin->IsPopupOn();
        // A new entry is made just on the change from off to on. A popup that replaces another
        // between two readings would count as the same one.
        if (on && !c->on)
        {
            MWinButton* message = c->mwin->PopupGetButton(0);
            const char* title = c->mwin->PopupGetWindow() ? c->mwin->PopupGetWindow()->GetTitleText() : "";
            c->shown.push_back({title ? title : "", message ? message->GetCaption() : "", 0});
            c->since = c->now;
        }
        // Written again at each reading while the popup is up, so the last reading that still sees
        // it gives the duration. First seen at 100.5 and last at 103.5, it stayed 3 seconds. The
        // error is at most the step between two readings.
        if (on) c->shown.back().seconds = c->now - c->since;
        c->on = on;
        return c->now;
    }
    // Moves the time and returns at once; dividing by 1000.0 keeps the fraction, so 1500 ms adds
    // 1.5 seconds.
    static void Sleep(void* context, int ms) { ((PopupClock*)context)->now += ms / 1000.0; }
};

// Builds a whole program around a session that has no peers. The tests call the controllers'
// callbacks directly, with the session and the controller as arguments, as the session would.
class PreMpGameScreenTest : public ::testing::Test
{
  protected:
    // The members are already built when this body runs, so the resets come after the program,
    // game and session have been constructed.
    PreMpGameScreenTest()
    {
        EngMainResetForTests();
        DebugResetForTests();
    }
    // The body runs before the members are destroyed, so the session and clock source are taken
    // out of global use while both still exist.
    ~PreMpGameScreenTest() override
    {
        PreMpGameSetSessionForTests(nullptr);
        PlatClockSetSource(nullptr);
        EngMainResetForTests();
    }
    // The ASSERT checks stand here and not in the constructor, because they return from the
    // function on failure and a constructor cannot use them. A failure here also keeps the test
    // body from running.
    void SetUp() override
    {
        screens = game.GetScreens();
        ASSERT_NE(screens, nullptr);
        ASSERT_TRUE(screens->SetupAllScreens());
        cc = screens->GetPreMpGameCC();
        ASSERT_NE(cc, nullptr);
        PreMpGameSetSessionForTests(&session);
        Match(MPS_GAME_TYPE_COMPETITIVE, 2, 0, true);
        source = {PopupClock::Now, PopupClock::Sleep, &clock};
        // Set before the clock source is installed, since Now follows this pointer at its first
        // reading.
        clock.mwin = game.GetMWin();
        PlatClockSetSource(&source);
    }

    // Sets up a match and marks each player's details as complete, which the host's record
    // requires. It can be called again within a test to change sides or the number of players.
    void Match(EngUInt8 type, int players, int local, bool host)
    {
        session.SetMatchForTests(type, players, local, 0, host);
        // Three names, so players may be at most 3.
        const char* names[3] = {"Anna", "Benedict", "Chloe"};
        for (int p = 0; p < players; p++)
        {
            _MpPgPlayerDetails* d = session.GetPlayerDetails(p);
            d->state = MPPG_DETAILS_COMPLETE;
            strcpy(d->name, names[p]);
        }
    }

    // Mode 1: a new block from the screen, freed here.
    std::vector<EngUInt8> HostVars()
    {
        void* block = nullptr;
        EngUInt32 size = 0;
        // An EXPECT, because an ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(PreMpGameCC::GetOrFillServerVarsInNetworkFormat(&session, 1, &block, &size, cc));
        // The bytes are copied out before the block is freed, so the caller keeps a vector of its
        // own and has nothing to release.
        std::vector<EngUInt8> bytes((EngUInt8*)block, (EngUInt8*)block + size);
        EngFree(block, 0, "test");
        return bytes;
    }

    // Mode 0 reads a record in. The bytes come by value, so a test can change its own copy
    // afterwards and send it again.
    bool Receive(std::vector<EngUInt8> bytes)
    {
        void* data = bytes.data();
        EngUInt32 size = (EngUInt32)bytes.size();
        return PreMpGameCC::GetOrFillServerVarsInNetworkFormat(&session, 0, &data, &size, cc);
    }

    // The network game at the table, on a transport without a network.
    void PlayAtTable(int local_score, int opp_score)
    {
        // The transport takes its player number from the session before the game starts on it.
        transport.local = session.GetLocalPlayerNum();
        ASSERT_TRUE(game.GetCribbage()->MpSetupAndStartGame(&transport));
        game.SetGameType(GAME_TYPE_NETWORK);
        game.SetScreenMode(GAME_MODE_TABLE);
        game.GetGen()->LongGame = 1;
        // Index 0 is this program's side of the table, whatever its player number in the match.
        game.GetGameVars()->Scores[0] = (EngInt16)local_score;
        game.GetGameVars()->Scores[1] = (EngInt16)opp_score;
        // Closes a screen left open by an earlier step or case, so that the table is what the
        // player is at.
        if (screens->IsOn()) screens->End(0);
    }

    // The player made by a test lives in a home of the test's own.
    TempProgramHome home;
    // Members are built in the order they are declared: first the home, then this fresh folder,
    // then the program and game that use them. Wrapping the call in a member's constructor gives
    // it that place; in the fixture's constructor body it would come too late.
    struct Folder
    {
        Folder() { FreshPrefFolder(); }
    } folder;
    Program program;
    Game game{&program, nullptr, -1};
    MpPreGameControl session{&game};
    CribScreens* screens = nullptr;
    PreMpGameCC* cc = nullptr;
    CribMpTestTransport transport;
    PopupClock clock;
    PlatClockSource source{};
};
} // namespace

TEST_F(PreMpGameScreenTest, TheHostsRecordTravelsWholeAndABadOneChangesNothing)
{
    std::vector<EngUInt8> bytes = HostVars();
    // The full size is 88 bytes, which is why the record shortened by one byte further down is
    // refused as 87.
    ASSERT_EQ(bytes.size(), (size_t)MP_GAME_VARS_SIZE);
    // The record starts with the flag Set, then two name fields of 20 bytes at 1 and 21, the first
    // cutter at 41 and the last loser at 42.
    EXPECT_EQ(bytes[0], 1);
    EXPECT_STREQ((const char*)&bytes[1], "Anna");
    EXPECT_STREQ((const char*)&bytes[21], "Benedict");
    EXPECT_LE(bytes[41], 1) << "the host draws the first cutter";
    EXPECT_EQ(bytes[42], 255) << "no last loser yet";
    // Asking again must give the same first cutter, or the host could play by another draw than
    // the one it already sent.
    EXPECT_EQ(HostVars(), bytes) << "set once for the match";
    // A copy and not a reference, since the controller's own record is reset before the
    // comparison.
    const _MpGameVars sent = cc->GetGameVars();

    // The client takes it whole; a block of 87 bytes is refused and changes nothing.
    cc->ResetVars();
    // The same controller now takes the client's part, as player 1 and not hosting.
    Match(MPS_GAME_TYPE_COMPETITIVE, 2, 1, false);
    ASSERT_TRUE(Receive(bytes));
    EXPECT_EQ(memcmp(&cc->GetGameVars(), &sent, sizeof(sent)), 0);
    // One byte short, with the rest still valid, so the size alone is the reason for the refusal.
    bytes.pop_back();
    EXPECT_FALSE(Receive(bytes));
    EXPECT_TRUE(EngLogHasError("Bad size 87."));
    EXPECT_EQ(memcmp(&cc->GetGameVars(), &sent, sizeof(sent)), 0);

    // A program that does not host never draws the first cutter.
    cc->ResetVars();
    // 255 stands for a cutter not yet decided; the record can still be filled, but the draw is
    // left to the host.
    EXPECT_EQ(HostVars()[41], 255);
    // A host waits for both players' details.
    cc->ResetVars();
    Match(MPS_GAME_TYPE_COMPETITIVE, 2, 0, true);
    // One step short of complete for one player is enough to refuse. The call is made directly
    // because HostVars expects success.
    session.GetPlayerDetails(1)->state = MPPG_DETAILS_RECEIVED;
    void* block = nullptr;
    EngUInt32 size = 0;
    EXPECT_FALSE(PreMpGameCC::GetOrFillServerVarsInNetworkFormat(&session, 1, &block, &size, cc));
    EXPECT_TRUE(EngLogHasError("Player 1 [2 Benedict] not ready."));
}

TEST_F(PreMpGameScreenTest, NamesFromThePeerWithoutTheirEndAreReadInsideTheRecord)
{
    std::vector<EngUInt8> bytes(MP_GAME_VARS_SIZE, 'x');
    bytes[0] = 1;
    // Bytes 1 to 40 stay 'x' and zeros begin at 41. A reader that looked for the end of the first
    // name would run through the second and return 40 characters; each 20-byte field must instead
    // give 19 and an end.
    memset(&bytes[41], 0, MP_GAME_VARS_SIZE - 41);
    Match(MPS_GAME_TYPE_COMPETITIVE, 2, 1, false);
    ASSERT_TRUE(Receive(bytes));
    EXPECT_EQ(std::string(cc->GetGameVars().ServerName), std::string(19, 'x'));
    EXPECT_EQ(std::string(cc->GetGameVars().ClientName), std::string(19, 'x'));
    EXPECT_TRUE(Logged("Fill SV: [1,xxxxxxxxxxxxxxxxxxx,xxxxxxxxxxxxxxxxxxx] [0 0 vs 0 0]"));
}

// The cases sit on the edge of the skunk rule: 121 to 91 is a margin of 30 and counts as one game,
// 121 to 90 is 31 and counts as two games and one skunk. On the client the tallies stay at zero,
// because they come from the host.
TEST_F(PreMpGameScreenTest, AFinishedGameIsTalliedByTheHostOnly)
{
    struct
    {
        bool host;
        char winner;
        EngInt16 scores[2];
        int games[2], skunks[2];
        EngUInt8 set, first_cutter, last_loser;
    } cases[] = {
        {true, 0, {121, 91}, {1, 0}, {0, 0}, 1, 254, 1},
        {true, 0, {121, 90}, {2, 0}, {1, 0}, 1, 254, 1},
        {true, 1, {70, 121}, {0, 2}, {0, 1}, 1, 254, 0},
        {false, 0, {121, 60}, {0, 0}, {0, 0}, 0, 1, 255},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.scores[0]) + "-" + std::to_string(c.scores[1]) + (c.host ? " host" : " client"));
        // Without this the tallies of one case would be added to the next.
        cc->ResetVars();
        // A private match is not reported, so the tally can be looked at apart from the report.
        Match(MPS_GAME_TYPE_PRIVATE, 2, c.host ? 0 : 1, c.host);
        std::vector<EngUInt8> bytes = HostVars();
        // Matters to the client alone, which receives these bytes: its own record has 255 here.
        // The host keeps the cutter it drew, and after the game that becomes 254 in each host
        // case.
        bytes[41] = 1;
        if (!c.host)
        {
            ASSERT_TRUE(Receive(bytes));
        }
        cc->GameFinished(c.winner, c.scores);
        const _MpGameVars& v = cc->GetGameVars();
        EXPECT_EQ(v.GamesWon[0], c.games[0]);
        EXPECT_EQ(v.GamesWon[1], c.games[1]);
        EXPECT_EQ(v.Skunks[0], c.skunks[0]);
        EXPECT_EQ(v.Skunks[1], c.skunks[1]);
        EXPECT_EQ(v.Set, c.set);
        EXPECT_EQ(v.FirstCutter, c.host ? c.first_cutter : 1);
        EXPECT_EQ(v.LastLoser, c.last_loser);
    }
}

TEST_F(PreMpGameScreenTest, OnlyTwoPlayerCompetitiveAndCasualMatchesAreReportedByBothSides)
{
    // Without the game's network session the report stops at the first look
    // for it. The guest reports too: a rating moves only on both reports.
    struct
    {
        EngUInt8 type;
        int players;
        bool host;
        bool reported;
    } cases[] = {{MPS_GAME_TYPE_COMPETITIVE, 2, true, true},  {MPS_GAME_TYPE_COMPETITIVE, 2, false, true},
                 {MPS_GAME_TYPE_CASUAL, 2, true, true},       {MPS_GAME_TYPE_CASUAL, 2, false, true},
                 {MPS_GAME_TYPE_COMPETITIVE, 3, true, false}, {MPS_GAME_TYPE_COMPETITIVE, 3, false, false},
                 {MPS_GAME_TYPE_PRIVATE, 2, true, false},     {MPS_GAME_TYPE_PRIVATE, 2, false, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.type) + " with " + std::to_string(c.players) + (c.host ? " host" : " guest"));
        // An error left from an earlier case would make a match that is not reported look
        // reported.
        DebugResetForTests();
        Match(c.type, c.players, c.host ? 0 : 1, c.host);
        const EngInt16 scores[2] = {121, 100};
        cc->GameFinished(0, scores);
        EXPECT_EQ(EngLogHasError("No mp"), c.reported);
        // Logged in each case, so a missing "No mp" means the report was left out and not that the
        // call did nothing.
        EXPECT_TRUE(Logged("Game finished [winner: 0]"));
    }
}

TEST_F(PreMpGameScreenTest, WhenTheOpponentLeavesTheMatchGoesBackToThePreGameScreen)
{
    // "leading" and "trailing" have the same two scores swapped, so being ahead is all that
    // differs between an award and none. The agreed case repeats the leading scores to show that
    // the reason alone suppresses the popup and the report.
    struct
    {
        const char* name;
        bool on_pre_game_screen;
        int reason;
        int scores[2];
        const char* text; // null: no popup
        double seconds;
        bool reported;
    } cases[] = {
        {"on the pre-game screen", true, MPPG_LEFT_QUIT, {50, 10}, nullptr, 0, false},
        {"early",
         false,
         MPPG_LEFT_QUIT,
         {30, 20},
         "Since the game is still in its initial stages,\nrankings are not affected.",
         4,
         false},
        {"leading", false, MPPG_LEFT_QUIT, {45, 20}, "You have been awarded the game!", 3, true},
        {"trailing",
         false,
         MPPG_LEFT_QUIT,
         {20, 45},
         "Since you were not winning, rankings are not affected.",
         4,
         false},
        {"by agreement", false, MPPG_LEFT_AGREED, {45, 20}, nullptr, 0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        DebugResetForTests();
        clock.shown.clear();
        // Reset together with the list: if on stayed true while the list was empty, the next
        // reading with a popup up would write to an entry that does not exist.
        clock.on = false;
        PlayAtTable(c.scores[0], c.scores[1]);
        // Has to follow PlayAtTable, which closes any open screen.
        if (c.on_pre_game_screen) screens->StartScreen(CRIB_SCREEN_PRE_MP, -1);
        // Player 1 leaves and the local player is 0. The popup's whole time passes inside this
        // call on the test clock, so its duration can be checked right after.
        PreMpGameCC::GameEndedFromPlayerLeavingCB(&session, 1, c.reason, cc);
        if (c.on_pre_game_screen)
        {
            EXPECT_TRUE(Logged("Left in pre game screen."));
            EXPECT_TRUE(game.GetCribbage()->MpIsNetworkGame()) << "nothing else happens";
            continue;
        }
        // An ASSERT, because the first entry is read next.
        ASSERT_EQ(clock.shown.size(), c.text ? 1u : 0u);
        if (c.text)
        {
            EXPECT_EQ(clock.shown[0].title, "Your opponent has gone.");
            EXPECT_EQ(clock.shown[0].text, c.text);
            EXPECT_NEAR(clock.shown[0].seconds, c.seconds, 0.1);
        }
        EXPECT_EQ(EngLogHasError("No mp"), c.reported) << "the game is reported once, when awarded";
        EXPECT_FALSE(game.GetCribbage()->MpIsNetworkGame());
        EXPECT_EQ(screens->GetCurrentScreen(), CRIB_SCREEN_PRE_MP);
        EXPECT_EQ(game.GetScreenMode(), GAME_MODE_MENUS);
    }
}

TEST_F(PreMpGameScreenTest, QuittingAsksOnlyWhileAnotherPlayerIsIn)
{
    screens->StartScreen(CRIB_SCREEN_PRE_MP, -1);
    cc->QuitCB();
    ASSERT_TRUE(game.GetMWin()->IsPopupOn());
    EXPECT_STREQ(game.GetMWin()->PopupGetButton(0)->GetCaption(),
                 "Are you sure you want to quit the game?\n\nThe network connection will be terminated if you "
                 "continue.");
    // Finishing with 0 is the Cancel answer.
    game.GetMWin()->PopupFinish(0);
    EXPECT_EQ(session.GetSessionVars().localLeftState, 0) << "Cancel keeps the player in";

    // With one player left there is nobody to disconnect from, so the same button leaves at once.
    Match(MPS_GAME_TYPE_COMPETITIVE, 1, 0, true);
    cc->QuitCB();
    EXPECT_FALSE(game.GetMWin()->IsPopupOn());
    EXPECT_NE(session.GetSessionVars().localLeftState, 0);
    EXPECT_EQ(session.GetSessionVars().localLeftReason, MPPG_LEFT_QUIT_BEFORE_GAME);
}

TEST_F(PreMpGameScreenTest, ThePanelsShowTheLocalChoicesAndTheOpponentsSettings)
{
    screens->StartScreen(CRIB_SCREEN_PRE_MP, -1);
    // Length first, then muggins. Player 0 has 61 points without muggins. Player 1's length is
    // valid but 7 is no muggins value, and that one byte makes the whole pair count as bad.
    const EngUInt8 settings[2][2] = {{1, 0}, {0, 7}};
    for (int p = 0; p < 2; p++)
    {
        _MpPgPlayerSettings* s = session.GetPlayerSettings(p);
        s->state = MPPG_DETAILS_COMPLETE;
        s->size = 2;
        s->data = (EngUInt8*)EngMalloc(2, "test", 0);
        memcpy(s->data, settings[p], 2);
    }
    std::vector<EngUInt8> bytes = HostVars();
    // The games won are 16-bit numbers with the high byte first, from byte 44: player 0 has 44 and
    // 45, player 1 has 46 and 47. The 4 goes in the low byte.
    bytes[44 + 3] = 4; // player 1 has won four games
    // The changed record goes back in through the receiving path, which puts a tally in place
    // without playing games.
    cc->ResetVars();
    ASSERT_TRUE(Receive(bytes));
    PreMpGameCC::SetPlayerButtons(&session, cc);
    PreMpGameCC::UpdateButtons(&session, cc);

    MWinButton* own_length = cc->GetButton(PREMP_P1_GAME_LENGTH);
    EXPECT_EQ(own_length->GetType(), MWIN_BUTTON_CHOICE);
    EXPECT_EQ(own_length->ChoiceGetSel(), 1) << "61 points";
    EXPECT_EQ(cc->GetButton(PREMP_P1_MUGGINS)->GetType(), MWIN_BUTTON_CHOICE);
    MWinButton* opp_length = cc->GetButton(PREMP_P2_GAME_LENGTH);
    EXPECT_EQ(opp_length->GetType(), MWIN_BUTTON_STATIC);
    EXPECT_STREQ(opp_length->GetCaption(), "121") << "bad settings fall back to 121 points and muggins off";
    EXPECT_STREQ(cc->GetButton(PREMP_P2_MUGGINS)->GetCaption(), "Off");
    EXPECT_TRUE(EngLogHasError("Bad settings for player 1."));
    EXPECT_EQ(session.GetPlayerSettings(1)->state, 0);
    EXPECT_STREQ(cc->GetButton(PREMP_P2_WINS)->GetCaption(), "4");
    EXPECT_STREQ(cc->GetButton(PREMP_P1_WINS)->GetCaption(), "0");

    // Choosing 121 points passes the choice on as the local player's settings.
    own_length->ChoiceSetSelNoCallback(0);
    // The selection was set without its callback, so this call is what carries the choice into the
    // user's options.
    cc->ButtonsCallback(own_length, nullptr);
    EXPECT_EQ(game.GetUserOptions()->NetworkOptions.NetGameLength, 0);
    // Filled with 9, a value the settings do not use, so the 0 expected below must have been
    // written by the call.
    EngUInt8 block[2] = {9, 9};
    EngUInt32 size = 2;
    ASSERT_TRUE(PreMpGameCC::FillPlayerSettings(&session, block, &size, cc));
    EXPECT_EQ(block[0], 0);
    for (int p = 0; p < 2; p++)
    {
        EngFree(session.GetPlayerSettings(p)->data, 0, "test");
        // The test allocated these blocks and frees them itself; clearing the record keeps the
        // session from holding pointers to freed memory.
        memset(session.GetPlayerSettings(p), 0, sizeof(_MpPgPlayerSettings));
    }
}

TEST_F(PreMpGameScreenTest, ThePausedScreenOffersEndOrQuitOnlyWithoutAVoteAndResumesOnlyFromItself)
{
    game.SetGameType(GAME_TYPE_NETWORK);
    // The registry hands out the controller by its base type; the cast also proves that the screen
    // has the expected controller.
    PausedMpGameCC* paused = dynamic_cast<PausedMpGameCC*>(
        screens->GetRegistry()->GetScreenFromID(CRIB_SCREEN_PAUSED_MP, nullptr)->controller);
    ASSERT_NE(paused, nullptr);
    // The opponent asks to end the game: End / Quit waits until the screen starts again.
    session.GameEndRequest(1, 1, 1);
    ASSERT_TRUE(session.IsEndRequestActive());
    cc->PauseGame();
    ASSERT_EQ(screens->GetCurrentScreen(), CRIB_SCREEN_PAUSED_MP);
    EXPECT_FALSE(paused->GetButton(PAUSEDMP_QUIT_GAME)->IsActive());
    paused->ButtonsCallback(paused->GetButton(PAUSEDMP_RESUME), nullptr);
    EXPECT_FALSE(screens->IsOn());
    // Ends the vote. The button becomes active at the next start of the screen, so PauseGame is
    // called again before it is checked.
    session.ResetSessionVars();
    game.GetUserOptions()->NetworkOptions.ChatSize = 75;
    cc->PauseGame();
    EXPECT_TRUE(paused->GetButton(PAUSEDMP_QUIT_GAME)->IsActive());
    // The chat texts' bars show the options and move them.
    MWinHorzScrollbar* size = paused->GetHorzScrollbar(PAUSEDMP_CHAT_SIZE);
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->GetMin(), 1);
    EXPECT_EQ(size->GetMax(), 100);
    EXPECT_EQ(size->GetPos(), 75);
    // Moving the bar must write the option straight away, without the screen being closed first.
    size->SetPosInt(40, 0);
    EXPECT_EQ(game.GetUserOptions()->NetworkOptions.ChatSize, 40);

    // The popup is answered after the screen changed: nothing is resumed.
    screens->GotoScreen(CRIB_SCREEN_PRE_MP, nullptr);
    PausedMpGameCC::AfterEndOrQuitPopup(&session, paused);
    EXPECT_TRUE(screens->IsOn());
    EXPECT_EQ(screens->GetCurrentScreen(), CRIB_SCREEN_PRE_MP);
    // Answered on the paused screen: back to the table.
    screens->GotoScreen(CRIB_SCREEN_PAUSED_MP, nullptr);
    PausedMpGameCC::AfterEndOrQuitPopup(&session, paused);
    EXPECT_FALSE(screens->IsOn());
    EXPECT_EQ(game.GetScreenMode(), GAME_MODE_TABLE);

    // Sync goes back to the table even though there is no game to resynchronise.
    cc->PauseGame();
    paused->SyncCB();
    // The list is not cleared in this test, so a count of one also shows that no earlier step put
    // up a timed popup.
    ASSERT_EQ(clock.shown.size(), 1u);
    EXPECT_EQ(clock.shown[0].text, "SYNCHRONIZING");
    EXPECT_NEAR(clock.shown[0].seconds, 1.0, 0.1);
    EXPECT_FALSE(screens->IsOn());
    EXPECT_EQ(game.GetScreenMode(), GAME_MODE_TABLE);
}

TEST_F(PreMpGameScreenTest, EscapeAtTheTableOfANetworkGameGoesToTheMatch)
{
    struct
    {
        EngInt8 game_over;
        EngUInt32 screen;
    } cases[] = {{0, CRIB_SCREEN_PAUSED_MP}, {1, CRIB_SCREEN_PRE_MP}};
    for (const auto& c : cases)
    {
        // Also closes the screen that the case before left open, so each case starts at the table.
        PlayAtTable(60, 40);
        game.GetGen()->GameOver = c.game_over;
        game.GetGameMenu()->ReturnToMainMenu();
        EXPECT_TRUE(screens->IsOn());
        EXPECT_EQ(screens->GetCurrentScreen(), c.screen);
        EXPECT_EQ(game.GetScreenMode(), GAME_MODE_MENUS);
    }
}

TEST_F(PreMpGameScreenTest, TheGamesEndReachesTheMatchInItsPlayerNumbers)
{
    // This program hosts as player 1: its own side of the table is the match's player 1.
    Match(MPS_GAME_TYPE_PRIVATE, 2, 1, true);
    // Match names player 0 as the host, so the match is set again with player 1 in that place. The
    // names and states filled in by Match are still needed by HostVars.
    session.SetMatchForTests(MPS_GAME_TYPE_PRIVATE, 2, 1, 1, true);
    // The transport has to agree with the session on who hosts, and before the game starts on it.
    transport.server = 1;
    HostVars();
    PlayAtTable(121, 88);
    // Winner counts in the table's numbers, where 0 is this side. It must reach the match as
    // player 1, or the games would go to the opponent.
    game.GetGen()->Winner = 0;
    game.GetCribbage()->DoGameOver();
    const _MpGameVars& v = cc->GetGameVars();
    EXPECT_EQ(v.GamesWon[1], 2) << "121 to 88 is a skunk";
    EXPECT_EQ(v.Skunks[1], 1);
    EXPECT_EQ(v.GamesWon[0], 0);
    EXPECT_EQ(v.LastLoser, 0);
    EXPECT_TRUE(Logged("Game finished [winner: 1]"));
}

TEST_F(PreMpGameScreenTest, SettingUpNeedsAnAccountAndGivesTheChatTextsTheirDefaults)
{
    EXPECT_FALSE(cc->SetupCallbacks(&session));
    EXPECT_TRUE(EngLogHasError("No account."));
    ASSERT_TRUE(game.GetUser()->CreateNewUser("Anna", "GB", 0));
    // Bytes past 127 were never set: they read as below 1.
    struct
    {
        // 200 and 128 read as signed bytes are -56 and -128, so they get the defaults just as 0
        // does. An alpha of 1 is the lowest value that is kept.
        EngUInt8 size, alpha, want_size, want_alpha;
    } cases[] = {{0, 0, 75, 100}, {200, 128, 75, 100}, {50, 1, 50, 1}};
    _MpOptions& net = game.GetUserOptions()->NetworkOptions;
    for (const auto& c : cases)
    {
        net.ChatSize = c.size;
        net.ChatAlpha = c.alpha;
        // Called again for each case, since the defaults are put in during the setup.
        ASSERT_TRUE(cc->SetupCallbacks(&session)) << EngLogErrorRecords();
        EXPECT_EQ(net.ChatSize, c.want_size);
        EXPECT_EQ(net.ChatAlpha, c.want_alpha);
    }
    // Nobody takes a departed player over, and the session's idle watch never starts.
    const _MpPgScreenCallbacks& callbacks = session.GetScreenCallbacks();
    EXPECT_EQ(callbacks.takeOver, nullptr);
    EXPECT_FALSE(callbacks.waitedOn(&session, 1, cc));
    EXPECT_EQ(callbacks.context, cc);
}

TEST_F(PreMpGameScreenTest, AResumedMatchShowsItsSavedSettingsAndTalliesAsTexts)
{
    // The saved match as the session received it: 121 points with muggins,
    // Anna 3 games (1 skunk), Benedict 2, Benedict lost last.
    std::vector<EngUInt8> saved(PRE_MP_SAVED_GAME_SIZE, 0);
    // 1 means 121 points in the saved match, the reverse of the players' settings, where 0 is 121
    // and 1 is 61. Muggins has the same sense in both.
    saved[PRE_MP_SAVED_GAME_LENGTH] = 1;
    saved[PRE_MP_SAVED_GAME_MUGGINS] = 1;
    strcpy((char*)&saved[PRE_MP_SAVED_GAME_SERVER_NAME], "Anna");
    strcpy((char*)&saved[PRE_MP_SAVED_GAME_CLIENT_NAME], "Bertram");
    saved[PRE_MP_SAVED_GAME_FIRST_CUTTER] = MP_GAME_VARS_LAST_LOSER_DEALS;
    saved[PRE_MP_SAVED_GAME_LAST_LOSER] = 1;
    // Numbers of 16 bits with the high byte first: offset 1 is player 0's low byte and offset 3
    // player 1's.
    saved[PRE_MP_SAVED_GAME_GAMES_WON + 1] = 3;
    saved[PRE_MP_SAVED_GAME_GAMES_WON + 3] = 2;
    saved[PRE_MP_SAVED_GAME_SKUNKS + 1] = 1;
    // Room for the packed data, with 1024 spare because packing can make small or dense data
    // longer. The call replaces it with the length really used.
    EngUInt32 packed_size = PRE_MP_SAVED_GAME_SIZE + 1024;
    // Eight bytes of header come before the packed data. The size after unpacking goes in at
    // offset 4, and the first four bytes stay zero.
    std::vector<EngUInt8> message(8 + packed_size);
    ASSERT_TRUE(EngZlibDeflateData(saved.data(), (EngUInt32)saved.size(), &message[8], &packed_size, 9));
    // Cut to the real length, as the message's size is passed on with it.
    message.resize(8 + packed_size);
    EngBytesPutUInt32BE(message.data(), 4, PRE_MP_SAVED_GAME_SIZE);
    ASSERT_TRUE(session.SetResumeGameDataFromIncomingMessage(message.data(), (EngUInt32)message.size()));
    session.SetPreGameStateForTests(8);

    // The host's record takes the saved tallies; a name that differs only warns.
    std::vector<EngUInt8> bytes = HostVars();
    EXPECT_EQ(bytes[41], MP_GAME_VARS_LAST_LOSER_DEALS);
    EXPECT_EQ(bytes[42], 1);
    EXPECT_EQ(bytes[45], 3);
    EXPECT_EQ(bytes[47], 2);
    EXPECT_EQ(bytes[67], 1);
    EXPECT_TRUE(EngLogHasError("Client names not the same [Bertram,Benedict]."));
    EXPECT_FALSE(EngLogHasError("Server names not the same"));

    // Both panels are texts with the saved values, the local player's too.
    screens->StartScreen(CRIB_SCREEN_PRE_MP, -1);
    for (int p = 0; p < 2; p++)
    {
        _MpPgPlayerSettings* s = session.GetPlayerSettings(p);
        s->state = MPPG_DETAILS_COMPLETE;
        s->size = 2;
        s->data = (EngUInt8*)EngMalloc(2, "test", 0);
        // Zeros mean 121 points without muggins, so the "On" expected below can come from the
        // saved match alone.
        memset(s->data, 0, 2);
    }
    PreMpGameCC::SetPlayerButtons(&session, cc);
    PreMpGameCC::UpdateButtons(&session, cc);
    for (int member : {PREMP_P1_GAME_LENGTH, PREMP_P2_GAME_LENGTH})
    {
        EXPECT_EQ(cc->GetButton(member)->GetType(), MWIN_BUTTON_STATIC);
        EXPECT_STREQ(cc->GetButton(member)->GetCaption(), "121");
    }
    EXPECT_STREQ(cc->GetButton(PREMP_P1_MUGGINS)->GetCaption(), "On");
    EXPECT_STREQ(cc->GetButton(PREMP_P1_WINS)->GetCaption(), "3");
    EXPECT_STREQ(cc->GetButton(PREMP_P1_SKUNKS)->GetCaption(), "1");
    // The local player's settings follow the saved match.
    game.GetUserOptions()->NetworkOptions.NetGameLength = 1;
    EngUInt8 block[2] = {9, 9};
    EngUInt32 size = 2;
    ASSERT_TRUE(PreMpGameCC::FillPlayerSettings(&session, block, &size, cc));
    EXPECT_EQ(block[0], 0) << "121 points";
    EXPECT_EQ(block[1], 1);
    for (int p = 0; p < 2; p++)
    {
        EngFree(session.GetPlayerSettings(p)->data, 0, "test");
        memset(session.GetPlayerSettings(p), 0, sizeof(_MpPgPlayerSettings));
    }
}

TEST_F(PreMpGameScreenTest, AMatchBackOnThePreGameScreenStaysThereWhenTheGamesOwnReturnComesLater)
{
    // The opponent reached the pre-game screen first: its messages ask the
    // finished game to go back, and the session brings this side back too.
    PlayAtTable(61, 40);
    game.GetGen()->GameOver = 1;
    // Leaves a request that the next MpTick deals with. The session's return comes in between, and
    // the late request must then not replace the pre-game screen with the main menu.
    game.GetCribbage()->MpReturnToMenusSoon();
    PreMpGameCC::ReturnToScreenCB(&session, cc);
    ASSERT_EQ(screens->GetCurrentScreen(), CRIB_SCREEN_PRE_MP);
    game.GetCribbage()->MpTick();
    EXPECT_TRUE(screens->IsOn());
    EXPECT_EQ(screens->GetCurrentScreen(), CRIB_SCREEN_PRE_MP) << "not the main menu";
    EXPECT_EQ(game.GetGameType(), GAME_TYPE_NETWORK);
}

TEST_F(PreMpGameScreenTest, SkunksExplainsAndStatisticsWaitForThePlayers)
{
    screens->StartScreen(CRIB_SCREEN_PRE_MP, -1);
    MWin* mwin = game.GetMWin();
    cc->ButtonsCallback(cc->GetButton(PREMP_SKUNKS), nullptr);
    ASSERT_TRUE(mwin->IsPopupOn());
    EXPECT_STREQ(mwin->PopupGetButton(0)->GetCaption(),
                 "If the winner wins by more than 30 points, the loser has been \"skunked\", and the winner is awarded "
                 "an extra game.\n\n\t\t\t\t\t\t   This factor is included in the \"Games Won\" statistic in the "
                 "statistics screen also.");
    // A second press over the shown note opens nothing new.
    cc->SkunksCB();
    // Finished once, after two presses: a second note opened by SkunksCB would still be up at the
    // next check.
    mwin->PopupFinish(1);
    EXPECT_FALSE(mwin->IsPopupOn());

    cc->ButtonsCallback(cc->GetButton(PREMP_STATS), nullptr);
    ASSERT_TRUE(mwin->IsPopupOn());
    EXPECT_STREQ(mwin->PopupGetButton(0)->GetCaption(), "Please wait until players are ready.");
    EXPECT_EQ(screens->GetCurrentScreen(), CRIB_SCREEN_PRE_MP);
    mwin->PopupFinish(1);
}
