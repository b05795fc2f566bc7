// Whole frames drawn by the OpenGL back-end (SDL's offscreen driver; on a
// machine without a GPU driver that is Mesa's llvmpipe) in a 1024 x 768
// window: a table's worth of card quads with the UI text over it in the 2-D
// layout, and the same cards lying on a lit table in 3-D. A frame is counted
// from the clear to the GPU having finished it, and presented.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "BenchProgram.h"
#include "EngDevice.h"
#include "EngFont.h"
#include "EngLights.h"
#include "EngMath.h"
#include "EngTexture.h"

namespace
{
const int k_cards = 100;
const int k_faces = 13; // card faces: textures the quads switch between
const int k_text_lines = 20;
const char* k_line = "Fifteen two, fifteen four and"; // 29 glyphs (blanks included): 20 lines make 580

struct Table
{
    EngProgram* program = nullptr;
    std::vector<std::unique_ptr<EngTexture>> faces;
    EngFont font;

    bool Create()
    {
        program = BenchCreateProgram(PLAT_RENDER_OPENGL);
        if (!program) return false;
        for (int i = 0; i < k_faces; i++)
        {
            faces.emplace_back(new EngTexture("face", 0));
            int w = 128, h = 256;
            if (!faces.back()->CreateEmptyTexture(&w, &h, 1)) return false;
            faces.back()->FillAreaWithColour(0, 0, -1, -1, 1.0f, 1.0f, 1.0f, 1.0f);
            faces.back()->FillAreaWithColour(8, 8, 112, 240, 0.1f * (float)(i % 10), 0.3f, 0.6f, 1.0f);
        }
        // The main font as the program makes it: shadowed, blurred, two channels.
        EngInt32 options[ENG_FONT_NUM_CREATE_OPTIONS] = {2, 7, 6, 0, 0, 3, 2};
        _EngFontCreateOptionValue alpha_factor;
        alpha_factor.f = 0.76654899f;
        options[ENG_FONT_OPT_SHADOW_ALPHA] = alpha_factor.i;
        font.SetCreateOptions(options);
        return font.CreateFromFontFile("Data\\Main\\0100.dat", 1, 0, 12, 0, 255, nullptr, 0, 1.0f, 1.0f, 6.0f, 0.0f, 0,
                                       0, 0, 0, 1) == 1;
    }
    ~Table()
    {
        font.Destroy();
        faces.clear();
        if (program) BenchDeleteProgram(program);
    }

    void DrawCards2D()
    {
        eng_main_device->PrepareFor2D(1);
        eng_main_device->EnableBlendingType(0);
        for (int i = 0; i < k_cards; i++)
        {
            EngTexture* face = faces[(i / 8) % k_faces].get();
            face->PositionRatioed((float)(i % 20) * 30.0f, (float)(i / 20) * 90.0f, 40.0f, 56.0f);
            face->Draw();
        }
        eng_main_device->RestoreAfter2D();
    }

    void DrawText()
    {
        EngFontPrepareForDrawing(1);
        font.SetColour(1.0f, 1.0f, 0.8f, 1.0f);
        font.SetScale(0.5f, 0.5f); // UI text: about 20 pixels a line at this size
        for (int i = 0; i < k_text_lines; i++)
            font.DrawString(20.0f, 10.0f + 14.0f * (float)i, 0, 0, k_line, 0);
        EngFontRestoreAfterDrawing();
    }

    void DrawCards3D()
    {
        eng_main_device->SetPerspectiveFieldOfView(45.0f, 0);
        eng_main_device->SetPerspectiveAspect(1024.0f / 768.0f, 1);
        const _Vector3d eye = {0.0f, -14.0f, 12.0f}, target = {0.0f, 0.0f, 0.0f};
        eng_main_device->SetViewMatrixLookAt(&eye, &target);
        eng_main_device->TurnOnLighting();
        eng_main_device->EnableBlendingType(0);
        for (int i = 0; i < k_cards; i++)
        {
            EngTexture* face = faces[(i / 8) % k_faces].get();
            const float x = (float)(i % 20) * 0.9f - 9.0f, y = (float)(i / 20) * 2.0f - 5.0f;
            const _Vector3d a = {x, y, 0.0f}, b = {x + 0.8f, y + 1.2f, 0.0f};
            face->SetPositions3d(0, &a, &b);
            face->SetNormal(0.0f, 0.0f, 1.0f);
            eng_main_device->SetWorldMatrixToRotation(0.0f, 0.0f, 0.02f * (float)(i % 7));
            face->Draw();
        }
        eng_main_device->SetWorldMatrixToIdentity();
        eng_main_device->TurnOffLighting();
    }

    void Finish()
    {
        eng_main_device->EndRendering();
        program->GetWindow()->SyncWithGPU(1, 0);
        program->GetWindow()->Present();
    }
};

void Begin()
{
    eng_main_device->BeginRendering();
    eng_main_device->SetClearColour(0.1f, 0.35f, 0.2f);
    eng_main_device->ClearColourAndDepth();
}

} // namespace

static void BM_CardsAndText2D(benchmark::State& state)
{
    Table table;
    if (!table.Create())
    {
        state.SkipWithError("no OpenGL device or font");
        return;
    }
    for (auto _ : state)
    {
        Begin();
        table.DrawCards2D();
        table.DrawText();
        table.Finish();
    }
}
BENCHMARK(BM_CardsAndText2D)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

static void BM_CardsLit3D(benchmark::State& state)
{
    Table table;
    if (!table.Create())
    {
        state.SkipWithError("no OpenGL device or font");
        return;
    }
    EngLightsSetDirectionalLightSystem();
    EngLightsSetDirectionalLightDirection(0.3f, 0.5f, -1.0f);
    EngLightsSetDirectionalLightColour(1.0f, 1.0f, 0.9f);
    EngLightsSetAmbientColour(0.3f, 0.3f, 0.3f);
    for (auto _ : state)
    {
        Begin();
        table.DrawCards3D();
        table.Finish();
    }
}
BENCHMARK(BM_CardsLit3D)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
