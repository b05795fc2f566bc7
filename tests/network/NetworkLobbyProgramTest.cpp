// The whole program in a home of its own reaching the lobby through its main
// menu: the lobby server program runs on 127.0.0.1 and the program speaks to
// it over real UDP, on the null renderer. The player's online account is set
// up as the account screens leave it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

#include "AccountRecord.h"
#include "CribScreens.h"
#include "CurlInterface.h"
#include "EngDebug.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "EngMisc.h"
#include "Game.h"
#include "MWin.h"
#include "MWinWindow.h"
#include "MainScreen.h"
#include "Mp.h"
#include "MpBase.h"
#include "MpScreens.h"
#include "MpSelect.h"
#include "MpSystem.h"
#include "MpSystemGetIp.h"
#include "NetPeerEnet.h"
#include "NetworkControl.h"
#include "NetworkControlThread.h"
#include "NetworkGame.h"
#include "PlatClock.h"
#include "PlatRender.h"
#include "Program.h"
#include "ProgramStart.h"
#include "ProgramWindow.h"
#include "ScopedEnv.h"
#include "ToolServer.h"
#include "UserClass.h"
#include "UserInfoRecords.h"

namespace
{
class NetworkLobbyProgramTest : public testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        lobby = new ToolServer;
        started = lobby->Start("cribbage-lobby", {"--port", "0", "--facilitator-port", "0", "--seconds", "240"}) &&
                  lobby->Ports().size() == 2;
    }
    static void TearDownTestSuite()
    {
        delete lobby;
        lobby = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(started) << lobby->Error() << lobby->ReadyLine();
        if (!CurlInterface_IsCurlInitialised()) CurlInterface_InitCurl();
        server.reset(new ScopedEnv("CRIBBAGE_LOBBY_SERVER", ("127.0.0.1:" + std::to_string(lobby->Port(0))).c_str()));
        facilitator.reset(new ScopedEnv("CRIBBAGE_FACILITATOR_PORT", std::to_string(lobby->Port(1)).c_str()));
        NetPeerEnetOptions enet;
        enet.pollMs = 5;
        NetPeerEnetSetDefaultOptions(&enet);
        ResetProgramModules();
        SetUpDisplaySettings();
        MpSystemGetIpResetForTests();
        program.reset(new Program());
        ASSERT_EQ(program->Init(nullptr, (char*)""), 1);
        _EngCreateWindowParms parms = WindowedParms(640, 480);
        ASSERT_EQ(program->CreateMainWindowAndDevice("Title", "Cribbage Class", &parms), 1);
        game = program->GetGame();
        ASSERT_NE(game, nullptr);
        RunFrames(*program, 2);
        ASSERT_EQ(Current(), (EngUInt32)CRIB_SCREEN_MAIN) << EngLogErrorRecords();
        SkipPlayerTypeQuestion(game);
        // A port of this run's own, away from other tests' programs.
        game->GetUserOptions()->NetworkOptions.Port = (EngUInt16)(30000 + getpid() % 20000 * 2 % 20000);
        // The account as signing in leaves it: set up and verified.
        ASSERT_TRUE(game->GetAccount()->SetupFromNetworkAccount(ACCOUNT_TYPE_OWN, "Anna Net", "", nullptr,
                                                                "anna@example.org", "GB", 1));
    }
    void TearDown() override
    {
        if (program) program->Shutdown();
        program.reset();
        game = nullptr;
        NetPeerEnetSetDefaultOptions(nullptr);
        MpSystemGetIpResetForTests();
        facilitator.reset();
        server.reset();
        EngMainResetForTests();
        DebugResetForTests();
    }

    EngUInt32 Current() { return game->GetMWin()->GetCurrentScreen(); }
    bool LoggedIn()
    {
        NetworkControl* control = game->GetNetworkControl();
        return control && control->IsUserLoggedIn() && control->GetThread() &&
               control->GetThread()->GetState() == NCT_STATE_LOGGED_IN;
    }
    bool FramesUntil(const std::function<bool()>& done)
    {
        const double end = PlatClockNowSeconds() + 20.0;
        while (PlatClockNowSeconds() < end)
        {
            RunFrames(*program, 1);
            if (done()) return true;
            EngMiscSleep(0.005);
        }
        return false;
    }

    static ToolServer* lobby;
    static bool started;
    TempProgramHome home;
    std::unique_ptr<ScopedEnv> server, facilitator;
    ScopedEnv lan{"CRIBBAGE_LAN_ADDRESS", "127.0.0.1"};
    ScopedEnv noStun{"CRIBBAGE_STUN_SERVERS", nullptr};
    ScopedEnv noSite{"CRIBBAGE_WEB_SITE", nullptr};
    std::unique_ptr<Program> program;
    Game* game = nullptr;
};
ToolServer* NetworkLobbyProgramTest::lobby = nullptr;
bool NetworkLobbyProgramTest::started = false;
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
