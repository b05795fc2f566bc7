// The win effect over the table, drawn by the whole program on the OpenGL
// device (SDL's offscreen driver): a game started from the menus, then one
// second of the win by a skunk. Saved as PNG when CRIBBAGE_SCREENSHOT_DIR is set.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <lodepng.h>
#include <string>
#include <vector>

#include "CribScreens.h"
#include "Cribbage.h"
#include "Effects.h"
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
#include "MainScreen.h"
#include "PlatRender.h"
#include "Program.h"
#include "Resolution.h"
#include "UserInfo.h"

// Mesa keeps blocks the leak checker cannot name.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

namespace
{
// Pixels of a sparkle's gold: bright, red over green over blue by a margin.
int GoldPixels(const Frame& frame, int x, int y, int w, int h)
{
    int n = 0;
    for (int j = y; j < y + h; j++)
        for (int i = x; i < x + w; i++)
        {
            const unsigned char* p = &frame[(j * 640 + i) * 4];
            if (p[0] > 200 && p[1] > 120 && p[0] >= p[1] && p[1] > p[2] + 60) n++;
        }
    return n;
}

// A drop's grey: lit, with its three channels close together.
bool Grey(const Frame& frame, int i, int j)
{
    const unsigned char* p = &frame[(j * 640 + i) * 4];
    return p[0] > 70 && std::abs(p[0] - p[1]) < 25 && std::abs(p[1] - p[2]) < 25;
}

// Pixels grey in one frame that were not in the one before. The table's own
// grey and the white cards, which the game moves on meanwhile, count for
// nothing.
int NewlyGreyPixels(const Frame& before, const Frame& after, int x, int y, int w, int h)
{
    int n = 0;
    for (int j = y; j < y + h; j++)
        for (int i = x; i < x + w; i++)
            n += Grey(after, i, j) && !Grey(before, i, j);
    return n;
}

// The mean of one colour channel over a rectangle.
double Channel(const Frame& frame, int channel, int x, int y, int w, int h)
{
    double sum = 0;
    for (int j = y; j < y + h; j++)
        for (int i = x; i < x + w; i++)
            sum += frame[(j * 640 + i) * 4 + channel];
    return sum / (w * h);
}
} // namespace

TEST(EffectsScreenshotTest, OneSecondOfAWinBySkunkShowsSparklesOverTheTableAndTheGreenSkunk)
{
    ResetProgramModules();
    UseOpenGLRenderer();
    SetUpDisplaySettings();
    setenv("USER", "Anna", 1);
    Frame table_frame, effect_frame, loss_frame;
    float ran = 0.0f, loss_ran = 0.0f;
    {
        Program program;
        ASSERT_EQ(program.Init(nullptr, (char*)""), 1);
        _EngCreateWindowParms parms = WindowedParms(640, 480);
        ASSERT_EQ(program.CreateMainWindowAndDevice("Title", "Cribbage Class", &parms), 1);
        Game* game = program.GetGame();
        ASSERT_NE(game, nullptr);
        MWin* mwin = game->GetMWin();
        RunFrames(program, 2);
        ASSERT_EQ(mwin->GetCurrentScreen(), GAME_MAIN_SCREEN_ID) << EngLogErrorRecords();
        SkipPlayerTypeQuestion(game);
        RunFrames(program, 2);
        MainCC* menu = game->GetScreens()->GetMainCC();
        GameCC* dialog = game->GetScreens()->GetGameCC();
        menu->ButtonsCallback(menu->GetButton(MAIN_NEWGAME), nullptr);
        RunFrames(program, 10);
        ASSERT_NE(dialog->GetWindow(), nullptr);
        dialog->ButtonsCallback(dialog->GetButton(GAME_START), nullptr);
        RunFrames(program, 60);
        ASSERT_EQ(game->GetScreenMode(), GAME_MODE_TABLE);
        ASSERT_FALSE(mwin->AreScreensOn());
        table_frame = Grab("effects_table_before");

        Effects* effects = game->GetCribbage()->GetEffects();
        ASSERT_NE(effects, nullptr);
        effects->Start(1);
        effects->StartSkunk(1);
        // Passes until the effect has run that long on the program's own
        // clock, which each pass moves on as the main loop does (left alone,
        // the effect steps by that clock); a minute at most.
        auto run_effect = [&](GameOverEffect* effect, float seconds)
        {
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (effect->GetRunningTime() < seconds && std::chrono::steady_clock::now() < give_up)
            {
                EngMainUpdateTime();
                RunFrames(program, 1);
            }
            return effect->GetRunningTime();
        };
        // One second of the effect.
        ran = run_effect(effects->GetWinEffect(), 1.1f);
        effect_frame = Grab("effects_win_one_second");
        // The loss in its place: drops falling from the top.
        effects->Start(0);
        loss_ran = run_effect(effects->GetLoseEffect(), 1.6f);
        loss_frame = Grab("effects_loss");
        program.Shutdown();
    }
    PlatRenderSetKind(PLAT_RENDER_NULL);
    EngMainResetForTests();
    if (__lsan_enable) __lsan_enable();

    EXPECT_GE(ran, 1.1f);
    // Sparkles over the table: many gold pixels where the table had few.
    const int before = GoldPixels(table_frame, 0, 0, 640, 480);
    const int after = GoldPixels(effect_frame, 0, 0, 640, 480);
    EXPECT_GT(after, before + 400) << before << " gold pixels before, " << after << " after";
    // The green skunk, half transparent, in the bottom-right corner: greener there than before.
    const double green_gain = Channel(effect_frame, 1, 600, 440, 30, 30) - Channel(table_frame, 1, 600, 440, 30, 30);
    const double red_gain = Channel(effect_frame, 0, 600, 440, 30, 30) - Channel(table_frame, 0, 600, 440, 30, 30);
    EXPECT_GT(green_gain, 15.0);
    EXPECT_GT(green_gain, red_gain);
    // The loss: grey drops over the top of the table (right of the board,
    // above the cards), no sparkles left.
    EXPECT_GE(loss_ran, 1.6f);
    EXPECT_GT(NewlyGreyPixels(table_frame, loss_frame, 140, 30, 480, 130), 50);
    EXPECT_LT(GoldPixels(loss_frame, 0, 0, 640, 480), after / 10);
}
