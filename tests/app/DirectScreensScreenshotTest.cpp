// The direct host and client screens drawn by the whole program on the OpenGL
// device (SDL's offscreen driver) and read back: the host with its addresses
// while it waits, the client with its history while it searches. The
// connections run on the in-memory network. Saved as PNG when
// CRIBBAGE_SCREENSHOT_DIR is set.
#include <gtest/gtest.h>

#include <string>

#include "CribScreens.h"
#include "EngFile.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "EngWindow.h"
#include "Game.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MpScreens.h"
#include "NetPeerMemory.h"
#include "PlatRender.h"
#include "Program.h"
#include "ProgramStart.h"
#include "ProgramWindow.h"
#include "ScopedEnv.h"
#include "ScreenFrame.h"

// Runs the whole program once per test, opens one direct-connection screen, and keeps what it
// showed for the assertions. DrawDirectScreen sets up a temporary home, fixed addresses and an
// in-memory network, starts the program, goes to the requested screen and runs frames. It copies
// the status text, button areas, screen id and frame into a Drawn, then tears the program down.
// The tests work only on that copy, checking the status wording and the spread of pixels in four
// areas.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

namespace
{
// Holds copies only, so it stays usable after the program and its buttons are gone.
struct Drawn
{
    Frame frame;
    EngUInt32 screen = 0;
    std::string status;
    // Four ints for each of four buttons, in the order GetDrawnAreaInts fills them and Spread
    // takes them. Which button a row stands for depends on the screen drawn.
    int areas[4][4] = {};
};

void AreaOf(MWinButton* button, int* out)
{
    // A null button leaves the row as it was, which is all zeros in a new Drawn.
    if (button) button->GetDrawnAreaInts(&out[0], &out[1], &out[2], &out[3]);
}

std::string TextOf(MWinButton* button)
{
    // A missing button or text becomes an empty string, since a std::string must not be built from
    // a null pointer.
    return button && button->GetTextP() ? button->GetTextP() : "";
}

Drawn DrawDirectScreen(EngUInt32 id, const char* name)
{
    Drawn drawn;
    TempProgramHome home;
    ScopedEnv lan("CRIBBAGE_LAN_ADDRESS", "192.168.1.20");
    ScopedEnv what("CRIBBAGE_WHATISMYIP_URL", "https://ip.example.org/");
    // Declared outside the program's block, so the network, like the home and environment
    // settings, outlives the program that uses them.
    NetMemoryNetwork network;
    network.StartRealClock();
    network.InstallFactory("192.168.1.20");
    ResetProgramModules();
    UseOpenGLRenderer();
    SetUpDisplaySettings();
    {
        Program program;
        EXPECT_EQ(program.Init(nullptr, (char*)""), 1);
        _EngCreateWindowParms parms = WindowedParms(640, 480);
        EXPECT_EQ(program.CreateMainWindowAndDevice("Title", "Cribbage Class", &parms), 1);
        Game* game = program.GetGame();
        if (!game) return drawn;
        MWin* mwin = game->GetMWin();
        RunFrames(program, 2);
        EXPECT_EQ(mwin->GetCurrentScreen(), GAME_MAIN_SCREEN_ID) << EngLogErrorRecords();
        SkipPlayerTypeQuestion(game);
        MpScreens* group = game->GetScreens()->GetMpScreens();
        DirectClientCC* client = group->GetDirectClientCC();
        DirectServerCC* server = group->GetDirectServerCC();
        if (id == MP_SCREEN_DIRECT_CLIENT)
        {
            EngFile file;
            // The history is written before the screen is opened. The records cover a plain name,
            // an empty name and one with an apostrophe; the client test expects the first record's
            // address and port in the status.
            if (file.CreateForWriting(client->GetIpListFileName(), 1))
            {
                file.Printf("192.168.1.31\n43310\n");
                file.Printf("_192.168.1.31_ _Kitchen laptop_ 43310\n");
                file.Printf("_10.0.0.12_ __ 43311\n");
                file.Printf("_82.15.201.7_ _Grandad's house_ 43310\n");
                file.Close();
            }
        }
        game->GetScreens()->GotoScreen(id, nullptr);
        RunFrames(program, 5);
        if (id == MP_SCREEN_DIRECT_CLIENT)
        {
            client->SearchCB();
            // The status line's next refresh, a second after the last.
            eng_main_time = eng_main_time + 1.0;
            RunFrames(program, 30);
            drawn.status = TextOf(client->GetButton(DIRECTCLIENT_STATUS));
            AreaOf(client->GetButton(DIRECTCLIENT_IP_LIST), drawn.areas[0]);
            AreaOf(client->GetButton(DIRECTCLIENT_IP), drawn.areas[1]);
            AreaOf(client->GetButton(DIRECTCLIENT_SEARCH), drawn.areas[2]);
            AreaOf(client->GetButton(DIRECTCLIENT_STATUS), drawn.areas[3]);
        }
        else
        {
            // Nothing is pressed for the host: after 35 frames in all it should already be
            // waiting.
            RunFrames(program, 30);
            drawn.status = TextOf(server->GetButton(DIRECTSERVER_STATUS));
            AreaOf(server->GetButton(DIRECTSERVER_LIP1), drawn.areas[0]);
            AreaOf(server->GetButton(DIRECTSERVER_WHAT_IS_MY_IP), drawn.areas[1]);
            AreaOf(server->GetButton(DIRECTSERVER_HOST), drawn.areas[2]);
            AreaOf(server->GetButton(DIRECTSERVER_STATUS), drawn.areas[3]);
        }
        // Screen and frame are taken before the peers are destroyed and the program shuts down.
        drawn.screen = mwin->GetCurrentScreen();
        drawn.frame = Grab(name);
        client->DestroyClient();
        server->DestroyServer();
        program.Shutdown();
    }
    // Reached once the program has left its scope; puts the process-wide renderer choice and main
    // state back for whatever test runs next.
    PlatRenderSetKind(PLAT_RENDER_NULL);
    EngMainResetForTests();
    if (__lsan_enable) __lsan_enable();
    return drawn;
}

double SpreadOf(const Frame& frame, const int* area)
{
    return Spread(frame, area[0], area[1], area[2], area[3]);
}
} // namespace

TEST(DirectScreensScreenshotTest, TheHostShowsItsAddressesWhileItWaits)
{
    const Drawn drawn = DrawDirectScreen(MP_SCREEN_DIRECT_SERVER, "direct_server");
    EXPECT_EQ(drawn.screen, MP_SCREEN_DIRECT_SERVER);
    EXPECT_NE(drawn.status.find("Waiting for opponent to connect"), std::string::npos) << drawn.status;
    // One area at 30 or below fails the test, and its first two ints are printed to tell which.
    for (const auto& area : drawn.areas)
        EXPECT_GT(SpreadOf(drawn.frame, area), 30.0) << area[0] << "," << area[1];
}

TEST(DirectScreensScreenshotTest, TheClientShowsItsHistoryWhileItSearches)
{
    const Drawn drawn = DrawDirectScreen(MP_SCREEN_DIRECT_CLIENT, "direct_client");
    EXPECT_EQ(drawn.screen, MP_SCREEN_DIRECT_CLIENT);
    // Searches for a part of the status, so other text around the address and port is allowed.
    EXPECT_NE(drawn.status.find("Trying to connect to  [ 192.168.1.31 : 43310 ]"), std::string::npos) << drawn.status;
    for (const auto& area : drawn.areas)
        EXPECT_GT(SpreadOf(drawn.frame, area), 30.0) << area[0] << "," << area[1];
}
