// The file chooser on the real OpenGL device over a small folder with a
// picture selected: places, the sorted list, the path, the preview inset in
// its box, OK and Cancel; and a text file named like a picture shows none.
#include <fstream>
#include <sys/stat.h>

#include "GetFile.h"
#include "ImageFixtures.h"
#include "MWinGLFixture.h"

namespace
{
int g_steps = 0;
void Step(GetFile*, char result, void*)
{
    if (result == 2) g_steps++;
}

class GetFileScreenshotTest : public MWinGLFixture
{
protected:
    void SetUp() override
    {
        MWinGLFixture::SetUp();
        if (HasFatalFailure()) return;
        g_steps = 0;
        const char* w = "WHITE";
        auto add = [&](int slot, const char* id, std::array<float, 3> normal, std::array<float, 3> highlighted,
                       std::array<float, 3> pressed) {
            ASSERT_EQ(1, mwin->GetTextures()->AddStandardTextureButton(slot, id, w, 0, 0, 1, 1, w, 0, 0, 1, 1, w, 0,
                                                                       0, 1, 1, w, 0, 0, 1, 1));
            MWinTextures* t = mwin->GetTextures();
            t->SetTextureButtonStateColour(id, MWIN_TEXSTATE_NORMAL, normal[0], normal[1], normal[2], 1);
            t->SetTextureButtonStateColour(id, MWIN_TEXSTATE_HIGHLIGHTED, highlighted[0], highlighted[1],
                                           highlighted[2], 1);
            t->SetTextureButtonStateColour(id, MWIN_TEXSTATE_PRESSED, pressed[0], pressed[1], pressed[2], 1);
            t->SetTextureButtonStateColour(id, MWIN_TEXSTATE_DISABLED, 0.3f, 0.3f, 0.3f, 1);
        };
        add(3, "Black", {0, 0, 0}, {0, 0, 0}, {0, 0, 0});
        add(9, "THUMB", {0.7f, 0.7f, 0.7f}, {0.8f, 0.8f, 0.8f}, {0.9f, 0.9f, 0.9f});
        add(10, "TRACK", {0.1f, 0.1f, 0.2f}, {0.1f, 0.1f, 0.2f}, {0.1f, 0.1f, 0.2f});
        add(27, "PUSH", {0.2f, 0.35f, 0.6f}, {0.3f, 0.45f, 0.75f}, {0.15f, 0.25f, 0.45f});
        add(30, "ROW", {0.12f, 0.18f, 0.3f}, {0.2f, 0.3f, 0.5f}, {0.25f, 0.4f, 0.65f});

        char pattern[] = "/tmp/getfile_gl_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        home = pattern;
        old_home = getenv("HOME") ? getenv("HOME") : "";
        setenv("HOME", home.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        folder = home + "/Documents/Cards";
        for (const std::string& d : {home + "/Desktop", home + "/Documents", folder, folder + "/Backs",
                                     folder + "/Faces"})
            ASSERT_EQ(0, mkdir(d.c_str(), 0700));
        // An orange square with a green border: easy to find in the frame.
        std::vector<uint32_t> pixels(64 * 64);
        for (int y = 0; y < 64; y++)
            for (int x = 0; x < 64; x++)
                pixels[(size_t)(y * 64 + x)] = (x < 8 || y < 8 || x >= 56 || y >= 56) ? 0xFF00C000 : 0xFFFF8000;
        ASSERT_TRUE(WriteBytes(folder + "/Table.png", MakePng(64, 64, pixels)));
        std::ofstream(folder + "/Notes.png") << "not a picture";
        std::ofstream(folder + "/Scores.txt") << "x";
        std::ofstream(folder + "/Avatar.jpg") << "x";
    }
    void TearDown() override
    {
        chooser.Close();
        if (!old_home.empty()) setenv("HOME", old_home.c_str(), 1);
        if (!home.empty())
        {
            EXPECT_EQ(0, system(("rm -rf '" + home + "'").c_str()));
        }
        MWinGLFixture::TearDown();
    }

    void SelectRow(const char* text)
    {
        MWinButton* files = mwin->GetButtonFromIDs("GetFileWin", "GetFile", "Files", 1);
        for (int i = 0; i < files->PanelGetNumEntries(); i++)
            if (std::string(files->PanelGetEntryString(i)) == text)
            {
                _Dimension row;
                ASSERT_TRUE(files->PanelGetEntryDimension(i, &row));
                Click(row.x + 20, row.y + row.h / 2);
                return;
            }
        FAIL() << text;
    }
    void Click(float x, float y)
    {
        int a, b;
        memcpy(&a, &x, sizeof(a));
        memcpy(&b, &y, sizeof(b));
        mwin->HandleInput(1, a, b);
        mwin->HandleInput(2, 0, 1);
        mwin->HandleInput(2, 0, 0);
    }

    GetFileWin chooser;
    std::string home, old_home, folder;
};
} // namespace

TEST_F(GetFileScreenshotTest, ChooserWithAPreview)
{
    // This test's font draws larger than the game's at the same scale; the
    // layout's font scale brings a line within the chooser's 20-high rows.
    for (_MWinLayoutSettings& layout : mwin->Settings().layouts) layout.font_scale_x = layout.font_scale_y = 0.7f;
    mwin->UpdateScreenLayouts();
    ASSERT_EQ(1, mwin->CreateGraphicsObjects());
    ASSERT_TRUE(chooser.StartGetFile(mwin, "Choose a picture", folder.c_str(), 1, 0, Step, nullptr, "png", "jpg"));
    MWinButton* preview = mwin->GetButtonFromIDs("GetFileWin", "GetFile", "Preview", 1);
    ASSERT_NE(nullptr, preview);

    SelectRow("Table.png");
    EXPECT_EQ(1, chooser.GetGetFile()->GetPreviewState());
    EXPECT_TRUE(chooser.Tick());
    EXPECT_EQ(2, chooser.GetGetFile()->GetPreviewState());
    EXPECT_TRUE(chooser.Tick());
    EXPECT_EQ(0, chooser.GetGetFile()->GetPreviewState());
    ASSERT_NE(nullptr, preview->PictureGetTexture());
    EXPECT_EQ(chooser.GetGetFile()->GetPreviewTexture(), preview->PictureGetTexture());
    float left, top, right, bottom;
    preview->PictureGetInsets(&left, &top, &right, &bottom);
    EXPECT_FLOAT_EQ(6.25f, left); // 5 % of 125 x 140
    EXPECT_FLOAT_EQ(6.25f, right);
    EXPECT_FLOAT_EQ(7.0f, top);
    EXPECT_FLOAT_EQ(7.0f, bottom);

    mwin->Tick();
    mwin->RenderMain();
    ReadFrame("ui_file_chooser");
    // The preview box (460, 170, 125 x 140): black at its edge, the picture's
    // border and middle inside the inset.
    EXPECT_TRUE(Near(At(462, 240), 0, 0, 0));
    EXPECT_TRUE(Near(At(470, 240), 0, 192, 0, 8));
    EXPECT_TRUE(Near(At(522, 240), 255, 128, 0, 8));
    EXPECT_GT(BrightIn(150, 105, 450, 400, 150), 100) << "the file names";
    EXPECT_GT(BrightIn(55, 105, 140, 400, 150), 50) << "the places";

    // A text file named like a picture gives no preview.
    SelectRow("Notes.png");
    EXPECT_TRUE(chooser.Tick());
    EXPECT_TRUE(chooser.Tick());
    EXPECT_EQ(nullptr, preview->PictureGetTexture());
    EXPECT_EQ(nullptr, chooser.GetGetFile()->GetPreviewTexture());
    EXPECT_TRUE(preview->IsShown());
    EXPECT_TRUE(mwin->GetButtonFromIDs("GetFileWin", "GetFile", "Files", 1)->IsActive());
}
