// A frame of the sample replay drawn by the replay's own groups on the OpenGL
// device (SDL's offscreen driver) with the player's deck loaded, and read
// back. Saved as PNG when CRIBBAGE_SCREENSHOT_DIR is set.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <lodepng.h>
#include <string>
#include <vector>

#include "Cameras.h"
#include "EngDebug.h"
#include "EngDevice.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "EngWindow.h"
#include "Game.h"
#include "MWin.h"
#include "MainConstants.h"
#include "PlatRender.h"
#include "PrefFolder.h"
#include "Program.h"
#include "ProgramWindow.h"
#include "ProgramStart.h"
#include "Replay.h"
#include "Resolution.h"
#include "UserInfo.h"

// Mesa keeps blocks the leak checker cannot name.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

namespace
{
typedef std::vector<unsigned char> Frame;

// In a rectangle: pixels near white (card faces and the backs' rims) and
// pixels that are not the cleared table (any card).
struct Covered
{
    int white = 0, cards = 0;
};
Covered Count(const Frame& frame, int x, int y, int w, int h)
{
    Covered c;
    for (int j = y; j < y + h; j++)
        for (int i = x; i < x + w; i++)
        {
            const unsigned char* p = &frame[(j * 640 + i) * 4];
            if (p[0] > 200 && p[1] > 200 && p[2] > 200) c.white++;
            if (std::abs(p[0] - 25) + std::abs(p[1] - 89) + std::abs(p[2] - 38) > 40) c.cards++;
        }
    return c;
}
} // namespace

TEST(ReplayScreenshotTest, AMidPlayFrameShowsHandsCribStarterAndThePile)
{
    ResetProgramModules();
    UseOpenGLRenderer();
    SetUpDisplaySettings();
    setenv("USER", "Anna", 1);
    // A preference folder of its own, so that the deck's faces are generated and loaded.
    char pattern[] = "/tmp/replayshot_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string home = pattern;
    const char* old_home = getenv("HOME");
    const std::string saved_home = old_home ? old_home : "";
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    FreshPrefFolder();
    Frame frame(640 * 480 * 4, 0);
    {
        Program program;
        ASSERT_EQ(program.Init(nullptr, (char*)""), 1);
        _EngCreateWindowParms parms = WindowedParms(640, 480);
        ASSERT_EQ(program.CreateMainWindowAndDevice("Title", "Cribbage Class", &parms), 1);
        Game* game = program.GetGame();
        ASSERT_NE(game, nullptr);
        RunFrames(program, 3);
        ASSERT_EQ(game->GetMWin()->GetCurrentScreen(), GAME_MAIN_SCREEN_ID) << EngLogErrorRecords();
        {
            Replay replay(game, nullptr, nullptr, nullptr);
            ASSERT_TRUE(replay.LoadSampleReplay());
            // Deal 2: the queen of hearts turned, the first run of four closed and
            // two cards of the second played; two cards left in player 0's hand, one in player 1's.
            replay.GotoFrame(38);
            const _ReplayFrame* f = replay.GetFrame(38);
            ASSERT_EQ(f->NumRunCards, 6);
            ASSERT_EQ(f->RunStart, 4);
            ASSERT_EQ(f->NumHandCards[0] + f->NumHandCards[1], 2);

            _Dimension viewport = {0, 0, 640, 480};
            eng_main_device->SetClearColour(0.1f, 0.35f, 0.15f);
            ASSERT_TRUE(eng_main_device->BeginRendering());
            eng_main_device->ClearScreen();
            game->GetCameras()->SetCamera(-1);
            replay.Render(&viewport);
            Frame upside_down(frame.size());
            glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, upside_down.data());
            eng_main_device->EndRendering();
            for (int row = 0; row < 480; row++)
                memcpy(&frame[row * 640 * 4], &upside_down[(479 - row) * 640 * 4], 640 * 4);
            if (const char* out = getenv("CRIBBAGE_SCREENSHOT_DIR"))
                lodepng_encode32_file((std::string(out) + "/replay_mid_play.png").c_str(), frame.data(), 640, 480);
        }
        program.Shutdown();
    }
    PlatRenderSetKind(PLAT_RENDER_NULL);
    EngMainResetForTests();
    PrefFolderResetForTests();
    setenv("HOME", saved_home.c_str(), 1);
    EXPECT_EQ(system(("rm -rf '" + home + "'").c_str()), 0);
    if (__lsan_enable) __lsan_enable();

    // Player 1's card, face down at the top; player 0's, face up at the bottom.
    const Covered top = Count(frame, 0, 0, 640, 160), bottom = Count(frame, 0, 330, 640, 150);
    EXPECT_GT(top.cards, 2000);
    EXPECT_LT(top.white * 4, top.cards);
    EXPECT_GT(bottom.white, 2000);
    // The play pile in the middle: the closed run's four backs and two faces.
    const Covered pile = Count(frame, 0, 160, 420, 170);
    EXPECT_GT(pile.white, 3000);
    EXPECT_GT(pile.cards - pile.white, 8000);
    // The deck with the starter face up, and the crib, on the dealer's side.
    const Covered dealer_side = Count(frame, 420, 160, 220, 220);
    EXPECT_GT(dealer_side.white, 2500);
    EXPECT_GT(dealer_side.cards - dealer_side.white, 3000);
}
