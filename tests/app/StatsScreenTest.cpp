// The statistics screen: the totals and their texts, the filters, the graph
// of one row, the share bars, and the opponent list with delete, leave and
// return, on the whole program with the null renderer.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CribScreens.h"
#include "EngDebug.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "EngWindow.h"
#include "Game.h"
#include "MWin.h"
#include "MWinGraph.h"
#include "MWinTabPanel.h"
#include "MainConstants.h"
#include "PrefFolder.h"
#include "Program.h"
#include "ProgramWindow.h"
#include "ProgramStart.h"
#include "Resolution.h"
#include "ScopedEnv.h"
#include "Stats.h"
#include "StatsScreen.h"
#include "UserInfo.h"

namespace
{
// A record of a finished game; deals are given per side.
struct Deal
{
    int dealer, hand, crib, play, hand_muggins, crib_muggins, nibs;
};

_StatsGame Game_(int player, int opp, int long_game, const std::vector<Deal>& mine = {},
                 const std::vector<Deal>& theirs = {})
{
    _StatsGame g;
    memset(&g, 0, sizeof(g));
    g.Year = 2026;
    g.Month = 12;
    g.Day = 14;
    g.LongGame = (EngInt8)long_game;
    g.PlayerScore = player;
    g.OppScore = opp;
    g.NumDeals = (EngInt32)mine.size();
    for (size_t d = 0; d < mine.size(); d++)
        for (int s = 0; s < 2; s++)
        {
            const Deal& x = s == 0 ? mine[d] : theirs[d];
            _DealRecord& r = s == 0 ? g.PlayerDeals[d] : g.OppDeals[d];
            r = {(EngInt8)x.dealer,       (EngInt8)x.hand,         (EngInt8)x.crib, (EngInt8)x.play,
                 (EngInt8)x.hand_muggins, (EngInt8)x.crib_muggins, (EngInt8)x.nibs};
        }
    return g;
}

// The whole program on the null renderer, in a preference folder of its own,
// at the main menu with the stand-in player "Anna".
class StatsScreenTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/statscreen_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        home_env = std::make_unique<ProgramHome>(home);
        FreshPrefFolder();
        ResetProgramModules();
        SetUpDisplaySettings();
        program = std::make_unique<Program>();
        ASSERT_EQ(program->Init(nullptr, (char*)""), 1);
        _EngCreateWindowParms parms = WindowedParms(640, 480);
        ASSERT_EQ(program->CreateMainWindowAndDevice("Title", "Cribbage Class", &parms), 1);
        game = program->GetGame();
        mwin = game->GetMWin();
        Frame();
        options = game->GetUserOptions();
        SkipPlayerTypeQuestion(game);
        Frame();
        stats = game->GetStats();
        cc = game->GetScreens()->GetStatsCC();
        users = PrefFolderGetSubFolder("Users", 1);
        ASSERT_EQ(users.compare(0, home.size(), home), 0) << users;
        for (char& c : users)
            if (c == '\\') c = '/';
    }
    void TearDown() override
    {
        program->Shutdown();
        program.reset();
        EngMainResetForTests();
        DebugResetForTests();
        PrefFolderResetForTests();
        std::string command = "rm -rf '" + home + "'";
        EXPECT_EQ(0, system(command.c_str()));
    }
    void Frame() { RunFrames(*program, 1); }
    void WriteFile(const std::string& name, const std::vector<_StatsGame>& games)
    {
        std::vector<EngUInt8> bytes(STATS_HEADER_SIZE);
        StatsWriteHeader(STATS_VERSION, bytes.data());
        for (const _StatsGame& g : games)
        {
            EngUInt8 record[STATS_RECORD_SIZE];
            StatsWriteGame(&g, record);
            bytes.insert(bytes.end(), record, record + sizeof(record));
        }
        std::ofstream(users + "/" + name, std::ios::binary)
            .write((const char*)bytes.data(), (std::streamsize)bytes.size());
    }
    bool Exists(const std::string& name)
    {
        struct stat st;
        return stat((users + "/" + name).c_str(), &st) == 0;
    }
    void OpenScreen()
    {
        game->GetScreens()->GotoScreen(CRIB_SCREEN_STATS, nullptr);
        Frame();
        ASSERT_EQ(mwin->GetCurrentScreen(), CRIB_SCREEN_STATS);
        ASSERT_NE(cc->GetWindow(), nullptr);
    }
    // Totals of every loaded record that passes the filters.
    _StatsTotals Totals()
    {
        _StatsTotals t;
        memset(&t, 0, sizeof(t));
        for (int i = 0; i < stats->GetNumGames(); i++)
            cc->AddGameToTotals(&t, i);
        StatsCC::CompleteTotals(&t);
        return t;
    }
    MWinGraph* Graph(int member) { return static_cast<MWinGraph*>(cc->GetButton(member)); }
    bool Shown(int member) { return cc->GetButton(member) && cc->GetButton(member)->IsShown(); }

    std::string home, users;
    std::unique_ptr<ProgramHome> home_env;
    std::unique_ptr<Program> program;
    Game* game = nullptr;
    MWin* mwin = nullptr;
    _UserOptions* options = nullptr;
    Stats* stats = nullptr;
    StatsCC* cc = nullptr;
};

TEST_F(StatsScreenTest, TotalsCountWinsSkunksBestsAndAverages)
{
    // Deal 0: the player's 29 hand, 98 play and 29 hand muggins can be bests;
    // deal 1: a 30 hand and 99 play never are. The player deals once, the
    // opponent twice.
    WriteFile("Anna.sta",
              {Game_(121, 121, 1),
               Game_(121, 91, 1, {{0, 29, 30, 98, 29, 30, 1}, {1, 30, 4, 99, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0}},
                     {{0, 10, 0, 5, 0, 0, 0}, {1, 12, 8, 6, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0}}),
               Game_(121, 90, 0), Game_(100, 121, 1)});
    ASSERT_TRUE(stats->Load(0, nullptr));
    _StatsTotals t = Totals();
    const _StatsSideTotals& me = t.Side[0];
    const _StatsSideTotals& them = t.Side[1];
    const struct
    {
        int row;
        const char* mine;
        const char* theirs;
    } rows[] = {
        {0, "4", "4"}, // a tie is no win; +30 is no skunk, +31 is and counts twice
        {1, "3", "1"},
        {2, "1", "0"},
        {3, "115.8", "105.8"},
        {4, "29", "12"},
        {5, "29.5", "11.0"},
        {6, "4", "8"},
        {7, "34.0", "8.0"},
        {8, "98", "6"},
        {9, "65.7", "3.7"},
        {10, "29", "0"},
        {11, "9.7", "0.0"},
        {12, "0", "0"},
        {13, "15.0", "0.0"}, // 30 muggins from cribs over the opponent's two
                             // cribs
        {14, "1", "0"},
    };
    for (const auto& r : rows)
    {
        EXPECT_STREQ(me.Texts[r.row], r.mine) << r.row;
        EXPECT_STREQ(them.Texts[r.row], r.theirs) << r.row;
    }
    EXPECT_EQ(me.HandPoints, 59u);
    EXPECT_EQ(me.PlayPoints, 197u);
    EXPECT_EQ(me.Cribs, 1u);
    EXPECT_EQ(them.Cribs, 2u);
    // Shares: both 0 has none; the opponent's 0 leaves the player the whole bar.
    EXPECT_FLOAT_EQ(t.Shares[12], -2.0f);
    EXPECT_FLOAT_EQ(t.Shares[10], 1.0f);
    EXPECT_FLOAT_EQ(t.Shares[1], 0.75f);

    // No record: games played "0" and nothing else.
    stats->FreeGames();
    t = Totals();
    EXPECT_STREQ(t.Side[0].Texts[0], "0");
    EXPECT_STREQ(t.Side[1].Texts[1], "");
    EXPECT_FLOAT_EQ(t.Shares[0], -2.0f);
}

TEST_F(StatsScreenTest, HandAndCribAveragesCountOnlyTheHandsAndCribsCounted)
{
    // Deal 0, counted whole: the player deals, hand 8 and crib 6; the
    // opponent's hand 4. Deal 1, the opponent's, ends the game at some step:
    // what was not reached by then is no count.
    const Deal mine0 = {0, 8, 6, 3, 0, 0, 0}, theirs0 = {0, 4, 0, 2, 0, 0, 0};
    struct Case
    {
        const char* end;
        Deal mine1, theirs1;
        const char *hand, *crib, *their_hand, *their_crib;
    } cases[] = {
        {"won in the play", {1, 0, 0, 9, 0, 0, 0}, {1, 0, 0, 4, 0, 0, 0}, "8.0", "6.0", "4.0", "0.0"},
        {"on the player's hand, first", {1, 12, 0, 2, 0, 0, 0}, {1, 0, 0, 4, 0, 0, 0}, "10.0", "6.0", "4.0", "0.0"},
        {"on the dealer's hand", {1, 0, 0, 2, 0, 0, 0}, {1, 10, 0, 4, 0, 0, 0}, "4.0", "6.0", "7.0", "0.0"},
        {"on the crib", {1, 3, 0, 2, 0, 0, 0}, {1, 0, 5, 4, 0, 0, 0}, "5.5", "6.0", "2.0", "5.0"},
        {"by muggins on the player's hand", {1, 0, 0, 2, 0, 0, 0}, {1, 0, 0, 4, 2, 0, 0}, "4.0", "6.0", "4.0", "0.0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.end);
        WriteFile("Anna.sta", {Game_(61, 40, 0, {mine0, c.mine1}, {theirs0, c.theirs1})});
        ASSERT_TRUE(stats->Load(0, nullptr));
        const _StatsTotals t = Totals();
        EXPECT_STREQ(t.Side[0].Texts[5], c.hand);
        EXPECT_STREQ(t.Side[0].Texts[7], c.crib);
        EXPECT_STREQ(t.Side[1].Texts[5], c.their_hand);
        EXPECT_STREQ(t.Side[1].Texts[7], c.their_crib);
        // The play is in every deal.
        EXPECT_EQ(t.Side[0].Deals, 2u);
    }

    // Five deals of 7-point hands, the fifth won in the play: 28 over the 4
    // hands counted, not over 5 deals.
    const Deal seven_mine[] = {{0, 7, 0, 0, 0, 0, 0}, {1, 7, 0, 0, 0, 0, 0}};
    const Deal seven_theirs[] = {{0, 5, 0, 0, 0, 0, 0}, {1, 5, 0, 0, 0, 0, 0}};
    std::vector<Deal> mine, theirs;
    for (int d = 0; d < 4; d++)
    {
        mine.push_back(seven_mine[d % 2]);
        theirs.push_back(seven_theirs[d % 2]);
    }
    mine.push_back({0, 0, 0, 6, 0, 0, 0});
    theirs.push_back({0, 0, 0, 1, 0, 0, 0});
    WriteFile("Anna.sta", {Game_(61, 30, 0, mine, theirs)});
    ASSERT_TRUE(stats->Load(0, nullptr));
    EXPECT_STREQ(Totals().Side[0].Texts[5], "7.0");
}

TEST_F(StatsScreenTest, FiltersTakeTheLastGamesAndTheGameLength)
{
    WriteFile("Anna.sta", {Game_(121, 50, 1), Game_(121, 60, 1), Game_(61, 40, 0)});
    ASSERT_TRUE(stats->Load(0, nullptr));
    const struct
    {
        int range, length;
        const char* played;
    } cases[] = {
        {2, 0, "3"},                                         // last 5 of three
        {1, 0, "1"},                                         // the newest
        {1, 1, "0"},                                         // the newest only when long: it was short
        {1, 2, "1"},  {0, 1, "2"}, {6, 0, "3"}, {9, 0, "3"}, // a damaged profile's range counts all
        {-1, 0, "3"},
    };
    for (const auto& c : cases)
    {
        options->StatsChoice2 = c.range;
        options->StatsChoice1 = c.length;
        cc->ApplyFilters();
        EXPECT_STREQ(Totals().Side[0].Texts[0], c.played) << c.range << " " << c.length;
    }
}

TEST_F(StatsScreenTest, TheGraphPlotsTheLastEightyIncludedGames)
{
    std::vector<_StatsGame> games;
    for (int i = 0; i < 100; i++)
        games.push_back(Game_(121, i, 1));
    WriteFile("Anna.sta", games);
    options->StatsTab = 3; // average points won
    OpenScreen();
    MWinGraph* human = Graph(STATS_GRAPHHUMAN);
    MWinGraph* comp = Graph(STATS_GRAPHCOMP);
    ASSERT_NE(human, nullptr);
    ASSERT_NE(comp, nullptr);
    EXPECT_TRUE(human->IsShown());
    EXPECT_FALSE(Shown(STATS_GRAPHNODATATEXT));
    EXPECT_EQ(human->GetPlotMode(), MWIN_GRAPH_BARS);
    EXPECT_EQ(human->GetHorzCount(), 80);
    EXPECT_DOUBLE_EQ(comp->GetMarkValue(0), 20);
    EXPECT_DOUBLE_EQ(comp->GetMarkValue(79), 99);
    EXPECT_DOUBLE_EQ(human->GetMarkValue(79), 121);
    EXPECT_STREQ(human->GetAxisText(0), "121.0");
    EXPECT_STREQ(human->GetAxisText(1), "0.0");
    EXPECT_EQ(StatsCC::GraphGridFor(80), 0);

    // 26 plotted games have a grid line at every mark, 27 none.
    EXPECT_EQ(StatsCC::GraphGridFor(26), 2);
    EXPECT_EQ(StatsCC::GraphGridFor(27), 0);
    options->StatsChoice2 = 4; // last 25
    cc->ApplyFilters();
    EXPECT_EQ(human->GetHorzCount(), 25);

    // Games played has neither graph nor the note.
    options->StatsTab = 0;
    cc->UpdateGraph();
    EXPECT_FALSE(human->IsShown());
    EXPECT_FALSE(comp->IsShown());
    EXPECT_FALSE(Shown(STATS_GRAPHNODATATEXT));
    // A row outside the table goes back to row 0.
    options->StatsTab = 15;
    cc->UpdateGraph();
    EXPECT_EQ(options->StatsTab, 0);
}

TEST_F(StatsScreenTest, ExcludedGamesInsideTheSpanPlotZeroAndNoRecordShowsTheNote)
{
    WriteFile("Anna.sta", {Game_(121, 70, 1), Game_(61, 20, 0), Game_(121, 80, 1)});
    options->StatsTab = 1;     // games won
    options->StatsChoice1 = 1; // long games
    OpenScreen();
    MWinGraph* human = Graph(STATS_GRAPHHUMAN);
    EXPECT_EQ(human->GetHorzCount(), 3);
    EXPECT_DOUBLE_EQ(human->GetMarkValue(0), 2); // a skunk: two games won
    EXPECT_DOUBLE_EQ(human->GetMarkValue(1), 0);
    EXPECT_DOUBLE_EQ(human->GetMarkValue(2), 2);
    EXPECT_STREQ(cc->GetEntryText(1, 1), "4");

    options->StatsChoice1 = 2; // short games: one, so a one-game span
    cc->ApplyFilters();
    EXPECT_EQ(human->GetHorzCount(), 1);

    stats->FreeGames();
    cc->ApplyFilters();
    EXPECT_FALSE(human->IsShown());
    EXPECT_TRUE(Shown(STATS_GRAPHNODATATEXT));
    EXPECT_STREQ(cc->GetEntryText(0, 1), "0");
    EXPECT_STREQ(cc->GetEntryText(1, 1), "");
}

TEST_F(StatsScreenTest, ShareBarsHaveTwoCapsAndAStretchedMiddle)
{
    const _Dimension cell = {100, 50, 80, 20};
    _StatsBarPiece p[3];
    ASSERT_EQ(StatsCC::GetBarPieces(&cell, 0, 0.5f, p), 3);
    // Bar area 102, 52, 76 wide, 8 high; length 9 + 0.5 x 67 = 42.5.
    const float expected[3][6] = {
        {102, 52, 3, 8, 0.0f, 0.1f}, {105, 52, 33.5f, 8, 0.1f, 0.9f}, {138.5f, 52, 6, 8, 0.9f, 1.0f}};
    for (int i = 0; i < 3; i++)
    {
        EXPECT_FLOAT_EQ(p[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(p[i].y, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(p[i].w, expected[i][2]) << i;
        EXPECT_FLOAT_EQ(p[i].h, expected[i][3]) << i;
        EXPECT_FLOAT_EQ(p[i].u0, expected[i][4]) << i;
        EXPECT_FLOAT_EQ(p[i].u1, expected[i][5]) << i;
    }
    // The opponent's bar lies right below; a full share fills the area.
    ASSERT_EQ(StatsCC::GetBarPieces(&cell, 1, 1.5f, p), 3);
    EXPECT_FLOAT_EQ(p[0].y, 60);
    EXPECT_FLOAT_EQ(p[2].x + p[2].w, 178);
    EXPECT_EQ(StatsCC::GetBarPieces(&cell, 0, 0, p), 0);
    EXPECT_EQ(StatsCC::GetBarPieces(&cell, 0, -2, p), 0);
    // A cell too narrow for a middle gets the two caps side by side.
    const _Dimension narrow = {0, 0, 12, 20};
    ASSERT_EQ(StatsCC::GetBarPieces(&narrow, 0, 0.5f, p), 2);
    EXPECT_FLOAT_EQ(p[1].x, 5);
    EXPECT_FLOAT_EQ(p[1].w, 6);

    // The sides' shares of the table: none for 0 and 0, all of it for x and 0.
    WriteFile("Anna.sta", {Game_(121, 0, 1, {{0, 12, 0, 0, 0, 0, 0}}, {{0, 0, 0, 0, 0, 0, 0}})});
    OpenScreen();
    EXPECT_FLOAT_EQ(cc->GetSideShare(4, 0), 1);
    EXPECT_FLOAT_EQ(cc->GetSideShare(4, 1), 0);
    EXPECT_LE(cc->GetSideShare(6, 0), 0);
    EXPECT_FLOAT_EQ(cc->GetSideShare(6, 1), 0);
}

TEST_F(StatsScreenTest, TheTableHasItsHeaderLabelsAndColours)
{
    WriteFile("Anna.sta", {Game_(121, 50, 1)});
    WriteFile("Anna_12_Zed.sta", {Game_(61, 40, 0)});
    OpenScreen();
    EXPECT_STREQ(cc->GetEntryText(-1, 0), "Statistic");
    EXPECT_STREQ(cc->GetEntryText(-1, 1), "You");
    EXPECT_STREQ(cc->GetEntryText(-1, 2), "Computer");
    EXPECT_STREQ(cc->GetEntryText(-1, 3), "Graph");
    EXPECT_STREQ(cc->GetEntryText(5, 0), "Avg. Hand Score");
    EXPECT_STREQ(cc->GetEntryText(7, 0), "Avg. Crib Score");
    EXPECT_STREQ(cc->GetEntryText(14, 0), "Number of His Nibs");
    EXPECT_STREQ(cc->GetEntryText(15, 0), "");
    EXPECT_STREQ(cc->GetEntryText(0, 3), "");
    EXPECT_FLOAT_EQ(StatsCC::GetEntryColour(-1, 2)->g, 0.8118f);
    EXPECT_FLOAT_EQ(StatsCC::GetEntryColour(20, 0)->b, 0.8902f);
    EXPECT_EQ(StatsCC::GetEntryColour(20, 1), nullptr);
    EXPECT_FLOAT_EQ(StatsCC::GetEntryColour(3, 2)->r, 1.0f);
    EXPECT_EQ(StatsCC::GetEntryColour(3, 3), nullptr);

    // An online opponent's games from the list.
    ASSERT_TRUE(cc->SelectOpponent(12, "Zed"));
    EXPECT_STREQ(cc->GetEntryText(-1, 2), "Zed");
    EXPECT_STREQ(cc->GetEntryText(1, 1), "1");
    EXPECT_STREQ(cc->GetEntryText(3, 2), "40.0");
    EXPECT_FALSE(cc->SelectOpponent(13, "Zed"));
}

TEST_F(StatsScreenTest, DeleteLeaveAndReturn)
{
    WriteFile("Anna.sta", {Game_(121, 50, 1)});
    WriteFile("Anna_3_Bob.sta", {Game_(121, 60, 1)});
    WriteFile("Anna_7_Bob.sta", {Game_(121, 70, 1), Game_(121, 71, 1)});
    WriteFile("Anna_9_abcdefghijklmnopqrst.sta", {Game_(61, 1, 0)});
    OpenScreen();
    MWinButton* list = cc->GetButton(STATS_OPP);
    EXPECT_EQ(list->ListGetPos(), 0);
    EXPECT_STREQ(cc->GetEntryText(0, 1), "1");

    // Delete with the computer selected removes the player's own file.
    cc->AfterOppDelete(0);
    EXPECT_TRUE(Exists("Anna.sta"));
    cc->AfterOppDelete(1);
    EXPECT_FALSE(Exists("Anna.sta"));
    EXPECT_TRUE(Exists("Anna_3_Bob.sta"));
    EXPECT_STREQ(cc->GetEntryText(0, 1), "0");
    EXPECT_STREQ(cc->GetEntryText(3, 1), "");

    // Leaving with the computer stores no name.
    strcpy(options->StatsOpponent, "Bob");
    cc->Leave();
    Frame();
    EXPECT_EQ(options->StatsOpponent[0], 0);
    EXPECT_FALSE(stats->AreOppsLoaded());

    // Back with a stored name, the last entry of that name is chosen.
    strcpy(options->StatsOpponent, "Bob");
    OpenScreen();
    list = cc->GetButton(STATS_OPP);
    EXPECT_EQ(list->ListGetPos(), 2);
    EXPECT_EQ(stats->GetOppID(2), 7u);
    EXPECT_STREQ(cc->GetEntryText(0, 1), "2");

    // A name of the whole 20 characters is stored and found again.
    ASSERT_TRUE(cc->SelectOpponent(9, "abcdefghijklmnopqrst"));
    cc->Leave();
    Frame();
    EXPECT_EQ(0, memcmp(options->StatsOpponent, "abcdefghijklmnopqrst", 20));
    OpenScreen();
    EXPECT_EQ(cc->GetButton(STATS_OPP)->ListGetPos(), 3);

    // The opponent's delete removes that file only.
    cc->AfterOppDelete(1);
    EXPECT_FALSE(Exists("Anna_9_abcdefghijklmnopqrst.sta"));
    EXPECT_TRUE(Exists("Anna_7_Bob.sta"));
}

TEST_F(StatsScreenTest, TheButtonsAskAndTell)
{
    OpenScreen();
    EXPECT_TRUE(cc->ButtonsCallback(cc->GetButton(STATS_OPPINFO), nullptr));
    ASSERT_TRUE(mwin->IsPopupOn());
    mwin->PopupTurnOff();
    EXPECT_TRUE(cc->ButtonsCallback(cc->GetButton(STATS_OPPDEL), nullptr));
    ASSERT_TRUE(mwin->IsPopupOn());
    mwin->PopupTurnOff();
    EXPECT_FALSE(cc->ButtonsCallback(cc->GetButton(STATS_MAINBG), nullptr));
    EXPECT_STREQ(cc->GetButton(STATS_GRAPHNODATATEXT)->GetTextP(), "Not enough data.");
}
} // namespace
