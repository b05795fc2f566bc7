#pragma once
// The online challenges' screens: the challenges screen ('chMn') with the
// server time, the period chosen and its standings, and the viewer of one
// player's challenge games ('chGm') with a replay on a small table. The
// application's screen registry owns the group and registers it with the
// others; nothing in the menus leads here yet, only GotoScreen('chMn').
#include "Challenges.h"
#include "EngMiscDate.h"
#include "ScreenLayouts.h"

class EngIndexedList;
class MWinTabPanel;
class Replay;
struct _ReplayFrame;

#define CHAL_SCREEN_MAIN ENG_FOURCC('c', 'h', 'M', 'n')
#define CHAL_SCREEN_GAMES ENG_FOURCC('c', 'h', 'G', 'm')

// What the challenges need of the application: the game's challenges, and a
// new game against the computer dealt from a seed (a challenge game).
struct ChalScreensHooks
{
    Challenges* (*get_challenges)(GameRegistry* game);
    void (*start_new_game)(GameRegistry* game, EngUInt32 seed);
};
void ChalScreensSetHooks(const ChalScreensHooks* hooks);
// Through the hooks: null, or nothing done, while none are set.
Challenges* ChalScreensGetChallenges(GameRegistry* game);
void ChalScreensStartNewGame(GameRegistry* game, EngUInt32 seed);
// The four pages about challenges, each opened when the one before is closed;
// the first page's text is given.
void ChalScreensShowInfo(MWin* mwin, const char* first_text);

// ---------------------------------------------------------------- the challenges screen

enum ChalMainMember
{
    CHMN_FRAME1,
    CHMN_TITLE,
    CHMN_SERVER_TIME,
    CHMN_RANGE_TYPE,
    CHMN_RANGE_NUM,
    CHMN_WHAT,
    CHMN_GAMES,
    CHMN_PLAY,
    CHMN_VIEW_GAMES,
    CHMN_INFO,
    CHMN_DONE,
    CHMN_NUM_MEMBERS
};

#define CHMN_NUM_DAYS 7
#define CHMN_DAY_LABEL_SIZE 24
// Seconds between refreshes of the server time and the standings.
#define CHMN_REFRESH_SECONDS 60.0

class ChalMainCollectionController : public ScreenPointers<CHMN_NUM_MEMBERS>, public ScreenLayoutController
{
  public:
    ChalMainCollectionController();
    static const _ScreenDef* GetDef();
    char AddToScreens(MWinScreens* screens, EngUInt32 id);
};

class ChalGamesCC;

class ChalMainCC : public ChalMainCollectionController
{
  public:
    // The viewer that View Games opens.
    void SetGamesCC(ChalGamesCC* games) { m_games_cc = games; }
    void StartingCB(void* parameter) override;
    void TickCB() override;
    char ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info) override;

    static const char* GetStandingsCellText(int row, int column, MWinTabPanel* panel);
    const char* GetDayLabel(int n) const { return n >= 0 && n < CHMN_NUM_DAYS ? m_day_labels[n] : nullptr; }
    // The date the standings and the games list of the chosen period are
    // asked for.
    void GetRequestDate(_EngMiscDate* date) const;

  private:
    void RangeTypeCB();
    void UpdateStandings();
    void UpdateButtons();
    void PlayCB();
    void ViewGamesCB();
    void InfoCB();
    void AfterPlayPopupCB(char result);
    static const char* DayLabelCB(int entry, MWinButton* button, void* context);

    ChalGamesCC* m_games_cc = nullptr;
    Challenges* m_challenges_p = nullptr;
    _ChallengeChoices* m_challenges_info_p = nullptr;
    double m_next_time_update = 0;
    _EngMiscDate m_day_dates[CHMN_NUM_DAYS] = {};
    char m_day_labels[CHMN_NUM_DAYS][CHMN_DAY_LABEL_SIZE] = {};
    char m_cell_text[32] = "";
};

// ---------------------------------------------------------------- the games viewer

enum ChalGamesMember
{
    CHGM_FRAME1,
    CHGM_TITLE,
    CHGM_GAMES,
    CHGM_PLAY,
    CHGM_REPLAY_POS,
    CHGM_INFO,
    CHGM_DONE,
    CHGM_REPLAY_SPEED,
    CHGM_REPLAY_BG,
    CHGM_STATUS,
    CHGM_COMP_SCORE,
    CHGM_USER_SCORE,
    CHGM_RUN_COUNT,
    CHGM_NUM_MEMBERS
};

class ChalGamesCollectionController : public ScreenPointers<CHGM_NUM_MEMBERS>, public ScreenLayoutController
{
  public:
    ChalGamesCollectionController();
    static const _ScreenDef* GetDef();
    char AddToScreens(MWinScreens* screens, EngUInt32 id);
};

class ChalGamesCC : public ChalGamesCollectionController
{
  public:
    ChalGamesCC();
    ~ChalGamesCC() override;
    ChalGamesCC(const ChalGamesCC&) = delete;
    ChalGamesCC& operator=(const ChalGamesCC&) = delete;

    void SetListing(_ChallengeRange range, const _EngMiscDate* date, int standing);
    void StartingCB(void* parameter) override;
    void TickCB() override;
    void RenderCB(_MWinRenderStage stage) override;
    char ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info) override;

    void PlayCB();
    void PosCB(_MWinButtonCallbackInfo* info);
    void DoneCB();
    void InfoCB();
    static void UpdateReplayTexts(Replay* replay, _ReplayFrame* frame, void* user);
    static const char* GetGamesCellText(int row, int column, MWinTabPanel* panel);

    int GetNumMatches() const;
    Replay* GetReplay() const { return m_replay; }
    int GetStandingNum() const { return m_standing_num; }

  private:
    _ChallengeEntry* MatchedGame(int row) const;

    Challenges* m_challenges_p = nullptr;
    _ChallengeChoices* m_challenges_info_p = nullptr;
    _ChallengeRange m_range_type = CHALLENGE_RANGE_DAILY;
    _EngMiscDate m_date = {};
    int m_standing_num = -1;
    EngIndexedList* m_matches = nullptr;
    Replay* m_replay = nullptr;
    char m_cell_text[32] = "";
};

// ---------------------------------------------------------------- the group

class ChalScreens
{
  public:
    // A fatal internal error without a registry.
    explicit ChalScreens(MWinScreens* screens);
    ~ChalScreens();
    ChalScreens(const ChalScreens&) = delete;
    ChalScreens& operator=(const ChalScreens&) = delete;

    // Registers both screens, each attempted; true when both were.
    bool AddAllToScreens();
    void ClearPointers();
    bool GraphicsCreated();

    ChalMainCC* GetMainCC() { return m_main; }
    ChalGamesCC* GetGamesCC() { return m_games; }

  private:
    MWinScreens* m_screens;
    ChalMainCC* m_main;
    ChalGamesCC* m_games;
};
