#pragma once
// The game on the table. So far it holds its network side: the messages of a
// network match, the ready handshakes that keep both programs in step, and
// what the opponent's moves leave for the deal to use.
#include <cstddef>

#include "CountLine.h"
#include "CribMpMessages.h"
#include "CribbageTypes.h"
#include "EngTypes.h"

class CribMpGame;
class CribMpTransport;
class Game;
class GenClass;
struct _Gen;
struct _GameVars;

// The values of the deal that the network side reads and moves on. The
// game-state record takes them over when the table is built.
struct _CribbagePlayState
{
    EngInt32 GameType;  // _GameType
    EngInt32 GameState; // _GameState
    EngInt8 CutForDealerStep;
    EngInt8 CutDeckStep;
    EngInt8 CutStarterStep;
    EngInt32 DiscardStep;
    EngInt32 CountState;       // _CountState
    EngInt32 CountReturnState; // resumed after a muggins step or a network wait
    EngInt8 GameOver;          // 0 running, 1 over and waiting for the opponent, 2 shown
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

class Cribbage
{
  public:
    explicit Cribbage(Game* game);
    ~Cribbage();
    Cribbage(const Cribbage&) = delete;
    Cribbage& operator=(const Cribbage&) = delete;

    _CribbagePlayState* GetPlayState() { return &m_play; }
    // The game record: null until the table's record is made.
    GenClass* GetGenClass() { return m_gen_class; }
    _Gen* GetGen() { return m_gen; }
    _GameVars* GetGameVars() { return m_game_vars; }
    bool IsNetworkGame() const { return m_play.GameType == GAME_TYPE_NETWORK; }

    // Network side.
    void MpInit();
    bool MpSetupAndStartGame(CribMpTransport* transport);
    bool MpInitForNewGame();
    void MpDestroyGame();
    bool MpIsNetworkGame() const { return m_mp_game != nullptr; }
    CribMpGame* GetMpGame() { return m_mp_game; }
    bool MpIsServer();
    _MpPgPlayerInfo* MpGetOppInfo();
    const char* MpGetOppName();
    _CribbageMpVars* MpGetVars() { return &m_mp_vars; }
    void MpTick();
    bool MpIsSyncing();
    void MpDoSync();
    void MpStartSync();
    void MpDataCorrupted();
    bool MpSaveCurrentGame(char flag);
    // Whether a wait point whose request is want_id may go on.
    bool MpReadyToGoOn(char want_id);

    bool MessagesSendMessage(char target, char id, const void* data, unsigned len);
    void MpSendIdMessage(char id);
    void MpSendIdMessageEverySecond(char id);
    void MpSendGameOver();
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

  private:
    Game* m_game;
    GenClass* m_gen_class;
    _Gen* m_gen;
    _GameVars* m_game_vars;
    CribMpGame* m_mp_game;
    _CribbagePlayState m_play;
    _CribbageMpVars m_mp_vars;
    double m_mp_repeat_time; // no repeated request before this time
    EngUInt8 m_mp_deck[MSG_DECK_NUM_SLOTS];
    EngUInt8 m_mp_deck_num_cards;
    char m_mp_return_to_menus;
    float m_cut_marker_x;
};
