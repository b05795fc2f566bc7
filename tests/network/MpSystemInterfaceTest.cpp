// The lobby interface on a UI root without a device: the requests it takes
// from the lobby client's block, the Network screen's buttons and prompt, the
// game buttons, the status line, the status-box message, the list of texts,
// the fades, the box's input, the three tables and the status box's layout.
// The lobby client's records are filled by the tests under the client's
// locks, and the clock is the engine's, moved by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <lodepng.h>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "EngDebug.h"
#include "EngDevice.h"
#include "EngProgram.h"
#include "EngFont.h"
#include "EngMain.h"
#include "EngWindow.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinDesktop.h"
#include "MWinTabPanel.h"
#include "MWinWindow.h"
#include "MpSystem.h"
#include "MpSystemInterface.h"
#include "NetworkControl.h"
#include "PlatRender.h"
#include "ProgramWindow.h"

namespace
{
// Matches a part of any kept log message, so a caller can look for the core of a message without
// its prefix.
bool LogHas(const std::string& text)
{
    for (int i = 0; i < DebugGetNumMessages(); i++)
        if (std::string(DebugGetMessage(i)).find(text) != std::string::npos) return true;
    return false;
}

// The defaults describe a player in the lobby whose details have arrived. Tests that need a
// missing level or an "Unknown" state pass another details value.
_MpSystemPlayerList Player(EngUInt16 tableId, EngUInt16 userId, const char* name, EngUInt8 status = 1,
                           EngUInt8 details = MPS_DETAILS_RECEIVED)
{
    _MpSystemPlayerList p;
    memset(&p, 0, sizeof(p));
    p.tableId = tableId;
    p.userId = userId;
    snprintf(p.userName, sizeof(p.userName), "%s", name);
    strcpy(p.countryCode, "GB");
    p.platform = 'W';
    p.status = status;
    p.available = 1;
    p.detailsState = details;
    return p;
}

// Each slot is a pair of table id and user id, and the first slot is shown as the host. Slots
// without a given state count as connected, so Game({{1, 101}}) is a game of one connected player.
// Slots beyond MPS_LOBBY_MAX_GAME_PLAYERS are not stored, though numPlayers still counts them.
_MpSystemLobbyGame Game(std::vector<std::pair<EngUInt16, EngUInt16>> slots, std::vector<int> states = {})
{
    _MpSystemLobbyGame g;
    memset(&g, 0, sizeof(g));
    g.numPlayers = (int)slots.size();
    for (size_t i = 0; i < slots.size() && i < MPS_LOBBY_MAX_GAME_PLAYERS; i++)
    {
        g.players[i].tableId = slots[i].first;
        g.players[i].userId = slots[i].second;
        g.players[i].status = i < states.size() ? states[i] : MPS_GP_CONNECTED;
    }
    return g;
}

struct ScreenCalls
{
    int list = 0, options = 0;
};

// Adds up the flags of each call, so a test sees both which screen was asked for and how often.
// The context is the fixture's ScreenCalls, passed through the control's setup.
void GoToScreen(void* context, int list, int options)
{
    ScreenCalls* calls = (ScreenCalls*)context;
    calls->list += list;
    calls->options += options;
}

// Our own ids in the lobby.
const EngUInt16 k_ownTable = 7, k_ownUser = 70;

// Builds a UI root with the eleven controls, a lobby client, the lobby control and the interface,
// without a device. Tests write the client's state with Publish or Raise, let Tick take it, and
// read the interface, the controls or the requests raised back on the client.
class LobbyInterfaceTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        DebugResetForTests();
        // No device sets the screen size here, so it is given by hand. Being equal to the design
        // size, it makes the layout's scale 1.
        eng_screen_width = 640;
        eng_screen_height = 480;
        eng_main_time = 100.0;
        eng_frame_time = 0.1f;
        ASSERT_EQ(1, font.CreateFromFontFile("Data\\Main\\0100.dat", 1, 0, 16, 0, 255, nullptr, 0, 1, 1, 0, 0, 0, 0, 0,
                                             0, 1));
        mwin = new MWin(nullptr);
        mwin->Startup();
        MWinCollection* collection = mwin->GetDesktop()->AddCollection("NET");
        _MWinWindowCreateInfo info;
        memset(&info, 0, sizeof(info));
        info.w = 640;
        info.h = 480;
        strcpy(info.title_texbut, "MWIN_TEXBUT_DEFAULT");
        strcpy(info.bg_texbut, "MWIN_TEXBUT_DEFAULT");
        strcpy(info.font, "MWIN_FONT_DEFAULT");
        window = collection->AddWindow("NET", &info);
        // The ids must stand in the order of the MPSI_CONTROL_ indices, because the loop pairs
        // them by position and the buttons also use them as captions.
        static const char* const k_ids[MPSI_CONTROLS] = {"Players",    "Games",     "CreateGame", "JoinGame",
                                                         "Status",     "Info",      "Back",       "GamePlayers",
                                                         "GameInvite", "GameStart", "GameEnd"};
        for (int i = 0; i < MPSI_CONTROLS; i++)
        {
            // Table() and the interface's refills need real tab panels in these slots; any other
            // kind of control there is refused, as a later test shows.
            const bool table = i == MPSI_CONTROL_PLAYERS || i == MPSI_CONTROL_GAMES || i == MPSI_CONTROL_GAME_PLAYERS;
            controls[i] = table ? window->AddTabPanel(k_ids[i], "MWIN_TEXBUT_NONE", 10, 10 + 40.0f * i, 400, 150)
                                : window->AddButton(k_ids[i], MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", k_ids[i], 450,
                                                    10 + 30.0f * i, 150, 24);
        }

        info_ = {};
        info_.gameType = MPS_GAME_TYPE_COMPETITIVE;
        strcpy(info_.loginProgramName, "Cribbage");
        info_.loginVersion = 1.85f;
        strcpy(info_.netProgramName, "CribbageNet");
        info_.lobbyServer = &options.LobbyServerIP;
        info_.quitting = &options.QuittingRecord;
        info_.userId = k_ownUser;
        strcpy(info_.userName, "Otto");
        strcpy(info_.countryCode, "GB");
        info_.loginPort = 5000;
        info_.minPlayers = 2;
        // The client reaches this record through infoPointer, so a test can change maxPlayers or
        // gameType after the set-up and the interface follows.
        info_.maxPlayers = 2;
        client = new MpSystem("Otto", 0, 0, 0, 0);
        ASSERT_TRUE(client->ControlSetup(&infoPointer));

        _NetworkControlSetup setup;
        memset(&setup, 0, sizeof(setup));
        setup.font = &font;
        setup.mwin = mwin;
        setup.goToScreenCB = GoToScreen;
        setup.callbackContext = &screens;
        control = new NetworkControl(reinterpret_cast<GameRegistry*>(this), nullptr, setup);
        mpsi = new MpSystemInterface(client, control, nullptr, 0);
        Supply();
    }
    void TearDown() override
    {
        // The interface uses the control and the client, and both the interface and the control
        // were given the root, so the root goes after them and the font last.
        delete mpsi;
        delete control;
        delete client;
        delete mwin;
        font.Destroy();
        DebugResetForTests();
    }

    // What the lobby control hands over when it lays the interface out.
    void Supply()
    {
        // Kept apart from SetUp because a new interface starts with empty settings: a test that
        // replaces the interface has to call this again before using its controls.
        _MpSystemInterfaceSettings* s = mpsi->GetSettings();
        s->showPlayerCount = 1;
        s->designWidth = 640;
        s->designHeight = 480;
        s->font = &font;
        s->mwin = mwin;
        s->textScaleX = s->textScaleY = 1;
        s->brightAlpha = 0.8f;
        s->fadeEnabled = 1;
        s->dimAlpha = 0.3f;
        mpsi->SetTextureName("Data/Common/Online.png");
        memcpy(s->controls, controls, sizeof(controls));
    }

    // The lobby client's published records; Tick takes them.
    void Publish(const std::vector<_MpSystemPlayerList>& list, const std::vector<_MpSystemLobbyGame>& games,
                 const _MpSystemLobbyGame& current, int state = MPS_STATE_IDLE, bool hosting = false,
                 bool joined = false, bool starting = false, bool pending = false)
    {
        // Two steps, players first and then games, current game, request and flags. pendingRequest
        // is passed along on each call, but the interface offers it only while pending is set, so
        // tests fill it before publishing.
        client->SetPlayersForTests(list.data(), (int)list.size());
        _MpSystemLobbyShown shown;
        memset(&shown, 0, sizeof(shown));
        shown.state = state;
        // Being logged in is derived from the order of the states: those from MPS_STATE_IDLE up
        // count as logged in, MPS_STATE_DISCONNECTED does not.
        shown.loggedIn = state >= MPS_STATE_IDLE;
        shown.tableId = k_ownTable;
        shown.hosting = hosting;
        shown.joined = joined;
        shown.starting = starting;
        shown.requestPending = pending;
        client->SetLobbyForTests(games, current, pendingRequest, shown);
    }
    // Changes the request block under the client's lock, as the network side would. The parameter
    // is a plain function pointer, so the lambdas passed in cannot capture; data has to go through
    // context.
    void Raise(void (*write)(_MpSystemInterfaceBlock* block, void* context), void* context = nullptr)
    {
        client->WithInterfaceLockForTests(write, context);
    }
    void Advance(double seconds, float frame = 0.1f)
    {
        // The tolerance keeps rounding in the sum from adding a tick: Advance(0.5) gives 5 ticks
        // and Advance(3.9) gives 39. Clock and frame time move before each Tick, so both agree
        // when the timers run.
        for (double done = 0; done < seconds - 1e-9; done += frame)
        {
            eng_main_time = eng_main_time + frame;
            eng_frame_time = frame;
            mpsi->Tick();
        }
    }
    MWinTabPanel* Table(int control) { return (MWinTabPanel*)controls[control]; }

    MWin* mwin = nullptr;
    MWinWindow* window = nullptr;
    MWinButton* controls[MPSI_CONTROLS] = {};
    EngFont font;
    _MpOptions options{};
    _MpSystemUserInfo info_{};
    _MpSystemUserInfo* infoPointer = &info_;
    MpSystem* client = nullptr;
    NetworkControl* control = nullptr;
    MpSystemInterface* mpsi = nullptr;
    ScreenCalls screens;
    // A member so that a test can fill it once and publish it several times.
    _MpSystemLobbyConnectionRequest pendingRequest{};
};

// ---------------------------------------------------------------------------
// The request block

TEST_F(LobbyInterfaceTest, InitWithLayoutOnlyLaysOutAndQueuedTextsComeLastFirst)
{
    // Publishes an empty lobby, so that what follows comes from the request block alone.
    Publish({}, {}, Game({}));
    Raise(
        [](_MpSystemInterfaceBlock* b, void*)
        {
            // Both requests in one tick: the init clears the interface but keeps its settings
            // because a layout follows. The second half of the test raises the init alone and
            // finds the settings gone.
            b->reinitialise = 1;
            b->layOut = 1;
            const char* names[3] = {"Ada", "Bea", "Cyd"};
            // The comma joins both assignments into the loop's single statement, so each text gets
            // its name and its joined flag.
            for (int i = 0; i < 3; i++)
                strcpy(b->listTexts[i].name, names[i]), b->listTexts[i].joined = 1;
            b->numListTexts = 3;
            b->listTextsChanged = 1;
            b->changed = 1;
        });
    mpsi->Tick();
    // The settings survived the init, so the layout is there and texts listed.
    EXPECT_TRUE(mpsi->IsLayoutReady());
    EXPECT_EQ(&font, mpsi->GetSettings()->font);
    ASSERT_EQ(3, mpsi->GetListCount());
    // The queue is taken from its end: Ada, Bea, Cyd arrive as Cyd, Bea, Ada.
    EXPECT_STREQ("Cyd", mpsi->GetListEntry(0)->name);
    EXPECT_STREQ("Ada", mpsi->GetListEntry(2)->name);
    // A tick with requests runs no fades: the texts have not begun to appear.
    EXPECT_EQ(0.0f, mpsi->GetListEntry(0)->alpha);
    // The tick has emptied the queue, so the same texts are not listed again on the next one.
    EXPECT_EQ(0, client->GetInterfaceBlock().numListTexts);

    // An init alone forgets the settings and the layout.
    Raise([](_MpSystemInterfaceBlock* b, void*) { b->reinitialise = 1, b->changed = 1; });
    mpsi->Tick();
    EXPECT_FALSE(mpsi->IsLayoutReady());
    EXPECT_EQ(nullptr, mpsi->GetSettings()->font);
    EXPECT_EQ(0, mpsi->GetListCount());
}

// Close is raised together with a status text. The interface lets go of its client and clears its
// list, and the text raised beside it is not shown: the status timer stays at 0.
TEST_F(LobbyInterfaceTest, AfterAnExitNothingElseOfTheTickRuns)
{
    Publish({}, {}, Game({}));
    mpsi->UpdateRenderVariables();
    mpsi->AddListText("Ada", "GB", 'W', 1);
    Raise(
        [](_MpSystemInterfaceBlock* b, void*)
        {
            strcpy(b->statusText, "Hello");
            b->statusTextChanged = 1;
            b->close = 1;
            b->changed = 1;
        });
    mpsi->Tick();
    EXPECT_EQ(nullptr, mpsi->GetMpSystem());
    EXPECT_EQ(0, mpsi->GetListCount());
    EXPECT_EQ(0.0f, mpsi->GetStatusTimer());
    // Forgotten: later requests and ticks change nothing.
    Raise([](_MpSystemInterfaceBlock* b, void*) { b->layOut = 1, b->changed = 1; });
    Advance(1.0);
    EXPECT_FALSE(mpsi->IsLayoutReady());
    // The request is still in the block because an interface without a client no longer takes any.
    EXPECT_EQ(1, client->GetInterfaceBlock().layOut.load());
}

TEST_F(LobbyInterfaceTest, AnEleventhTextDropsTheOldestAndTextsWaitForTheLayout)
{
    // Before the first layout a text is logged and dropped, not kept for later.
    mpsi->AddListText("Early", "GB", 'W', 1);
    EXPECT_TRUE(LogHas("MPSI > Ignoring as not setup yet."));
    EXPECT_EQ(0, mpsi->GetListCount());
    mpsi->UpdateRenderVariables();
    // P0 to P10 are eleven texts for ten places, so P0 leaves and P1 moves to the front. Odd
    // numbers count as joining, even ones as leaving.
    for (int i = 0; i < 11; i++)
        mpsi->AddListText(("P" + std::to_string(i)).c_str(), "GB", 'W', i % 2);
    ASSERT_EQ(10, mpsi->GetListCount());
    EXPECT_STREQ("P1", mpsi->GetListEntry(0)->name);
    EXPECT_STREQ("P10", mpsi->GetListEntry(9)->name);
    // A name of 20 characters or more keeps 16 and three dots.
    mpsi->AddListText("ABCDEFGHIJKLMNOPQRST", "GB", 'W', 1);
    EXPECT_STREQ("ABCDEFGHIJKLMNOP...", mpsi->GetListEntry(9)->name);
}

// The states seen here are 0 while a text fades in, 1 while it is shown and 2 while it fades out.
// Only the first text's time runs out; the next waits for it to leave.
TEST_F(LobbyInterfaceTest, AListTextFadesInShowsThreeSecondsAndTheNextLeavesASecondLater)
{
    Publish({}, {}, Game({}));
    mpsi->UpdateRenderVariables();
    mpsi->AddListText("Ada", "GB", 'W', 1);
    mpsi->AddListText("Bea", "GB", 'W', 0);
    Advance(0.5);
    // Five ticks of 0.1 s are half of the one-second fade-in.
    EXPECT_NEAR(0.5f, mpsi->GetListEntry(0)->alpha, 1e-4);
    Advance(0.6);
    EXPECT_EQ(1, mpsi->GetListEntry(0)->state);
    // Shown for 3 s, then it fades out over a second and leaves.
    Advance(2.7);
    EXPECT_EQ(1, mpsi->GetListEntry(0)->state);
    Advance(0.4);
    EXPECT_EQ(2, mpsi->GetListEntry(0)->state);
    // It leaves one second later; from then the next one waits a second.
    int ticks = 0;
    // Waits for the leaving itself, since the next text's second counts from that moment. The
    // limit of 20 ticks ends the loop if the text never goes.
    while (mpsi->GetListCount() == 2 && ticks++ < 20)
        Advance(0.1);
    ASSERT_EQ(1, mpsi->GetListCount());
    EXPECT_STREQ("Bea", mpsi->GetListEntry(0)->name);
    // Bea has been visible as long as Ada was, yet still shows 0.9 s after Ada left and fades only
    // once a full second is over.
    Advance(0.9);
    EXPECT_EQ(1, mpsi->GetListEntry(0)->state);
    Advance(0.3);
    EXPECT_EQ(2, mpsi->GetListEntry(0)->state);
    Advance(1.1);
    EXPECT_EQ(0, mpsi->GetListCount());
}

// ---------------------------------------------------------------------------
// Message, status line, fades

TEST_F(LobbyInterfaceTest, LongMessagesSplitAtTheirFirstBlankAfterTheMiddleWhenItIsEarlyEnough)
{
    // Each case gives the whole text and the two lines expected. The cases cover a blank that
    // comes too late, a blank that splits, and a text that needs no split.
    struct Case
    {
        std::string text, line1, line2;
    } cases[] = {
        // 40 characters, the first blank from 15 on at 35: one line, cut to 29.
        {std::string(35, 'a') + " bbbb", std::string(29, 'a'), ""},
        // 39 characters, the blank at 17: 17 and 21.
        {std::string(17, 'a') + " " + std::string(21, 'b'), std::string(17, 'a'), std::string(21, 'b')},
        // Short enough to stay whole.
        {"Could not join game.", "Could not join game.", ""},
    };
    for (const Case& c : cases)
    {
        // Guards the table itself: the outcome hangs on the lengths 40, 39 and under 30, so a
        // mistyped case fails here and not in the split.
        ASSERT_EQ(c.text.size() == 40 || c.text.size() == 39 || c.text.size() < 30, true);
        // No second line is given, so the interface looks for the split itself. The blank it
        // splits at belongs to neither line: 17 + 1 + 21 makes the 39.
        mpsi->SetMessage(c.text.c_str(), nullptr);
        EXPECT_STREQ(c.line1.c_str(), mpsi->GetMessageLine(0)) << c.text;
        EXPECT_STREQ(c.line2.c_str(), mpsi->GetMessageLine(1)) << c.text;
    }
    // A given second line is kept as given.
    mpsi->SetMessage("Could not start game.", "Try again.");
    EXPECT_STREQ("Try again.", mpsi->GetMessageLine(1));
}

TEST_F(LobbyInterfaceTest, AMessageBlocksTheRequestBoxForFourSeconds)
{
    pendingRequest.kind = MPS_REQUEST_JOIN;
    strcpy(pendingRequest.name, "Mabel");
    // We host and a join request is pending, which is what puts up the box with Accept and Reject.
    Publish({Player(k_ownTable, k_ownUser, "Otto")}, {}, Game({}), MPS_STATE_IDLE, true, false, false, true);
    mpsi->Tick();
    mpsi->UpdateRenderVariables();
    const _Dimension accept = mpsi->GetLayout().accept;
    // The middle of Accept, so that the answer depends on the box being open for input and not on
    // its edges.
    const float x = accept.x + accept.w / 2, y = accept.y + accept.h / 2;
    int a, b;
    memcpy(&a, &x, sizeof(a));
    memcpy(&b, &y, sizeof(b));
    // The message takes the request box's place. ProcessInput reports whether the interface took
    // the input, so the same move is refused at 3.9 s and taken at 4.1 s.
    mpsi->SetMessage("Player left.", nullptr);
    EXPECT_FALSE(mpsi->ProcessInput(1, a, b));
    Advance(3.9);
    EXPECT_FALSE(mpsi->ProcessInput(1, a, b));
    Advance(0.2);
    EXPECT_FALSE(mpsi->IsMessageShowing());
    EXPECT_TRUE(mpsi->ProcessInput(1, a, b));
    // Without a pending request the box takes no clicks.
    Publish({Player(k_ownTable, k_ownUser, "Otto")}, {}, Game({}), MPS_STATE_IDLE, true);
    mpsi->Tick();
    EXPECT_FALSE(mpsi->ProcessInput(1, a, b));
}

// The text starts a timer that counts down from 3: after 2.5 s it stands at 0.5, which is within
// the last, fading second. At 3.1 s the button is hidden.
TEST_F(LobbyInterfaceTest, TheStatusLineShowsThreeSecondsAndFadesInItsLast)
{
    mpsi->SetStausButtonText("Starting game...");
    MWinButton* status = controls[MPSI_CONTROL_STATUS];
    EXPECT_TRUE(status->IsShown());
    Advance(2.5);
    EXPECT_TRUE(status->IsShown());
    EXPECT_NEAR(0.5f, mpsi->GetStatusTimer(), 1e-4);
    Advance(0.6);
    EXPECT_FALSE(status->IsShown());
}

// 0.8 and 0.3 are the bright and dim values from Supply. The box keeps the first for five seconds:
// it is still bright at 4.9 s, dimming with fade state -1 at 5.1 s, and has reached 0.3 two
// seconds later.
TEST_F(LobbyInterfaceTest, TheBoxDimsFiveSecondsAfterItIsBrightUnlessSomethingKeepsIt)
{
    Publish({}, {}, Game({}));
    mpsi->Tick();
    mpsi->SetBright(1, 1);
    EXPECT_FLOAT_EQ(0.8f, mpsi->GetAlpha());
    Advance(4.9);
    EXPECT_FLOAT_EQ(0.8f, mpsi->GetAlpha());
    Advance(0.2);
    EXPECT_EQ(-1, mpsi->GetFadeState());
    Advance(1.0);
    EXPECT_LT(mpsi->GetAlpha(), 0.8f);
    Advance(1.0);
    EXPECT_FLOAT_EQ(0.3f, mpsi->GetAlpha());
    // A message brings it back and holds it.
    mpsi->SetMessage("Logged in.", nullptr);
    Advance(1.0);
    EXPECT_FLOAT_EQ(0.8f, mpsi->GetAlpha());
}

// ---------------------------------------------------------------------------
// Buttons and prompt

TEST_F(LobbyInterfaceTest, ButtonsAndPromptFollowTheLobbyState)
{
    mpsi->UpdateRenderVariables();
    enum Column
    {
        // The lobby states that the buttons tell apart, each set up below through the flags passed
        // to Publish.
        OFFLINE,
        STARTING,
        HOSTING,
        JOINED,
        LOBBY
    };
    struct Case
    {
        Column column;
        // online counts ourselves, n is the number of players in the current game and max the
        // seats at the table.
        int online, n, max;
        bool connected;
        // players, games, create, join, game players, invite, start, end, back
        const char* active;
        const char* prompt;
    } cases[] = {
        {OFFLINE, 2, 0, 2, false, "--------+", "You are offline."},
        {STARTING, 2, 2, 2, true, "--------.", "Starting the game..."},
        {HOSTING, 1, 1, 2, true, "----+--+-", "Nobody else online yet to join your game."},
        {HOSTING, 2, 1, 4, true, "+---++-+-", "Invite some players to join your game."},
        {HOSTING, 3, 2, 4, true, "+---++++-", "Press \"Start\" to play or wait for more players."},
        {HOSTING, 3, 2, 4, false, "+---++-+-", "Waiting for players to connect..."},
        {HOSTING, 3, 4, 4, true, "----+-++-", "Press \"Start\" to begin the game."},
        {JOINED, 3, 2, 4, true, "----+--+-", "Waiting for start or others to join ..."},
        {JOINED, 3, 2, 2, true, "----+--+-", "Waiting for host to start game..."},
        {JOINED, 3, 2, 2, false, "----+--+-", "Waiting for players to connect..."},
        {LOBBY, 1, 0, 2, false, "--+-----+", "Nobody else online at the moment."},
        {LOBBY, 2, 0, 2, false, "-+++----+", "Create or join a game"},
    };
    for (const Case& c : cases)
    {
        // Changed for each case without a new client, since the client reads the record through
        // infoPointer.
        info_.maxPlayers = (EngInt16)c.max;
        // Our own entry is in the lobby with its details, so Create and Join may be on.
        std::vector<_MpSystemPlayerList> list = {Player(k_ownTable, k_ownUser, "Otto")};
        // Without this mark the entry would not count as ours, and Create and Join would stay off
        // in the lobby cases.
        list[0].ourselves = 1;
        // Starts at 1 because the list already holds ourselves: online 3 adds Guest1 and Guest2.
        for (int i = 1; i < c.online; i++)
            list.push_back(Player(1, (EngUInt16)(100 + i), ("Guest" + std::to_string(i)).c_str()));
        std::vector<std::pair<EngUInt16, EngUInt16>> slots;
        std::vector<int> states;
        for (int i = 0; i < c.n; i++)
        {
            slots.push_back({1, (EngUInt16)(100 + i)});
            // In a connected game the first player hosts and the others are connected. Otherwise
            // all are still connecting, which keeps Start off and changes the prompt to waiting
            // for connections.
            states.push_back(c.connected ? (i ? MPS_GP_CONNECTED : MPS_GP_HOSTING) : MPS_GP_CONNECTING_1);
        }
        // In the lobby one game waits when the prompt names joining.
        std::vector<_MpSystemLobbyGame> games;
        // Alone in the lobby there is no game, so Join stays off. With a second player one game is
        // listed and Join comes on without a selection.
        if (c.column == LOBBY && c.online > 1) games.push_back(Game({{1, 101}}));
        Publish(list, games, Game(slots, states), c.column == OFFLINE ? MPS_STATE_DISCONNECTED : MPS_STATE_IDLE,
                c.column == HOSTING, c.column == JOINED, c.column == STARTING);
        mpsi->Tick();
        // Back is switched on before each case, so a '-' in its place shows that UpdateButtons
        // switched it off and that it was not left over from the case before.
        controls[MPSI_CONTROL_BACK]->Activate();
        mpsi->UpdateButtons(0, 1);
        // Has to follow the order of the signs in Case::active; Back is last, at index 8.
        const int order[9] = {MPSI_CONTROL_PLAYERS,    MPSI_CONTROL_GAMES,        MPSI_CONTROL_CREATE_GAME,
                              MPSI_CONTROL_JOIN_GAME,  MPSI_CONTROL_GAME_PLAYERS, MPSI_CONTROL_GAME_INVITE,
                              MPSI_CONTROL_GAME_START, MPSI_CONTROL_GAME_END,     MPSI_CONTROL_BACK};
        std::string got;
        for (int i = 0; i < 9; i++)
            got += controls[order[i]]->IsActive() ? '+' : '-';
        std::string want = c.active;
        // The starting case marks Back with '.', which is compared as off.
        if (want[8] == '.') want[8] = '-';
        EXPECT_EQ(want, got) << c.prompt << " online " << c.online << " n " << c.n;
        EXPECT_STREQ(c.prompt, controls[MPSI_CONTROL_INFO]->GetCaption()) << got;
        // Players can be selected as soon as someone else is online and a seat is free, whatever
        // the state: the offline case with 2 online and 0 of 2 seats expects 1, the full table of
        // 4 expects 0.
        EXPECT_EQ(c.online > 1 && c.n < c.max ? 1 : 0, Table(MPSI_CONTROL_PLAYERS)->GetPreferences()->selection_active)
            << c.prompt;
    }
}

// Another player and a joinable game are there from the start, so our own entry's available flag
// is the one thing that holds the two buttons back. Setting it and publishing again brings both
// on.
TEST_F(LobbyInterfaceTest, CreateAndJoinWaitForOurOwnEntryInTheLobby)
{
    _MpSystemPlayerList own = Player(k_ownTable, k_ownUser, "Otto");
    own.ourselves = 1;
    own.available = 0;
    Publish({own, Player(1, 101, "Mabel")}, {Game({{1, 101}})}, Game({}));
    mpsi->Tick();
    mpsi->UpdateButtons(0, 1);
    EXPECT_FALSE(controls[MPSI_CONTROL_CREATE_GAME]->IsActive());
    EXPECT_FALSE(controls[MPSI_CONTROL_JOIN_GAME]->IsActive());
    own.available = 1;
    Publish({own, Player(1, 101, "Mabel")}, {Game({{1, 101}})}, Game({}));
    mpsi->Tick();
    mpsi->UpdateButtons(0, 1);
    EXPECT_TRUE(controls[MPSI_CONTROL_CREATE_GAME]->IsActive());
    EXPECT_TRUE(controls[MPSI_CONTROL_JOIN_GAME]->IsActive());
}

// ---------------------------------------------------------------------------
// Game buttons

TEST_F(LobbyInterfaceTest, JoinTakesTheOnlyGameOrTheSelectedOneElseAsksForAChoice)
{
    const std::vector<_MpSystemPlayerList> list = {Player(k_ownTable, k_ownUser, "Otto"), Player(1, 101, "Mabel"),
                                                   Player(2, 102, "Ada")};
    Publish(list, {Game({{1, 101}})}, Game({}));
    mpsi->Tick();
    mpsi->UpdateLobbyGamesList();
    mpsi->JoinGameCB();
    // Starts at -2, a value different from both "no request" and a game's index, so a peek that
    // wrote nothing would be noticed.
    int join = -2;
    client->PeekRequestsForTests(nullptr, &join, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(0, join);

    // Two games and no choice: the status line asks, for 3 s, and nothing is raised.
    delete mpsi;
    delete client;
    client = new MpSystem("Otto", 0, 0, 0, 0);
    ASSERT_TRUE(client->ControlSetup(&infoPointer));
    mpsi = new MpSystemInterface(client, control, nullptr, 0);
    // The new interface has no settings yet, so without this it would have neither the games table
    // nor the status button.
    Supply();
    Publish(list, {Game({{1, 101}}), Game({{2, 102}})}, Game({}));
    mpsi->Tick();
    mpsi->UpdateLobbyGamesList();
    mpsi->JoinGameCB();
    client->PeekRequestsForTests(nullptr, &join, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(-1, join);
    EXPECT_STREQ("Select a game first to join.", controls[MPSI_CONTROL_STATUS]->GetCaption());
    EXPECT_TRUE(controls[MPSI_CONTROL_STATUS]->IsShown());
    Advance(3.1);
    EXPECT_FALSE(controls[MPSI_CONTROL_STATUS]->IsShown());
    // Rows and games share their numbering, so choosing row 1 makes the next join ask for game 1.
    Table(MPSI_CONTROL_GAMES)->SelectRow(1, 1, 0, 0);
    mpsi->JoinGameCB();
    client->PeekRequestsForTests(nullptr, &join, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(1, join);
}

TEST_F(LobbyInterfaceTest, InviteTakesAtMostAHundredSelectedPlayersAndClearsTheSelection)
{
    // Room for more than two players lets the table take several selected rows at once.
    info_.maxPlayers = 10;
    std::vector<_MpSystemPlayerList> list;
    for (int i = 0; i < 120; i++)
        list.push_back(Player(1, (EngUInt16)(200 + i), ("P" + std::to_string(i)).c_str()));
    Publish(list, {}, Game({{k_ownTable, k_ownUser}}), MPS_STATE_IDLE, true);
    mpsi->Tick();
    // The table has not been filled yet, so nothing is selected: the status line asks for a choice
    // and no invitation is raised.
    mpsi->InvitePlayersCB();
    EXPECT_STREQ("Select some players first to invite.", controls[MPSI_CONTROL_STATUS]->GetCaption());
    mpsi->UpdatePlayersList();
    MWinTabPanel* table = Table(MPSI_CONTROL_PLAYERS);
    // The client lists at most 100 players; a table of 120 rows still sends 100.
    ASSERT_EQ(100, table->GetNumRows());
    // Rows are added by hand to get past the client's limit of 100, so that the limit in
    // InvitePlayersCB itself is tested.
    ASSERT_TRUE(table->SetNumRows(120));
    for (int i = 0; i < 120; i++)
        table->SelectRow(i, 1, 0, 0);
    ASSERT_EQ(120, table->GetNumSelectedRows());
    mpsi->InvitePlayersCB();
    std::vector<int> invites;
    client->PeekRequestsForTests(nullptr, nullptr, &invites, nullptr, nullptr, nullptr, nullptr);
    // Rows 0 to 99 are sent in order. The selection is cleared as a whole, rows 100 to 119
    // included, though they were not invited.
    ASSERT_EQ(100u, invites.size());
    EXPECT_EQ(0, invites[0]);
    EXPECT_EQ(99, invites[99]);
    EXPECT_EQ(0, table->GetNumSelectedRows());

    // Start raises its request on the client and tells the player so on the status line at once.
    mpsi->StartGameCB();
    bool start = false;
    client->PeekRequestsForTests(nullptr, nullptr, nullptr, &start, nullptr, nullptr, nullptr);
    EXPECT_TRUE(start);
    EXPECT_STREQ("Starting game...", controls[MPSI_CONTROL_STATUS]->GetCaption());
}

// ---------------------------------------------------------------------------
// The status box's input

TEST_F(LobbyInterfaceTest, AcceptRejectAndTheMenuActOnRelease)
{
    pendingRequest.kind = MPS_REQUEST_INVITATION;
    strcpy(pendingRequest.name, "Mabel");
    Publish({Player(k_ownTable, k_ownUser, "Otto")}, {}, Game({}), MPS_STATE_IDLE, false, false, false, true);
    mpsi->Tick();
    mpsi->UpdateRenderVariables();
    // Moves to the middle of an area. The result tells whether the interface has something there
    // that takes the pointer.
    auto move = [&](const _Dimension& d)
    {
        const float x = d.x + d.w / 2, y = d.y + d.h / 2;
        int a, b;
        memcpy(&a, &x, sizeof(a));
        memcpy(&b, &y, sizeof(b));
        return mpsi->ProcessInput(1, a, b);
    };
    // True only if both press and release were taken. When the press is refused the release is not
    // sent at all.
    auto click = [&](const _Dimension& d)
    {
        move(d);
        const bool pressed = mpsi->ProcessInput(2, 0, 1);
        return pressed && mpsi->ProcessInput(2, 0, 0);
    };
    // Buttons count only with a window.
    EXPECT_FALSE(click(mpsi->GetLayout().reject));
    EngWindow window(nullptr, "Lobby");
    // The window is a local of this test, so the global pointer has to be cleared again before the
    // test ends.
    eng_main_window = &window;
    const _MpSystemInterfaceLayout& l = mpsi->GetLayout();
    EXPECT_TRUE(click(l.reject));
    // The answer is 0 for reject and 1 for accept; -2 would mean that the peek wrote nothing.
    int answer = -2;
    client->PeekRequestsForTests(nullptr, nullptr, nullptr, nullptr, nullptr, &answer, nullptr);
    EXPECT_EQ(0, answer);
    EXPECT_TRUE(click(l.accept));
    client->PeekRequestsForTests(nullptr, nullptr, nullptr, nullptr, nullptr, &answer, nullptr);
    EXPECT_EQ(1, answer);

    // Without a request: the box opens the menu, whose items act.
    Publish({Player(k_ownTable, k_ownUser, "Otto")}, {}, Game({}));
    mpsi->Tick();
    EXPECT_TRUE(click(l.box));
    EXPECT_TRUE(mpsi->IsMenuOpen());
    // The first item lies directly above menuTop, its lower edge, since y grows downward.
    const _Dimension showPlayers = {l.menuX, l.menuTop - l.itemHeight, l.menuWidth, l.itemHeight};
    EXPECT_TRUE(click(showPlayers));
    EXPECT_FALSE(mpsi->IsMenuOpen());
    // The item went through the lobby control to GoToScreen, with the flag for the list set once.
    EXPECT_EQ(1, screens.list);
    // A click elsewhere closes it and is not taken.
    EXPECT_TRUE(click(l.box));
    // The middle of this area is 20,20, far from the menu in the bottom right corner. The press
    // closes the menu but is left to whatever lies under it, so click returns false.
    EXPECT_FALSE(click({10, 10, 20, 20}));
    EXPECT_FALSE(mpsi->IsMenuOpen());
    eng_main_window = nullptr;
}

// ---------------------------------------------------------------------------
// Threads

// A second thread rewrites the lists, raises requests and list texts under
// the client's locks while the main thread ticks and reads every cell.
TEST_F(LobbyInterfaceTest, TicksAndCellsStayWholeWhileTheNetworkSideRewritesEverything)
{
    info_.maxPlayers = 4;
    Publish({}, {}, Game({}));
    mpsi->Tick();
    mpsi->UpdateRenderVariables();
    std::atomic<bool> done{false};
    // Plays the network side and goes only through the client's own calls, which take its locks.
    std::thread writer(
        [&]
        {
            for (int round = 0; round < 10000; round++)
            {
                // The number of players runs from 1 to 7 and back to 1, so the list often shrinks
                // between a table's refill and the reading of its cells.
                const int count = 1 + round % 7;
                std::vector<_MpSystemPlayerList> list;
                for (int i = 0; i < count; i++)
                    list.push_back(Player((EngUInt16)(i + 1), (EngUInt16)(round + i),
                                          ("Player" + std::to_string(round % 97)).c_str(), (EngUInt8)(i % 5)));
                // No game, one or two, so the games table grows and empties as well.
                std::vector<_MpSystemLobbyGame> games(round % 3,
                                                      Game({{1, (EngUInt16)round}, {2, 3}, {k_ownTable, k_ownUser}}));
                client->SetPlayersForTests(list.data(), count);
                _MpSystemLobbyShown shown{};
                shown.state = MPS_STATE_IDLE;
                shown.loggedIn = 1;
                shown.tableId = k_ownTable;
                shown.hosting = round % 2;
                client->SetLobbyForTests(games, Game({{1, (EngUInt16)round}, {k_ownTable, k_ownUser}}),
                                         _MpSystemLobbyConnectionRequest{}, shown);
                client->InterfacePlayersListChanged();
                client->InterfaceGamesListChanged();
                client->InterfaceAddListText("Someone with a long name", "GB", 'W', round % 2 == 0);
                if (round % 50 == 0) client->InterfaceSetStatusText("Busy...");
            }
            // Set after the last change, so the main thread keeps ticking until all rounds have
            // been written.
            done = true;
        });
    int ticks = 0;
    // The second condition gives at least ten rounds of reading even if the writer is done before
    // the loop begins.
    while (!done || ticks < 10)
    {
        mpsi->Tick();
        // Row -1 is the heading, and row 7 lies beyond the longest list of seven. The fill
        // callbacks must return a text for those too, never null.
        for (int row = -1; row < 8; row++)
            for (int column = 0; column < 5; column++)
            {
                ASSERT_NE(nullptr, mpsi->FillPlayersTabPanelCB(row, column));
                // The games and the game players have two columns each, so the column is folded to
                // 0 or 1.
                ASSERT_NE(nullptr, mpsi->FillLobbyGamesTabPanelCB(row, column % 2));
                ASSERT_NE(nullptr, mpsi->FillLobbyGamePlayersTabPanelCB(row, column % 2));
                mpsi->GetPlayersEntryColourCB(row, column);
            }
        ticks++;
    }
    writer.join();
    // With the writer joined nothing can change any more, so this tick takes the last lists before
    // they are checked.
    mpsi->Tick();
    // The last refill saw the last list: 1 + 9999 % 7 players.
    EXPECT_EQ(4, Table(MPSI_CONTROL_PLAYERS)->GetNumRows());
    EXPECT_LE(mpsi->GetListCount(), MPSI_LIST_TEXTS);
}
} // namespace

// ---------------------------------------------------------------------------
// The tables

namespace
{
// Adds a helper for the games table; the fixture's client, controls and clock are used as they
// are.
class LobbyTablesTest : public LobbyInterfaceTest
{
  protected:
    // A table of the given players, hosted by the first, listed in the games.
    std::string OtherPlayers(int players, bool hostListed = true)
    {
        // Returns both cells of the one game as "host|others". With hostListed false the host
        // keeps its slot in the game but is missing from the lobby's players, so its name cannot
        // be looked up.
        std::vector<_MpSystemPlayerList> list = {Player(k_ownTable, k_ownUser, "Otto")};
        std::vector<std::pair<EngUInt16, EngUInt16>> slots;
        for (int i = 0; i < players; i++)
        {
            if (i > 0 || hostListed)
                list.push_back(Player(1, (EngUInt16)(300 + i), ("Guest" + std::to_string(i)).c_str()));
            slots.push_back({1, (EngUInt16)(300 + i)});
        }
        Publish(list, {Game(slots)}, Game({}));
        mpsi->Tick();
        // The two cells share one buffer: each is read before the next call.
        const std::string host = mpsi->FillLobbyGamesTabPanelCB(0, 0);
        return host + "|" + mpsi->FillLobbyGamesTabPanelCB(0, 1);
    }
};
} // namespace

TEST_F(LobbyTablesTest, GamesShowTheirHostAndUpToFiveOthers)
{
    // Three players give the host and two others. Of nine, eight are left beside the host and five
    // are shown, with a comma after the last because more follow.
    EXPECT_EQ("Guest0|Guest1, Guest2", OtherPlayers(3));
    EXPECT_EQ("Guest0|Guest1, Guest2, Guest3, Guest4, Guest5, ", OtherPlayers(9));
    // Guest1 and Guest2 are in the lobby here, but without a known host the second cell stays
    // empty.
    EXPECT_EQ("?|", OtherPlayers(3, false));
    struct Case
    {
        const char* name;
        const char* shown;
    } names[] = {{"Maximiliana", "Maximili.."}, {"Bartholomew0", "Bartholo.."}, {"Clementine", "Clementine"}};
    // Names of up to 10 characters stay whole and longer ones keep 8 and two dots: "Clementine"
    // has 10, "Maximiliana" 11. Our own entry is written as "You" in either case.
    for (const Case& c : names)
    {
        Publish({Player(k_ownTable, k_ownUser, "Otto"), Player(1, 301, c.name)},
                {Game({{1, 301}, {k_ownTable, k_ownUser}})}, Game({}));
        mpsi->Tick();
        EXPECT_STREQ(c.shown, mpsi->FillLobbyGamesTabPanelCB(0, 0)) << c.name;
        EXPECT_STREQ("You", mpsi->FillLobbyGamesTabPanelCB(0, 1));
    }
    EXPECT_STREQ("Host", mpsi->FillLobbyGamesTabPanelCB(-1, 0));
    EXPECT_STREQ("Other Players", mpsi->FillLobbyGamesTabPanelCB(-1, 1));
    EXPECT_STREQ("", mpsi->FillLobbyGamesTabPanelCB(5, 0)) << "not a game";
}

TEST_F(LobbyTablesTest, PlayersCellsColoursAndTheLevelColumn)
{
    // Its details were asked for but have not come, so the level 1500 set below must not appear.
    _MpSystemPlayerList waiting = Player(1, 301, "Mabel", 2, MPS_DETAILS_ASKED);
    waiting.loadCount = 1500;
    _MpSystemPlayerList ranked = Player(2, 302, "Ada", 1);
    ranked.loadCount = 1620;
    ranked.extraFlag = 1;
    _MpSystemPlayerList away = Player(3, 303, "Bea", 1);
    // With status 1 but not available, she is shown as "Online", where the available Ada with the
    // same status is "In Lobby".
    away.available = 0;
    Publish({waiting, ranked, away}, {}, Game({}));
    mpsi->Tick();
    EXPECT_STREQ("Unknown", mpsi->FillPlayersTabPanelCB(0, 4));
    EXPECT_STREQ("", mpsi->FillPlayersTabPanelCB(0, 1)) << "no level before the details";
    // The colour follows the status byte alone.
    EXPECT_FLOAT_EQ(0.3176f, mpsi->GetPlayersEntryColourCB(0, 4)->b);
    EXPECT_STREQ("1620", mpsi->FillPlayersTabPanelCB(1, 1));
    EXPECT_STREQ("In Lobby", mpsi->FillPlayersTabPanelCB(1, 4));
    EXPECT_FLOAT_EQ(0.498f, mpsi->GetPlayersEntryColourCB(1, 4)->r);
    EXPECT_FLOAT_EQ(1.0f, mpsi->GetPlayersEntryColourCB(1, 0)->r) << "a verified name is white";
    // Bea's extraFlag is 0, so her name is a little darker than Ada's, whose flag is set.
    EXPECT_FLOAT_EQ(0.8f, mpsi->GetPlayersEntryColourCB(2, 0)->r);
    EXPECT_STREQ("Online", mpsi->FillPlayersTabPanelCB(2, 4));
    EXPECT_STREQ("", mpsi->FillPlayersTabPanelCB(2, 2)) << "the flag is drawn, not written";

    MWinTabPanel* table = Table(MPSI_CONTROL_PLAYERS);
    mpsi->UpdatePlayersList();
    EXPECT_FALSE(table->GetColumn(1)->hidden) << "competitive games are rated";
    // The game type is read at the refill, so the column changes with the next UpdatePlayersList
    // and not before.
    info_.gameType = MPS_GAME_TYPE_CASUAL;
    mpsi->UpdatePlayersList();
    EXPECT_TRUE(table->GetColumn(1)->hidden) << "casual games are not rated";
}

TEST_F(LobbyTablesTest, ASelectedPlayerStaysSelectedWhereverTheRefillPutsIt)
{
    info_.maxPlayers = 4;
    Publish({Player(1, 301, "Mabel"), Player(2, 302, "Ada"), Player(3, 303, "Bea")}, {}, Game({}));
    mpsi->Tick();
    mpsi->UpdatePlayersList();
    MWinTabPanel* table = Table(MPSI_CONTROL_PLAYERS);
    EXPECT_EQ(2, table->GetPreferences()->multi_select) << "several rows for a table of four";
    // Selects Ada and Bea, two rows that the next list treats differently.
    table->SelectRow(1, 1, 0, 0);
    table->SelectRow(2, 1, 0, 0);
    // Ada moves down a row; Bea left and someone of her user id with another name came.
    Publish({Player(4, 304, "Cyd"), Player(1, 301, "Mabel"), Player(2, 302, "Ada"), Player(3, 303, "Beatrix")}, {},
            Game({}));
    mpsi->Tick();
    mpsi->UpdatePlayersList();
    // Ada is found again at row 2. Row 3 has Bea's table and user id but the name Beatrix, so it
    // does not take over her selection: a player must match in name as well.
    ASSERT_EQ(1, table->GetNumSelectedRows());
    EXPECT_EQ(2, table->GetFirstSelectedRow());

    info_.maxPlayers = 2;
    mpsi->UpdatePlayersList();
    EXPECT_EQ(0, table->GetPreferences()->multi_select) << "one row for a table of two";
}

TEST_F(LobbyTablesTest, TheCurrentGamesPlayersWithTheirConnectionStates)
{
    // The fourth player, 9 and 999, is in the game but not in the lobby's list. That row has no
    // name and the status "?", although its state says connected.
    _MpSystemLobbyGame game = Game({{k_ownTable, k_ownUser}, {1, 301}, {2, 302}, {9, 999}},
                                   {MPS_GP_HOSTING, MPS_GP_JOIN_FAILED, MPS_GP_PREPARING, MPS_GP_CONNECTED});
    game.hosting = 1;
    // The join result selects the text for a failed join; here the player refused, so it reads as
    // not wanting to play.
    game.players[1].joinResult = BWS_JOIN_RESULT_REJECTED;
    Publish({Player(k_ownTable, k_ownUser, "Otto"), Player(1, 301, "Mabel"), Player(2, 302, "Ada")}, {}, game,
            MPS_STATE_IDLE, true);
    mpsi->Tick();
    struct Row
    {
        const char* name;
        const char* status;
        // The red part of the expected colour; -1 leaves it out for the row whose colour changes
        // with the clock.
        float red;
    } rows[] = {{"You", "Hosting.", 0.498f},
                {"Mabel", "Does not want to play.", 1.0f},
                {"Ada", "Perparing...", -1},
                {"", "?", 0.498f}};
    for (int i = 0; i < 4; i++)
    {
        EXPECT_STREQ(rows[i].name, mpsi->FillLobbyGamePlayersTabPanelCB(i, 0)) << i;
        EXPECT_STREQ(rows[i].status, mpsi->FillLobbyGamePlayersTabPanelCB(i, 1)) << i;
        const _ColourRGBA* colour = mpsi->GetLobbyGamePlayersEntryColourCB(i, 1);
        ASSERT_NE(nullptr, colour);
        if (rows[i].red >= 0)
        {
            EXPECT_FLOAT_EQ(rows[i].red, colour->r) << i;
        }
        // Null for the name column: the callback sets a colour for the status column alone.
        EXPECT_EQ(nullptr, mpsi->GetLobbyGamePlayersEntryColourCB(i, 0));
    }
    // A pulsing white for a player still on the way.
    const _ColourRGBA* pulse = mpsi->GetLobbyGamePlayersEntryColourCB(2, 1);
    // The pulse moves with time, so its range and its equal red and blue are checked and not an
    // exact value. The alpha is fixed at 0.7.
    EXPECT_GE(pulse->r, 0.6f);
    EXPECT_FLOAT_EQ(pulse->r, pulse->b);
    EXPECT_FLOAT_EQ(0.7f, pulse->a);
    // Hosting, the refill asks the network thread to send the details again.
    mpsi->UpdateLobbyGameDetails();
    bool send = false;
    client->PeekRequestsForTests(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &send);
    EXPECT_TRUE(send);
    EXPECT_EQ(4, Table(MPSI_CONTROL_GAME_PLAYERS)->GetNumRows());
}

TEST_F(LobbyTablesTest, AControlThatIsNoTableIsRefusedAndTheControlsForgotten)
{
    // A push button stands where the players table should be. The refill notices the wrong kind,
    // logs an error and forgets all the controls, so the games table is gone too. The fixture's
    // own array is a separate copy and keeps its pointers.
    mpsi->GetSettings()->controls[MPSI_CONTROL_PLAYERS] = controls[MPSI_CONTROL_CREATE_GAME];
    mpsi->UpdatePlayersList();
    EXPECT_TRUE(LogHas(DebugGetResultCodeText(ENG_RESULT_IERR)));
    EXPECT_EQ(nullptr, mpsi->GetSettings()->controls[MPSI_CONTROL_GAMES]);
}

// ---------------------------------------------------------------------------
// The texture

TEST(LobbyInterfaceTextureTest, OnlinePngHoldsItsRegionsAndIsClearElsewhere)
{
    const char* path = "Data/Common/Online.png";
    FILE* file = fopen(path, "rb");
    ASSERT_NE(nullptr, file);
    // A PNG has 8 bytes of signature, 8 of chunk length and type, 4 each of width and height and 1
    // of bit depth before the colour type, which puts it at byte 25. It is read from the file
    // because the decoder below yields RGBA for any colour type.
    unsigned char head[26] = {};
    ASSERT_EQ(sizeof(head), fread(head, 1, sizeof(head), file));
    fclose(file);
    EXPECT_EQ(6, head[25]) << "RGBA";
    unsigned char* data = nullptr;
    unsigned width = 0, height = 0;
    ASSERT_EQ(0u, lodepng_decode32_file(&data, &width, &height, path));
    // Copied so that the decoder's buffer can be freed at once; the ASSERTs below may leave the
    // test early.
    std::vector<unsigned char> pixels(data, data + (size_t)width * height * 4);
    free(data);
    ASSERT_EQ(256u, width);
    ASSERT_EQ(256u, height);
    // Reads one channel at a texture position: 0.25 is pixel 64, and a position of 1 is held at
    // the last pixel, 255.
    auto at = [&](float u, float v, int channel)
    {
        const unsigned x = std::min(255u, (unsigned)(u * 256)), y = std::min(255u, (unsigned)(v * 256));
        return (int)pixels[((size_t)y * 256 + x) * 4 + channel];
    };
    // The parts in use: the box in the upper left quarter, the buttons below it down to three
    // quarters, and the icon in the left quarter of the rest.
    auto inside = [](float u, float v)
    { return (u < 0.5f && v < 0.5f) || (u < 0.5f && v >= 0.5f && v < 0.75f) || (u < 0.25f && v >= 0.75f); };
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++)
            if (!inside((x + 0.5f) / 256, (y + 0.5f) / 256))
            {
                ASSERT_EQ(0, pixels[((size_t)y * 256 + x) * 4 + 3]) << x << "," << y;
            }
    // The box is solid but see-through; the buttons differ; the icon is there.
    EXPECT_GT(at(0.25f, 0.25f, 3), 128);
    EXPECT_LT(at(0.25f, 0.25f, 3), 255);
    // Red, green and blue are added up for a point in each of the two button pictures. The lit one
    // must lead by more than 60 in sum, about 20 per channel.
    const int normal = at(0.25f, 0.56f, 0) + at(0.25f, 0.56f, 1) + at(0.25f, 0.56f, 2);
    const int lit = at(0.25f, 0.69f, 0) + at(0.25f, 0.69f, 1) + at(0.25f, 0.69f, 2);
    EXPECT_GT(lit, normal + 60);
    EXPECT_EQ(255, at(0.125f, 0.875f, 3));
    EXPECT_EQ(0, at(0.005f, 0.005f, 3)) << "a rounded corner";
}

// ---------------------------------------------------------------------------
// Layout

TEST_F(LobbyInterfaceTest, TheBoxTakesTheCountsWidthInTheCornerOfAnyScreen)
{
    // k narrows widths on a wide screen so that shapes keep their proportions: (640 / 480) / (1280
    // / 720) = 0.75. A box of 60 becomes 45, one of 37 becomes 27.75.
    struct Case
    {
        int width, height;
        float k;
    } screens_[] = {{640, 480, 1.0f}, {1280, 720, 0.75f}};
    for (const Case& c : screens_)
        for (EngUInt8 count : {0, 1})
        {
            eng_screen_width = c.width;
            eng_screen_height = c.height;
            mpsi->GetSettings()->showPlayerCount = count;
            mpsi->UpdateRenderVariables();
            const _MpSystemInterfaceLayout& l = mpsi->GetLayout();
            EXPECT_NEAR((count ? 60 : 37) * c.k, l.box.w, 1e-3) << c.width << " count " << (int)count;
            // Only the width is scaled. The height stays 24, so the box spans 456 to 480 and
            // touches the bottom edge on both screens, as it touches the right one at 640.
            EXPECT_FLOAT_EQ(24, l.box.h);
            EXPECT_FLOAT_EQ(640, l.box.x + l.box.w);
            EXPECT_FLOAT_EQ(456, l.box.y);
            if (!count)
            {
                EXPECT_NEAR(l.box.x + l.box.w / 2, l.icon.x + l.icon.w / 2, 1e-3) << "the icon centred";
            }
            EXPECT_FLOAT_EQ(l.box.y, l.requestBox.y + l.requestBox.h) << "the request box stands on the box";
        }
    // The message box grows with its lines, 30 for one and 50 for two, and keeps to the right
    // edge.
    mpsi->SetMessage("One line", nullptr);
    EXPECT_FLOAT_EQ(30, mpsi->GetLayout().messageBox.h);
    mpsi->SetMessage("Two", "lines");
    EXPECT_FLOAT_EQ(50, mpsi->GetLayout().messageBox.h);
    EXPECT_FLOAT_EQ(640, mpsi->GetLayout().messageBox.x + mpsi->GetLayout().messageBox.w);
}

// ---------------------------------------------------------------------------
// Drawing on the recording back-end

namespace
{
// The extent of one draw call in texture and in screen units. While it is being gathered w and h
// hold the right and lower edge; they become sizes at the end.
struct Quad
{
    PlatTextureHandle texture;
    float u0, v0, u1, v1, x, y, w, h;
};

std::vector<Quad> DrawnQuads()
{
    std::vector<Quad> quads;
    PlatNullRenderRecord* record = PlatNullRenderGetRecord();
    for (size_t i = 0; i < record->drawn.size(); i++)
    {
        const auto& vertices = record->drawn[i];
        // The extents start reversed, so the first vertex sets both ends. A draw without a
        // recorded texture gets 0.
        Quad q = {i < record->drawn_textures.size() ? record->drawn_textures[i] : 0,
                  1e9f,
                  1e9f,
                  -1e9f,
                  -1e9f,
                  1e9f,
                  1e9f,
                  -1e9f,
                  -1e9f};
        for (const PlatVertex& p : vertices)
        {
            q.u0 = std::min(q.u0, p.u), q.u1 = std::max(q.u1, p.u);
            q.v0 = std::min(q.v0, p.v), q.v1 = std::max(q.v1, p.v);
            // Turns clip coordinates into the 640 by 480 design: x -1 to 1 becomes 0 to 640, and y
            // is turned over, so 1 is the top at 0.
            const float lx = (p.x + 1.0f) * 320.0f, ly = (1.0f - p.y) * 240.0f;
            q.x = std::min(q.x, lx), q.w = std::max(q.w, lx);
            q.y = std::min(q.y, ly), q.h = std::max(q.h, ly);
        }
        q.w -= q.x;
        q.h -= q.y;
        quads.push_back(q);
    }
    return quads;
}

// Puts a program with a recording device under the lobby fixture. One frame stays open from SetUp
// to TearDown, so a test may call Render as often as it likes.
class LobbyDrawTest : public LobbyInterfaceTest
{
  protected:
    void SetUp() override
    {
        EngMainResetForTests();
        PlatRenderSetKind(PLAT_RENDER_NULL);
        program = new EngProgram();
        _EngCreateWindowParms parms = WindowedParms(640, 480);
        ASSERT_EQ(1, program->CreateMainWindowAndDevice("Lobby", "TestClass", &parms));
        // Comes after the window is made, because it sets the engine's screen size and clock to
        // the values the tests count on.
        LobbyInterfaceTest::SetUp();
        ASSERT_TRUE(mpsi->CreateGraphics(1, "Data/Common/Online.png"));
        ASSERT_TRUE(eng_main_device->BeginRendering());
    }
    void TearDown() override
    {
        // The frame must be closed before the interface and then the device are taken down.
        eng_main_device->EndRendering();
        LobbyInterfaceTest::TearDown();
        delete program;
        EngMainResetForTests();
    }
    // Clears both recordings first, since they are matched by index, so the result holds just this
    // one Render.
    std::vector<Quad> Draw()
    {
        PlatNullRenderGetRecord()->drawn.clear();
        PlatNullRenderGetRecord()->drawn_textures.clear();
        mpsi->Render();
        return DrawnQuads();
    }
    EngProgram* program = nullptr;
};
} // namespace

namespace
{
// What a frame drew: status icons, parts of the box texture's box region and
// the font's vertices.
struct Frame
{
    int icons = 0, boxes = 0, fontVertices = 0;
};

// Takes the first quad's texture as the interface's own, since the box is drawn first; all else
// counts as font. Positions in quads must match the current record, so call it before the next
// Draw clears that. Menu and request buttons lie in a region that is not counted.
Frame Count(const std::vector<Quad>& quads)
{
    Frame f;
    PlatNullRenderRecord* record = PlatNullRenderGetRecord();
    const PlatTextureHandle own = quads.empty() ? 0 : quads[0].texture;
    for (size_t i = 0; i < quads.size(); i++)
    {
        const Quad& q = quads[i];
        if (q.texture != own)
            f.fontVertices += (int)record->drawn[i].size();
        else if (q.u1 <= 0.25f + 1e-4 && q.v0 >= 0.75f - 1e-4)
            f.icons++;
        else if (q.u1 <= 0.49f + 1e-4 && q.v1 <= 0.49f + 1e-4)
            f.boxes++;
    }
    return f;
}
} // namespace

TEST_F(LobbyDrawTest, TheCountShowsNinetyNineAtMostAndOnlyOnceLoggingIn)
{
    std::vector<_MpSystemPlayerList> list;
    for (int i = 0; i < 100; i++)
        list.push_back(Player(1, (EngUInt16)(200 + i), "P"));
    Publish(list, {}, Game({}));
    mpsi->Tick();
    mpsi->UpdateRenderVariables();
    const Frame counted = Count(Draw());
    // The list holds 100 players; the count stops at two digits.
    EXPECT_STREQ("99", mpsi->GetCountText());
    EXPECT_EQ(1, counted.icons);
    // The box is only as high as its two borders: it draws in six parts.
    EXPECT_EQ(6, counted.boxes);
    EXPECT_GT(counted.fontVertices, 0);

    // Disconnected with a message: the box and the message, no count, no icon.
    Publish(list, {}, Game({}), MPS_STATE_DISCONNECTED);
    mpsi->Tick();
    mpsi->SetMessage("Logged out.", nullptr);
    const Frame message = Count(Draw());
    EXPECT_EQ(0, message.icons);
    // The status box has no middle row, which leaves 2 rows of 3 parts. The message box is taller
    // and draws all 3 rows, 9 parts.
    EXPECT_EQ(6 + 9, message.boxes) << "the box and the message box";
    // Logged in again the count's text comes on top of the message's.
    Publish(list, {}, Game({}));
    mpsi->Tick();
    const Frame both = Count(Draw());
    EXPECT_EQ(1, both.icons);
    // The message is still up, so its letters and those of the count add up exactly; anything more
    // or less would mean that one of them changed or was drawn twice.
    EXPECT_EQ(message.fontVertices + counted.fontVertices, both.fontVertices);
}

TEST_F(LobbyDrawTest, APendingRequestClosesTheMenuAndShowsItsBox)
{
    Publish({Player(k_ownTable, k_ownUser, "Otto")}, {}, Game({}));
    mpsi->Tick();
    mpsi->UpdateRenderVariables();
    const _Dimension box = mpsi->GetLayout().box;
    // A click in the middle of the status box opens the menu. Here the program's own main window
    // lets the button through.
    const float x = box.x + box.w / 2, y = box.y + box.h / 2;
    int a, b;
    memcpy(&a, &x, sizeof(a));
    memcpy(&b, &y, sizeof(b));
    mpsi->ProcessInput(1, a, b);
    mpsi->ProcessInput(2, 0, 1);
    mpsi->ProcessInput(2, 0, 0);
    ASSERT_TRUE(mpsi->IsMenuOpen());
    std::vector<Quad> quads = Draw();
    int buttons = 0;
    for (const Quad& q : quads)
        if (q.v0 >= 0.5f && q.v1 <= 0.75f && q.texture == quads[0].texture) buttons++;
    // Each item is drawn in 9 parts from the buttons' region, so three items give 27.
    EXPECT_EQ(27, buttons) << "three menu items";

    pendingRequest.kind = MPS_REQUEST_JOIN;
    strcpy(pendingRequest.name, "Mabel");
    strcpy(pendingRequest.country, "XX");
    Publish({Player(k_ownTable, k_ownUser, "Otto")}, {}, Game({}), MPS_STATE_IDLE, true, false, false, true);
    mpsi->Tick();
    quads = Draw();
    EXPECT_FALSE(mpsi->IsMenuOpen());
    buttons = 0;
    for (const Quad& q : quads)
        if (q.v0 >= 0.5f && q.v1 <= 0.75f && q.texture == quads[0].texture) buttons++;
    // Two buttons of 9 parts each. With the menu still drawn there would be 27 more.
    EXPECT_EQ(18, buttons) << "Accept and Reject";
}
