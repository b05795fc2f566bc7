// The network options page in a game without a device: as the screen 'mpOL'
// and as the options screen's Network page, with a lobby control that records
// what the page asks of it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "CribScreens.h"
#include "EngDebug.h"
#include "EngFont.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "EngSound.h"
#include "Game.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinScreens.h"
#include "MWinWindow.h"
#include "MainScreen.h"
#include "MpOptionsScreen.h"
#include "MpScreens.h"
#include "NetworkControl.h"
#include "OptionsScreen.h"
#include "PopupTexts.h"
#include "PrefFolder.h"
#include "Program.h"
#include "ScopedEnv.h"
#include "UserClass.h"
#include "UserInfoRecords.h"

namespace
{
typedef MpOptionsCollectionController M;

// A lobby control that only notes the calls the options page makes.
class RecordingControl : public NetworkControl
{
  public:
    RecordingControl(GameRegistry* game, const _NetworkControlSetup& setup) : NetworkControl(game, nullptr, setup) {}
    bool IsUserLoggedIn() override { return loggedIn; }
    void RequestLogout() override { calls.push_back("logout"); }
    void RequestLogin() override { calls.push_back("login"); }
    void PortChangedFromOptions(EngUInt16 port) override { calls.push_back("port " + std::to_string(port)); }
    void UpdateInterfaceVariables() override { calls.push_back("interface"); }
    void OnlineOptionsDone() override { calls.push_back("done"); }

    bool loggedIn = false;
    std::vector<std::string> calls;
};

// The game with the recording control in place of a session's.
class PageGame : public Game
{
  public:
    using Game::Game;
    // The page asks the game for its lobby control, so overriding this is enough to put the
    // recorder in its way. With `control` null the base class answers, and `quiet` is handed on
    // unchanged.
    NetworkControl* GetNetworkControl(char quiet = 0) override
    {
        return control ? control : Game::GetNetworkControl(quiet);
    }
    // Borrowed, not owned: the fixture's own `control` holds the object, and a test may set this
    // back to null to play a game without a session.
    NetworkControl* control = nullptr;
};

// Each test gets its own home folder, program, game and player, so stored options never pass from
// one test to the next. The screens are built without a device, and a test then opens the page by
// itself or inside the options screen and calls its callbacks directly. A recording control is put
// in only by tests that call UseControl.
class MpOptionsScreenTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        DebugResetForTests();
        EngMainResetForTests();
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/cribbage-mpoptions-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        // The variable is set before the preference folder is reset and set up again, so the setup
        // runs with the temporary home in place. The member keeps it set until the fixture itself
        // is destroyed, after TearDown.
        data_env = std::make_unique<ScopedEnv>("XDG_DATA_HOME", home.c_str());
        PrefFolderResetForTests();
        PrefFolderSetup("Cribbage Test", 0, nullptr);
        program = std::make_unique<Program>();
        game = std::make_unique<PageGame>(program.get(), nullptr, -1);
        screens = game->GetScreens();
        mwin = game->GetMWin();
        ASSERT_EQ(1, screens->SetupAllScreens()) << EngLogErrorRecords();
        ASSERT_TRUE(game->GetUser()->CreateNewUser("Anna", "GB", 0));
        screens->StartScreen(CRIB_SCREEN_MAIN, 1);
        if (mwin->IsPopupOn()) mwin->PopupTurnOff(); // the first run's question
        page = screens->GetMpScreens()->GetMpOptionsCC();
        // Points into the game's own options, so tests can set a byte before the page opens and
        // read back what the page wrote. It is valid only while the game lives.
        net = &game->GetUserOptions()->NetworkOptions;
    }
    void TearDown() override
    {
        // The control was built with a pointer to the game and the game with a pointer to the
        // program, so they go in the reverse order of their making.
        control.reset();
        game.reset();
        program.reset();
        EngMainResetForTests();
        PrefFolderResetForTests();
        DebugResetForTests();
        EXPECT_EQ(system(("rm -rf '" + home + "'").c_str()), 0);
    }
    void UseControl(bool loggedIn)
    {
        // The empty braces leave all other members zero, so the recorder has no session callbacks.
        _NetworkControlSetup setup{};
        setup.font = &font;
        setup.mwin = mwin;
        control = std::make_unique<RecordingControl>(game.get(), setup);
        control->loggedIn = loggedIn;
        game->control = control.get();
    }
    void OpenPage()
    {
        screens->GotoScreen(MP_SCREEN_OPTIONS, nullptr);
        ASSERT_EQ(screens->GetCurrentScreen(), MP_SCREEN_OPTIONS);
        // The page's buttons exist only while it is built; GetButton gives null on other screens,
        // so the tests open the page before they touch a button.
        ASSERT_NE(page->GetButton(M::M_PORT), nullptr);
    }
    void OpenOptionsOn(int pageType)
    {
        // The options screen picks its page from this stored byte, so it has to be written before
        // the screen is opened.
        game->GetUserOptions()->OptionsPage = (EngUInt8)pageType;
        screens->GotoScreen(OPTIONS_SCREEN_ID, nullptr);
        ASSERT_EQ(screens->GetCurrentScreen(), (EngUInt32)OPTIONS_SCREEN_ID);
    }
    // The player types a port and leaves the field.
    void TypePort(int typed)
    {
        MWinButton* port = page->GetButton(M::M_PORT);
        port->TextEditSetNumber(typed);
        ASSERT_EQ(1, page->ButtonsCallback(port, nullptr));
    }
    // The player picks an entry of a choice.
    void Pick(int member, int entry)
    {
        MWinButton* choice = page->GetButton(member);
        // The choice is set without a notification and the callback is then called by hand, so the
        // page handles each pick exactly once.
        choice->ChoiceSetSel(entry, MWIN_NOTIFY_NEVER);
        page->ButtonsCallback(choice, nullptr);
    }

    std::string home;
    std::unique_ptr<ScopedEnv> data_env;
    std::unique_ptr<Program> program;
    std::unique_ptr<PageGame> game;
    std::unique_ptr<RecordingControl> control;
    // The control setups hold a pointer to this font, so it is a member and outlives the controls
    // made from it.
    EngFont font;
    CribScreens* screens = nullptr;
    MWin* mwin = nullptr;
    MpOptionsCC* page = nullptr;
    _MpOptions* net = nullptr;
};
} // namespace

TEST_F(MpOptionsScreenTest, TypedPortsAreKeptInRangeAndShownWithTheirPair)
{
    OpenPage();
    EXPECT_STREQ(page->GetButton(M::M_PORTS_TEXT2)->GetTextP(), "43310 and 43311.");
    EXPECT_EQ(page->GetButton(M::M_PORT)->TextEditGetLength(), 6);
    // The game uses the stored port and the one above it. 65535 becomes 65534 so that the second
    // still fits in 16 bits, and 80 rises to the lowest port taken, 1024. Both pairs that would
    // contain 2995 are stepped over: 2994 with 2995, and 2995 with 2996, each become 2996 with
    // 2997.
    const struct
    {
        int typed, stored;
    } cases[] = {{80, 1024},   {70000, 65534}, {65535, 65534}, {2994, 2996},
                 {2995, 2996}, {43310, 43310}, {1024, 1024},   {65534, 65534}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        TypePort(c.typed);
        EXPECT_EQ(net->Port, c.stored);
        EXPECT_EQ(page->GetButton(M::M_PORT)->TextEditGetNumber(), c.stored);
        const std::string pair = std::to_string(c.stored) + " and " + std::to_string(c.stored + 1) + ".";
        EXPECT_STREQ(page->GetButton(M::M_PORTS_TEXT2)->GetTextP(), pair.c_str());
    }
}

TEST_F(MpOptionsScreenTest, ANewPortRebuildsTheLobbyConnectionOnlyForALoggedInPlayer)
{
    OpenPage();
    // The second pass types 50000 although it is already stored, and the logout and port calls are
    // still expected. Only the login depends on the player having been logged in.
    for (bool loggedIn : {true, false})
    {
        SCOPED_TRACE(loggedIn);
        UseControl(loggedIn);
        TypePort(50000);
        std::vector<std::string> expected = {"logout", "port 50000"};
        if (loggedIn) expected.push_back("login");
        EXPECT_EQ(control->calls, expected);
    }
}

TEST_F(MpOptionsScreenTest, TheChoicesWriteTheirBytesAndTheLobbyTakesTheShownOnes)
{
    // The byte and the recorder are both in place before the page opens: opening reads the stored
    // value into the choice and makes the one "interface" call expected below.
    net->ConnectionSounds = 2;
    UseControl(false);
    OpenPage();
    EXPECT_EQ(control->calls, std::vector<std::string>{"interface"}) << "the refresh passes the values on";
    // Without sound (a test on its own has none) the choice shows the stored
    // value but cannot be used.
    MWinButton* sounds = page->GetButton(M::M_SOUNDS);
    EXPECT_EQ(sounds->IsActive(), EngSoundIsInitialised());
    EXPECT_EQ(sounds->ChoiceGetSel(), 2);
    // The automatic login has no field: its row never shows.
    for (int member : {M::M_AUTO_LOGIN_TEXT, M::M_AUTO_LOGIN, M::M_AUTO_LOGIN_INFO, M::M_DIV1})
        EXPECT_FALSE(page->GetButton(member)->IsShown()) << member;

    const struct
    {
        int member;
        EngUInt8* field;
        bool toLobby;
    } choices[] = {{M::M_SHOW_ONLINE, &net->ShowOnline, true},
                   {M::M_SHOW_OFFLINE, &net->ShowOffline, true},
                   {M::M_SHOW_NUM_ONLINE, &net->ShowNumOnline, true},
                   {M::M_PORTS_CLOSE, &net->PortsClose, false},
                   {M::M_CHAT_SOUNDS, &net->ChatSounds, false}};
    for (const auto& c : choices)
    {
        SCOPED_TRACE(c.member);
        // Drops the call made on opening and those of the previous choice, so the count below
        // belongs to this pick alone.
        control->calls.clear();
        const int before = *c.field;
        // Flips a byte that holds 0 or 1: a stored 0 picks entry 1, a stored 1 picks entry 0. A
        // field with a third value, such as the connection sounds, would not fit this loop.
        Pick(c.member, 1 - before);
        EXPECT_EQ(*c.field, 1 - before);
        EXPECT_EQ(control->calls.size(), c.toLobby ? 1u : 0u);
    }
}

TEST_F(MpOptionsScreenTest, TheInfoButtonsExplain)
{
    OpenPage();
    const struct
    {
        int member;
        const char* text;
    } infos[] = {{M::M_PORTS_CLOSE_INFO, "Turning this option on closes any ports opened by the game"},
                 {M::M_PORT_INFO, "This is the port number used for network games connections"},
                 {M::M_SHOW_INFO, "These options control what is shown in the network games indicator box"}};
    for (const auto& info : infos)
    {
        EXPECT_EQ(1, page->ButtonsCallback(page->GetButton(info.member), nullptr));
        EXPECT_NE(PopupButtonTexts(mwin).find(info.text), std::string::npos) << PopupButtonTexts(mwin);
        // Closed before the next button, so that the next search cannot find the text of this
        // popup.
        mwin->PopupTurnOff();
    }
    // A plain label is not handled by the page: the callback returns 0, against 1 for the buttons
    // above.
    EXPECT_EQ(0, page->ButtonsCallback(page->GetButton(M::M_PORT_TEXT), nullptr));
}

TEST_F(MpOptionsScreenTest, BackGoesToTheSessionWhenThereIsOneElseOneScreenBack)
{
    OpenPage();
    MWinButton* back = page->GetWindow()->GetHideButton();
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->GetTextP(), "Back");
    EXPECT_STREQ(page->GetWindow()->GetTitleText(), "Network Options");
    UseControl(false);
    EXPECT_EQ(1, page->ButtonsCallback(back, nullptr));
    EXPECT_EQ(control->calls, std::vector<std::string>{"done"});
    // The recorder only notes the call, so the screen stays: with a control present, the page
    // leaves the move to it.
    EXPECT_EQ(screens->GetCurrentScreen(), MP_SCREEN_OPTIONS);

    // Takes the recorder out of the game while the fixture still owns it, so the same button now
    // goes back to the main screen.
    game->control = nullptr;
    EXPECT_EQ(1, page->ButtonsCallback(back, nullptr));
    EXPECT_EQ(screens->GetCurrentScreen(), (EngUInt32)CRIB_SCREEN_MAIN);
}

TEST_F(MpOptionsScreenTest, TheLobbyControlHandsLeavingTheOptionsToItsSession)
{
    struct Seen
    {
        int calls = 0;
    } seen;
    _NetworkControlSetup setup{};
    setup.font = &font;
    setup.mwin = mwin;
    // A lambda without captures converts to the plain function pointer the setup takes; the
    // counter reaches it through callbackContext instead.
    setup.onlineOptionsDoneCB = [](void* context) { ((Seen*)context)->calls++; };
    setup.callbackContext = &seen;
    {
        NetworkControl with(game.get(), nullptr, setup);
        with.OnlineOptionsDone();
        EXPECT_EQ(seen.calls, 1);
    }
    setup.onlineOptionsDoneCB = nullptr;
    NetworkControl without(game.get(), nullptr, setup);
    // Clears earlier records, so the error found below can only come from the call that follows.
    DebugResetForTests();
    without.OnlineOptionsDone();
    EXPECT_TRUE(EngLogHasError("Not setup.")) << EngLogErrorRecords();
}

TEST_F(MpOptionsScreenTest, ARefreshOutsideThePageDoesNothing)
{
    OpenOptionsOn(0);
    net->Port = 40000;
    DebugResetForTests();
    // The argument 1 asks for a quiet refresh: off the page it does nothing and logs nothing,
    // while the 0 further down logs an error.
    page->UpdateButtons(1);
    EXPECT_EQ(EngLogErrorCount(), 0) << EngLogErrorRecords();
    EXPECT_EQ(page->GetButton(M::M_PORT), nullptr);
    page->UpdateButtons(0);
    EXPECT_TRUE(EngLogHasError("Not in online screen.")) << EngLogErrorRecords();
}

TEST_F(MpOptionsScreenTest, InsideTheOptionsThePageBindsTheSameBytesUnderTheChoice)
{
    screens->GetOptionsCC()->SetupMenuTypes();
    // The position of a page in the menu is looked up once the menu types are set up; a negative
    // result would mean the network page is not among them, hence the signed type.
    const signed char network = screens->GetOptionsCC()->GetMenuType(OPTIONS_PAGE_NETWORK);
    ASSERT_GE(network, 0);
    net->ShowOffline = 0;
    net->Port = 40000;
    game->SetScreenMode(GAME_MODE_MENUS);
    OpenOptionsOn(network);
    OptionsCC* options = screens->GetOptionsCC();
    MWinButton* bg = page->Bg();
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->GetWindow(), options->GetWindow());
    // Here the page has no collection of its own; its buttons lie in the options screen's window,
    // as the line above checks.
    EXPECT_EQ(page->GetCollection(), nullptr);
    EXPECT_STREQ(options->GetWindow()->GetTitleText(), "Network Options");
    // The page starts 10 below the choice, its first row 15 below its top.
    const _Dimension* type = options->Type()->GetAreaP();
    EXPECT_FLOAT_EQ(bg->GetAreaP()->y, type->y + type->h + 10);
    EXPECT_FLOAT_EQ(page->GetButton(M::M_PORT)->GetAreaP()->y, bg->GetAreaP()->y + 15);
    EXPECT_FLOAT_EQ(page->GetButton(M::M_PORT)->GetAreaP()->x, 350);
    // The background ends 15 below the last row shown.
    const _Dimension* last = page->GetButton(M::M_CHAT_SOUNDS)->GetAreaP();
    EXPECT_FLOAT_EQ(bg->GetAreaP()->y + bg->GetAreaP()->h, last->y + last->h + 15);

    EXPECT_STREQ(page->GetButton(M::M_PORTS_TEXT2)->GetTextP(), "40000 and 40001.");
    EXPECT_EQ(page->GetButton(M::M_SHOW_OFFLINE)->ChoiceGetSel(), 0);
    // The options screen hands the page's clicks on.
    page->GetButton(M::M_SHOW_OFFLINE)->ChoiceSetSel(1, MWIN_NOTIFY_NEVER);
    EXPECT_EQ(1, options->ButtonsCallback(page->GetButton(M::M_SHOW_OFFLINE), nullptr));
    EXPECT_EQ(net->ShowOffline, 1);
    // The range rule holds on this path too: 80 typed here is stored as 1024, as on the page's own
    // screen.
    page->GetButton(M::M_PORT)->TextEditSetNumber(80);
    EXPECT_EQ(1, options->ButtonsCallback(page->GetButton(M::M_PORT), nullptr));
    EXPECT_EQ(net->Port, 1024);
    // The lobby control's quiet refresh reaches the page here.
    net->Port = 45000;
    DebugResetForTests();
    // The same quiet call that does nothing on another options page redraws the pair here, because
    // the network page is the one shown.
    page->UpdateButtons(1);
    EXPECT_STREQ(page->GetButton(M::M_PORTS_TEXT2)->GetTextP(), "45000 and 45001.");
    EXPECT_EQ(EngLogErrorCount(), 0) << EngLogErrorRecords();
}
