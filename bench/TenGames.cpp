// Ten games against the computer in one run of the program, the player
// playing herself, and the program's resident memory at the main menu before
// the first game and after each one: a program left running for an evening
// must not grow with the games it has played. Once on the null renderer (the
// driven program, as the whole-program tests run it) and once on OpenGL
// under SDL's offscreen driver (Mesa's llvmpipe where there is no GPU).
//
// Counters: "menu_MB", "game1_MB" .. "game10_MB", and "growth_pct", the
// growth from the first game's end to the tenth's. The programs' clocks run
// ten times as fast as the real one ("clock_rate"), so the game's own pauses
// take a tenth.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "DrivenProgram.h"

namespace
{
const int games = 10;
const int clock_rate = 10;

double MemoryMB(DrivenProgram& p)
{
    const std::string kb = p.Get("memory");
    return kb.empty() || kb == "-" ? -1.0 : atof(kb.c_str()) / 1024.0;
}

// One game from the main menu to its end and back to the menu.
bool PlayGame(DrivenProgram& p)
{
    return p.Ok("press New Game") && p.Until("button Start", "shown active Start", 60) && p.Ok("press Start") &&
           p.Until("mode", "3", 60) && p.Ok("autoplay on") && p.Until("gameover", "2", 900) && p.Ok("autoplay off") &&
           p.Ok("menus soon") && p.Until("mode", "2", 60) && p.Until("screen", "MAIN", 60);
}

void PlayTenGames(benchmark::State& state, const char* renderer)
{
    for (auto _ : state)
    {
        DrivenProgram anna("Anna", {{"CRIBBAGE_RENDERER", renderer},
                                    {"SDL_VIDEODRIVER", "offscreen"},
                                    {"SDL_AUDIODRIVER", "dummy"},
                                    {"CRIBBAGE_HEADLESS", "1"},
                                    {"CRIBBAGE_UPNP", "0"}});
        if (!anna.Launch() || !anna.Ok("start") || !anna.Ok("clock " + std::to_string(clock_rate)))
        {
            state.SkipWithError(("the program did not start: " + anna.Failure()).c_str());
            return;
        }
        std::vector<double> after;
        const double menu = MemoryMB(anna);
        fprintf(stderr, "%s: at the menu %.1f MB\n", renderer, menu);
        for (int game = 1; game <= games; game++)
        {
            if (!PlayGame(anna))
            {
                state.SkipWithError(
                    ("game " + std::to_string(game) + " did not end: " + anna.Failure() + "\n" + anna.LogTail(20))
                        .c_str());
                return;
            }
            after.push_back(MemoryMB(anna));
            fprintf(stderr, "%s: after game %d %.1f MB\n", renderer, game, after.back());
        }
        anna.Ok("quit");
        state.counters["menu_MB"] = menu;
        for (int game = 1; game <= games; game++)
            state.counters["game" + std::to_string(game) + "_MB"] = after[game - 1];
        state.counters["growth_pct"] = 100.0 * (after.back() - after.front()) / after.front();
        state.counters["clock_rate"] = clock_rate;
    }
}
} // namespace

static void BM_TenGamesNullRenderer(benchmark::State& state)
{
    PlayTenGames(state, "null");
}
BENCHMARK(BM_TenGamesNullRenderer)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

static void BM_TenGamesOpenGLOffscreen(benchmark::State& state)
{
    PlayTenGames(state, "opengl");
}
BENCHMARK(BM_TenGamesOpenGLOffscreen)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
