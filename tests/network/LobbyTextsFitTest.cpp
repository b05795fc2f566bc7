// The lobby's Players Online table at 1280 x 800, full screen and in a window:
// every heading and every cell of the player's own row is drawn whole inside
// its column, and the headings at the size of the other tables' headings
// (smaller, a heading's thin strokes fell between the pixels: "Level" read
// "Leve" though every glyph lay inside its cell). The whole program reaches the lobby server program on
// 127.0.0.1 through its menu, on the null renderer.
#include "AccountRecord.h"
#include "DrawnTexts.h"
#include "LobbyProgram.h"
#include "MWinTabPanel.h"
#include "MainScreen.h"
#include "MpScreens.h"
#include "MpSelect.h"
#include "NetworkScreen.h"

namespace
{
class LobbyTextsFitTest : public LobbyProgramTest, public testing::WithParamInterface<int>
{
  protected:
    LobbyTextsFitTest()
    {
        windowParms = WindowedParms(1280, 800);
        windowParms.windowed = (char)GetParam();
    }
    void SetUp() override { StartSignedIn(); }
};
} // namespace

TEST_P(LobbyTextsFitTest, ThePlayersTablesHeadingsAndCellsFitTheirColumns)
{
    CribScreens* screens = game->GetScreens();
    screens->GetMainCC()->NetworkGameCB();
    MpSelectCC* select = screens->GetMpScreens()->GetMpSelectCC();
    select->ButtonsCallback(select->GetButton(MPSELECT_COMPETITIVE), nullptr);
    NetworkCC* lobbyScreen = screens->GetMpScreens()->GetNetworkCC();
    MWinTabPanel* table = (MWinTabPanel*)lobbyScreen->GetButton("Players");
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return LoggedIn() && table->GetNumRows() > 0; })) << EngLogErrorRecords();
    if (game->GetMWin()->IsPopupOn()) game->GetMWin()->PopupTurnOff();
    const double settled = PlatClockNowSeconds() + 2;
    FramesUntil([&] { return PlatClockNowSeconds() > settled; });
    ClearDrawnRecord();
    RunFrames(*program, 1);
    const _Dimension drawn = *table->GetDrawnAreaP();
    const float headingTop = drawn.y + table->GetRenderPreferences()->header_top_margin;
    _Dimension row;
    ASSERT_TRUE(table->GetRowDimensionForColumn(0, 0, &row));
    // Every glyph of the headings and of the first row lies inside the cell
    // it is cropped to; each shown column has its heading.
    int headings = 0;
    float last_crop = -1;
    const std::vector<DrawnQuad> quads = DrawnLayoutQuads();
    for (const DrawnQuad& q : quads)
    {
        const float x = (q.left + q.right) / 2, y = (q.top + q.bottom) / 2;
        if (y < headingTop || y > row.y + row.h || x < drawn.x || x > drawn.x + drawn.w || !q.cropped) continue;
        EXPECT_GE(q.left, q.crop_left - 0.5f)
            << q.left << ".." << q.right << " in " << q.crop_left << ".." << q.crop_right;
        EXPECT_LE(q.right, q.crop_right + 0.5f)
            << q.left << ".." << q.right << " in " << q.crop_left << ".." << q.crop_right;
        if (y < row.y && q.crop_left != last_crop)
        {
            headings++;
            last_crop = q.crop_left;
        }
    }
    // The competitive lobby shows the Level column.
    EXPECT_EQ(headings, 5);

    // The tallest glyph of a table's headings (the headings' own strip; a
    // glyph is narrower than any heading's backing).
    auto headingGlyphs = [&](MWinTabPanel* panel)
    {
        const _Dimension area = *panel->GetDrawnAreaP();
        const float top = area.y + panel->GetRenderPreferences()->header_top_margin;
        const float bottom = top + panel->GetHeaderHeight();
        float tallest = 0;
        for (const DrawnQuad& q : quads)
        {
            const float x = (q.left + q.right) / 2, y = (q.top + q.bottom) / 2;
            if (!q.cropped || y < top || y > bottom || x < area.x || x > area.x + area.w) continue;
            if (q.right - q.left > 20) continue;
            tallest = std::max(tallest, q.bottom - q.top);
        }
        return tallest;
    };
    MWinTabPanel* games = (MWinTabPanel*)lobbyScreen->GetButton("Games");
    ASSERT_NE(games, nullptr);
    EXPECT_GT(headingGlyphs(games), 0);
    EXPECT_NEAR(headingGlyphs(table), headingGlyphs(games), 0.05f);
}

INSTANTIATE_TEST_SUITE_P(FullScreenAndWindow, LobbyTextsFitTest, ::testing::Values(0, 1));
