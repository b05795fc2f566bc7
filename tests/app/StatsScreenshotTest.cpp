// The statistics screen drawn by the whole program on the OpenGL device
// (SDL's offscreen driver) over a statistics file, and read back: the table's
// texts, the share bars and the graph's bars. Saved as PNG when
// CRIBBAGE_SCREENSHOT_DIR is set.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <lodepng.h>
#include <memory>
#include <string>
#include <vector>

#include "CribScreens.h"
#include "EngDebug.h"
#include "ProgramWindow.h"
#include "ProgramStart.h"
#include "ScreenFrame.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "EngWindow.h"
#include "Game.h"
#include "MWin.h"
#include "MainConstants.h"
#include "PlatRender.h"
#include "PrefFolder.h"
#include "Program.h"
#include "Resolution.h"
#include "ScopedEnv.h"
#include "Stats.h"
#include "StatsScreen.h"
#include "UserInfo.h"

// Mesa keeps blocks the leak checker cannot name.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

namespace
{
// Pixels of a rectangle whose green (player) or red (opponent) clearly leads.
int Tinted(const Frame& frame, int x, int y, int w, int h, bool green)
{
    int count = 0;
    for (int j = y; j < y + h; j++)
        for (int i = x; i < x + w; i++)
        {
            const unsigned char* p = &frame[(j * 640 + i) * 4];
            const int lead = green ? p[1] - p[0] : p[0] - p[1];
            if (lead > 40 && (green ? p[1] : p[0]) > 90) count++;
        }
    return count;
}

_StatsGame Record(int player, int opp, int hand, int opp_hand)
{
    _StatsGame g;
    memset(&g, 0, sizeof(g));
    g.Year = 2026;
    g.Month = 12;
    g.Day = 14;
    g.LongGame = 1;
    g.PlayerScore = player;
    g.OppScore = opp;
    g.NumDeals = 2;
    for (int d = 0; d < 2; d++)
    {
        g.PlayerDeals[d] = {(EngInt8)d, (EngInt8)hand, 6, 9, 0, 0, (EngInt8)(d == 0)};
        g.OppDeals[d] = {(EngInt8)d, (EngInt8)opp_hand, 4, 7, 2, 0, 0};
    }
    return g;
}
} // namespace

TEST(StatsScreenshotTest, TableTextsShareBarsAndGraphBarsAreDrawn)
{
    char pattern[] = "/tmp/statshot_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string home = pattern;
    Frame frame;
    {
        ProgramHome home_env(home);
        FreshPrefFolder();
        ResetProgramModules();
        UseOpenGLRenderer();
        SetUpDisplaySettings();
        {
            Program program;
            ASSERT_EQ(program.Init(nullptr, (char*)""), 1);
            _EngCreateWindowParms parms = WindowedParms(640, 480);
            ASSERT_EQ(program.CreateMainWindowAndDevice("Title", "Cribbage Class", &parms), 1);
            Game* game = program.GetGame();
            ASSERT_NE(game, nullptr);
            MWin* mwin = game->GetMWin();
            RunFrames(program, 2);
            SkipPlayerTypeQuestion(game);
            // Twelve games, the hand counts rising, into the player's file.
            std::string users = PrefFolderGetSubFolder("Users", 1);
            for (char& c : users)
                if (c == '\\') c = '/';
            ASSERT_EQ(users.compare(0, home.size(), home), 0) << users;
            std::vector<EngUInt8> bytes(STATS_HEADER_SIZE);
            StatsWriteHeader(STATS_VERSION, bytes.data());
            for (int i = 0; i < 12; i++)
            {
                _StatsGame g = Record(121, 60 + 5 * i, 4 + i, 12 - i / 2);
                EngUInt8 record[STATS_RECORD_SIZE];
                StatsWriteGame(&g, record);
                bytes.insert(bytes.end(), record, record + sizeof(record));
            }
            std::ofstream(users + "/Anna.sta", std::ios::binary)
                .write((const char*)bytes.data(), (std::streamsize)bytes.size());
            game->GetUserOptions()->StatsTab = 5; // average hand score
            game->GetScreens()->GotoScreen(CRIB_SCREEN_STATS, nullptr);
            RunFrames(program, 40);
            ASSERT_EQ(mwin->GetCurrentScreen(), CRIB_SCREEN_STATS) << EngLogErrorRecords();
            frame = Grab("stats_screen");
            program.Shutdown();
        }
        PlatRenderSetKind(PLAT_RENDER_NULL);
        EngMainResetForTests();
        PrefFolderResetForTests();
        if (__lsan_enable) __lsan_enable();
    }
    std::string command = "rm -rf '" + home + "'";
    EXPECT_EQ(0, system(command.c_str()));

    // The window sits 30 down; the table at 180, 20 (365 x 300), its "Graph"
    // column the last 16 per cent, the graph at 65, 370 (470 x 75).
    EXPECT_GT(Spread(frame, 190, 60, 130, 280), 100.0); // labels
    EXPECT_GT(Spread(frame, 320, 60, 80, 280), 50.0);   // the player's texts
    EXPECT_GT(Tinted(frame, 490, 70, 55, 270, true), 200);
    EXPECT_GT(Tinted(frame, 490, 70, 55, 270, false), 200);
    EXPECT_GT(Tinted(frame, 65, 370, 470, 75, true), 300);
    EXPECT_GT(Tinted(frame, 65, 370, 470, 75, false), 300);
}
