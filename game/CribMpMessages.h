#pragma once
// The game messages of a network match: ids, the 24-byte header and the
// payloads, each with an explicit writer and a reader that checks the size
// and ranges before anything is used.
#include <cstddef>

#include "EngTypes.h"

enum _CribMpMsgId : EngInt8
{
    WANT_CUT_FOR_DEAL_DECK = 11,
    WANT_READY_TO_CUT_FOR_DEALER = 12,
    READY_TO_CUT_FOR_DEALER = 13,
    WANT_READY_TO_RESTART = 14,
    READY_TO_RESTART = 15,
    WANT_DEAL_DECK = 16,
    WANT_READY_TO_CUT_DECK = 17,
    READY_TO_CUT_DECK = 18,
    WANT_READY_TO_DEAL = 19,
    READY_TO_DEAL = 20,
    PLAY_WANT_READY_FOR_DISCARD = 21,
    PLAY_READY_TO_DISCARD = 22,
    WANT_READY_TO_CUT_FOR_STARTER = 23,
    READY_TO_CUT_FOR_STARTER = 24,
    COUNT_WANT_READY_TO_INIT = 25,
    COUNT_READY_TO_INIT = 26,
    COUNT_WANT_READY_TO_COUNT = 27,
    COUNT_READY_TO_COUNT = 28,
    COUNT_PLAYER_CALLING_MUGGINS = 29,
    COUNT_PLAYER_NOT_CALLING_MUGGINS = 30,
    COUNT_PLAYER_CALLING_MUGGINS_ACK = 31,
    COUNT_MUGGINS_DONE_REQ = 32,
    COUNT_MUGGINS_DONE_ACK = 33,
    COUNT_DONE_COUNTING = 34,
    DECK = 35,
    CUT_POS = 36,
    CUT_CARD = 37,
    HAND_CARD = 38,
    COUNT_LINE = 39,
    NEED_SYNC = 40,
    GAME_STATE = 41,
    GOT_GAME_STATE = 42,
    SYNC_DONE = 43,
    GAME_OVER = 44,
};

#define CRIB_MP_FIRST_ID 11
#define CRIB_MP_LAST_ID 44
#define CRIB_MP_MAX_PLAYERS 11

// The id's name as the logs show it, "? (ID: %d)" outside the table.
const char* MpGetIdName(int id);

// _MsgHeader, in front of every message: sender, target, id, a zero byte,
// the payload length (32-bit big-endian), 16 zero bytes.
#define CRIB_MP_HEADER_SIZE 24
struct _MsgHeader
{
    EngInt8 Sender;
    EngInt8 Target;
    EngInt8 Id;
    EngUInt32 Length;
};
void MsgHeaderWrite(const _MsgHeader* header, EngUInt8 out[CRIB_MP_HEADER_SIZE]);
// False when fewer than the header's bytes and the length it states arrived.
bool MsgHeaderRead(const void* data, unsigned size, _MsgHeader* out);

// Cards travel as suit x 20 + rank (suit 0-3, rank 1-13).
#define MSG_CARD_BYTE(suit, rank) ((EngUInt8)((suit)*20 + (rank)))

#define MSG_DECK_SIZE 54
#define MSG_DECK_NUM_SLOTS 52
struct _MsgDeck
{
    EngInt8 Kind; // 1 the cut-for-dealer deck, 2 the deal deck
    EngUInt8 NumCards;
    EngUInt8 Cards[MSG_DECK_NUM_SLOTS];
};
static_assert(sizeof(_MsgDeck) == MSG_DECK_SIZE, "deck message size");

// CUT_POS: (x + 100) x 100 truncated, unsigned 16-bit big-endian.
#define MSG_CUT_POS_SIZE 2
void MsgCutPosWrite(float x, EngUInt8 out[MSG_CUT_POS_SIZE]);
float MsgCutPosRead(const EngUInt8 in[MSG_CUT_POS_SIZE]);

// CUT_CARD: the card's position in the pile, then which cut (0 the deck,
// 1 for dealer, 2 the starter).
#define MSG_CUT_CARD_SIZE 2

#define MSG_HAND_CARD_SIZE 3
struct _MsgHandCard
{
    EngInt8 Suit;
    EngInt8 Rank;
    EngInt8 Kind; // 0 played, 2 thrown to the crib
};

// COUNT_LINE, 11 signed bytes in this order. Kind -1 with line 0 and no cards
// is the "done" notice, whose points carry the number of lines counted.
#define MSG_COUNT_LINE_SIZE 11
#define MSG_COUNT_LINE_DONE -1
struct _MsgCountLine
{
    EngInt8 Crib;
    EngInt8 LineNum;
    EngInt8 Kind;
    EngInt8 NumCards;
    EngInt8 CardNums[5];
    EngInt8 Points;
    EngInt8 Muggins;
};
void MsgCountLineWrite(const _MsgCountLine* line, EngUInt8 out[MSG_COUNT_LINE_SIZE]);
// False for any size but 11 bytes.
bool MsgCountLineRead(const void* data, unsigned size, _MsgCountLine* out);

// A player's details as the network game keeps them.
#define MP_PG_NAME_SIZE 64
struct _MpPgPlayerInfo
{
    EngUInt16 UserId; // the lobby account number, 0 when not known
    char Name[MP_PG_NAME_SIZE];
    char CountryCode[3];
    char PlatformLetter;
};

// The match record the host sends before each game (kept in network byte
// order on the wire, in the machine's order here): first cutter and last
// loser are player numbers, 254 "the last loser deals", 255 not set.
#define MP_GAME_VARS_SIZE 88
#define MP_GAME_VARS_NAME_SIZE 20
#define MP_GAME_VARS_LAST_LOSER_DEALS 254
#define MP_GAME_VARS_NOT_SET 255
struct _MpGameVars
{
    EngUInt8 Set;
    char ServerName[MP_GAME_VARS_NAME_SIZE];
    char ClientName[MP_GAME_VARS_NAME_SIZE];
    EngUInt8 FirstCutter;
    EngUInt8 LastLoser;
    EngUInt8 Reserved43;
    EngInt16 GamesWon[CRIB_MP_MAX_PLAYERS];
    EngInt16 Skunks[CRIB_MP_MAX_PLAYERS];
};
static_assert(sizeof(_MpGameVars) == MP_GAME_VARS_SIZE, "match record size");
static_assert(offsetof(_MpGameVars, FirstCutter) == 41 && offsetof(_MpGameVars, GamesWon) == 44 &&
                  offsetof(_MpGameVars, Skunks) == 66,
              "match record fields");
// The 88 bytes as the host sends them, multi-byte numbers in network order.
// The reader terminates both names.
void MpGameVarsWrite(const _MpGameVars* vars, EngUInt8 out[MP_GAME_VARS_SIZE]);
bool MpGameVarsRead(const void* data, unsigned size, _MpGameVars* out);
