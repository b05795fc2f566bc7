// What the peer session draws, by the whole program on the OpenGL device
// (SDL's offscreen driver) and read back: the players' lists and slots of the
// pre-game screen, and the status box over a plain background when a player's
// connection is lost. Saved as PNG when CRIBBAGE_SCREENSHOT_DIR is set.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <map>
#include <vector>
#include <memory>
#include <string>

#include "CribScreens.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "EngMemory.h"
#include "EngWindow.h"
#include "Game.h"
#include "MWin.h"
#include "MWinController.h"
#include "MWinDesktop.h"
#include "MWinTabPanel.h"
#include "MWinWindow.h"
#include "MpBase.h"
#include "MpPreGameControl.h"
#include "MpSystem.h"
#include "MpSystemConnectedGame.h"
#include "NetPeerMemory.h"
#include "PlatClock.h"
#include "Program.h"
#include "ProgramStart.h"
#include "ProgramWindow.h"
#include "ScreenFrame.h"

// Runs three pre-game sessions in one process over an in-memory network, draws the host's through
// a small test screen and compares pixels of two grabbed frames. Table holds the network, peers,
// records and sessions, and its Pump moves time, messages and ticks along. PlayersTestScreen
// creates the widgets, lends them to the host session in Attach and calls the session's
// RenderExternal while drawing. The avatar hook finds a session's picture file through g_pictures,
// keyed by the session's address. The order is fixed: connect the peers, fill the records,
// exchange details, exchange pictures, then show the screen and attach it.
extern "C" void __lsan_enable() __attribute__((weak));

namespace
{
// How much greener than red a rectangle is on average: the felt is, the box is grey.
double GreenOverRed(const Frame& frame, int x, int y, int w, int h)
{
    // A frame is 640 pixels wide with four bytes a pixel, red first and green second. Pixel (30,
    // 215) starts at byte (215 * 640 + 30) * 4 = 550520, so its green is byte 550521. The sum is
    // signed, so a reddish area gives a negative mean. A w or h of zero would divide by zero.
    double sum = 0;
    for (int j = y; j < y + h; j++)
        for (int i = x; i < x + w; i++)
            sum += (int)frame[(j * 640 + i) * 4 + 1] - (int)frame[(j * 640 + i) * 4];
    return sum / (w * h);
}

#define PLAYERS_TEST_SCREEN_ID ENG_FOURCC('P', 'L', 'T', 'S')

bool InitCB(MpPreGameControl*, void*)
{
    return true;
}
bool SettingsCB(MpPreGameControl*, void* buffer, EngUInt32* size, void*)
{
    // A null buffer asks for the size alone. With a buffer, two bytes are written without looking
    // at the incoming size, so the caller must provide at least that much room.
    if (buffer) memset(buffer, 3, 2);
    *size = 2;
    return true;
}
bool ServerVarsCB(MpPreGameControl*, char mode, void** data, EngUInt32* size, void*)
{
    // In other modes data and size stay as the caller set them, and the answer is still true. In
    // mode 1 the block comes from EngMalloc and no pointer to it is kept here.
    if (mode == 1)
    {
        *data = EngMalloc(4, "test", 0);
        memset(*data, 1, 4);
        *size = 4;
    }
    return true;
}

// A screen laid out as the pre-game screen's player part: the list of all
// players, and one row per slot with its name, flag, platform and own list.
// It draws the session's status box over everything.
class PlayersTestScreen : public MWinCollectionController
{
  public:
    // Borrowed, not owned: the test sets it and must keep the session alive for as long as this
    // screen can be drawn.
    MpPreGameControl* session = nullptr;
    bool showLists = true;

    char CreateCollection(MWin* mwin) override
    {
        MWinCollection* collection = mwin->GetDesktop()->AddCollection("PlayersTest");
        if (!collection) return 0;
        _MWinWindowCreateInfo info;
        // Zeroes the fields that are not set below, which would otherwise hold whatever was on the
        // stack.
        memset(&info, 0, sizeof(info));
        info.x = 20;
        info.y = 20;
        info.w = 600;
        info.h = 440;
        info.has_title_bar = 1;
        strcpy(info.title, "Players");
        strcpy(info.title_texbut, "MWIN_TEXBUT_DEFAULT");
        strcpy(info.bg_texbut, "MainBg");
        strcpy(info.font, "Main");
        window = collection->AddWindow("PlayersWin", &info);
        if (!window) return 0;
        window->SetController(this);
        all = window->AddTabPanel("AllPlayers", "StdBlack", 10, 10, 580, 170);
        // The panel is tested for null here because the check that makes the whole creation fail
        // comes only after the slot rows.
        if (all) all->SetFont("Main");
        for (int slot = 0; slot < 3; slot++)
        {
            // Rows start at y 200, 250 and 300. The flag and platform buttons are 24 high and
            // begin 8 lower than the 40-high name, which centres them on it. The last slot list
            // ends at 344, clear of the Start button at 355.
            float y = 200 + slot * 50.0f;
            char id[32];
            snprintf(id, sizeof(id), "Name%d", slot);
            name[slot] = window->AddButton(id, MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "", 10, y, 150, 40);
            snprintf(id, sizeof(id), "Flag%d", slot);
            flag[slot] = window->AddButton(id, MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "", 165, y + 8, 36, 24);
            snprintf(id, sizeof(id), "Platform%d", slot);
            platform[slot] = window->AddButton(id, MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "", 210, y + 8, 30, 24);
            snprintf(id, sizeof(id), "Slot%d", slot);
            list[slot] = window->AddTabPanel(id, "StdBlack", 250, y, 340, 44);
            // Has to come before the SetTextAlign and SetFont calls below, which use the pointers
            // unchecked.
            if (!name[slot] || !flag[slot] || !platform[slot] || !list[slot]) return 0;
            name[slot]->SetTextAlign(MWIN_TEXT_ALIGN_LEFT);
            name[slot]->SetFont("Main");
            list[slot]->SetFont("Main");
        }
        status = window->AddButton("Status", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "", 10, 360, 400, 30);
        start = window->AddButton("Start", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Start", 460, 355, 120, 40);
        if (!all || !status || !start) return 0;
        status->SetFont("Main");
        status->SetTextAlign(MWIN_TEXT_ALIGN_LEFT);
        start->SetFont("Main");
        return 1;
    }
    // Forgets the widgets without deleting them. The session pointer is left alone, and ShowLists
    // does nothing once window is null.
    void ClearPointers() override
    {
        window = nullptr;
        all = nullptr;
        status = start = nullptr;
        memset(name, 0, sizeof(name));
        memset(flag, 0, sizeof(flag));
        memset(platform, 0, sizeof(platform));
        memset(list, 0, sizeof(list));
    }
    // Needs a session and widgets already made by CreateCollection; before that the members are
    // null and the session would be given null pointers. The braces fill a slot's entry in the
    // order name, flag, platform, list. UpdateScreenButtons comes last, when the start and status
    // buttons are known to the session.
    void Attach()
    {
        for (int slot = 0; slot < 3; slot++)
            *session->GetPlayerButtons(slot) = {name[slot], flag[slot], platform[slot], list[slot]};
        session->SetPlayersTabPanel(all);
        session->SetScreenButtons(start, status);
        session->UpdateScreenButtons();
    }
    void ShowLists(bool show)
    {
        if (!window) return;
        if (show)
            window->Show();
        else
            window->Hide();
    }
    void StartingCB(void*) override {}
    void TickCB() override {}
    char ButtonsCallback(MWinButton*, _MWinButtonCallbackInfo*) override { return 0; }
    void RenderCB(_MWinRenderStage stage) override
    {
        // The stage test keeps the box to one draw at a fixed point of the frame; without it
        // RenderExternal would run for whichever stage is passed in.
        if (stage == MWIN_RENDER_BEFORE_POPUPS && session) session->RenderExternal();
    }

    MWinWindow* window = nullptr;
    MWinTabPanel* all = nullptr;
    MWinButton* status = nullptr;
    MWinButton* start = nullptr;
    MWinButton* name[3] = {};
    MWinButton* flag[3] = {};
    MWinButton* platform[3] = {};
    MWinTabPanel* list[3] = {};
};

// Each program's own picture.
std::map<const MpPreGameControl*, std::string> g_pictures;
bool OwnPicture(MpPreGameControl* session, char* path, int size, EngUInt8* blend)
{
    // The hook is shared by the three sessions, so the session's address tells whose picture is
    // wanted. An unknown session gets false with path and blend untouched. A path longer than size
    // is cut off but still terminated.
    auto it = g_pictures.find(session);
    if (it == g_pictures.end()) return false;
    snprintf(path, size, "%s", it->second.c_str());
    *blend = 0;
    return true;
}

// Three programs on the in-memory network; the host's session is the one drawn.
struct Table
{
    // Declared before the sessions, so it is destroyed after them: members go in reverse order.
    NetMemoryNetwork network;
    NetPeer* nets[3] = {};
    std::unique_ptr<MpPreGameControl> sessions[3];
    // The sessions are set up with the addresses of these records, so the records stay in the
    // table and are not moved.
    _MpSystemConnectedGame records[3] = {};

    void Pump(double seconds)
    {
        // Network time moves first and the engine time is then read from the platform clock, so
        // the sessions read messages and tick with a time taken after the step. All three sessions
        // must exist, as none is tested for null.
        network.Advance(seconds);
        eng_main_time = PlatClockNowSeconds();
        for (auto& s : sessions)
        {
            s->MessagesGetMessages();
            s->OnTickCB();
        }
    }
};
} // namespace

TEST(MpPreGameScreenshotTest, ThePlayersListsAndTheStatusBoxOfALostConnection)
{
    ResetProgramModules();
    UseOpenGLRenderer();
    SetUpDisplaySettings();
    setenv("USER", "Anna", 1);
    // Declared outside the program's block, so the pixels can still be checked after the program
    // has shut down and been destroyed.
    Frame lists, box;
    {
        Program program;
        ASSERT_EQ(program.Init(nullptr, (char*)""), 1);
        _EngCreateWindowParms parms = WindowedParms(640, 480);
        ASSERT_EQ(program.CreateMainWindowAndDevice("Title", "Cribbage Class", &parms), 1);
        Game* game = program.GetGame();
        ASSERT_NE(game, nullptr);
        RunFrames(program, 2);
        SkipPlayerTypeQuestion(game);

        MpBaseSetup(0);
        std::unique_ptr<Table> table(new Table());
        // Installed before the peers start, so that the loops below advance simulated time instead
        // of waiting.
        table->network.InstallFakeClock();
        const char* names[3] = {"Anna", "Benedict", "Chloe"};
        const char* countries[3] = {"GB", "FR", "CA"};
        for (int i = 0; i < 3; i++)
        {
            table->nets[i] = new NetPeerMemory(&table->network, "127.0.0.1");
            ASSERT_EQ(table->nets[i]->Startup(8, 0), NET_STARTED);
            table->nets[i]->SetMaximumIncomingConnections(8);
        }
        for (int i = 1; i < 3; i++)
        {
            NetSystemAddress address = table->nets[0]->GetMyBoundAddress();
            // This result only says that the attempt has begun; the loop below lets it finish.
            // Programs 1 and 2 both connect to program 0, the host.
            ASSERT_EQ(table->nets[i]->Connect("127.0.0.1", address.port), NET_CONNECTION_ATTEMPT_STARTED);
        }
        // Gives the connections 100 * 0.02 = 2 simulated seconds. Packets that arrive meanwhile
        // are thrown away, so the sessions made later do not start with these leftovers, and each
        // goes back to the peer that handed it out.
        for (int i = 0; i < 100; i++)
        {
            table->network.Advance(0.02);
            for (NetPeer* net : table->nets)
                while (NetPacket* p = net->Receive())
                    net->DeallocatePacket(p);
        }
        for (int i = 0; i < 3; i++)
        {
            _MpSystemConnectedGame& r = table->records[i];
            strcpy(r.name, "Table");
            r.isHost = i == 0;
            r.peer.peer = table->nets[i];
            // All three records name peer 0 as host, whichever program they belong to.
            MpBaseSetPeerIDFromGuid(&r.hostPeerId, table->nets[0]->GetMyGUID());
            // Must agree with the players' ids filled in below: for i = 1 both localId and
            // players[1].id are 1002, and localPlayerNum points at that same entry.
            r.localId = 1001 + i;
            r.localUserId = (EngUInt16)(100 + i);
            snprintf(r.localName, sizeof(r.localName), "%s", names[i]);
            snprintf(r.localCountry, sizeof(r.localCountry), "%s", countries[i]);
            r.localDevice = 'W';
            r.localPlayerNum = i;
            r.numPlayers = 3;
            for (int p = 0; p < 3; p++)
            {
                MpBaseSetPeerIDFromGuid(&r.players[p].peerId, table->nets[p]->GetMyGUID());
                r.players[p].id = 1001 + p;
                r.players[p].level = (EngUInt16)(1500 + 25 * p);
                snprintf(r.players[p].name, sizeof(r.players[p].name), "%s", names[p]);
            }
            table->sessions[i].reset(new MpPreGameControl(game));
            table->sessions[i]->SetupScreenCallbacks(InitCB, nullptr, nullptr, nullptr, ServerVarsCB, SettingsCB,
                                                     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                     nullptr);
        }
        for (int i = 0; i < 3; i++)
            ASSERT_TRUE(table->sessions[i]->SetupFromConnectedGame(MPS_GAME_TYPE_PRIVATE, &table->records[i], nullptr,
                                                                   nullptr, 0, 0))
                << EngLogErrorRecords();
        MpPreGameControl* host = table->sessions[0].get();
        // At most 400 * 0.05 = 20 simulated seconds; the bound turns a stalled exchange into a
        // failed assertion instead of an endless loop.
        for (int i = 0; i < 400 && !(host->HaveAllDetails() && host->GotServerVars()); i++)
            table->Pump(0.05);
        ASSERT_TRUE(host->HaveAllDetails());
        // One program holds all three here, so each gets its own name and country.
        const char platforms[3] = {'W', 'M', 'L'};
        for (int p = 0; p < 3; p++)
        {
            _MpPgPlayerDetails* d = host->GetPlayerDetails(p);
            snprintf(d->name, sizeof(d->name), "%s", names[p]);
            // Three bytes: the two letters of the code and its terminator.
            memcpy(d->country, countries[p], 3);
            d->platform = platforms[p];
        }
        // Each program has a picture of its own, a square of one colour; the
        // host collects them all.
        const std::string pictures = "/tmp/cribbage-pregame-avatars-" + std::to_string(getpid());
        // The process id in the directory name keeps test runs that go on at the same time from
        // overwriting or deleting each other's pictures.
        ASSERT_EQ(system(("mkdir -p '" + pictures + "'").c_str()), 0);
        const unsigned char colours[3][3] = {{220, 50, 50}, {50, 110, 230}, {240, 200, 40}};
        for (int p = 0; p < 3; p++)
        {
            // All bytes begin at 255 and only the first three of each four are overwritten, so
            // alpha stays opaque.
            std::vector<unsigned char> pixels(32 * 32 * 4, 255);
            for (size_t i = 0; i < pixels.size(); i += 4)
                memcpy(&pixels[i], colours[p], 3);
            g_pictures[table->sessions[p].get()] = pictures + "/own" + std::to_string(p) + ".png";
            ASSERT_EQ(lodepng_encode32_file(g_pictures[table->sessions[p].get()].c_str(), pixels.data(), 32, 32), 0u);
        }
        // Set before the sessions look for their own picture, and taken away again before the
        // files are deleted.
        MpPreGameControl::SetOwnAvatarHook(OwnPicture);
        for (auto& session : table->sessions)
        {
            // Every session keeps its own details of the three players, so the flag is set nine
            // times in all, and before ResetAvatars starts the exchange over.
            for (int p = 0; p < 3; p++)
                session->GetPlayerDetails(p)->accountFlag = 2;
            session->ResetAvatars();
            session->AvatarsFillOurAvatarDetailsIfNeeded();
        }
        for (int i = 0; i < 2000 && !host->AvatarsAreDone(); i++)
        {
            // The guests must tick too, although only the host is waited for: their pictures have
            // to travel to it. The limit is 2000 * 0.05 = 100 simulated seconds.
            for (auto& session : table->sessions)
                session->AvatarsTick();
            table->Pump(0.05);
        }
        ASSERT_TRUE(host->AvatarsAreDone()) << EngLogErrorRecords();
        MpPreGameControl::SetOwnAvatarHook(nullptr);
        EXPECT_EQ(system(("rm -rf '" + pictures + "'").c_str()), 0);
        const EngUInt16 ratings[3] = {1512, 1480, 1533};
        host->UpdatePlayersRatings(3, ratings);
        host->UpdatePlayersRatings(3, ratings);
        const EngUInt16 after[3] = {1530, 1466, 1533};
        // One rating rises by 18 (1512 to 1530), one falls by 14 (1480 to 1466) and one stays at
        // 1533, so the list is drawn with all three kinds of change.
        host->UpdatePlayersRatings(3, after);

        PlayersTestScreen screen;
        screen.session = host;
        screen.SetScreens(game->GetScreens());
        ASSERT_TRUE(game->GetScreens()->AddScreen(PLAYERS_TEST_SCREEN_ID, &screen));
        game->GetScreens()->GotoScreen(PLAYERS_TEST_SCREEN_ID, nullptr);
        RunFrames(program, 10);
        // Comes after some frames on the new screen, since the widgets have to exist before they
        // are handed over.
        screen.Attach();
        RunFrames(program, 5);
        lists = Grab("pregame_players");
        EXPECT_STREQ(screen.name[1]->GetCaption(), "Benedict");
        // A friendly game has no levels: the name takes their column.
        ASSERT_EQ(screen.all->GetNumColumns(), 5);
        EXPECT_TRUE(screen.all->GetColumn(2)->hidden);
        EXPECT_EQ(screen.all->GetColumn(0)->width_percentage, 15);
        EXPECT_EQ(screen.all->GetColumn(1)->width_percentage, 51);
        EXPECT_EQ(screen.all->GetNumRows(), 3);
        EXPECT_EQ(screen.list[2]->GetNumRows(), 1);

        // Benedict's program stops answering: the host's box says so.
        screen.ShowLists(false);
        // The handler is called directly for player 1; no peer is closed, and the table is not
        // pumped again before the picture is taken.
        host->MessagesAPlayerHasBeenDisconnected(1, nullptr);
        RunFrames(program, 5);
        box = Grab("pregame_status_box");

        // Leaves the test screen before removing it. The screen is a local object holding a plain
        // pointer to the host session, so it must be neither drawn nor registered once the
        // sessions are reset below.
        game->GetScreens()->GotoScreen(GAME_MAIN_SCREEN_ID, nullptr);
        RunFrames(program, 10);
        game->GetScreens()->RemoveAllScreens();
        for (auto& s : table->sessions)
            s.reset();
        table.reset();
        MpBaseExit();
        program.Shutdown();
    }
    // Puts the process-wide renderer and engine state back, so that a later test in this process
    // does not start on the OpenGL device.
    PlatRenderSetKind(PLAT_RENDER_NULL);
    EngMainResetForTests();
    // The weak declaration leaves this address null when the leak sanitizer is not linked in, and
    // calling it then would crash.
    if (__lsan_enable) __lsan_enable();

    // Each player's picture in column 0 of the list of all, in its own colour.
    const int red[3] = {220, 50, 240}, blue[3] = {50, 230, 40};
    for (int p = 0; p < 3; p++)
    {
        // Samples x 80 at y 80, 117 and 154, one point in each row. For p = 1 the offset is (117 *
        // 640 + 80) * 4 = 299840.
        const unsigned char* pixel = &lists[((80 + 37 * p) * 640 + 80) * 4];
        EXPECT_NEAR(pixel[0], red[p], 40) << p;
        EXPECT_NEAR(pixel[2], blue[p], 40) << p;
    }
    // The lists: names in column 1, flags in column 3 of each row.
    EXPECT_GT(Spread(lists, 130, 70, 150, 95), 15.0);
    EXPECT_GT(Spread(lists, 470, 70, 30, 95), 30.0);
    // The box: a dark band across the middle, from x 20 to 620 and 60 high
    // around y 240, with its two lines of light text; above it only the dimmed table.
    EXPECT_LT(GreenOverRed(box, 30, 215, 40, 50), 8.0);
    EXPECT_LT(GreenOverRed(box, 580, 215, 30, 50), 8.0);
    // The band covers y 210 to 270. Strips at 190 to 199 and 280 to 289 lie just outside it and
    // must still show green, so a box that grew too tall fails here.
    for (int y : {190, 280})
    {
        EXPECT_GT(GreenOverRed(box, 30, y, 40, 10), 15.0) << y;
        EXPECT_GT(GreenOverRed(box, 300, y, 40, 10), 15.0) << y;
    }
    // At the band's own height but left of x 20, so a box reaching the window's edge would fail.
    EXPECT_GT(GreenOverRed(box, 5, 230, 10, 20), 15.0);
    EXPECT_GT(Spread(box, 200, 218, 240, 20), 20.0);
    EXPECT_GT(Spread(box, 200, 242, 240, 20), 20.0);
    // The area above the box must be nearly even, which also shows that hiding the lists took
    // effect.
    EXPECT_LT(Spread(box, 200, 150, 240, 40), 10.0);
}
