// The game's network glue: making and removing the session, the computer's
// sleep and wake around a lobby login or a match, leaving a match as the
// program closes, and the frame's calls. A headless game on the null
// renderer; the lobby server runs in memory by the real clock, since the
// lobby's thread is a real one.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CribScreens.h"
#include "Cribbage.h"
#include "CurlInterface.h"
#include "EngDebug.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "EngMisc.h"
#include "EngSound.h"
#include "EngWindow.h"
#include "Game.h"
#include "GameMenu.h"
#include "HostedMatchRecord.h"
#include "LobbyServer.h"
#include "MWin.h"
#include "MWinController.h"
#include "MWinDesktop.h"
#include "MWinScreens.h"
#include "MWinWindow.h"
#include "Mp.h"
#include "MpBase.h"
#include "MpChat.h"
#include "MpPreGameControl.h"
#include "MpSounds.h"
#include "MpSystemGetIp.h"
#include "NetPeerMemory.h"
#include "NetworkControl.h"
#include "NetworkControlThread.h"
#include "NetworkGame.h"
#include "PlatAudio.h"
#include "PlatClock.h"
#include "Program.h"
#include "Resolution.h"
#include "ScopedEnv.h"
#include "Sets.h"
#include "Sounds.h"
#include "UserClass.h"
#include "UserInfo.h"

namespace
{
// Each of these ids gets a PlainScreen in SetUp, so a test can read where the glue went from
// Current() without the real screens being built.
const EngUInt32 k_main = GAME_MAIN_SCREEN_ID;
const EngUInt32 k_network = NC_NETWORK_SCREEN_ID;
const EngUInt32 k_pre_game = NETWORK_GAME_PRE_GAME_SCREEN_ID;
const EngUInt32 k_paused = NETWORK_GAME_PAUSED_SCREEN_ID;

// An empty screen under a given id.
class PlainScreen : public MWinCollectionController
{
  public:
    // The pointer is kept, not copied, so the text must outlive the screen. The fixture passes
    // string literals.
    explicit PlainScreen(const char* id) : m_id(id) {}
    // One id names both the collection and its single window. Returns 0 as soon as either cannot
    // be made, and 1 once the window has this object as its controller.
    char CreateCollection(MWin* mwin) override
    {
        MWinCollection* collection = mwin->GetDesktop()->AddCollection(m_id);
        if (!collection) return 0;
        _MWinWindowCreateInfo info;
        // Zeroed first, so the fields not filled in below are zero and not whatever was on the
        // stack.
        memset(&info, 0, sizeof(info));
        info.x = 20, info.y = 20, info.w = 600, info.h = 440;
        strcpy(info.title_texbut, "MWIN_TEXBUT_DEFAULT");
        strcpy(info.bg_texbut, "MainBg");
        strcpy(info.font, "Main");
        MWinWindow* window = collection->AddWindow(m_id, &info);
        if (!window) return 0;
        window->SetController(this);
        return 1;
    }
    void ClearPointers() override {}
    void StartingCB(void*) override {}
    void TickCB() override {}
    void RenderCB(_MWinRenderStage) override {}
    char ButtonsCallback(MWinButton*, _MWinButtonCallbackInfo*) override { return 0; }

  private:
    const char* m_id;
};

// What the glue asked of the screens above it.
struct Seen
{
    // One entry for each call of the hook, in order: 1 for suspended, 0 for resumed. A sleep and a
    // wake that both reach the screen give {1, 0}.
    std::vector<int> suspended;
    std::vector<int> leftReasons; // the session's own left reason when the pre-game screen was left
    int leaves = 0;
    int mainMenus = 0;
    bool gameRunning = false;
};
// The hooks and callbacks set in SetUp are lambdas that capture nothing, so they reach the running
// test through these three pointers. SetUp must fill them before a hook can run, and TearDown may
// clear g_game and g_seen only after the last one has.
Seen* g_seen = nullptr;
Game* g_game = nullptr;
NetworkGame* g_network_game = nullptr;

// The network and the lobby server are shared by the whole suite, while each test gets its own
// Program, Game and NetworkGame. A test drives the NetworkGame directly and reads the outcome from
// the current screen, the session pointers, the error log and Seen.
class NetworkGameTest : public testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        network = new NetMemoryNetwork(Options());
        network->InstallFactory("127.0.0.1");
        network->StartRealClock();
        server = new LobbyServer(LobbyServerOptions());
        ASSERT_TRUE(server->Start());
        // From here the network calls the server's Tick, so no test has to. The lambda reads the
        // static server pointer each time, which is why the ticker must go before the server does.
        ticker = network->AddTicker([](double now) { server->Tick(now); });
    }
    static void TearDownTestSuite()
    {
        // The reverse of the set-up: first the ticker, which calls into the server, then the
        // server, then the network it runs on.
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
        // These resets clear state that belongs to the process, not to the fixture, so an error
        // logged by an earlier test cannot satisfy a later EngLogHasError.
        EngMainResetForTests();
        DebugResetForTests();
        NetworkControlResetNoticesForTests();
        // TearDown leaves curl initialised, so from the second test on this is normally skipped.
        if (!CurlInterface_IsCurlInitialised()) CurlInterface_InitCurl();
        MpSystemGetIpResetForTests();
        MpSystemGetIpLookupIntoSlots(false);
        MpBaseSetup(0);
        // The port is asked of the running server and joined to the loopback address, the same
        // address the in-memory network was installed for.
        lobbyEnv.reset(
            new ScopedEnv("CRIBBAGE_LOBBY_SERVER", ("127.0.0.1:" + std::to_string(server->LobbyPort())).c_str()));
        facilitatorEnv.reset(
            new ScopedEnv("CRIBBAGE_FACILITATOR_PORT", std::to_string(server->FacilitatorPort()).c_str()));
        eng_main_time = 1000.0;
        // The lobby's ports open at once.
        NetworkControlSetPortMapping(
            [](EngUInt16, EngUInt16* external, char* lan, const char*, char)
            {
                *external = 5000;
                strcpy(lan, "127.0.0.1");
                return 1;
            },
            [] {});

        // Game takes a pointer to Program, and NetworkGame below takes one to Game, so they are
        // built in this order and TearDown destroys them in reverse.
        program.reset(new Program());
        game.reset(new Game(program.get(), nullptr, -1));
        g_game = game.get();
        g_seen = &seen;
        // Zeroed, so a hook that is not set below stays null.
        NetworkGameHooks hooks = {};
        hooks.returnToMainMenu = [](GameRegistry*)
        {
            g_seen->mainMenus++;
            g_game->GetScreens()->GotoScreen(k_main, nullptr);
        };
        hooks.setupPreMpGame = [](GameRegistry*, MpPreGameControl* session)
        { return g_game->GetScreens()->GetPreMpGameCC()->SetupCallbacks(session); };
        hooks.leavePreMpGame = [](GameRegistry*)
        {
            // The reason is read before LeaveMatch runs, so it is the one the glue had set by the
            // time it called this step. With no session, or no match in it, -1 is recorded.
            MpPreGameControl* session = g_game->GetMp(1) ? g_game->GetMp()->GetMpPreGameControl(1) : nullptr;
            g_seen->leftReasons.push_back(session ? session->GetSessionVars().localLeftReason : -1);
            g_seen->leaves++;
            g_game->GetScreens()->GetPreMpGameCC()->LeaveMatch();
        };
        hooks.setLocalPlayerSuspended = [](GameRegistry*, char suspended) { g_seen->suspended.push_back(suspended); };
        NetworkGameSetHooks(&hooks);

        // The game's own values, with callbacks the test answers.
        const char flags[MP_SESSION_FLAGS] = {0, 0, 1, 1, 0, 1, 0, 1, 0, 1, 1, 1, 1};
        // The first callback keeps Game's own session pointer in step: the new Mp when one is
        // made, null when it is removed. The second answers whether a game is running from Seen,
        // so a test can choose the answer without dealing a hand.
        networkGame.reset(new NetworkGame(
            game.get(), 0, MP_LOGIN_PROGRAM_NAME, MP_LOGIN_PROGRAM_VERSION, 2, 2, 0, flags, 0, 0, nullptr, nullptr,
            nullptr, nullptr,
            [](char removing, void*) { g_game->SetMp(removing ? nullptr : g_network_game->GetMp(1)); }, nullptr,
            [](void*) -> char { return g_seen->gameRunning; }, nullptr, nullptr, nullptr));
        // Set only once the constructor has returned. The callback above reads this pointer when a
        // session is made, but not when one is removed.
        g_network_game = networkGame.get();

        ASSERT_TRUE(game->GetUser()->CreateNewUser("Mabel", "GB", 0));
        // Taken after the user is created, and not owned here. The tests change network settings
        // through it.
        options = game->GetUserOptions();
        MWinScreens* screens = game->GetScreens();
        for (PlainScreen* screen : {&mainScreen, &networkScreen, &preGameScreen, &pausedScreen})
            screen->SetScreens(screens);
        ASSERT_TRUE(screens->AddScreen(k_main, &mainScreen));
        ASSERT_TRUE(screens->AddScreen(k_network, &networkScreen));
        ASSERT_TRUE(screens->AddScreen(k_pre_game, &preGameScreen));
        ASSERT_TRUE(screens->AddScreen(k_paused, &pausedScreen));
        // Every test therefore starts on the main screen, and a check for k_main after a failed
        // set-up means that the glue did not move.
        screens->StartScreen(k_main, 1);
    }
    void TearDown() override
    {
        // Goes first, while g_game and g_seen are still set: removing a session runs the callback
        // that calls g_game->SetMp(nullptr), and may run the hooks as well.
        networkGame.reset();
        g_network_game = nullptr;
        // The registered screens are members of the fixture, not of the game, so they are taken
        // out before the game is destroyed.
        game->GetScreens()->RemoveAllScreens();
        game.reset();
        program.reset();
        NetworkGameSetHooks(nullptr);
        NetworkControlSetPortMapping(nullptr, nullptr);
        MpBaseExit();
        MpSystemGetIpResetForTests();
        g_seen = nullptr;
        g_game = nullptr;
        EngMainResetForTests();
        DebugResetForTests();
    }

    EngUInt32 Current() { return game->GetMWin()->GetCurrentScreen(); }
    void Goto(EngUInt32 id) { game->GetScreens()->GotoScreen(id, nullptr); }
    NetworkControl* Control() { return networkGame->GetNetworkControl(1); }
    // Asks both the control's own flag and the state of the lobby's thread, since the two sides
    // need not change at the same moment. False when there is no session.
    bool LoggedIn()
    {
        NetworkControl* control = Control();
        return control && control->IsUserLoggedIn() && control->GetThread() &&
               control->GetThread()->GetState() == NCT_STATE_LOGGED_IN;
    }
    // Runs the game's frames until the condition holds, for at most ten real seconds, and returns
    // false if time runs out. The condition is tested after a tick, so at least one frame always
    // runs. The short sleep leaves the lobby's thread time to work.
    bool TickUntil(const std::function<bool()>& done)
    {
        const double end = PlatClockNowSeconds() + 10.0;
        while (PlatClockNowSeconds() < end)
        {
            networkGame->Tick();
            if (done()) return true;
            EngMiscSleep(0.005);
        }
        return false;
    }
    // A private room's session, logged in to the lobby.
    void LogIn()
    {
        // A session the test has already set up is used as it is, so a test that holds its Mp
        // pointer can log in without losing it.
        if (!networkGame->GetMp(1))
        {
            ASSERT_TRUE(networkGame->Setup(MPS_GAME_TYPE_PRIVATE, "Back Room", 0));
        }
        Control()->RequestLogin();
        ASSERT_TRUE(TickUntil([&] { return LoggedIn(); })) << EngLogErrorRecords();
        networkGame->Tick();
        networkGame->Tick();
    }
    // A match of one set up from a started table, as the lobby hands one over.
    MpPreGameControl* StartMatch()
    {
        if (!networkGame->GetMp(1))
        {
            // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns
            // void. Failure is reported through the returned pointer, which callers check for
            // null.
            EXPECT_TRUE(networkGame->Setup(MPS_GAME_TYPE_PRIVATE, "Back Room", 0));
        }
        Mp* mp = networkGame->GetMp(1);
        if (!mp) return nullptr;
        _MpSystemConnectedGame* record = mp->CreateConnectedGame();
        // Handed on with the record; the test does not delete it.
        NetPeer* peer = new NetPeerMemory(network);
        EXPECT_EQ(peer->Startup(8, 0), NET_STARTED);
        FillHostedMatchRecord(record, peer, "Mabel");
        EXPECT_TRUE(mp->SetupConnectedGameForMpPreGame(nullptr, nullptr, 0)) << EngLogErrorRecords();
        MpPreGameControl* session = mp->GetMpPreGameControl(1);
        EXPECT_TRUE(session && session->IsSetup());
        return session;
    }

    static NetMemoryNetwork* network;
    static LobbyServer* server;
    static int ticker;
    std::unique_ptr<ScopedEnv> lobbyEnv, facilitatorEnv;
    // These three have initialisers, so they are in place before the body of SetUp runs and last
    // until after TearDown.
    ScopedEnv lan{"CRIBBAGE_LAN_ADDRESS", "127.0.0.1"};
    ScopedEnv noStun{"CRIBBAGE_STUN_SERVERS", nullptr};
    ScopedEnv noSite{"CRIBBAGE_WEB_SITE", nullptr};
    std::unique_ptr<Program> program;
    std::unique_ptr<Game> game;
    std::unique_ptr<NetworkGame> networkGame;
    _UserOptions* options = nullptr;
    Seen seen;
    // Declared after the game, so on their own they would be destroyed before it. TearDown has
    // removed them from the game's screens by then.
    PlainScreen mainScreen{"TestMain"}, networkScreen{"TestNetwork"}, preGameScreen{"TestPreGame"},
        pausedScreen{"TestPaused"};
};
NetMemoryNetwork* NetworkGameTest::network = nullptr;
LobbyServer* NetworkGameTest::server = nullptr;
int NetworkGameTest::ticker = 0;
} // namespace

TEST_F(NetworkGameTest, SetupChecksThePortAndTheAccountAndReplacesAnOldSession)
{
    // A port below 1024 puts every network option back to its default.
    options->NetworkOptions.Port = 1023;
    // Moved off its default of 1 as a witness: finding 1 again below shows that more than the port
    // was reset.
    options->NetworkOptions.ShowOnline = 0;
    // The defaults are put in place, yet this call still fails. The player has to ask again, as
    // the next block does. The last argument asks for the lobby screen, which a failed set-up does
    // not open.
    EXPECT_FALSE(networkGame->Setup(MPS_GAME_TYPE_PRIVATE, "Back Room", 1));
    EXPECT_TRUE(EngLogHasError("Local port not ok (1023). Setting default options.")) << EngLogErrorRecords();
    EXPECT_EQ(options->NetworkOptions.Port, 43310);
    EXPECT_EQ(options->NetworkOptions.ShowOnline, 1);
    EXPECT_EQ(networkGame->GetMp(1), nullptr);
    EXPECT_EQ(Current(), k_main);

    // With the defaults a private room works and the game caches the session.
    ASSERT_TRUE(networkGame->Setup(MPS_GAME_TYPE_PRIVATE, "Back Room", 1));
    Mp* first = networkGame->GetMp(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(game->GetMp(1), first);
    EXPECT_EQ(Current(), k_network) << "asked to go to the lobby";
    char extra[MP_GAME_EXTRA_TEXT_SIZE];
    char room[MP_ROOM_NAME_SIZE];
    EngInt16 minPlayers = 0;
    // Null is passed for each detail the test does not want.
    first->GetDetails(nullptr, nullptr, nullptr, nullptr, room, nullptr, nullptr, nullptr, extra, nullptr, nullptr,
                      nullptr, &minPlayers, nullptr, nullptr, nullptr);
    EXPECT_STREQ(extra, "C");
    EXPECT_STREQ(room, "Back Room");
    EXPECT_EQ(minPlayers, 2);

    // A second set-up replaces the first session.
    DebugResetForTests();
    ASSERT_TRUE(networkGame->Setup(MPS_GAME_TYPE_PRIVATE, "Other Room", 0));
    // Replacing a session is logged as an error although Setup succeeds. The log was cleared just
    // before, so the record comes from this second call.
    EXPECT_TRUE(EngLogHasError(DebugGetResultCodeText(ENG_RESULT_ALSU))) << EngLogErrorRecords();
    // Not compared with first: a new session may be given the address the old one had.
    EXPECT_NE(networkGame->GetMp(1), nullptr);
    EXPECT_EQ(game->GetMp(1), networkGame->GetMp(1));

    // A lobby game type needs a network account: no session is left behind.
    EXPECT_FALSE(networkGame->Setup(MPS_GAME_TYPE_COMPETITIVE, "", 1));
    EXPECT_EQ(networkGame->GetMp(1), nullptr);
    EXPECT_EQ(game->GetMp(1), nullptr);
}

TEST_F(NetworkGameTest, ARemovalOnNextTickWaitsThreeTicksAndTheFlagIsOneAtMost)
{
    ASSERT_TRUE(networkGame->Setup(MPS_GAME_TYPE_PRIVATE, "Back Room", 0));
    // Traced: the first and second ticks leave the session alone, the third removes it, and the
    // countdown then reads 0. Anything that still needs the session has two more frames with it.
    networkGame->RemoveOnNextTick();
    EXPECT_FALSE(networkGame->Tick());
    EXPECT_FALSE(networkGame->Tick());
    EXPECT_NE(networkGame->GetMp(1), nullptr);
    EXPECT_FALSE(networkGame->Tick());
    EXPECT_EQ(networkGame->GetMp(1), nullptr);
    EXPECT_EQ(game->GetMp(1), nullptr);
    EXPECT_EQ(networkGame->GetRemoveCountdown(), 0);

    // A new set-up forgets a pending removal.
    ASSERT_TRUE(networkGame->Setup(MPS_GAME_TYPE_PRIVATE, "Back Room", 0));
    networkGame->RemoveOnNextTick();
    ASSERT_TRUE(networkGame->Setup(MPS_GAME_TYPE_PRIVATE, "Back Room", 0));
    // Four ticks are one more than a pending removal needs, so a countdown that survived the
    // second set-up would show as a missing session.
    for (int i = 0; i < 4; i++)
        networkGame->Tick();
    EXPECT_NE(networkGame->GetMp(1), nullptr);

    DebugResetForTests();
    networkGame->SetSettingUpOrPlayingMultiplayerGameVar(2);
    // The value 2 is logged as an internal error and stored as 1.
    EXPECT_EQ(networkGame->IsSettingUpOrPlayingMultiplayerGame(), 1);
    EXPECT_TRUE(EngLogHasError(DebugGetResultCodeText(ENG_RESULT_IERR)));
    networkGame->SetSettingUpOrPlayingMultiplayerGameVar(0);
    EXPECT_EQ(networkGame->IsSettingUpOrPlayingMultiplayerGame(), 0);
}

TEST_F(NetworkGameTest, SleepOnTheLobbyScreenLogsOutAndRemovesTheSession)
{
    LogIn();
    // LogIn sets the session up without asking for the lobby screen, so the test goes there
    // itself.
    Goto(k_network);
    // Proves that the login reached the server. Without it, the empty list expected later would
    // prove nothing.
    ASSERT_EQ(server->Programs().size(), 1u);
    // An argument of 1 means going to sleep and 0 means waking. On the lobby screen there is no
    // match to keep, so the session goes and the pre-game screen is told nothing.
    networkGame->ComputerSleepingCB(1);
    EXPECT_EQ(Current(), k_main);
    EXPECT_EQ(networkGame->GetMp(1), nullptr);
    EXPECT_TRUE(seen.suspended.empty());
    // The lobby hears the logout.
    const double end = PlatClockNowSeconds() + 60.0;
    // The session is gone, so there are no frames to run. The logout reaches the server in real
    // time, and the loop just waits for it.
    while (!server->Programs().empty() && PlatClockNowSeconds() < end)
        EngMiscSleep(0.01);
    EXPECT_TRUE(server->Programs().empty());

    // Waking has no session to log in again, and no match to resume.
    networkGame->ComputerSleepingCB(0);
    EXPECT_EQ(networkGame->GetMp(1), nullptr);
    EXPECT_TRUE(seen.suspended.empty());
    EXPECT_EQ(networkGame->GetSleepState(), NETWORK_GAME_SLEEP_NONE);
}

TEST_F(NetworkGameTest, SleepDuringAMatchKeepsTheSessionAndWakingResumesIt)
{
    // Three cases have a match but no login, and the last adds a login. "At the table" stands on
    // the main screen, so there it is the network game type, not the screen, that keeps the
    // session.
    struct Case
    {
        const char* what;
        EngUInt32 screen;
        bool playing;
        bool loggedIn;
        std::vector<int> told; // what the pre-game screen was told, sleeping then waking
    } cases[] = {
        {"on the pre-game screen", k_pre_game, false, false, {1, 0}},
        {"on the paused screen", k_paused, false, false, {1, 0}},
        {"at the table", k_main, true, false, {1, 0}},
        // A sleep that ended a lobby login asks for the login on waking, not
        // for a resumption.
        {"on the pre-game screen while logged in", k_pre_game, false, true, {1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // SetUp runs once for the test, not once for each case, so the record and the session are
        // cleared by hand.
        seen.suspended.clear();
        networkGame->RemoveNow();
        ASSERT_TRUE(networkGame->Setup(MPS_GAME_TYPE_PRIVATE, "Back Room", 0));
        if (c.loggedIn) LogIn();
        Goto(c.screen);
        game->SetGameType(c.playing ? GAME_TYPE_NETWORK : GAME_TYPE_SINGLE);
        Mp* session = networkGame->GetMp(1);

        networkGame->ComputerSleepingCB(1);
        EXPECT_EQ(networkGame->GetMp(1), session);
        EXPECT_EQ(Current(), c.screen);
        ASSERT_NE(Control(), nullptr);
        EXPECT_FALSE(Control()->IsUserLoggedIn());
        // The sleep state remembers only that a login was ended. That is what makes waking ask for
        // the login again, so the last case sees {1} where the others see {1, 0}.
        EXPECT_EQ(networkGame->GetSleepState(), c.loggedIn ? NETWORK_GAME_SLEEP_LOGGED_OUT : NETWORK_GAME_SLEEP_NONE);
        // The session's frames while the computer sleeps keep it whole.
        for (int i = 0; i < 4; i++)
            networkGame->Tick();
        EXPECT_EQ(networkGame->GetMp(1), session);
        networkGame->ComputerSleepingCB(0);
        EXPECT_EQ(seen.suspended, c.told);
        // The state is back to none as soon as the waking call returns. The login itself takes
        // longer, so it is waited for below.
        EXPECT_EQ(networkGame->GetSleepState(), NETWORK_GAME_SLEEP_NONE);
        if (c.loggedIn)
        {
            EXPECT_TRUE(TickUntil([&] { return LoggedIn(); })) << "the lobby login comes back";
            EXPECT_EQ(networkGame->GetMp(1), session);
        }
        // Put back so that the next case's RemoveNow does not run as if a network game were being
        // played.
        game->SetGameType(GAME_TYPE_SINGLE);
    }
}

TEST_F(NetworkGameTest, ClosingTheProgramLeavesTheMatchWithTheReasonForWhereItStood)
{
    // Without a match only the pre-game screen's leaving step runs.
    networkGame->LocalPlayerQuittingMpGame();
    EXPECT_EQ(seen.leaves, 1);
    // The hook ran once and found no session, hence the single -1.
    EXPECT_EQ(seen.leftReasons, std::vector<int>{-1});

    struct Case
    {
        bool playing;
        int reason;
    } cases[] = {{true, MPPG_LEFT_CLOSED_IN_GAME}, {false, MPPG_LEFT_QUIT_BEFORE_GAME}};
    // The reason follows the game-running callback: true gives the closed-in-game reason, false
    // the quit-before-game one. Both cases start from the same kind of match, so nothing else
    // decides it.
    for (const Case& c : cases)
    {
        seen.leftReasons.clear();
        networkGame->RemoveNow();
        MpPreGameControl* session = StartMatch();
        ASSERT_NE(session, nullptr);
        seen.gameRunning = c.playing;
        networkGame->LocalPlayerQuittingMpGame();
        // Exactly one entry, written as the leaving step ran, shows that the reason was set before
        // that step and that the step ran once.
        EXPECT_EQ(seen.leftReasons, std::vector<int>{c.reason}) << c.playing;
        EXPECT_FALSE(session->IsSetup()) << "the match ended";
    }
}

TEST_F(NetworkGameTest, TheGamesOwnNetworkGameCarriesTheProgramsIdentity)
{
    // The NetworkGame that Game makes for itself, not the one the fixture built. Its values come
    // from the game's own code.
    NetworkGame* own = game->GetNetworkGame();
    ASSERT_NE(own, nullptr);
    EXPECT_STREQ(own->GetProgramName(), "RerazazaV1");
    EXPECT_FLOAT_EQ(own->GetProgramVersion(), 4.21f);
    EXPECT_EQ(own->GetMinPlayers(), 2);
    EXPECT_EQ(own->GetMaxPlayers(), 2);
    // The same flags that SetUp passes by hand, so this check also keeps the fixture's copy in
    // step with the game's.
    const char flags[MP_SESSION_FLAGS] = {0, 0, 1, 1, 0, 1, 0, 1, 0, 1, 1, 1, 1};
    EXPECT_EQ(memcmp(own->GetSessionFlags(), flags, sizeof(flags)), 0);
    EXPECT_EQ(own->GetSleepState(), NETWORK_GAME_SLEEP_NONE);

    // The game keeps the session's pointer while there is one.
    networkGame.reset();
    // The fixture's NetworkGame has just been destroyed, so the session the game now holds can
    // only have come from its own.
    ASSERT_TRUE(own->Setup(MPS_GAME_TYPE_PRIVATE, "Back Room", 0));
    EXPECT_EQ(game->GetMp(1), own->GetMp(1));
    own->RemoveNow();
    EXPECT_EQ(game->GetMp(1), nullptr);
}

TEST_F(NetworkGameTest, WhileTheMatchChatHasTheKeyboardTheTableKeepsItsKeys)
{
    MpPreGameControl* session = StartMatch();
    ASSERT_NE(session, nullptr);
    ASSERT_NE(session->GetChat(), nullptr);
    // Closes the menus, so that the keys below go to the table and not to a screen.
    game->GetScreens()->End(0);
    game->SetScreenMode(GAME_MODE_TABLE);
    Sets* sets = game->GetSets();
    // A pointer to the live value, so later reads through it see a change of board set.
    EngInt16* set = sets->GetCurrentSetNumDesktop();
    *set = 0;

    session->GetChat()->TurnOn();
    ASSERT_TRUE(game->IsChatActive());
    for (int key : {17, (int)'2'})
    {
        // The key states are written by hand as well as the event being sent. Control is not
        // released before the end of the test, so the second press of 2 needs no new press of
        // Control.
        eng_key_states[key] = 2;
        game->InputEvent(ENG_INPUT_KEY_DOWN, key, 0);
    }
    game->Tick();
    EXPECT_EQ(*set, 0) << "Control + 2 typed into the chat";

    // Once the chat lets go of the keyboard the same keys choose the board set
    // (the session's removal leaves the match for the menus: back at the table).
    networkGame->RemoveNow();
    ASSERT_FALSE(game->IsChatActive());
    // Removing the session may have opened the menus, and End is called only if it did.
    if (game->GetScreens()->IsOn()) game->GetScreens()->End(0);
    game->SetScreenMode(GAME_MODE_TABLE);
    game->InputEvent(ENG_INPUT_KEY_DOWN, '2', 0);
    game->Tick();
    // Board sets count from 0, so the key 2 chooses number 1.
    EXPECT_EQ(*set, 1);
    // The array is global, so a key left down here would still be held in the next test.
    memset(eng_key_states, 0, sizeof(eng_key_states));
}

TEST_F(NetworkGameTest, AChatLineIsHeardOnlyWithAChatShownAndChatSoundsOn)
{
    // The sound setting is read through this hook, so the hook and the value are both in place
    // before SoundInit.
    SoundsSetSettingHook([]() { return &ResolutionGetSettings()->Sound; });
    ResolutionGetSettings()->Sound = 1;
    ASSERT_TRUE(SoundInit());
    Sounds* sounds = game->GetSounds();
    ASSERT_TRUE(sounds->LoadAllSounds());
    MpSounds* mpSounds = MpSoundsOf(sounds);
    ASSERT_NE(mpSounds, nullptr);
    EngSound* chatSound = sounds->GetSound(32);
    ASSERT_NE(chatSound, nullptr);
    // Reports whether the chat sound is playing and then stops it. Each check so starts from
    // silence, and a sound left from the step before cannot count as heard.
    auto heard = [&]
    {
        bool playing = chatSound->GetVoice() && PlatAudioVoiceIsPlaying(chatSound->GetVoice());
        PlatAudioVoiceStop(chatSound->GetVoice());
        return playing;
    };
    // Switched on before the first check, so the silence there is due to the missing session and
    // not to the setting.
    options->NetworkOptions.ChatSounds = 1;

    // No session: silent.
    mpSounds->PlayChatSound();
    EXPECT_FALSE(heard());

    // A line in the lobby's chat is heard while the Network screen shows it.
    LogIn();
    Goto(k_network);
    ASSERT_NE(Control()->GetChat(), nullptr);
    // The sound comes from the arriving line itself here; the test does not call PlayChatSound.
    Control()->GetChat()->IncomingChatText("Ben", "Anyone for a game?", 0);
    EXPECT_TRUE(heard());
    Goto(k_main);
    // Same session, same setting and still logged in: the screen is the one thing that changed,
    // and it alone silences the line.
    Control()->GetChat()->IncomingChatText("Ben", "Anyone at all?", 0);
    EXPECT_FALSE(heard());
    // StartMatch would otherwise reuse this session, with its lobby login, in place of a fresh
    // one.
    networkGame->RemoveNow();

    // A match's chat panel is open.
    ASSERT_NE(StartMatch(), nullptr);
    mpSounds->PlayChatSound();
    EXPECT_TRUE(heard());
    options->NetworkOptions.ChatSounds = 0;
    // The match and its chat panel are as they were, so this silence comes from the setting.
    mpSounds->PlayChatSound();
    EXPECT_FALSE(heard());

    // The sounds are unloaded while the sound system is still running, and only then is it shut
    // down.
    sounds->UnloadAllSounds();
    SoundShutdown();
}
