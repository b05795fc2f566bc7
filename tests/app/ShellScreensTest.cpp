// The about, help, pause and message screens, the callback that finishes a
// screen, and the features showcase, in the whole program on the null
// renderer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AboutScreen.h"
#include "CribScreens.h"
#include "EngDebug.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "EngWindow.h"
#include "FeaturesScreen.h"
#include "Game.h"
#include "GameMisc.h"
#include "HelpScreens.h"
#include "MWin.h"
#include "MWinDesktop.h"
#include "MWinScreens.h"
#include "MWinWindow.h"
#include "MainConstants.h"
#include "MainScreen.h"
#include "Program.h"
#include "ProgramWindow.h"
#include "ProgramStart.h"
#include "Resolution.h"
#include "UserInfo.h"
#include "Various.h"

namespace
{
// Runs the whole program in a small window and checks its shell screens by calling their
// controllers' button callbacks directly, then reading the current screen, button texts and screen
// mode. Each test starts at the main menu, which the fixture's SetUp reaches through Init, window
// creation and one frame. Pages the program asks to open go to a recorder that fills the list
// below, emptied before each test. Frames run only when a test asks for them, so a result that
// depends on one needs Frame() or Escape() first. The showcase tests build on the same fixture and
// fill the features list before showing its screen.
std::vector<std::string> g_opened;
// The wait survives only as a suffix: a positive one gives the address followed by " (after
// exit)", zero gives the bare address. One string comparison therefore checks both which page was
// asked for and when it should open.
bool RecordOpen(const char* url, double wait)
{
    g_opened.push_back(std::string(url) + (wait > 0 ? " (after exit)" : ""));
    return true;
}

// Only the program is owned here. The other pointers are borrowed from it and must not be used
// once TearDown has shut it down.
class ShellScreensTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ResetProgramModules();
        VariousResetForTests();
        SetUpDisplaySettings();
        setenv("USER", "Anna", 1);
        // Set before the program is built, so that the page addresses made from it are known in
        // full. The About screen looks at the variable again each time it starts, which lets a
        // test change it later.
        setenv("CRIBBAGE_WEB_SITE", "http://127.0.0.1:9", 1);
        g_opened.clear();
        // Installed after the reset above and before the program exists, so that requests made
        // during start-up are recorded too.
        VariousSetOpenerForTests(RecordOpen);
        program = std::make_unique<Program>();
        ASSERT_EQ(program->Init(nullptr, (char*)""), 1);
        _EngCreateWindowParms parms = WindowedParms(640, 480);
        ASSERT_EQ(program->CreateMainWindowAndDevice("Title", "Cribbage Class", &parms), 1);
        game = program->GetGame();
        ASSERT_NE(game, nullptr);
        mwin = game->GetMWin();
        Frame();
        ASSERT_EQ(mwin->GetCurrentScreen(), GAME_MAIN_SCREEN_ID);
        // The first-run question answered, so the menu shows alone.
        SkipPlayerTypeQuestion(game);
        screens = game->GetScreens();
        menu = screens->GetMainCC();
    }
    void TearDown() override
    {
        // The program is shut down and destroyed before the globals are reset, so nothing of it is
        // still running on them when they change.
        program->Shutdown();
        program.reset();
        VariousSetOpenerForTests(nullptr);
        VariousResetForTests();
        unsetenv("CRIBBAGE_WEB_SITE");
        // One test sets this global to full screen; without putting it back, the next test would
        // start with the wrong way of opening pages.
        eng_screen_windowed = 1;
        EngMainResetForTests();
        DebugResetForTests();
    }
    void Frame() { RunFrames(*program, 1); }
    EngUInt32 Current() { return mwin->GetCurrentScreen(); }
    EngUInt32 BackOf(EngUInt32 id)
    {
        // An id the registry doesn't know gives 0 instead of a crash on a null screen.
        _EngScreen* screen = screens->GetRegistry()->GetScreenFromID(id, nullptr);
        return screen ? screen->back_id : 0;
    }
    // The table as a running game leaves it: the screens off, mode 3.
    void AtTheTable()
    {
        // The mode is set by hand after the screens have ended, so table mode stands whatever
        // ending them does to it.
        screens->End(0);
        game->SetScreenMode(GAME_MODE_TABLE);
    }
    void Escape()
    {
        // The key is marked as held as well as sent, as with a real press. Tests that later expect
        // this state to be 0 would prove nothing if it had not been set here. No key-up follows,
        // so the program itself has to clear it.
        eng_key_states[27] = 1;
        mwin->GetDesktop()->HandleKeyDown(27);
        Frame();
    }

    std::unique_ptr<Program> program;
    Game* game = nullptr;
    MWin* mwin = nullptr;
    CribScreens* screens = nullptr;
    MainCC* menu = nullptr;
};
} // namespace

TEST(AboutVersionTest, TheVersionTakesSixPlacesAfterTheWord)
{
    char text[ABOUT_VERSION_SIZE];
    // The number is rounded to two decimals and padded on the left to six places after one space:
    // 4.21 takes four places, so three spaces show, while 123.456 becomes 123.46 and fills all
    // six, leaving one.
    AboutCC::FormatVersion(text, sizeof(text), "Version", 4.21f);
    EXPECT_STREQ(text, "Version   4.21");
    AboutCC::FormatVersion(text, sizeof(text), "Version", 123.456f);
    EXPECT_STREQ(text, "Version 123.46");
    // The field is bounded.
    AboutCC::FormatVersion(text, 10, "Version", 4.21f);
    // A size of 10 leaves nine characters and the terminator: the seven of the word, the
    // separating space and the first space of padding.
    EXPECT_STREQ(text, "Version  ");
}

TEST_F(ShellScreensTest, AboutFromTheMenuSitsAboveTheMenuAndIsFilledOnce)
{
    AboutCC* about =
        static_cast<AboutCC*>(screens->GetRegistry()->GetScreenFromID(CRIB_SCREEN_ABOUT, nullptr)->controller);
    menu->ButtonsCallback(menu->GetButton(MAIN_ABOUT), nullptr);
    Frame();
    ASSERT_EQ(Current(), (EngUInt32)CRIB_SCREEN_ABOUT);
    EXPECT_EQ(BackOf(CRIB_SCREEN_ABOUT), (EngUInt32)CRIB_SCREEN_MAIN);
    // Read after a frame has run, so a page filled a second time while the screen is up would show
    // here as 2.
    EXPECT_EQ(about->GetSetupCount(), 1);
    EXPECT_STREQ(about->GetButton(ABOUT_VERSION)->GetTextP(), "Version   4.21");
    EXPECT_STREQ(about->GetButton(ABOUT_TITLE)->GetTextP(), MainGetProgramTitle());
    MWinWindow* window = about->GetWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->GetHideButton(), nullptr);
    EXPECT_STREQ(window->GetHideButton()->GetTextP(), "Back");
    EXPECT_EQ(window->GetEscapeButton(), window->GetHideButton());

    // Logs opens the log viewer.
    about->ButtonsCallback(about->GetButton(ABOUT_LOGS), nullptr);
    EXPECT_EQ(Current(), (EngUInt32)CRIB_SCREEN_LOG);
    // Escape takes the viewer's Back, back to About.
    Escape();
    ASSERT_EQ(Current(), (EngUInt32)CRIB_SCREEN_ABOUT);
    // The visit to the log viewer must not replace About's own way back. If it pointed at the
    // viewer, Escape would go back and forth between the two and never reach the menu.
    EXPECT_EQ(BackOf(CRIB_SCREEN_ABOUT), (EngUInt32)CRIB_SCREEN_MAIN);
    // Escape leads to the main menu.
    Escape();
    EXPECT_EQ(Current(), (EngUInt32)CRIB_SCREEN_MAIN);
    EXPECT_EQ(game->GetScreenMode(), GAME_MODE_MENUS);
}

TEST_F(ShellScreensTest, AboutFromTheGameCentresItsButtonsAndEscapeReturnsToTheTable)
{
    AboutCC* about =
        static_cast<AboutCC*>(screens->GetRegistry()->GetScreenFromID(CRIB_SCREEN_ABOUT, nullptr)->controller);
    AtTheTable();
    // StartScreen is used because the screens are off at the table; GotoScreen is for moving
    // between screens that are already on.
    screens->StartScreen(CRIB_SCREEN_ABOUT, -1);
    ASSERT_TRUE(mwin->AreScreensOn());
    ASSERT_EQ(Current(), (EngUInt32)CRIB_SCREEN_ABOUT);
    EXPECT_EQ(about->GetSetupCount(), 1);
    // The shown buttons are centred as one block: as far from the left as from the right.
    const _Dimension* frame = about->GetButton(ABOUT_FRAME1)->GetAreaP();
    // The window is 640 wide, so its middle is 320. A frame 440 wide would have to begin at 100,
    // give or take a pixel.
    EXPECT_NEAR(frame->x + frame->w / 2, 320.0f, 1.0f);
    Escape();
    EXPECT_FALSE(mwin->AreScreensOn());
    EXPECT_EQ(game->GetScreenMode(), GAME_MODE_TABLE);
    // The Escape that closed About is used up, so the table underneath doesn't see the key as
    // still held.
    EXPECT_EQ(eng_key_states[27], 0);
}

TEST_F(ShellScreensTest, HomeOpensThePageAtOnceInAWindow)
{
    AboutCC* about =
        static_cast<AboutCC*>(screens->GetRegistry()->GetScreenFromID(CRIB_SCREEN_ABOUT, nullptr)->controller);
    screens->GotoScreen(CRIB_SCREEN_ABOUT, nullptr);
    eng_screen_windowed = 1;
    about->ButtonsCallback(about->GetButton(ABOUT_HOME), nullptr);
    about->ButtonsCallback(about->GetButton(ABOUT_FORUMS), nullptr);
    // Neither entry has the suffix, so both pages were asked for without a wait, and the program
    // goes on running.
    EXPECT_EQ(g_opened, (std::vector<std::string>{"http://127.0.0.1:9/cribbage", "http://127.0.0.1:9/cribbage/forum"}));
    EXPECT_FALSE(program->IsQuitRequested());
}

TEST_F(ShellScreensTest, WithoutAWebSiteAboutOffersNoHomePageOrForums)
{
    AboutCC* about =
        static_cast<AboutCC*>(screens->GetRegistry()->GetScreenFromID(CRIB_SCREEN_ABOUT, nullptr)->controller);
    // Removed before the screen starts, since the two buttons are shown or hidden at that moment.
    unsetenv("CRIBBAGE_WEB_SITE");
    screens->GotoScreen(CRIB_SCREEN_ABOUT, nullptr);
    for (int member : {ABOUT_HOME, ABOUT_FORUMS})
        EXPECT_FALSE(about->GetButton(member)->IsShown()) << member;
    EXPECT_TRUE(about->GetButton(ABOUT_LOGS)->IsShown());
    // With the site set they are back the next time the screen starts.
    setenv("CRIBBAGE_WEB_SITE", "http://127.0.0.1:9", 1);
    // Going by way of the main menu makes About start afresh, so that it looks at the variable
    // again.
    screens->GotoScreen(CRIB_SCREEN_MAIN, nullptr);
    screens->GotoScreen(CRIB_SCREEN_ABOUT, nullptr);
    for (int member : {ABOUT_HOME, ABOUT_FORUMS})
        EXPECT_TRUE(about->GetButton(member)->IsShown()) << member;
}

TEST_F(ShellScreensTest, HomeInFullScreenEndsTheProgramAndThenOpensThePage)
{
    AboutCC* about =
        static_cast<AboutCC*>(screens->GetRegistry()->GetScreenFromID(CRIB_SCREEN_ABOUT, nullptr)->controller);
    screens->GotoScreen(CRIB_SCREEN_ABOUT, nullptr);
    // Zero means full screen. The callback then asks the program to quit and passes the opener a
    // positive wait, which the recorder shows as the suffix. No frame runs afterwards, so only the
    // request to quit is seen here.
    eng_screen_windowed = 0;
    about->ButtonsCallback(about->GetButton(ABOUT_HOME), nullptr);
    EXPECT_TRUE(program->IsQuitRequested());
    EXPECT_EQ(g_opened, (std::vector<std::string>{"http://127.0.0.1:9/cribbage (after exit)"}));
}

TEST_F(ShellScreensTest, HelpDoneGoesBackFromTheMenusAndEndsTheScreensFromTheGame)
{
    // For a row that expects the screens to be off, the screen field is not compared, so its 0 is
    // only a filler.
    struct Case
    {
        EngInt8 mode;
        bool screens_on;
        EngUInt32 screen;
        EngInt8 mode_after;
    } cases[] = {
        {GAME_MODE_MENUS, true, CRIB_SCREEN_MAIN, GAME_MODE_MENUS},
        {GAME_MODE_PLAYERS, true, CRIB_SCREEN_MAIN, GAME_MODE_PLAYERS},
        {GAME_MODE_TABLE, false, 0, GAME_MODE_TABLE},
    };
    for (const Case& c : cases)
    {
        // A row in table mode ends all the screens, so a row placed after it would need them
        // started again. Passing through the main screen first gives Help the menu as its way
        // back.
        if (!mwin->AreScreensOn()) screens->StartScreen(CRIB_SCREEN_MAIN, -1);
        screens->GotoScreen(CRIB_SCREEN_MAIN, nullptr);
        screens->GotoScreen(CRIB_SCREEN_HELP, nullptr);
        // The mode is changed only once Help is up, because the callback chooses by it: in menus
        // or players mode it goes back a screen, in table mode it ends the screens.
        game->SetScreenMode(c.mode);
        // Leaves an Escape press that nothing has claimed. HelpDoneCB has to take it, or the check
        // after it would still find the press waiting and a later reader could act on it a second
        // time.
        mwin->KeyEventGoesNowhere(ENG_INPUT_KEY_DOWN, 27, 0);
        HelpDoneCB(game);
        EXPECT_FALSE(mwin->TakeKeyPress(27)) << (int)c.mode << ": the Escape is spent";
        EXPECT_EQ(mwin->AreScreensOn() != 0, c.screens_on) << (int)c.mode;
        if (c.screens_on)
        {
            EXPECT_EQ(Current(), c.screen) << (int)c.mode;
        }
        EXPECT_EQ(game->GetScreenMode(), c.mode_after) << (int)c.mode;
    }
    // The last row leaves the game in table mode, so menu mode is put back before the fixture
    // shuts the program down.
    game->SetScreenMode(GAME_MODE_MENUS);
}

TEST_F(ShellScreensTest, EscapeOnHelpGoesBackWithNoEscapeLeftPending)
{
    screens->GotoScreen(CRIB_SCREEN_HELP, nullptr);
    ASSERT_EQ(Current(), (EngUInt32)CRIB_SCREEN_HELP);
    HelpCC* help = static_cast<HelpCC*>(screens->GetRegistry()->GetScreenFromID(CRIB_SCREEN_HELP, nullptr)->controller);
    ASSERT_NE(help->GetButton(HELP_SCRIPT), nullptr);
    EXPECT_EQ(help->GetButton(HELP_SCRIPT)->GetType(), MWIN_BUTTON_SCRIPT);
    EXPECT_EQ(help->GetWindow()->GetEscapeButton(), help->GetButton(HELP_DONE));
    Escape();
    EXPECT_EQ(Current(), (EngUInt32)CRIB_SCREEN_MAIN);
    EXPECT_EQ(eng_key_states[27], 0);

    // Pause's Resume finishes the screen as the Done callback does.
    screens->GotoScreen(CRIB_SCREEN_PAUSE, nullptr);
    PauseCC* pause =
        static_cast<PauseCC*>(screens->GetRegistry()->GetScreenFromID(CRIB_SCREEN_PAUSE, nullptr)->controller);
    EXPECT_STREQ(pause->GetButton(PAUSE_BG)->GetTextP(), "GAME PAUSED");
    // A press on the background returns 0 and leaves the screen up; Resume returns 1 and goes back
    // to the menu, where the screen was opened from.
    EXPECT_EQ(pause->ButtonsCallback(pause->GetButton(PAUSE_BG), nullptr), 0);
    EXPECT_EQ(pause->ButtonsCallback(pause->GetButton(PAUSE_DONE), nullptr), 1);
    EXPECT_EQ(Current(), (EngUInt32)CRIB_SCREEN_MAIN);
}

TEST_F(ShellScreensTest, TheMessageScreenEndsTheScreensAndItsCheckBoxChangesNoOption)
{
    PopupCC* popup =
        static_cast<PopupCC*>(screens->GetRegistry()->GetScreenFromID(CRIB_SCREEN_POPUP, nullptr)->controller);
    // Its page as built: the check box can be ticked, and no option follows it.
    const _UserOptions before = *game->GetUserOptions();
    // The page is built by hand because starting this screen ends the screens at once, which would
    // leave no check box to press.
    ASSERT_TRUE(popup->CreateCollection(mwin));
    MWinButton* box = popup->GetButton(POPUP_SHOWAGAIN);
    ASSERT_NE(box, nullptr);
    EXPECT_STREQ(popup->GetButton(POPUP_TEXT)->GetTextP2(), "Unset");
    EXPECT_EQ(popup->ButtonsCallback(box, nullptr), 0);
    EXPECT_EQ(memcmp(&before, game->GetUserOptions(), sizeof(before)), 0);
    // What was built by hand is also taken down by hand. The collection leaves the desktop first,
    // then the controller drops its pointers to the removed buttons, before the screen is started
    // in earnest below.
    mwin->GetDesktop()->RemoveCollection("Popup");
    popup->ClearPointers();

    AtTheTable();
    // Hidden beforehand, so that finding it shown at the end can only be the message screen's
    // doing.
    game->GetGameMisc()->HideMenuButton();
    screens->StartScreen(CRIB_SCREEN_POPUP, -1);
    EXPECT_FALSE(mwin->AreScreensOn());
    EXPECT_TRUE(game->GetGameMisc()->IsMenuButtonShown());
}

namespace
{
// Features have to be added before Show(), which starts the screen on the first of them. The
// controller belongs to the screen registry and is only borrowed here.
class ShowcaseTest : public ShellScreensTest
{
  protected:
    void SetUp() override
    {
        ShellScreensTest::SetUp();
        features = static_cast<FeaturesCC*>(
            screens->GetRegistry()->GetScreenFromID(CRIB_SCREEN_FEATURES, nullptr)->controller);
        ASSERT_NE(features, nullptr);
    }
    void Show() { screens->GotoScreen(CRIB_SCREEN_FEATURES, nullptr); }
    MWinButton* B(int member) { return features->GetButton(member); }
    // A cleared text reads as empty.
    std::string Text(int member)
    {
        const char* text = B(member)->GetTextP();
        return text ? text : "";
    }
    std::string Title() { return Text(FEATURES_TITLE); }
    FeaturesCC* features = nullptr;
};
} // namespace

TEST_F(ShowcaseTest, AnEmptyListShowsAnEmptyPageWithBack)
{
    Show();
    ASSERT_EQ(Current(), (EngUInt32)CRIB_SCREEN_FEATURES);
    EXPECT_EQ(Title(), "");
    EXPECT_EQ(Text(FEATURES_HEADING), "");
    EXPECT_FALSE(B(FEATURES_ACTION)->IsShown());
    EXPECT_FALSE(B(FEATURES_PREV)->IsShown());
    EXPECT_FALSE(B(FEATURES_NEXT)->IsShown());
    EXPECT_STREQ(B(FEATURES_DONE)->GetTextP(), "Back");
    // The leave button keeps its right edge.
    const _Dimension* done = B(FEATURES_DONE)->GetAreaP();
    EXPECT_FLOAT_EQ(done->x + done->w, 575.0f);
    EXPECT_EQ(features->GetWindow()->GetEscapeButton(), B(FEATURES_DONE));
    features->ButtonsCallback(B(FEATURES_DONE), nullptr);
    EXPECT_EQ(Current(), (EngUInt32)CRIB_SCREEN_MAIN);
}

TEST_F(ShowcaseTest, OneFeatureHidesTheArrowsAndPutsItsActionWhereTheLeftArrowIs)
{
    ASSERT_TRUE(features->AddFeature("Replays", "Watch a game", nullptr, "Read more", "http://127.0.0.1:9/replays"));
    // Turns the leave button's "Back" into "Maybe Later". It is set before the screen starts, when
    // the captions are filled in.
    features->SetLaterCaption(true);
    Show();
    EXPECT_EQ(Title(), "Replays");
    EXPECT_STREQ(B(FEATURES_HEADING)->GetTextP(), "Watch a game");
    EXPECT_FALSE(B(FEATURES_PREV)->IsShown());
    EXPECT_FALSE(B(FEATURES_NEXT)->IsShown());
    ASSERT_TRUE(B(FEATURES_ACTION)->IsShown());
    EXPECT_STREQ(B(FEATURES_ACTION)->GetTextP(), "Read more");
    // With a single feature both arrows are hidden, which frees the left arrow's place; its area
    // can still be read while it isn't shown.
    EXPECT_FLOAT_EQ(B(FEATURES_ACTION)->GetAreaP()->x, B(FEATURES_PREV)->GetAreaP()->x);
    EXPECT_STREQ(B(FEATURES_DONE)->GetTextP(), "Maybe Later");
    features->ButtonsCallback(B(FEATURES_ACTION), nullptr);
    EXPECT_EQ(g_opened, (std::vector<std::string>{"http://127.0.0.1:9/replays"}));
}

TEST_F(ShowcaseTest, PagingWrapsBothWays)
{
    // The null action text is what keeps the action button hidden on these pages.
    for (const char* title : {"One", "Two", "Three"})
        ASSERT_TRUE(features->AddFeature(title, "", nullptr, nullptr, nullptr));
    Show();
    EXPECT_EQ(Title(), "One");
    EXPECT_TRUE(B(FEATURES_PREV)->IsShown());
    EXPECT_TRUE(B(FEATURES_PREV)->IsActive());
    EXPECT_FALSE(B(FEATURES_ACTION)->IsShown());
    // Counting from 0, Prev on page 0 goes to page 2 and Next returns to 0; two more Nexts reach
    // 2, and a third wraps to 0 again.
    features->ButtonsCallback(B(FEATURES_PREV), nullptr);
    EXPECT_EQ(Title(), "Three");
    features->ButtonsCallback(B(FEATURES_NEXT), nullptr);
    EXPECT_EQ(Title(), "One");
    features->ButtonsCallback(B(FEATURES_NEXT), nullptr);
    features->ButtonsCallback(B(FEATURES_NEXT), nullptr);
    EXPECT_EQ(Title(), "Three");
    features->ButtonsCallback(B(FEATURES_NEXT), nullptr);
    EXPECT_EQ(Title(), "One");
    // Without fixed navigation the arrows at the ends go inactive.
    features->SetFixedNavigation(false);
    // Changing the setting doesn't touch the page already up, so it is shown again. The first page
    // is current, so only the left arrow goes inactive.
    features->ShowFeature();
    EXPECT_FALSE(B(FEATURES_PREV)->IsActive());
    EXPECT_TRUE(B(FEATURES_NEXT)->IsActive());
}

TEST_F(ShowcaseTest, DoneIsRefusedWhileThePulseRunsAndAcceptedAfter)
{
    ASSERT_TRUE(features->AddFeature("One", "", nullptr, "Go", nullptr));
    Show();
    features->StartPulse(1.0);
    EXPECT_FALSE(B(FEATURES_DONE)->IsActive());
    // A refused press still returns 1, so the return value can't tell refusal from acceptance; the
    // unchanged current screen does.
    EXPECT_EQ(features->ButtonsCallback(B(FEATURES_DONE), nullptr), 1);
    EXPECT_EQ(Current(), (EngUInt32)CRIB_SCREEN_FEATURES);
    // Half-way the action button throbs between 0.7 and 1.
    eng_frame_time = 1.0f / 60.0f;
    // The main time stands still during these ticks, so the pulse cannot run out however many are
    // made.
    for (int i = 0; i < 20; i++)
        features->TickCB();
    const float alpha = B(FEATURES_ACTION)->GetColourMultiplier().a;
    EXPECT_GE(alpha, 0.7f);
    EXPECT_LT(alpha, 1.0f);
    // Moves the main time on by the pulse's full second. The next tick ends it: the end time goes
    // to 0, Done becomes active and the action button regains full opacity.
    eng_main_time += 1.0;
    features->TickCB();
    EXPECT_EQ(features->GetPulseEnd(), 0.0);
    EXPECT_TRUE(B(FEATURES_DONE)->IsActive());
    EXPECT_FLOAT_EQ(B(FEATURES_ACTION)->GetColourMultiplier().a, 1.0f);
    features->ButtonsCallback(B(FEATURES_DONE), nullptr);
    EXPECT_EQ(Current(), (EngUInt32)CRIB_SCREEN_MAIN);
    // Leaving by Done also empties the list and sets the current index to -1, so features must be
    // added again before another showing.
    EXPECT_EQ(features->GetNumFeatures(), 0);
    EXPECT_EQ(features->GetCurrent(), -1);
}

TEST_F(ShowcaseTest, ADamagedRecordIsLoggedAndSkipped)
{
    ASSERT_TRUE(features->AddFeature("One", "", nullptr, nullptr, nullptr));
    ASSERT_TRUE(features->AddFeature(nullptr, nullptr, nullptr, nullptr, nullptr));
    int size = 0;
    // The pointer leads into the list's own storage, so writing through it damages the stored
    // record itself.
    _FeatureInfo* damaged = (_FeatureInfo*)features->GetFeatureList()->GetEntryData(1, &size);
    ASSERT_EQ(size, (int)sizeof(_FeatureInfo));
    // Each record carries its own position, and 7 in entry 1 no longer matches. GetFeature then
    // logs an error and returns null for that entry, while entry 0 can still be read.
    damaged->Index = 7;
    EXPECT_EQ(features->GetFeature(1), nullptr);
    EXPECT_TRUE(EngLogHasError("Internal error.")) << EngLogErrorRecords();
    ASSERT_NE(features->GetFeature(0), nullptr);
    features->RemoveAllFeatures();
    // The message gives the position in the list, then the index found in the record. The damaged
    // entry doesn't stop the removal, and the list still ends empty.
    EXPECT_TRUE(EngLogHasError("Invalid entry 1 (7).")) << EngLogErrorRecords();
    EXPECT_EQ(features->GetNumFeatures(), 0);
}
