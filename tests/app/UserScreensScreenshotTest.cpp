// The start screen, the new-player screen, the country screen and the load
// screen drawn by the whole program on the OpenGL device (SDL's offscreen
// driver) and read back. Saved as PNG when CRIBBAGE_SCREENSHOT_DIR is set.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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
#include "MainConstants.h"
#include "MainScreen.h"
#include "PlatRender.h"
#include "PrefFolder.h"
#include "Program.h"
#include "ProgramStart.h"
#include "ProgramWindow.h"
#include "ScreenFrame.h"
#include "TextContrast.h"
#include "UserClass.h"
#include "UserScreens.h"

extern "C" void __lsan_enable() __attribute__((weak));

namespace
{
// A fresh start on OpenGL, as the program starts before its start screen.
void PrepareStart()
{
    FreshPrefFolder();
    ResetProgramModules();
    UseOpenGLRenderer();
    ResolutionSetup(4, 0, MainGetGameVersion(), MainGetFileVersion(), MainGetWebPageUrl, 0, 0, 1, 1, 1);
}

// The program in a 640 x 480 window.
void OpenWindowed(Program& program)
{
    ASSERT_EQ(program.Init(nullptr, (char*)""), 1);
    _EngCreateWindowParms parms = WindowedParms(640, 480);
    ASSERT_EQ(program.CreateMainWindowAndDevice("Title", "Cribbage Class", &parms), 1);
}

// The share of a rectangle's pixels that are strongly coloured: flags are,
// the grey and white of the screens around them are not.
double Colourful(const Frame& frame, int x, int y, int w, int h)
{
    int count = 0;
    for (int j = y; j < y + h; j++)
        for (int i = x; i < x + w; i++)
        {
            const unsigned char* p = &frame[(j * 640 + i) * 4];
            const int high = std::max({p[0], p[1], p[2]}), low = std::min({p[0], p[1], p[2]});
            if (high - low > 80) count++;
        }
    return (double)count / (w * h);
}

void StopOpenGLProgram(Program& program)
{
    program.Shutdown();
    PlatRenderSetKind(PLAT_RENDER_NULL);
    EngMainResetForTests();
    PrefFolderResetForTests();
    if (__lsan_enable) __lsan_enable();
}
} // namespace

TEST(UserScreensScreenshotTest, TheStartScreenThenTheNewPlayerScreenThenTheCountryScreen)
{
    TempProgramHome home("Bea");
    ScopedEnv locale("LC_ALL", "en_GB.UTF-8");
    ASSERT_FALSE(home.dir.empty());
    PrepareStart();
    // Anna played here before, without the always-load mark.
    ResolutionSetLoadHookForTests(
        []
        {
            LayDownPlayer("Anna", 0);
            ResolutionSetStoredLastPlayerForTests("Anna");
        });
    Frame start_frame, new_frame, country_frame;
    std::string continue_text;
    EngUInt32 second_screen = 0, third_screen = 0;
    {
        Program program;
        ASSERT_NO_FATAL_FAILURE(OpenWindowed(program));
        Game* game = program.GetGame();
        ASSERT_NE(game, nullptr);
        MWin* mwin = game->GetMWin();
        RunFrames(program, 60);
        ASSERT_EQ(mwin->GetCurrentScreen(), USER_SCREEN_USERS) << EngLogErrorRecords();
        UsersCC* start = UserScreensGetGroup()->GetUsersCC();
        continue_text = start->GetButton(USERS_CONTINUE)->GetTextP();
        start_frame = Grab("start_screen");
        start->ButtonsCallback(start->GetButton(USERS_NEW), nullptr);
        RunFrames(program, 2);
        // The account choice comes first; an offline player is made here.
        AccNewSelCC* choice = game->GetScreens()->GetAccountScreens()->GetNewSelCC();
        choice->ButtonsCallback(choice->GetButton(ACCNEWSEL_CREATE_LOCAL), nullptr);
        RunFrames(program, 40);
        second_screen = mwin->GetCurrentScreen();
        new_frame = Grab("new_player_screen");
        UserNewCC* new_screen = UserScreensGetGroup()->GetUserNewCC();
        new_screen->ButtonsCallback(new_screen->GetButton(USERNEW_COUNTRY), nullptr);
        RunFrames(program, 40);
        third_screen = mwin->GetCurrentScreen();
        country_frame = Grab("country_screen");
        EXPECT_EQ(EngLogErrorCount(), 0) << EngLogErrorRecords();
        program.Shutdown();
    }
    PlatRenderSetKind(PLAT_RENDER_NULL);
    EngMainResetForTests();
    PrefFolderResetForTests();
    if (__lsan_enable) __lsan_enable();

    EXPECT_EQ(continue_text, "Continue Player: Anna");
    // The start screen: the title, the splash between it and the box, the
    // captions of Continue, Setup Player, Load Player and Exit Game, and the
    // flag at Continue's right.
    EXPECT_GT(Spread(start_frame, 170, 10, 300, 90), 100.0);
    EXPECT_GT(Spread(start_frame, 220, 140, 200, 230), 100.0);
    for (auto r : {std::array<int, 4>{250, 432, 120, 30}, {20, 432, 110, 30}, {20, 387, 110, 30}, {510, 432, 110, 30}})
        EXPECT_GT(Spread(start_frame, r[0], r[1], r[2], r[3]), 50.0) << r[0] << ", " << r[1];
    EXPECT_GT(Spread(start_frame, 392, 434, 25, 27), 50.0) << "the flag";
    // "Always Load This Player:" reads clearly on the felt.
    EXPECT_GE(TextContrast(start_frame, 258, 411, 124, 14), 4.5);
    // The new-player screen: the title, the name and the country with its flag.
    ASSERT_EQ(second_screen, (EngUInt32)USER_SCREEN_NEW);
    EXPECT_GT(Spread(new_frame, 170, 10, 300, 90), 100.0);
    EXPECT_GT(Spread(new_frame, 90, 200, 113, 35), 50.0);
    EXPECT_GT(Spread(new_frame, 210, 275, 220, 35), 50.0);
    // The country screen: the list of names with a flag left of every row,
    // and nothing drawn beyond the flags.
    ASSERT_EQ(third_screen, (EngUInt32)COUNTRY_SCREEN_ID);
    EXPECT_GT(Spread(country_frame, 200, 55, 200, 310), 100.0) << "the names";
    const float row_h = 323.0f / 16;
    for (int row = 0; row < 16; row++)
    {
        const int y = (int)(50 + row * row_h);
        EXPECT_GT(Spread(country_frame, 150, y + 5, 18, (int)row_h - 10), 300.0) << "the flag of row " << row;
    }
    EXPECT_LT(Spread(country_frame, 110, 55, 30, 310), 50.0);
}

TEST(UserScreensScreenshotTest, TheLoadScreenListsThreePlayersWithTheirFlags)
{
    TempProgramHome home("Bea");
    ASSERT_FALSE(home.dir.empty());
    PrepareStart();
    ResolutionSetLoadHookForTests(
        []
        {
            LayDownPlayer("Anna", 0, "SE");
            LayDownPlayer("Bea", 0, "BR");
            LayDownPlayer("Cat", 0, "JP");
            ResolutionSetStoredLastPlayerForTests("");
        });
    Frame frame;
    EngUInt32 screen_id = 0;
    std::vector<std::string> names;
    {
        Program program;
        ASSERT_NO_FATAL_FAILURE(OpenWindowed(program));
        MWin* mwin = program.GetGame()->GetMWin();
        RunFrames(program, 30);
        UsersCC* start = UserScreensGetGroup()->GetUsersCC();
        start->ButtonsCallback(start->GetButton(USERS_MANAGE), nullptr);
        RunFrames(program, 30);
        screen_id = mwin->GetCurrentScreen();
        UserLoadCC* load = UserScreensGetGroup()->GetUserLoadCC();
        for (int i = 0; i < load->GetNumUsers(); i++)
            names.push_back(load->GetUserName(i));
        // The second row chosen, as a click chooses it.
        MWinButton* panel = load->GetButton(USERLOAD_PANEL);
        panel->PanelSetPos(1, 0, 0);
        load->ButtonsCallback(panel, nullptr);
        RunFrames(program, 4);
        frame = Grab("load_screen");
        EXPECT_EQ(EngLogErrorCount(), 0) << EngLogErrorRecords();
        StopOpenGLProgram(program);
    }
    ASSERT_EQ(screen_id, (EngUInt32)USER_SCREEN_LOAD);
    ASSERT_EQ(names.size(), 3u);
    // The title, Load and Delete (active with a row chosen) and Back.
    EXPECT_GT(Spread(frame, 170, 10, 300, 90), 100.0);
    for (auto r : {std::array<int, 4>{458, 148, 94, 29}, {103, 148, 79, 24}, {538, 433, 84, 29}})
        EXPECT_GT(Spread(frame, r[0], r[1], r[2], r[3]), 50.0) << r[0] << ", " << r[1];
    // Each of the three rows: its name, and its flag at its right side.
    const float row_h = 230.0f / 7;
    for (int row = 0; row < 3; row++)
    {
        const int y = (int)(145 + row * row_h);
        EXPECT_GT(Spread(frame, 230, y + 4, 150, (int)row_h - 8), 50.0) << names[row];
        EXPECT_GT(Colourful(frame, 412, y + 5, 20, (int)row_h - 10), 0.3) << names[row] << "'s flag";
        EXPECT_LT(Colourful(frame, 360, y + 5, 20, (int)row_h - 10), 0.1) << names[row] << ": only the flag";
    }
    // Nothing below the three rows.
    EXPECT_LT(Colourful(frame, 412, (int)(145 + 4 * row_h), 20, 20), 0.1);
}

// An account made for the player with another country than her own: the start
// screen's Continue button shows the account's flag from then on.
TEST(UserScreensScreenshotTest, ContinueShowsTheFlagOfTheCountryThePlayersAccountWasMadeWith)
{
    TempProgramHome home("Anna");
    ASSERT_FALSE(home.dir.empty());
    PrepareStart();
    ResolutionSetLoadHookForTests(
        []
        {
            LayDownPlayer("Anna", 0, "SE");
            ResolutionSetStoredLastPlayerForTests("Anna");
        });
    Frame before, after;
    EngUInt32 back_at = 0;
    std::string continue_text;
    {
        Program program;
        ASSERT_NO_FATAL_FAILURE(OpenWindowed(program));
        Game* game = program.GetGame();
        MWin* mwin = game->GetMWin();
        RunFrames(program, 60);
        ASSERT_EQ(mwin->GetCurrentScreen(), USER_SCREEN_USERS) << EngLogErrorRecords();
        before = Grab("start_screen_own_country");
        UsersCC* start = UserScreensGetGroup()->GetUsersCC();
        start->ButtonsCallback(start->GetButton(USERS_CONTINUE), nullptr);
        RunFrames(program, 60);
        ASSERT_TRUE(game->IsUserLoaded());
        SkipPlayerTypeQuestion(game);
        // Her account is made under her own name, in Japan.
        ASSERT_TRUE(UserCreateOrUpdateUserFromNetworkAccount(game, "Anna", "Anna", ACCOUNT_TYPE_OWN, "hash", nullptr,
                                                             "anna@example.org", "JP", nullptr, 0));
        RunFrames(program, 30);
        SkipPlayerTypeQuestion(game);
        // Back to the start screen, as the main menu's player button goes.
        MainCC* menu = game->GetScreens()->GetMainCC();
        menu->ButtonsCallback(menu->GetButton(MAIN_PLAYERCHANGE), nullptr);
        RunFrames(program, 60);
        back_at = mwin->GetCurrentScreen();
        continue_text = UserScreensGetGroup()->GetUsersCC()->GetButton(USERS_CONTINUE)->GetTextP();
        after = Grab("start_screen_account_country");
        StopOpenGLProgram(program);
    }
    ASSERT_EQ(back_at, (EngUInt32)USER_SCREEN_USERS);
    EXPECT_EQ(continue_text, "Continue Player: Anna");
    // Sweden's blue and yellow before; Japan's white and red after, no blue.
    auto blue = [](const Frame& frame)
    {
        int count = 0;
        for (int j = 434; j < 434 + 27; j++)
            for (int i = 392; i < 392 + 25; i++)
            {
                const unsigned char* p = &frame[(j * 640 + i) * 4];
                if (p[2] > p[0] + 60 && p[2] > p[1] + 20) count++;
            }
        return count;
    };
    EXPECT_GT(blue(before), 50);
    EXPECT_EQ(blue(after), 0);
    EXPECT_GT(Brightness(after, 392, 434, 25, 27), Brightness(before, 392, 434, 25, 27) + 30.0);
}

TEST(UserScreensScreenshotTest, ALongNameWithMarkedLettersIsDrawnWholeOnContinueLeftOfItsFlag)
{
    // A, s, a with a ring, J, o with a stroke, r, o and e with diaeresis,
    // G, r, u with diaeresis and the sharp s: 14 characters of Windows-1252.
    static const char* name = "\xC5s\xE5 J\xF8r\xF6\xEB Gr\xFC\xDF";
    TempProgramHome home("Anna");
    ASSERT_FALSE(home.dir.empty());
    PrepareStart();
    ResolutionSetLoadHookForTests(
        []
        {
            LayDownPlayer(name, 0, "SE");
            ResolutionSetStoredLastPlayerForTests(name);
        });
    Frame frame;
    std::string continue_text;
    _Dimension button{};
    {
        Program program;
        ASSERT_NO_FATAL_FAILURE(OpenWindowed(program));
        RunFrames(program, 60);
        ASSERT_EQ(program.GetGame()->GetMWin()->GetCurrentScreen(), USER_SCREEN_USERS) << EngLogErrorRecords();
        MWinButton* cont = UserScreensGetGroup()->GetUsersCC()->GetButton(USERS_CONTINUE);
        continue_text = cont->GetTextP();
        button = *cont->GetDrawnAreaP();
        frame = Grab("start_screen_long_name");
        StopOpenGLProgram(program);
    }
    EXPECT_EQ(continue_text, std::string("Continue Player: ") + name);
    // The caption's last light pixel lies left of the flag: the caption is
    // not cut by it. The flag is 25 wide, 5 in from the button's right side.
    const int flag_x = (int)(button.x + button.w) - 30;
    int last = -1;
    for (int j = (int)button.y + 8; j < (int)(button.y + button.h) - 8; j++)
        for (int i = (int)button.x + 4; i < flag_x + 25; i++)
        {
            const unsigned char* p = &frame[(j * 640 + i) * 4];
            if ((p[0] + p[1] + p[2]) / 3 > 150 && std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) < 40)
                last = std::max(last, i);
        }
    EXPECT_GT(last, (int)button.x + 100) << "the caption is drawn";
    EXPECT_LT(last, flag_x - 1) << "the caption runs under the flag at " << flag_x;
}
