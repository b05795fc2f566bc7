#pragma once
// The rules engine of a deal: a compact copy of the deal's cards, the scores of
// the play to 31 (fifteens, pairs, runs, go, thirty-one, nibs), whether a side
// can still play, the hand counter, and the computer player's choices.
// Sides: 0 the local player, 1 the computer or the network opponent.
#include <cstddef>

#include "EngTypes.h"

class GameRegistry;
class Cribbage;

#define CRIB_SUIT_NONE 9 // a card slot that holds no card

#define CRIB_DECK_SIZE 52
#define CRIB_HAND_SIZE 6
#define CRIB_KEPT_SIZE 4
#define CRIB_NUM_KEPT 4 // side 0's kept hand, side 1's kept hand, the crib, the discard choice's scratch hand
#define CRIB_PLAYED_SIZE 4
#define CRIB_CRIB_SIZE 4
#define CRIB_SEQUENCE_SIZE 8
#define CRIB_MAX_FOUND_RUNS 20
#define CRIB_FOUND_RUN_SIZE 6
#define CRIB_NO_POSITION 9 // an unused place of a found run

#define CRIB_KEPT_PLAYER 0
#define CRIB_KEPT_COMPUTER 1
#define CRIB_KEPT_CRIB 2
#define CRIB_KEPT_SCRATCH 3

#pragma pack(push, 1)
// One card as the rules see it. Two cards are the same card when suit and rank
// agree; the value only follows from the rank.
struct _CribCard
{
    EngInt8 Suit;  // _CardsSuit 0-3, CRIB_SUIT_NONE for no card
    EngInt8 Rank;  // 1 ace (always low) to 13 king
    EngInt8 Value; // counting value: the rank, 10 above 10
};
#pragma pack(pop)
static_assert(sizeof(_CribCard) == 3, "crib card size");

enum _CribScoreType : EngInt32
{
    CRIB_SCORE_FIFTEEN = 0,
    CRIB_SCORE_RUN3 = 1,
    CRIB_SCORE_RUN4 = 2,
    CRIB_SCORE_RUN5 = 3,
    CRIB_SCORE_RUN6 = 4,
    CRIB_SCORE_RUN7 = 5,
    CRIB_SCORE_PAIR = 6,
    CRIB_SCORE_PAIR_ROYAL = 7,
    CRIB_SCORE_DOUBLE_PAIR_ROYAL = 8,
    CRIB_SCORE_NIBS = 9,
    CRIB_SCORE_THIRTY_ONE = 10,
    CRIB_SCORE_GO = 11,
    CRIB_NUM_SCORE_TYPES
};

// Points of each _CribScoreType: the one table every score of the rules engine is taken from.
extern const EngInt8 crib_score_points[CRIB_NUM_SCORE_TYPES];

// The rules state. It sits inside the game-vars block of the game record, at
// offset 12,364 of that block, and is saved and sent to the network peer with
// it, so its layout is a file format: offsets below are relative to its start,
// counts and flags signed 8-bit, the 16-bit fields little-endian.
#pragma pack(push, 1)
struct _CribVars
{
    _CribCard Deck[CRIB_DECK_SIZE]; // undealt deck, bottom card first
    EngInt8 DeckCount;
    _CribCard ComputerHand[CRIB_HAND_SIZE];
    _CribCard PlayerHand[CRIB_HAND_SIZE];
    _CribCard Kept[CRIB_NUM_KEPT][CRIB_KEPT_SIZE];
    _CribCard ComputerPlayed[CRIB_PLAYED_SIZE];
    _CribCard PlayerPlayed[CRIB_PLAYED_SIZE];
    _CribCard Crib[CRIB_CRIB_SIZE];
    _CribCard Sequence[CRIB_SEQUENCE_SIZE]; // played since the count was last 0, oldest first
    _CribCard Starter;
    _CribCard PlayerLastCard;   // CRIB_SUIT_NONE when side 0 cannot play
    _CribCard ComputerLastCard; // CRIB_SUIT_NONE when side 1 cannot play
    EngInt16 ComputerPoints;    // awarded by the rules engine in this game
    EngInt16 PlayerPoints;
    EngInt8 PlayerHandCount;
    EngInt8 ComputerHandCount;
    EngInt8 CribCount;
    EngInt8 ComputerPlayedCount;
    EngInt8 PlayerPlayedCount;
    EngInt8 Leader; // the side that is not the dealer
    EngInt8 Dealer;
    EngUInt8 Unused321;
    EngInt16 RunningCount; // 0-31
    EngInt8 SequenceLength;
    EngUInt8 Unused325;
    EngInt8 PlayOver; // 1 when both hands are empty
    EngInt8 LastPlayer;
    EngInt8 HandScore;   // result of ScoreHand
    EngInt8 NewGameMark; // the game's: set to 1 at every new game
    EngUInt8 Unused330;
    EngInt8 ScoredLength;          // sequence length when the last played card was scored
    EngInt8 DealsPlayed;           // the game's: added to the seed of each deal
    _CribCard ComputerDiscards[2]; // the lower hand position first
    _CribCard ComputerChosenCard;
    EngInt8 FoundRuns[CRIB_MAX_FOUND_RUNS][CRIB_FOUND_RUN_SIZE]; // positions in the sorted five
    EngInt8 FoundRunCount;
};
#pragma pack(pop)

#define CRIB_VARS_OFFSET 12364 // where the game-vars block holds this record
static_assert(sizeof(_CribVars) == 12827 - CRIB_VARS_OFFSET, "rules state size");
static_assert(offsetof(_CribVars, DeckCount) == 12520 - CRIB_VARS_OFFSET &&
                  offsetof(_CribVars, ComputerHand) == 12521 - CRIB_VARS_OFFSET &&
                  offsetof(_CribVars, PlayerHand) == 12539 - CRIB_VARS_OFFSET &&
                  offsetof(_CribVars, Kept) == 12557 - CRIB_VARS_OFFSET &&
                  offsetof(_CribVars, ComputerPlayed) == 12605 - CRIB_VARS_OFFSET &&
                  offsetof(_CribVars, PlayerPlayed) == 12617 - CRIB_VARS_OFFSET &&
                  offsetof(_CribVars, Crib) == 12629 - CRIB_VARS_OFFSET &&
                  offsetof(_CribVars, Sequence) == 12641 - CRIB_VARS_OFFSET &&
                  offsetof(_CribVars, Starter) == 12665 - CRIB_VARS_OFFSET &&
                  offsetof(_CribVars, PlayerLastCard) == 12668 - CRIB_VARS_OFFSET &&
                  offsetof(_CribVars, ComputerLastCard) == 12671 - CRIB_VARS_OFFSET &&
                  offsetof(_CribVars, ComputerPoints) == 12674 - CRIB_VARS_OFFSET &&
                  offsetof(_CribVars, PlayerPoints) == 12676 - CRIB_VARS_OFFSET &&
                  offsetof(_CribVars, PlayerHandCount) == 12678 - CRIB_VARS_OFFSET &&
                  offsetof(_CribVars, PlayerPlayedCount) == 12682 - CRIB_VARS_OFFSET &&
                  offsetof(_CribVars, Leader) == 12683 - CRIB_VARS_OFFSET &&
                  offsetof(_CribVars, Dealer) == 12684 - CRIB_VARS_OFFSET &&
                  offsetof(_CribVars, RunningCount) == 12686 - CRIB_VARS_OFFSET &&
                  offsetof(_CribVars, SequenceLength) == 12688 - CRIB_VARS_OFFSET &&
                  offsetof(_CribVars, PlayOver) == 12690 - CRIB_VARS_OFFSET &&
                  offsetof(_CribVars, LastPlayer) == 12691 - CRIB_VARS_OFFSET &&
                  offsetof(_CribVars, HandScore) == 12692 - CRIB_VARS_OFFSET &&
                  offsetof(_CribVars, ScoredLength) == 12695 - CRIB_VARS_OFFSET &&
                  offsetof(_CribVars, ComputerDiscards) == 12697 - CRIB_VARS_OFFSET &&
                  offsetof(_CribVars, ComputerChosenCard) == 12703 - CRIB_VARS_OFFSET &&
                  offsetof(_CribVars, FoundRuns) == 12706 - CRIB_VARS_OFFSET &&
                  offsetof(_CribVars, FoundRunCount) == 12826 - CRIB_VARS_OFFSET,
              "rules state fields");

// The card groups of the table that the rules engine copies from.
enum _CribGroup : EngInt32
{
    CRIB_GROUP_DECK = 0, // the undealt deck; its last card is the top card
    CRIB_GROUP_COMPUTER_HAND,
    CRIB_GROUP_PLAYER_HAND,
    CRIB_GROUP_CRIB,
    CRIB_GROUP_RUN_PILE, // the cards played in this deal, each with the side that played it
};

// What the rules engine needs of the game on the table: its card groups, the
// score queue, the play's checks and the board. The game implements it.
class CribTable
{
  public:
    virtual ~CribTable() = default;
    virtual int GroupNumCards(_CribGroup group) = 0;
    // Card index of the group as suit and rank; owner is the side that played it (run pile only).
    virtual bool GroupGetCard(_CribGroup group, int index, EngInt8* suit, EngInt8* rank, EngInt8* owner) = 0;
    virtual void ScoreAddToQueue(_CribScoreType type, int points, char who, int counted_for) = 0;
    // Nonzero when the play flow has taken over and the caller must return.
    virtual char PlayCheckPlay(char step) = 0;
    virtual char PlayCheckScoreOn(char step) = 0;
    virtual int GetBoardScore(char side) = 0;
    virtual int GetWinningScore() = 0;
};

// The hand count of four cards and the starter: fifteens, pairs, runs of the
// longest length only, the four-card flush (not in the crib), the five-card
// flush and nobs. Made for speed: it referees every count.
int CribCountHand(const _CribCard* hand, _CribCard starter, char crib);

void CribCopyCribCard(_CribCard* to, _CribCard from);
bool CribCardsEqual(_CribCard a, _CribCard b);
void CribSetValue(_CribCard* card);
char CribRemoveCribCardFromGroup(_CribCard* cards, char* count, _CribCard card);

class Crib
{
  public:
    Crib(GameRegistry* game, Cribbage* cribbage, CribTable* table, _CribVars* vars);
    Crib(const Crib&) = delete;
    Crib& operator=(const Crib&) = delete;

    _CribVars* GetVars() { return m_vars; }

    void NewGame();
    void InitRound(char set_leader);
    void Sync();
    void SortHands();
    void SortCards(_CribCard* cards, int count);
    void DoneThrowTwo();
    char TurnCard();
    char SetupForPlayerToPlay();
    char CanPlayerPlay();
    char CanComputerPlay();
    char PlayerPlayedCard(int index, char test_only);
    void PlayChosenCard();
    char ScorePlayedCard();
    void AfterRound();
    void AfterRound2();
    char IsRoundOver();
    void AddScoreOfType(_CribScoreType type, char who);
    void AddPoints(_CribScoreType type, int points, char who);

    // The computer player.
    void ChooseDiscards();
    _CribCard* GetComputerDiscard(int i);
    _CribCard* ChooseCardToPlay();
    void ScoreHand(int slot, int unused);
    void FindRun(const _CribCard* cards, const EngInt8* positions, int n, int unused);

  private:
    char CanPlay(_CribCard* hand, EngInt8* count);
    void AppendPlayed(_CribCard card, char who);
    static int RunAtEnd(const _CribCard* sequence, int n);

    GameRegistry* m_game;
    Cribbage* m_cribbage;
    CribTable* m_table;
    _CribVars* m_vars;
};

// A count from the rules state held to its array: the state comes from saved files and peers.
inline int CribHeldCount(int count, int size)
{
    return count < 0 ? 0 : count > size ? size : count;
}
