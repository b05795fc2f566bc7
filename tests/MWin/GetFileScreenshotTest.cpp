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
// Counts a result of 2 and ignores the rest. The user pointer is not read either, so the test can
// pass nullptr for it.
void Step(GetFile*, char result, void*)
{
    if (result == 2) g_steps++;
}

// Each test gets its own home folder and its own set of flat-coloured textures, so that a pixel
// read from the frame can be tied to one button state. The chooser is a member, and TearDown can
// close it even when a test stops half way.
class GetFileScreenshotTest : public MWinGLFixture
{
  protected:
    void SetUp() override
    {
        MWinGLFixture::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so the failure has to
        // be asked for here before mwin is used.
        if (HasFatalFailure()) return;
        g_steps = 0;
        const char* w = "WHITE";
        // Makes one texture button whose states all draw the same WHITE texture and differ only in
        // tint. The tint can therefore be read back from the screen: a channel of 0.2 comes out as
        // 0.2 * 255 = 51. An ASSERT inside the lambda leaves the lambda only, not SetUp.
        auto add = [&](int slot, const char* id, std::array<float, 3> normal, std::array<float, 3> highlighted,
                       std::array<float, 3> pressed)
        {
            ASSERT_EQ(1, mwin->GetTextures()->AddStandardTextureButton(slot, id, w, 0, 0, 1, 1, w, 0, 0, 1, 1, w, 0, 0,
                                                                       1, 1, w, 0, 0, 1, 1));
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
        // The edit mode test samples the normal tint: 0.2, 0.35, 0.6 gives 51, 89, 153. The
        // disabled grey of 0.3 set above gives about 77 in each channel. Change these and the
        // expected pixels there must change too.
        add(27, "PUSH", {0.2f, 0.35f, 0.6f}, {0.3f, 0.45f, 0.75f}, {0.15f, 0.25f, 0.45f});
        add(30, "ROW", {0.12f, 0.18f, 0.3f}, {0.2f, 0.3f, 0.5f}, {0.25f, 0.4f, 0.65f});

        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/getfile_gl_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        home = pattern;
        // Copied into a string before setenv runs, because the pointer from getenv may not stay
        // valid once the variable changes.
        old_home = getenv("HOME") ? getenv("HOME") : "";
        setenv("HOME", home.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        folder = home + "/Documents/Cards";
        // Parents come before their children, since mkdir makes one level at a time and fails when
        // the parent does not exist.
        for (const std::string& d :
             {home + "/Desktop", home + "/Documents", folder, folder + "/Backs", folder + "/Faces"})
            ASSERT_EQ(0, mkdir(d.c_str(), 0700));
        // An orange square with a green border: easy to find in the frame.
        std::vector<uint32_t> pixels(64 * 64);
        // The border is 8 pixels wide, at 0 to 7 and 56 to 63 both ways, which leaves a 48 x 48
        // middle. 0xFF00C000 is the green 0, 192, 0 and 0xFFFF8000 the orange 255, 128, 0 that the
        // test looks for.
        for (int y = 0; y < 64; y++)
            for (int x = 0; x < 64; x++)
                pixels[(size_t)(y * 64 + x)] = (x < 8 || y < 8 || x >= 56 || y >= 56) ? 0xFF00C000 : 0xFFFF8000;
        ASSERT_TRUE(WriteBytes(folder + "/Table.png", MakePng(64, 64, pixels)));
        // The name ends in one of the wanted extensions but the bytes are plain text, so only
        // decoding can tell it from a picture. Each temporary stream closes at the end of its
        // statement, so the content is written before a chooser lists the folder.
        std::ofstream(folder + "/Notes.png") << "not a picture";
        std::ofstream(folder + "/Scores.txt") << "x";
        std::ofstream(folder + "/Avatar.jpg") << "x";
    }
    void TearDown() override
    {
        // Closed first, while its folder still exists and before the base fixture is torn down.
        chooser.Close();
        if (!old_home.empty()) setenv("HOME", old_home.c_str(), 1);
        // home stays empty when SetUp returned before mkdtemp, and then there is no folder to
        // remove.
        if (!home.empty())
        {
            EXPECT_EQ(0, system(("rm -rf '" + home + "'").c_str()));
        }
        MWinGLFixture::TearDown();
    }

    // Finds the row by its exact text and clicks it where it is drawn, as a player would. A text
    // that is not listed fails the test with that text as the message.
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
        // HandleInput takes integers, so the coordinates travel as the raw bits of the floats. A
        // plain cast would convert the value, 100.5 to 100, and hand over different bits. The
        // position goes first because the two calls after it carry none.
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
    for (_MWinLayoutSettings& layout : mwin->Settings().layouts)
        layout.font_scale_x = layout.font_scale_y = 0.7f;
    mwin->UpdateScreenLayouts();
    ASSERT_EQ(1, mwin->CreateGraphicsObjects());
    ASSERT_TRUE(chooser.StartGetFile(mwin, "Choose a picture", folder.c_str(), 1, 0, Step, nullptr, "png", "jpg"));
    MWinButton* preview = mwin->GetButtonFromIDs("GetFileWin", "GetFile", "Preview", 1);
    ASSERT_NE(nullptr, preview);

    SelectRow("Table.png");
    // The click only asks for the preview. The state goes from 1 to 2 on the first Tick and back
    // to 0 on the second, and the texture is checked only after that, so a caller has to keep
    // ticking.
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
    // With the 6.25 inset the picture starts at x = 466.25 and is 112.5 wide, about 1.76 units per
    // pixel. Its 8-pixel border thus reaches to about 480.3: 462 lies in the inset, 470 in the
    // border and 522 close to the centre.
    EXPECT_TRUE(Near(At(470, 240), 0, 192, 0, 8));
    EXPECT_TRUE(Near(At(522, 240), 255, 128, 0, 8));
    EXPECT_GT(BrightIn(150, 105, 450, 400, 150), 100) << "the file names";
    EXPECT_GT(BrightIn(55, 105, 140, 400, 150), 50) << "the places";

    // A text file named like a picture gives no preview.
    SelectRow("Notes.png");
    // The same two ticks as for a real picture. Afterwards the texture of Table.png must be gone
    // from both the button and the chooser, while the box stays shown and the list can still be
    // used.
    EXPECT_TRUE(chooser.Tick());
    EXPECT_TRUE(chooser.Tick());
    EXPECT_EQ(nullptr, preview->PictureGetTexture());
    EXPECT_EQ(nullptr, chooser.GetGetFile()->GetPreviewTexture());
    EXPECT_TRUE(preview->IsShown());
    EXPECT_TRUE(mwin->GetButtonFromIDs("GetFileWin", "GetFile", "Files", 1)->IsActive());
}

// Edit mode over an owner's window: the six actions in a column under the
// edit button's place, the edit button turned "Done" below them, the
// actions a marked picture allows lit and the others greyed.
TEST_F(GetFileScreenshotTest, EditModeButtons)
{
    for (_MWinLayoutSettings& layout : mwin->Settings().layouts)
        layout.font_scale_x = layout.font_scale_y = 0.7f;
    mwin->UpdateScreenLayouts();
    MWinCollection* c = mwin->GetDesktop()->AddCollection("OWNER");
    _MWinWindowCreateInfo info = WindowInfo(0, 0, 640, 480);
    strcpy(info.bg_texbut, "BG");
    MWinWindow* window = c->AddWindow("FILES", &info);
    MWinButton* files = window->AddButton("Files", MWIN_BUTTON_PANEL, "ROW", "", 30, 40, 400, 400);
    MWinButton* ok = window->AddButton("Ok", MWIN_BUTTON_PUSH, "PUSH", "Ok", 470, 400, 70, 25);
    MWinButton* cancel = window->AddButton("Cancel", MWIN_BUTTON_PUSH, "PUSH", "Cancel", 550, 400, 70, 25);
    MWinButton* edit = window->AddButton("Edit", MWIN_BUTTON_PUSH, "PUSH", "Edit", 470, 40, 125, 25);
    for (MWinButton* b : {files, ok, cancel, edit})
    {
        b->SetFont("Main");
        b->SetTextColour(1, 1, 1, 1);
    }
    GetFile file;
    // The owner's window has no counterpart for the parts given as nullptr, and the chooser must
    // start without them. Buttons and start folder are set before Start.
    ASSERT_TRUE(file.SetupButtons(nullptr, nullptr, nullptr, files, ok, cancel, nullptr, edit));
    file.SetStartDir(folder.c_str());
    ASSERT_TRUE(file.Start(mwin));
    ASSERT_EQ(1, mwin->CreateGraphicsObjects());
    file.SetEditMode(1);
    // Marking a row from code does not go through a click, so UpdateButtonStates is called by hand
    // afterwards to light or grey the actions.
    for (int i = 0; i < file.GetNumEntries(); i++)
        if (std::string(file.GetFileEntry(i, nullptr)) == "Table.png") files->PanelSetPos(i, 0, 0);
    file.UpdateButtonStates();
    mwin->Tick();
    mwin->RenderMain();
    ReadFrame("getfile_edit_mode");

    EXPECT_FALSE(ok->IsShown());
    EXPECT_STREQ("Done", edit->GetTextP());
    // In the order Move, Copy, Paste, Delete, Rename, Create Dir. Paste is the grey one because
    // nothing has been copied or moved yet.
    const bool lit[GETFILE_NUM_EDIT_BUTTONS] = {true, true, false, true, true, true};
    for (int i = 0; i < GETFILE_NUM_EDIT_BUTTONS; i++)
    {
        const _Dimension* d = file.GetEditActionButton(i)->GetDrawnAreaP();
        EXPECT_NEAR(d->x, 470, 0.5f) << i;
        // The column steps by 35: the first button is at -3.5 * 35 + 250 = 127.5 and the sixth at
        // 302.5. The edit button follows one step lower at 337.5.
        EXPECT_NEAR(d->y, (i - 3.5f) * 35 + 250, 0.5f) << i;
        // Sampled 3 units in from the corner to read the button's background and not its caption.
        const std::array<int, 3> p = At(d->x + 3, d->y + 3);
        if (lit[i])
            EXPECT_TRUE(Near(p, 51, 89, 153, 8)) << i << ": " << p[0] << "," << p[1] << "," << p[2];
        else
            EXPECT_TRUE(Near(p, 77, 77, 77, 8)) << i << ": " << p[0] << "," << p[1] << "," << p[2];
        EXPECT_GT(BrightIn(d->x, d->y, d->x + d->w, d->y + d->h, 150), 10) << "the caption of " << i;
    }
    const _Dimension* done = edit->GetDrawnAreaP();
    EXPECT_NEAR(done->y, 2.5f * 35 + 250, 0.5f);
    file.SetEditMode(0);
    EXPECT_TRUE(ok->IsShown());
    file.Stop();
}
