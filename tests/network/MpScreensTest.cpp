// The network screens group, the choice of game type with its room names,
// and the main menu's ways into network play, in a game without a device.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "AccountRecord.h"
#include "AccountScreens.h"
#include "CribScreens.h"
#include "EngDebug.h"
#include "EngEncryption.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "EngMemory.h"
#include "Game.h"
#include "HeadlessGame.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinDesktop.h"
#include "MWinScreens.h"
#include "MWinWindow.h"
#include "MainScreen.h"
#include "Mp.h"
#include "MpScreens.h"
#include "MpSelect.h"
#include "MpSystem.h"
#include "NetPeerMemory.h"
#include "NetworkGame.h"
#include "PopupTexts.h"
#include "PrefFolder.h"
#include "Program.h"
#include "ScopedEnv.h"
#include "UserClass.h"

namespace
{
// Drives the network screens by calling their button and popup callbacks directly in a headless
// game. Outcomes are read in three places: the popup's texts, the current screen, and the type and
// room of the network session. SetUp makes the home folder, the game, a local user and the main
// menu in that order, and leaves out the network account, which tests add with SetUpAccount when
// they need one. Whether casual games are offered is a program-wide switch, so the fixture sets it
// off at both ends of a test.
class MpScreensTest : public ::testing::Test, protected HeadlessGame
{
  protected:
    void SetUp() override
    {
        // A fatal assertion inside a helper returns from that helper alone; the wrapper makes
        // SetUp stop as well instead of going on without a home folder.
        ASSERT_NO_FATAL_FAILURE(MakeHome("cribbage-mpscreens", "accounts-key"));
        MpSystemSetCasualGamesAvailable(false);
        ASSERT_NO_FATAL_FAILURE(MakeGame());
        ASSERT_TRUE(game->GetUser()->CreateNewUser("Anna", "GB", 0));
        StartMainMenu();
        // Borrowed from the game's screens, so it is valid only until EndGame.
        select = screens->GetMpScreens()->GetMpSelectCC();
        ASSERT_NE(select, nullptr);
    }
    void TearDown() override
    {
        // One test turns casual games on; without this the setting would carry over into whatever
        // runs next in the process. It is also reached when SetUp failed, since googletest still
        // calls TearDown then.
        MpSystemSetCasualGamesAvailable(false);
        EndGame();
    }
    void SetUpAccount()
    {
        Account* account = game->GetAccount();
        ASSERT_TRUE(account->SetupFromNetworkAccount(1, "anna", "hash", "", "anna@example.org", "GB", 1));
    }
    std::string PopupTexts() { return PopupButtonTexts(mwin); }
    // Looks for a part of the text, so the popup may say more than the words asked for.
    bool PopupSays(const std::string& text) { return PopupTexts().find(text) != std::string::npos; }
    // The session's game type and room, 0 and "" without one.
    int SessionType(std::string* room = nullptr)
    {
        Mp* mp = game->GetNetworkGame()->GetMp(1);
        // Type and name start as 0 and empty because GetDetails is skipped when there is no
        // session, and the tests compare with 0 to show that none was opened.
        EngUInt8 type = 0;
        char name[MP_ROOM_NAME_SIZE] = "";
        if (mp)
            mp->GetDetails(&type, nullptr, nullptr, nullptr, name, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr, nullptr);
        if (room) *room = name;
        return type;
    }
    void OpenSelect()
    {
        screens->GotoScreen(MP_SCREEN_SELECT, nullptr);
        ASSERT_EQ(screens->GetCurrentScreen(), MP_SCREEN_SELECT);
    }

    MpSelectCC* select = nullptr;
};
} // namespace

TEST_F(MpScreensTest, RoomNamesAreCheckedInOrderAndOnlyAGoodOneOpensAPrivateRoom)
{
    OpenSelect();
    // The rows show which refusal wins. The empty name is also too short, yet gets the message
    // about a missing name. The reserved words are tried in upper case, with a space inside and in
    // the middle of a longer name. A refused name is wiped from the buffer, while the accepted one
    // stays.
    struct Case
    {
        const char* name;
        const char* refusal; // null: accepted
        const char* left;    // what the buffer holds afterwards
    } cases[] = {
        {"", "You must enter a room name.", ""},
        {"ab", "The room name is too short.", ""},
        {"Testing", "The name you picked contains a reserved word.", ""},
        {"my official room", "The name you picked contains a reserved word.", ""},
        {"Brindle Wood fans", "The name you picked contains a reserved word.", ""},
        {"BRINDLEWOOD", "The name you picked contains a reserved word.", ""},
        {"normal", "That room name is reserved.", ""},
        {"bw_x", "Invalid room name.", ""},
        {"Open Room", nullptr, "Open Room"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Clears the session and popup of the previous row, so that a session type of 0 or a popup
        // text can only come from the name being tried.
        game->GetNetworkGame()->RemoveNow();
        if (mwin->IsPopupOn()) mwin->PopupTurnOff();
        // Writes straight into the screen's own buffer, as typing would have filled it. Nothing
        // checks the length here, so a new row must fit the buffer; the longest now is 17
        // characters and a terminator.
        strcpy(select->GetRoomName(), c.name);
        select->RoomNameEnteredCB(1);
        std::string room;
        if (c.refusal)
        {
            EXPECT_TRUE(PopupSays(c.refusal)) << PopupTexts();
            EXPECT_EQ(SessionType(), 0);
        }
        else
        {
            EXPECT_EQ(SessionType(&room), MPS_GAME_TYPE_PRIVATE);
            EXPECT_EQ(room, c.name);
            EXPECT_EQ(screens->GetCurrentScreen(), MP_SCREEN_NETWORK);
        }
        EXPECT_STREQ(select->GetRoomName(), c.left);
    }

    // Cancel changes nothing; Private asks for a name without asking for an account.
    game->GetNetworkGame()->RemoveNow();
    if (mwin->IsPopupOn()) mwin->PopupTurnOff();
    OpenSelect();
    // With OK this name would be refused as too short, so the missing popup shows that Cancel
    // skips the checks altogether.
    strcpy(select->GetRoomName(), "ab");
    select->RoomNameEnteredCB(0);
    EXPECT_FALSE(mwin->IsPopupOn());
    EXPECT_EQ(SessionType(), 0);
    select->PrivateCB(nullptr);
    EXPECT_TRUE(mwin->IsPopupOn());
    EXPECT_TRUE(PopupSays("All players must use the same room name.")) << PopupTexts();
}

TEST_F(MpScreensTest, WithoutCasualGamesTheScreenOffersOneOnlineGameAndPrivateAsACentredGroup)
{
    OpenSelect();
    MWinButton* competitive = select->GetButton(MPSELECT_COMPETITIVE);
    MWinButton* privateGame = select->GetButton(MPSELECT_PRIVATE);
    // Both pointers are used unchecked from here on, so the test stops if either button is
    // missing.
    ASSERT_TRUE(competitive && privateGame);
    EXPECT_STREQ(competitive->GetTextP(), "Online Game");
    EXPECT_FALSE(select->GetButton(MPSELECT_CASUAL)->IsShown());
    EXPECT_FALSE(select->GetButton(MPSELECT_CASUAL_INFO)->IsShown());
    EXPECT_FALSE(select->GetButton(MPSELECT_CUSTOM)->IsShown());
    float cx, cy, cw, ch, px, py, pw, ph;
    competitive->GetAreaParts(&cx, &cy, &cw, &ch);
    privateGame->GetAreaParts(&px, &py, &pw, &ph);
    EXPECT_FLOAT_EQ(py, cy + ch + 20.0f);
    EXPECT_FLOAT_EQ(px, cx);
    // The four together sit in the middle of the 640-wide window.
    float ix, iy, iw, ih;
    select->GetButton(MPSELECT_COMPETITIVE_INFO)->GetAreaParts(&ix, &iy, &iw, &ih);
    // The group runs from the left edge of the game button, cx, to the right edge of its info
    // button, ix + iw. If it began at 100 it would have to end at 540, as (100 + 540) / 2 = 320.
    EXPECT_NEAR((cx + ix + iw) / 2.0f, 320.0f, 0.5f);
    select->CompetitiveInfoCB();
    EXPECT_TRUE(PopupSays("Play an network game online against other players around the world.")) << PopupTexts();
    mwin->PopupTurnOff();

    // Without a network account a lobby game is refused; the casual choice is not there.
    select->CompetitiveCB();
    EXPECT_TRUE(PopupSays("You need a Brindlewood Network Account first.")) << PopupTexts();
    EXPECT_EQ(SessionType(), 0);
    mwin->PopupTurnOff();
    // The button is hidden, so the callback is called directly: it must log an internal error and
    // open no session even then.
    select->CasualCB();
    EXPECT_TRUE(EngLogHasError(DebugGetResultCodeText(ENG_RESULT_IERR)));
    EXPECT_EQ(SessionType(), 0);

    // The same call that was refused above now succeeds, and the account is the one thing that has
    // changed.
    SetUpAccount();
    select->CompetitiveCB();
    EXPECT_EQ(SessionType(), MPS_GAME_TYPE_COMPETITIVE);
    EXPECT_EQ(screens->GetCurrentScreen(), MP_SCREEN_NETWORK);
}

TEST_F(MpScreensTest, WithCasualGamesOfferedCasualOpensACasualSession)
{
    // Switched on before the screen is opened, because the button's caption and visibility are
    // read right afterwards.
    MpSystemSetCasualGamesAvailable(true);
    SetUpAccount();
    OpenSelect();
    EXPECT_STREQ(select->GetButton(MPSELECT_COMPETITIVE)->GetTextP(), "Competitive");
    EXPECT_TRUE(select->GetButton(MPSELECT_CASUAL)->IsShown());
    select->CasualCB();
    EXPECT_EQ(SessionType(), MPS_GAME_TYPE_CASUAL);
}

TEST_F(MpScreensTest, TheLobbyMayLogInExceptWhileTheGameTypeOrADirectScreenIsUp)
{
    // A popup changes the answer for the About screen, 1 without and 0 with one, but not for the
    // game-type screen, which gives 0 both ways. The lobby's own screen gives 1 although a popup
    // is up.
    struct Case
    {
        EngUInt32 screen;
        bool popup;
        char answer;
    } cases[] = {
        {MP_SCREEN_NETWORK, true, 1},        {MP_SCREEN_SELECT, true, 0},  {CRIB_SCREEN_ABOUT, true, 0},
        {CRIB_SCREEN_ABOUT, false, 1},       {MP_SCREEN_SELECT, false, 0}, {MP_SCREEN_DIRECT_SERVER, false, 0},
        {MP_SCREEN_DIRECT_CLIENT, false, 0},
    };
    // The direct screens host and search as they open: on the in-memory
    // network, so that no socket is opened on the machine's own port.
    NetMemoryNetwork network;
    // The clock and factory are installed before the loop reaches the direct screens, which create
    // their peers on opening.
    network.InstallFakeClock();
    network.InstallFactory();
    // The lobby's screen stays up only with a session.
    ASSERT_TRUE(game->GetNetworkGame()->Setup(MPS_GAME_TYPE_PRIVATE, "Back Room", 0));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(EngMainGetFourCharCodeText(c.screen));
        if (mwin->IsPopupOn()) mwin->PopupTurnOff();
        screens->GotoScreen(c.screen, nullptr);
        if (c.popup) mwin->PopupMessage("A question");
        EXPECT_EQ(MpScreensCanUserLoginNow(game.get()), c.answer);
    }
    // With the toolkit off every screen may.
    mwin->PopupTurnOff();
    screens->GotoScreen(MP_SCREEN_SELECT, nullptr);
    // The game-type screen answered 0 in the table above, so the 1 after shutdown comes from the
    // toolkit being off and not from the screen. A null game gives 0.
    mwin->Shutdown();
    EXPECT_EQ(MpScreensCanUserLoginNow(game.get()), 1);
    EXPECT_EQ(MpScreensCanUserLoginNow(nullptr), 0);
    // The in-memory network is a local of this test while the game lives on until TearDown. The
    // server and client on it must therefore be destroyed here, before the network goes out of
    // scope.
    screens->GetMpScreens()->GetDirectServerCC()->DestroyServer();
    screens->GetMpScreens()->GetDirectClientCC()->DestroyClient();
}

TEST_F(MpScreensTest, AFailedRegistrationStillRegistersTheRest)
{
    // A toolkit and registry of its own, so the clash of ids does not touch the screens the
    // fixture's game has registered.
    MWin other_mwin(game.get());
    MWinScreens own(&other_mwin, 0);
    MpScreens group(&own);
    MpSelectCC other;
    // The game-type screen's id is taken already.
    ASSERT_TRUE(own.AddScreen(MP_SCREEN_SELECT, &other));
    // The 0 reports the one clash; the loop below shows that the other four screens were
    // registered in spite of it.
    EXPECT_EQ(group.AddAllToScreens(), 0);
    for (EngUInt32 id : {MP_SCREEN_OPTIONS, MP_SCREEN_NETWORK, MP_SCREEN_DIRECT_SERVER, MP_SCREEN_DIRECT_CLIENT})
        EXPECT_NE(own.GetRegistry()->GetScreenFromID(id, nullptr), nullptr) << EngMainGetFourCharCodeText(id);
    // The controllers go before the registry would reach them.
    own.RemoveAllScreens();
}

TEST_F(MpScreensTest, TheMenuLeadsToTheGameTypeOrTheLobbyAndTheAccountScreensGetAFreshSession)
{
    MainCC* menu = screens->GetMainCC();
    // Not connected: the question, and Cancel does nothing.
    menu->NetworkGameCB();
    EXPECT_TRUE(PopupSays("You need to connect your player to an online account first.")) << PopupTexts();
    mwin->PopupTurnOff();
    // Passing 0 stands for Cancel: the menu stays up and the local user stays loaded.
    menu->AfterConnectPopupCB(0);
    EXPECT_EQ(screens->GetCurrentScreen(), CRIB_SCREEN_MAIN);
    EXPECT_TRUE(game->GetUser()->IsLoaded());

    // Connected but not in the lobby: the choice of game type.
    SetUpAccount();
    menu->NetworkGameCB();
    EXPECT_EQ(screens->GetCurrentScreen(), MP_SCREEN_SELECT);

    // The profile gets a competitive session that stays out of the lobby.
    screens->GotoScreen(CRIB_SCREEN_MAIN, nullptr);
    // A private session is put in place first, so that finding a competitive one after ConnectCB
    // proves it was replaced and not just left over.
    ASSERT_TRUE(game->GetNetworkGame()->Setup(MPS_GAME_TYPE_PRIVATE, "Back Room", 0));
    menu->ConnectCB();
    EXPECT_EQ(SessionType(), MPS_GAME_TYPE_COMPETITIVE);
    EXPECT_EQ(screens->GetCurrentScreen(), (EngUInt32)ACCOUNT_SCREEN_PROFILE);
    screens->GotoScreen(CRIB_SCREEN_MAIN, nullptr);
    menu->RankingsCB();
    EXPECT_EQ(screens->GetCurrentScreen(), (EngUInt32)ACCOUNT_SCREEN_RANKINGS);
}
