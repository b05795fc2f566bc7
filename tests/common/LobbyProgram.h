#pragma once
// The whole program in a home of its own, speaking to the lobby server program
// on 127.0.0.1 over real UDP, on the null renderer. The lobby runs for the
// whole test program; each test starts the program at the main menu with its
// last player "Anna" loaded and the first-run question answered. A test that
// needs more set-up before the start (a web service, say) overrides SetUp and
// calls StartProgram itself.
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
#include "FreePorts.h"
#include "Game.h"
#include "MWin.h"
#include "MpSystemGetIp.h"
#include "NetPeerEnet.h"
#include "NetworkControl.h"
#include "NetworkControlThread.h"
#include "PlatClock.h"
#include "Program.h"
#include "ProgramStart.h"
#include "ProgramWindow.h"
#include "ScopedEnv.h"
#include "ToolServer.h"

class LobbyProgramTest : public testing::Test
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

    void SetUp() override { StartProgram(); }
    // The program started with Anna's account as signing in leaves it: set
    // up and verified.
    void StartSignedIn()
    {
        StartProgram();
        if (HasFatalFailure()) return;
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

    // The program pointed at the lobby, at its main menu.
    void StartProgram()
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
        ASSERT_EQ(program->CreateMainWindowAndDevice("Title", "Cribbage Class", &windowParms), 1);
        game = program->GetGame();
        ASSERT_NE(game, nullptr);
        RunFrames(*program, 2);
        ASSERT_EQ(Current(), (EngUInt32)CRIB_SCREEN_MAIN) << EngLogErrorRecords();
        SkipPlayerTypeQuestion(game);
        // A game port nobody holds now, away from other tests' programs.
        const int port = FreePortPair();
        ASSERT_GT(port, 0);
        game->GetUserOptions()->NetworkOptions.Port = (EngUInt16)port;
    }

    EngUInt32 Current() { return game->GetMWin()->GetCurrentScreen(); }
    bool LoggedIn()
    {
        NetworkControl* control = game->GetNetworkControl();
        return control && control->IsUserLoggedIn() && control->GetThread() &&
               control->GetThread()->GetState() == NCT_STATE_LOGGED_IN;
    }
    // Runs frames until done() holds, for at most a minute.
    bool FramesUntil(const std::function<bool()>& done)
    {
        const double end = PlatClockNowSeconds() + 60.0;
        while (PlatClockNowSeconds() < end)
        {
            RunFrames(*program, 1);
            if (done()) return true;
            EngMiscSleep(0.005);
        }
        return false;
    }

    static inline ToolServer* lobby = nullptr;
    static inline bool started = false;
    TempProgramHome home;
    std::unique_ptr<ScopedEnv> server, facilitator;
    ScopedEnv lan{"CRIBBAGE_LAN_ADDRESS", "127.0.0.1"};
    ScopedEnv noStun{"CRIBBAGE_STUN_SERVERS", nullptr};
    // No web site unless a test starts one and points the program at it.
    ScopedEnv site{"CRIBBAGE_WEB_SITE", nullptr};
    // The main window the program opens; a test may set another before SetUp.
    _EngCreateWindowParms windowParms = WindowedParms(640, 480);
    std::unique_ptr<Program> program;
    Game* game = nullptr;
};
