// The lobby's Network screen in the whole program: its layout and login, the
// news lines on its Info button, its help page, and sleep mode. The program
// runs on the null renderer in a home of its own; the lobby server runs in
// memory by the real clock, since the lobby's thread is a real one. One test
// draws the screen on OpenGL (SDL's offscreen driver); its picture is saved
// when CRIBBAGE_SCREENSHOT_DIR is set.
#include <gtest/gtest.h>

#include <SDL.h>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CribScreens.h"
#include "CurlInterface.h"
#include "EngDebug.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "EngMisc.h"
#include "EngWhichDevice.h"
#include "EngWindow.h"
#include "EngWindow_PC.h"
#include "Game.h"
#include "LobbyClients.h"
#include "LobbyServer.h"
#include "MWin.h"
#include "MWinTabPanel.h"
#include "MWinButton.h"
#include "MWinDesktop.h"
#include "MWinTextures.h"
#include "MWinWindow.h"
#include "Mp.h"
#include "MpBase.h"
#include "MpChat.h"
#include "MpScreens.h"
#include "MpSystem.h"
#include "MpSystemGetIp.h"
#include "MpSystemInterface.h"
#include "NetPeerMemory.h"
#include "NetworkControl.h"
#include "NetworkControlThread.h"
#include "NetworkGame.h"
#include "NetworkScreen.h"
#include "PlatClock.h"
#include "PlatRender.h"
#include "Program.h"
#include "ProgramStart.h"
#include "ProgramWindow.h"
#include "ScopedEnv.h"
#include "ScreenFrame.h"
#include "Various.h"

extern "C" void __lsan_enable() __attribute__((weak));

namespace
{
const EngUInt32 k_main = CRIB_SCREEN_MAIN;
const EngUInt32 k_network = MP_SCREEN_NETWORK;

std::vector<std::string>* g_opened = nullptr;

bool LogHas(const std::string& text)
{
    for (int i = 0; i < DebugGetNumMessages(); i++)
        if (std::string(DebugGetMessage(i)).find(text) != std::string::npos) return true;
    return false;
}

class NetworkScreenTest : public testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        network = new NetMemoryNetwork(Options());
        network->InstallFactory("127.0.0.1");
        network->StartRealClock();
        server = new LobbyServer(LobbyServerOptions());
        ASSERT_TRUE(server->Start());
        ticker = network->AddTicker([](double now) { server->Tick(now); });
    }
    static void TearDownTestSuite()
    {
        network->RemoveTicker(ticker);
        delete server;
        delete network;
        server = nullptr;
        network = nullptr;
    }
    static NetMemoryOptions Options()
    {
        NetMemoryOptions options;
        options.latencyMs = 2;
        return options;
    }

    void SetUp() override { Start(false); }
    void TearDown() override { Stop(); }

    // The program at its main menu with the player Anna, the lobby's ports
    // open at once.
    void Start(bool openGL, const char* news = "")
    {
        if (!CurlInterface_IsCurlInitialised()) CurlInterface_InitCurl();
        LobbyServerOptions options;
        options.news = news;
        server->SetOptions(options);
        // The old settings go back first, so that the new ones stay.
        lobbyEnv.reset();
        facilitatorEnv.reset();
        lobbyEnv.reset(
            new ScopedEnv("CRIBBAGE_LOBBY_SERVER", ("127.0.0.1:" + std::to_string(server->LobbyPort())).c_str()));
        facilitatorEnv.reset(
            new ScopedEnv("CRIBBAGE_FACILITATOR_PORT", std::to_string(server->FacilitatorPort()).c_str()));
        ResetProgramModules();
        gl = openGL;
        if (openGL) UseOpenGLRenderer();
        SetUpDisplaySettings();
        NetworkControlResetNoticesForTests();
        MpSystemGetIpResetForTests();
        MpSystemGetIpLookupIntoSlots(false);
        NetworkControlSetPortMapping(
            [](EngUInt16, EngUInt16* external, char* lan, const char*, char)
            {
                *external = 5000;
                strcpy(lan, "127.0.0.1");
                return 1;
            },
            [] {});
        g_opened = &opened;
        VariousSetOpenerForTests(
            [](const char* url, double)
            {
                g_opened->push_back(url);
                return true;
            });
        program.reset(new Program());
        ASSERT_EQ(program->Init(nullptr, (char*)""), 1);
        _EngCreateWindowParms parms = WindowedParms(640, 480);
        ASSERT_EQ(program->CreateMainWindowAndDevice("Title", "Cribbage Class", &parms), 1);
        game = program->GetGame();
        ASSERT_NE(game, nullptr);
        RunFrames(*program, 2);
        ASSERT_EQ(Current(), k_main) << EngLogErrorRecords();
        SkipPlayerTypeQuestion(game);
        mwin = game->GetMWin();
        networkCC = game->GetScreens()->GetMpScreens()->GetNetworkCC();
    }
    void Stop()
    {
        if (program) program->Shutdown();
        program.reset();
        game = nullptr;
        NetworkControlSetPortMapping(nullptr, nullptr);
        VariousSetOpenerForTests(nullptr);
        EngWhichDeviceForceTabletKindForTests(0);
        MpSystemGetIpResetForTests();
        g_opened = nullptr;
        PlatRenderSetKind(PLAT_RENDER_NULL);
        EngMainResetForTests();
        DebugResetForTests();
        if (gl && __lsan_enable) __lsan_enable();
        gl = false;
    }

    EngUInt32 Current() { return game->GetMWin()->GetCurrentScreen(); }
    NetworkGame* Net() { return game->GetNetworkGame(); }
    NetworkControl* Control() { return Net()->GetNetworkControl(1); }
    bool LoggedIn()
    {
        NetworkControl* control = Control();
        return control && control->IsUserLoggedIn() && control->GetThread() &&
               control->GetThread()->GetState() == NCT_STATE_LOGGED_IN;
    }
    // The program's frames until the condition holds or ten seconds have passed.
    bool FramesUntil(const std::function<bool()>& done)
    {
        const double end = PlatClockNowSeconds() + 10.0;
        while (PlatClockNowSeconds() < end)
        {
            RunFrames(*program, 1);
            if (done()) return true;
            EngMiscSleep(0.005);
        }
        return false;
    }
    // A private room's session, which opens the Network screen, logged in.
    void EnterLobby()
    {
        ASSERT_TRUE(Net()->Setup(MPS_GAME_TYPE_PRIVATE, "Back Room", 1)) << EngLogErrorRecords();
        ASSERT_EQ(Current(), k_network);
        ASSERT_TRUE(FramesUntil([&] { return LoggedIn(); })) << EngLogErrorRecords();
        RunFrames(*program, 3);
    }
    std::string PopupText()
    {
        MWinButton* message = mwin->PopupGetButton(0);
        return mwin->IsPopupOn() && message && message->GetTextP() ? message->GetTextP() : "";
    }
    void WindowEvent(Uint8 kind)
    {
        EngWindowEvent_PC event;
        memset(&event, 0, sizeof(event));
        event.sdl.type = SDL_WINDOWEVENT;
        event.sdl.window.event = kind;
        event.sdl.window.windowID = SDL_GetWindowID(program->GetWindow()->GetHandle_PC()->sdl);
        program->GetWindow()->HandleEvent_PC(&event);
    }
    void Press(const char* id)
    {
        MWinButton* button = networkCC->GetButton(id);
        ASSERT_NE(button, nullptr) << id;
        networkCC->ButtonsCallback(button, nullptr);
    }

    static NetMemoryNetwork* network;
    static LobbyServer* server;
    static int ticker;
    TempProgramHome home;
    std::unique_ptr<ScopedEnv> lobbyEnv, facilitatorEnv;
    ScopedEnv lan{"CRIBBAGE_LAN_ADDRESS", "127.0.0.1"};
    ScopedEnv noStun{"CRIBBAGE_STUN_SERVERS", nullptr};
    ScopedEnv noSite{"CRIBBAGE_WEB_SITE", nullptr};
    std::unique_ptr<Program> program;
    Game* game = nullptr;
    MWin* mwin = nullptr;
    NetworkCC* networkCC = nullptr;
    std::vector<std::string> opened;
    bool gl = false;
};
NetMemoryNetwork* NetworkScreenTest::network = nullptr;
LobbyServer* NetworkScreenTest::server = nullptr;
int NetworkScreenTest::ticker = 0;
} // namespace

TEST_F(NetworkScreenTest, TheScreenLogsInAsItOpensAndBackKeepsTheLogin)
{
    ASSERT_TRUE(Net()->Setup(MPS_GAME_TYPE_PRIVATE, "Back Room", 1));
    ASSERT_EQ(Current(), k_network);
    MWinWindow* window = networkCC->GetWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_NE(mwin->GetDesktop()->GetCollectionFromID("Network", 0), nullptr);
    ASSERT_NE(window->GetHideButton(), nullptr);
    ASSERT_NE(window->GetExtraButton(), nullptr);
    EXPECT_STREQ(window->GetExtraButton()->GetTextP(), "Help");
    for (int member = 0; member < NETWORK_NUM_MEMBERS; member++)
        EXPECT_NE(networkCC->GetButton(member), nullptr) << member;
    // Where the lobby's controls sit: the players' table right, the games
    // and the chat left, the status line along the bottom.
    struct Placed
    {
        const char* id;
        float x, y, w, h;
    } placed[] = {{"Players", 310, 25, 320, 385},   {"Games", 10, 25, 275, 80},   {"CreateGame", 13, 110, 87, 20},
                  {"ChatTexts", 10, 290, 275, 100}, {"Status", 80, 420, 480, 25}, {"ChatEntry", 10, 390, 230, 20}};
    for (const Placed& p : placed)
    {
        float x, y, w, h;
        networkCC->GetButton(p.id)->GetAreaParts(&x, &y, &w, &h);
        EXPECT_EQ(std::vector<float>({x, y, w, h}), std::vector<float>({p.x, p.y, p.w, p.h})) << p.id;
    }
    EXPECT_FALSE(networkCC->GetButton("ReportPlayer")->IsShown());
    EXPECT_TRUE(networkCC->GetButton("Sleep")->IsActive());

    ASSERT_TRUE(FramesUntil([&] { return LoggedIn(); })) << EngLogErrorRecords();
    ASSERT_TRUE(FramesUntil([&] { return std::string(window->GetTitleText()) == "Lobby for \"Back Room\""; }));
    // The lobby's chat writes into the screen's chat table.
    ASSERT_NE(Control()->GetChat(), nullptr);
    EXPECT_TRUE(Control()->IsLobbyChatShown(0));

    // Back leaves for the main menu and stays in the lobby.
    mwin->PopupTurnOff();
    DebugResetForTests();
    networkCC->ButtonsCallback(window->GetHideButton(), nullptr);
    EXPECT_EQ(Current(), k_main);
    // The screen's page went once, with the screen.
    EXPECT_FALSE(EngLogHasError("collection")) << EngLogErrorRecords();
    EXPECT_EQ(mwin->GetDesktop()->GetCollectionFromID("Network", 0), nullptr);
    RunFrames(*program, 5);
    EXPECT_TRUE(LoggedIn());
    EXPECT_EQ(server->Programs().size(), 1u);
}

TEST_F(NetworkScreenTest, OnATabletSleepIsInactive)
{
    EngWhichDeviceForceTabletKindForTests(1);
    ASSERT_TRUE(Net()->Setup(MPS_GAME_TYPE_PRIVATE, "Back Room", 1));
    ASSERT_EQ(Current(), k_network);
    EXPECT_FALSE(networkCC->GetButton("Sleep")->IsActive());
    EXPECT_FALSE(networkCC->GetButton("SleepInfo")->IsActive());
    EXPECT_TRUE(networkCC->GetButton("ChatInfo")->IsActive());
}

TEST_F(NetworkScreenTest, InfoAndHelpPopupsAndTheHelpPageOnlyWithAWebSite)
{
    EnterLobby();
    mwin->PopupTurnOff();
    Press("SleepInfo");
    EXPECT_EQ(PopupText().find("Pressing \"Sleep\" puts the game in sleep mode."), 0u);
    mwin->PopupTurnOff();
    Press("ChatInfo");
    EXPECT_EQ(PopupText().find("As well as typing in the field provided"), 0u);
    mwin->PopupTurnOff();

    // Without the maker's web site there is no help page to offer.
    networkCC->ButtonsCallback(networkCC->GetWindow()->GetExtraButton(), nullptr);
    EXPECT_FALSE(mwin->IsPopupOn());
    EXPECT_TRUE(LogHas("network help page is not offered"));

    ScopedEnv site("CRIBBAGE_WEB_SITE", "http://127.0.0.1:9");
    networkCC->ButtonsCallback(networkCC->GetWindow()->GetExtraButton(), nullptr);
    EXPECT_EQ(PopupText(), "Go online to the network help page?");
    // Cancel stays.
    mwin->PopupFinish(0);
    EXPECT_EQ(Current(), k_network);
    EXPECT_TRUE(opened.empty());
    networkCC->ButtonsCallback(networkCC->GetWindow()->GetExtraButton(), nullptr);
    mwin->PopupFinish(1);
    EXPECT_EQ(Current(), k_main);
    ASSERT_EQ(opened.size(), 1u);
    // A private room is type 10, sent one higher.
    EXPECT_EQ(opened[0], "http://127.0.0.1:9/cgi-bin/network/HelpIG.cgi?game=Cribbage&version=4210&platform=W&gt1=11");
    ASSERT_TRUE(FramesUntil([&] { return !LoggedIn(); }));
    EXPECT_TRUE(FramesUntil([&] { return server->Programs().empty(); }));
}

TEST_F(NetworkScreenTest, ASingleNewsLineShowsFiveSecondsThenTheInfoButtonGoesBackToTheLobby)
{
    Stop();
    Start(false, "Big game tonight");
    EnterLobby();
    NetworkControl* control = Control();
    ASSERT_EQ(control->GetInfoMessages(), (std::vector<std::string>{"Big game tonight", ""}));
    MWinButton* info = networkCC->GetButton("Info");
    MpSystemInterface* lobby = control->GetLobbyInterface();
    ASSERT_NE(lobby, nullptr);
    // The lobby leaves the Info button to the news meanwhile.
    EXPECT_EQ(lobby->GetSettings()->controls[MPSI_CONTROL_INFO], nullptr);

    eng_frame_time = 0.1f; // 1.6 units a frame
    control->TickInfoMessages();
    EXPECT_STREQ(info->GetTextP(), "Big game tonight");
    EXPECT_EQ(info->GetBackTexBut(), mwin->GetTextures()->GetTexButNumFromID("Black2"));
    struct Step
    {
        int frames;      // frames since the line came up
        float textAlpha; // the line's alpha times 0.6
        const char* text;
    } steps[] = {{5, 0.0f, "Big game tonight"},
                 {13, 0.6f, "Big game tonight"},
                 // Past 7.5 units the line drops to a quarter and fades from there.
                 {47, 0.6f * 0.25f, "Big game tonight"},
                 {50, 0.0f, "Big game tonight"},
                 {51, 0.0f, ""}};
    int done = 1;
    for (const Step& step : steps)
    {
        while (done < step.frames)
        {
            control->TickInfoMessages();
            done++;
        }
        SCOPED_TRACE(step.frames);
        EXPECT_EQ(std::string(info->GetTextP() ? info->GetTextP() : ""), step.text);
        if (step.frames < 50)
        {
            // The lobby's own frames may have moved the cycle on by a part of a frame.
            EXPECT_NEAR(info->GetTextColour().a, step.textAlpha, 0.05f);
        }
    }
    // Five seconds more for the empty line, then the lobby has its button back.
    for (int i = 0; i < 49; i++)
        control->TickInfoMessages();
    EXPECT_EQ(control->GetInfoMessages().size(), 2u);
    control->TickInfoMessages();
    EXPECT_TRUE(control->GetInfoMessages().empty());
    EXPECT_EQ(lobby->GetSettings()->controls[MPSI_CONTROL_INFO], info);
    EXPECT_NEAR(info->GetTextColour().a, 0.8f, 0.01f);
}

TEST_F(NetworkScreenTest, MinimisingInTheLobbySleepsAndRestoringWakesWithoutASecondRestore)
{
    EnterLobby();
    NetworkControl* control = Control();
    WindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    ASSERT_TRUE(control->IsAsleep());
    EXPECT_EQ(program->m_minimised_cb, &NetworkControl::MinimizedTickAndRenderCB_Static);
    EXPECT_EQ(control->GetThread()->GetTickSleepMs(), 50);
    EXPECT_TRUE(game->IsNetworkAsleep());

    // Asleep the lobby draws nothing, takes no input and Back is refused.
    DebugResetForTests();
    control->Render();
    control->ProcessInput(0, 0, 0);
    control->BackCB();
    EXPECT_EQ(Current(), k_network);
    EXPECT_EQ(EngLogErrorCount(), 3) << EngLogErrorRecords();
    // The game's frames draw nothing and drop input meanwhile: Space would start a lobby chat.
    DebugResetForTests();
    const int scenes = PlatNullRenderCountCalls("BeginScene");
    RunFrames(*program, 2);
    EXPECT_EQ(PlatNullRenderCountCalls("BeginScene"), scenes);
    EXPECT_FALSE(EngLogHasError("Should not be called while asleep"));
    EXPECT_EQ(game->InputEvent(ENG_INPUT_KEY_DOWN, ' ', 0), 0);
    EXPECT_FALSE(control->IsChatActive());

    // The player restores the window: the wake does not restore it again.
    DebugResetForTests();
    WindowEvent(SDL_WINDOWEVENT_RESTORED);
    program->m_minimised_cb(1, 0, program->m_minimised_cb_context);
    EXPECT_FALSE(control->IsAsleep());
    EXPECT_EQ(program->m_minimised_cb, nullptr);
    EXPECT_EQ(control->GetThread()->GetTickSleepMs(), 10);
    EXPECT_FALSE(EngLogHasError("Not minimized"));
    EXPECT_TRUE(LoggedIn());
    const int awake = PlatNullRenderCountCalls("BeginScene");
    RunFrames(*program, 1);
    EXPECT_GT(PlatNullRenderCountCalls("BeginScene"), awake) << "awake, the frames draw again";

    // Someone in the lobby wants a game: the wake restores the window.
    WindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    ASSERT_TRUE(control->IsAsleep());
    DebugResetForTests();
    PlatClockTakeWake();
    control->WakeUpIfAsleepFromThread();
    // What the network's thread brings ends the main loop's rest at once.
    EXPECT_TRUE(PlatClockTakeWake());
    ASSERT_TRUE(FramesUntil([&] { return !control->IsAsleepFlag(); }));
    EXPECT_TRUE(LogHas("NC> Waking up."));
    EXPECT_TRUE(EngLogHasError("Not minimized")) << "the window was asked to come back";
}

TEST_F(NetworkScreenTest, TheSleepButtonRefusesWithoutALoginOrWhileATableIsSetUp)
{
    ASSERT_TRUE(Net()->Setup(MPS_GAME_TYPE_PRIVATE, "Back Room", 1));
    Press("Sleep");
    EXPECT_EQ(PopupText(), "You must be logged in to use this feature.");
    mwin->PopupTurnOff();
    ASSERT_TRUE(FramesUntil([&] { return LoggedIn(); }));
    RunFrames(*program, 3);
    mwin->PopupTurnOff();

    // A popup up: the button does nothing.
    mwin->PopupMessage("Something else");
    Press("Sleep");
    EXPECT_EQ(PopupText(), "Something else");
    EXPECT_FALSE(Control()->IsAsleep());
    mwin->PopupTurnOff();

    MpSystem* client = Control()->GetMpSystem();
    // The lobby's lists have come.
    ASSERT_TRUE(FramesUntil(
        [&]
        {
            const int state = client->GetState();
            return state == MPS_STATE_DONE_GETTING_PLAYERS_LIST ||
                   (state == MPS_STATE_IDLE && client->GetNumPlayers() > 0);
        }));
    Press("CreateGame");
    ASSERT_TRUE(FramesUntil([&] { return client->IsLobbyHosting(); })) << EngLogErrorRecords();
    mwin->PopupTurnOff();
    Press("Sleep");
    EXPECT_EQ(PopupText(), "You can not sleep while setting up a game.");
    EXPECT_FALSE(Control()->IsAsleep());
    mwin->PopupTurnOff();

    Press("GameEnd");
    ASSERT_TRUE(FramesUntil([&] { return !client->IsLobbyHosting(); }));
    mwin->PopupTurnOff();
    Press("Sleep");
    EXPECT_TRUE(Control()->IsAsleep()) << EngLogErrorRecords();
    EXPECT_FALSE(mwin->IsPopupOn());
}

TEST_F(NetworkScreenTest, TheLobbyScreenDrawnOnOpenGL)
{
    Stop();
    Start(true, "Welcome to the lobby");
    EnterLobby();
    mwin->PopupTurnOff();
    // The status line's login message fades, and the news line shows in its place.
    FramesUntil([&] { return !networkCC->GetButton("Status")->IsShown(); });
    RunFrames(*program, 5);
    // Three seconds into the news line, at its full strength.
    eng_frame_time = 0.1f;
    for (int i = 0; i < 20; i++)
        Control()->TickInfoMessages();
    program->RenderCB();
    program->RenderCB();
    const Frame frame = Grab("network_lobby");
    // The tables and the chat are framed; the captions are text.
    auto spread = [&](const char* id)
    {
        int x, y, w, h;
        networkCC->GetButton(id)->GetDrawnAreaInts(&x, &y, &w, &h);
        return Spread(frame, x, y, w, h);
    };
    for (const char* id : {"CreateGame", "JoinGame", "Sleep", "GamesText", "ChatSend", "Info"})
        EXPECT_GT(spread(id), 30.0) << id;
    EXPECT_GT(Brightness(frame, 0, 0, 640, 480), 5.0);
    // With no games and no current game, both tables still look like tables:
    // their column headings are written and their empty rows are laid out below.
    for (const char* id : {"Games", "GamePlayers"})
    {
        MWinTabPanel* table = (MWinTabPanel*)networkCC->GetButton(id);
        ASSERT_EQ(table->GetType(), MWIN_BUTTON_TAB_PANEL) << id;
        EXPECT_EQ(table->GetNumRows(), 0) << id;
        EXPECT_EQ(table->GetNumColumns(), 2) << id;
        EXPECT_GT(table->GetRowsPerPage(), 0) << id;
        int x, y, w, h;
        table->GetDrawnAreaInts(&x, &y, &w, &h);
        const int header = (int)table->GetHeaderHeight();
        ASSERT_GT(header, 0) << id;
        EXPECT_GT(Spread(frame, x, y, w / 3, header), 30.0) << id << ": headings";
    }
}

TEST_F(NetworkScreenTest, TheSleepButtonDoesNothingWhileAnInvitationWaitsForAnAnswer)
{
    EnterLobby();
    mwin->PopupTurnOff();
    MpSystem* client = Control()->GetMpSystem();

    // Another program in the same room sets up a table and invites the player.
    LobbyClient ben(2001, 3100, "Ben Hall", 2);
    ben.info.gameType = MPS_GAME_TYPE_PRIVATE;
    strcpy(ben.info.loginProgramName, MP_LOGIN_PROGRAM_NAME);
    ben.info.loginVersion = MP_LOGIN_PROGRAM_VERSION;
    strcpy(ben.info.netProgramName, "Cribbage");
    strcpy(ben.info.userExtraInfo, "Back Room");
    ASSERT_TRUE(ben->ControlLoginUser(false)) << ben->GetErrorText();
    auto both = [&](const std::function<bool()>& done)
    {
        return FramesUntil(
            [&]
            {
                ben->ControlTick();
                return done();
            });
    };
    auto annaIndex = [&]
    {
        std::vector<_MpSystemPlayerList> players = ben->GetPlayersCopy();
        for (size_t i = 0; i < players.size(); i++)
            if (!strcmp(players[i].userName, "Anna")) return (int)i;
        return -1;
    };
    ASSERT_TRUE(both([&] { return annaIndex() >= 0; })) << EngLogErrorRecords();
    ben->LobbyRequestCreateGame();
    ASSERT_TRUE(both([&] { return ben->IsLobbyHosting(); })) << EngLogErrorRecords();
    const int anna = annaIndex();
    ben->LobbyRequestInvitePlayers(&anna, 1);
    ASSERT_TRUE(both([&] { return client->IsLobbyRequestPending(); })) << EngLogErrorRecords();
    mwin->PopupTurnOff();
    Press("Sleep");
    EXPECT_FALSE(Control()->IsAsleep());
    EXPECT_FALSE(mwin->IsPopupOn()) << PopupText();
    ben->LogoutUser();
}

TEST_F(NetworkScreenTest, PhonesAndTabletsGetShorterCaptionsAndNoChatOrSleep)
{
    struct Layout
    {
        int layout;
        float y;
        const char* create;
        const char* join;
        const char* playersText;
        bool infoShown;
    } layouts[] = {{1, 50, "Create", "Join", "Players", false},
                   {2, 55, "Create", "Join", "Players Online", false},
                   {3, 35, "Create Game", "Join Game", "Players Online", true},
                   {4, 40, "Create Game", "Join Game", "Players Online", true}};
    MWinDesktop* desktop = mwin->GetDesktop();
    for (const Layout& l : layouts)
    {
        SCOPED_TRACE(l.layout);
        MWinCollection* collection = desktop->AddCollection("NetworkLayout");
        ASSERT_NE(collection, nullptr);
        MWinWindow* window = networkCC->AddWindowToCollection(collection, l.layout);
        ASSERT_NE(window, nullptr);
        _Dimension area;
        window->GetArea(&area);
        EXPECT_EQ(area.y, l.y);
        EXPECT_EQ(area.y + area.h, 480.0f) << "the window reaches the bottom";
        EXPECT_STREQ(networkCC->GetButton("CreateGame")->GetTextP(), l.create);
        EXPECT_STREQ(networkCC->GetButton("JoinGame")->GetTextP(), l.join);
        EXPECT_STREQ(networkCC->GetButton("PlayersText")->GetTextP(), l.playersText);
        EXPECT_STREQ(networkCC->GetButton("ChatSend")->GetTextP(), "Chat");
        EXPECT_EQ(networkCC->GetButton("Info")->IsShown() != 0, l.infoShown);
        for (const char* hidden : {"Sleep", "SleepInfo", "ChatTitleText", "ChatTexts", "ChatEntry", "ChatInfo"})
            EXPECT_FALSE(networkCC->GetButton(hidden)->IsShown()) << hidden;
        EXPECT_TRUE(networkCC->GetButton("Players")->IsShown());
        desktop->RemoveCollection("NetworkLayout");
        networkCC->ClearPointers();
    }
}
