// The whole program in a home of its own reaching the lobby through its main
// menu: the lobby server program runs on 127.0.0.1 and the program speaks to
// it over real UDP, on the null renderer. The player's online account is set
// up as the account screens leave it.
#include <cmath>
#include <vector>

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
    void SetUp() override { StartSignedIn(); }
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

// Signed in to the lobby and left alone, the program's threads wait for what
// they are due: the main loop for the network's messages, which it polls
// twenty times a second while the lobby is on (and not before: at the menu
// nothing asks for it), the network thread for the lobby client's next timer,
// and the lobby peer's service thread for ENet's next ping.
TEST_F(NetworkLobbyProgramTest, SignedInAndLeftAloneEachThreadWaitsForWhatItIsDue)
{
    // The passes of the main loop, each at a place within a twentieth of a second.
    auto nextDues = [&]
    {
        std::vector<double> ahead;
        for (double offset : {0.001, 0.026, 0.049})
        {
            eng_main_time = floor(eng_main_time) + 1.0 + offset;
            RunFrames(*program, 1);
            const double next = program->GetNextDue();
            ahead.push_back(next > 0 ? next - eng_main_time : 1e9);
        }
        return ahead;
    };
    for (double ahead : nextDues())
        EXPECT_GT(ahead, 0.05 + 1e-9);

    CribScreens* screens = game->GetScreens();
    screens->GetMainCC()->NetworkGameCB();
    ASSERT_EQ(Current(), MP_SCREEN_SELECT) << EngLogErrorRecords();
    MpSelectCC* select = screens->GetMpScreens()->GetMpSelectCC();
    select->ButtonsCallback(select->GetButton(MPSELECT_COMPETITIVE), nullptr);
    ASSERT_TRUE(FramesUntil([&] { return LoggedIn(); })) << EngLogErrorRecords();
    for (double ahead : nextDues())
    {
        EXPECT_GT(ahead, 0.0);
        EXPECT_LE(ahead, 0.05 + 1e-9);
    }

    NetworkControlThread* thread = game->GetNetworkControl()->GetThread();
    ASSERT_NE(nullptr, thread);
    EXPECT_TRUE(FramesUntil([&] { return thread->GetLastPauseMs() >= 250; })) << thread->GetLastPauseMs();
    NetPeerEnet* peer = dynamic_cast<NetPeerEnet*>(thread->GetMpSystem()->GetPeer()->peer);
    ASSERT_NE(nullptr, peer);
    EXPECT_TRUE(FramesUntil([&] { return peer->LastServiceWaitMs() >= 100; })) << peer->LastServiceWaitMs();
}
