#pragma once
// The game on the table as one flat record: header, game vars and the eleven
// card groups. The record is saved whole and a loaded one resumes exactly
// where it stopped, so the game vars are a fixed layout of plain values (a
// card is referred to by number, never by pointer). GenClass keeps the live
// record and a scratch one, the screen fractions and the mouse on the table.
#include <cstddef>

#include "CardGroup.h"
#include "CountLine.h"
#include "Crib.h"
#include "CribbageTypes.h"
#include "EngTypes.h"

class Cards;
class Cribbage;
class GameRegistry;
struct _GenCompact;

#define GEN_STATUS_TEXT_SIZE 256
#define GEN_NUM_SIDES 2
#define GEN_HAND_SLOTS 6
#define GEN_SCORE_QUEUE_SIZE 20
#define GEN_SCORE_TEXT_SIZE 64
#define GEN_NUM_DEAL_RECORDS 20
#define GEN_NUM_GROUPS 11
#define GEN_VERSION 4.1f

// The groups of the record, in record order.
enum _GenGroup : EngInt32
{
    GEN_GROUP_SPARE = 0, // only reset, never named, placed or drawn
    GEN_GROUP_CUT_DEALER,
    GEN_GROUP_CUT_DECK,
    GEN_GROUP_CUT_STARTER,
    GEN_GROUP_DECK,
    GEN_GROUP_H_HAND,
    GEN_GROUP_C_HAND,
    GEN_GROUP_CRIB, // "Deal"
    GEN_GROUP_RUN_PILE,
    GEN_GROUP_H_DISCARD,
    GEN_GROUP_C_DISCARD,
};

#define SCENE_BUTTON_MAX 20
#define SCENE_BUTTON_LABEL_SIZE 32

#pragma pack(push, 1)
// One labelled button drawn on the table; saved with the game.
struct _SceneButton
{
    float x, y, width, height; // lower-left corner on the table plane
    EngInt32 picture;          // quarter of the button texture: 0 top left .. 3 bottom right
    float label_offset;        // the label's centre above the lower edge, in heights
    float alpha;
    EngInt32 action; // 0-8: what a press runs
    EngUInt8 enabled;
    EngUInt8 state; // 0 normal, 1 hovered, 2 pressed
    EngUInt8 fading_in;
    EngUInt8 fading_out;
    EngUInt8 visible; // 0: the slot is spent
    char label[SCENE_BUTTON_LABEL_SIZE];
    EngUInt8 padding[3];
};

// The tally of one deal for one side.
struct _DealRecord
{
    EngInt8 Dealer;
    EngInt8 HandPoints;
    EngInt8 CribPoints;
    EngInt8 PeggingPoints;
    EngInt8 HandMuggins;
    EngInt8 CribMuggins;
    EngInt8 Nibs;
};

struct _ScoreQueueEntry
{
    EngInt32 Type; // _CribScoreType, or a count kind
    EngInt8 Points;
    EngInt8 Player;
    EngInt8 CountedFor;
    EngUInt8 Reserved;
};

struct _GameVars
{
    EngInt8 CutForDealerStep;
    EngInt8 PlayerCutRank;
    EngInt8 OppCutRank;
    EngInt8 CutIndex;
    EngInt8 CompCutTarget;
    EngInt8 SavedDeck[52][2]; // (suit, rank) while the deck is cut for the dealer
    EngInt8 CutDeckStep;
    EngInt8 CutDeckIndex;
    EngInt8 CutDeckTarget;
    EngInt8 CutStarterStep;
    EngInt8 CutStarterIndex;
    EngInt8 CutStarterTarget;
    EngUInt8 Reserved115;
    EngInt32 GameState;  // _GameState
    EngInt8 DealCounter; // -1 when not dealing
    char StatusText[GEN_STATUS_TEXT_SIZE];
    EngInt8 HandInput[GEN_NUM_SIDES];
    EngInt8 CardUnderMouse[GEN_NUM_SIDES][GEN_HAND_SLOTS]; // [side][0]: the hovered card, -1 none
    EngUInt8 Reserved391;
    float CardScales[3][GEN_HAND_SLOTS];
    EngInt32 DiscardStep;
    EngInt8 LastSelectedCard;
    EngInt8 DiscardPending;
    EngInt8 Arranging[GEN_NUM_SIDES];
    EngInt8 DiscardsDone[GEN_NUM_SIDES];
    EngInt8 CompDiscardStep;
    EngInt8 MovingSide;
    EngInt8 MovingCard;
    EngUInt8 PlayBytes[3];
    EngInt32 PlayStep;
    EngInt32 NextPlayStep;
    EngInt8 GoShown;
    EngInt8 RoundCardsTurned;
    EngInt8 ScoresPending; // 0 none, 1 queued, 2 the after-score pause
    EngUInt8 Reserved491;
    EngInt32 PendingCall;      // _PlayAfterScoresCall
    EngInt32 CountState;       // _CountState
    EngInt32 CountReturnState; // resumed after a muggins window or a network wait
    EngInt8 CountStep;         // sub-step of the line-display states
    EngUInt8 Reserved505[3];
    _CountCard CountCards[COUNT_NUM_CARDS];
    _CountLine CountLines[COUNT_MAX_LINES]; // claimed: the count in progress, as shown
    EngInt8 NumCountLines;
    EngInt8 CountTotal;
    EngInt8 CountingSide; // 0 the local player, 1 the computer or opponent, -1 none
    EngInt8 CountingCrib;
    _CountLine FullLines[COUNT_MAX_LINES]; // the computer's complete count of a hand
    EngInt8 NumFullLines;
    EngUInt8 Reserved8233[3];
    _CountLine MissedLines[COUNT_MAX_LINES]; // found by the computer's muggins check
    EngInt8 NumMissedLines;
    EngInt8 CountListHidden; // 1 fades the line list out, 0 in
    EngUInt8 Reserved12078[2];
    float CountListAlpha;
    EngInt16 Scores[GEN_NUM_SIDES];
    EngInt16 PrevScores[GEN_NUM_SIDES];
    EngInt8 ScoreQueueLength;
    EngUInt8 Reserved12093[3];
    _ScoreQueueEntry ScoreQueue[GEN_SCORE_QUEUE_SIZE];
    EngInt8 ScoreDisplayStep;
    EngUInt8 Reserved12257[3];
    float PegProgress;
    EngInt32 ScoreType;
    EngInt8 ScorePoints;
    EngInt8 ScorePointsPegged;
    EngInt8 ScorePlayer;
    EngInt8 ScoreCountedFor;
    float PegSpeed;
    float ScoreTextBox[4];
    EngInt8 ScoreTextFade;
    char ScoreText[GEN_SCORE_TEXT_SIZE];
    EngUInt8 Reserved12357[3];
    float ScoreTextAlpha;
    // The rules state; next to play (Leader), dealer, running count, the
    // new-game mark and the deals played lie inside it.
    _CribVars Crib;
    EngUInt8 Reserved12827;
    float TurnIndicator; // radians
    _DealRecord DealRecords[GEN_NUM_SIDES][GEN_NUM_DEAL_RECORDS];
    EngInt8 DealIndex;
    EngInt8 SceneButtonCount;
    EngUInt8 Reserved13114[2];
    _SceneButton SceneButtons[SCENE_BUTTON_MAX];
    EngUInt8 Reserved14556[4];
};
#pragma pack(pop)

static_assert(sizeof(_DealRecord) == 7 && sizeof(_ScoreQueueEntry) == 8, "deal record, score entry");
static_assert(sizeof(_SceneButton) == 72 && offsetof(_SceneButton, picture) == 16 &&
                  offsetof(_SceneButton, action) == 28 && offsetof(_SceneButton, enabled) == 32 &&
                  offsetof(_SceneButton, visible) == 36 && offsetof(_SceneButton, label) == 37,
              "scene button");
static_assert(sizeof(_GameVars) == 14560, "game vars size");
static_assert(offsetof(_GameVars, SavedDeck) == 5 && offsetof(_GameVars, CutDeckStep) == 109 &&
                  offsetof(_GameVars, CutStarterStep) == 112 && offsetof(_GameVars, CutStarterTarget) == 114 &&
                  offsetof(_GameVars, GameState) == 116 && offsetof(_GameVars, DealCounter) == 120 &&
                  offsetof(_GameVars, StatusText) == 121 && offsetof(_GameVars, HandInput) == 377 &&
                  offsetof(_GameVars, CardUnderMouse) == 379 && offsetof(_GameVars, CardScales) == 392 &&
                  offsetof(_GameVars, DiscardStep) == 464 && offsetof(_GameVars, LastSelectedCard) == 468 &&
                  offsetof(_GameVars, DiscardPending) == 469 && offsetof(_GameVars, Arranging) == 470 &&
                  offsetof(_GameVars, DiscardsDone) == 472 && offsetof(_GameVars, CompDiscardStep) == 474 &&
                  offsetof(_GameVars, MovingSide) == 475 && offsetof(_GameVars, MovingCard) == 476 &&
                  offsetof(_GameVars, PlayBytes) == 477 && offsetof(_GameVars, PlayStep) == 480 &&
                  offsetof(_GameVars, NextPlayStep) == 484 && offsetof(_GameVars, GoShown) == 488 &&
                  offsetof(_GameVars, RoundCardsTurned) == 489 && offsetof(_GameVars, ScoresPending) == 490 &&
                  offsetof(_GameVars, PendingCall) == 492,
              "game vars: cuts, state, status, discard and play");
static_assert(offsetof(_GameVars, CountState) == 496 && offsetof(_GameVars, CountReturnState) == 500 &&
                  offsetof(_GameVars, CountStep) == 504 && offsetof(_GameVars, CountCards) == 508 &&
                  offsetof(_GameVars, CountLines) == 548 && offsetof(_GameVars, NumCountLines) == 4388 &&
                  offsetof(_GameVars, CountTotal) == 4389 && offsetof(_GameVars, CountingSide) == 4390 &&
                  offsetof(_GameVars, CountingCrib) == 4391 && offsetof(_GameVars, FullLines) == 4392 &&
                  offsetof(_GameVars, NumFullLines) == 8232 && offsetof(_GameVars, MissedLines) == 8236 &&
                  offsetof(_GameVars, NumMissedLines) == 12076 && offsetof(_GameVars, CountListHidden) == 12077 &&
                  offsetof(_GameVars, CountListAlpha) == 12080 && offsetof(_GameVars, Scores) == 12084 &&
                  offsetof(_GameVars, PrevScores) == 12088 && offsetof(_GameVars, ScoreQueueLength) == 12092 &&
                  offsetof(_GameVars, ScoreQueue) == 12096 && offsetof(_GameVars, ScoreDisplayStep) == 12256 &&
                  offsetof(_GameVars, PegProgress) == 12260 && offsetof(_GameVars, ScoreType) == 12264 &&
                  offsetof(_GameVars, ScorePoints) == 12268 && offsetof(_GameVars, ScorePointsPegged) == 12269 &&
                  offsetof(_GameVars, ScorePlayer) == 12270 && offsetof(_GameVars, ScoreCountedFor) == 12271 &&
                  offsetof(_GameVars, PegSpeed) == 12272 && offsetof(_GameVars, ScoreTextBox) == 12276 &&
                  offsetof(_GameVars, ScoreTextFade) == 12292 && offsetof(_GameVars, ScoreText) == 12293 &&
                  offsetof(_GameVars, ScoreTextAlpha) == 12360,
              "game vars: count and scores");
static_assert(offsetof(_GameVars, Crib) == CRIB_VARS_OFFSET &&
                  offsetof(_GameVars, Crib) + offsetof(_CribVars, Leader) == 12683 &&
                  offsetof(_GameVars, Crib) + offsetof(_CribVars, Dealer) == 12684 &&
                  offsetof(_GameVars, Crib) + offsetof(_CribVars, RunningCount) == 12686 &&
                  offsetof(_GameVars, Crib) + offsetof(_CribVars, NewGameMark) == 12693 &&
                  offsetof(_GameVars, Crib) + offsetof(_CribVars, DealsPlayed) == 12696 &&
                  offsetof(_GameVars, TurnIndicator) == 12828 && offsetof(_GameVars, DealRecords) == 12832 &&
                  offsetof(_GameVars, DealIndex) == 13112 && offsetof(_GameVars, SceneButtonCount) == 13113 &&
                  offsetof(_GameVars, SceneButtons) == 13116,
              "game vars: rules state, deal records and scene buttons");

// The header and game vars are plain bytes; the card groups follow them.
struct _GenHeader
{
    float Version;
    EngUInt32 Seed; // 0: random deals
    EngInt8 StartFlag;
    EngUInt8 Reserved9[7];
    EngInt32 GameType; // _GameType
    EngInt8 LongGame;  // 1: to 121, 0: to 61
    EngInt8 Dtr;       // double/triple-run buttons
    EngInt8 Muggins;
    EngInt8 CompLevel;
    EngInt8 GameOver; // 0 running, 1 decided and waiting, 2 done
    EngInt8 Winner;
    EngInt8 StatsMark;
    EngUInt8 Reserved27;
    EngInt8 ChallengeFlag;
    EngUInt8 Reserved29[3];
    _GameVars Vars;
    EngInt8 GroupsReady;
    EngUInt8 Reserved14593[115];
};
static_assert(offsetof(_GenHeader, GameType) == 16 && offsetof(_GenHeader, LongGame) == 20 &&
                  offsetof(_GenHeader, GameOver) == 24 && offsetof(_GenHeader, ChallengeFlag) == 28 &&
                  offsetof(_GenHeader, Vars) == 32 && offsetof(_GenHeader, GroupsReady) == 14592 &&
                  sizeof(_GenHeader) == 14708,
              "game record header");

struct _Gen : _GenHeader
{
    CardGroup Groups[GEN_NUM_GROUPS];
};

class GenClass
{
  public:
    GenClass(GameRegistry* game, Cribbage* cribbage);
    ~GenClass();
    GenClass(const GenClass&) = delete;
    GenClass& operator=(const GenClass&) = delete;

    _Gen* GetGen() { return &m_gen; }
    _GameVars* GetGameVars() { return m_vars; }
    _Gen* GetScratchGen() { return &m_scratch; }
    CardGroup* GetGroup(_GenGroup group) { return &m_gen.Groups[group]; }
    bool IsNetworkGame() const { return m_gen.GameType == GAME_TYPE_NETWORK; }
    bool IsStoppingAnims() const { return m_stopping_anims != 0; }

    void ResetGenStruct(_Gen* gen);
    void ClearGen();
    void ResetGame();
    bool NewGame();
    bool NewGameWithSeed(EngUInt32 seed);
    void SetScreenSize(float width, float height);
    void UpdateScreenFractions(float width, float height);
    const float* GetScreenFractions() const { return m_fractions; }
    void RealignCardGroups();
    void UpdateCardGroupPositions();
    void UpdateLayout();
    void SetCardGroupsReady();
    void SetupLights();
    void RenderCardGroups();
    void UpdateCardAdjustments();
    void SetCardAdjustment(Card* card);
    void SetMousePosition(float x, float y);
    void GetTableMousePosition(float* x, float* y) const;
    // Test support: the pointer's point on the table without a device.
    void SetTableMousePositionForTests(float x, float y)
    {
        m_table_mouse[0] = x;
        m_table_mouse[1] = y;
    }
    void StopAnims();

    // The single-player saved game, one per player (slot 0), and the compact
    // record of a network match (GenSave.cpp).
    const char* MakeSavedGameFilename(int slot);
    // The same for a named player, loaded or not.
    const char* MakeSavedGameFilenameFor(const char* name, int slot);
    bool SaveGame(char at_shutdown, int slot);
    bool IsSavedGameOk(int slot);
    // Reads the saved game into the scratch record and checks it, leaving the
    // live game as it is; a file found bad is set aside.
    bool ReadSavedGame(int slot);
    bool DoResumeGame(int slot);
    bool ResumeSavedGame(char flag, int slot);
    // The name a refused saved game was kept under by the last look at the
    // file, or null when that look set nothing aside.
    const char* GetSetAsideSavedGame() const { return m_set_aside_path[0] ? m_set_aside_path : nullptr; }
    void DeleteSavedGame(int slot);
    void DeleteDefaultSavedGame();
    // A named player's single-player saved game, whether a player is loaded
    // or not (the player screens delete players before any is loaded).
    void DeletePlayersSavedGame(const char* name);
    void FillCompactGen(const _Gen* source, _GenCompact* target);
    bool SetupFromCompactGen(const _GenCompact* source, _Gen* target);

  private:
    void SetAsideSavedGame(const char* path, const char* why);
    void CopyGen(const _Gen* from, _Gen* to);
    void GenConstructCardGroups(_Gen* gen);
    void GenDestroyCardGroups(_Gen* gen);

    GameRegistry* m_game;
    Cards* m_cards;
    Cribbage* m_cribbage;
    EngInt32 m_mouse[2];
    EngInt8 m_stopping_anims;
    _Gen m_gen;
    _GameVars* m_vars;
    _Gen m_scratch;
    float m_fractions[4]; // width / 5, height / 2.9, height / 12, height / 20
    char m_saved_game_path[512];
    char m_set_aside_path[544];
    float m_table_mouse[2];
    EngUInt32 m_mouse_word;
    EngUInt32 m_reset_word;
};

// The card-adjustment callback of the card engine; user is the GenClass.
void GenClassSetCardAdjustment(Card* card, void* user);
// The x, y and angle (degrees) ranges of an untidiness level; 0 for unknown levels.
void CardAdjustOffsetRange(int level, float* x, float* y, float* degrees);
