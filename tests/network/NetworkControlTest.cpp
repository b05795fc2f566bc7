// The lobby control and its network thread: the session lock between two real
// threads, and the lobby's login, logout, notices, chat and hand-over against
// the lobby server on the in-memory network, run by the real clock since the
// lobby's thread is a real one. The port mapping is a fake poll.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CribScreens.h"
#include "CurlInterface.h"
#include "EngDebug.h"
#include "EngFont.h"
#include "EngFrameHooks.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "EngMisc.h"
#include "EngWindow.h"
#include "Game.h"
#include "LobbyServer.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinController.h"
#include "MWinDesktop.h"
#include "MWinScreens.h"
#include "MWinTabPanel.h"
#include "MWinWindow.h"
#include "Mp.h"
#include "MpBase.h"
#include "MpChat.h"
#include "MpSystemGetIp.h"
#include "NetPeerMemory.h"
#include "NetworkControl.h"
#include "NetworkControlThread.h"
#include "PlatClock.h"
#include "Program.h"
#include "UserClass.h"
#include "ScopedEnv.h"

namespace
{
const EngUInt32 k_main = GAME_MAIN_SCREEN_ID;
const EngUInt32 k_options = NC_OPTIONS_SCREEN_ID;
const EngUInt32 k_network = NC_NETWORK_SCREEN_ID;

bool LogHas(const std::string& text)
{
    for (int i = 0; i < DebugGetNumMessages(); i++)
        if (std::string(DebugGetMessage(i)).find(text) != std::string::npos) return true;
    return false;
}

// An empty screen; the Network screen's stand-in also holds the lobby chat's
// three buttons and tells the lobby control while it is shown.
class PlainScreen : public MWinCollectionController, public NetworkScreenLink
{
  public:
    PlainScreen(const char* id, NetworkControl** control = nullptr) : m_id(id), m_control(control) {}
    char CreateCollection(MWin* mwin) override
    {
        MWinCollection* collection = mwin->GetDesktop()->AddCollection(m_id);
        if (!collection) return 0;
        _MWinWindowCreateInfo info;
        memset(&info, 0, sizeof(info));
        info.x = 20, info.y = 20, info.w = 600, info.h = 440;
        strcpy(info.title_texbut, "MWIN_TEXBUT_DEFAULT");
        strcpy(info.bg_texbut, "MainBg");
        strcpy(info.font, "Main");
        m_window = collection->AddWindow(m_id, &info);
        if (!m_window) return 0;
        m_window->SetController(this);
        if (m_control)
        {
            m_texts = m_window->AddTabPanel("ChatTexts", "StdBlack", 10, 200, 580, 160);
            m_entry =
                m_window->AddButton("ChatEntry", MWIN_BUTTON_TEXT_EDIT, "MWIN_TEXBUT_DEFAULT", "", 10, 370, 490, 26);
            m_send = m_window->AddButton("ChatSend", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Send", 510, 370, 80, 26);
        }
        return 1;
    }
    void ClearPointers() override
    {
        m_window = nullptr;
        m_texts = nullptr;
        m_entry = m_send = nullptr;
    }
    void StartingCB(void*) override
    {
        starts++;
        if (m_control && *m_control) (*m_control)->SetNetworkCC(this);
    }
    void TickCB() override {}
    void RenderCB(_MWinRenderStage) override {}
    char ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info) override
    {
        MpChat* chat = m_control && *m_control ? (*m_control)->GetChat() : nullptr;
        return chat && chat->ButtonPressed(button, info) ? 1 : 0;
    }

    MWinButton* GetButton(const char* id) override
    {
        if (!strcmp(id, "ChatEntry")) return m_entry;
        if (!strcmp(id, "ChatSend")) return m_send;
        return nullptr;
    }
    MWinTabPanel* GetChatPanel() override { return m_texts; }
    void ReleaseScreen() override { releases++; }
    void SetTitle(const char* text) override { title = text; }

    int starts = 0, releases = 0;
    std::string title;

  private:
    const char* m_id;
    NetworkControl** m_control;
    MWinWindow* m_window = nullptr;
    MWinTabPanel* m_texts = nullptr;
    MWinButton *m_entry = nullptr, *m_send = nullptr;
};

// What the session's callbacks and the port poll saw.
struct Seen
{
    std::vector<int> sounds;
    int pagesRefreshed = 0;
    int oldVersions = 0;
    bool mayLogIn = true;
    int portPolls = 0;
    int portAnswer = 0; // what the fake poll answers
    int portStops = 0;
    NetworkControlGameHasStartedCB resultCB = nullptr;
    void* resultContext = nullptr;
    bool preGameOk = true;
    int preGameScreens = 0;
    int controlsDestroyed = 0;
};
Seen* g_seen = nullptr;

class NetworkControlTest : public testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        // One lobby for the whole program, on the in-memory network by the real clock.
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

    void SetUp() override
    {
        EngMainResetForTests();
        DebugResetForTests();
        NetworkControlResetNoticesForTests();
        if (!CurlInterface_IsCurlInitialised()) CurlInterface_InitCurl();
        MpSystemGetIpResetForTests();
        MpSystemGetIpLookupIntoSlots(false);
        MpBaseSetup(0);
        server->SetOptions(LobbyServerOptions());
        lobbyEnv.reset(
            new ScopedEnv("CRIBBAGE_LOBBY_SERVER", ("127.0.0.1:" + std::to_string(server->LobbyPort())).c_str()));
        facilitatorEnv.reset(
            new ScopedEnv("CRIBBAGE_FACILITATOR_PORT", std::to_string(server->FacilitatorPort()).c_str()));
        eng_main_time = 1000.0;
        g_seen = &seen;
        NetworkControlSetPortMapping(
            [](EngUInt16, EngUInt16* external, char* lan, const char*, char)
            {
                g_seen->portPolls++;
                if (g_seen->portAnswer > 0)
                {
                    *external = 5000;
                    strcpy(lan, "127.0.0.1");
                }
                return g_seen->portAnswer;
            },
            [] { g_seen->portStops++; });
        NetworkControlHooks hooks = {};
        hooks.refreshOptionsPage = [](GameRegistry*) { g_seen->pagesRefreshed++; };
        NetworkControlSetHooks(&hooks);
        MpSetPreGameSetupHook(
            [](Mp*, _MpSystemConnectedGame*, int, NetworkControlGameHasStartedCB cb, void* context, char)
            {
                g_seen->resultCB = cb;
                g_seen->resultContext = context;
                return g_seen->preGameOk;
            });

        // A player in memory: the session takes the net program name from its account.
        ASSERT_TRUE(game.GetUser()->CreateNewUser("Mabel", "GB", 0));
        MWinScreens* screens = game.GetScreens();
        for (PlainScreen* screen : {&mainScreen, &optionsScreen, &networkScreen})
            screen->SetScreens(screens);
        ASSERT_TRUE(screens->AddScreen(k_main, &mainScreen));
        ASSERT_TRUE(screens->AddScreen(k_options, &optionsScreen));
        ASSERT_TRUE(screens->AddScreen(k_network, &networkScreen));
        screens->StartScreen(k_main, 1);
    }
    void TearDown() override
    {
        mp.reset();
        game.GetScreens()->RemoveAllScreens();
        NetworkControlSetPortMapping(nullptr, nullptr);
        NetworkControlSetHooks(nullptr);
        MpSetPreGameSetupHook(nullptr);
        MpBaseExit();
        MpSystemGetIpResetForTests();
        g_seen = nullptr;
        EngMainResetForTests();
        DebugResetForTests();
    }

    // A session of the private type (no account needed) with its lobby control.
    NetworkControl* MakeSession(EngUInt16 userId = 4660)
    {
        _MpSetup setup = {};
        setup.gameType = MPS_GAME_TYPE_PRIVATE;
        setup.programName = MP_LOGIN_PROGRAM_NAME;
        setup.programVersion = MP_LOGIN_PROGRAM_VERSION;
        setup.roomName = "Back Room";
        setup.userId = userId;
        setup.userName = "Mabel Brindle";
        setup.countryCode = "GB";
        setup.gameExtraText = "C";
        setup.accountVerified = 1;
        setup.lobbyServerIP = &options.LobbyServerIP;
        setup.quittingRecord = &options.QuittingRecord;
        setup.showOnline = setup.showOffline = 1;
        setup.lobby.font = &font;
        setup.lobby.mwin = game.GetMWin();
        setup.lobby.goToScreenCB = [](void*, int, int) {};
        setup.lobby.gotOldVersionCB = [](void*) { g_seen->oldVersions++; };
        setup.lobby.canUseLoginNowCB = [](void*) { return g_seen->mayLogIn; };
        setup.lobby.mainScreenId = k_main;
        setup.lobby.optionsScreenId = k_options;
        setup.lobby.port = 3000;
        setup.lobby.pictureName = "Data/Common/Online.png";
        setup.setupPreMpGameCB = [](void*) -> char { return 1; };
        setup.networkControlDestroyedCB = [](void*) { g_seen->controlsDestroyed++; };
        setup.goToPreMpGameScreenCB = [](void*) -> char
        {
            g_seen->preGameScreens++;
            return 1;
        };
        setup.sessionFlags[10] = 1; // this object's notes
        setup.sessionFlags[9] = 1;  // the thread's notes
        mp.reset(new Mp(&game, setup));
        control = mp->GetNetworkControl();
        // Sounds are taken straight from the queue.
        return control;
    }

    void Goto(EngUInt32 id) { game.GetScreens()->GotoScreen(id, nullptr); }
    EngUInt32 Current() { return game.GetMWin()->GetCurrentScreen(); }
    MWin* Win() { return game.GetMWin(); }
    std::string PopupText()
    {
        MWinButton* message = Win()->PopupGetButton(0);
        return message && message->GetTextP() ? message->GetTextP() : "";
    }

    // Ticks the session as the frame does, until the condition holds or ten
    // seconds have passed.
    bool TickUntil(const std::function<bool()>& done)
    {
        const double end = PlatClockNowSeconds() + 10.0;
        while (PlatClockNowSeconds() < end)
        {
            mp->Tick();
            if (done()) return true;
            EngMiscSleep(0.005);
        }
        return false;
    }
    bool TickControlUntil(const std::function<bool()>& done)
    {
        const double end = PlatClockNowSeconds() + 10.0;
        while (PlatClockNowSeconds() < end)
        {
            control->Tick();
            if (done()) return true;
            EngMiscSleep(0.005);
        }
        return false;
    }
    int ThreadState() { return control->GetThread() ? control->GetThread()->GetState() : -1; }
    bool LoggedIn() { return control->IsUserLoggedIn() && ThreadState() == NCT_STATE_LOGGED_IN; }

    // The login from the Network screen through the ports, which answer at once.
    void LogIn()
    {
        seen.portAnswer = 1;
        if (Current() != k_network) Goto(k_network);
        control->RequestLogin();
        ASSERT_TRUE(TickControlUntil([&] { return LoggedIn(); })) << EngLogErrorRecords();
        // The state change has been taken.
        control->Tick();
        control->Tick();
    }

    static NetMemoryNetwork* network;
    static LobbyServer* server;
    static int ticker;
    std::unique_ptr<ScopedEnv> lobbyEnv, facilitatorEnv;
    ScopedEnv lan{"CRIBBAGE_LAN_ADDRESS", "127.0.0.1"};
    ScopedEnv noStun{"CRIBBAGE_STUN_SERVERS", nullptr};
    ScopedEnv noSite{"CRIBBAGE_WEB_SITE", nullptr};
    Program program;
    Game game{&program, nullptr, -1};
    EngFont font;
    _MpOptions options{};
    NetworkControl* control = nullptr;
    std::unique_ptr<Mp> mp;
    Seen seen;
    PlainScreen mainScreen{"TestMain"}, optionsScreen{"TestOptions"}, networkScreen{"TestNetwork", &control};
};
NetMemoryNetwork* NetworkControlTest::network = nullptr;
LobbyServer* NetworkControlTest::server = nullptr;
int NetworkControlTest::ticker = 0;
} // namespace

TEST_F(NetworkControlTest, TheSessionLockFailsAtOnceWhileEitherThreadHoldsIt)
{
    MakeSession();
    std::atomic<int> step{0};
    std::atomic<bool> otherLocked{false}, otherRefused{false};
    // The other thread takes the lock, the main thread is refused, then the
    // other way round.
    std::thread other(
        [&]
        {
            otherLocked = control->LockMutex();
            step = 1;
            while (step.load() != 2)
                std::this_thread::yield();
            control->UnlockMutex();
            step = 3;
            while (step.load() != 4)
                std::this_thread::yield();
            otherRefused = !control->LockMutex();
            // Not its hold: the unlock is refused and the main thread keeps the lock.
            control->UnlockMutex();
            step = 5;
        });
    while (step.load() != 1)
        std::this_thread::yield();
    EXPECT_TRUE(otherLocked.load());
    const double before = PlatClockNowSeconds();
    EXPECT_FALSE(control->LockMutex());
    EXPECT_LT(PlatClockNowSeconds() - before, 1.0);
    EXPECT_TRUE(EngLogHasError("Already locked"));
    step = 2;
    while (step.load() != 3)
        std::this_thread::yield();
    ASSERT_TRUE(control->LockMutex());
    step = 4;
    while (step.load() != 5)
        std::this_thread::yield();
    other.join();
    EXPECT_TRUE(otherRefused.load());
    EXPECT_TRUE(control->IsMutexLocked());
    control->UnlockMutex();
    EXPECT_FALSE(control->IsMutexLocked());

    DebugResetForTests();
    control->UnlockMutex();
    EXPECT_TRUE(EngLogHasError("Mutex not locked."));
}

TEST_F(NetworkControlTest, HandOffsMadeWhileTheMainThreadHoldsTheLockAllArriveInOrder)
{
    MakeSession();
    std::vector<int> played;
    // The sounds go straight to a recorder instead of the game's sounds.
    _NetworkControlSetup lobby = {};
    lobby.font = &font;
    lobby.mwin = Win();
    lobby.playSoundCB = [](int sound, void* context) { ((std::vector<int>*)context)->push_back(sound); };
    lobby.playSoundContext = &played;
    NetworkControl recorder(&game, nullptr, lobby);
    ASSERT_TRUE(recorder.LockMutex());
    std::thread thread(
        [&]
        {
            for (int i = 0; i < 1000; i++)
                recorder.PlaySoundFromThread(i);
        });
    thread.join();
    recorder.UnlockMutex();
    recorder.Tick();
    ASSERT_EQ(1000u, played.size());
    for (int i = 0; i < 1000; i++)
        ASSERT_EQ(i, played[i]);
}

TEST_F(NetworkControlTest, ALoginFromTheNetworkScreenReportsItsStatesInOrderAndALogoutLeavesForTheMainScreen)
{
    MakeSession();
    LogIn();
    EXPECT_EQ(1u, server->Programs().size());
    EXPECT_STREQ("Mabel Brindle", server->Programs()[0].login.userName);
    EXPECT_EQ(3000, server->Programs()[0].login.loginPort);
    EXPECT_EQ("Lobby for \"Back Room\"", networkScreen.title);
    // The thread changed its state on its own side first, the main thread took
    // each change afterwards.
    std::vector<std::string> order;
    for (int i = 0; i < DebugGetNumMessages(); i++)
    {
        const std::string line = DebugGetMessage(i);
        for (const char* note : {"NCT> State: NEED LOGIN", "NCT> State: LOGGED IN", "NC> State: LOGGED IN"})
            if (line.find(note) != std::string::npos) order.push_back(note);
    }
    EXPECT_EQ((std::vector<std::string>{"NCT> State: NEED LOGIN", "NCT> State: LOGGED IN", "NC> State: LOGGED IN"}),
              order);
    ASSERT_NE(nullptr, control->GetChat());
    EXPECT_EQ(0, strncmp("Mabel", control->GetChat()->GetPlayerName(), 5));

    // A logout from the options page refreshes the page; one on the Network
    // screen goes to the main screen.
    control->LeaveNetworkScreen(0);
    EXPECT_EQ(k_main, Current());
    // The session removes its lobby control once the thread is gone, and says so.
    ASSERT_TRUE(TickUntil([&] { return mp->GetNetworkControl(1) == nullptr; }));
    EXPECT_EQ(1, seen.controlsDestroyed);
    EXPECT_TRUE(TickUntil([&] { return server->Programs().empty(); }));
}

TEST_F(NetworkControlTest, LoggedOutEventsRefreshTheOptionsPageOrLeaveTheNetworkScreen)
{
    MakeSession();
    LogIn();
    Goto(k_options);
    control->UserLoggedInOrOutFromThread(1);
    ASSERT_TRUE(TickUntil([&] { return seen.pagesRefreshed == 1; }));
    EXPECT_EQ(k_options, Current());

    Goto(k_network);
    control->UserLoggedInOrOutFromThread(1);
    ASSERT_TRUE(TickUntil([&] { return Current() == k_main; }));
    EXPECT_EQ(1, seen.pagesRefreshed);
}

TEST_F(NetworkControlTest, CancellingTheOpeningPortsPopupLogsInAtOnceAndIsNotAskedAgainUntilThePortChanges)
{
    MakeSession();
    seen.portAnswer = 0; // the mapping keeps working
    Goto(k_network);
    control->RequestLogin();
    control->Tick();
    ASSERT_TRUE(Win()->IsPopupOn());
    EXPECT_EQ(nullptr, control->GetThread());
    EXPECT_EQ(1, seen.portPolls);
    // The popup's only button is Cancel.
    Win()->PopupFinish(1);
    ASSERT_TRUE(TickControlUntil([&] { return LoggedIn(); }));
    EXPECT_EQ(1, seen.portStops);
    EXPECT_FALSE(Win()->IsPopupOn());

    // Logged out and in again with the same lobby control: no new question.
    control->RequestLogout();
    ASSERT_TRUE(TickControlUntil([&] { return control->GetThread() == nullptr; }));
    control->RequestLogin();
    control->Tick();
    EXPECT_FALSE(Win()->IsPopupOn());
    ASSERT_TRUE(TickControlUntil([&] { return LoggedIn(); }));
    EXPECT_EQ(1, seen.portPolls);

    // A new port is asked for again.
    control->RequestLogout();
    ASSERT_TRUE(TickControlUntil([&] { return control->GetThread() == nullptr; }));
    control->PortChangedFromOptions(3002);
    Goto(k_network);
    control->RequestLogin();
    control->Tick();
    EXPECT_TRUE(Win()->IsPopupOn());
    EXPECT_EQ(2, seen.portPolls);
}

TEST_F(NetworkControlTest, PortsStillOpeningAfterSixSecondsShowTheErrorThenTheLoginGoesOn)
{
    MakeSession();
    seen.portAnswer = 0;
    Goto(k_network);
    control->RequestLogin();
    control->Tick();
    ASSERT_TRUE(Win()->IsPopupOn());
    eng_main_time = eng_main_time + 5.9;
    control->Tick();
    EXPECT_EQ(nullptr, control->GetThread());
    eng_main_time = eng_main_time + 0.1;
    control->Tick();
    // The error replaced the question, and the login runs meanwhile.
    ASSERT_TRUE(Win()->IsPopupOn());
    EXPECT_EQ(0, PopupText().find("You may have problems connecting."));
    EXPECT_EQ(3000, control->GetOpenedPorts()[0]);
    EXPECT_EQ(3001, control->GetOpenedPorts()[1]);
    ASSERT_NE(nullptr, control->GetThread());
    Win()->PopupFinish(1);
    ASSERT_TRUE(TickControlUntil([&] { return LoggedIn(); }));
}

TEST_F(NetworkControlTest, ARefusedLoginEndsTheThreadAndShowsTheClientsTextOffTheNetworkScreen)
{
    LobbyServerOptions refusing;
    refusing.rejectReason = 3;
    refusing.rejectText = "Closed for the night.";
    server->SetOptions(refusing);
    MakeSession();
    seen.portAnswer = 1;
    Goto(k_network);
    control->RequestLogin();
    ASSERT_TRUE(TickUntil([&] { return Win()->IsPopupOn(); }));
    EXPECT_TRUE(LogHas("NC> State: LOGIN FAILED") || LogHas("NC> State: LOGGED OUT"));
    EXPECT_STREQ("Closed for the night.", control->GetFailureText());
    EXPECT_EQ("Closed for the night.", PopupText());
    EXPECT_NE(k_network, Current());
    // The thread ended by itself and goes once its state is LOGGED OUT.
    ASSERT_TRUE(TickUntil([&] { return control->GetThread() == nullptr; }));
    EXPECT_EQ(0, server->LogoutsSeen());
}

TEST_F(NetworkControlTest, ALoginNoticeOfKindThreeShowsOncePerRunAlsoAfterANewLogin)
{
    LobbyServerOptions noticing;
    noticing.noticeKind = 3;
    noticing.noticeTexts[0] = "Tonight";
    noticing.noticeTexts[1] = "Tournament at eight";
    server->SetOptions(noticing);
    MakeSession();
    LogIn();
    ASSERT_TRUE(TickControlUntil([&] { return Win()->IsPopupOn(); }));
    EXPECT_EQ("Tournament at eight", PopupText());
    Win()->PopupFinish(1);

    control->RequestLogout();
    ASSERT_TRUE(TickControlUntil([&] { return control->GetThread() == nullptr; }));
    Goto(k_network);
    LogIn();
    for (int i = 0; i < 5; i++)
        control->Tick();
    EXPECT_FALSE(Win()->IsPopupOn()) << PopupText();
}

TEST_F(NetworkControlTest, AnOwnLobbyChatLineShowsOnceAsTheServerSendsItBack)
{
    MakeSession();
    LogIn();
    MpChat* chat = control->GetChat();
    ASSERT_NE(nullptr, chat);
    // Typed into the panel as it draws itself.
    chat->SetButtons(nullptr, nullptr, nullptr);
    auto say = [&](const std::string& text)
    {
        chat->ProcessInput(ENG_INPUT_KEY_DOWN, ' ', 0);
        for (unsigned char c : text)
            chat->ProcessInput(ENG_INPUT_CHARACTER, c, 0);
        chat->ProcessInput(ENG_INPUT_KEY_DOWN, 13, 0);
    };
    auto count = [&](const std::string& text)
    {
        int n = 0;
        for (int i = 0; i < chat->GetLineCount(); i++)
            if (text == chat->GetChatEntryText(i)) n++;
        return n;
    };
    say("Good luck all");
    EXPECT_EQ(0, count("Good luck all"));
    say("Fifteen two");
    ASSERT_TRUE(TickControlUntil([&] { return count("Fifteen two") == 1; }));
    EXPECT_EQ(1, count("Good luck all"));
}

// A player who keeps still leaves the main loop resting: a lobby chat line
// that comes wakes it, and the pass the wake brings shows the line.
TEST_F(NetworkControlTest, AChatLineThatComesWakesTheMainLoopAndShowsInItsNextPass)
{
    MakeSession();
    LogIn();
    MpChat* chat = control->GetChat();
    ASSERT_NE(nullptr, chat);
    auto shown = [&]
    {
        for (int i = 0; i < chat->GetLineCount(); i++)
            if (!strcmp("Peg out", chat->GetChatEntryText(i))) return true;
        return false;
    };
    PlatClockTakeWake();
    ASSERT_TRUE(control->GetThread()->GetMpSystem()->SendChatText("Peg out"));
    // The main loop passes only when woken.
    const double end = PlatClockNowSeconds() + 60.0;
    while (!shown() && PlatClockNowSeconds() < end)
    {
        if (PlatClockTakeWake()) control->Tick();
        EngMiscSleep(0.005);
    }
    EXPECT_TRUE(shown()) << "the line came without a wake";
}

// Logged in with nothing under way, the network thread rests between its
// ticks until the client's next timer, not for the 10 ms tick; a request of
// the main thread and a packet arriving on the lobby's peer each end the rest.
TEST_F(NetworkControlTest, TheThreadRestsInTheLobbyAndWakesForARequestOrAPacket)
{
    // No keep-alive comes while the thread is watched: only what the test
    // does ends a rest early.
    LobbyServerOptions quiet_server;
    quiet_server.keepAlivePeriod = 30.0;
    server->SetOptions(quiet_server);
    MakeSession();
    LogIn();
    NetworkControlThread* thread = control->GetThread();
    ASSERT_NE(nullptr, thread);
    EXPECT_EQ(10, thread->GetTickSleepMs());
    auto until = [&](const std::function<bool()>& done)
    {
        const double end = PlatClockNowSeconds() + 60.0;
        while (PlatClockNowSeconds() < end)
        {
            control->Tick();
            if (done()) return true;
            EngMiscSleep(0.005);
        }
        return done();
    };
    ASSERT_TRUE(until([&] { return thread->GetLastPauseMs() >= 250; })) << thread->GetLastPauseMs();
    EXPECT_LE(thread->GetLastPauseMs(), (int)(MPS_LONGEST_REST * 1000));
    // Once the lists are in: a whole rest passed without a wake.
    auto quiet = [&]
    {
        for (int tries = 0; tries < 60; tries++)
        {
            const long long pauses = thread->GetPauses(), woken = thread->GetPausesWoken();
            if (!until([&] { return thread->GetPauses() >= pauses + 2; })) return false;
            if (thread->GetPausesWoken() == woken && thread->GetLastPauseMs() >= 250) return true;
        }
        return false;
    };

    // The rest the request came in is ended by a wake, not by its time (the
    // request makes no traffic: the lists are asked for again in 30 s).
    ASSERT_TRUE(quiet());
    long long woken = thread->GetPausesWoken();
    long long pauses = thread->GetPauses();
    thread->GetMpSystem()->RequestListsAgain(30.0);
    ASSERT_TRUE(until([&] { return thread->GetPauses() > pauses; }));
    EXPECT_GT(thread->GetPausesWoken(), woken);

    // The server sends the line back: its arrival wakes the thread.
    ASSERT_TRUE(quiet());
    woken = thread->GetPausesWoken();
    pauses = thread->GetPauses();
    ASSERT_TRUE(thread->GetMpSystem()->SendChatText("Peg out"));
    ASSERT_TRUE(until([&] { return thread->GetPauses() > pauses; }));
    EXPECT_GT(thread->GetPausesWoken(), woken);

    // The news of how the handed-over table's game began (here: it did not)
    // is taken at once; it makes no traffic.
    ASSERT_TRUE(quiet());
    woken = thread->GetPausesWoken();
    pauses = thread->GetPauses();
    thread->GameHasStarted(false);
    ASSERT_TRUE(until([&] { return thread->GetPauses() > pauses; }));
    EXPECT_GT(thread->GetPausesWoken(), woken);
}

// A new thread rests its longest until its client is set up; the login
// request ends that rest at once. The rest's end is read as the server takes
// the login's first message, while the thread is still in the login's tick:
// no packet of the login can have ended it.
TEST_F(NetworkControlTest, ALoginRequestEndsTheNewThreadsRestAtOnce)
{
    MakeSession();
    NetworkControlThread thread(&game, control, "Test:NCT", 0, 1, 0, 0, 0, 0, 1);
    ASSERT_TRUE(thread.Create("Test:NCT"));
    thread.SetTickInterval(NC_THREAD_TICK);
    auto until = [](const std::function<bool()>& done)
    {
        const double end = PlatClockNowSeconds() + 60.0;
        while (PlatClockNowSeconds() < end && !done())
            EngMiscSleep(0.005);
        return done();
    };
    ASSERT_TRUE(until([&] { return thread.GetPauses() >= 1; }));
    EXPECT_EQ((int)(MPS_LONGEST_REST * 1000), thread.GetLastPauseMs());

    _MpSystemUserInfo details = *thread.GetUserInfo();
    ASSERT_TRUE(mp->GetDetails(&details));
    details.loginPort = 3000;
    ASSERT_TRUE(thread.ReplaceUserInfo(details));
    const long long woken = thread.GetPausesWoken();
    const int inits = server->InitRequestsSeen();
    ASSERT_TRUE(thread.SetupMpSystem());
    std::atomic<long long> wokenAtLogin{-1};
    const int watch = network->AddTicker(
        [&](double)
        {
            if (wokenAtLogin.load() < 0 && server->InitRequestsSeen() > inits) wokenAtLogin = thread.GetPausesWoken();
        });
    EXPECT_TRUE(thread.RequestLogin());
    const bool sent = until([&] { return wokenAtLogin.load() >= 0; });
    network->RemoveTicker(watch);
    ASSERT_TRUE(sent);
    EXPECT_EQ(woken + 1, wokenAtLogin.load());
    EXPECT_TRUE(until([&] { return thread.GetState() == NCT_STATE_LOGGED_IN; })) << thread.GetState();
    thread.Logout();
}

TEST_F(NetworkControlTest, TheThreadRefusesALoginDuringANetworkGameAndDropsOneNotBegun)
{
    MakeSession();
    const int logins = server->LoginsSeen();
    NetworkControlThread thread(&game, control, "Test:NCT", 0, 1, 0, 0, 0, 0, 1);
    seen.mayLogIn = false;
    EXPECT_FALSE(thread.RequestLogin());
    EXPECT_EQ(NCT_STATE_LOGGED_OUT, thread.GetState());

    seen.mayLogIn = true;
    ASSERT_TRUE(thread.RequestLogin());
    EXPECT_EQ(NCT_STATE_NEED_LOGIN, thread.GetState());
    thread.Logout();
    EXPECT_EQ(NCT_STATE_LOGGED_OUT, thread.GetState());
    EXPECT_TRUE(LogHas("NCT> Logout: User not logged in."));
    EXPECT_EQ(logins, server->LoginsSeen());
    EXPECT_TRUE(server->Programs().empty());
}

TEST_F(NetworkControlTest, AStartedTableIsHandedOverUnderTheLockAndItsEndReleasesTheThread)
{
    MakeSession();
    LogIn();
    // The table's start as the network thread makes it, with the main thread
    // holding the lock at first: the record is made once the lock is free.
    ASSERT_TRUE(control->LockMutex());
    std::atomic<bool> created{false};
    std::atomic<int> step{0};
    std::thread table(
        [&]
        {
            _MpSystemConnectedGame* record = control->GetConnectedGameForStartingFromThread(1, 0, 0);
            created = record != nullptr;
            if (record) record->numPlayers = 2;
            step = 1;
            while (step.load() != 2)
                std::this_thread::yield();
            control->GetConnectedGameForStartingFromThread(0, 1, 0);
            control->ConnectionCompleteFromThread();
            step = 3;
        });
    control->UnlockMutex();
    while (step.load() != 1)
        std::this_thread::yield();
    EXPECT_TRUE(created.load());
    // The thread holds the lock for the players-ready wait.
    EXPECT_TRUE(control->IsMutexLocked());
    EXPECT_FALSE(control->LockMutex());
    step = 2;
    table.join();
    EXPECT_FALSE(control->IsMutexLocked());

    control->Tick();
    EXPECT_EQ(NC_CONNECTION_HANDED_OVER, control->GetConnectionState());
    EXPECT_EQ(1, seen.preGameScreens);
    ASSERT_NE(nullptr, seen.resultCB);
    ASSERT_NE(nullptr, mp->GetConnectedGame());
    EXPECT_EQ(2, mp->GetConnectedGame()->numPlayers);
    EXPECT_NE(nullptr, control->GetThread());

    // The session ended before its game started: the thread goes without a
    // logout and the lobby control stays.
    seen.resultCB(seen.resultContext, 0);
    EXPECT_EQ(NC_CONNECTION_NONE, control->GetConnectionState());
    EXPECT_EQ(nullptr, control->GetThread());
    EXPECT_EQ(nullptr, control->GetChat());
    mp->Tick();
    EXPECT_EQ(control, mp->GetNetworkControl(1));
}

TEST_F(NetworkControlTest, AHandOverTheSessionRefusesEndsAtOnce)
{
    MakeSession();
    LogIn();
    seen.preGameOk = false;
    ASSERT_NE(nullptr, control->GetConnectedGameForStartingFromThread(1, 0, 0));
    control->GetConnectedGameForStartingFromThread(0, 1, 0);
    control->ConnectionCompleteFromThread();
    control->Tick();
    EXPECT_EQ(NC_CONNECTION_NONE, control->GetConnectionState());
    EXPECT_EQ(0, seen.preGameScreens);
    EXPECT_EQ(nullptr, control->GetThread());
    EXPECT_FALSE(control->IsMutexLocked());
}
