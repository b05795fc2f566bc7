// The whole program in a home of its own reaching the lobby through its main
// menu: the lobby server program runs on 127.0.0.1 and the program speaks to
// it over real UDP, on the null renderer. The player's online account is set
// up as the account screens leave it.
#include "AccountRecord.h"
#include "CribScreens.h"
#include "EngLogProbe.h"
#include "Game.h"
#include "LobbyProgram.h"
#include "MWin.h"
#include "MWinWindow.h"
#include "MainScreen.h"
#include "Mp.h"
#include "MpBase.h"
#include "MpScreens.h"
#include "MpSelect.h"
#include "MpSystem.h"
#include "NetworkGame.h"
#include "UserClass.h"

namespace
{
class NetworkLobbyProgramTest : public LobbyProgramTest
{
  protected:
    void SetUp() override
    {
        LobbyProgramTest::SetUp();
        if (HasFatalFailure()) return;
        // The account as signing in leaves it: set up and verified.
        ASSERT_TRUE(game->GetAccount()->SetupFromNetworkAccount(ACCOUNT_TYPE_OWN, "Anna Net", "", nullptr,
                                                                "anna@example.org", "GB", 1));
    }
};
} // namespace

TEST_F(NetworkLobbyProgramTest, NetworkGameThenCompetitiveLogsInOnTheNetworkScreenAndTheMenuReturnsThere)
{
    CribScreens* screens = game->GetScreens();
    MainCC* menu = screens->GetMainCC();
    menu->NetworkGameCB();
    ASSERT_EQ(Current(), MP_SCREEN_SELECT) << EngLogErrorRecords();
    MpSelectCC* select = screens->GetMpScreens()->GetMpSelectCC();
    select->ButtonsCallback(select->GetButton(MPSELECT_COMPETITIVE), nullptr);
    EXPECT_EQ(Current(), MP_SCREEN_NETWORK);
    ASSERT_TRUE(FramesUntil([&] { return LoggedIn(); })) << EngLogErrorRecords();
    EXPECT_EQ(Current(), MP_SCREEN_NETWORK);
    EngUInt8 type = 0;
    game->GetMp()->GetDetails(&type, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(type, MPS_GAME_TYPE_COMPETITIVE);

    // Back to the menu with the login kept: Network Game goes straight to the lobby.
    MWin* mwin = game->GetMWin();
    if (mwin->IsPopupOn()) mwin->PopupTurnOff();
    NetworkCC* lobbyScreen = screens->GetMpScreens()->GetNetworkCC();
    lobbyScreen->ButtonsCallback(lobbyScreen->GetWindow()->GetHideButton(), nullptr);
    ASSERT_EQ(Current(), (EngUInt32)CRIB_SCREEN_MAIN);
    RunFrames(*program, 3);
    ASSERT_TRUE(LoggedIn());
    menu->NetworkGameCB();
    EXPECT_EQ(Current(), MP_SCREEN_NETWORK);
    RunFrames(*program, 3);
    EXPECT_TRUE(LoggedIn());
}
