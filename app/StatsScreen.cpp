/*
 * Runs the statistics screen: loads the saved games against one opponent, filters them by length
 * and range, sums them per side into a table with share bars, and graphs the selected row game by
 * game. StartingCB ties the widgets to the user options and loads the opponents, then
 * OpponentChanged loads the games and ApplyFilters refreshes table and graph. Both of these zero a
 * totals struct, add games to it and complete it, in that order. The widgets write into the user
 * options and the methods read the choices back from there. Leave stores the opponent and frees
 * the loaded data.
 */
#include "StatsScreen.h"

#include <cstdio>
#include <cstring>

#include "CribScreens.h"
#include "EngDebug.h"
#include "EngDevice.h"
#include "EngMain.h"
#include "EngMemory.h"
#include "EngWhichDevice.h"
#include "Game.h"
#include "GameLayout.h"
#include "MWin.h"
#include "MWinDesktop.h"
#include "MWinGraph.h"
#include "MWinScreens.h"
#include "MWinTabPanel.h"
#include "MWinWindow.h"
#include "Stats.h"
#include "UserInfo.h"

// clang-format off
const char stats_labels[STATS_NUM_ROWS][STATS_LABEL_SIZE] = {
    "Games Played",        "Games Won",           "Skunks",
    "Avg. Points Won",     "Best Hand Score",     "Avg. Hand Score",
    "Best Crib Score",     "Avg. Crib Score",    "Best Play Points",
    "Avg. Play Points",    "Best Muggins (Hand)", "Avg. Muggins (Hand)",
    "Best Muggins (Crib)", "Avg. Muggins (Crib)", "Number of His Nibs"};

// Indexed by the option StatsChoice2: how many of the latest games count, -1 for no limit. The
// range lists offer the first five entries; 50 and 100 apply when the option already holds 5 or 6.
const int stats_range_limits[STATS_NUM_RANGES] = {-1, 1, 5, 10, 25, 50, 100};

namespace
{
// Both row macros fill _ScreenRow by position, so their values must keep the order of its fields.
#define STATS_ROW(member, id, kind, texbut, caption, x, y, w, h, sx, sy)                                               \
    {                                                                                                                  \
        member, id, kind, texbut, caption, x, y, w, h, "Main", 1, 1, 1, 0.7f, sx, sy, 1, 0, 0, 0, 0, 0, 0              \
    }
#define STATS_LABEL_ROW(member, id, caption, x, y, w, h, sx, sy)                                                       \
    {                                                                                                                  \
        member, id, MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", caption, x, y, w, h, "Main", 1, 1, 1, 0.7f, sx, sy, 1, 1, 1, \
            1, 1, 0.597f, 0                                                                                            \
    }

// The two choice members, STATS_GAMELENGTHS_CHOICE and STATS_TIME_CHOICE, have no row here, so
// code that fetches a button has to test it. The places of the graphs and of the no-data text are
// just starting values: StartingCB moves them onto GraphBg.
const _ScreenRow k_stats_rows[] = {
    {STATS_MAINBG,
     "MainBg",
     MWIN_BUTTON_PUSH,
     "Back1",
     "",
     5,
     5,
     550,
     430,
     "Main",
     0,
     0,
     0,
     0.7f,
     0.9f,
     1.8f,
     1,
     0,
     0,
     0,
     0,
     0,
     0},
    STATS_LABEL_ROW(STATS_FILTERTEXT, "FilterText", "GAME TYPE", 20, 95, 135.15f, 15, 0.9f, 0.95f),
    STATS_ROW(STATS_GAMELENGTHS, "GameLengths", MWIN_BUTTON_PANEL, "MWIN_TEXBUT_DEFAULT", "All Game Lengths", 20, 115,
              135.15f, 60, 1, 1),
    STATS_ROW(STATS_TIME, "Time", MWIN_BUTTON_PANEL, "MWIN_TEXBUT_DEFAULT", "Time", 20, 205, 135.15f, 100, 1, 1),
    STATS_LABEL_ROW(STATS_RANGETEXT, "RangeText", "RANGE", 20, 190, 135.15f, 15, 0.9f, 0.95f),
    STATS_ROW(STATS_STATS, "Stats", MWIN_BUTTON_TAB_PANEL, "Back3", "", 180, 20, 365, 300, 0.9f, 0.95f),
    STATS_LABEL_ROW(STATS_OPPTEXT, "OppText", "Opponent", 20, 20, 135.15f, 15, 1, 1),
    STATS_ROW(STATS_OPP, "Opp", MWIN_BUTTON_LIST, "MWIN_TEXBUT_DEFAULT", "Row 1", 20, 40, 135.15f, 25, 1, 1),
    STATS_ROW(STATS_OPPINFO, "OppInfo", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Info.", 565, 5, 70, 25, 1, 1),
    STATS_ROW(STATS_OPPDEL, "OppDel", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Delete", 565, 40, 70, 25, 0.9f, 0.95f),
    STATS_ROW(STATS_GRAPHBG, "GraphBg", MWIN_BUTTON_PUSH, "Back3", "", 15, 325, 530, 100, 0.9f, 0.95f),
    STATS_ROW(STATS_GRAPHCOMP, "GraphComp", MWIN_BUTTON_GRAPH, "MWIN_TEXBUT_NONE", "", 405, 350, 105, 45, 0.9f, 0.95f),
    STATS_ROW(STATS_GRAPHHUMAN, "GraphHuman", MWIN_BUTTON_GRAPH, "MWIN_TEXBUT_NONE", "", 95, 345, 105, 45, 0.9f, 0.95f),
    STATS_ROW(STATS_GRAPHNODATATEXT, "GraphNoDataText", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "Not enough data.", 560,
              345, 65, 45, 0.9f, 0.95f),
};
// clang-format on
const _ScreenTable k_stats_normal = {0,   30,           640,
                                     450, k_stats_rows, (int)(sizeof(k_stats_rows) / sizeof(k_stats_rows[0]))};
const _ScreenDef k_stats_def = {"Stats",
                                "MainWin",
                                0,
                                "MWIN_TEXBUT_DEFAULT",
                                "MWIN_TEXBUT_NONE",
                                "MWIN_TEXBUT_DEFAULT",
                                {&k_stats_normal, nullptr, nullptr, nullptr, nullptr},
                                STATS_NUM_MEMBERS};

// The widgets store the index of the picked text in the options. The length texts must therefore
// stay in the order IsGameIncluded tests (1 long, 2 short), and the range texts in the order of
// stats_range_limits. The panel and choice forms share one variable, so their orders must match
// too.
const char* const k_length_panel[] = {"All Games", "Long Games", "Short Games"};
const char* const k_range_panel[] = {"All Games", "Last Game", "Last 5 Games", "Last 10 Games", "Last 25 Games"};
const char* const k_length_choice[] = {"All", "Long", "Short"};
const char* const k_range_choice[] = {"All", "Last", "Last 5", "Last 10", "Last 25"};
// These two counts must match the text arrays above: they are passed to the widgets as lengths and
// cap the page sizes in StartingCB.
#define STATS_NUM_LENGTHS 3
#define STATS_NUM_RANGE_ENTRIES 5

// The graph's place inside its background, by device layout: left inset and
// width taken off.
const float k_graph_insets[5][2] = {{50, 60}, {95, 105}, {75, 85}, {80, 90}, {65, 75}};

// Rows shown with one decimal.
bool IsAverageRow(int row)
{
    // Indexes into stats_labels, from 3 "Avg. Points Won" to 13 "Avg. Muggins (Crib)"; moving a
    // label means changing this test and the row numbers in the totals as well.
    return row == 3 || row == 5 || row == 7 || row == 9 || row == 11 || row == 13;
}

// Formats table cells and the graph's scale texts alike. An average of 40.333 becomes "40.3";
// other rows are cut to a whole number.
void FormatValue(char* out, int size, int row, double value)
{
    if (IsAverageRow(row))
        snprintf(out, (size_t)size, "%.1f", (double)(float)value);
    else
        snprintf(out, (size_t)size, "%d", (int)value);
}

const char* StatsControlFillMainPanelCB(int row, int column, MWinTabPanel* panel)
{
    // The context is the controller that StartingCB hands to the table with SetContext.
    StatsCC* cc = panel ? static_cast<StatsCC*>(panel->GetContext(1)) : nullptr;
    return cc ? cc->GetEntryText(row, column) : "";
}

const _ColourRGBA* StatsControlEntryColourCB(int row, int column, MWinTabPanel*)
{
    return StatsCC::GetEntryColour(row, column);
}

// List entries and the opponent numbers of Stats are the same, so the entry is passed straight on.
// The controller arrives as the user pointer given with ListSetStringsCallback.
const char* StatsControlOppListCB(int entry, MWinButton*, void* user)
{
    StatsCC* cc = static_cast<StatsCC*>(user);
    Stats* stats = cc ? cc->GetStats() : nullptr;
    return stats ? stats->GetOppName(entry) : "?";
}

// Receives the controller given to PopupOkCancel, which must therefore still exist when the popup
// is answered.
void StatsControlAfterOppDeletePopupCB(MWin*, char result, void* user)
{
    DebugAssert(user != nullptr, ENG_FN, "%s", "No user");
    if (user) static_cast<StatsCC*>(user)->AfterOppDelete(result);
}
} // namespace

// ---------------------------------------------------------------------------
// The generated layout.

StatsCollectionController::StatsCollectionController(MWinScreens* screens)
    : ScreenLayoutController(&k_stats_def, &m_collection_p, &m_window_p, m_buttons_p)
{
    if (screens) SetScreensVar(screens);
}

const _ScreenDef* StatsCollectionController::GetDef()
{
    return &k_stats_def;
}

char StatsCollectionController::CreateCollection(MWin* mwin)
{
    MWinWindow* window = AddTitledWindowCollection(mwin, "Statistics", "Back");
    if (!window) return 0;
    AddButtonsToWindow(window, 0);
    window->SetController(this);
    return 1;
}

// ---------------------------------------------------------------------------
// The behaviour.

StatsCC::StatsCC(MWinScreens* screens) : StatsCollectionController(screens), m_last_games(-1)
{
    // Zeroed totals have empty texts, so the table shows blank cells until the first UpdateTable.
    memset(&m_table_totals, 0, sizeof(m_table_totals));
    memset(&m_game_totals, 0, sizeof(m_game_totals));
}

StatsCC::~StatsCC()
{
    DestroyGraphics();
}

// Null without a game; callers test for it and then treat the screen as having no games.
Stats* StatsCC::GetStats()
{
    return m_game ? m_game->GetStats(1) : nullptr;
}

_UserOptions* StatsCC::GetOptions()
{
    return m_game ? m_game->GetUserOptions(0) : nullptr;
}

// The cast relies on the layout row for STATS_STATS being a tab panel; GetGraph relies in the same
// way on the two graph rows.
MWinTabPanel* StatsCC::GetTable()
{
    return static_cast<MWinTabPanel*>(GetButton(STATS_STATS));
}

MWinGraph* StatsCC::GetGraph(int member)
{
    return static_cast<MWinGraph*>(GetButton(member));
}

// Decides whether loaded game i passes both filters. The table and the graph both ask here, so
// they agree on which games count.
bool StatsCC::IsGameIncluded(int i)
{
    Stats* stats = GetStats();
    _StatsGame* game = stats ? stats->GetStatsGame(i, 0) : nullptr;
    if (!game) return false;
    // The range is taken over all loaded games before the length filter. With 20 games and "Last
    // 5", games 15 to 19 pass here, and if just two of them were long, "Long Games" leaves two.
    if (m_last_games > 0 && i < stats->GetNumGames() - m_last_games) return false;
    _UserOptions* options = GetOptions();
    // 0 takes both lengths, 1 long games, 2 short ones; without options all lengths pass.
    const int length = options ? options->StatsChoice1 : 0;
    if (length == 1 && game->LongGame == 0) return false;
    if (length == 2 && game->LongGame != 0) return false;
    return true;
}

namespace
{
// How far the count of a game's last deal went: 0 none (the game was won in
// the play or on the cut), 1 the non-dealer's hand, 2 the dealer's hand, 3 the
// crib. The record keeps no mark of it, but the game ends only on points
// scored, so the last count with points or muggins in it is where it ended;
// every earlier deal was counted whole.
int LastDealCountReached(const _StatsGame* game, int deal)
{
    const _DealRecord* sides[2] = {&game->PlayerDeals[deal], &game->OppDeals[deal]};
    // The player's own record names the dealer of the deal: 1 is the opponent, anything else is
    // taken as the player.
    const int dealer = sides[0]->Dealer == 1 ? 1 : 0;
    const _DealRecord* d = sides[dealer];
    const _DealRecord* pone = sides[1 - dealer];
    // Tested from the last count back to the first, so the furthest one with points wins. Muggins
    // stand in the record of the side that took them, so those from the crib or the dealer's hand
    // are found with the non-dealer. A dealer's hand of 8 with nothing from the crib gives 2.
    if (d->CribPoints != 0 || pone->CribMuggins != 0) return 3;
    if (d->HandPoints != 0 || pone->HandMuggins != 0) return 2;
    if (pone->HandPoints != 0 || d->HandMuggins != 0) return 1;
    return 0;
}
} // namespace

// Adds game i to both sides' sums, or nothing when the filters exclude it. It adds to what is
// there, so the caller zeroes the totals before the first game and calls CompleteTotals after the
// last.
void StatsCC::AddGameToTotals(_StatsTotals* totals, int i)
{
    if (!totals || !IsGameIncluded(i)) return;
    const _StatsGame* game = GetStats()->GetStatsGame(i, 0);
    _StatsSideTotals* side = totals->Side;
    // Values is indexed by table row, so Values[0] belongs to "Games Played". Side 0 is the
    // player, side 1 the opponent.
    side[0].Values[0] += 1;
    side[1].Values[0] += 1;
    const EngInt32 scores[2] = {game->PlayerScore, game->OppScore};
    for (int s = 0; s < 2; s++)
    {
        // Widened to 64 bits so that adding 30 below cannot overflow, whatever score the record
        // holds.
        const long long mine = scores[s];
        const long long theirs = scores[1 - s];
        if (mine > theirs) side[s].Values[1] += 1;
        // A skunk counts as two games won.
        if (mine > theirs + 30)
        {
            // The lead must exceed 30: 121 to 90 is a skunk and adds 2 to games won, 121 to 91 is
            // a plain win and adds 1.
            side[s].Values[2] += 1;
            side[s].Values[1] += 1;
        }
        side[s].TotalScore += (EngUInt32)scores[s];
    }
    // The count comes from the stored record, so it is held between 0 and STATS_MAX_DEALS before
    // it is used as an index.
    int deals = game->NumDeals;
    if (deals < 0) deals = 0;
    if (deals > STATS_MAX_DEALS) deals = STATS_MAX_DEALS;
    // With no deals there is no last one to look at; the 3 is then unused because the loop below
    // does not run.
    const int last_count = deals > 0 ? LastDealCountReached(game, deals - 1) : 3;
    for (int s = 0; s < 2; s++)
    {
        const _DealRecord* records = s == 0 ? game->PlayerDeals : game->OppDeals;
        _StatsSideTotals* t = &side[s];
        for (int d = 0; d < deals; d++)
        {
            // Dealer holds the number of the dealing side, so it is compared with s directly.
            const bool dealer = records[d].Dealer == s;
            const int reached = d == deals - 1 ? last_count : 3;
            // The non-dealer's hand is counted first and the dealer's second. If the last deal
            // reached 1, the non-dealer gets a counted hand and the dealer does not. Earlier deals
            // use 3, which covers both hands and the crib.
            if (reached >= (dealer ? 2 : 1)) t->HandsCounted++;
            if (dealer && reached >= 3) t->CribsCounted++;
            // The tallies are one-byte counts.
            const EngUInt8 hand = (EngUInt8)records[d].HandPoints;
            const EngUInt8 crib = (EngUInt8)records[d].CribPoints;
            const EngUInt8 play = (EngUInt8)records[d].PeggingPoints;
            const EngUInt8 hand_muggins = (EngUInt8)records[d].HandMuggins;
            const EngUInt8 crib_muggins = (EngUInt8)records[d].CribMuggins;
            // The sums take the values as they are; the limits below apply to the best scores
            // alone.
            t->HandPoints += hand;
            t->CribPoints += crib;
            t->HandMuggins += hand_muggins;
            t->CribMuggins += crib_muggins;
            t->PlayPoints += play;
            // A cribbage hand is worth at most 29, so the limit lets through any real hand and
            // keeps a larger stored byte from becoming the best score. Crib and muggins use the
            // same limit, play points a wider one.
            if (hand < 30 && hand > t->Values[4]) t->Values[4] = hand;
            if (crib < 30 && crib > t->Values[6]) t->Values[6] = crib;
            if (play < 99 && play > t->Values[8]) t->Values[8] = play;
            if (hand_muggins < 30 && hand_muggins > t->Values[10]) t->Values[10] = hand_muggins;
            if (crib_muggins < 30 && crib_muggins > t->Values[12]) t->Values[12] = crib_muggins;
            t->Values[14] += (EngUInt8)records[d].Nibs;
            // Counts all cribs dealt, including one the game ended before counting. CribsCounted
            // leaves that one out, so the two can differ by one per game.
            if (records[d].Dealer == s) t->Cribs++;
            t->Deals++;
        }
    }
}

// Turns the sums into averages, texts and shares once the games are added. The sums stay in their
// own fields, apart from the average rows written here.
void StatsCC::CompleteTotals(_StatsTotals* totals)
{
    if (!totals) return;
    for (int s = 0; s < 2; s++)
    {
        _StatsSideTotals* t = &totals->Side[s];
        const _StatsSideTotals* other = &totals->Side[1 - s];
        snprintf(t->Texts[0], sizeof(t->Texts[0]), "%d", (int)t->Values[0]);
        // Without games the first row reads "0" and the texts of the other rows stay empty; this
        // also avoids dividing by zero.
        if (t->Values[0] <= 0) continue;
        t->Values[3] = (double)t->TotalScore / t->Values[0];
        // Hand and crib averages over the counts made: a last deal won in the
        // play counted neither.
        if (t->HandsCounted > 0) t->Values[5] = (double)t->HandPoints / t->HandsCounted;
        if (t->Deals > 0)
        {
            // Muggins and play points are averaged over all deals, unlike hand points, which use
            // the counted hands.
            t->Values[11] = (double)t->HandMuggins / t->Deals;
            t->Values[9] = (double)t->PlayPoints / t->Deals;
        }
        if (t->CribsCounted > 0) t->Values[7] = (double)t->CribPoints / t->CribsCounted;
        // Muggins from cribs can only be taken in the other side's cribs.
        if (other->Cribs > 0) t->Values[13] = (double)t->CribMuggins / other->Cribs;
        for (int r = 0; r < STATS_NUM_ROWS; r++)
            FormatValue(t->Texts[r], STATS_TEXT_SIZE, r, t->Values[r]);
    }
    for (int r = 0; r < STATS_NUM_ROWS; r++)
    {
        // The player's part of both values together: 3 wins against 1 give 0.75, averages of 12
        // and 8 give 0.6. When both are zero there is no share, and the negative value makes
        // GetBarPieces draw no bar.
        const double sum = totals->Side[0].Values[r] + totals->Side[1].Values[r];
        totals->Shares[r] = sum > 0 ? (float)(totals->Side[0].Values[r] / sum) : -2.0f;
    }
}

// Rebuilds the totals from nothing over all loaded games. With none loaded CompleteTotals still
// runs, so the first row shows 0 for both sides.
void StatsCC::UpdateTable()
{
    MWinTabPanel* table = GetTable();
    if (!table) return;
    memset(&m_table_totals, 0, sizeof(m_table_totals));
    Stats* stats = GetStats();
    const int count = stats ? stats->GetNumGames() : 0;
    for (int i = 0; i < count; i++)
        AddGameToTotals(&m_table_totals, i);
    CompleteTotals(&m_table_totals);
    _UserOptions* options = GetOptions();
    // Puts the table's selection back on the row kept in the options, the same row UpdateGraph
    // draws.
    if (options) table->SelectRow(options->StatsTab, 1, 0, 0);
}

// Must run after a change of filter or opponent. The range limit has to be set before the two
// updates, since both read it through IsGameIncluded; the length option is read there directly and
// needs no step here.
void StatsCC::ApplyFilters()
{
    _UserOptions* options = GetOptions();
    const int range = options ? options->StatsChoice2 : 0;
    // A damaged profile's range outside the table means all games.
    m_last_games = range >= 0 && range < STATS_NUM_RANGES ? stats_range_limits[range] : -1;
    UpdateTable();
    UpdateGraph();
}

// Prepares one side's graph for n games, one mark per game. Both sides get the same min and max,
// so the heights of their bars can be compared. StartingCB lays the two graphs on the same spot,
// so the bar ranges decide whether the bars stand side by side or share the slot; for wins and
// skunks one side at most has a value in a game.
void StatsCC::SetupGraph(MWinGraph* graph, int side, int row, int n, double min, double max)
{
    if (!graph) return;
    if (side == 0)
        graph->SetColours(0.4549f, 0.3569f, 0.2549f, 0.4549f, 0.3569f, 0.2549f, 0.5553f, 0.8f, 0.4455f);
    else
        graph->SetColours(0.4549f, 0.3569f, 0.2549f, 0.4549f, 0.3569f, 0.2549f, 0.8f, 0.3984f, 0.3984f);
    // Games won and skunks share one place per game; the other rows stand
    // side by side. The bar range is its start and end within the slot.
    if (row == 1 || row == 2)
        graph->SetBarRange(0.1f, 0.9f);
    else if (side == 0)
        graph->SetBarRange(0.1f, 0.5f);
    else
        graph->SetBarRange(0.5f, 0.9f);
    // ResetGraphs may have hidden the graph earlier.
    graph->Show();
    graph->SetStyle(MWIN_GRAPH_BARS, -1, GraphGridFor(n), -1, -1, -1, 2, 4, 0);
    graph->SetMarks(0, n - 1, n, min, max, 2);
    char top[16], bottom[16];
    FormatValue(top, sizeof(top), row, max);
    FormatValue(bottom, sizeof(bottom), row, min);
    graph->SetTexts(top, bottom, nullptr, nullptr);
}

// Draws the selected table row as one bar per game and side. One pass over the games finds the
// scale and a second sets the marks, because the marks are set up with their range before they
// receive values.
void StatsCC::UpdateGraph()
{
    _UserOptions* options = GetOptions();
    Stats* stats = GetStats();
    if (!options || !stats) return;
    const int row = options->StatsTab;
    // A selection outside the rows is put back to the first one, with the graphs cleared.
    if (row < 0 || row >= STATS_NUM_ROWS)
    {
        ResetGraphs();
        options->StatsTab = 0;
        return;
    }
    if (row == 0)
    {
        // Games played has no graph.
        ResetGraphs();
        // ResetGraphs shows the no-data text, which does not fit a row that has no graph, so it is
        // hidden again.
        if (MWinButton* text = GetButton(STATS_GRAPHNODATATEXT)) text->Hide();
        return;
    }
    // Finds the first and last game that pass the filters. Games between them that are filtered
    // out keep their slot with a bar of height 0, because AddGameToTotals adds nothing for them.
    int first = -1, last = -1;
    const int count = stats->GetNumGames();
    for (int i = 0; i < count; i++)
        if (IsGameIncluded(i))
        {
            if (first < 0) first = i;
            last = i;
        }
    if (first < 0)
    {
        ResetGraphs();
        return;
    }
    int n = last - first + 1;
    if (n >= STATS_GRAPH_MAX_GAMES)
    {
        // Keeps the latest games: the window ends at the last included game and is
        // STATS_GRAPH_MAX_GAMES long.
        first = last - (STATS_GRAPH_MAX_GAMES - 1);
        n = STATS_GRAPH_MAX_GAMES;
    }
    if (MWinButton* text = GetButton(STATS_GRAPHNODATATEXT)) text->Hide();

    // Starting both at 0 keeps zero inside the scale, so the bars are not cut to the spread
    // between the games.
    double min = 0, max = 0;
    for (int j = first; j <= last; j++)
    {
        // One struct serves game after game, so it must be emptied first or the values would pile
        // up.
        memset(&m_game_totals, 0, sizeof(m_game_totals));
        AddGameToTotals(&m_game_totals, j);
        CompleteTotals(&m_game_totals);
        for (int s = 0; s < 2; s++)
        {
            const double v = m_game_totals.Side[s].Values[row];
            if (v > max) max = v;
            if (v < min) min = v;
        }
    }
    // Ordered by side: index 0 is the player and must go with Side[0] below.
    const int members[2] = {STATS_GRAPHHUMAN, STATS_GRAPHCOMP};
    for (int s = 0; s < 2; s++)
        SetupGraph(GetGraph(members[s]), s, row, n, min, max);
    for (int s = 0; s < 2; s++)
    {
        MWinGraph* graph = GetGraph(members[s]);
        if (!graph) continue;
        for (int j = first; j <= last; j++)
        {
            memset(&m_game_totals, 0, sizeof(m_game_totals));
            AddGameToTotals(&m_game_totals, j);
            CompleteTotals(&m_game_totals);
            // Marks are numbered from 0, so the game at first gets mark 0 and the one at last gets
            // n - 1.
            graph->SetMarkValue(j - first, m_game_totals.Side[s].Values[row]);
        }
    }
}

// Clears the graphs to two zero marks, hides them and shows the no-data text in their place.
// UpdateGraph hides that text again when it has bars to draw, and for the games played row.
void StatsCC::ResetGraphs()
{
    for (int member : {STATS_GRAPHHUMAN, STATS_GRAPHCOMP})
    {
        MWinGraph* graph = GetGraph(member);
        if (!graph) continue;
        graph->SetTexts(nullptr, nullptr, nullptr, nullptr);
        graph->SetMarks(0, 1, 2, 0, 1, 2);
        graph->SetMarkValue(0, 0);
        graph->SetMarkValue(1, 0);
        graph->Hide();
    }
    if (MWinButton* text = GetButton(STATS_GRAPHNODATATEXT)) text->Show();
}

// The opponent's share is what the player's leaves: 0.75 gives 0.25. For a row without a share
// side 0 returns the negative mark and side 1 returns 0; GetBarPieces draws nothing for either.
float StatsCC::GetSideShare(int row, int side) const
{
    if (row < 0 || row >= STATS_NUM_ROWS) return 0;
    const float share = m_table_totals.Shares[row];
    if (side == 0) return share;
    return share >= 0 ? 1 - share : 0;
}

// Cuts a bar into a left cap, a stretched middle and a right cap, and returns how many pieces it
// filled. The caller provides room for three.
int StatsCC::GetBarPieces(const _Dimension* cell, int side, float v, _StatsBarPiece* pieces)
{
    // Written as a negated test so that a NaN is refused along with zero and negative shares.
    if (!cell || !pieces || !(v > 0)) return 0;
    if (v > 1) v = 1;
    const float x = cell->x + 2;
    const float w = cell->w - 4;
    // Two units stay free on each edge and the rest is halved: the player's bar lies in the upper
    // half, the opponent's in the lower.
    const float h = (cell->h - 4) / 2;
    const float y = cell->y + 2 + (side ? h : 0);
    // The two caps, 3 and 6 wide, are the shortest bar, and the share stretches what is left. In a
    // cell 104 wide, w is 100, and a share of 0.5 gives 9 + 0.5 * 91 = 54.5, cut into 3, 45.5 and
    // 6.
    const float length = 9 + v * (w - 9);
    if (length > 9)
    {
        // The caps take the outer tenths of the texture at fixed widths, so the bar's ends keep
        // their shape whatever its length.
        pieces[0] = {x, y, 3, h, 0.0f, 0.1f};
        pieces[1] = {x + 3, y, length - 9, h, 0.1f, 0.9f};
        pieces[2] = {x + 3 + (length - 9), y, 6, h, 0.9f, 1.0f};
        return 3;
    }
    // Reached when the cell leaves no room beyond the caps; they are then drawn next to each
    // other.
    pieces[0] = {x, y, 3, h, 0.0f, 0.1f};
    pieces[1] = {x + 3, y, 6, h, 0.9f, 1.0f};
    return 2;
}

// Draws the share bars on top of the table, in the one stage that comes before the popups so that
// a popup covers them. They come from the totals of the last UpdateTable; nothing is summed here.
void StatsCC::RenderCB(_MWinRenderStage stage)
{
    if (stage != MWIN_RENDER_BEFORE_POPUPS) return;
    MWinTabPanel* table = GetTable();
    if (!table || !eng_main_device) return;
    eng_main_device->PrepareFor2DAlt(1);
    eng_main_device->EnableBlendingType(0);
    // Limits drawing to the rows' area, so the bar of a row scrolled partly out of view does not
    // run over the header or the frame.
    table->CropToTableRowsArea(0);
    static const float colours[2][4] = {{0.6941f, 1.0f, 0.5569f, 0.6f}, {1.0f, 0.498f, 0.498f, 0.6f}};
    const int first = table->GetFirstDisplayedRow();
    const int shown = table->GetNumDisplayedRows();
    for (int row = first; row < first + shown; row++)
    {
        // Row 0, games played, is the same for both sides and gets no bar. The upper test guards
        // against a table that shows more rows than there are statistics.
        if (row < 1 || row >= STATS_NUM_ROWS) continue;
        for (int side = 0; side < 2; side++)
        {
            _Dimension cell;
            // Column 3 is the "Graph" column, whose text GetEntryText leaves empty for the bars.
            if (!table->GetRowDimensionForColumn(row, 3, &cell)) continue;
            const float* c = colours[side];
            m_bar_texture.SetColour(c[0], c[1], c[2], c[3]);
            _StatsBarPiece pieces[3];
            const int count = GetBarPieces(&cell, side, GetSideShare(row, side), pieces);
            for (int p = 0; p < count; p++)
            {
                m_bar_texture.PositionRatioed(pieces[p].x, pieces[p].y, pieces[p].w, pieces[p].h);
                m_bar_texture.DrawWithTextureCoordinatesAndColour(pieces[p].u0, 0, pieces[p].u1, 1, c[0], c[1], c[2],
                                                                  c[3]);
            }
        }
    }
    // The table's rendering, the blending and the 2D set-up are ended in the reverse of the order
    // they were begun.
    table->EndRender();
    eng_main_device->DisableBlending();
    eng_main_device->RestoreAfter2D();
}

// Supplies the text of a table cell; row -1 is the header. The value texts point into
// m_table_totals, so they change with the next UpdateTable.
const char* StatsCC::GetEntryText(int row, int column)
{
    if (row == -1)
    {
        switch (column)
        {
        case 0:
            return "Statistic";
        case 1:
            return "You";
        case 2:
        {
            Stats* stats = GetStats();
            MWinButton* list = GetButton(STATS_OPP);
            // The name can be asked for while no opponents are loaded, as after Leave has freed
            // them; the header is then blank.
            if (!list || !stats || !stats->AreOppsLoaded() || stats->GetNumOpps() <= 0) return "";
            return stats->GetOppName(list->ListGetPos());
        }
        case 3:
            return "Graph";
        default:
            return "";
        }
    }
    if (row < 0 || row >= STATS_NUM_ROWS) return "";
    switch (column)
    {
    case 0:
        return stats_labels[row];
    case 1:
        return m_table_totals.Side[0].Texts[row];
    case 2:
        return m_table_totals.Side[1].Texts[row];
    default:
        return "";
    }
}

// The colours are static, so the returned pointers stay valid. Player and opponent have the
// colours of their bars in RenderCB, slightly less transparent. Null is returned for a cell
// without a colour of its own.
const _ColourRGBA* StatsCC::GetEntryColour(int row, int column)
{
    static const _ColourRGBA header = {1.0f, 0.8118f, 0.3608f, 0.8f};
    static const _ColourRGBA labels = {1.0f, 0.9255f, 0.8902f, 0.8f};
    static const _ColourRGBA player = {0.6941f, 1.0f, 0.5569f, 0.8f};
    static const _ColourRGBA opponent = {1.0f, 0.498f, 0.498f, 0.8f};
    if (row == -1) return &header;
    if (column == 0) return &labels;
    if (row >= STATS_NUM_ROWS) return nullptr;
    if (column == 1) return &player;
    if (column == 2) return &opponent;
    return nullptr;
}

// Connects the widgets to the options, fills the opponent list and loads the first games.
// AfterOppDelete calls it again to rebuild the screen, so its steps must bear repeating. Without
// options nothing is set up.
void StatsCC::StartingCB(void*)
{
    _UserOptions* options = GetOptions();
    if (!options) return;
    _GameLayoutValues* values = m_game ? m_game->GetLayoutValues() : nullptr;
    int length_page = values ? values->StatsLengthPageSize : STATS_NUM_LENGTHS;
    int range_entries = values ? values->StatsRangePageSize : STATS_NUM_RANGE_ENTRIES;
    // The lists hold no more entries than they have texts.
    if (length_page < 1 || length_page > STATS_NUM_LENGTHS) length_page = STATS_NUM_LENGTHS;
    if (range_entries < 1 || range_entries > STATS_NUM_RANGE_ENTRIES) range_entries = STATS_NUM_RANGE_ENTRIES;

    if (MWinButton* panel = GetButton(STATS_GAMELENGTHS))
    {
        panel->PanelSetStrings(STATS_NUM_LENGTHS, length_page, (const char**)k_length_panel);
        // The widget gets the address of the option itself, so a pick is already stored when
        // ButtonsCallback calls ApplyFilters.
        panel->PanelRegisterIntVariable(&options->StatsChoice1, 0);
    }
    if (MWinButton* panel = GetButton(STATS_TIME))
    {
        // The range list is cut to the page size, so a layout with a small page offers fewer
        // ranges: a size of 3 ends at "Last 5 Games".
        panel->PanelSetStrings(range_entries, range_entries, (const char**)k_range_panel);
        panel->PanelRegisterIntVariable(&options->StatsChoice2, 0);
    }
    if (MWinButton* choice = GetButton(STATS_GAMELENGTHS_CHOICE))
    {
        choice->ChoiceSetStrings(STATS_NUM_LENGTHS, (const char**)k_length_choice);
        choice->ChoiceRegisterIntVariable(&options->StatsChoice1, 0);
    }
    if (MWinButton* choice = GetButton(STATS_TIME_CHOICE))
    {
        choice->ChoiceSetStrings(range_entries, (const char**)k_range_choice);
        choice->ChoiceRegisterIntVariable(&options->StatsChoice2, 0);
    }

    if (MWinTabPanel* table = GetTable())
    {
        table->SetContext(this);
        table->SetPreferencesValues(1, 1, 0, 1, 0, 0, 0);
        // The insets and the header alpha are read first and handed back, since the call below
        // sets all preferences together.
        const _MWinTabPanelRenderPreferences* keep = table->GetRenderPreferences();
        table->SetRenderPreferencesValues(1, 2, 2, 0, 1, keep->separator_top_inset, keep->separator_bottom_inset, 1, 1,
                                          1, keep->header_alpha);
        table->SetEntryCallback(STATS_NUM_ROWS, 4, STATS_NUM_ROWS, StatsControlFillMainPanelCB);
        // Percentages that add up to 100: label, player, opponent, graph.
        const int widths[4] = {38, 23, 23, 16};
        for (int c = 0; c < 4; c++)
            table->SetColumnWidthPercentage(c, widths[c]);
        table->SetEntryColourCallback(StatsControlEntryColourCB);
        table->SetColumnTextAlign(0, MWIN_TEXT_ALIGN_LEFT);
        table->SetColumnTextAlign(1, MWIN_TEXT_ALIGN_CENTRE);
        table->SetColumnTextAlign(2, MWIN_TEXT_ALIGN_CENTRE);
        table->SetColumnTextAlign(3, MWIN_TEXT_ALIGN_LEFT);
        table->RegisterIntVariable(&options->StatsTab, 1);
    }

    if (MWinButton* background = GetButton(STATS_GRAPHBG))
    {
        float x, y, w, h;
        background->GetAreaParts(&x, &y, &w, &h);
        int layout = (int)EngWhichDeviceGetDeviceOrientation();
        // Keeps the index inside the five rows of k_graph_insets.
        if (layout < 0 || layout > 4) layout = 0;
        if (MWinButton* text = GetButton(STATS_GRAPHNODATATEXT)) text->SetPositionAndSize(x, y, w, h);
        // Both graphs get the same place, and SetupGraph keeps their bars apart. With layout 0 and
        // a background of 530 by 100 at 15, 325, they stand at 65, 340 and measure 470 by 75.
        for (int member : {STATS_GRAPHCOMP, STATS_GRAPHHUMAN})
            if (MWinButton* graph = GetButton(member))
                graph->SetPositionAndSize(x + k_graph_insets[layout][0], y + 15, w - k_graph_insets[layout][1], h - 25);
    }

    Stats* stats = GetStats();
    // Must come before the list is filled, which needs the number of opponents and their names.
    if (stats) stats->LoadOpps();
    MWinButton* list = GetButton(STATS_OPP);
    if (list && stats)
    {
        const int count = stats->GetNumOpps();
        list->ListSetStringsCallback(count, StatsControlOppListCB, this);
        // An empty stored name means entry 0, so the search starts at 1. The compare is limited to
        // the field's size because a full-length name has no terminator there.
        if (options->StatsOpponent[0])
            for (int i = 1; i < count; i++)
                if (strncmp(stats->GetOppName(i), options->StatsOpponent, sizeof(options->StatsOpponent)) == 0)
                    list->ListSetPos(i, 0);
        // Comes after the stored opponent is selected, since it loads the games of the list's
        // current entry.
        OpponentChanged();
    }
    CreateGraphics();
}

// Replaces the loaded games with those of the selected opponent and refreshes the table and graph.
// While the list is open the choice is not settled, so nothing is loaded.
void StatsCC::OpponentChanged()
{
    MWinButton* list = GetButton(STATS_OPP);
    Stats* stats = GetStats();
    if (!list || !stats || list->ListIsOpen()) return;
    const int i = list->ListGetPos();
    stats->FreeGames();
    // Entry 0 is stored under id 0 without a name; the others are identified by id and name
    // together.
    if (i <= 0)
        stats->Load(0, nullptr);
    else
        stats->Load((EngUInt16)stats->GetOppID(i), stats->GetOppName(i));
    ApplyFilters();
}

// Returns 1 for a button handled here and 0 for any other.
char StatsCC::ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo*)
{
    // A layout may lack some of the widgets compared below, and a null button would match a
    // missing one.
    if (!button) return 0;
    if (button == GetButton(STATS_GAMELENGTHS) || button == GetButton(STATS_TIME) ||
        button == GetButton(STATS_GAMELENGTHS_CHOICE) || button == GetButton(STATS_TIME_CHOICE))
    {
        ApplyFilters();
        return 1;
    }
    if (button == GetButton(STATS_STATS))
    {
        // The picked row is already in StatsTab through the registered variable. The totals cover
        // all rows, so the graph alone needs refreshing.
        UpdateGraph();
        return 1;
    }
    if (button == GetButton(STATS_OPP))
    {
        OpponentChanged();
        return 1;
    }
    if (button == GetButton(STATS_OPPDEL))
    {
        // The popup answers later through its callback; the deletion itself happens in
        // AfterOppDelete.
        if (m_mwinp)
            m_mwinp->PopupOkCancel(nullptr, "Are you sure you want to delete all statistics for this opponent ?\n\n",
                                   StatsControlAfterOppDeletePopupCB, this);
        return 1;
    }
    if (button == GetButton(STATS_OPPINFO))
    {
        if (m_mwinp)
            m_mwinp->PopupMessage(
                "Online opponents will show here after you complete some online games.\n\nPress \"Delete\" to remove "
                "statistics for a particular opponent.\n\nNote that two games are awared for each skunk achieved (a "
                "skunk occurs when you win a game by more than 30 points).");
        return 1;
    }
    MWinWindow* window = GetWindow();
    // The window's own hide button is its way out, so it takes the full leaving path, which saves
    // the opponent and frees the data.
    if (window && window->IsHideButton(button))
    {
        Leave();
        return 1;
    }
    return 0;
}

// Takes the popup's answer: 1 deletes the selected opponent's statistics, anything else leaves
// them and redraws the graph.
void StatsCC::AfterOppDelete(char result)
{
    if (result != 1)
    {
        UpdateGraph();
        return;
    }
    MWinButton* list = GetButton(STATS_OPP);
    Stats* stats = GetStats();
    if (!list || !stats || !stats->AreOppsLoaded() || stats->GetNumOpps() <= 0) return;
    // The position is read when the answer comes, so the entry selected at that moment is the one
    // deleted.
    const int i = list->ListGetPos();
    if (i < 0) return;
    if (i == 0)
        stats->DeleteOppFile(0, nullptr);
    else
        stats->DeleteOppFile((EngUInt16)stats->GetOppID(i), stats->GetOppName(i));
    // The loaded games and the opponent list are out of date after the deletion. Both are dropped,
    // and StartingCB loads them again and picks an entry.
    stats->FreeGames();
    stats->FreeOpps();
    StartingCB(nullptr);
}

// Stores the selected opponent for the next visit, frees the data and goes back. The name must be
// copied before FreeOpps, as it is read from the loaded opponents.
void StatsCC::Leave()
{
    MWinButton* list = GetButton(STATS_OPP);
    Stats* stats = GetStats();
    _UserOptions* options = GetOptions();
    if (list && stats && options && stats->AreOppsLoaded())
    {
        const int count = stats->GetNumOpps();
        const int i = list->ListGetPos();
        // Without a valid entry the stored choice stays as it was.
        if (i == 0)
            memset(options->StatsOpponent, 0, sizeof(options->StatsOpponent));
        else if (i > 0 && i < count)
        {
            // The field holds the whole 20-character name, unterminated when full.
            const char* name = stats->GetOppName(i);
            memset(options->StatsOpponent, 0, sizeof(options->StatsOpponent));
            // Clearing the field first leaves zeros behind a short name, and strnlen keeps a
            // longer one from running past the field.
            memcpy(options->StatsOpponent, name, strnlen(name, sizeof(options->StatsOpponent)));
        }
    }
    if (stats)
    {
        stats->FreeGames();
        stats->FreeOpps();
    }
    DestroyGraphics();
    // Going back comes last, once the screen's own data and texture are released.
    if (m_screens) m_screens->GoBack();
}

// Selects an opponent from code instead of through the list, and loads the games at once. False
// when the id and name are not among the opponents or the screen has no list or statistics.
bool StatsCC::SelectOpponent(EngUInt16 id, const char* name)
{
    MWinButton* list = GetButton(STATS_OPP);
    Stats* stats = GetStats();
    if (!list || !stats) return false;
    const int i = stats->GetOppNum(id, name);
    if (i < 0) return false;
    list->ListSetPos(i, 0);
    OpponentChanged();
    return true;
}

bool StatsCC::CreateGraphics()
{
    // StartingCB can run several times in one visit; a texture that is already loaded is kept.
    if (!m_bar_texture.IsCreated()) m_bar_texture.LoadFromFile("Data\\Main\\0174.dat", 1, 2, 0);
    return true;
}

// Runs on leaving the screen and again from the destructor, which covers a controller destroyed
// while its screen is still up.
void StatsCC::DestroyGraphics()
{
    m_bar_texture.Destroy();
}
