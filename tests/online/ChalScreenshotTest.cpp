// The challenges screen and the games viewer drawn by the whole program on the
// OpenGL device (SDL's offscreen driver) and read back, against a web server
// on 127.0.0.1. Saved as PNG when CRIBBAGE_SCREENSHOT_DIR is set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ChalScreens.h"
#include "CribScreens.h"
#include "CurlInterface.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "Game.h"
#include "LocalWebServer.h"
#include "MWin.h"
#include "MWinTabPanel.h"
#include "OnlineSettings.h"
#include "PlatRender.h"
#include "Program.h"
#include "ProgramStart.h"
#include "ProgramWindow.h"
#include "Replay.h"
#include "ScopedEnv.h"
#include "ScreenFrame.h"
#include "WebServiceCodec.h"

// Weak, so that the tests also link without the leak sanitizer. The address is then null, which is
// why the call further down tests it first.
extern "C" void __lsan_enable() __attribute__((weak));

TEST(ChalScreenshotTest, TheStandingsAndTheViewerWithItsReplayTable)
{
    // mkdtemp writes the real name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/chalshot_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string home = pattern;
    // Seven lines, with Oskar and Theodora level on every number, so the screen has a tie to place
    // and the row picked below depends on how ties are listed.
    const std::string standings = "1#Marguerite#10#8#212\n1#Oskar#10#7#180\n1#Theodora#10#7#180\n"
                                  "1#Ludwig#9#6#95\n1#Beatrix#8#5#-12\n1#Casimir#6#2#-88\n1#Anna#3#2#41\n";
    // Three of the four games are Oskar's. Anna's one must not show once his row is chosen, which
    // is what the row count of 3 checks at the end.
    const std::string games = "1#Oskar#1#121#98#754\n1#Oskar#2#117#121#1012\n1#Anna#1#121#77#690\n"
                              "1#Oskar#3#121#110#833\n";
    LocalWebServer web;
    web.server.Get("/cgi-bin/common/GetServerTime.cgi",
                   [](const httplib::Request&, httplib::Response& r)
                   {
                       // Sealed with the server time key, while the lists below are packed with
                       // the challenges key. Each answer has to use the key that its reader opens
                       // it with.
                       std::string envelope;
                       webcodec::Seal(OnlineSettingsGetKey(ONLINE_KEY_SERVER_TIME), "2026-12-15 09:41:07", &envelope);
                       r.set_content(envelope, "text/plain");
                   });
    auto list = [](const std::string& lines)
    {
        // The lines are captured by value, so the handler keeps its own copy for as long as the
        // server holds it.
        return [lines](const httplib::Request&, httplib::Response& r)
        {
            std::string packed;
            webcodec::Pack(OnlineSettingsGetKey(ONLINE_KEY_CHALLENGES), lines, &packed);
            r.set_content(packed, "application/octet-stream");
        };
    };
    web.server.Get("/cgi-bin/cribbage/challenges/GetStandings.cgi", list(standings));
    web.server.Get("/cgi-bin/cribbage/challenges/GetGamesList.cgi", list(games));
    ASSERT_TRUE(web.Start());

    // Declared outside the block so that the checks run after the program is shut down and the
    // folder removed. A failed expectation then cannot leave either behind.
    Frame standings_shot, viewer_shot;
    EngUInt32 main_screen = 0, games_screen = 0;
    int standing_rows = 0, game_rows = 0, frame = -1;
    _Dimension replay_area{};
    {
        ProgramHome home_env(home);
        ScopedEnv site("CRIBBAGE_WEB_SITE", web.Url("").c_str());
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
        game->GetScreens()->GetMainCC()->DestroyGraphics();
        ChalScreens* group = game->GetScreens()->GetChalScreens();

        game->GetScreens()->GotoScreen(CHAL_SCREEN_MAIN, nullptr);
        RunFrames(program, 30);
        main_screen = mwin->GetCurrentScreen();
        MWinTabPanel* panel = group->GetMainCC()->GetTabPanel(CHMN_GAMES);
        ASSERT_NE(panel, nullptr);
        standing_rows = panel->GetNumRows();
        // Oskar's row chosen (third: the tie with Theodora lists her first), as
        // the player would before View Games.
        panel->SelectRow(2, 1, 0, 0);
        // The callback is called directly with the panel as the sender, in place of a mouse click.
        // The View Games button is pressed the same way below.
        group->GetMainCC()->ButtonsCallback(panel, nullptr);
        RunFrames(program, 5);
        standings_shot = Grab("challenges_standings");

        group->GetMainCC()->ButtonsCallback(group->GetMainCC()->GetButton(CHMN_VIEW_GAMES), nullptr);
        // A few frames of the replay, a second apart.
        for (int i = 0; i < 6; i++)
        {
            // The clock is moved by hand instead of sleeping: six passes add six seconds over
            // eighteen frames, and the replay must have left frame 0 by then.
            eng_main_time = (double)eng_main_time + 1.0;
            RunFrames(program, 3);
        }
        games_screen = mwin->GetCurrentScreen();
        ChalGamesCC* viewer = group->GetGamesCC();
        // A missing panel or replay gives -1, which fails the checks below instead of crashing on
        // a null pointer.
        game_rows = viewer->GetTabPanel(CHGM_GAMES) ? viewer->GetTabPanel(CHGM_GAMES)->GetNumRows() : -1;
        frame = viewer->GetReplay() ? viewer->GetReplay()->GetCurrentFrameIndex() : -1;
        // Without the button the area stays all zero, and the width check below stops the test
        // before a region is worked out from it.
        if (MWinButton* area = viewer->GetButton(CHGM_REPLAY_BG)) area->GetDrawnArea(&replay_area);
        viewer_shot = Grab("challenges_viewer");
        program.Shutdown();
    }
    PlatRenderSetKind(PLAT_RENDER_NULL);
    EngMainResetForTests();
    PrefFolderResetForTests();
    if (__lsan_enable) __lsan_enable();
    EXPECT_EQ(0, system(("rm -rf '" + home + "'").c_str()));

    EXPECT_EQ(main_screen, (EngUInt32)CHAL_SCREEN_MAIN);
    EXPECT_EQ(standing_rows, 7);
    // The server time, the three choices and the standings' rows carry text.
    EXPECT_GT(Spread(standings_shot, 330, 10, 240, 15), 20.0);
    for (int y : {45, 80, 115})
        EXPECT_GT(Spread(standings_shot, 80, y, 480, 20), 20.0) << y;
    EXPECT_GT(Spread(standings_shot, 80, 180, 480, 120), 40.0);

    EXPECT_EQ(games_screen, (EngUInt32)CHAL_SCREEN_GAMES);
    EXPECT_EQ(game_rows, 3);
    EXPECT_GT(frame, 0);
    // The replay's table is drawn inside its area: cards and board, not a plain fill.
    ASSERT_GT(replay_area.w, 100);
    // The region is inset by 60 at each side and 40 at top and bottom, so the edges of the area do
    // not count. An area 400 wide is measured over 280, starting at x + 60.
    EXPECT_GT(Spread(viewer_shot, (int)replay_area.x + 60, (int)replay_area.y + 40, (int)replay_area.w - 120,
                     (int)replay_area.h - 80),
              100.0);
    EXPECT_GT(Spread(viewer_shot, 80, 60, 480, 60), 40.0);
}
