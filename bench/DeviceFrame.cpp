// One frame's device work (scene, clear, present) on the null back-end, with
// the full window and device life cycle of the program frame around it.
#include <benchmark/benchmark.h>

#include "EngDevice.h"
#include "EngMain.h"
#include "EngProgram.h"
#include "EngWindow.h"

// The entry's application side is not part of this program.
char MainCreateAndInitMainProgram(void*, char*, int*) { return 0; }
const char* MainGetProgramTitle() { return ""; }
const char* MainGetWindowClassName() { return ""; }
_EngCreateWindowParms* MainGetCreateWindowParms() { return nullptr; }
void MainDeleteMainProgram() {}

static void BM_ClearAndPresent(benchmark::State& state)
{
    PlatRenderSetKind(PLAT_RENDER_NULL);
    EngMainResetForTests();
    EngProgram* program = new EngProgram();
    _EngCreateWindowParms parms = {};
    parms.x = parms.y = -1;
    parms.width = 1024;
    parms.height = 768;
    parms.bit_depth = 32;
    parms.windowed = 1;
    if (program->CreateMainWindowAndDevice("Bench", "Bench", &parms) != 1)
    {
        state.SkipWithError("no device");
        delete program;
        return;
    }
    EngWindow* window = program->GetWindow();
    for (auto _ : state)
    {
        window->ClearFrame(0.2f, 0.4f, 0.3f);
        window->Present();
        PlatNullRenderGetRecord()->calls.clear();
    }
    delete program;
    EngMainResetForTests();
}
BENCHMARK(BM_ClearAndPresent);
