// Two players' lobby interfaces over their lobby clients and the lobby server
// (in-process on the in-memory network): one creates a game with its Create
// Game button, the other finds it in its Games table and joins with Join Game
// alone, the host accepts in its request box, both game-players tables reach
// "Connected.", and the host's Start hands the table over.
#include "LobbyClients.h"

#include "EngDevice.h"
#include "EngFont.h"
#include "EngMain.h"
#include "EngProgram.h"
#include "EngWindow.h"
#include "MWin.h"
#include "MWinDesktop.h"
#include "MWinTabPanel.h"
#include "MWinWindow.h"
#include "MpSystemConnectedGame.h"
#include "MpSystemInterface.h"
#include "NetworkControl.h"
#include "PlatRender.h"
#include "ProgramWindow.h"

namespace
{
// One player's Network screen: its controls, its lobby control and interface.
struct Screen
{
    // The screen owns the root, the control and the interface, and its destructor frees them. The
    // entries of controls are made by the window under that root, so they are not deleted one by
    // one.
    MWin* mwin = nullptr;
    MWinButton* controls[MPSI_CONTROLS] = {};
    NetworkControl* control = nullptr;
    MpSystemInterface* mpsi = nullptr;

    // The client is borrowed and not deleted here, so it must outlive the screen. That is why the
    // fixture's TearDown drops the screens before it tears down the clients.
    Screen(MpSystem* client, EngFont* font, void* owner)
    {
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
        MWinWindow* window = collection->AddWindow("NET", &info);
        for (int i = 0; i < MPSI_CONTROLS; i++)
        {
            // These three slots must be tab panels because Table() casts them to MWinTabPanel
            // without a check. The other slots get push buttons.
            const bool table = i == MPSI_CONTROL_PLAYERS || i == MPSI_CONTROL_GAMES || i == MPSI_CONTROL_GAME_PLAYERS;
            const std::string id = "C" + std::to_string(i);
            controls[i] = table ? window->AddTabPanel(id.c_str(), "MWIN_TEXBUT_NONE", 10, 10 + 40.0f * i, 400, 150)
                                : window->AddButton(id.c_str(), MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "", 450,
                                                    10 + 30.0f * i, 150, 24);
        }
        _NetworkControlSetup setup;
        memset(&setup, 0, sizeof(setup));
        setup.font = font;
        setup.mwin = mwin;
        control = new NetworkControl(reinterpret_cast<GameRegistry*>(owner), nullptr, setup);
        mpsi = new MpSystemInterface(client, control, nullptr, 0);
        // GetSettings hands out the interface's own settings, so the writes through s take effect
        // in place. They must be complete before UpdateRenderVariables, which computes the layout
        // from them.
        _MpSystemInterfaceSettings* s = mpsi->GetSettings();
        s->showPlayerCount = 1;
        s->designWidth = 640;
        s->designHeight = 480;
        s->font = font;
        s->mwin = mwin;
        s->textScaleX = s->textScaleY = 1;
        s->brightAlpha = 0.8f;
        s->fadeEnabled = 1;
        s->dimAlpha = 0.3f;
        mpsi->SetTextureName("Data/Common/Online.png");
        // The pointers are copied, not the controls, so the interface and the helpers below work
        // on the same widgets.
        memcpy(s->controls, controls, sizeof(controls));
        // ASSERT_TRUE returns from its function and cannot be used in a constructor, so a failure
        // is recorded here and the set-up goes on.
        EXPECT_TRUE(mpsi->CreateGraphics(1, "Data/Common/Online.png"));
        mpsi->UpdateRenderVariables();
    }
    ~Screen()
    {
        // Reverse order of creation: the interface refers to the control and the root, and the
        // control was given the root.
        delete mpsi;
        delete control;
        delete mwin;
    }
    MWinTabPanel* Table(int control) { return (MWinTabPanel*)controls[control]; }
    std::string Prompt() { return controls[MPSI_CONTROL_INFO]->GetCaption(); }
    // The Status cell of a game player by name.
    std::string StatusOf(const char* name)
    {
        // A player's own row is named "You", so a screen's own state is looked up by that text and
        // not by the login name. With no such row the result is empty, which keeps a waiting
        // condition false until the table has been filled.
        for (int row = 0; row < Table(MPSI_CONTROL_GAME_PLAYERS)->GetNumRows(); row++)
            if (std::string(mpsi->FillLobbyGamePlayersTabPanelCB(row, 0)) == name)
                return mpsi->FillLobbyGamePlayersTabPanelCB(row, 1);
        return "";
    }
};

// Context of the host's record callback. It counts the records made and holds the latest until a
// release or the end of the test.
struct Record
{
    _MpSystemConnectedGame* game = nullptr;
    int created = 0;
    // Create allocates a record and returns it; release deletes it and clears the pointer, so the
    // destructor's delete does nothing afterwards. There is room for one record, so each create
    // needs its release before the next.
    static _MpSystemConnectedGame* CB(void* context, char create, char, char release)
    {
        Record* self = (Record*)context;
        if (create)
        {
            self->created++;
            self->game = new _MpSystemConnectedGame;
            return self->game;
        }
        if (release)
        {
            delete self->game;
            self->game = nullptr;
        }
        return nullptr;
    }
    ~Record() { delete game; }
};
} // namespace

class LobbyInterfacesTest : public LobbyClientsTest
{
  protected:
    // Builds the failure text of the Create Game wait: name:ourselves/available/detailsState for
    // each player, such as " Otto:1/1/2", then the first screen's login flag and state. It reads
    // screens[0], so a screen must exist.
    std::string Own(LobbyClient& c)
    {
        std::string out;
        for (const _MpSystemPlayerList& p : c->GetPlayersCopy())
            out += std::string(" ") + p.userName + ":" + std::to_string(p.ourselves) + "/" +
                   std::to_string(p.available) + "/" + std::to_string(p.detailsState);
        return out + " shown " + std::to_string(screens[0]->mpsi->GetShown().loggedIn) + "," +
               std::to_string(screens[0]->mpsi->GetShown().state);
    }
    void SetUp() override
    {
        LobbyClientsTest::SetUp();
        EngMainResetForTests();
        // The render kind has to be chosen before the program creates its device.
        PlatRenderSetKind(PLAT_RENDER_NULL);
        program = new EngProgram();
        _EngCreateWindowParms parms = WindowedParms(640, 480);
        ASSERT_EQ(1, program->CreateMainWindowAndDevice("Lobby", "TestClass", &parms));
        ASSERT_EQ(1, font.CreateFromFontFile("Data\\Main\\0100.dat", 1, 0, 16, 0, 255, nullptr, 0, 1, 1, 0, 0, 0, 0, 0,
                                             0, 1));
    }
    void TearDown() override
    {
        // The screens go first because they point to the clients, the font and the engine's
        // device.
        screens.clear();
        LobbyClientsTest::TearDown();
        font.Destroy();
        delete program;
        EngMainResetForTests();
    }
    // Ticks the clients as their threads would and the interfaces as the main
    // thread does, until done.
    bool Run(const std::function<bool()>& done, double seconds = 20.0)
    {
        // The clients are ticked by TickUntil and the interfaces by this lambda, and done is
        // evaluated last, so it sees what the interfaces took in the same round.
        return TickUntil(
            [&]
            {
                for (auto& s : screens)
                    s->mpsi->Tick();
                return done();
            },
            seconds);
    }
    void Click(Screen& screen, const _Dimension& area)
    {
        const float x = area.x + area.w / 2, y = area.y + area.h / 2;
        int a, b;
        // ProcessInput takes ints, so the bits of the float coordinates are copied over, not
        // converted. Type 1 moves the pointer; type 2 is the button, with 1 for press and 0 for
        // release, and the box acts on the release.
        memcpy(&a, &x, sizeof(a));
        memcpy(&b, &y, sizeof(b));
        screen.mpsi->ProcessInput(1, a, b);
        screen.mpsi->ProcessInput(2, 0, 1);
        screen.mpsi->ProcessInput(2, 0, 0);
    }

    EngProgram* program = nullptr;
    EngFont font;
    // Held by pointer so that a Screen keeps its address when the vector grows and is never copied
    // along with its owning pointers.
    std::vector<std::unique_ptr<Screen>> screens;
};

TEST_F(LobbyInterfacesTest, AGameIsCreatedJoinedAcceptedAndStartedThroughTheInterfaces)
{
    StartLobby();
    LobbyClient& otto = LogIn(202, 3002, "Otto");
    LobbyClient& mabel = LogIn(101, 3001, "Mabel Brindle");
    ASSERT_TRUE(AllListed());
    Record record;
    // Only the host's client gets this callback, so record.created counts the host's hand-over
    // alone.
    otto->getConnectedGameForStartingCB = {Record::CB, &record};
    otto->connectionCompleteCB = {[](void*) {}, nullptr};
    screens.emplace_back(new Screen(&*otto, &font, this));
    screens.emplace_back(new Screen(&*mabel, &font, this));
    Screen& host = *screens[0];
    Screen& guest = *screens[1];
    otto->SetOnLobbyScreen(true);
    mabel->SetOnLobbyScreen(true);
    for (auto& s : screens)
        s->mpsi->UpdateButtons(0, 1);

    // Create Game comes on once our own entry is in the lobby.
    ASSERT_TRUE(Run(
        [&]
        {
            // The buttons are worked out again in each round, so the wait does not depend on a
            // tick doing it.
            host.mpsi->UpdateButtons(0, 0);
            return host.controls[MPSI_CONTROL_CREATE_GAME]->IsActive();
        }))
        << host.Prompt() << Own(otto);
    host.mpsi->CreateGameCB();
    ASSERT_TRUE(Run([&] { return guest.Table(MPSI_CONTROL_GAMES)->GetNumRows() == 1; }));
    EXPECT_EQ("Otto", std::string(guest.mpsi->FillLobbyGamesTabPanelCB(0, 0)));
    EXPECT_EQ("Create or join a game", guest.Prompt());
    EXPECT_TRUE(guest.controls[MPSI_CONTROL_JOIN_GAME]->IsActive());

    // Join Game alone: the only game is taken.
    guest.mpsi->JoinGameCB();
    ASSERT_TRUE(Run([&] { return host.mpsi->IsRequestBoxShown(); }));
    EXPECT_TRUE(MpBaseIsPeerIDOk(&host.mpsi->GetPendingRequest().peerId)) << "wants to join your game.";
    EXPECT_STREQ("Mabel Brindle", host.mpsi->GetPendingRequest().name);
    Click(host, host.mpsi->GetLayout().accept);

    // Both sides are awaited together, since one may reach "Connected." before the other. The host
    // looks for the guest by name, the guest for itself as "You".
    ASSERT_TRUE(
        Run([&] { return host.StatusOf("Mabel Brindle") == "Connected." && guest.StatusOf("You") == "Connected."; }))
        << host.StatusOf("Mabel Brindle") << " / " << guest.StatusOf("You");
    EXPECT_EQ("Hosting.", guest.StatusOf("Otto"));
    // This prompt belongs to a full table. With seats left it would offer to play or wait for more
    // players.
    ASSERT_TRUE(Run([&] { return host.Prompt() == "Press \"Start\" to begin the game."; })) << host.Prompt();
    EXPECT_TRUE(host.controls[MPSI_CONTROL_GAME_START]->IsActive());
    EXPECT_FALSE(guest.controls[MPSI_CONTROL_GAME_START]->IsActive());

    // Start: the lobby client makes the table's record for the hand-over.
    host.mpsi->StartGameCB();
    ASSERT_TRUE(Run([&] { return record.created > 0; }));
    // A separate wait: the starting flag reaches the interface with the client's published state,
    // which may come later than the record.
    ASSERT_TRUE(Run([&] { return host.mpsi->GetShown().starting != 0; }));
    host.mpsi->UpdateButtons(0, 0);
    EXPECT_EQ("Starting the game...", host.Prompt());
    EXPECT_FALSE(host.controls[MPSI_CONTROL_GAME_END]->IsActive());
}
