#pragma once
// The lobby's messages: one fixed record per packet, written and read field by
// field at its offsets. Integers are unsigned and big-endian; texts lie in
// fixed fields, zero-padded, and keep at most the field size minus one
// characters. Buffers are zeroed before they are filled.
//
// Byte 0 of every record is its program id (the sender adds the transport's
// offset of 100 on the wire and takes it off again, MpBase.h); readers do not
// look at it: the dispatcher has already chosen the reader by it.
//
// Writers return the number of bytes written (0 when the buffer is too small);
// readers return false, leaving a record they could not read whole, when the
// packet is shorter than the record, or not of its size where the size is exact.
//
// The byte-order helpers that turn game records (cards, card groups) into
// network order for the other player's program and back come with it; the
// game's saved match uses them too, so they live with the game.
#include <vector>

#include "EngTypes.h"
#include "MpSystemNetworkOrder.h"

// Program ids of the lobby's messages.
enum _MpSystemMessageId
{
    MPS_MSG_LOGOUT = 71,
    MPS_MSG_LIST_RESPONSE = 73,
    MPS_MSG_CHAT_TEXT = 74,
    MPS_MSG_GET_PLAYER_DETAILS = 75,
    MPS_MSG_PLAYER_DETAILS = 76,
    MPS_MSG_LOBBY_GET_GAMES_LIST = 80,
    MPS_MSG_LOBBY_GAMES_LIST = 81,
    MPS_MSG_LOBBY_CREATE_GAME = 82,
    MPS_MSG_LOBBY_CREATE_GAME_RESULT = 83,
    MPS_MSG_LOBBY_UPDATE_GAME = 84,
    MPS_MSG_LOBBY_GAMES_UPDATED = 85,
    MPS_MSG_LOBBY_END_GAME = 86,
    MPS_MSG_LOBBY_JOIN_REQUEST = 87,
    MPS_MSG_LOBBY_JOIN_RESULT = 88,
    MPS_MSG_LOGIN_V6 = 91,
    MPS_MSG_LIST_V6 = 92,
    MPS_MSG_LOBBY_JOIN_FORWARD_V6 = 93,
    MPS_MSG_PEER_JOIN_V6 = 94,
    MPS_MSG_EXTERNAL_MESSAGE = 98,
    MPS_MSG_INIT_REQUEST = 101,
    MPS_MSG_INIT_RESPONSE = 102,
    MPS_MSG_LOGIN_ACCEPTED = 104,
    MPS_MSG_LOGIN_REJECTED = 105,
    MPS_MSG_PLAYER_JOINED = 107,
    MPS_MSG_PLAYER_LEFT = 108,
    MPS_MSG_KEEP_ALIVE = 116,
};

// The log name of a program id; "???" for one without a name.
const char* MpSystem_GetMessageName(int id);

// Sizes of whole messages, in bytes.
#define MPS_INIT_MSG_SIZE 4
#define MPS_LOGIN_MSG_SIZE 434
#define MPS_LOGIN_ACCEPTED_HEAD_SIZE 80
#define MPS_LOGIN_REJECTED_MSG_SIZE 142
#define MPS_LIST_REQUEST_MSG_SIZE 98
#define MPS_LIST_RESPONSE_HEAD_SIZE 8
#define MPS_PLAYER_MSG_SIZE 386
#define MPS_IDS_MSG_SIZE 6 // PLAYER_LEFT, LOGOUT, KEEP_ALIVE, LOBBY_GET_GAMES_LIST
#define MPS_CHAT_TEXT_MSG_SIZE 134
#define MPS_GET_PLAYER_DETAILS_MSG_SIZE 10
#define MPS_PLAYER_DETAILS_HEAD_SIZE 12
#define MPS_PLAYER_DETAILS_PAYLOAD_SIZE 2
#define MPS_GAMES_LIST_HEAD_SIZE 4
#define MPS_GAME_ENTRY_HEAD_SIZE 36
#define MPS_GAME_ENTRY_PLAYER_SIZE 6
#define MPS_CREATE_GAME_MSG_SIZE 38
#define MPS_CREATE_GAME_RESULT_MSG_SIZE 2
#define MPS_GAMES_UPDATED_MSG_SIZE 1
#define MPS_END_GAME_MSG_SIZE 38
#define MPS_JOIN_REQUEST_MSG_SIZE 10
#define MPS_JOIN_RESULT_MSG_SIZE 12
#define MPS_JOIN_FORWARD_MSG_SIZE 10
#define MPS_PEER_JOIN_MSG_SIZE 96
#define MPS_EXTERNAL_HEAD_SIZE 6
#define MPS_GAME_COMPACT_SIZE 102
#define MPS_GAME_DETAILS_MSG_SIZE (MPS_EXTERNAL_HEAD_SIZE + MPS_GAME_COMPACT_SIZE)

// Text fields.
#define MPS_PROGRAM_NAME_SIZE 32
#define MPS_USER_NAME_SIZE 64
#define MPS_EXTRA_INFO_SIZE 64
#define MPS_COUNTRY_SIZE 3
#define MPS_IP_SIZE 16
#define MPS_GAME_EXTRA_SIZE 64
#define MPS_EXTRA_TEXT_SIZE 16
#define MPS_GUID_TEXT_SIZE 32
#define MPS_SYSTEM_ADDRESS_SIZE 45
#define MPS_CHAT_TEXT_SIZE 128
#define MPS_REJECTED_TEXT_FIELD 137
#define MPS_REJECTED_TEXT_KEPT 127
#define MPS_GAME_NAME_SIZE 32

// The user id of the server's own chat lines, shown as "System".
#define MPS_SYSTEM_USER_ID 64000

// Reasons of a LOGIN_REJECTED.
#define MPS_REJECT_UNKNOWN_GAME 1
#define MPS_REJECT_VERSION_TOO_OLD 2
#define MPS_REJECT_SERVER_TEXT 3
#define MPS_REJECT_ALREADY_LOGGED_IN 4

// Players a table holds, and how many a games-list entry may announce.
#define MPS_LOBBY_MAX_GAME_PLAYERS 11
#define MPS_GAMES_LIST_MAX_PLAYERS 10

// INIT_REQUEST and INIT_RESPONSE.
struct BWsInitMsg
{
    EngUInt16 userId; // the response echoes the request's
};

// LOGIN_V6.
struct BWsLoginMsg
{
    EngUInt8 gameType;
    char loginProgramName[MPS_PROGRAM_NAME_SIZE];
    char netProgramName[MPS_PROGRAM_NAME_SIZE];
    char platform;     // 'W'
    EngUInt16 version; // the login version in thousandths (MpSystemMsgVersionToThousandths)
    EngUInt16 userId;
    char userName[MPS_USER_NAME_SIZE];
    EngUInt8 rated;                      // 1 for the competitive, casual and test game types
    char extraInfo[MPS_EXTRA_INFO_SIZE]; // the private room's name
    char country[MPS_COUNTRY_SIZE];
    EngUInt16 loginPort;
    char externalIp[MPS_IP_SIZE];
    char localPublicIp[MPS_IP_SIZE];
    char lanIp[MPS_IP_SIZE];
    char stunIp[MPS_IP_SIZE];
    EngUInt16 stunPort;
    char gameExtra[MPS_GAME_EXTRA_SIZE];
    EngUInt8 extraFlag;                  // the account is verified
    char extraText[MPS_EXTRA_TEXT_SIZE]; // always empty from this client
    char guidText[MPS_GUID_TEXT_SIZE];   // the peer's GUID in decimal
    char ownAddress[MPS_SYSTEM_ADDRESS_SIZE];
    EngUInt16 ownPort;
    EngUInt16 loadCount;
};

// A version such as 1.85 as the thousandths LOGIN_V6 carries: rounded to the
// nearest, an exact half toward zero, held to 0..65535.
EngUInt16 MpSystemMsgVersionToThousandths(float version);

// LOGIN_ACCEPTED: an 80-byte head, then the news and up to three custom texts,
// each of its announced length. On reading, the texts point into the packet
// (null when their length is 0) and are not checked for their terminator:
// the login decides what a text without one means.
struct BWsLoginAcceptedMsg
{
    EngUInt16 tableId;
    EngUInt16 userId;
    EngUInt16 newsLength;
    EngInt8 customKind; // above 0: a custom message follows
    EngUInt16 customLength[3];
    const EngUInt8* news;
    const EngUInt8* custom[3];
};
// The whole message's size: 80 + N + A + B + C.
unsigned MpSystemMsgSize(const BWsLoginAcceptedMsg& msg);

// LOGIN_REJECTED.
struct BWsLoginRejectedMsg
{
    EngUInt16 userId;
    EngUInt8 reason;
    char text[MPS_REJECTED_TEXT_KEPT + 1]; // the server's text for reason 3
};

// LIST_V6.
struct BWsListRequestMsg
{
    char loginProgramName[MPS_PROGRAM_NAME_SIZE];
    char extraInfo[MPS_EXTRA_INFO_SIZE];
    EngUInt8 gameType;
};

// PLAYER_JOINED, and one entry of LIST_RESPONSE.
struct BWsPlayerMsg
{
    EngUInt16 tableId;
    EngUInt16 userId;
    char userName[MPS_USER_NAME_SIZE];
    char country[MPS_COUNTRY_SIZE];
    char extraInfo[MPS_EXTRA_INFO_SIZE];
    char platform;
    char seenIp[MPS_IP_SIZE]; // the address the server sees
    EngUInt16 seenPort;
    char externalIp[MPS_IP_SIZE];
    char localPublicIp[MPS_IP_SIZE];
    char lanIp[MPS_IP_SIZE];
    EngUInt16 loginPort;
    char stunIp[MPS_IP_SIZE];
    EngUInt16 stunPort;
    EngUInt16 loadCount;
    EngUInt8 extraFlag;
    char extraText[MPS_EXTRA_TEXT_SIZE];
    char guidText[MPS_GUID_TEXT_SIZE];
    char systemAddress[MPS_SYSTEM_ADDRESS_SIZE]; // or "UNASSIGNED_SYSTEM_ADDRESS"
    EngUInt16 systemPort;
};

// LIST_RESPONSE: the announced count and the records read. On writing, the
// count is written as it stands (the players are all written).
struct BWsListResponseMsg
{
    EngUInt32 count;
    std::vector<BWsPlayerMsg> players;
};

// The 6-byte messages: id, 0, table id, user id.
struct BWsPlayerLeftMsg
{
    EngUInt16 tableId;
    EngUInt16 userId;
};
struct BWsLogoutMsg
{
    EngUInt16 tableId;
    EngUInt16 userId;
};
struct BWsKeepAliveMsg
{
    EngUInt16 tableId;
    EngUInt16 userId;
};

// CHAT_TEXT.
struct BWsChatTextMsg
{
    EngUInt16 tableId;
    EngUInt16 userId; // MPS_SYSTEM_USER_ID for the server's own lines
    char text[MPS_CHAT_TEXT_SIZE];
};

// GET_PLAYER_DETAILS: the asker's ids, then the ids of the player asked about.
struct BWsGetPlayerDetailsMsg
{
    EngUInt16 tableId;
    EngUInt16 userId;
    EngUInt16 targetTableId;
    EngUInt16 targetUserId;
};

// PLAYER_DETAILS with its 2-byte payload (status, available flag). It is sent
// with one zero byte after the payload.
struct BWsPlayerDetailsMsg
{
    EngUInt16 tableId;
    EngUInt16 userId;
    EngUInt16 describedTableId;
    EngUInt16 describedUserId;
    EngUInt8 payload[MPS_PLAYER_DETAILS_PAYLOAD_SIZE];
};

// LOBBY_GET_GAMES_LIST.
struct BWsLobbyGetGamesListMsg
{
    EngUInt16 tableId;
    EngUInt16 userId;
};

// One player of a games-list entry or of LOBBY_UPDATE_GAME.
struct BWsLobbyGamePlayer
{
    EngUInt16 tableId;
    EngUInt16 userId;
    EngUInt8 status;
};

// One table of LOBBY_GAMES_LIST: a 36-byte head and 6 bytes a player. The
// same layout, with the id in byte 0, is LOBBY_UPDATE_GAME.
struct BWsLobbyGameEntry
{
    char name[MPS_GAME_NAME_SIZE];
    char type;
    EngUInt16 numPlayers;
    BWsLobbyGamePlayer players[MPS_LOBBY_MAX_GAME_PLAYERS];
};
// The entry's size as written: its head and min(numPlayers, 11) players.
unsigned MpSystemMsgSize(const BWsLobbyGameEntry& entry);
// Writes one entry at out (its first byte is left as the caller set it).
unsigned MpSystemMsgWriteGameEntry(const BWsLobbyGameEntry& entry, EngUInt8* out, unsigned size);
// Reads the entry at offset with min(count, 11) players, as the writer writes
// them; whether the count is one a table may have is the caller's to judge.
// False when the head or the players pass the end.
bool MpSystemMsgReadGameEntry(const EngUInt8* data, unsigned length, unsigned offset, BWsLobbyGameEntry* out,
                              unsigned* next);

// LOBBY_GAMES_LIST: the announced count and the entries.
struct BWsLobbyGamesListMsg
{
    EngUInt16 count;
    std::vector<BWsLobbyGameEntry> games;
};

// LOBBY_CREATE_GAME and LOBBY_END_GAME: the user id first.
struct BWsLobbyCreateGameMsg
{
    EngUInt16 userId;
    EngUInt16 tableId;
    char name[MPS_GAME_NAME_SIZE];
};
struct BWsLobbyEndGameMsg
{
    EngUInt16 userId;
    EngUInt16 tableId;
    char name[MPS_GAME_NAME_SIZE];
};

// LOBBY_CREATE_GAME_RESULT: 1 created, 4 error, anything else refused.
struct BwsLobbyCreateGameResultMsg
{
    EngUInt8 result;
};

// LOBBY_UPDATE_GAME.
struct BWsLobbyUpdateGameMsg
{
    BWsLobbyGameEntry game;
};

// LOBBY_GAMES_UPDATED: the id alone.
struct BWsLobbyGamesUpdatedMsg
{
};

// LOBBY_JOIN_REQUEST: user id before table id on both sides.
struct BWsLobbyJoinRequestMsg
{
    EngUInt8 fromCreator; // 1: the table's creator invites the target
    EngUInt16 userId;
    EngUInt16 tableId;
    EngUInt16 targetUserId;
    EngUInt16 targetTableId;
};

// LOBBY_JOIN_RESULT: the request it answers, then the result.
struct BWsLobbyJoinResultMsg
{
    BWsLobbyJoinRequestMsg request;
    EngUInt8 result; // a BWsLobbyJoinResultValue
};

// LOBBY_JOIN_FORWARD_V6: table id before user id on both sides.
struct BWsLobbyJoinForwardMsg
{
    EngUInt16 tableId;
    EngUInt16 userId;
    EngUInt16 targetTableId;
    EngUInt16 targetUserId;
};

// PEER_JOIN_V6: a player trying to reach us, with that player's addresses.
struct BWsPeerJoinMsg
{
    EngUInt16 tableId;
    EngUInt16 userId;
    char netIp[MPS_IP_SIZE];
    EngUInt16 netPort;
    char externalIp[MPS_IP_SIZE];
    char localPublicIp[MPS_IP_SIZE];
    char lanIp[MPS_IP_SIZE];
    EngUInt16 lanPort;
    char stunIp[MPS_IP_SIZE];
    EngUInt16 stunPort;
};

// The 6-byte head of a message between players' programs.
struct BWsExternalMsg
{
    EngUInt8 subtype;
    EngUInt16 tableId; // the sender's
    EngUInt16 userId;
};

// One player slot of GAME_DETAILS.
struct _MpSystemLobbyGameCompactPlayer
{
    EngUInt16 tableId;
    EngUInt16 userId;
    EngUInt8 status;
    EngUInt8 joinResult;
};

// The payload of GAME_DETAILS: all 11 slots, those from numPlayers on zero.
struct _MpSystemLobbyGameCompact
{
    char name[MPS_GAME_NAME_SIZE];
    char type;
    EngUInt16 numPlayers;
    _MpSystemLobbyGameCompactPlayer players[MPS_LOBBY_MAX_GAME_PLAYERS];
};

// External subtypes.
#define MPS_EXT_JOIN_CONNECT_1 1
#define MPS_EXT_JOIN_CONNECT_2 2
#define MPS_EXT_JOIN_CONNECT_3 3
#define MPS_EXT_JOIN_CONNECT_INVITE 4
#define MPS_EXT_JOIN_CONNECT_BUSY 5
#define MPS_EXT_WANT_GAME_DETAILS 6
#define MPS_EXT_GAME_DETAILS 7
#define MPS_EXT_START_GAME 8
#define MPS_EXT_MP_GAME_MSG 9

// Writers.
unsigned MpSystemMsgWrite(EngUInt8 id, const BWsInitMsg& msg, EngUInt8* out, unsigned size);
unsigned MpSystemMsgWrite(const BWsLoginMsg& msg, EngUInt8* out, unsigned size);
unsigned MpSystemMsgWrite(const BWsLoginAcceptedMsg& msg, EngUInt8* out, unsigned size);
unsigned MpSystemMsgWrite(const BWsLoginRejectedMsg& msg, EngUInt8* out, unsigned size);
unsigned MpSystemMsgWrite(const BWsListRequestMsg& msg, EngUInt8* out, unsigned size);
unsigned MpSystemMsgWrite(const BWsListResponseMsg& msg, EngUInt8* out, unsigned size);
unsigned MpSystemMsgWrite(const BWsPlayerMsg& msg, EngUInt8* out, unsigned size);
unsigned MpSystemMsgWrite(const BWsPlayerLeftMsg& msg, EngUInt8* out, unsigned size);
unsigned MpSystemMsgWrite(const BWsLogoutMsg& msg, EngUInt8* out, unsigned size);
unsigned MpSystemMsgWrite(const BWsKeepAliveMsg& msg, EngUInt8* out, unsigned size);
unsigned MpSystemMsgWrite(const BWsChatTextMsg& msg, EngUInt8* out, unsigned size);
unsigned MpSystemMsgWrite(const BWsGetPlayerDetailsMsg& msg, EngUInt8* out, unsigned size);
unsigned MpSystemMsgWrite(const BWsPlayerDetailsMsg& msg, EngUInt8* out, unsigned size);
unsigned MpSystemMsgWrite(const BWsLobbyGetGamesListMsg& msg, EngUInt8* out, unsigned size);
unsigned MpSystemMsgWrite(const BWsLobbyGamesListMsg& msg, EngUInt8* out, unsigned size);
unsigned MpSystemMsgWrite(const BWsLobbyCreateGameMsg& msg, EngUInt8* out, unsigned size);
unsigned MpSystemMsgWrite(const BwsLobbyCreateGameResultMsg& msg, EngUInt8* out, unsigned size);
unsigned MpSystemMsgWrite(const BWsLobbyUpdateGameMsg& msg, EngUInt8* out, unsigned size);
unsigned MpSystemMsgWrite(const BWsLobbyGamesUpdatedMsg& msg, EngUInt8* out, unsigned size);
unsigned MpSystemMsgWrite(const BWsLobbyEndGameMsg& msg, EngUInt8* out, unsigned size);
unsigned MpSystemMsgWrite(const BWsLobbyJoinRequestMsg& msg, EngUInt8* out, unsigned size);
unsigned MpSystemMsgWrite(const BWsLobbyJoinResultMsg& msg, EngUInt8* out, unsigned size);
unsigned MpSystemMsgWrite(const BWsLobbyJoinForwardMsg& msg, EngUInt8* out, unsigned size);
unsigned MpSystemMsgWrite(const BWsPeerJoinMsg& msg, EngUInt8* out, unsigned size);
// The head alone; the payload follows it at byte 6.
unsigned MpSystemMsgWrite(const BWsExternalMsg& msg, EngUInt8* out, unsigned size);
// The whole GAME_DETAILS message: the head (subtype 7) and the compact table.
unsigned MpSystemMsgWriteGameDetails(const BWsExternalMsg& head, const _MpSystemLobbyGameCompact& game, EngUInt8* out,
                                     unsigned size);

// Readers. PLAYER_DETAILS takes only the 2-byte payload: a size of 0 is
// dropped quietly, any other size is logged under the client's name.
bool MpSystemMsgRead(const EngUInt8* data, unsigned length, BWsInitMsg* out);
bool MpSystemMsgRead(const EngUInt8* data, unsigned length, BWsLoginMsg* out);
bool MpSystemMsgRead(const EngUInt8* data, unsigned length, BWsLoginAcceptedMsg* out);
bool MpSystemMsgRead(const EngUInt8* data, unsigned length, BWsLoginRejectedMsg* out);
bool MpSystemMsgRead(const EngUInt8* data, unsigned length, BWsListRequestMsg* out);
// Reads the whole records present, at most the announced count; a count that
// promises more is logged.
bool MpSystemMsgRead(const EngUInt8* data, unsigned length, BWsListResponseMsg* out);
bool MpSystemMsgRead(const EngUInt8* data, unsigned length, BWsPlayerMsg* out);
bool MpSystemMsgRead(const EngUInt8* data, unsigned length, BWsPlayerLeftMsg* out);
bool MpSystemMsgRead(const EngUInt8* data, unsigned length, BWsLogoutMsg* out);
bool MpSystemMsgRead(const EngUInt8* data, unsigned length, BWsKeepAliveMsg* out);
bool MpSystemMsgRead(const EngUInt8* data, unsigned length, BWsChatTextMsg* out);
bool MpSystemMsgRead(const EngUInt8* data, unsigned length, BWsGetPlayerDetailsMsg* out);
bool MpSystemMsgRead(const EngUInt8* data, unsigned length, BWsPlayerDetailsMsg* out, const char* name = "MpS");
bool MpSystemMsgRead(const EngUInt8* data, unsigned length, BWsLobbyGetGamesListMsg* out);
// Every announced entry must be there and the last must end the message.
bool MpSystemMsgRead(const EngUInt8* data, unsigned length, BWsLobbyGamesListMsg* out);
bool MpSystemMsgRead(const EngUInt8* data, unsigned length, BWsLobbyCreateGameMsg* out);
bool MpSystemMsgRead(const EngUInt8* data, unsigned length, BwsLobbyCreateGameResultMsg* out);
bool MpSystemMsgRead(const EngUInt8* data, unsigned length, BWsLobbyUpdateGameMsg* out);
bool MpSystemMsgRead(const EngUInt8* data, unsigned length, BWsLobbyGamesUpdatedMsg* out);
bool MpSystemMsgRead(const EngUInt8* data, unsigned length, BWsLobbyEndGameMsg* out);
bool MpSystemMsgRead(const EngUInt8* data, unsigned length, BWsLobbyJoinRequestMsg* out);
bool MpSystemMsgRead(const EngUInt8* data, unsigned length, BWsLobbyJoinResultMsg* out);
bool MpSystemMsgRead(const EngUInt8* data, unsigned length, BWsLobbyJoinForwardMsg* out);
bool MpSystemMsgRead(const EngUInt8* data, unsigned length, BWsPeerJoinMsg* out);
// The head; the payload is what follows byte 6.
bool MpSystemMsgRead(const EngUInt8* data, unsigned length, BWsExternalMsg* out);
// The whole GAME_DETAILS message, exactly 108 bytes.
bool MpSystemMsgReadGameDetails(const EngUInt8* data, unsigned length, BWsExternalMsg* head,
                                _MpSystemLobbyGameCompact* game);
