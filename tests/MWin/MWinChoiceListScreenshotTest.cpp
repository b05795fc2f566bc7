// A checkbox with a centred caption, a three-entry choice and an open list with
// a more-below row, drawn on the real OpenGL device and read back.
#include "MWinGLFixture.h"

namespace
{
// Adds a skin of flat colours to the OpenGL fixture, so that one pixel read back tells which part
// of a control was drawn there.
class MWinChoiceListScreenshotTest : public MWinGLFixture
{
  protected:
    // Colours are fractions of 255 when read back, with the fraction dropped: 0.9 gives 229 and
    // 0.3 gives 76. The parts the tests read have colours far enough apart to be told from their
    // neighbours.
    void Skin()
    {
        AddStateTexBut(7, "UP", {0.9f, 0.9f, 0.9f}, {1, 1, 1}, {1, 1, 1});
        AddStateTexBut(8, "DOWN", {0.9f, 0.9f, 0.9f}, {1, 1, 1}, {1, 1, 1});
        AddStateTexBut(13, "ROWS", {0.15f, 0.3f, 0.15f}, {0.15f, 0.3f, 0.15f}, {0.15f, 0.3f, 0.15f});
        AddStateTexBut(14, "CAP_TOP", {0.1f, 0.2f, 0.1f}, {0.1f, 0.2f, 0.1f}, {0.1f, 0.2f, 0.1f});
        AddStateTexBut(15, "CAP_BOTTOM", {0.1f, 0.2f, 0.1f}, {0.1f, 0.2f, 0.1f}, {0.1f, 0.2f, 0.1f});
        AddStateTexBut(16, "BAR", {0.8f, 0.6f, 0.1f}, {0.8f, 0.6f, 0.1f}, {0.8f, 0.6f, 0.1f});
        AddStateTexBut(17, "TICK", {0.1f, 0.8f, 0.1f}, {0.2f, 0.9f, 0.2f}, {0.1f, 0.6f, 0.1f});
        AddStateTexBut(18, "UNTICK", {0.8f, 0.1f, 0.1f}, {0.9f, 0.2f, 0.2f}, {0.6f, 0.1f, 0.1f});
        AddStateTexBut(27, "PUSH", {0.3f, 0.3f, 0.5f}, {0.4f, 0.4f, 0.6f}, {0.2f, 0.2f, 0.4f});
        // The last of the three colours, (178, 102, 25) when read back, is the one the chosen
        // segment shows.
        AddStateTexBut(29, "SEGMENT", {0.3f, 0.3f, 0.3f}, {0.45f, 0.45f, 0.45f}, {0.7f, 0.4f, 0.1f});
    }
};

// Owns the strings whose pointers Entry hands out, so it is filled before the list is given the
// callback and left alone while the list is in use.
std::vector<std::string> g_entries;
// The index is not checked here; it must be from 0 to one less than the number of entries.
const char* Entry(int entry, MWinButton*, void*)
{
    return g_entries[(size_t)entry].c_str();
}
const char* g_levels[] = {"Easy", "Fair", "Hard"};
} // namespace

TEST_F(MWinChoiceListScreenshotTest, CheckboxChoiceAndOpenList)
{
    Skin();
    g_entries.clear();
    // Forty rows at the button's height of 20 need 800 units, more than the screen's 480, which
    // forces the more-below row.
    for (int i = 0; i < 40; i++)
        g_entries.push_back("Deck " + std::to_string(i + 1));
    MWinCollection* c = mwin->GetDesktop()->AddCollection("SCREEN");
    _MWinWindowCreateInfo info = WindowInfo(0, 0, 640, 480);
    strcpy(info.bg_texbut, "BG");
    MWinWindow* window = c->AddWindow("WIN", &info);

    MWinButton* box =
        window->AddButton("SOUND", MWIN_BUTTON_CHECKBOX, "MWIN_TEXBUT_DEFAULT", "Sound effects", 30, 40, 280, 30);
    box->SetFont("Main");
    box->SetTextColour(1, 1, 1, 1);
    box->SetTextAlign(MWIN_TEXT_ALIGN_CENTRE);
    box->CheckboxSet(1, MWIN_NOTIFY_NEVER);

    MWinButton* choice = window->AddButton("LEVEL", MWIN_BUTTON_CHOICE, "MWIN_TEXBUT_DEFAULT", "", 30, 100, 300, 30);
    choice->SetFont("Main");
    choice->SetTextColour(1, 1, 1, 1);
    ASSERT_TRUE(choice->ChoiceSetStrings(3, g_levels));
    choice->ChoiceSetSelNoCallback(1);

    MWinButton* list = window->AddButton("DECK", MWIN_BUTTON_LIST, "MWIN_TEXBUT_DEFAULT", "", 380, 40, 200, 20);
    list->SetFont("Main");
    list->SetTextScale(0.8f, 0.8f);
    list->SetTextColour(1, 1, 1, 1);
    ASSERT_TRUE(list->ListSetStringsCallback(40, Entry, nullptr));
    list->ListSetPosNoCallback(0);
    ASSERT_EQ(1, mwin->CreateGraphicsObjects());

    // Closed first: the chosen entry as the caption beside its arrows.
    mwin->MouseMove(5.0f, 470.0f);
    mwin->RenderMain();
    ReadFrame("ui_choice_list_closed");
    EXPECT_TRUE(Near(At(383, 50), 76, 76, 76)) << "the closed list's background";
    EXPECT_GT(BrightIn(380, 40, 560, 60), 20) << "the caption";
    EXPECT_TRUE(Near(At(571, 46), 229, 229, 229)) << "the up arrow";
    EXPECT_TRUE(Near(At(571, 54), 229, 229, 229)) << "the down arrow";
    EXPECT_TRUE(Near(At(571, 41), 76, 76, 76)) << "above the arrows";

    // A centred caption places its box on the next frame, beside its end.
    _Dimension tick;
    ASSERT_TRUE(box->CheckboxGetBoxArea(&tick));
    // The button runs from 30 to 310 with its middle at 170, so a box beyond that follows the end
    // of the centred caption.
    EXPECT_GT(tick.x, 170) << "beside the centred text, not at the button's left";
    EXPECT_LT(tick.x, 280);
    EXPECT_EQ(0, BrightIn(tick.x, tick.y, tick.x + tick.w, tick.y + tick.h)) << "the text keeps clear of the box";

    // The list opens over the screen: its chosen row level with the button.
    mwin->MouseMove(480.0f, 50.0f);
    // Press and release on the button open the list; the frame drawn next is the first to show it
    // open.
    mwin->HandleInput(2, 0, 1);
    mwin->HandleInput(2, 0, 0);
    ASSERT_TRUE(list->ListIsOpen());
    mwin->RenderMain();
    ReadFrame("ui_choice_list_open");

    EXPECT_TRUE(Near(At(tick.x + tick.w / 2, tick.y + tick.h / 2), 25, 204, 25)) << "the ticked box";
    EXPECT_GT(BrightIn(30, 40, tick.x, 70), 30) << "the caption left of the box";
    // Choice: the chosen middle segment, the others plain, each with its text.
    EXPECT_TRUE(Near(At(32, 103), 76, 76, 76)) << "segment 0";
    // The 300 units are shared by three segments of 100, so the middle one covers 130 to 230 and x
    // = 135 is just inside it, clear of the text.
    EXPECT_TRUE(Near(At(135, 103), 178, 102, 25)) << "segment 1, chosen";
    EXPECT_TRUE(Near(At(328, 103), 76, 76, 76)) << "segment 2";
    EXPECT_GT(BrightIn(30, 100, 130, 130), 15);
    EXPECT_GT(BrightIn(130, 100, 230, 130), 15);
    EXPECT_GT(BrightIn(230, 100, 330, 130), 15);

    _Dimension rows, above, below;
    float bar;
    list->ListGetOpenColumn(&rows, &above, &below, &bar);
    // The bar stays at the button's own top, 40. Entry 0 is chosen, so there is nothing above and
    // no more-above row, while the column below runs to the screen's end at 480.
    EXPECT_FLOAT_EQ(40, bar);
    EXPECT_FLOAT_EQ(0, above.h);
    EXPECT_FLOAT_EQ(480, below.y + below.h);
    EXPECT_TRUE(Near(At(383, 50), 204, 153, 25)) << "the selection bar over the button";
    EXPECT_TRUE(Near(At(383, 300), 38, 76, 38)) << "rows";
    EXPECT_TRUE(Near(At(383, below.y + 10), 38, 76, 38)) << "the more-below row";
    EXPECT_TRUE(Near(At(480, below.y + 10), 229, 229, 229)) << "its down arrow";
    // The cap sits directly above the button's top edge at 40; two units higher the window's blue
    // already shows.
    EXPECT_TRUE(Near(At(383, 36), 25, 51, 25)) << "the top cap";
    EXPECT_TRUE(Near(At(383, 34), 51, 51, 204)) << "above the cap";
    EXPECT_GT(BrightIn(380, 60, 580, 80), 10) << "the entries below";
    // The area stops at 470 to leave out the bright arrow at 480, which would otherwise be counted
    // as text.
    EXPECT_EQ(0, BrightIn(380, below.y, 470, 480)) << "no entry text in the more row";
    EXPECT_TRUE(Near(At(379, 300), 51, 51, 204)) << "left of the column";
}

TEST_F(MWinChoiceListScreenshotTest, AnOpenListHidesWhatLiesBeneathItsClearPanel)
{
    Skin();
    // A skin whose rows panel lets a fifth of what is beneath through.
    mwin->GetTextures()->SetTextureButtonStateColour("ROWS", MWIN_TEXSTATE_NORMAL, 0.15f, 0.3f, 0.15f, 0.8f);
    g_entries.clear();
    // Ten rows of 20 fill 40 to 240, enough to cover the button at 120 to 160 without a more-below
    // row.
    for (int i = 0; i < 10; i++)
        g_entries.push_back("Deck " + std::to_string(i + 1));
    MWinCollection* c = mwin->GetDesktop()->AddCollection("SCREEN");
    _MWinWindowCreateInfo info = WindowInfo(0, 0, 640, 480);
    strcpy(info.bg_texbut, "BG");
    MWinWindow* window = c->AddWindow("WIN", &info);
    MWinButton* list = window->AddButton("DECK", MWIN_BUTTON_LIST, "MWIN_TEXBUT_DEFAULT", "", 380, 40, 200, 20);
    list->SetFont("Main");
    ASSERT_TRUE(list->ListSetStringsCallback(10, Entry, nullptr));
    list->ListSetPosNoCallback(0);
    // A bright button the open column covers.
    AddStateTexBut(2, "UNDER", {1, 1, 1}, {1, 1, 1}, {1, 1, 1});
    // Added after the list, so in plain button order it would be drawn over it; the open column
    // must still come out on top.
    window->AddButton("UNDER", MWIN_BUTTON_PUSH, "UNDER", "", 380, 120, 200, 40);
    ASSERT_EQ(1, mwin->CreateGraphicsObjects());

    mwin->MouseMove(480.0f, 50.0f);
    mwin->HandleInput(2, 0, 1);
    mwin->HandleInput(2, 0, 0);
    ASSERT_TRUE(list->ListIsOpen());
    mwin->RenderMain();
    ReadFrame("ui_list_over_a_button");
    // Once through, the rows would show a fifth of the white (81, 112, 81).
    EXPECT_TRUE(Near(At(390, 140), 47, 83, 47)) << "the row over the bright button";
    // The same sum over the window's (51, 51, 204): blue gives 30.6 + 40.8 = 71.4 after one layer
    // and 30.6 + 14.3 = 44.9 after two.
    EXPECT_TRUE(Near(At(390, 100), 39, 75, 45)) << "the row over the blue window";
}
