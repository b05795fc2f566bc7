// The network match's two screens drawn by the whole program on the OpenGL
// device (SDL's offscreen driver) and read back: the pre-game screen with both
// players' panels and tallies, and the paused game. A session without peers
// stands for the match. Saved as PNG when CRIBBAGE_SCREENSHOT_DIR is set.
#include <gtest/gtest.h>

#include <cstring>

#include "CribMpMessages.h"
#include "CribScreens.h"
#include "CribbageTypes.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "EngMemory.h"
#include "EngWindow.h"
#include "Game.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinScrollbar.h"
#include "MpPreGameControl.h"
#include "MpSystem.h"
#include "UserInfoRecords.h"
#include "PausedMpGameScreen.h"
#include "PlatRender.h"
#include "PreMpGameScreen.h"
#include "Program.h"
#include "ProgramStart.h"
#include "ProgramWindow.h"
#include "ScreenFrame.h"

// Runs a whole Program in an inner block, gives it a hand-filled MpPreGameControl, steps it frame
// by frame and grabs two frames whose captions and pixel rectangles are then checked. The session
// and the PreMpGameCC controller work as a pair: the session is filled and registered, wired to
// the controller by callbacks, and set to its state before the screen is opened. On the way out
// the game leaves these screens, the session is unregistered and its buffers are freed, and only
// then does the program shut down.
extern "C" void __lsan_enable() __attribute__((weak));

TEST(MatchScreensScreenshotTest, ThePreGameScreenWithBothPlayersAndThePausedGame)
{
    // Declared first, so the temporary home is the last local to go, after the program has ended
    // and the engine has been reset.
    TempProgramHome home;
    FreshPrefFolder();
    ResetProgramModules();
    UseOpenGLRenderer();
    SetUpDisplaySettings();
    Frame pre_game, paused;
    {
        // The session and the other locals of this block are declared later and so are destroyed
        // before the program, which is itself gone before the renderer is switched back below.
        Program program;
        ASSERT_EQ(program.Init(nullptr, (char*)""), 1);
        _EngCreateWindowParms parms = WindowedParms(640, 480);
        ASSERT_EQ(program.CreateMainWindowAndDevice("Title", "Cribbage Class", &parms), 1);
        Game* game = program.GetGame();
        ASSERT_NE(game, nullptr);
        RunFrames(program, 2);
        SkipPlayerTypeQuestion(game);

        MpPreGameControl session(game);
        session.SetMatchForTests(MPS_GAME_TYPE_PRIVATE, 2, 0, 0, true);
        const char* names[2] = {"Anna", "Benedict"};
        const char* countries[2] = {"GB", "FR"};
        const EngUInt8 settings[2][2] = {{0, 1}, {0, 1}};
        for (int p = 0; p < 2; p++)
        {
            _MpPgPlayerDetails* d = session.GetPlayerDetails(p);
            d->state = MPPG_DETAILS_COMPLETE;
            strcpy(d->name, names[p]);
            // Three bytes take the two-letter code together with its terminating zero.
            memcpy(d->country, countries[p], 3);
            d->platform = 'W';
            _MpPgPlayerSettings* s = session.GetPlayerSettings(p);
            s->state = MPPG_DETAILS_COMPLETE;
            s->size = 2;
            // The settings record holds only a pointer, so each player needs a buffer of his own;
            // the test frees both at the end.
            s->data = (EngUInt8*)EngMalloc(2, "test", 0);
            memcpy(s->data, settings[p], 2);
        }
        PreMpGameSetSessionForTests(&session);
        PreMpGameCC* cc = game->GetScreens()->GetPreMpGameCC();
        session.SetupScreenCallbacks(
            PreMpGameCC::InitAndStartScreen, PreMpGameCC::SetPlayerButtons, PreMpGameCC::UpdateButtons,
            PreMpGameCC::ClearPlayerButtons, PreMpGameCC::GetOrFillServerVarsInNetworkFormat,
            PreMpGameCC::FillPlayerSettings, PreMpGameCC::StartGame, PreMpGameCC::ReturnToScreenCB,
            PreMpGameCC::GraphicsBeingCreatedOrDestroyedCB, PreMpGameCC::LocalPlayerWaitedOnCB,
            PreMpGameCC::GameEndedFromPlayerLeavingCB, nullptr, PreMpGameCC::DisconnectedFromGameCB, cc);
        // Two games played: Anna won one by a skunk.
        void* block = nullptr;
        EngUInt32 size = 0;
        // The block starts as null and comes back allocated, so it is freed here at once; its
        // contents are not examined.
        ASSERT_TRUE(PreMpGameCC::GetOrFillServerVarsInNetworkFormat(&session, 1, &block, &size, cc));
        EngFree(block, 0, "test");
        // Scores stand in player order, and GameFinished takes the winner's index first: Anna wins
        // 121 to 80, Benedict 121 to 110. A loser below 91 is skunked, so only the first game is
        // one.
        const EngInt16 skunk[2] = {121, 80}, close[2] = {110, 121};
        cc->GameFinished(0, skunk);
        cc->GameFinished(1, close);
        session.SetPreGameStateForTests(9);

        game->GetScreens()->GotoScreen(CRIB_SCREEN_PRE_MP, nullptr);
        RunFrames(program, 20);
        // Twenty frames give the screen change time to finish; stopping here keeps a picture of
        // another screen from being judged.
        ASSERT_EQ(game->GetMWin()->GetCurrentScreen(), CRIB_SCREEN_PRE_MP) << EngLogErrorRecords();
        pre_game = Grab("match_pre_game");
        // The skunk counts double: Anna shows 2 wins from a single game, while Benedict's ordinary
        // win shows as 1.
        EXPECT_STREQ(cc->GetButton(PREMP_P1_WINS)->GetCaption(), "2");
        EXPECT_STREQ(cc->GetButton(PREMP_P2_WINS)->GetCaption(), "1");
        EXPECT_STREQ(cc->GetButton(PREMP_P1_SKUNKS)->GetCaption(), "1");
        EXPECT_EQ(cc->GetButton(PREMP_P1_MUGGINS)->GetType(), MWIN_BUTTON_CHOICE);
        EXPECT_STREQ(cc->GetButton(PREMP_P2_MUGGINS)->GetCaption(), "On");
        // The panels and the tallies are drawn, not left plain.
        EXPECT_GT(Spread(pre_game, 100, 60, 280, 85), 5.0);
        EXPECT_GT(Spread(pre_game, 100, 220, 280, 85), 5.0);

        game->SetGameType(GAME_TYPE_NETWORK);
        // Fixed chat options keep the paused picture from depending on what the options held
        // before.
        game->GetUserOptions()->NetworkOptions.ChatSize = 75;
        game->GetUserOptions()->NetworkOptions.ChatAlpha = 40;
        game->GetScreens()->End(0);
        cc->PauseGame();
        RunFrames(program, 20);
        ASSERT_EQ(game->GetMWin()->GetCurrentScreen(), CRIB_SCREEN_PAUSED_MP);
        paused = Grab("match_paused");
        EXPECT_GT(Spread(paused, 245, 90, 150, 35), 5.0) << "Resume Game";
        // The chat size bar's caption stays clear of its knob: the knob is
        // drawn plain, with no strokes of the caption across it.
        PausedMpGameCC* paused_cc = dynamic_cast<PausedMpGameCC*>(
            game->GetScreens()->GetRegistry()->GetScreenFromID(CRIB_SCREEN_PAUSED_MP, nullptr)->controller);
        // The cast also gives null when the registered controller is of another class, so this
        // covers more than a missing one.
        ASSERT_NE(paused_cc, nullptr);
        MWinHorzScrollbar* size_bar = paused_cc->GetHorzScrollbar(PAUSEDMP_CHAT_SIZE);
        ASSERT_NE(size_bar, nullptr);
        const _Dimension knob = size_bar->GetThumbArea();
        // Inside the knob's rim: a dark body, and no caption's light strokes.
        const int inset = 4, x = (int)knob.x + inset, y = (int)knob.y + inset;
        const int w = (int)knob.w - 2 * inset, h = (int)knob.h - 2 * inset;
        EXPECT_LT(Brightness(paused, x, y, w, h), 140.0) << "knob at " << knob.x << "," << knob.y;
        EXPECT_LT(Spread(paused, x, y, w, h), 100.0) << "caption strokes over the knob";

        game->GetScreens()->GotoScreen(GAME_MAIN_SCREEN_ID, nullptr);
        RunFrames(program, 10);
        // The session is a local of this block, so the registered pointer to it must be cleared
        // before it dies, and after the screens using it have been left.
        PreMpGameSetSessionForTests(nullptr);
        for (int p = 0; p < 2; p++)
        {
            EngFree(session.GetPlayerSettings(p)->data, 0, "test");
            // Zeroing the record drops the pointer to the buffer just freed, so nothing that runs
            // on the session later can reach it.
            memset(session.GetPlayerSettings(p), 0, sizeof(_MpPgPlayerSettings));
        }
        program.Shutdown();
    }
    PlatRenderSetKind(PLAT_RENDER_NULL);
    EngMainResetForTests();
    // A weak symbol has a null address when no leak sanitizer is linked in, so the call is made
    // only in builds that have one.
    if (__lsan_enable) __lsan_enable();
}
