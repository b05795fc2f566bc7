// A lobby-like table (header with its sort arrow, alternate rows, a selected
// row, column separators and its scrollbar) and an empty table, drawn on the
// real OpenGL device and read back.
#include <string>

#include "MWinGLFixture.h"
#include "MWinScriptButton.h"
#include "MWinTabPanel.h"

namespace
{
class MWinTabPanelScreenshotTest : public MWinGLFixture
{
};

const int k_header[3] = {102, 102, 102};
const int k_arrow[3] = {255, 230, 0};
const int k_row[3] = {25, 76, 25};
const int k_alternate[3] = {25, 102, 51};
const int k_selected[3] = {204, 102, 0};
const int k_empty[3] = {76, 25, 76};
const int k_separator[3] = {255, 255, 255};
const int k_bar_back[3] = {38, 38, 38};
const int k_bar_thumb[3] = {153, 153, 230};

int g_most_row_asked = -2;

const char* LobbyText(int row, int column, MWinTabPanel*)
{
    static const char* k_header_texts[4] = {"Name", "Rating", "Games", "Country"};
    static std::string text;
    if (row < 0) return k_header_texts[column];
    switch (column)
    {
    case 0:
        text = "Player " + std::to_string(row + 1);
        break;
    case 1:
        text = std::to_string(1500 + 7 * row);
        break;
    case 2:
        text = std::to_string(3 * row);
        break;
    default:
        text = row % 2 ? "CA" : "UK";
        break;
    }
    return text.c_str();
}

const char* EmptyText(int row, int, MWinTabPanel*)
{
    if (row > g_most_row_asked) g_most_row_asked = row;
    return row < 0 ? "Empty" : "row";
}
} // namespace

TEST_F(MWinTabPanelScreenshotTest, ALobbyTableAndAnEmptyOne)
{
    struct Slot
    {
        int slot;
        const char* id;
        const int* colour;
    } slots[] = {{19, "HEAD", k_header},     {8, "UP", k_arrow},       {7, "DOWN", k_arrow},
                 {21, "ROW", k_row},         {22, "ALT", k_alternate}, {23, "SEL", k_selected},
                 {24, "EMPTY", k_empty},     {20, "SEP", k_separator}, {12, "VBACK", k_bar_back},
                 {11, "VTHUMB", k_bar_thumb}};
    for (const Slot& s : slots)
        AddPlainTexBut(s.slot, s.id, s.colour[0] / 255.0f, s.colour[1] / 255.0f, s.colour[2] / 255.0f);

    MWinCollection* c = mwin->GetDesktop()->AddCollection("SCREEN");
    _MWinWindowCreateInfo info = WindowInfo(20, 20, 600, 440);
    MWinWindow* w = c->AddWindow("WIN", &info);
    // Drawn at (40, 40), 560 x 200: the header 40..60, eight rows of 22.25 below it,
    // the scrollbar at 568..598 and four columns of 130.5 from 42.
    MWinTabPanel* lobby = w->AddTabPanel("LOBBY", "MWIN_TEXBUT_NONE", 20, 20, 560, 200);
    ASSERT_TRUE(lobby->SetFont("Main"));
    lobby->SetTextColour(1, 1, 1, 1);
    lobby->SetTextScale(0.7f, 0.7f);
    lobby->SetPreferencesValues(1, 1, 1, 1, 0, 1, 0);
    lobby->SetRenderPreferencesValues(-1, -1, -1, -1, -1, -1, -1, -1, 1, -1, -1);
    ASSERT_TRUE(lobby->SetEntryCallback(20, 4, 8, LobbyText));
    lobby->SetSortInfo(1, 0, 0);
    lobby->SelectRow(3, 1, 0, 0);
    ASSERT_TRUE(lobby->IsScrollable());

    MWinTabPanel* empty = w->AddTabPanel("EMPTY", "MWIN_TEXBUT_NONE", 20, 240, 300, 120);
    ASSERT_TRUE(empty->SetFont("Main"));
    empty->SetTextColour(1, 1, 1, 1);
    empty->SetTextScale(0.7f, 0.7f);
    empty->SetPreferencesValues(1, 1, 1, 1, 0, 1, 0);
    empty->SetRenderPreferencesValues(-1, -1, -1, -1, -1, -1, -1, -1, 1, -1, -1);
    ASSERT_TRUE(empty->SetEntryCallback(0, 3, 4, EmptyText));

    ASSERT_EQ(1, mwin->CreateGraphicsObjects());
    mwin->RenderMain();
    ReadFrame("ui_tab_panels");

    auto is = [this](float x, float y, const int* c) { return Near(At(x, y), c[0], c[1], c[2]); };
    EXPECT_TRUE(is(46, 44, k_header));
    EXPECT_TRUE(is(560, 56, k_header));
    EXPECT_TRUE(is(299, 50, k_arrow)); // at the right edge of the sorted column
    EXPECT_TRUE(is(46, 64, k_row));
    EXPECT_TRUE(is(46, 86, k_alternate));
    EXPECT_TRUE(is(46, 108, k_row));
    EXPECT_TRUE(is(46, 130, k_selected)); // row 3
    EXPECT_TRUE(is(560, 146, k_selected));
    EXPECT_TRUE(is(46, 154, k_row));
    EXPECT_TRUE(is(46, 236, k_alternate));       // row 7 reaches the bottom margin
    EXPECT_TRUE(Near(At(46, 241), 51, 51, 204)); // the window below the table
    // Separators between the columns, half transparent over the rows.
    const std::array<int, 3> over_row = At(172, 64);
    EXPECT_GT(over_row[0], k_row[0] + 60);
    EXPECT_TRUE(is(165, 64, k_row));
    // The texts: header and cells, nothing in the margins.
    EXPECT_GT(BrightIn(42, 40, 172, 60), 20);
    EXPECT_GT(BrightIn(42, 60, 172, 82), 20);
    EXPECT_GT(BrightIn(434, 126, 560, 149), 10);
    // The scrollbar at the top of its track.
    EXPECT_TRUE(is(583, 75, k_bar_thumb));
    EXPECT_TRUE(is(583, 200, k_bar_back));
    EXPECT_TRUE(is(570, 75, k_bar_back));

    // The empty table: its header and empty row backgrounds, and no row was asked for.
    EXPECT_TRUE(is(46, 264, k_header));
    EXPECT_GT(BrightIn(42, 260, 338, 280), 20);
    EXPECT_TRUE(is(46, 300, k_empty));
    EXPECT_EQ(0, BrightIn(42, 282, 338, 358));
    EXPECT_EQ(-1, g_most_row_asked);
    EXPECT_EQ(-1, empty->GetFirstSelectedRow());
}

TEST_F(MWinTabPanelScreenshotTest, AScriptBoxDrawsItsParagraphsInTheirStyles)
{
    AddPlainTexBut(12, "VBACK", k_bar_back[0] / 255.0f, k_bar_back[1] / 255.0f, k_bar_back[2] / 255.0f);
    MWinCollection* c = mwin->GetDesktop()->AddCollection("SCREEN");
    _MWinWindowCreateInfo info = WindowInfo(20, 20, 600, 440);
    MWinWindow* w = c->AddWindow("WIN", &info);
    // Drawn at (40, 40), 400 x 60: three lines of text in two paragraphs, one line shown at a time.
    MWinScriptButton* box = w->AddScriptButton("HELP", "MWIN_TEXBUT_NONE", 20, 20, 400, 60);
    ASSERT_TRUE(box->SetFont("Main"));
    box->SetTextColour(1, 1, 1, 1);
    ASSERT_TRUE(box->SetStyle(1, 1, 0, 0, 1, 1));
    const char* text = "Red title line\nWhite body text";
    const _MWinScriptParagraph paragraphs[2] = {{1, 0, 0, 14, 30, 1, 1, 0}, {0, 0, 15, 30, 30, 1, 1, 1}};
    ASSERT_TRUE(box->SetScriptForTests(text, paragraphs, 2, 2, 2, 1));
    ASSERT_EQ(1, mwin->CreateGraphicsObjects());
    mwin->RenderMain();
    ReadFrame("ui_script_box");
    int red = 0;
    for (int y = 40; y < 70; y++)
        for (int x = 40; x < 440; x++)
            red += Near(At((float)x, (float)y), 255, 0, 0, 60);
    EXPECT_GT(red, 20);                        // the first paragraph in style 1
    EXPECT_GT(BrightIn(40, 40, 440, 100), 20); // the second in the button's white
    EXPECT_EQ(0, BrightIn(260, 40, 640, 480)); // both left-aligned, inside the box
    EXPECT_FALSE(LogHas("Multi-line not working"));
    EXPECT_FALSE(LogHas("Something wrong"));
}
