#pragma once
// The network players' rankings ('aRNK'): the top of the table of the
// competitive or the casual games and the part of it around the player, as
// the maker's web server keeps them. Both tables stay while the screen is
// closed and are fetched again after two minutes.
#include "EngTypes.h"
#include "ScreenLayouts.h"

class MWinTabPanel;

enum AccRankingsMember
{
    ACCRNK_WHICH,
    ACCRNK_RANKINGS,
    ACCRNK_WHICH_PANEL,
    ACCRNK_NUM_MEMBERS
};

#define ACCRNK_NAME_SIZE 20
#define ACCRNK_NUM_COLUMNS 6
// The most positions one answer may place around the player.
#define ACCRNK_MAX_RANGE 10000
// Seconds before a table is asked for again.
#define ACCRNK_REFRESH_SECONDS 120.0

struct _AccRanking
{
    EngUInt32 Position; // 0 first place
    char Name[ACCRNK_NAME_SIZE];
    EngUInt16 Ranking;
    EngUInt32 Played;
    EngUInt32 Won;
    EngUInt32 Lost;
};

struct _AccRankingSet
{
    double LastFetch; // program seconds; 0 never
    _AccRanking* Rows;
    int NumRows;
    int FirstPosition;
    int OwnPosition; // -1 while the table is empty
};

class AccRankingsCollectionController : public ScreenPointers<ACCRNK_NUM_MEMBERS>, public ScreenLayoutController
{
  public:
    AccRankingsCollectionController();
    static const _ScreenDef* GetDef();
    char CreateCollection(MWin* mwin) override;
    char AddToScreens(MWinScreens* screens, EngUInt32 id);
};

class AccRankingsCC : public AccRankingsCollectionController
{
  public:
    AccRankingsCC();
    ~AccRankingsCC() override;
    AccRankingsCC(const AccRankingsCC&) = delete;
    AccRankingsCC& operator=(const AccRankingsCC&) = delete;

    void StartingCB(void* parameter) override;
    void TickCB() override;
    char ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info) override;

    bool GetRankings();
    // The decoded answer: the table of the current which from its JSON text.
    bool ReadRankings(const char* text);
    void SetChangedCB(int which);
    void UpdateRankingsTable();
    void SortRankings();
    int FindOwnRow();
    void InfoCB();

    static const char* GetRankingsCellText(int row, int column, MWinTabPanel* panel);
    static const _ColourRGBA* GetRankingsRowColour(int row, int column, MWinTabPanel* panel);

    EngInt8 GetWhich() const { return m_which; }
    _AccRankingSet* GetSet(int which) { return which == 0 || which == 1 ? &m_sets[which] : nullptr; }

  private:
    static AccRankingsCC* FromPanel(MWinTabPanel* panel);
    void ClearSet(_AccRankingSet* set);
    bool HandleAnswer(const char* data, EngUInt32 size);

    EngInt8 m_which = 0;
    _AccRankingSet m_sets[2];
    char m_cell_text[64] = "";
    _ColourRGBA m_cell_colour = {1, 1, 1, 1};
};
