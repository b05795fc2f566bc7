#pragma once
// The statistics screen ("STAT"): the player's results against the computer
// or one online opponent, filtered by game length and by the last games, as a
// table of fifteen statistics with share bars and a game-by-game bar graph of
// the selected row.
#include "EngTexture.h"
#include "EngTypes.h"
#include "MainScreen.h"
#include "ScreenLayouts.h"

class MWinGraph;
class MWinTabPanel;
class Stats;
struct _UserOptions;

enum StatsMember
{
    STATS_MAINBG,
    STATS_FILTERTEXT,
    STATS_GAMELENGTHS,
    STATS_TIME,
    STATS_RANGETEXT,
    STATS_STATS,
    STATS_OPPTEXT,
    STATS_OPP,
    STATS_OPPINFO,
    STATS_OPPDEL,
    STATS_GRAPHBG,
    STATS_GRAPHCOMP,
    STATS_GRAPHHUMAN,
    STATS_GRAPHNODATATEXT,
    STATS_GAMELENGTHS_CHOICE,
    STATS_TIME_CHOICE,
    STATS_NUM_MEMBERS
};

#define STATS_NUM_ROWS 15
#define STATS_TEXT_SIZE 24
#define STATS_LABEL_SIZE 32
#define STATS_NUM_RANGES 7
#define STATS_GRAPH_MAX_GAMES 80

struct _StatsSideTotals
{
    EngUInt32 Deals;
    EngUInt32 Cribs;
    EngUInt32 HandsCounted; // the side's hands that reached their count
    EngUInt32 CribsCounted; // the side's own cribs that reached their count
    EngUInt32 TotalScore;
    EngUInt32 HandPoints;
    EngUInt32 CribPoints;
    EngUInt32 HandMuggins;
    EngUInt32 CribMuggins;
    EngUInt32 PlayPoints;
    double Values[STATS_NUM_ROWS];
    char Texts[STATS_NUM_ROWS][STATS_TEXT_SIZE];
};

struct _StatsTotals
{
    _StatsSideTotals Side[2]; // 0 the player, 1 the opponent
    float Shares[STATS_NUM_ROWS];
};

// One piece of a share bar: where it goes and its part of the bar texture.
struct _StatsBarPiece
{
    float x, y, w, h;
    float u0, u1;
};

extern const char stats_labels[STATS_NUM_ROWS][STATS_LABEL_SIZE];
extern const int stats_range_limits[STATS_NUM_RANGES];

class StatsCollectionController : private ScreenPointers<STATS_NUM_MEMBERS>, public ScreenLayoutController
{
  public:
    explicit StatsCollectionController(MWinScreens* screens);
    static const _ScreenDef* GetDef();

    // The window has a title bar and the "Back" button, and the table and the
    // graphs are the toolkit's own kinds.
    char CreateCollection(MWin* mwin) override;
};

class StatsCC : public StatsCollectionController
{
  public:
    explicit StatsCC(MWinScreens* screens);
    ~StatsCC() override;

    void StartingCB(void* parameter) override;
    void RenderCB(_MWinRenderStage stage) override;
    char ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info) override;

    bool SelectOpponent(EngUInt16 id, const char* name);
    bool CreateGraphics();
    void DestroyGraphics();

    // The arithmetic of the table and the graph.
    bool IsGameIncluded(int i);
    void AddGameToTotals(_StatsTotals* totals, int i);
    static void CompleteTotals(_StatsTotals* totals);
    void UpdateTable();
    void ApplyFilters();
    void UpdateGraph();
    void ResetGraphs();
    void OpponentChanged();
    void AfterOppDelete(char result);
    void Leave();
    const char* GetEntryText(int row, int column);
    static const _ColourRGBA* GetEntryColour(int row, int column);
    // The pieces of one side's share bar (v its share) in a cell: none, two
    // (the caps of an empty bar) or three.
    static int GetBarPieces(const _Dimension* cell, int side, float v, _StatsBarPiece* pieces);
    // The graph's grid: a line at every mark for fewer than 27 games, else none.
    static int GraphGridFor(int games) { return games < 27 ? 2 : 0; }
    // The share of a side for a row: the player's share, or the rest of it.
    float GetSideShare(int row, int side) const;

    const _StatsTotals* GetTableTotals() const { return &m_table_totals; }
    int GetLastGamesLimit() const { return m_last_games; }
    EngTexture* GetBarTexture() { return &m_bar_texture; }
    Stats* GetStats();

  private:
    _UserOptions* GetOptions();
    MWinTabPanel* GetTable();
    MWinGraph* GetGraph(int member);
    void SetupGraph(MWinGraph* graph, int side, int row, int n, double min, double max);

    EngTexture m_bar_texture;
    EngInt32 m_last_games;
    _StatsTotals m_table_totals;
    _StatsTotals m_game_totals;
};
