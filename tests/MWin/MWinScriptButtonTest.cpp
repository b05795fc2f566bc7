// The script text box on the recording null back-end: an empty box, its
// styles, and the layout of its scrollbar for paragraphs the test gives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <unistd.h>
#include <vector>

#include "EngMain.h"
#include "EngProgram.h"
#include "MWinScriptButton.h"
#include "MWinScrollbar.h"
#include "MWinTestSupport.h"
#include "NullRenderProgram.h"
#include "PlatRender.h"

namespace
{
// Builds a complete UI around one script box for each test, on a 640 x 480 window whose draws end
// up in a record of vertices. SetUp works from program and device through textures to window and
// box, and TearDown unwinds that. The tests pass line counts to the box through SetScriptForTests,
// then read the outcome from its getters, its inner scrollbar or the recorded quads. One box takes
// several scripts within a test, so the later checks also cover the layout left by the earlier
// ones.
class MWinScriptButtonTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ResetForNullRender();
        program = new EngProgram();
        _EngCreateWindowParms parms = WindowedParms(640, 480);
        ASSERT_EQ(1, program->CreateMainWindowAndDevice("UI", "TestClass", &parms));
        ASSERT_TRUE(MakeWhitePngFolder("/tmp/crib_script_XXXXXX", &dir, &file));
        mwin = new MWin(nullptr);
        ASSERT_EQ(1, mwin->GetTextures()->AddTexture("SKIN", file.c_str(), 1, 9));
        ASSERT_NE(nullptr, mwin->GetTextures()->AddTextureButton("BACK", "SKIN", 0, 0, 1, 1, "", 0, 0, 0, 0, "", 0, 0,
                                                                 0, 0, "", 0, 0, 0, 0));
        ASSERT_EQ(1, mwin->GetTextures()->CreateTextures());
        mwin->Startup();
        MWinCollection* c = mwin->GetDesktop()->AddCollection("MAIN");
        _MWinWindowCreateInfo info = WindowInfo(100, 100, 400, 300);
        strcpy(info.bg_texbut, "MWIN_TEXBUT_NONE");
        window = c->AddWindow("WIN", &info);
        // Drawn at (120, 120), 200 x 50.
        box = window->AddScriptButton("S", "BACK", 20, 20, 200, 50);
        ASSERT_NE(nullptr, box);
    }
    void TearDown() override
    {
        // The textures go while the UI and the device still exist, and the UI goes before the
        // program that holds the device.
        mwin->GetTextures()->DestroyTextures();
        delete mwin;
        delete program;
        EngMainResetForTests();
        // rmdir removes only an empty folder, so the file has to go first.
        unlink(file.c_str());
        rmdir(dir.c_str());
    }

    EngProgram* program = nullptr;
    MWin* mwin = nullptr;
    MWinWindow* window = nullptr;
    MWinScriptButton* box = nullptr;
    std::string dir, file;
};

// Belongs to the text "Hello world": 11 is its length and 0 to 5 spans "Hello". Change the text
// and these numbers together.
const _MWinScriptParagraph k_paragraph = {1, 0, 0, 5, 11, 1, 1, 0};
} // namespace

TEST_F(MWinScriptButtonTest, AnEmptyBoxDrawsOnlyItsBackground)
{
    EXPECT_EQ(MWIN_BUTTON_SCRIPT, box->GetType());
    ASSERT_NE(nullptr, box->GetScrollbar());
    EXPECT_STREQ(MWIN_SCRIPT_SCROLLBAR_ID, box->GetScrollbar()->GetID());
    EXPECT_FALSE(box->IsScrollbarShown());
    EXPECT_FALSE(box->GetScrollbar()->IsShown());
    EXPECT_EQ(200, box->GetTextWidth());
    PlatNullRenderRecord* record = PlatNullRenderGetRecord();
    // Draws add up in the record, so it is emptied to leave just those of the next Render.
    record->drawn.clear();
    box->Render();
    ASSERT_EQ(1u, record->drawn.size());
    // Takes the horizontal extent of a quad from its vertices in whatever order and unit they
    // come, which is why the check further down compares a ratio and not pixels.
    auto width = [](const std::vector<PlatVertex>& quad)
    {
        float low = 1e9f, high = -1e9f;
        for (const PlatVertex& v : quad)
        {
            low = std::min(low, v.x);
            high = std::max(high, v.x);
        }
        return high - low;
    };
    const float whole = width(record->drawn[0]);
    EXPECT_EQ(0, box->HandleMouseWheel(1));

    // With its scrollbar shown the background leaves the scrollbar's column free.
    ASSERT_TRUE(box->SetScriptForTests("Hello world", &k_paragraph, 1, 2, 100, 1));
    record->drawn.clear();
    box->Render();
    ASSERT_FALSE(record->drawn.empty());
    // The background is the first quad drawn. The scrollbar's column is 15 wide, so 200 - 15 = 185
    // of the 200 remain.
    EXPECT_NEAR(whole * 185 / 200, width(record->drawn[0]), whole * 1e-4);
}

TEST_F(MWinScriptButtonTest, StylesOneToFourOnly)
{
    struct Case
    {
        int style;
        bool taken;
        // Null where the style is accepted and no message is looked for.
        const char* log;
    } cases[] = {
        {0, false, "Style 0 is the button style and cannot be changed"},
        {5, false, "Invalid style num 5"},
        {-1, false, "Invalid style num -1"},
        {4, true, nullptr},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.taken, box->SetStyle(c.style, 0.5f, 0.25f, 0, 1, 2)) << c.style;
        if (c.log)
        {
            EXPECT_TRUE(LogHas(c.log)) << c.style;
        }
    }
    // Styles 1 to 3 keep their red of 1 although the loop gave style 4 a red of 0.5: setting one
    // style leaves the others alone.
    for (int style = 1; style <= 3; style++)
        EXPECT_EQ(1, box->GetStyle(style)->r);
    EXPECT_EQ(0.25f, box->GetStyle(4)->g);
    EXPECT_EQ(2, box->GetStyle(4)->scale);
    EXPECT_EQ(nullptr, box->GetStyle(0));
}

TEST_F(MWinScriptButtonTest, TheScrollbarFollowsTheLines)
{
    // Two of a hundred lines: a thumb of 1 unit is drawn 3 high.
    ASSERT_TRUE(box->SetScriptForTests("Hello world", &k_paragraph, 1, 2, 100, 1));
    EXPECT_TRUE(box->IsScrollbarShown());
    EXPECT_TRUE(box->GetScrollbar()->IsShown());
    // By proportion the thumb would be 50 * 2 / 100 = 1 high; 3 is the least it is drawn with.
    EXPECT_EQ(3, box->GetThumbLength());
    EXPECT_EQ(120, box->GetThumbTop());
    EXPECT_EQ(200 - 15, box->GetTextWidth());
    EXPECT_NEAR(-0.1, box->GetScrollbar()->GetMin(), 1e-9);
    // The last position still fills the box: 100 lines less the 2 shown.
    EXPECT_EQ(98, box->GetScrollbar()->GetMax());

    // Keys and the wheel go to the scrollbar, and the position follows it.
    box->MouseEntered();
    EXPECT_EQ(1, box->HandleKeyDown(40));
    EXPECT_EQ(1, box->GetScrollPosition());
    EXPECT_EQ(1, box->HandleKeyDown(34));
    // This key moves by the 2 lines shown, from 1 to 3, where the one before moved by a single
    // line.
    EXPECT_EQ(3, box->GetScrollPosition());
    // The divisor is the line count less one, so position 3 puts the thumb about 1.52 below the
    // top of the box.
    EXPECT_NEAR(120 + 3 * 50 / 99.0f, box->GetThumbTop(), 1e-4);
    EXPECT_EQ(1, box->HandleMouseWheel(1));
    EXPECT_EQ(2, box->GetScrollPosition());
    // A step up that would pass the top reaches it all the same.
    box->GetScrollbar()->SetPosDouble(0.5, 0, 0, MWIN_NOTIFY_NEVER);
    // One line up from 0.5 would be -0.5, below even the minimum of -0.1, yet the result has to be
    // exactly 0.
    EXPECT_EQ(1, box->HandleMouseWheel(1));
    EXPECT_EQ(0, box->GetScrollPosition());
    EXPECT_EQ(0, box->GetScrollbar()->GetPos());

    // One line in all: the thumb has nowhere to go and nothing divides by zero.
    ASSERT_TRUE(box->SetScriptForTests("Hello world", &k_paragraph, 1, 0, 1, 1));
    // One line against none shown still counts as too many, so the scrollbar appears. The line
    // count less one is 0 here, the case that could make the thumb's place infinite or not a
    // number.
    EXPECT_TRUE(box->IsScrollbarShown());
    EXPECT_TRUE(std::isfinite(box->GetThumbTop()));
    EXPECT_EQ(120, box->GetThumbTop());

    // As many lines as fit: no scrollbar.
    ASSERT_TRUE(box->SetScriptForTests("Hello world", &k_paragraph, 1, 2, 2, 1));
    EXPECT_FALSE(box->IsScrollbarShown());
    EXPECT_FALSE(box->GetScrollbar()->IsShown());
    EXPECT_EQ(200, box->GetTextWidth());
}
