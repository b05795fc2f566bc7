#pragma once
// The network match's pre-game screen ('PRMP'): the two players' panels with
// their game length and muggins choices and the match's tallies, the status
// line, Start, the skunks note and the statistics. Its controller is the
// program's side of the peer session's screen callbacks: it keeps the match
// record the host sends before each game, starts the game, takes the
// finished game's result and reports it, and brings play back here.
#include <memory>

#include "CribMpMatchRecords.h"
#include "CribMpMessages.h"
#include "ScreenLayouts.h"

class CribMpSession;
class Cribbage;
class MpPreGameControl;
class Mp;

#define PRE_MP_GAME_SCREEN_ID ENG_FOURCC('P', 'R', 'M', 'P')
#define PAUSED_MP_GAME_SCREEN_ID ENG_FOURCC('P', 'S', 'M', 'P')

#define PRE_MP_GAME_SETTINGS_SIZE 2
// The players the screen shows; the session has room for more.
#define PRE_MP_GAME_SLOTS 11
// The saved match and where its copy of the match record lies in it.
#define PRE_MP_SAVED_GAME_SIZE 264144
#define PRE_MP_SAVED_GAME_LENGTH 24
#define PRE_MP_SAVED_GAME_MUGGINS 26
#define PRE_MP_SAVED_GAME_SERVER_NAME 264057
#define PRE_MP_SAVED_GAME_CLIENT_NAME 264077
#define PRE_MP_SAVED_GAME_FIRST_CUTTER 264097
#define PRE_MP_SAVED_GAME_LAST_LOSER 264098
#define PRE_MP_SAVED_GAME_GAMES_WON 264100
#define PRE_MP_SAVED_GAME_SKUNKS 264122

enum PreMpGameMember
{
    PREMP_FRAME_YOU,
    PREMP_PLAYER2,
    PREMP_P2_GAME_LENGTH_TEXT,
    PREMP_P2_GAME_LENGTH,
    PREMP_P2_WINS_TEXT,
    PREMP_P2_WINS,
    PREMP_FRAME_OPP,
    PREMP_PLAYER1,
    PREMP_P1_GAME_LENGTH_TEXT,
    PREMP_P1_GAME_LENGTH,
    PREMP_P1_WINS_TEXT,
    PREMP_P1_WINS,
    PREMP_START,
    PREMP_CHAT_INFO,
    PREMP_STATUS,
    PREMP_P2_MUGGINS_TEXT,
    PREMP_P2_MUGGINS,
    PREMP_P1_MUGGINS_TEXT,
    PREMP_P1_MUGGINS,
    PREMP_P1_SKUNKS_TEXT,
    PREMP_P1_SKUNKS,
    PREMP_P2_SKUNKS_TEXT,
    PREMP_P2_SKUNKS,
    PREMP_SKUNKS,
    PREMP_STATS,
    PREMP_NUM_MEMBERS
};

class PreMpGameCollectionController : public ScreenPointers<PREMP_NUM_MEMBERS>, public ScreenLayoutController
{
  public:
    PreMpGameCollectionController();
    static const _ScreenDef* GetDef();
    char CreateCollection(MWin* mwin) override;
};

// The match's session, as both match screens reach it: the game's network
// session's, or null (quietly). Tests put a session of their own in its place.
MpPreGameControl* PreMpGameSession(GameRegistry* game);
void PreMpGameSetSessionForTests(MpPreGameControl* session);

// The app's way to the statistics screen with an opponent chosen there.
typedef void (*PreMpGameShowStatsHook)(GameRegistry* game, EngUInt16 id, const char* name);
void PreMpGameSetShowStatsHook(PreMpGameShowStatsHook hook);

class PreMpGameCC : public PreMpGameCollectionController, public CribMpMatchRecords
{
  public:
    explicit PreMpGameCC(MWinScreens* screens);
    ~PreMpGameCC() override;

    // Needs the cribbage game ("No cribbage.") and the player's account ("No account.").
    bool SetupCallbacks(MpPreGameControl* session);

    // The session's screen callbacks, in the order the session takes them.
    static bool InitAndStartScreen(MpPreGameControl* session, void* context);
    static void SetPlayerButtons(MpPreGameControl* session, void* context);
    static void UpdateButtons(MpPreGameControl* session, void* context);
    static void ClearPlayerButtons(MpPreGameControl* session, void* context);
    static bool GetOrFillServerVarsInNetworkFormat(MpPreGameControl* session, char mode, void** data, EngUInt32* size,
                                                   void* context);
    static bool FillPlayerSettings(MpPreGameControl* session, void* buffer, EngUInt32* size, void* context);
    static bool StartGame(MpPreGameControl* session, void* context);
    static void ReturnToScreenCB(MpPreGameControl* session, void* context);
    static void GraphicsBeingCreatedOrDestroyedCB(MpPreGameControl* session, char created, void* context);
    static bool LocalPlayerWaitedOnCB(MpPreGameControl* session, char questionVoid, void* context);
    static void GameEndedFromPlayerLeavingCB(MpPreGameControl* session, int player, int reason, void* context);
    static void DisconnectedFromGameCB(MpPreGameControl* session, int reason, const char* text, void* context);

    void StartingCB(void* parameter) override;
    void TickCB() override;
    void RenderCB(_MWinRenderStage stage) override;
    char ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info) override;
    void ClearPointers() override;

    // From the game menu at the table: a finished game goes back to this
    // screen, an unfinished one is paused.
    void ReturnToPreGameScreen();
    void PauseGame();
    // The game is over (winner and scores by player number): the host tallies
    // it, tells the players and reports it; the client reports the same game
    // (a rating moves only on both players' reports) and waits for the host's
    // next record.
    void GameFinished(char winner, const EngInt16 scores[2]);
    // The finished game to the web service (two-player competitive and casual
    // matches only); a failure shows "ERROR" for 2 seconds. The match's chat
    // goes with it when withChat is set: one side sends it, not both.
    void SubmitGame(bool withChat = true);
    char DoSubmitGameToServer();
    char DoSubmitGameChatTextsToServer();

    void SkunksCB();
    void StatsCB();
    void QuitCB();
    void AfterQuitPopup(char result);

    // The local player quits the match (the program is closing): the session
    // ends and the screen's state is reset.
    void LeaveMatch();
    // The computer went to sleep (1) or woke (0): the session tells the others.
    void SetLocalPlayerSuspended(char suspended);

    // The match record as the screen keeps it (machine order).
    const _MpGameVars& GetGameVars() const { return m_vars; }
    // The cribbage pointer, the player buttons and the match record (first
    // cutter not set).
    void ResetVars();

    // The saved match of the local player and this opponent, one file in the
    // Users folder (PreMpGameRecords.cpp). The name and the bytes read are
    // new blocks for the caller to free (EngFree); null when there is none.
    char* GetSaveGameFilename();
    bool SaveCurrentGame(const void* data, EngUInt32 size) override;
    void* GetSavedGame(MpPreGameControl* session, EngUInt32* size, char convert);
    void* LoadLastSavedGame(EngUInt32 size) override;
    void DeleteSavedGame();
    void SwapPlayersAroundInGameVars() override;
    // The rest of what the game asks of the screen while a match runs.
    const _MpGameVars* GetMatchRecord() override { return &m_vars; }
    void SetMatchRecord(const _MpGameVars* vars) override;
    void ShowTable() override;

  private:
    MpPreGameControl* Session(const char* caller);
    Mp* GetMp();
    Cribbage* GetCribbage();
    MWin* Mwin();
    // The saved match the session is resuming, in network format; null when none.
    const EngUInt8* ResumeData(MpPreGameControl* session, char* network_format = nullptr);
    void GameLengthCB(MWinButton* button, int player);
    void MugginsCB(MWinButton* button, int player);
    void StartCB();
    void ChatCB();
    // The game lets go of the session's messages and its network game.
    void EndMatch(MpPreGameControl* session);

    struct PlayerButtons
    {
        MWinButton* length;
        MWinButton* muggins;
        MWinButton* games;
        MWinButton* skunks;
    };

    Cribbage* m_cribbage = nullptr;
    PlayerButtons m_players[PRE_MP_GAME_SLOTS];
    _MpGameVars m_vars;
    // The game's messages over the session while a match runs.
    std::unique_ptr<CribMpSession> m_transport;
};
