// The peg board on the real OpenGL device (SDL's offscreen driver): the table
// seen through a new player's camera with the 121 board, the pegs and the
// score panel, read back and saved as PNG when CRIBBAGE_SCREENSHOT_DIR is set.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <array>
#include <cstdlib>
#include <cstring>
#include <lodepng.h>
#include <string>
#include <vector>

#include "Cameras.h"
#include "Cribbage.h"
#include "EngDebug.h"
#include "EngDevice.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "EngWindow.h"
#include "Game.h"
#include "GameLayout.h"
#include "GenClass.h"
#include "PlatRender.h"
#include "Program.h"
#include "ProgramWindow.h"
#include "ProgramStart.h"
#include "TableFrame.h"
#include "UserClass.h"
#include "UserInfo.h"

extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

namespace
{
const int frame_w = 640, frame_h = 480;

struct Pixel
{
    int r, g, b;
};

class CribbageBoardGLTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        DebugResetForTests();
        EngMainResetForTests();
        UseOpenGLRenderer();
        program = new Program();
        _EngCreateWindowParms parms = WindowedParms(frame_w, frame_h);
        ASSERT_EQ(1, program->CreateMainWindowAndDevice("Board", "TestClass", &parms));
        ASSERT_TRUE(program->CreateFontApart());
        game = new Game(program, nullptr, -1);
        cribbage = game->GetCribbage();
        ASSERT_TRUE(game->GetUser()->CreateNewUser("Anna", "GB", 0));
        game->SetScreenMode(GAME_MODE_TABLE);
        game->DeviceCreatedCB();
        ASSERT_TRUE(cribbage->CreateGraphics()) << EngLogErrorRecords();
        eng_main_time = 100.0;
        eng_frame_time = 1.0f / 60.0f;
    }
    void TearDown() override
    {
        if (cribbage) cribbage->DestroyGraphics();
        delete game;
        if (program) program->DestroyMainGraphics();
        delete program;
        PlatRenderSetKind(PLAT_RENDER_NULL);
        EngMainResetForTests();
        if (__lsan_enable) __lsan_enable();
    }

    void Render()
    {
        game->GetCameras()->SetCamera(-1);
        game->ApplySceneSettings();
        eng_main_device->SetClearColour(0.1f, 0.1f, 0.1f);
        ASSERT_TRUE(eng_main_device->BeginRendering());
        game->RenderScene(0);
        // The matrices the table was drawn with, for placing points on the frame.
        view = eng_main_device->GetDX9()->GetViewMatrix();
        projection = eng_main_device->GetDX9()->GetProjectionMatrix();
        std::vector<unsigned char> upside_down(frame_w * frame_h * 4);
        glReadPixels(0, 0, frame_w, frame_h, GL_RGBA, GL_UNSIGNED_BYTE, upside_down.data());
        eng_main_device->EndRendering();
        frame.assign(upside_down.size(), 0);
        for (int row = 0; row < frame_h; row++)
            memcpy(&frame[row * frame_w * 4], &upside_down[(frame_h - 1 - row) * frame_w * 4], frame_w * 4);
    }
    void Save(const char* name)
    {
        if (const char* out = getenv("CRIBBAGE_SCREENSHOT_DIR"))
            lodepng_encode32_file((std::string(out) + "/" + name + ".png").c_str(), frame.data(), frame_w, frame_h);
    }
    // A point of the table (z 0) on the frame, in pixels from the top left.
    std::array<int, 2> OnFrame(float x, float y) const
    {
        return TableOnFrame(view, projection, x, y, 0.0f, frame_w, frame_h);
    }
    // The board picture lies over the board rectangle with its top edge at
    // the far end of the table: a fraction (fx, fy) of the picture, y down,
    // is this point of the table.
    std::array<int, 2> HoleOnFrame(int side, int hole) const
    {
        float fx = 0, fy = 0;
        cribbage->BoardGetHole(side, hole, &fx, &fy);
        const _GameRect& b = game->GetLayoutValues()->Board;
        return OnFrame(b.x + fx * b.w, -b.y - fy * b.h);
    }
    // The mean colour of the 3 x 3 pixels around a point.
    Pixel At(std::array<int, 2> p) const
    {
        Pixel sum = {0, 0, 0};
        for (int y = p[1] - 1; y <= p[1] + 1; y++)
            for (int x = p[0] - 1; x <= p[0] + 1; x++)
            {
                const unsigned char* q = &frame[(y * frame_w + x) * 4];
                sum.r += q[0], sum.g += q[1], sum.b += q[2];
            }
        return {sum.r / 9, sum.g / 9, sum.b / 9};
    }
    Program* program = nullptr;
    Game* game = nullptr;
    Cribbage* cribbage = nullptr;
    PlatMatrix view{}, projection{};
    std::vector<unsigned char> frame;
};

// Brass: yellow, well above its blue. Steel: grey, its blue at least its red.
bool IsBrass(const Pixel& p)
{
    return p.r > 120 && p.g > p.b + 60;
}
bool IsSteel(const Pixel& p)
{
    return p.b >= p.r - 5 && p.g > 80 && std::abs(p.g - p.b) < 30;
}

TEST_F(CribbageBoardGLTest, TheLongBoardShowsThePegsInTheirHolesAndTheScorePanel)
{
    _Gen* gen = cribbage->GetGen();
    _GameVars* vars = cribbage->GetGameVars();
    gen->LongGame = 1;
    gen->GroupsReady = 1;
    cribbage->ResetScores();
    // The player's pegs on 17 and 5; the computer has not scored yet.
    vars->Scores[0] = 17;
    vars->PrevScores[0] = 5;
    ASSERT_TRUE(cribbage->BoardCreateGraphics(-1)) << EngLogErrorRecords();
    // The computer's fifteen for two, shown until its peg sets off.
    cribbage->ScoreAddToQueue(CRIB_SCORE_FIFTEEN, 2, 1, -1);
    for (int i = 0; i < 600 && !(vars->ScoreDisplayStep == 2 && vars->ScoreTextAlpha >= 1.0f); i++)
    {
        eng_main_time += eng_frame_time;
        cribbage->ScoreTick();
    }
    ASSERT_EQ(vars->ScoreDisplayStep, 2);
    EXPECT_STREQ(vars->ScoreText, "15 for 2");
    Render();
    Save("peg_board_121");

    // The board: wood over the table's middle, from near the bottom of the
    // frame to near its top on the left.
    const _GameRect& b = game->GetLayoutValues()->Board;
    const std::array<int, 2> top = OnFrame(b.x + b.w * 0.5f, -b.y - b.h * 0.02f);
    const std::array<int, 2> bottom = OnFrame(b.x + b.w * 0.5f, -b.y - b.h * 0.98f);
    EXPECT_GT(top[1], 0);
    EXPECT_LT(bottom[1], frame_h);
    EXPECT_LT(bottom[0], frame_w / 3);
    for (auto p : {top, bottom})
    {
        const Pixel c = At(p);
        EXPECT_GT(c.r, c.b + 40) << p[0] << ", " << p[1];
    }
    // The player's brass pegs on holes 17 and 5, and not on the places the
    // other end of the board mirrors them to.
    for (int hole : {17, 5})
    {
        EXPECT_TRUE(IsBrass(At(HoleOnFrame(0, hole)))) << "hole " << hole;
        float fx = 0, fy = 0;
        cribbage->BoardGetHole(0, hole, &fx, &fy);
        const Pixel mirror = At(OnFrame(b.x + fx * b.w, -b.y - (1.0f - fy) * b.h));
        EXPECT_FALSE(IsBrass(mirror)) << "hole " << hole;
    }
    EXPECT_FALSE(IsBrass(At(HoleOnFrame(0, 0))));
    // The computer's steel pegs in its start hole and on the place below it.
    EXPECT_TRUE(IsSteel(At(HoleOnFrame(1, 0))));
    {
        const std::array<int, 2> second = OnFrame(b.x + 0.25f * b.w, -b.y - 0.97f * b.h);
        EXPECT_TRUE(IsSteel(At(second)));
    }
    // The score panel with its text, centred across the table.
    const float* box = vars->ScoreTextBox;
    const std::array<int, 2> a = OnFrame(box[0], box[1] + box[3]), z = OnFrame(box[0] + box[2], box[1]);
    EXPECT_NEAR((a[0] + z[0]) / 2, frame_w / 2, 4);
    EXPECT_GT(z[0] - a[0], 40);
    // The dark panel carries light lettering (its own sheen alone gives a dozen light pixels).
    int light = 0;
    for (int y = a[1]; y < z[1]; y++)
        for (int x = a[0]; x < z[0]; x++)
        {
            const unsigned char* q = &frame[(y * frame_w + x) * 4];
            if (q[0] + q[1] + q[2] > 3 * 150) light++;
        }
    EXPECT_GT(light, 35);
}
} // namespace
