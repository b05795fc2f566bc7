// The rankings screen drawn by the whole program on the OpenGL device (SDL's
// offscreen driver) and read back, its table fetched from a script on
// 127.0.0.1. Saved as PNG when CRIBBAGE_SCREENSHOT_DIR is set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "Account.h"
#include "AccountScreens.h"
#include "CribScreens.h"
#include "CurlInterface.h"
#include "EngLogProbe.h"
#include "EngMemory.h"
#include "Game.h"
#include "LocalWebServer.h"
#include "MWin.h"
#include "MWinTabPanel.h"
#include "OnlineSettings.h"
#include "PlatRender.h"
#include "Program.h"
#include "ProgramStart.h"
#include "ProgramWindow.h"
#include "ScopedEnv.h"
#include "ScreenFrame.h"
#include "TextContrast.h"
#include "UserClass.h"
#include "WebServiceCodec.h"

// Feeds the rankings screen a made-up table and judges the picture by the colours of its rows. The
// table is sealed with the rankings key and served by a local web server, which counts the
// requests. The program then starts with a signed-in player, opens the screen and draws it; row
// rectangles and the frame are taken while it still runs. The checks come after shutdown and
// clean-up, working on those copies. The weak declaration leaves the address null where the leak
// checker is not linked in, hence the test before the call.
extern "C" void __lsan_enable() __attribute__((weak));

namespace
{
using Json = nlohmann::json;

// The strongest colour cast of a rectangle's brightest pixels: how far green
// stands above red, and the brightest pixel's darkest channel.
struct RowLook
{
    // Starts at 0, so a row with no pixel greener than red reports 0, not a negative number.
    int green_over_red = 0;
    // The darkest channel tells white from a strong colour: (255, 255, 255) gives 255, but (0,
    // 255, 0) gives 0.
    int whitest = 0;
};

// The two maxima are kept apart and may come from different pixels of the row.
RowLook Look(const Frame& frame, const _Dimension& area)
{
    RowLook look;
    for (int y = (int)area.y + 1; y < (int)(area.y + area.h) - 1; y++)
        for (int x = (int)area.x; x < (int)(area.x + area.w); x++)
        {
            // A row may reach past the 640 x 480 frame, where the index below would leave the
            // buffer or wrap into another line.
            if (x < 0 || y < 0 || x >= 640 || y >= 480) continue;
            const unsigned char* p = &frame[(y * 640 + x) * 4];
            look.green_over_red = std::max(look.green_over_red, (int)p[1] - (int)p[0]);
            look.whitest = std::max(look.whitest, (int)std::min({p[0], p[1], p[2]}));
        }
    return look;
}
} // namespace

TEST(AccountRankingsScreenshotTest, TheTopOfTheTableAndTheRowsAroundThePlayer)
{
    char pattern[] = "/tmp/rankingshot_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string home = pattern;

    const char* top_names[] = {"Marguerite", "Oskar",  "Theodora", "Ludwig",   "Beatrix",
                               "Casimir",    "Ingrid", "Fenwick",  "Rosalind", "Barnaby"};
    const char* near_names[] = {"Hollis",  "Wren",   "Maximilian", "Juniper", "Percival", "Odette", "Quentin", "Anna",
                                "Saoirse", "Tobias", "Ulrika",     "Vaughn",  "Winifred", "Xavier", "Yolanda"};
    // The 15 rows around the player fill positions 95 to 109. Anna is at index 7 of near_names,
    // which makes her 95 + 7 = 102, the third number. Moving her name means changing that number
    // and the expected own row.
    Json document = {{"range", {95, 109, 102}}, {"values", Json::array()}, {"top", Json::array()}};
    for (int i = 0; i < 10; i++)
        document["top"].push_back({top_names[i], 2210 - 37 * i, 240 - 13 * i, 180 - 12 * i, 60 - i});
    for (int i = 0; i < 15; i++)
        document["values"].push_back({near_names[i], 1441 - 3 * i, 40 + (i * 7) % 23, 20 + (i * 5) % 11, 18 + i % 5});
    std::string sealed;
    // The zero byte is sealed along with the JSON text, so the opened text carries its own end.
    ASSERT_TRUE(
        webcodec::Seal(OnlineSettingsGetKey(ONLINE_KEY_RANKINGS), document.dump() + std::string(1, '\0'), &sealed));
    LocalWebServer web;
    int requests = 0;
    web.server.Post("/cgi-bin/network/GetRatingsIG.fcgi",
                    [&](const httplib::Request&, httplib::Response& response)
                    {
                        requests++;
                        response.set_content("Y " + sealed, "text/plain");
                    });
    ASSERT_TRUE(web.Start());

    // Declared outside the block because the checks read them after the program and its panel are
    // gone.
    Frame shot;
    EngUInt32 screen = 0;
    int rows = 0, own = -1;
    _Dimension top_row{}, own_row{}, near_row{}, far_row{};
    {
        // Both stay in force until the block ends; the program, declared later, is destroyed
        // before they are undone.
        ProgramHome home_env(home);
        ScopedEnv site("CRIBBAGE_WEB_SITE", web.Url("").c_str());
        FreshPrefFolder();
        ResetProgramModules();
        UseOpenGLRenderer();
        SetUpDisplaySettings();
        Program program;
        ASSERT_EQ(program.Init(nullptr, (char*)""), 1);
        _EngCreateWindowParms parms = WindowedParms(640, 480);
        ASSERT_EQ(program.CreateMainWindowAndDevice("Title", "Cribbage Class", &parms), 1);
        Game* game = program.GetGame();
        MWin* mwin = game->GetMWin();
        RunFrames(program, 2);
        ASSERT_EQ(mwin->GetCurrentScreen(), GAME_MAIN_SCREEN_ID) << EngLogErrorRecords();
        SkipPlayerTypeQuestion(game);
        game->GetScreens()->GetMainCC()->DestroyGraphics();
        Account* account = game->GetUser()->GetAccount();
        char* hash = Account_GetPasswordHashFromPassword("s3cret");
        // The account is filled in directly, without the sign-in screen. Its name has to match the
        // "Anna" of near_names, whose row is expected as the player's own.
        ASSERT_TRUE(
            account->SetupFromNetworkAccount(ACCOUNT_TYPE_OWN, "Anna", hash, nullptr, "anna@example.org", "GB", 1));
        EngFree(hash, 0, ENG_FN);

        game->GetScreens()->GotoScreen(ACCOUNT_SCREEN_RANKINGS, nullptr);
        RunFrames(program, 30);
        screen = mwin->GetCurrentScreen();
        AccRankingsCC* rankings = game->GetScreens()->GetAccountScreens()->GetRankingsCC();
        MWinTabPanel* panel = rankings->GetTabPanel(ACCRNK_RANKINGS);
        ASSERT_NE(panel, nullptr);
        rows = panel->GetNumRows();
        own = rankings->FindOwnRow();
        // Joins the cells of columns 0 to 5 into one rectangle: left edge, top and height from the
        // first, width up to the right edge of the last.
        auto area = [&](int row, _Dimension* out)
        {
            _Dimension first{}, last{};
            panel->GetRowDimensionForColumn(row, 0, &first);
            panel->GetRowDimensionForColumn(row, 5, &last);
            *out = first;
            out->w = last.x + last.w - first.x;
        };
        area(panel->GetFirstDisplayedRow(), &top_row);
        area(own, &own_row);
        area(own + 1, &near_row);
        area(panel->GetLastDisplayedRow(), &far_row);
        // No frame runs between measuring the rows and this grab, so the rectangles fit the
        // pixels.
        shot = Grab("account_rankings");
        program.Shutdown();
    }
    PlatRenderSetKind(PLAT_RENDER_NULL);
    EngMainResetForTests();
    PrefFolderResetForTests();
    if (__lsan_enable) __lsan_enable();
    EXPECT_EQ(0, system(("rm -rf '" + home + "'").c_str()));

    EXPECT_EQ(screen, (EngUInt32)ACCOUNT_SCREEN_RANKINGS);
    EXPECT_EQ(requests, 1);
    ASSERT_EQ(rows, 25);
    // The 10 leaders come first, then Anna's index 7 among the rows around her: 10 + 7 = 17, of 10
    // + 15 = 25 rows.
    ASSERT_EQ(own, 17);
    // The player's row is white and the brightest; its neighbour a little
    // dimmer, the rows far off dimmer still, and the leaders' rows green.
    const RowLook mine = Look(shot, own_row), next = Look(shot, near_row), far = Look(shot, far_row);
    EXPECT_GT(mine.whitest, 200);
    EXPECT_LT(mine.green_over_red, 30);
    EXPECT_GT(mine.whitest, next.whitest);
    EXPECT_GT(next.whitest, far.whitest);
    EXPECT_GT(Spread(shot, (int)own_row.x, (int)own_row.y, (int)own_row.w, (int)own_row.h), 100.0);
    // The player's position, in the first column, reads clearly.
    EXPECT_GE(TextContrast(shot, (int)own_row.x + 2, (int)own_row.y + 2, 34, (int)own_row.h - 4), 4.5);
    // The panel may have scrolled, so its first visible row need not be a leader. With equal row
    // heights, more than 8 rows above row 17 means row 8 or higher up, well within leaders 0 to 9;
    // otherwise the green check is skipped.
    if (top_row.y < own_row.y - own_row.h * 8)
    {
        EXPECT_GT(Look(shot, top_row).green_over_red, 40);
    }
}
