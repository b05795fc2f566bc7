// The choice of network game type drawn by the whole program on the OpenGL
// device (SDL's offscreen driver) and read back, with casual games offered
// and not. Saved as PNG when CRIBBAGE_SCREENSHOT_DIR is set.
#include <gtest/gtest.h>

#include <string>

#include "CribScreens.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "EngWindow.h"
#include "Game.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MpScreens.h"
#include "MpSystem.h"
#include "PlatRender.h"
#include "Program.h"
#include "ProgramStart.h"
#include "ProgramWindow.h"
#include "ScreenFrame.h"

// Mesa keeps blocks the leak checker cannot name.
extern "C" void __lsan_disable() __attribute__((weak));
// A weak symbol is null when the program is built without the leak checker, which is why it is
// tested before the call.
extern "C" void __lsan_enable() __attribute__((weak));

namespace
{
// Runs the whole program up to the choice of game type and keeps what the checks need after it has
// gone. One helper draws the screen with casual games on or off and returns the frame, the
// buttons' areas as x, y, width and height, and the screen reached. The test then compares the two
// runs without touching live objects.
struct Drawn
{
    Frame frame;
    int competitive[4] = {0, 0, 0, 0};
    int privateGame[4] = {0, 0, 0, 0};
    int casual[4] = {0, 0, 0, 0};
    bool casualShown = false;
    EngUInt32 screen = 0;
};

// A missing button leaves the area at its zeros.
void AreaOf(MWinButton* button, int* out)
{
    if (button) button->GetDrawnAreaInts(&out[0], &out[1], &out[2], &out[3]);
}

Drawn DrawSelect(bool casualOffered, const char* name)
{
    Drawn drawn;
    ResetProgramModules();
    UseOpenGLRenderer();
    SetUpDisplaySettings();
    {
        // The inner scope destroys the program before the renderer kind is switched and the engine
        // reset below.
        Program program;
        EXPECT_EQ(program.Init(nullptr, (char*)""), 1);
        _EngCreateWindowParms parms = WindowedParms(640, 480);
        EXPECT_EQ(program.CreateMainWindowAndDevice("Title", "Cribbage Class", &parms), 1);
        Game* game = program.GetGame();
        if (!game) return drawn;
        MWin* mwin = game->GetMWin();
        RunFrames(program, 2);
        EXPECT_EQ(mwin->GetCurrentScreen(), GAME_MAIN_SCREEN_ID) << EngLogErrorRecords();
        SkipPlayerTypeQuestion(game);
        // After the game's own account settings, which offer none.
        MpSystemSetCasualGamesAvailable(casualOffered);
        game->GetScreens()->GotoScreen(MP_SCREEN_SELECT, nullptr);
        // Gives the new screen time to be laid out and drawn; the areas and the frame are taken
        // only afterwards, so they describe the same picture.
        RunFrames(program, 30);
        drawn.screen = mwin->GetCurrentScreen();
        MpSelectCC* select = game->GetScreens()->GetMpScreens()->GetMpSelectCC();
        AreaOf(select->GetButton(MPSELECT_COMPETITIVE), drawn.competitive);
        AreaOf(select->GetButton(MPSELECT_PRIVATE), drawn.privateGame);
        AreaOf(select->GetButton(MPSELECT_CASUAL), drawn.casual);
        drawn.casualShown = select->GetButton(MPSELECT_CASUAL)->IsShown();
        drawn.frame = Grab(name);
        program.Shutdown();
    }
    // This setting is not part of the program object, so it is put back for whatever runs next.
    MpSystemSetCasualGamesAvailable(false);
    PlatRenderSetKind(PLAT_RENDER_NULL);
    EngMainResetForTests();
    if (__lsan_enable) __lsan_enable();
    return drawn;
}

double SpreadOf(const Frame& frame, const int* area)
{
    // An evenly coloured area varies little, so a high value shows that a button with its caption
    // was really drawn there.
    return Spread(frame, area[0], area[1], area[2], area[3]);
}
} // namespace

TEST(MpSelectScreenshotTest, TheGameTypesShowAsCaptionedButtonsWithOrWithoutCasual)
{
    const Drawn offered = DrawSelect(true, "mp_select_casual");
    EXPECT_EQ(offered.screen, MP_SCREEN_SELECT);
    EXPECT_TRUE(offered.casualShown);
    for (const int* area : {offered.competitive, offered.casual, offered.privateGame})
        EXPECT_GT(SpreadOf(offered.frame, area), 30.0) << area[0] << "," << area[1];

    const Drawn online = DrawSelect(false, "mp_select_online");
    EXPECT_EQ(online.screen, MP_SCREEN_SELECT);
    EXPECT_FALSE(online.casualShown);
    EXPECT_GT(SpreadOf(online.frame, online.competitive), 30.0);
    EXPECT_GT(SpreadOf(online.frame, online.privateGame), 30.0);
    // The two left move to the middle, Private 20 below Online Game.
    EXPECT_EQ(online.privateGame[1], online.competitive[1] + online.competitive[3] + 20);
    // Takes the middle of the block from the top of the upper button to the bottom of the lower.
    // With buttons 40 high, for example, the block is 40 + 20 + 40 = 100, and a top at 205 gives
    // 205 + 50 = 255.
    EXPECT_NEAR(online.competitive[1] + (online.privateGame[1] + online.privateGame[3] - online.competitive[1]) / 2,
                255, 20);
}
