#pragma once
// The whole program on OpenGL (SDL's offscreen driver) in a home of its own,
// started as a player's run after an earlier one and closed in order: the
// table's frame benchmark draws with it, and a test runs its start and end
// under the sanitizers.
#include <GL/gl.h>
#include <cstdlib>
#include <cstring>
#include <lodepng.h>
#include <string>
#include <vector>

#include "CardGroup.h"
#include "Cards.h"
#include "CribScreens.h"
#include "Cribbage.h"
#include "EngMain.h"
#include "EngWindow.h"
#include "Game.h"
#include "GenClass.h"
#include "MWin.h"
#include "MainConstants.h"
#include "MainScreen.h"
#include "OpenGLProgramStart.h"
#include "PlatMemory.h"
#include "PlatRender.h"
#include "PrefFolder.h"
#include "Program.h"
#include "ProgramStart.h"

// The program up to its main menu: the start screen loads the player laid
// down for it and the menu follows. Close() must come before the process
// ends: the driver tears its own threads and queues down in exit handlers,
// and a context released after them (a session held in a static) frees into
// that torn-down state and corrupts the heap.
struct OpenGLProgramSession
{
    int width = 1280, height = 800;
    std::string home;
    Program* program = nullptr;
    Game* game = nullptr;
    bool dealt = false;
    std::string failure; // why the program did not reach its menu

    bool Fail(const char* why)
    {
        failure = why;
        return false;
    }

    // The program's next frame, drawn and read back top row first; with
    // CRIBBAGE_SCREENSHOT_DIR set it is saved there too, as NAME.png.
    std::vector<unsigned char> Shoot(const char* name)
    {
        program->RenderCB();
        const size_t row = (size_t)width * 4;
        std::vector<unsigned char> upside_down(row * (size_t)height), pixels(upside_down.size());
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, upside_down.data());
        for (int y = 0; y < height; y++)
            memcpy(&pixels[(size_t)y * row], &upside_down[(size_t)(height - 1 - y) * row], row);
        if (const char* dir = getenv("CRIBBAGE_SCREENSHOT_DIR"))
            lodepng_encode32_file((std::string(dir) + "/" + name + ".png").c_str(), pixels.data(), (unsigned)width,
                                  (unsigned)height);
        return pixels;
    }

    bool Start(int frame_width, int frame_height)
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        setenv("CRIBBAGE_HEADLESS", "1", 0);
        width = frame_width;
        height = frame_height;
        setenv("USER", "Anna", 1);
        char pattern[] = "/tmp/crib_gl_session_XXXXXX";
        if (!mkdtemp(pattern)) return Fail("no home folder under /tmp");
        home = pattern;
        setenv("HOME", home.c_str(), 1);
        unsetenv("XDG_DATA_HOME");
        PlatMemorySetupAllocator();
        // Anna is laid down when the start reads the display settings.
        PrepareOpenGLProgram();
        program = new Program();
        if (program->Init(nullptr, (char*)"") != 1) return Fail("the program did not start");
        _EngCreateWindowParms parms{};
        parms.x = parms.y = -1;
        parms.width = width;
        parms.height = height;
        parms.bit_depth = 32;
        parms.windowed = 0;
        parms.refresh_rate = 60;
        if (program->CreateMainWindowAndDevice("Brindlewood Cribbage", "Cribbage Class", &parms) != 1)
            return Fail("no window or OpenGL device");
        game = program->GetGame();
        if (!game) return Fail("no game");
        // The start screen loads the player, then the menu fades in; a
        // minute of the program's clock is far more than that takes.
        for (int i = 0; i < 3600; i++)
        {
            if (game->GetMWin()->GetCurrentScreen() == GAME_MAIN_SCREEN_ID && game->IsUserLoaded()) break;
            Frames(1);
        }
        if (game->GetMWin()->GetCurrentScreen() != GAME_MAIN_SCREEN_ID || !game->IsUserLoaded())
            return Fail("the start screen did not load the player and show the main menu");
        SkipPlayerTypeQuestion(game);
        Frames(40);
        return true;
    }

    // The program closed while the process still has everything it drew
    // with: at exit the driver's own clean-up may already have run.
    void Close()
    {
        if (program) program->Shutdown();
        delete program;
        program = nullptr;
        game = nullptr;
        PlatRenderSetKind(PLAT_RENDER_NULL);
        EngMainResetForTests();
        PrefFolderResetForTests();
        if (!home.empty()) (void)!system(("rm -rf '" + home + "'").c_str());
        home.clear();
    }

    // Ticks as the main loop runs them, the clock a sixtieth of a second on
    // each; every fourth one drawn, as drawing is not what moves the game on.
    void Frames(int n, bool draw = true)
    {
        for (int i = 0; i < n; i++)
        {
            eng_frame_time = 1.0f / 60.0f;
            eng_main_time += eng_frame_time;
            // Busy, so that the table's rest does not sleep between ticks.
            game->MarkActivity();
            program->TickCB();
            if (draw && i % 4 == 3) program->RenderCB();
        }
    }

    // A new game played up to the first card of the play: the player cuts
    // with the Enter key and lays away the first two cards of the hand.
    bool DealTable()
    {
        if (dealt) return true;
        game->GetScreens()->GetMainCC()->StartNewGame(1234);
        Cribbage* cribbage = game->GetCribbage();
        _GameVars* vars = cribbage->GetGameVars();
        Cards* cards = game->GetCards();
        for (int i = 0; i < 20000; i++)
        {
            Frames(1, false);
            if (cards->AnimIsAnyOn()) continue;
            if (vars->GameState == GS_PLAY) break;
            if (vars->GameState == GS_CUT_FOR_DEALER || vars->GameState == GS_CUT_DECK ||
                vars->GameState == GS_CUT_STARTER)
                cribbage->KeyPressed(13);
            if (vars->GameState == GS_DISCARD && vars->DiscardStep == 3 && vars->HandInput[0] &&
                !vars->DiscardPending && vars->DiscardsDone[0] == 0)
            {
                CardGroup* hand = cribbage->GetGenClass()->GetGroup(GEN_GROUP_H_HAND);
                if (hand->num_cards == 6)
                {
                    if (!hand->cards[0].selected) cribbage->PlayDiscardToggleCard(0);
                    if (!hand->cards[1].selected) cribbage->PlayDiscardToggleCard(1);
                    cribbage->PlayDiscardButtonCB();
                }
            }
        }
        // Whatever was still fading in settles.
        Frames(240);
        dealt = vars->GameState == GS_PLAY;
        return dealt;
    }
};
