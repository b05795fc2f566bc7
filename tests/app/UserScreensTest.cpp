// The player screens in the whole program on the null renderer, in a home of
// the test's own: a fresh install passes the start screen through a new
// player to the main menu, the next start offers to continue with her, the
// always-load box makes the start load her by itself, and the new-player
// screen's name checks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "AccountScreens.h"
#include "Country.h"
#include "CribScreens.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "Game.h"
#include "MWin.h"
#include "MWinButton.h"
#include "PrefFolder.h"
#include "Program.h"
#include "ProgramStart.h"
#include "ProgramWindow.h"
#include "UserClass.h"
#include "UserScreens.h"

namespace
{
class UserScreensTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/userscreens_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        home_env = std::make_unique<ProgramHome>(home, "Anna");
        FreshPrefFolder();
        CountryGetChosenCode()[0] = 0;
    }
    void TearDown() override
    {
        if (program) Stop();
        EngMainResetForTests();
        DebugResetForTests();
        PrefFolderResetForTests();
        EXPECT_EQ(0, system(("rm -rf '" + home + "'").c_str()));
    }
    // One start of the program with the last player the previous run kept.
    // The start screen opens with the window; `frames` run after it.
    void Start(const std::string& last_player, int frames = 1)
    {
        ResetProgramModules();
        ResolutionSetup(4, 0, MainGetGameVersion(), MainGetFileVersion(), MainGetWebPageUrl, 0, 0, 1, 1, 1);
        ResolutionSetStoredLastPlayerForTests(last_player.c_str());
        program = std::make_unique<Program>();
        ASSERT_EQ(program->Init(nullptr, (char*)""), 1);
        _EngCreateWindowParms parms = WindowedParms(640, 480);
        ASSERT_EQ(program->CreateMainWindowAndDevice("Title", "Cribbage Class", &parms), 1);
        game = program->GetGame();
        mwin = game->GetMWin();
        start = UserScreensGetGroup()->GetUsersCC();
        RunFrames(*program, frames);
    }
    // The last player's name as the run leaves it in the settings.
    std::string Stop()
    {
        const std::string last = ResolutionGetSettings()->LastPlayer;
        program->Shutdown();
        program.reset();
        return last;
    }
    MWinButton* Button(int member) { return start->GetButton(member); }
    // Setup Player on the start screen, then the offline player on the
    // account choice that comes before the new-player screen.
    void GoToNewPlayerScreen()
    {
        ASSERT_EQ(1, start->ButtonsCallback(Button(USERS_NEW), nullptr));
        RunFrames(*program, 2);
        ASSERT_EQ(mwin->GetCurrentScreen(), (EngUInt32)USER_SCREEN_ACCOUNT_SETUP);
        AccNewSelCC* choice = game->GetScreens()->GetAccountScreens()->GetNewSelCC();
        ASSERT_EQ(1, choice->ButtonsCallback(choice->GetButton(ACCNEWSEL_CREATE_LOCAL), nullptr));
        RunFrames(*program, 2);
        ASSERT_EQ(mwin->GetCurrentScreen(), (EngUInt32)USER_SCREEN_NEW);
    }
    UserNewCC* NewScreen() { return UserScreensGetGroup()->GetUserNewCC(); }
    // The name popup answered with this text.
    void EnterName(const char* name)
    {
        UserNewCC* screen = NewScreen();
        screen->AskForName();
        ASSERT_TRUE(mwin->IsPopupOn());
        strcpy((char*)screen->GetEnteredName(), name);
        mwin->PopupTurnOff();
        UserNewAfterNamePopupCB(mwin, 1, screen);
        RunFrames(*program, 6);
    }

    std::string home;
    std::unique_ptr<ProgramHome> home_env;
    std::unique_ptr<Program> program;
    Game* game = nullptr;
    MWin* mwin = nullptr;
    UsersCC* start = nullptr;
};
} // namespace

TEST_F(UserScreensTest, AFreshInstallMakesItsPlayerAndTheNextStartOffersToContinue)
{
    ScopedEnv locale("LC_ALL", "de_DE.UTF-8");
    Start("");
    ASSERT_EQ(mwin->GetCurrentScreen(), USER_SCREEN_USERS);
    EXPECT_FALSE(Button(USERS_CONTINUE)->IsShown());
    EXPECT_FALSE(Button(USERS_ALWAYSLOAD)->IsShown());
    EXPECT_FALSE(Button(USERS_MANAGE)->IsActive()) << "no player files";
    EXPECT_FALSE(Button(USERS_DEVICE)->IsShown());
    EXPECT_EQ(0, start->ButtonsCallback(Button(USERS_DEVICE), nullptr));
    EXPECT_TRUE(Button(USERS_NEW)->IsShown());
    EXPECT_TRUE(Button(USERS_EXIT)->IsShown());

    GoToNewPlayerScreen();
    UserNewCC* screen = NewScreen();
    // The country comes from the locale.
    EXPECT_STREQ("Germany", screen->GetButton(USERNEW_COUNTRY)->GetTextP());
    if (mwin->IsPopupOn()) mwin->PopupTurnOff();

    EnterName("Cat");
    EXPECT_STREQ("Cat", screen->GetEnteredName());
    ASSERT_EQ(1, screen->ButtonsCallback(screen->GetButton(USERNEW_CONTINUE), nullptr));
    RunFrames(*program, 2);
    ASSERT_TRUE(game->GetUser()->IsLoaded());
    EXPECT_STREQ("Cat", game->GetUser()->GetName());
    EXPECT_STREQ("DE", game->GetUserInfo(0)->CountryCode);
    EXPECT_EQ(mwin->GetCurrentScreen(), GAME_MAIN_SCREEN_ID);
    EXPECT_EQ("Cat", Stop());

    Start("Cat");
    ASSERT_EQ(mwin->GetCurrentScreen(), USER_SCREEN_USERS);
    EXPECT_TRUE(Button(USERS_CONTINUE)->IsShown());
    EXPECT_STREQ("Continue Player: Cat", Button(USERS_CONTINUE)->GetTextP());
    EXPECT_TRUE(Button(USERS_ALWAYSLOAD)->IsShown());
    EXPECT_TRUE(Button(USERS_MANAGE)->IsActive());
    EXPECT_EQ(0.0, start->GetAutoLoadTime());
    const _Dimension* progress = Button(USERS_LOADPROGRESS)->GetAreaP();
    EXPECT_FLOAT_EQ(214, progress->x);
    EXPECT_FLOAT_EQ(429, progress->y);
    EXPECT_FLOAT_EQ(212, progress->w);
    EXPECT_FLOAT_EQ(37, progress->h);
    const _Dimension* title = Button(USERS_TITLEPIC)->GetAreaP();
    EXPECT_FLOAT_EQ(170, title->x);
    EXPECT_FLOAT_EQ(10, title->y);

    // Ticked and continued: she is loaded, and from now on by herself.
    Button(USERS_ALWAYSLOAD)->CheckboxSet(1, 0);
    ASSERT_EQ(1, start->ButtonsCallback(Button(USERS_CONTINUE), nullptr));
    RunFrames(*program, 1);
    ASSERT_TRUE(game->GetUser()->IsLoaded());
    EXPECT_EQ(1, game->GetUserOptions()->AlwaysLoad);
    EXPECT_EQ(mwin->GetCurrentScreen(), GAME_MAIN_SCREEN_ID);
    Stop();

    // Only the title and the splash, and no load before its time.
    Start("Cat", 0);
    ASSERT_EQ(mwin->GetCurrentScreen(), USER_SCREEN_USERS);
    for (int member : {USERS_CONTINUE, USERS_NEW, USERS_MANAGE, USERS_EXIT, USERS_ALWAYSLOAD, USERS_LANGFLAG})
        EXPECT_FALSE(Button(member)->IsShown()) << member;
    EXPECT_TRUE(Button(USERS_TITLEPIC)->IsShown());
    const double due = start->GetAutoLoadTime();
    ASSERT_GT(due, 0.0);
    eng_main_time = due - 0.01;
    program->TickCB();
    EXPECT_FALSE(game->GetUser()->IsLoaded());
    eng_main_time = due + 0.001;
    program->TickCB();
    EXPECT_TRUE(game->GetUser()->IsLoaded());
    EXPECT_EQ(mwin->GetCurrentScreen(), GAME_MAIN_SCREEN_ID);
}

TEST_F(UserScreensTest, TheNewPlayerScreenRefusesBadAndTakenNames)
{
    LayDownPlayer("Anna", 0);
    Start("");
    GoToNewPlayerScreen();
    if (mwin->IsPopupOn()) mwin->PopupTurnOff();
    UserNewCC* screen = NewScreen();

    EnterName("A_l");
    EXPECT_STREQ("", screen->GetEnteredName());
    EnterName("Anna");
    EXPECT_STREQ("", screen->GetEnteredName()) << "that player exists";

    // Cancelling the popup puts the name back.
    EnterName("Bo");
    screen->AskForName();
    mwin->PopupTurnOff();
    UserNewAfterNamePopupCB(mwin, 0, screen);
    EXPECT_STREQ("Bo", screen->GetEnteredName());

    // An empty name is refused on Continue with the message.
    screen->AskForName();
    mwin->PopupTurnOff();
    UserNewAfterNamePopupCB(mwin, 1, screen);
    RunFrames(*program, 6);
    DebugResetForTests();
    EXPECT_EQ(1, screen->ButtonsCallback(screen->GetButton(USERNEW_CONTINUE), nullptr));
    EXPECT_TRUE(mwin->IsPopupOn());
    EXPECT_FALSE(game->GetUser()->IsLoaded());
    mwin->PopupTurnOff();

    // A name whose file exists is not taken over by Continue.
    strcpy((char*)screen->GetEnteredName(), "Anna");
    screen->ButtonsCallback(screen->GetButton(USERNEW_CONTINUE), nullptr);
    EXPECT_FALSE(game->GetUser()->IsLoaded());
    mwin->PopupTurnOff();
    // A reset recreates her under her own name.
    EXPECT_TRUE(screen->ResetAndLoadUser("Anna"));
    RunFrames(*program, 2);
    EXPECT_TRUE(game->GetUser()->IsLoaded());
    EXPECT_EQ(mwin->GetCurrentScreen(), GAME_MAIN_SCREEN_ID);
}
