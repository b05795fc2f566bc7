// Texture buttons drawn on the recording null back-end: which state's
// sub-rectangle is used, how the rectangle is sliced, and the tint.
#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>
#include <vector>

#include "EngDevice.h"
#include "EngMain.h"
#include "EngProgram.h"
#include "MWinTestSupport.h"
#include "NullRenderProgram.h"
#include "PlatRender.h"

namespace
{
// Adds nothing to EngProgram and only serves as the fixture's program type.
class PlainProgram : public EngProgram
{
};

// The bounding box of one draw's texture coordinates: the smallest u and v, then the largest. A
// mirrored quad gives the same box as a plain one.
struct UV
{
    float u0, v0, u1, v1;
};

// Each test starts with a window and device on the null back-end and one texture, SKIN, registered
// from a white PNG. SKIN is only registered here: a test that draws adds its buttons first, then
// calls CreateTextures, then reads the record through DrawnQuads or LastColour.
class MWinTexturesTest : public ::testing::Test
{
  protected:
    // The PNG has to be on disk before AddTexture names it, because a missing file is refused.
    void SetUp() override
    {
        ResetForNullRender();
        program = new PlainProgram();
        _EngCreateWindowParms parms = WindowedParms(640, 480);
        ASSERT_EQ(1, program->CreateMainWindowAndDevice("UI", "TestClass", &parms));
        ASSERT_TRUE(MakeWhitePngFolder("/tmp/crib_tex_XXXXXX", &dir, &file));
        mwin = new MWin(nullptr);
        textures = mwin->GetTextures();
        ASSERT_EQ(1, textures->AddTexture("SKIN", file.c_str(), 1, 9));
    }
    // Textures go before the MWin they were obtained from, and that goes before the program that
    // made the device. Not every test calls CreateTextures, hence the IsCreated check. The file is
    // unlinked first because rmdir only removes an empty folder.
    void TearDown() override
    {
        if (textures->IsCreated()) textures->DestroyTextures();
        delete mwin;
        delete program;
        EngMainResetForTests();
        unlink(file.c_str());
        rmdir(dir.c_str());
    }

    // The texture coordinates of every quad drawn since the last call.
    std::vector<UV> DrawnQuads()
    {
        std::vector<UV> quads;
        PlatNullRenderRecord* record = PlatNullRenderGetRecord();
        for (const std::vector<PlatVertex>& v : record->drawn)
        {
            // An inside-out box, so that the first vertex sets all four sides.
            UV uv = {1e9f, 1e9f, -1e9f, -1e9f};
            for (const PlatVertex& p : v)
            {
                uv.u0 = std::min(uv.u0, p.u);
                uv.v0 = std::min(uv.v0, p.v);
                uv.u1 = std::max(uv.u1, p.u);
                uv.v1 = std::max(uv.v1, p.v);
            }
            quads.push_back(uv);
        }
        // Emptying the record makes each call report only the draws made after the previous one.
        // Tests also call this just to drop what setting up has drawn.
        record->drawn.clear();
        record->drawn_formats.clear();
        record->drawn_textures.clear();
        return quads;
    }
    // Reads the first vertex of the latest draw and leaves the record as it is. At least one draw
    // must have been recorded since the last DrawnQuads, as back() on an empty list is undefined.
    EngUInt32 LastColour() { return PlatNullRenderGetRecord()->drawn.back().front().diffuse; }
    // Unpacks a colour laid out as 0xAARRGGBB. The tolerance of one step absorbs rounding: half of
    // 255 is 127.5, which may be stored as 127 or 128.
    static void ExpectColour(EngUInt32 argb, int a, int r, int g, int b)
    {
        EXPECT_NEAR(a, (int)(argb >> 24), 1);
        EXPECT_NEAR(r, (int)((argb >> 16) & 255), 1);
        EXPECT_NEAR(g, (int)((argb >> 8) & 255), 1);
        EXPECT_NEAR(b, (int)(argb & 255), 1);
    }

    PlainProgram* program = nullptr;
    MWin* mwin = nullptr;
    MWinTextures* textures = nullptr;
    std::string dir, file;
};
} // namespace

// Only the normal and highlighted states get a rectangle of SKIN, in opposite quarters of the
// texture, so the coordinates drawn tell which state was used. Pressed and disabled must come out
// with the normal quarter.
TEST_F(MWinTexturesTest, AStateWithoutTextureDrawsTheNormalState)
{
    ASSERT_NE(nullptr, textures->AddTextureButton("BUT", "SKIN", 0, 0, 0.5f, 0.5f, "SKIN", 0.5f, 0.5f, 1, 1, "", 0, 0,
                                                  0, 0, "", 0, 0, 0, 0));
    ASSERT_EQ(1, textures->CreateTextures());
    DrawnQuads();
    const int index = textures->GetTexButNumFromID("BUT");
    struct Case
    {
        _MWinTextureState state;
        UV uv;
    } cases[] = {{MWIN_TEXSTATE_NORMAL, {0, 0, 0.5f, 0.5f}},
                 {MWIN_TEXSTATE_HIGHLIGHTED, {0.5f, 0.5f, 1, 1}},
                 {MWIN_TEXSTATE_PRESSED, {0, 0, 0.5f, 0.5f}},
                 {MWIN_TEXSTATE_DISABLED, {0, 0, 0.5f, 0.5f}}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(1, textures->DrawTexBut(index, c.state, 10, 10, 100, 40, nullptr));
        std::vector<UV> quads = DrawnQuads();
        ASSERT_EQ(1u, quads.size()) << c.state;
        // Two opposite sides are enough to tell the quarters apart: normal has u0 0 and v1 0.5,
        // highlighted has 0.5 and 1.
        EXPECT_NEAR(c.uv.u0, quads[0].u0, 1e-5f) << c.state;
        EXPECT_NEAR(c.uv.v1, quads[0].v1, 1e-5f) << c.state;
    }
    // Only one button exists, so index 99 is refused with 0.
    EXPECT_EQ(0, textures->DrawTexBut(99, MWIN_TEXSTATE_NORMAL, 0, 0, 10, 10, nullptr));
}

// Style 2 slices along its axis and style 1 stretches. Each slice is recorded as a draw of its
// own, so the number of draws shows the choice made; slicing both ways gives 3 x 3 = 9. Vertically
// the two ends need 2 x 16 x 1.333, about 42.7, which is why a height of 60 is sliced and 40 is
// not.
TEST_F(MWinTexturesTest, SlicingKeepsTheBordersTheirSize)
{
    ASSERT_NE(nullptr,
              textures->AddTextureButton("BOX", "SKIN", 0, 0, 1, 1, "", 0, 0, 0, 0, "", 0, 0, 0, 0, "", 0, 0, 0, 0));
    ASSERT_EQ(1, textures->CreateTextures());
    DrawnQuads();
    const int index = textures->GetTexButNumFromID("BOX");
    struct Case
    {
        int horz_style, vert_style;
        float w, h;
        size_t quads;
    } cases[] = {
        {2, 1, 20, 40, 1},  // 2 x 16 is not below 20: one stretched quad
        {2, 1, 100, 40, 3}, // left, middle, right
        {1, 2, 100, 60, 3}, // top, middle, bottom: 2 x 16 x 1.333 < 60
        {1, 2, 100, 40, 1}, // too low for the end slices
        {2, 2, 100, 60, 9}, // the nine-part box
        {1, 1, 100, 60, 1},
    };
    for (const Case& c : cases)
    {
        // The same button is restyled for each case after CreateTextures, so a new style has to
        // take effect at the next draw without creating the textures again.
        ASSERT_EQ(1, textures->SetTexButDrawStyle("BOX", c.horz_style, 0.25f, 16, c.vert_style, 0.25f, 16));
        textures->DrawTexBut(index, MWIN_TEXSTATE_NORMAL, 0, 0, c.w, c.h, nullptr);
        std::vector<UV> quads = DrawnQuads();
        EXPECT_EQ(c.quads, quads.size()) << c.horz_style << c.vert_style << " " << c.w << "x" << c.h;
        if (c.quads == 3 && c.horz_style == 2)
        {
            // The second of the three draws is the middle slice. With a quarter of the texture
            // taken by either border it spans u from 0.25 to 0.75.
            EXPECT_NEAR(0.25f, quads[1].u0, 1e-5f);
            EXPECT_NEAR(0.75f, quads[1].u1, 1e-5f);
        }
    }
}

TEST_F(MWinTexturesTest, TintMultipliesTheStateColourWithTheCallers)
{
    ASSERT_NE(nullptr,
              textures->AddTextureButton("TINT", "SKIN", 0, 0, 1, 1, "", 0, 0, 0, 0, "", 0, 0, 0, 0, "", 0, 0, 0, 0));
    ASSERT_EQ(1, textures->CreateTextures());
    DrawnQuads();
    const int index = textures->GetTexButNumFromID("TINT");
    // Its alpha is 1, so the alpha expected below stays 255 while the other channels are halved.
    const _ColourRGBA half = {0.5f, 0.5f, 0.5f, 1};
    ASSERT_EQ(1, textures->SetTextureButtonStateColour("TINT", MWIN_TEXSTATE_NORMAL, 1, 0, 0, 1));
    // Without a caller's tint the state's red is drawn as it is; with the half grey, red becomes 1
    // x 0.5 x 255, about 128, and green and blue stay 0.
    textures->DrawTexBut(index, MWIN_TEXSTATE_NORMAL, 0, 0, 50, 50, nullptr);
    ExpectColour(LastColour(), 255, 255, 0, 0);
    textures->DrawTexBut(index, MWIN_TEXSTATE_NORMAL, 0, 0, 50, 50, &half);
    ExpectColour(LastColour(), 255, 128, 0, 0);
    // An alpha of 0 switches the state's colour off again.
    ASSERT_EQ(1, textures->SetTextureButtonStateColour("TINT", MWIN_TEXSTATE_NORMAL, 1, 0, 0, 0));
    textures->DrawTexBut(index, MWIN_TEXSTATE_NORMAL, 0, 0, 50, 50, &half);
    // Grey at full alpha shows that the state's colour is left out altogether: had its alpha of 0
    // been multiplied in, the quad would have alpha 0.
    ExpectColour(LastColour(), 255, 128, 128, 128);
}

TEST_F(MWinTexturesTest, TablesAreBoundedAndRefusalsLogged)
{
    EXPECT_EQ(0, textures->AddTexture("X", (dir + "/missing.png").c_str(), 1, 9));
    EXPECT_TRUE(LogHas("File does not exist <"));
    // An ID of 32 characters is already too long. Neither refusal above uses up a place, or the
    // loop below would not fit.
    EXPECT_EQ(0, textures->AddTexture("LONG_ID_OF_THIRTY_TWO_CHARACTERS", file.c_str(), 1, 9));
    // Counts from 1 because SKIN already holds one place in the table.
    for (int i = 1; i < MWIN_MAX_TEXTURES; i++)
        ASSERT_EQ(1, textures->AddTexture(("T" + std::to_string(i)).c_str(), file.c_str(), 1, 9));
    EXPECT_EQ(0, textures->AddTexture("ONE_MORE", file.c_str(), 1, 9));
    EXPECT_TRUE(LogHas("Too many textures"));

    // The fixture adds no buttons, so the whole table is free. The buttons can all share SKIN, and
    // the message checked afterwards tells a full table from a duplicate ID.
    for (int i = 0; i < MWIN_MAX_TEXTURE_BUTTONS; i++)
        ASSERT_NE(nullptr, textures->AddTextureButton(("B" + std::to_string(i)).c_str(), "SKIN", 0, 0, 1, 1, "", 0, 0,
                                                      0, 0, "", 0, 0, 0, 0, "", 0, 0, 0, 0));
    EXPECT_EQ(nullptr,
              textures->AddTextureButton("B999", "SKIN", 0, 0, 1, 1, "", 0, 0, 0, 0, "", 0, 0, 0, 0, "", 0, 0, 0, 0));
    EXPECT_TRUE(LogHas("Too many texture buttons"));
}

// An unknown texture is logged but the button is still made, whereas a second button with the same
// ID is refused.
TEST_F(MWinTexturesTest, StandardSlots)
{
    ASSERT_NE(nullptr,
              textures->AddTextureButton("WINBG", "NOPE", 0, 0, 1, 1, "", 0, 0, 0, 0, "", 0, 0, 0, 0, "", 0, 0, 0, 0));
    EXPECT_TRUE(LogHas("Texture <NOPE> does not exist"));
    EXPECT_EQ(nullptr,
              textures->AddTextureButton("WINBG", "SKIN", 0, 0, 1, 1, "", 0, 0, 0, 0, "", 0, 0, 0, 0, "", 0, 0, 0, 0));
    EXPECT_TRUE(LogHas("Texture button alread exits <WINBG>"));
    // WINBG was the first button added, so it is number 0. Its normal state is pointed at a
    // texture that exists before the textures are created and the button is drawn.
    ASSERT_EQ(1, textures->SetTextureButtonState(const_cast<_MWinTextureButton*>(textures->GetTextureButton(0)),
                                                 MWIN_TEXSTATE_NORMAL, "SKIN", 0, 0, 1, 1));
    EXPECT_EQ(1, textures->SetStandardTextureToTexBut(0, "WINBG"));
    EXPECT_EQ(0, textures->SetStandardTextureToTexBut(33, "WINBG"));
    EXPECT_TRUE(LogHas("Invalid std tex num 33"));
    EXPECT_EQ(0, textures->SetStandardTextureToTexBut(1, "NONE_SUCH"));
    EXPECT_STREQ("WINBG", textures->GetStandardTexButID(0));

    ASSERT_EQ(1, textures->CreateTextures());
    // The index has to be fetched before the removal, since afterwards both the ID and the slot
    // look up as -1.
    const int index = textures->GetStandardTexButNum(0);
    EXPECT_EQ(1, textures->RemoveStandardTextureButton(0));
    EXPECT_EQ(-1, textures->GetTexButNumFromID("WINBG"));
    EXPECT_EQ(-1, textures->GetStandardTexButNum(0));
    // Windows that hold the index still draw it.
    EXPECT_EQ(1, textures->DrawTexBut(index, MWIN_TEXSTATE_NORMAL, 0, 0, 10, 10, nullptr));
    // The results differ: 0 for a slot that is already empty, -1 for a number outside the slots.
    EXPECT_EQ(0, textures->RemoveStandardTextureButton(0));
    EXPECT_EQ(-1, textures->RemoveStandardTextureButton(40));
}

TEST_F(MWinTexturesTest, ButtonKindsTakeTheirBackgroundFromTheNamedStandardSlots)
{
    MWinTextures* t = textures;
    const struct
    {
        _MWinButtonType kind;
        int slot;
    } cases[] = {
        {MWIN_BUTTON_PUSH, MWIN_STD_TEX_PUSH_BUTTON},    {MWIN_BUTTON_CHECKBOX, MWIN_STD_TEX_PUSH_BUTTON},
        {MWIN_BUTTON_TEXT_EDIT, MWIN_STD_TEX_TEXT_EDIT}, {MWIN_BUTTON_CHOICE, MWIN_STD_TEX_CHOICE},
        {MWIN_BUTTON_LIST, MWIN_STD_TEX_CHOICE},         {MWIN_BUTTON_PANEL, MWIN_STD_TEX_PANEL},
        {MWIN_BUTTON_COLOUR, MWIN_STD_TEX_SCROLL_BACK},
    };
    for (const auto& c : cases)
    {
        const std::string id = "SLOT" + std::to_string(c.slot);
        // Some kinds share a slot, such as push and checkbox. The ID is built from the slot
        // number, so a second add would repeat an ID, and the slot is skipped once filled.
        if (t->GetStandardTexButNum(c.slot) >= 0) continue;
        ASSERT_EQ(1, t->AddStandardTextureButton(c.slot, id.c_str(), "SKIN", 0, 0, 1, 1, "", 0, 0, 0, 0, "", 0, 0, 0, 0,
                                                 "", 0, 0, 0, 0));
    }
    mwin->Startup();
    MWinCollection* collection = mwin->GetDesktop()->AddCollection("MAIN");
    _MWinWindowCreateInfo info = WindowInfo(0, 0, 640, 480);
    MWinWindow* w = collection->AddWindow("WIN", &info);
    for (const auto& c : cases)
    {
        // MWIN_TEXBUT_DEFAULT leaves the choice of background to the button's kind. The ID "B" is
        // reused for every kind, and AddButton has to accept that.
        MWinButton* b = w->AddButton("B", c.kind, "MWIN_TEXBUT_DEFAULT", "", 0, 0, 10, 10);
        ASSERT_NE(nullptr, b);
        EXPECT_EQ(t->GetStandardTexButNum(c.slot), b->GetBackTexBut()) << (int)c.kind;
    }
    // Pins two slot numbers, so that a shift in the constants shows up here; other calls pass
    // slots as plain numbers.
    EXPECT_EQ(2, MWIN_STD_TEX_BUTTON_HIDE);
    EXPECT_EQ(24, MWIN_STD_TEX_TABPANEL_ROW_EMPTY);
}
