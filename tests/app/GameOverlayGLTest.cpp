// The table's overlays on the real OpenGL device (SDL's offscreen driver): the
// menu button, the game-time box and the clock box over the table, 640 x 480
// so that layout units are pixels. Saved as PNG when CRIBBAGE_SCREENSHOT_DIR is set.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <cstdlib>
#include <cstring>
#include <lodepng.h>
#include <string>
#include <vector>

#include "EngDebug.h"
#include "EngDevice.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "EngPicture.h"
#include "EngWindow.h"
#include "Game.h"
#include "GameMisc.h"
#include "GameTime.h"
#include "PlatRender.h"
#include "ProgramWindow.h"
#include "ProgramStart.h"
#include "Sets.h"
#include "Program.h"
#include "UserDefaults.h"
#include "UserInfo.h"
#include "UsersControl.h"

// Mesa keeps blocks the leak checker cannot name.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

namespace
{
void FivePastOne(int* hour, int* minute, int* second)
{
    *hour = 13;
    *minute = 5;
    *second = 0;
}

std::vector<unsigned char> ReadFrame()
{
    std::vector<unsigned char> upside_down(640 * 480 * 4), frame(640 * 480 * 4);
    glReadBuffer(GL_FRONT);
    glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, upside_down.data());
    for (int row = 0; row < 480; row++)
        memcpy(&frame[row * 640 * 4], &upside_down[(479 - row) * 640 * 4], 640 * 4);
    return frame;
}

// How many pixels of a rectangle differ between two frames, and how many are
// light grey or white (the overlay's text).
struct Change
{
    int changed = 0, light = 0;
};
Change Compare(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, int x, int y, int w, int h)
{
    Change c;
    for (int row = y; row < y + h; row++)
        for (int col = x; col < x + w; col++)
        {
            const unsigned char* p = &a[(row * 640 + col) * 4];
            const unsigned char* q = &b[(row * 640 + col) * 4];
            if (abs(p[0] - q[0]) + abs(p[1] - q[1]) + abs(p[2] - q[2]) > 24) c.changed++;
            if (p[0] > 110 && abs(p[0] - p[1]) < 12 && abs(p[1] - p[2]) < 12) c.light++;
        }
    return c;
}

TEST(GameOverlayGLTest, TheMenuButtonGameTimeAndClockShowOverTheTable)
{
    DebugResetForTests();
    EngMainResetForTests();
    UseOpenGLRenderer();
    _ModulesSettings settings{};
    settings.TitleGraphicKind = 2;
    ModulesSetup(&settings, Program_GetModulesItemFilenameCB);
    GameMiscSetTimeOfDaySourceForTests(FivePastOne);
    std::vector<unsigned char> bare, dressed;
    {
        Program program;
        _EngCreateWindowParms parms = WindowedParms(640, 480);
        ASSERT_EQ(program.CreateMainWindowAndDevice("Overlays", "Cribbage Class", &parms), 1);
        ASSERT_TRUE(program.CreateFontApart());
        Game game(&program, nullptr, -1);
        ASSERT_EQ(game.CreateGraphics(), 1) << EngLogErrorRecords();
        // A new player's options: cameras, lights, the first board set.
        SetDefaultUserOptions(&game, game.GetUserInfo());
        _UserOptions* options = game.GetUserOptions();
        options->ShowBattery = 5;
        options->ScoresTimeBlend = 0.9f;
        game.SetScreenMode(GAME_MODE_TABLE);
        game.DeviceCreatedCB();
        Sets* sets = game.GetSets();
        ASSERT_TRUE(sets->LoadCurrentSet());
        ASSERT_TRUE(sets->BoardLoadTable());
        game.GetUserInfo()->GameSeconds = 125;
        game.GetGameTime()->Continue();

        // The table alone: no boxes, and a hidden button already faded out.
        options->ShowTime = options->ShowClock = 0;
        options->HideMenu = 1;
        GameMisc* misc = game.GetGameMisc();
        misc->SetupMenuButtonAreas();
        misc->HideMenuButton();
        for (int i = 0; i < 200; i++)
        {
            eng_frame_time = 1.0f / 60.0f;
            misc->Tick(0);
        }
        game.Render();
        bare = ReadFrame();

        options->ShowTime = options->ShowClock = 1;
        options->HideMenu = 0;
        misc->SetupMenuButtonAreas();
        misc->ShowMenuButton(1);
        game.Render();
        dressed = ReadFrame();
        if (const char* out = getenv("CRIBBAGE_SCREENSHOT_DIR"))
            lodepng_encode32_file((std::string(out) + "/table_overlays.png").c_str(), dressed.data(), 640, 480);
        EXPECT_STREQ(game.GetGameTime()->GetText(), "2:05");
        EXPECT_STREQ(misc->GetClockText(), "1:05");
        sets->DestroyGraphics();
        game.DestroyGraphics();
    }
    GameMiscSetTimeOfDaySourceForTests(nullptr);
    EngPictureSetTextureFileOverwriteCB(nullptr);
    ModulesShutdown();
    PlatRenderSetKind(PLAT_RENDER_NULL);
    EngMainResetForTests();
    eng_frame_time = 0.0f;
    if (__lsan_enable) __lsan_enable();

    // Each box changes its rectangle (a light frame round a dark inside) and
    // carries light text; the middle of the table is untouched.
    struct
    {
        const char* name;
        int x, y;
    } boxes[] = {{"menu", 0, 0}, {"game time", 580, 0}, {"clock", 580, 460}};
    for (const auto& box : boxes)
    {
        const Change c = Compare(dressed, bare, box.x, box.y, 60, 20);
        EXPECT_GT(c.changed, 250) << box.name;
        EXPECT_GT(c.light, 15) << box.name;
    }
    EXPECT_EQ(Compare(dressed, bare, 200, 150, 240, 180).changed, 0);
    EXPECT_EQ(Compare(dressed, bare, 580, 200, 60, 40).changed, 0) << "no clock box at the top right's lower side";
}
} // namespace
