// A panel with its scrollbar, marked rows and coloured entries, and a text field
// while editing with its cursor, drawn on the real OpenGL device and read back.
#include "EngFrameHooks.h"
#include "MWinGLFixture.h"

namespace
{
// Draws panels and a text field through the GL fixture, reads the frame back and judges it by
// pixel colours and by how far the text reaches. Each test fills g_names, which the panel reads
// through Name, sets up its buttons, and calls CreateGraphicsObjects before the first render.
// RenderMain must then come before ReadFrame, since the pixel helpers look at the frame last read.
// Sample points are chosen from the layout, so moving a button or changing a row height means
// working them out again.
class MWinPanelTextEditScreenshotTest : public MWinGLFixture
{
};

std::vector<std::string> g_names;
// Looks the text up at each call, so new contents in g_names reach the panel without another fill,
// provided the number of names does not shrink.
const char* Name(int entry, MWinButton*, void*)
{
    return g_names[(size_t)entry].c_str();
}
} // namespace

TEST_F(MWinPanelTextEditScreenshotTest, PanelAndEditingField)
{
    AddStateTexBut(11, "THUMB", {0.85f, 0.85f, 0.85f}, {0.85f, 0.85f, 0.85f}, {0.85f, 0.85f, 0.85f});
    AddStateTexBut(12, "TRACK", {0.1f, 0.1f, 0.25f}, {0.1f, 0.1f, 0.25f}, {0.1f, 0.1f, 0.25f});
    AddStateTexBut(28, "FIELD", {0.95f, 0.95f, 0.9f}, {1, 1, 0.95f}, {1, 1, 1});
    // The first colour is the plain row, 0.2 * 255 = 51 and 0.3 * 255 = 76; the second is the one
    // expected on marked rows, 76, 140, 76.
    AddStateTexBut(30, "ROW", {0.2f, 0.3f, 0.2f}, {0.3f, 0.55f, 0.3f}, {0.35f, 0.65f, 0.35f});
    g_names.clear();
    for (const char* n : {"Alice", "Bruno", "Chen", "Dora", "Emeka", "Farah", "Gus", "Hana", "Ivo", "Jude", "Kira",
                          "Lars", "Mona", "Nils", "Omar", "Pia"})
        g_names.push_back(n);

    MWinCollection* c = mwin->GetDesktop()->AddCollection("SCREEN");
    _MWinWindowCreateInfo info = WindowInfo(0, 0, 640, 480);
    strcpy(info.bg_texbut, "BG");
    MWinWindow* window = c->AddWindow("WIN", &info);

    MWinButton* panel = window->AddButton("PLAYERS", MWIN_BUTTON_PANEL, "MWIN_TEXBUT_DEFAULT", "", 40, 40, 260, 200);
    panel->SetFont("Main");
    panel->SetTextColour(1, 1, 1, 1);
    panel->SetTextAlign(MWIN_TEXT_ALIGN_LEFT);
    panel->SetTextScale(0.8f, 0.8f);
    // With -1 the rows per page come from the area: 200 / 20 = 10. Sixteen names do not fit, which
    // brings up the scrollbar.
    ASSERT_TRUE(panel->PanelSetStringsCallback((int)g_names.size(), -1, Name, nullptr));
    ASSERT_EQ(10, panel->PanelGetNumPerPage());
    // With the toggle flag each PanelSetPos adds a mark, so 1 and 3 end up marked together without
    // any key held.
    panel->PanelSetMultiSelect(1, 1);
    panel->PanelSetPos(1, 0, 0);
    panel->PanelSetPos(3, 0, 0);
    const _ColourRGBA gold = {1, 0.8f, 0.2f, 1}, red = {1, 0.35f, 0.35f, 1};
    panel->PanelSetEntryColour(2, &gold);
    panel->PanelSetEntryColour(5, &red);

    MWinButton* field = window->AddButton("NAME", MWIN_BUTTON_TEXT_EDIT, "MWIN_TEXBUT_DEFAULT", "", 340, 40, 240, 30);
    field->SetFont("Main");
    field->SetTextColour(0, 0, 0, 1);
    field->SetTextAlign(MWIN_TEXT_ALIGN_LEFT);
    field->TextEditSetLength(20);
    field->TextEditSetText("Deal");
    ASSERT_EQ(1, mwin->CreateGraphicsObjects());
    // Editing has to be on before the tick, which settles whether the cursor is visible.
    field->TextEditTurnOnEditing(1);
    ASSERT_TRUE(field->TextEditIsEditing());
    mwin->Tick();
    // The cursor blinks, and the tick may fall in its hidden phase. Moving the clock on by half a
    // second and ticking again brings the visible phase, so the frame is sure to contain it.
    if (!field->TextEditIsCursorVisible())
    {
        eng_main_time = eng_main_time + 0.5;
        mwin->Tick();
    }
    ASSERT_TRUE(field->TextEditIsCursorVisible());
    mwin->RenderMain();
    ReadFrame("ui_panel_text_edit");

    // Panel rows: plain, marked (1 and 3), and the scrollbar at the right.
    EXPECT_TRUE(Near(At(270, 42), 51, 76, 51)) << "row 0";
    EXPECT_TRUE(Near(At(270, 62), 76, 140, 76)) << "row 1, marked";
    EXPECT_TRUE(Near(At(270, 82), 51, 76, 51)) << "row 2";
    EXPECT_TRUE(Near(At(270, 102), 76, 140, 76)) << "row 3, marked";
    EXPECT_TRUE(panel->PanelHasScrollbar());
    _Dimension track, thumb;
    panel->PanelGetScrollbar(&track, &thumb);
    // The thumb covers 10 / 16 of the track from its top and ends near 164, so y = 230 is bare
    // track.
    EXPECT_TRUE(Near(At(track.x + 1, 230), 25, 25, 64)) << "the track";
    EXPECT_TRUE(Near(At(thumb.x + thumb.w / 2, thumb.y + thumb.h / 2), 217, 217, 217)) << "the thumb";
    EXPECT_TRUE(Near(At(track.x - 1, 230), 51, 76, 51)) << "the rows end where the track begins";
    // Texts in their rows, the coloured ones in their own colours.
    EXPECT_GT(BrightIn(40, 40, 200, 60), 15) << "Alice in white";
    // Counts the gold pixels in one row of 20 lines. The limit on blue keeps out white text, the
    // lower limit on green keeps out the red entry, and the limit on red keeps out the row's
    // background.
    auto gold_pixels = [&](float y0)
    {
        int n = 0;
        for (int y = (int)y0; y < (int)y0 + 20; y++)
            for (int x = 40; x < 200; x++)
            {
                const auto p = At((float)x, (float)y);
                if (p[0] > 200 && p[1] > 140 && p[1] < 230 && p[2] < 110) n++;
            }
        return n;
    };
    EXPECT_GT(gold_pixels(80), 15) << "Chen in gold";
    EXPECT_EQ(0, gold_pixels(40)) << "Alice not";
    // The panel ends at 40 + 200 = 240, and the names beyond the tenth must not be drawn past it.
    EXPECT_EQ(0, BrightIn(40, 240, 300, 300)) << "nothing below the panel";

    // The field: its background, dark text and the cursor after the text.
    EXPECT_TRUE(Near(At(343, 42), 255, 255, 255)) << "an editing field draws pressed";
    EXPECT_GT(DarkIn(340, 40, 420, 70, 90), 20) << "the text";
    const float cursor = field->TextEditGetCursorX();
    EXPECT_GT(cursor, 350);
    EXPECT_LT(cursor, 420);
    // The strip is a few pixels to each side of the reported position, and the looser limit of 200
    // also counts a thin cursor blended with the white field. The next check starts 8 pixels
    // further right, clear of it.
    EXPECT_GT(DarkIn(cursor - 3, 40, cursor + 4, 70, 200), 5) << "the cursor";
    EXPECT_EQ(0, DarkIn(cursor + 8, 40, 580, 70, 200)) << "nothing after the cursor";
}

TEST_F(MWinPanelTextEditScreenshotTest, TheTextOptionLimitsTheCharactersOfEachRow)
{
    g_names = {"Wolfgang", "Jo", "Maximilian"};
    MWinCollection* c = mwin->GetDesktop()->AddCollection("SCREEN");
    _MWinWindowCreateInfo info = WindowInfo(0, 0, 640, 480);
    MWinWindow* window = c->AddWindow("WIN", &info);
    // No background is given to the panel or the window, so the bright pixels counted below can
    // only come from the text.
    MWinButton* panel = window->AddButton("NAMES", MWIN_BUTTON_PANEL, "MWIN_TEXBUT_NONE", "", 40, 40, 400, 120);
    panel->SetFont("Main");
    panel->SetTextColour(1, 1, 1, 1);
    panel->SetTextAlign(MWIN_TEXT_ALIGN_LEFT);
    ASSERT_TRUE(panel->PanelSetStringsCallback((int)g_names.size(), 3, Name, nullptr));
    ASSERT_EQ(1, mwin->CreateGraphicsObjects());
    const float row = panel->PanelGetRowHeight();
    // Where each row's ink ends, read in the upper half of the row, clear of
    // the descenders of the row above.
    auto ends = [&](const char* name)
    {
        mwin->RenderMain();
        ReadFrame(name);
        std::vector<int> right;
        for (int r = 0; r < 3; r++)
        {
            int last = -1;
            for (int x = 40; x < 440; x++)
                for (int y = (int)(40 + (r + 0.25f) * row); y < (int)(40 + (r + 0.6f) * row); y++)
                {
                    const std::array<int, 3> p = At((float)x, (float)y);
                    if (p[0] > 150 && p[1] > 150 && p[2] > 150) last = x;
                }
            right.push_back(last);
        }
        return right;
    };

    const std::vector<int> whole = ends("ui_panel_text_option_0");
    // Cuts the drawn text to three characters: "Wolfgang" becomes "Wol" and "Maximilian" becomes
    // "Max", while "Jo" has only two.
    panel->PanelSetTextOption(3);
    const std::vector<int> cut = ends("ui_panel_text_option_3");
    // The same rows written out short, drawn whole.
    g_names = {"Wol", "Jo", "Max"};
    // 0 lifts the limit, so the reference does not depend on the cutting it is compared with.
    panel->PanelSetTextOption(0);
    const std::vector<int> reference = ends("ui_panel_text_option_reference");
    EXPECT_EQ(cut, reference);
    // Equality with the reference alone would also hold if nothing were drawn; the margin of 20
    // pixels proves the whole name was there and really got shorter.
    EXPECT_GT(whole[0], cut[0] + 20);
    EXPECT_EQ(whole[1], cut[1]) << "a row shorter than the option stays whole";
    EXPECT_GT(whole[2], cut[2] + 20);

    g_names = {"Wolfgang", "Jo", "Maximilian"};
    panel->PanelSetTextOption(0);
    // The option limits only what is drawn, so taking it off must give the same ends as at the
    // start.
    EXPECT_EQ(ends("ui_panel_text_option_0_again"), whole);
}
