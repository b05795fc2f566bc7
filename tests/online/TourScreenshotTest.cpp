// The new-tournament form, the league set-up and the list drawn by the whole program on
// the OpenGL device (SDL's offscreen driver) and read back; the game is given
// a tournaments object, which it never has of its own. Saved as PNG when
// CRIBBAGE_SCREENSHOT_DIR is set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "CribScreens.h"
#include "EngLogProbe.h"
#include "Game.h"
#include "MWin.h"
#include "PlatRender.h"
#include "Program.h"
#include "ProgramStart.h"
#include "ProgramWindow.h"
#include "ScreenFrame.h"
#include "TourScreens.h"
#include "Tours.h"
#include "LocalWebServer.h"
#include "ScopedEnv.h"

// Draws three tournament screens with the whole program, grabs each as a picture and checks that
// lettering stands where labels, fields and rows belong. The test makes a private home and a 640
// by 480 window, gives the game its own Tours object and visits the form, the league set-up and
// the list, with 30 frames before each picture. A local web server answers for the list. The
// pictures and screen numbers outlive the inner block, so they are checked after the shutdown. The
// weak __lsan_enable is null, and skipped, when no leak checker is linked.
extern "C" void __lsan_enable() __attribute__((weak));

TEST(TourScreenshotTest, TheFormTheLeagueSetUpAndTheListShowTheirLabelsFieldsAndRows)
{
    char pattern[] = "/tmp/tourshot_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string home = pattern;
    Frame form, league, list;
    EngUInt32 form_screen = 0, league_screen = 0, list_screen = 0;
    // Declared outside the block so that it outlives the program, whose game is given a pointer to
    // it.
    Tours tours("Cribbage");
    {
        ProgramHome home_env(home);
        FreshPrefFolder();
        ResetProgramModules();
        UseOpenGLRenderer();
        SetUpDisplaySettings();
        Program program;
        ASSERT_EQ(program.Init(nullptr, (char*)""), 1);
        _EngCreateWindowParms parms = WindowedParms(640, 480);
        ASSERT_EQ(program.CreateMainWindowAndDevice("Title", "Cribbage Class", &parms), 1);
        Game* game = program.GetGame();
        MWin* mwin = game->GetMWin();
        RunFrames(program, 2);
        ASSERT_EQ(mwin->GetCurrentScreen(), GAME_MAIN_SCREEN_ID) << EngLogErrorRecords();
        SkipPlayerTypeQuestion(game);
        game->SetToursForTests(&tours);
        // The new tournament is filled in before the form opens, so that its fields have texts to
        // draw.
        _TourInfo* info = tours.GetNewTour();
        strcpy(info->name, "Spring League");
        strcpy(info->desc1, "Sunday evenings");
        info->type = TOUR_TYPE_LEAGUE;
        info->access = TOUR_ACCESS_RESTRICTED;
        strcpy(info->password, "Maple");
        game->GetScreens()->GetMainCC()->DestroyGraphics();
        game->GetScreens()->GotoScreen(TOUR_NEW_SCREEN_ID, nullptr);
        RunFrames(program, 30);
        form_screen = mwin->GetCurrentScreen();
        form = Grab("tour_new");
        game->GetScreens()->GotoScreen(TOUR_LEAGUE_SETUP_SCREEN_ID, nullptr);
        RunFrames(program, 30);
        league_screen = mwin->GetCurrentScreen();
        league = Grab("tour_league_setup");
        LocalWebServer web;
        // The list of two leagues, as the service answers it.
        web.server.Get(TOURS_SCRIPT,
                       [](const httplib::Request&, httplib::Response& response)
                       {
                           // The answer is a "Y" and a space, then the JSON list. Its two entries
                           // are what the row checks at the end count on.
                           response.set_content(
                               "Y {\"ToursList\":[{\"id\":\"4\",\"na\":\"Spring League\",\"ty\":\"1\","
                               "\"np\":\"6\",\"gp\":\"12\",\"se\":\"112\"},{\"id\":\"5\",\"na\":"
                               "\"Winter Evenings\",\"ty\":\"1\",\"np\":\"11\",\"gp\":\"40\",\"se\":\"212\"}]}",
                               "text/plain");
                       });
        EXPECT_TRUE(web.Start());
        // Has to be set before the list screen opens, so that its request goes to the local
        // server.
        ScopedEnv site("CRIBBAGE_WEB_SITE", web.Url("").c_str());
        game->GetScreens()->GotoScreen(TOURS_SCREEN_ID, nullptr);
        RunFrames(program, 30);
        list_screen = mwin->GetCurrentScreen();
        list = Grab("tour_list");
        web.Stop();
        // The object belongs to the test, so it is taken out of the game before the shutdown.
        game->SetToursForTests(nullptr);
        program.Shutdown();
    }
    // The renderer and the modules are shared by the process, so they are put back for whichever
    // test runs next.
    PlatRenderSetKind(PLAT_RENDER_NULL);
    EngMainResetForTests();
    PrefFolderResetForTests();
    if (__lsan_enable) __lsan_enable();
    EXPECT_EQ(0, system(("rm -rf '" + home + "'").c_str()));

    EXPECT_EQ(form_screen, (EngUInt32)TOUR_NEW_SCREEN_ID);
    EXPECT_EQ(league_screen, (EngUInt32)TOUR_LEAGUE_SETUP_SCREEN_ID);
    // The title bar, then each label with its field or choice carries lettering.
    EXPECT_GT(Spread(form, 5, 5, 300, 25), 30.0);
    // The numbers are left, top, width and height. A spread above 30 counts as lettering and one
    // below 20 as plain background.
    for (int y : {120, 160, 199, 270, 310})
    {
        EXPECT_GT(Spread(form, 135, y, 90, 30), 30.0) << y;
        EXPECT_GT(Spread(form, 235, y, 110, 30), 30.0) << y;
    }
    EXPECT_GT(Spread(form, 445, 362, 70, 26), 30.0);
    EXPECT_GT(Spread(league, 5, 5, 300, 25), 30.0);
    for (int y : {175, 215, 255})
    {
        EXPECT_GT(Spread(league, 75, y, 270, 30), 30.0) << y;
        EXPECT_GT(Spread(league, 355, y, 170, 30), 30.0) << y;
    }
    EXPECT_GT(Spread(league, 285, 317, 70, 26), 30.0);
    // The list: its two leagues under the headings, and nothing in the rows below them.
    EXPECT_EQ(list_screen, (EngUInt32)TOURS_SCREEN_ID);
    // The band at 118 holds the headings, and those at 137 and 155 the two leagues.
    for (int y : {118, 137, 155})
        EXPECT_GT(Spread(list, 62, y, 516, 16), 30.0) << y;
    // Covers 200 to 290, where a third or later row would show if the list drew more than it was
    // sent.
    EXPECT_LT(Spread(list, 62, 200, 516, 90), 20.0);
    EXPECT_GT(Spread(list, 245, 378, 150, 24), 30.0);
}
