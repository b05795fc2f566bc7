// Pictures on buttons, drawn on the recording null back-end: where the image
// goes, textures that load late, animated pictures ticked by their button and
// what the picture leaves of the button's own look.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "EngDevice.h"
#include "EngMain.h"
#include "EngPicture.h"
#include "EngProgram.h"
#include "EngTexture.h"
#include "EngTextureDX9.h"
#include "ImageFixtures.h"
#include "MWinTestSupport.h"
#include "NullRenderProgram.h"
#include "PlatRender.h"

namespace
{
// Gives a test a null-render device, a started UI with one window at (100, 100), a loaded
// one-layer picture and a texture object left unloaded. Picture and texture belong to the fixture,
// not to the button they are attached to.
class MWinButtonPictureTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ResetForNullRender();
        program = new EngProgram();
        _EngCreateWindowParms parms = WindowedParms(640, 480);
        ASSERT_EQ(1, program->CreateMainWindowAndDevice("UI", "TestClass", &parms));
        record = PlatNullRenderGetRecord();
        folder = TestScratchFolder("button_picture");
        png = folder + "/red.png";
        ASSERT_TRUE(WriteBytes(png, MakePng(4, 4, std::vector<uint32_t>(16, 0xFFFF0000))));
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before LoadFromFile reads it. The 60 in RotValues is the turning speed the
        // tick test counts on.
        std::ofstream(folder + "/one.ttx")
            << "{\"Textures\": [{\"Path\": \"\", \"Filename\": \"red.png\"}], \"Layers\": [{\"Name\": \"\", "
               "\"TexNum\": 0, \"Show\": 1, \"Alpha Level\": 1, \"Alpha Throb On\": 0, \"Alpha Throb Min Level\": 0, "
               "\"Alpha Throb Speed\": 0, \"Alpha Throb Mult\": 0, \"TC Default\": 1, \"TC Tile\": [1, 1], "
               "\"RotFlags\": [1, 2], \"RotValues\": [0, 0, 60, 1]}]}";
        // Time stands still while the picture loads, so its angle starts at 0. The later 1/60 s
        // makes one tick at 60 degrees a second exactly one degree.
        eng_frame_time = 0.0f;
        ASSERT_EQ(1, picture.LoadFromFile(folder.c_str(), "one", 1));
        ASSERT_EQ(1, picture.CreateGraphics());
        eng_frame_time = 1.0f / 60.0f;

        mwin = new MWin(nullptr);
        mwin->Startup();
        MWinCollection* c = mwin->GetDesktop()->AddCollection("MAIN");
        _MWinWindowCreateInfo info = WindowInfo(100, 100, 300, 200);
        window = c->AddWindow("WIN", &info);
        ASSERT_NE(nullptr, window);
    }
    // The order matters: the UI goes first because its buttons may still point at the picture or
    // texture, and these release their graphics while the program and its device still exist.
    void TearDown() override
    {
        delete mwin;
        texture.Destroy();
        picture.Destroy();
        delete program;
        EngMainResetForTests();
    }

    // Design position (20, 30) in a window at (100, 100) is drawn at (120, 130). With no
    // background and no caption, whatever is recorded as drawn comes from the picture.
    MWinButton* Button(_MWinButtonType type = MWIN_BUTTON_PUSH)
    {
        return window->AddButton("B", type, "MWIN_TEXBUT_NONE", "", 20, 30, 100, 50);
    }
    // The lists run in parallel, entry 0 of drawn_textures being the texture of entry 0 of drawn,
    // so they are cleared together.
    void ClearDrawn()
    {
        record->drawn.clear();
        record->drawn_formats.clear();
        record->drawn_textures.clear();
    }
    PlatTextureHandle Handle(EngTexture* t)
    {
        return EngTextureDX9_GetDeviceTexture(t->GetDX9()->GetDeviceTextureSerial());
    }

    EngProgram* program = nullptr;
    PlatNullRenderRecord* record = nullptr;
    MWin* mwin = nullptr;
    MWinWindow* window = nullptr;
    std::string folder, png;
    EngPicture picture;
    EngTexture texture{"PictureTest", 0};
};
} // namespace

TEST_F(MWinButtonPictureTest, InsetsAreFixedInUnitsWhenSet)
{
    MWinButton* b = Button();
    ASSERT_TRUE(b->PictureAttachPictureToButton(&picture, 0));
    EXPECT_EQ(2, b->PictureGetMode());
    b->Render();
    // A copy, since the picture's own area is rewritten by the next Render.
    const _Dimension whole = *picture.GetDrawArea();
    EXPECT_FLOAT_EQ(120, whole.x);
    EXPECT_FLOAT_EQ(130, whole.y);
    EXPECT_FLOAT_EQ(100, whole.w);
    EXPECT_FLOAT_EQ(50, whole.h);

    // Ten per cent of 100 x 50 is 10 across and 5 down on each side: x 120 + 10, width 100 - 20, y
    // 130 + 5, height 50 - 10.
    b->PictureSetAreaPercentage(10, 10, 10, 10);
    b->Render();
    _Dimension inset = *picture.GetDrawArea();
    EXPECT_FLOAT_EQ(130, inset.x);
    EXPECT_FLOAT_EQ(135, inset.y);
    EXPECT_FLOAT_EQ(80, inset.w);
    EXPECT_FLOAT_EQ(40, inset.h);

    // A larger button keeps the 10 and 5 units, not the percentages.
    b->SetArea(20, 30, 200, 100);
    b->Render();
    inset = *picture.GetDrawArea();
    EXPECT_FLOAT_EQ(130, inset.x);
    EXPECT_FLOAT_EQ(135, inset.y);
    EXPECT_FLOAT_EQ(180, inset.w);
    EXPECT_FLOAT_EQ(90, inset.h);

    // Insets that eat the whole button leave nothing to draw into.
    b->PictureSetAreaPercentage(60, 0, 60, 0);
    ClearDrawn();
    b->Render();
    EXPECT_TRUE(record->drawn.empty());
}

TEST_F(MWinButtonPictureTest, ATextureThatIsNotLoadedWarnsAndShowsOnceLoaded)
{
    MWinButton* b = Button();
    ASSERT_TRUE(b->PictureAttachTextureToButton(&texture, 1));
    EXPECT_TRUE(LogHas("Warning: texture is not loaded"));
    EXPECT_EQ(5, b->PictureGetMode());
    // Coordinates are refused until the texture is loaded, though the attachment itself was
    // accepted.
    EXPECT_FALSE(b->PictureSetTextureCoordinates(0, 0, 0.5f, 0.5f));
    EXPECT_TRUE(LogHas("Texture Not Ok"));
    ClearDrawn();
    b->Render();
    EXPECT_TRUE(record->drawn.empty());

    // The button holds the same texture object, so loading it now is enough; it is not attached
    // again.
    ASSERT_EQ(1, texture.LoadFromFile(png.c_str(), 1, 2));
    ASSERT_TRUE(b->PictureSetTextureCoordinates(0.25f, 0, 0.75f, 0.5f));
    // Blending is switched off beforehand so that the check after Render can tell a restored state
    // from one left on.
    eng_main_device->DisableBlending();
    ClearDrawn();
    record->calls.clear();
    b->Render();
    ASSERT_EQ(1u, record->drawn.size());
    EXPECT_EQ(Handle(&texture), record->drawn_textures[0]);
    // The bounds start at the opposite extremes, so the vertices alone decide the result.
    float u0 = 1, u1 = 0, v1 = 0;
    for (const PlatVertex& v : record->drawn[0])
    {
        u0 = std::min(u0, v.u);
        u1 = std::max(u1, v.u);
        v1 = std::max(v1, v.v);
    }
    EXPECT_FLOAT_EQ(0.25f, u0);
    EXPECT_FLOAT_EQ(0.75f, u1);
    EXPECT_FLOAT_EQ(0.5f, v1);
    // Blend type 1 for the image only: the blending in force before comes back.
    EXPECT_EQ(1, PlatNullRenderCountCalls("SetBlending 1"));
    EXPECT_FALSE(record->blending);

    // A null area means the whole texture again.
    ASSERT_TRUE(b->PictureSetTextureCoordinatesP(nullptr));
    ClearDrawn();
    b->Render();
    ASSERT_EQ(1u, record->drawn.size());
    for (const PlatVertex& v : record->drawn[0])
        EXPECT_TRUE(v.u == 0 || v.u == 1) << v.u;

    // Attaching null returns false but also detaches what was there, which is why the mode falls
    // to 0 and nothing is drawn below.
    EXPECT_FALSE(b->PictureAttachTextureToButton(nullptr, 0));
    EXPECT_TRUE(LogHas("No texture"));
    EXPECT_EQ(0, b->PictureGetMode());
    EXPECT_FALSE(b->PictureAttachPictureToButton(nullptr, 1));
    EXPECT_TRUE(LogHas("No picture"));
    ClearDrawn();
    b->Render();
    EXPECT_TRUE(record->drawn.empty());
}

TEST_F(MWinButtonPictureTest, OnlyAnAnimatedPictureOnAUsableButtonIsTicked)
{
    MWinButton* b = Button();
    // A reference into the picture's live state, so each check sees the angle as the last tick
    // left it.
    const float& angle = picture.GetSet(0)->stages[0].pos_vars.angle;
    ASSERT_TRUE(b->PictureAttachPictureToButton(&picture, 0));
    EXPECT_EQ(0, b->Tick());
    EXPECT_FLOAT_EQ(0, angle);

    ASSERT_TRUE(b->PictureAttachPictureToButton(&picture, 1));
    EXPECT_EQ(1, b->Tick());
    EXPECT_FLOAT_EQ(1, angle); // one frame at 60 degrees a second
    b->Hide();
    EXPECT_EQ(0, b->Tick());
    b->Show();
    b->Deactivate();
    EXPECT_EQ(0, b->Tick());
    b->Activate();
    EXPECT_EQ(1, b->Tick());
    // Two of the four ticks since the animated attach counted, 1 + 1 degrees; the hidden and the
    // deactivated one added nothing.
    EXPECT_FLOAT_EQ(2, angle);

    // Through the UI's own tick.
    mwin->Tick();
    EXPECT_FLOAT_EQ(3, angle);

    b->PictureClear();
    EXPECT_EQ(0, b->Tick());
}

TEST_F(MWinButtonPictureTest, AStaticElementWithAPictureIsCropped)
{
    MWinButton* label = Button(MWIN_BUTTON_STATIC);
    // Static because a lambda converted to a plain function pointer cannot capture. It is reset
    // below, as it would otherwise keep its value when the test is repeated.
    static bool cropped;
    cropped = false;
    // Cropping is sampled inside the callback because it is in force only while the button is
    // being drawn.
    label->SetRenderCallback(
        [](MWinButton* b, const _Dimension*, _MWinTextureState, int, int) { cropped = b->IsCropOn(); }, 0, 0);
    label->Render();
    EXPECT_FALSE(cropped);
    ASSERT_TRUE(label->PictureAttachPictureToButton(&picture, 0));
    label->Render();
    EXPECT_TRUE(cropped);
}
