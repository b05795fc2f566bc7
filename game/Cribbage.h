#pragma once
// The game on the table: the play-state machine that runs a deal from the
// cut for dealer to the count, table set-up and dealing, the status bar and
// turn marker, and the network side: the messages of a network match, the
// ready handshakes that keep both programs in step, and what the opponent's
// moves leave for the deal to use.
#include <cstddef>
#include <memory>

#include "Cards.h"
#include "CountLine.h"
#include "Crib.h"
#include "CribMpMessages.h"
#include "CribbageTypes.h"
#include "EngDebug.h"
#include "EngMain.h"
#include "EngProgram.h"
#include "EngTexture.h"
#include "EngTypes.h"
#include "GenClass.h"

class Cards;
class CribMpGame;
class CribMpMatchRecords;
class CribMpTransport;
class EngFont;
class Effects;
class GameRegistry;
class LoadCards;
class MWin;
class Sounds;
struct _CardsAnimCard;
struct _GameLayoutValues;
struct _UserInfo;
struct _UserOptions;

// The animation speeds and computer delays of a game (seconds; delays marked
// "speed" are divided by the game-speed factor when used).
struct _CribbageTimings
{
    float CutMoveSpeed;     // cut cards between a cut pile and the deck
    float CutDeckMoveSpeed; // the whole or remaining deck into a cut pile
    float CutTurnSpeed;     // turning the cut card
    float CompCutWait[2];   // before the computer cuts for the deal
    float CompMarkerSpeed;  // table units per second
    float DealSpeed;
    float SortSwapSpeed[2];
    float CompDiscard1[2]; // / speed
    float CompDiscard2[2]; // / speed
    float CribThrowSpeed;
    float HandCloseSpeed;
    float RunPileSpeed;
    float RoundPushSpeed;
    float ReturnToHandSpeed;
    float AfterScoresPause; // / speed
    float CompPlay[2];      // / speed
    float CompPlayFirst[2]; // / speed
    float CannotPlayPause;  // / speed
    float AfterPushPause;   // / speed
    float ScoreTextTime;    // / speed
    float PegSpeed[2];
    float ScoreFadeRate;
    float ErrorFadeRate;
    float CountBase[6];  // 0.8-4.0 (two values), 0.35, 0.75, 1.0 and 1.5 as listed
    float CountRange[2]; // 0.5-1.5
    float CountOptionTimes[8];
    EngInt8 ForgetOdds[9];
    float CountTimes[7]; // derived by UpdateSpeedTimes
};

// What the two programs have told each other in this game; kept whole in the
// saved match, so the layout is fixed (7,740 bytes). Each ready pair is
// [0] the peer's READY received, [1] our READY sent.
#define CRIB_MP_NO_CARD 255
struct _CribbageMpVars
{
    char OppNamePossessive[23];
    EngUInt8 CutForDealerDeckSetUp;
    EngUInt8 ReadyToCutForDealer[2];
    EngUInt8 ReadyToCutDeck[2];
    EngUInt8 OppCutCard[3]; // position of the opponent's cut: for dealer, deck, starter
    EngUInt8 ReadyToRestart[2];
    EngUInt8 DealDeckSetUp;
    EngUInt8 ReadyToDeal[2];
    EngUInt8 ReadyToDiscard[2];
    EngUInt8 ReadyToCutForStarter[2];
    EngUInt8 CountReadyToInit[2];
    EngUInt8 CountReadyToCount[2];
    EngUInt8 OppCardRank; // the opponent's card waiting to be played
    EngUInt8 OppCardSuit;
    EngUInt8 NumOppCribCards;
    EngUInt8 OppCribCards[2][2]; // (suit, rank)
    EngUInt8 NumOppHandLines;
    _CountLine OppHandLines[COUNT_MAX_LINES];
    EngUInt8 NumOppCribLines;
    EngUInt8 Unused3893[3];
    _CountLine OppCribLines[COUNT_MAX_LINES];
    EngUInt8 OppDone[2]; // hand, crib: 0 still counting, else lines + 1
    EngUInt8 OppGameOver;
    EngUInt8 Spare;
};
static_assert(sizeof(_CribbageMpVars) == 7740, "network vars size");
static_assert(offsetof(_CribbageMpVars, OppCutCard) == 28 && offsetof(_CribbageMpVars, ReadyToRestart) == 31 &&
                  offsetof(_CribbageMpVars, OppCardRank) == 44 && offsetof(_CribbageMpVars, OppHandLines) == 52 &&
                  offsetof(_CribbageMpVars, NumOppCribLines) == 3892 &&
                  offsetof(_CribbageMpVars, OppCribLines) == 3896 && offsetof(_CribbageMpVars, OppDone) == 7736,
              "network vars fields");

// Whether a chat of the network session has the keyboard; the table then
// leaves its keys alone. The application installs it (default: never).
typedef bool (*CribbageChatActiveProbe)(GameRegistry* game);
void CribbageSetChatActiveProbe(CribbageChatActiveProbe probe);

class Cribbage : public CribTable
{
  public:
    explicit Cribbage(GameRegistry* game);
    ~Cribbage() override;
    Cribbage(const Cribbage&) = delete;
    Cribbage& operator=(const Cribbage&) = delete;

    GenClass* GetGenClass() { return m_gen_class; }
    _Gen* GetGen() { return m_gen; }
    _GameVars* GetGameVars() { return m_vars; }
    Crib* GetCrib() { return m_crib; }
    Effects* GetEffects() { return m_effects; }
    GameRegistry* GetGame() { return m_game; }
    bool IsChatActive() const;
    bool IsNetworkGame() const { return m_gen->GameType == GAME_TYPE_NETWORK; }
    const _CribbageTimings& GetTimings() const { return m_timings; }
    double GetStateTime() const { return m_state_time; }
    float GetStatusBarWidth() const { return m_status_width; }
    float GetStatusTextScale() const { return m_status_scale; }

    // The play-state machine. A pass that moves the game on by itself (a
    // state's step, a card in flight, the cut's marker) says so to the main
    // loop, which then draws the next pass at the frame rate, at rest too:
    // most steps change nothing drawn until a later one.
    void Tick();
    void TickSteps();
    bool CheckGameOver();
    int GetWinningScore() override;
    float GetSpeedFactor();
    bool MouseButton(int button, char pressed);
    bool KeyPressed(int key);
    void SetStatusText(const char* text);
    void SetStatusTextFormatted(const char* format, ...) ENG_PRINTF(2, 3);
    void InitTimings();
    void UpdateSpeedTimes();
    void DoEndOfDeal();
    void GotoNextDeal();
    bool ScoreTick();
    // The side expected to act: 0 the local player, 1 the opponent, -1 nobody.
    int GetActingSide();
    void UpdateTurnIndicator();
    void RenderOverlay();
    // The pegboard's right edge where the overlay's texts are placed (the
    // 640 units across the screen); 0 without a device.
    float BoardRightOnOverlay() const;
    void SetCardSoundCallbacks(char dealing, char silent);

    // New games, deals and the table.
    bool SetupNewGame(EngUInt32 seed);
    void SetupForNewDeal();
    void SetupForDealing();
    void DealNextCard();
    void SetupCardGroups();
    void SetRunPileCardSlots();
    void GameLoaded();
    void UpdateLayout();
    void UpdateAfterOrientationChange();
    bool CreateGraphics();
    void DestroyGraphics();
    void UpdateCardUnderMouse();
    int GetCardUnderMouse();
    void EnableHandInput(int side);
    void ResetHandHighlight(int side);
    // The discard to the crib and the play to 31.
    void PlayDiscardInit();
    void SetComputerDiscardTimes();
    bool PlayDiscardTick();
    bool PlayArrangeHands(char both);
    void PlayDiscardToggleCard(int index);
    void PlayDiscardButtonCB();
    void PlayDiscardSetupButton();
    int PlayTakeCardFromHand(int side, _CribCard card, CardGroup** hand_out);
    bool PlayDiscardMoveCardToCrib(int side, _CribCard card);
    bool PlayRunMoveCardToRunPile(int side, _CribCard card);
    bool PlaySetRunPileCardPos(int side);
    bool PlaySetRunPileCardPos(CardGroup* run, int side);
    void PlaySetAllRunPileCardPos();
    void PlayRearrangeHand();
    void PlayDoneRearrangingHand();
    void PlayNewRound();
    void PlayRunInitRound(char first);
    void PlayRunCardPlaced();
    void PlayDoAfterScoresCall(int call);
    void PlayRunAfterScores();
    bool PlayRunTick();
    void PlayRunPlayMpOppCard(int suit, int rank);
    bool PlayDiscardMouseButtonPressed(int button, char pressed);
    bool PlayRunMouseButtonPressed(int button, char pressed);
    bool PlayKeyPressed(int key);
    void RenderKeyboardHints();
    void RenderGoText();
    double GetDiscardTimer() const { return m_discard_timer; }
    const double* GetDiscardDelays() const { return m_discard_delay; }
    double GetCompPlayDelay() const { return m_comp_play_delay; }

    // The in-scene buttons.
    bool SceneButtonsCreateGraphics();
    void SceneButtonsDestroyGraphics();
    int SceneButtonsAdd(const _Dimension* rect, EngInt32 picture, float label_offset, const char* label, float alpha,
                        char fade_in, EngInt32 action);
    void SceneButtonsRemoveAll(char fade);
    int SceneButtonsGetCount();
    bool SceneButtonsSetEnabled(int index, char enabled);
    bool SceneButtonsSetState(int index, EngUInt8 state);
    _SceneButton* SceneButtonsGetButton(int index);
    _Dimension* SceneButtonsGetRect(int index);
    void SceneButtonsTick();
    bool SceneButtonsFadesDone();
    void SceneButtonsMouseMove();
    bool SceneButtonsMouseButton(int button, char pressed);
    void SceneButtonsRender();
    void DrawScenePanel(float x, float y, float width, float height, EngInt32 picture, float label_offset,
                        const char* label, EngUInt8 state, float alpha, char warning);
    void DrawTextStrip(const _Dimension* rect, float label_offset, const char* label, EngUInt8 state, float alpha,
                       char in_parts);
    void DrawMarker(float x, float y, float width, float height, float angle, EngUInt8 state, float alpha);
    // Text on the table plane at (x, y), in the font's current scale and colour.
    void DrawSceneText(float x, float y, char h_align, const char* text);

    // What other parts of the deal do at their turn; their modules fill them in.
    void CountInit();
    char CountTick();
    void ResetCounting(char keep_lines);
    void CountInitButtons();
    void CountLayoutButtons();
    static void CountDoneCB(void* user);
    void CountDone();
    static void CountMugginsButtonCB(void* user);
    void CountMuggins();
    char CountKeyPressed(int key);
    bool CountMouseButton(char button, char pressed);
    void CountRenderLines();
    void CountRenderTotal();
    const char* CountGetStateString(EngInt32 state);
    // The line list's fade; runs every frame of the count, scores or not.
    void CountListTick();
    double GetCountTimer() const { return m_count_timer; }
    double GetCountDelay() const { return m_count_delay; }
    int CountGetActingSide();
    void ResetViewports();
    void SetupViewports();
    void CountResetAll();
    void CountGameLoaded();
    // The three cuts: for the dealer, of the deck and for the starter.
    bool CutResetVars();
    void CutForDealerSetupDeck();
    bool CutForDealerTick();
    void CutDeckSetup();
    void CutDeckSetup2();
    bool CutDeckTick();
    void CutStarterInit();
    bool CutStarterTick();
    void CutDoCutDeck();
    bool CutMoveCompleteDeckToCutPile(CardGroup* pile, CardsAnimEndCB end_cb);
    bool CutMovePartialDeckToCutPile(CardGroup* pile, CardsAnimEndCB end_cb);
    bool CutUpdateCut();
    void CutChangeXPos(int direction);
    bool CutMouseButton(int button, char pressed);
    void CutUpdateMousePos();
    // 0 the local player cuts, 1 the network opponent, 2 the computer.
    int CutWhoCuts();
    void CutSetMarkerPos(float x) { m_cut_marker_x = x; }

    // The score queue: every point is shown, pegged and only then added.
    void ScoreProcessQueue();
    void ScoreDisplayStep();
    bool ScoreIsBusy();
    bool ScoreIsNearlyDone();
    void ResetScores();
    void ScoreSetTextPosition();
    void ScoreRenderText();
    // The text of a score, as shown on the table.
    void ScoreComposeText(char* out, size_t size, EngInt32 type, int points, int player, int counted_for);
    bool SetErrorMessage(const char* text);
    void ErrorMessageTick();
    void ErrorMessageRender();
    const char* GetErrorMessage() const { return m_error_text; }
    bool IsErrorMessageShown() const { return m_error_shown != 0; }
    // The end of a game.
    void DoGameOver();
    bool HasSomeoneReachedHalf();
    bool HasSomeoneReachedAThird();
    bool ShouldPunishIfQuits();
    void MpSetGameEnded();
    // The peg board.
    bool BoardSetupLayout();
    void BoardSetupHoles();
    bool BoardCreateGraphics(int part);
    bool BoardLoadTexture(int part);
    void BoardSetPosition();
    void BoardUpdateGraphics(char force);
    void BoardDestroyGraphics();
    void BoardUpdatePegs();
    void BoardPegDone(int side);
    bool BoardMovePeg(int side, float speed);
    void BoardRender();
    // A hole as fractions of the board: side 0 or 1, hole 0 (start) to 121 (game).
    void BoardGetHole(int side, int hole, float* fx, float* fy) const;
    // Where a peg is drawn now (table units, centre and size); index 0 front, 1 back.
    void BoardGetPeg(int side, int index, float* x, float* y, float* scale) const;
    EngInt8 BoardGetKind() const { return m_board_kind; }

    // The rules engine's view of the table.
    int GroupNumCards(_CribGroup group) override;
    bool GroupGetCard(_CribGroup group, int index, EngInt8* suit, EngInt8* rank, EngInt8* owner) override;
    void ScoreAddToQueue(_CribScoreType type, int points, char who, int counted_for) override;
    char PlayCheckPlay(char step) override;
    char PlayCheckScoreOn(char step) override;
    int GetBoardScore(char side) override;

    // Network side.
    void MpInit();
    bool MpSetupAndStartGame(CribMpTransport* transport);
    bool MpInitForNewGame();
    void MpDestroyGame();
    bool MpIsNetworkGame() const { return m_mp_game != nullptr; }
    CribMpGame* GetMpGame() { return m_mp_game; }
    // A pre-game message came after the game was over: back to the menus at the next tick.
    void MpReturnToMenusSoon() { m_mp_return_to_menus = 1; }
    bool MpIsReturningToMenus() const { return m_mp_return_to_menus != 0; }
    bool MpIsServer();
    _MpPgPlayerInfo* MpGetOppInfo();
    const char* MpGetOppName();
    _CribbageMpVars* MpGetVars() { return &m_mp_vars; }
    void MpTick();
    void MpDataCorrupted();
    // The saved match: made at the game's safe check-points (and written to
    // the pair's file with write_file), checked, turned to and from network
    // order, and a running game rebuilt from one (as_host: as it was saved;
    // else turned to this side's seat). The asking session is opaque here and
    // not used.
    bool MpSaveCurrentGame(char write_file);
    // The check-points of a deal that are held rather than passed: the deck
    // laid for the cut, and the cut deck before its first card is dealt. Each
    // is saved once a deal, as soon as no card moves, so that a rebuilt game
    // goes on from the cut or the deal rather than from the count before.
    void MpSaveDealCheckPoint();
    // The last record made; null before the first.
    const EngUInt8* MpGetSavedGame() const { return m_mp_saved_game.get(); }
    bool MpVerifySavedGameOkCB(void* session, const void* data, EngUInt32 size);
    bool MpConvertSavedGameCB(void* session, void* data, EngUInt32 size, bool to_network);
    bool MpStartGameFromSavedGameCB(bool as_host, const void* data, EngUInt32 size, bool check_only);
    // The pre-game screen's records, which the application installs (null: none).
    void MpSetMatchRecords(CribMpMatchRecords* records) { m_mp_records = records; }
    CribMpMatchRecords* MpGetMatchRecords() { return m_mp_records; }
    // Resynchronisation: 0 none, 1 requested, 2 running. While it is not 0,
    // MpDoSync runs each frame instead of the game.
    EngUInt8 MpIsSyncing();
    bool MpDoSync();
    void MpStartSync();
    void MpResetSync();
    void MpEndSync();
    bool MpSendGameStateToOpp(int player);
    void MpSyncIncomingNeedSyncMessage(char sender);
    void MpSyncIncomingGotGameStateMessage(char sender);
    void MpSyncIncomingSyncDoneMessage();
    bool MpIncomingGameStateFromServer(const void* data, EngUInt32 length);
    // Whether a wait point whose request is want_id may go on.
    bool MpReadyToGoOn(char want_id);
    // The match record of the pre-game screen; null: none.
    void MpSetPreGameRecord(const _MpGameVars* record);
    void MpFillDeckFromGroup();
    void MpApplyDeckToGroup();

    bool MessagesSendMessage(char target, char id, const void* data, unsigned len);
    void MpSendIdMessage(char id);
    void MpSendIdMessageEverySecond(char id);
    void MpSendGameOver();
    // Takes an opponent's GAME_OVER that came before this side's game was over.
    bool MpTakeEarlyGameOver();
    void MpSendDeck(char kind);
    void MpSendCutPos(float x);
    void MpSendCutCard(char position, char which);
    void MpSendHandCard(char suit, char rank, char kind);
    void MpSendCountLine(char crib, char line_num, char kind, char num_cards, char card0, char card1, char card2,
                         char card3, char card4, char points, char muggins);
    bool MessagesIncomingMessage(char sender, char target, char id, const void* data, unsigned len);
    void MpIncomingIdMessage(char sender, char target, char id);
    void MpIncomingDeck(const _MsgDeck* deck);
    void MpIncomingHandCard(const _MsgHandCard* card);
    // The opponent's plays that have come in and are not yet on the table:
    // dropped, or the oldest taken (false when none waits).
    void MpDropOppPlays();
    bool MpTakeOppPlay(int* suit, int* rank);
    void MpIncomingGameOver(char sender);
    // The deck the DECK message carries: the game's deck as card bytes.
    EngUInt8* MpGetDeck(EngUInt8* num_cards);
    void MpSetDeck(const EngUInt8* cards, int num_cards);

    // What the cuts take from the opponent.
    void CutIncomingMpOpponentCutPos(float x);
    void CutIncomingMpOpponentCutCard(char which, char position);
    float CutGetMarkerPos() const { return m_cut_marker_x; }

    // What the count takes from the opponent.
    void CountIncomingMpOpponentCountLine(const _MsgCountLine* line);
    void CountIncomingPlayerCallingMuggins(char calling);
    void CountIncomingPlayerCallingMugginsAck();
    void CountIncomingMugginsDone(int id);

    // Count lines and their checks (lists: 0 the claimed lines, 1 the full lines).
    char CountGetSetCards(char group);
    void CountAddLine(int kind);
    static void CountAdd15CB(void* user);
    static void CountAddPairCB(void* user);
    static void CountAddRunCB(void* user);
    static void CountAddFlushCB(void* user);
    static void CountAddNobsCB(void* user);
    static void CountAddDTRCB(void* user);
    char CountLineExists(const _CountLine* line);
    // Whether a line obeys the hand-count rules against the claimed lines; sets its points.
    char CountCheckLine(_CountLine* line, char show);
    char CountCardsAreRun(const _CountLine* line, char show);
    char CountIsPairValid(const _CountLine* line, char show, char list);
    char CountIsRunValid(const _CountLine* line, char show, char list, char dtr_overlap_one);
    char CountIsDTRValid(_CountLine* line, char show, char list);
    void CountLineSetText(int line, char muggins_mark);
    void CountUnselectCards(char group);
    // The computer's count of a hand and its muggins check.
    char CompCountLines(int unused, char group, char into_claimed);
    void CompCount(char crib);
    char CompFindMissedLines(char crib);
    void CompSetCountLineSuitsAndRanks(_CountLine* line);
    char CompLineInList(const _CountLine* line, const _CountLine* list, int count);
    // The last refusal of a claim (empty: none), as shown in the error balloon.
    const char* CountGetLastMessage() const { return m_count_message; }

  private:
    void DoStateWork();
    // A network wait point: true when the state may go on; else the request is repeated.
    bool MpWait(char want_id);
    const _UserOptions* Options();

    GameRegistry* m_game;
    MWin* m_mwin;
    _UserInfo* m_user_info;
    Cards* m_cards;
    LoadCards* m_load_cards;
    Sounds* m_sounds;
    EngFont* m_font;
    GenClass* m_gen_class;
    _Gen* m_gen;
    _GameVars* m_vars;
    Crib* m_crib;
    Effects* m_effects;
    _GameLayoutValues* m_layout;
    EngTexture m_status_bar_texture;
    EngTexture m_texture_0164;
    float m_status_width;
    float m_status_scale;
    double m_state_time;
    _CribbageTimings m_timings;
    double m_discard_timer;
    double m_discard_delay[2];
    double m_play_timer;
    double m_comp_play_delay;
    char m_comp_delay_chosen;
    double m_go_time;
    EngTexture m_scene_textures[3]; // 0177 buttons, 0178 text strip, 0179 marker
    double m_cut_time;              // the computer's next action
    double m_cut_reveal_time;
    double m_cut_starter_time;
    double m_cut_send_time;
    float m_cut_last_sent_x;
    float m_cut_half_spacing;
    EngInt8 m_cut_log_step[2]; // for dealer, starter: the last step and animation state logged
    EngInt8 m_cut_log_anim[2];
    CribMpGame* m_mp_game;
    _CribbageMpVars m_mp_vars;
    double m_mp_repeat_time; // no repeated request before this time
    // The game-over exchange: each side sends its GAME_OVER once, keeps the
    // opponent's when it comes before its own game is over, and answers one
    // repeat of the opponent's as a request to send its own again.
    char m_mp_game_over_sent = 0;
    char m_mp_opp_game_over_early = 0; // the early sender + 1
    char m_mp_game_over_answered = 0;
    // The opponent's plays that came in behind the one waiting in m_mp_vars
    // (suit, rank), oldest first: while this side cannot play the opponent
    // plays on alone, and a slower machine may not have taken the first yet.
    EngUInt8 m_mp_later_plays[4][2] = {};
    int m_mp_num_later_plays = 0;
    EngUInt8 m_mp_deck[MSG_DECK_NUM_SLOTS];
    EngUInt8 m_mp_deck_num_cards;
    char m_mp_return_to_menus;
    float m_cut_marker_x;
    // The game record's header as the pass began, to see whether it moved on.
    _GenHeader m_tick_before{};
    bool m_discard_wait_noted = false;
    bool m_cut_marker_from_index = false; // set by a load: the marker is placed on the stored cut
    _MpGameVars m_mp_pre_game;
    char m_mp_pre_game_set;
    CribMpMatchRecords* m_mp_records = nullptr;
    std::unique_ptr<EngUInt8[]> m_mp_saved_game;
    // The deal's check-point saved last: deal index x 16 + play state; -1 none.
    EngInt32 m_mp_deal_check_point = -1;
    EngUInt8 m_mp_sync_state = 0;
    EngUInt8 m_mp_sync_needs_state[2] = {0, 0}; // host: the player still needs the game state
    EngUInt8 m_mp_sync_got_state = 0;           // client: the game state has arrived
    double m_mp_sync_resend_time[2] = {0.0, 0.0};
    // The client's seat: the host's record turned to this side of the table.
    void MpTurnGameToOwnSeat();
    void MpRestartCurrentStep();
    void MpLogPlayRun(char stage);
    const _MpGameVars* MpMatchSettings();
    char m_count_message[64];
    // The count's clock: the last restart of its timer and the wait from it.
    double m_count_timer;
    double m_count_delay;
    double m_count_delay_factor; // the muggins display factor while missed lines are shown
    double m_muggins_window_start;
    EngInt32 m_count_logged_state;
    EngInt32 m_count_logged_step;
    double m_count_key_time[7]; // when each line button's key was pressed; 0 none
    char m_count_state_name[24];

    void CountSetState(EngInt32 state);
    bool CountShowLines(_CountLine* source, EngInt8* source_count, EngInt32 next_state);
    void CountLinesComplete(EngInt32 next_state);
    void CountMoveOn(int side);
    bool CountGather();
    void CountKeyMarksTick();
    void CountToggleCard(int card_num);
    char CountCheckReceivedLine(_CountLine* line);

    void CountShowMessage(char show, const char* text);
    _CountLine* CountList(char list, EngInt8** count);
    Card* CountCardOf(int card_num);
    void CompAddLine(_CountLine* line, char into_claimed);
    void CompAddDTRs(char into_claimed);
    void CompAddFifteens(char into_claimed);
    void CompAddPairs(char into_claimed);
    void CompAddRuns(char into_claimed);
    void CompAddFlush(char into_claimed);
    void CompAddNobs(char into_claimed);
    bool CompKeeps(int odds_index);
    // The score display and the error balloon.
    double m_score_step_time;
    double m_scores_pause_end;
    EngUInt8 m_error_shown;
    char m_error_text[GEN_SCORE_TEXT_SIZE];
    EngInt8 m_error_state;
    float m_error_alpha;
    double m_error_hold_end;
    float m_error_box[4];
    // The peg board.
    EngTexture m_board_texture;
    EngTexture m_peg_textures[2 * GEN_NUM_SIDES]; // side 0's two, side 1's two
    EngInt8 m_board_kind;                         // the game length it was made for; -1 not made
    float m_holes[GEN_NUM_SIDES][122][2];
    float m_start_places[GEN_NUM_SIDES][2];
    float m_pegs[GEN_NUM_SIDES][2][3]; // front, back: x, y, scale
};

// The paused network game screen's request for a resynchronisation.
void CribbageMpStartSync(GameRegistry* game);

// The count's score types, after the rules engine's.
#define SCORE_TYPE_HAND 12
#define SCORE_TYPE_OPP_HAND 13
#define SCORE_TYPE_CRIB 14

// Sound numbers for the card animations, one of five at random.
int CribbageAnimGetCardDealSoundCB(_CardsAnimCard* anim_card, int index, void* user);
int CribbageAnimGetCardPickupSoundCB(_CardsAnimCard* anim_card, int index, void* user);
int CribbageAnimGetCardDropSoundCB(_CardsAnimCard* anim_card, int index, void* user);
// The end of one dealt card's flight: deals the next.
void Cribbage_DoDealAnims(int slot, void* user);
// Animation ends of the deck cut: the spread deck, and each move of the cut.
void Cribbage_CutDeckSetup(int slot, void* user);
void CribbageCutDoCutDeck(int slot, void* user);
// Animation ends of a card thrown or played, and of its hand closing up.
void CribbagePlayRearrageHand(int slot, void* user);
void CribbagePlayDoneRearrangingHand(int slot, void* user);
