/*
 * Turns the lobby message structs into byte records with fixed offsets, and such records back into
 * structs. A writer checks that the buffer can hold the record, zeroes what it will fill, puts
 * numbers and padded texts at their offsets and returns the size, or 0 when it refuses. A reader
 * checks the length before it takes fields out, and returns false when the bytes do not fit the
 * layout. No reader looks at the id in byte 0, so the caller must pick the right struct from it
 * first. Offsets are spelled out on both sides, so a layout change has to be made in the writer
 * and the reader together. Nothing is kept between calls.
 */
#include "MpSystemMsgs.h"

#include <cmath>
#include <cstring>

#include "EngBytes.h"
#include "EngDebug.h"

namespace
{
// A text into its field: at most size - 1 characters, the rest zero.
void PutText(EngUInt8* out, int offset, const char* text, int size)
{
    // Clearing the whole field first leaves no old bytes behind a short text, and a null text
    // becomes an empty field.
    memset(out + offset, 0, (size_t)size);
    // The copy limit is size - 1, so size must be at least 1. With a size of 16, a text of 20
    // characters keeps 15 and the last byte stays as the terminator.
    if (text) memcpy(out + offset, text, strnlen(text, (size_t)size - 1));
}

// A field into a text buffer of outSize: bounded by the field and the buffer,
// always terminated, whatever the field holds.
void GetText(const EngUInt8* data, int offset, int fieldSize, char* out, int outSize)
{
    // One byte of out is held back for the terminator. With a field and a buffer of 16 bytes each,
    // at most 15 characters are taken, so a sixteenth non-zero byte in the field is dropped.
    const int most = fieldSize < outSize - 1 ? fieldSize : outSize - 1;
    // The count ends at the first zero or at the limit, so a field without a terminator does not
    // run on into the next field.
    const size_t n = strnlen((const char*)data + offset, (size_t)most);
    memcpy(out, data + offset, n);
    // As n is at most outSize - 1, this writes at least one zero, and it also wipes any longer
    // text that out held before.
    memset(out + n, 0, (size_t)(outSize - (int)n));
}

// The 16-bit fields of all messages go through this function and Get16, so their byte order is
// settled in these two places.
void Put16(EngUInt8* out, int offset, EngUInt16 value)
{
    EngBytesPutUInt16BE(out, offset, value);
}
EngUInt16 Get16(const EngUInt8* data, int offset)
{
    return EngBytesGetUInt16BE(data, offset);
}

// A zeroed record of the given size with its id, or 0 when it does not fit.
unsigned Start(EngUInt8* out, unsigned size, unsigned need, EngUInt8 id)
{
    // Nothing is written on refusal. The sizes asked for here are above zero, so callers can use
    // the result as a success flag.
    if (!out || size < need) return 0;
    // Writers rely on this for the bytes they skip, such as byte 67 of the login message. Bytes
    // past need are left as they were.
    memset(out, 0, need);
    out[0] = id;
    return need;
}

// The 6-byte messages: id, 0, then two 16-bit values.
unsigned WriteTwo(EngUInt8 id, EngUInt16 a, EngUInt16 b, EngUInt8* out, unsigned size)
{
    if (!Start(out, size, MPS_IDS_MSG_SIZE, id)) return 0;
    Put16(out, 2, a);
    Put16(out, 4, b);
    return MPS_IDS_MSG_SIZE;
}

// Takes the exact length only, and sets a and b only on success. Callers must test their struct
// pointer before calling, because they pass the addresses of its members.
bool ReadTwo(const EngUInt8* data, unsigned length, EngUInt16* a, EngUInt16* b)
{
    if (!data || length != MPS_IDS_MSG_SIZE) return false;
    *a = Get16(data, 2);
    *b = Get16(data, 4);
    return true;
}

// LOBBY_CREATE_GAME and LOBBY_END_GAME share their layout.
unsigned WriteNamed(EngUInt8 id, EngUInt16 userId, EngUInt16 tableId, const char* name, EngUInt8* out, unsigned size)
{
    if (!Start(out, size, MPS_CREATE_GAME_MSG_SIZE, id)) return 0;
    // The user id comes first here and in the join request, while the two-value messages such as
    // PLAYER_LEFT carry the table id at byte 2.
    Put16(out, 2, userId);
    Put16(out, 4, tableId);
    PutText(out, 6, name, MPS_GAME_NAME_SIZE);
    return MPS_CREATE_GAME_MSG_SIZE;
}

// The name buffer must hold MPS_GAME_NAME_SIZE bytes. A longer message is accepted and its extra
// bytes are ignored.
bool ReadNamed(const EngUInt8* data, unsigned length, EngUInt16* userId, EngUInt16* tableId, char* name)
{
    if (!data || length < MPS_CREATE_GAME_MSG_SIZE) return false;
    *userId = Get16(data, 2);
    *tableId = Get16(data, 4);
    GetText(data, 6, MPS_GAME_NAME_SIZE, name, MPS_GAME_NAME_SIZE);
    return true;
}

// Fills bytes 1 to 9 for both the join request and the join result. The caller has already checked
// the size and set byte 0.
void WriteJoinIds(const BWsLobbyJoinRequestMsg& msg, EngUInt8* out)
{
    out[1] = msg.fromCreator;
    Put16(out, 2, msg.userId);
    Put16(out, 4, msg.tableId);
    Put16(out, 6, msg.targetUserId);
    Put16(out, 8, msg.targetTableId);
}

// Reads up to byte 9 without a check of its own, so the caller must have tested the length.
void ReadJoinIds(const EngUInt8* data, BWsLobbyJoinRequestMsg* out)
{
    out->fromCreator = data[1];
    out->userId = Get16(data, 2);
    out->tableId = Get16(data, 4);
    out->targetUserId = Get16(data, 6);
    out->targetTableId = Get16(data, 8);
}

// One player record at out; byte 0 is the caller's.
void WritePlayer(const BWsPlayerMsg& msg, EngUInt8* out)
{
    // The caller must have zeroed the record, since byte 1 is not written here. Fields follow each
    // other without alignment gaps: the country starts at 70 and the next text already at 73.
    Put16(out, 2, msg.tableId);
    Put16(out, 4, msg.userId);
    PutText(out, 6, msg.userName, MPS_USER_NAME_SIZE);
    PutText(out, 70, msg.country, MPS_COUNTRY_SIZE);
    PutText(out, 73, msg.extraInfo, MPS_EXTRA_INFO_SIZE);
    out[137] = (EngUInt8)msg.platform;
    PutText(out, 138, msg.seenIp, MPS_IP_SIZE);
    Put16(out, 154, msg.seenPort);
    PutText(out, 156, msg.externalIp, MPS_IP_SIZE);
    PutText(out, 172, msg.localPublicIp, MPS_IP_SIZE);
    PutText(out, 188, msg.lanIp, MPS_IP_SIZE);
    Put16(out, 204, msg.loginPort);
    PutText(out, 206, msg.stunIp, MPS_IP_SIZE);
    Put16(out, 222, msg.stunPort);
    Put16(out, 224, msg.loadCount);
    out[226] = msg.extraFlag;
    PutText(out, 227, msg.extraText, MPS_EXTRA_TEXT_SIZE);
    PutText(out, 243, msg.guidText, MPS_GUID_TEXT_SIZE);
    PutText(out, 275, msg.systemAddress, MPS_SYSTEM_ADDRESS_SIZE);
    Put16(out, 320, msg.systemPort);
}

// Mirrors WritePlayer offset by offset. The caller must make sure that a whole player record lies
// at data. Bytes 0 and 1 are not looked at.
void ReadPlayer(const EngUInt8* data, BWsPlayerMsg* out)
{
    out->tableId = Get16(data, 2);
    out->userId = Get16(data, 4);
    GetText(data, 6, MPS_USER_NAME_SIZE, out->userName, MPS_USER_NAME_SIZE);
    GetText(data, 70, MPS_COUNTRY_SIZE, out->country, MPS_COUNTRY_SIZE);
    GetText(data, 73, MPS_EXTRA_INFO_SIZE, out->extraInfo, MPS_EXTRA_INFO_SIZE);
    out->platform = (char)data[137];
    GetText(data, 138, MPS_IP_SIZE, out->seenIp, MPS_IP_SIZE);
    out->seenPort = Get16(data, 154);
    GetText(data, 156, MPS_IP_SIZE, out->externalIp, MPS_IP_SIZE);
    GetText(data, 172, MPS_IP_SIZE, out->localPublicIp, MPS_IP_SIZE);
    GetText(data, 188, MPS_IP_SIZE, out->lanIp, MPS_IP_SIZE);
    out->loginPort = Get16(data, 204);
    GetText(data, 206, MPS_IP_SIZE, out->stunIp, MPS_IP_SIZE);
    out->stunPort = Get16(data, 222);
    out->loadCount = Get16(data, 224);
    out->extraFlag = data[226];
    GetText(data, 227, MPS_EXTRA_TEXT_SIZE, out->extraText, MPS_EXTRA_TEXT_SIZE);
    GetText(data, 243, MPS_GUID_TEXT_SIZE, out->guidText, MPS_GUID_TEXT_SIZE);
    GetText(data, 275, MPS_SYSTEM_ADDRESS_SIZE, out->systemAddress, MPS_SYSTEM_ADDRESS_SIZE);
    out->systemPort = Get16(data, 320);
}

// The players an entry holds, as its writer writes them: the record has room
// for 11, and a count past that still has its 11 written. Reader and writer
// step alike over every count, so an entry that the reader will not take
// leaves the entries after it readable.
int EntryPlayersStepped(EngUInt16 count)
{
    // A count of 4 gives 4 and a count of 14 gives 11. The size, the writer and the reader of an
    // entry all depend on this cap, and it also keeps their loops inside the players array.
    return count < MPS_LOBBY_MAX_GAME_PLAYERS ? count : MPS_LOBBY_MAX_GAME_PLAYERS;
}
} // namespace

const char* MpSystem_GetMessageName(int id)
{
    switch (id)
    {
    case 71:
        return "LOGOUT_V3_TO_V6";
    case 73:
        return "LIST_RESPONSE_V3to6";
    case 74:
        return "CHAT_TEXT";
    case 75:
        return "GET_PLAYER_DETAILS";
    case 76:
        return "PLAYER_DETAILS";
    case 80:
        return "LOBBY_GET_GAMES_LIST";
    case 81:
        return "LOBBY_GAMES_LIST";
    case 82:
        return "LOBBY_CREATE_GAME";
    case 83:
        return "LOBBY_CREATE_GAME_RESULT";
    case 84:
        return "LOBBY_UPDATE_GAME";
    case 85:
        return "LOBBY_GAMES_UPDATED";
    case 86:
        return "LOBBY_END_GAME";
    case 87:
        return "LOBBY_JOIN_REQUEST";
    case 88:
        return "LOBBY_JOIN_RESULT";
    case 91:
        return "LOGIN_V6";
    case 92:
        return "LIST_V6";
    case 93:
        return "LOBBY_JOIN_FORWARD_V6";
    case 94:
        return "PEER_JOIN_V6";
    case 98:
        return "EXTERNAL_MESSAGE";
    case 99:
        return "DEBUG";
    case 101:
        return "INIT_REQUEST";
    case 102:
        return "INIT_RESPONSE";
    case 104:
        return "LOGIN_ACCEPTED";
    case 105:
        return "LOGIN_REJECTED";
    case 107:
        return "PLAYER_JOINED";
    case 108:
        return "PLAYER_LEFT";
    case 109:
        return "REQUEST_CONNECT";
    case 110:
        return "GOT_REQUEST_CONNECT";
    case 111:
        return "CONNECTION_REQUESTED";
    case 112:
        return "CONNECTION_RESPONSE";
    case 116:
        return "KEEP_ALIVE";
    case 117:
        return "JOIN";
    case 119:
        return "PAYLOAD";
    case 120:
        return "GOT_PAYLOAD";
    case 121:
        return "JOIN_DONE";
    case 122:
        return "FINAL_CONNECT";
    case 126:
        return "JOIN_COMPLETE";
    default:
        return "???";
    }
}

// Packs a version into 16 bits as thousandths, rounded to the nearest whole and clamped to 0 to
// 65535.
EngUInt16 MpSystemMsgVersionToThousandths(float version)
{
    // A float often sits just beside its decimal value: 1.234f is stored slightly low, so the
    // product is just under 1234. The floor gives 1233, and the large remainder then lifts it to
    // 1234.
    const double scaled = (double)version * 1000.0;
    // Written as a negated test because a comparison with NaN is false. The plain form scaled <= 0
    // would let NaN through to the cast.
    if (!(scaled > 0)) return 0; // also NaN
    // Infinity ends up here too. Converting a double that is out of range to an integer is
    // undefined, so the clamp must come before the cast; after it, rounding up can reach 65535 at
    // most.
    if (scaled >= 65535.0) return 65535;
    // For an exact half, 0.0625 gives 62.5, the remainder is not above 0.5, and the result is 62.
    double whole = std::floor(scaled);
    // Only a fraction above one half rounds up: an exact half goes toward zero.
    if (scaled - whole > 0.5) whole += 1.0;
    return (EngUInt16)whole;
}

// The writer uses this to size the buffer and the reader to check the received length, so both
// follow the same sum.
unsigned MpSystemMsgSize(const BWsLoginAcceptedMsg& msg)
{
    // Each length has 16 bits, so the four add at most 262140 to the head and the sum cannot wrap.
    return MPS_LOGIN_ACCEPTED_HEAD_SIZE + msg.newsLength + msg.customLength[0] + msg.customLength[1] +
           msg.customLength[2];
}

unsigned MpSystemMsgSize(const BWsLobbyGameEntry& entry)
{
    // The capped count is used, so an entry that claims 14 players is sized for 11 player records.
    return MPS_GAME_ENTRY_HEAD_SIZE + MPS_GAME_ENTRY_PLAYER_SIZE * (unsigned)EntryPlayersStepped(entry.numPlayers);
}

// Writers.

unsigned MpSystemMsgWrite(EngUInt8 id, const BWsInitMsg& msg, EngUInt8* out, unsigned size)
{
    // The struct does not carry its message id, so the caller chooses it.
    if (!Start(out, size, MPS_INIT_MSG_SIZE, id)) return 0;
    Put16(out, 2, msg.userId);
    return MPS_INIT_MSG_SIZE;
}

unsigned MpSystemMsgWrite(const BWsLoginMsg& msg, EngUInt8* out, unsigned size)
{
    if (!Start(out, size, MPS_LOGIN_MSG_SIZE, MPS_MSG_LOGIN_V6)) return 0;
    out[1] = msg.gameType;
    PutText(out, 2, msg.loginProgramName, MPS_PROGRAM_NAME_SIZE);
    PutText(out, 34, msg.netProgramName, MPS_PROGRAM_NAME_SIZE);
    // Byte 67 is left at zero; the version starts at 68.
    out[66] = (EngUInt8)msg.platform;
    Put16(out, 68, msg.version);
    Put16(out, 70, msg.userId);
    PutText(out, 72, msg.userName, MPS_USER_NAME_SIZE);
    out[136] = msg.rated;
    // From the single byte at 136 on, the fields are packed: this text runs from 137 to the
    // country at 201, whose three bytes end where the port at 204 begins.
    PutText(out, 137, msg.extraInfo, MPS_EXTRA_INFO_SIZE);
    PutText(out, 201, msg.country, MPS_COUNTRY_SIZE);
    Put16(out, 204, msg.loginPort);
    PutText(out, 206, msg.externalIp, MPS_IP_SIZE);
    PutText(out, 222, msg.localPublicIp, MPS_IP_SIZE);
    PutText(out, 238, msg.lanIp, MPS_IP_SIZE);
    PutText(out, 254, msg.stunIp, MPS_IP_SIZE);
    Put16(out, 270, msg.stunPort);
    PutText(out, 272, msg.gameExtra, MPS_GAME_EXTRA_SIZE);
    out[336] = msg.extraFlag;
    PutText(out, 337, msg.extraText, MPS_EXTRA_TEXT_SIZE);
    PutText(out, 353, msg.guidText, MPS_GUID_TEXT_SIZE);
    PutText(out, 385, msg.ownAddress, MPS_SYSTEM_ADDRESS_SIZE);
    Put16(out, 430, msg.ownPort);
    Put16(out, 432, msg.loadCount);
    return MPS_LOGIN_MSG_SIZE;
}

unsigned MpSystemMsgWrite(const BWsLoginAcceptedMsg& msg, EngUInt8* out, unsigned size)
{
    const unsigned need = MpSystemMsgSize(msg);
    if (!Start(out, size, need, MPS_MSG_LOGIN_ACCEPTED)) return 0;
    Put16(out, 2, msg.tableId);
    Put16(out, 4, msg.userId);
    // The lengths stand in the head, the news at 70 and the custom texts at 74, 76 and 78. The
    // texts follow the head in the same order with no separator, so these lengths are the only way
    // to find where each one starts.
    Put16(out, 70, msg.newsLength);
    out[72] = (EngUInt8)msg.customKind;
    for (int i = 0; i < 3; i++)
        Put16(out, 74 + 2 * i, msg.customLength[i]);
    unsigned at = MPS_LOGIN_ACCEPTED_HEAD_SIZE;
    // A null pointer with a length above zero leaves that stretch zeroed. The position still moves
    // on by the announced length, or the later texts would not be where the reader looks. With
    // lengths 5, 3, 0 and 2, the texts start at 0, 5, 8 and 8 after the head.
    if (msg.news && msg.newsLength) memcpy(out + at, msg.news, msg.newsLength);
    at += msg.newsLength;
    for (int i = 0; i < 3; i++)
    {
        if (msg.custom[i] && msg.customLength[i]) memcpy(out + at, msg.custom[i], msg.customLength[i]);
        at += msg.customLength[i];
    }
    return need;
}

unsigned MpSystemMsgWrite(const BWsLoginRejectedMsg& msg, EngUInt8* out, unsigned size)
{
    if (!Start(out, size, MPS_LOGIN_REJECTED_MSG_SIZE, MPS_MSG_LOGIN_REJECTED)) return 0;
    Put16(out, 2, msg.userId);
    out[4] = msg.reason;
    PutText(out, 5, msg.text, MPS_REJECTED_TEXT_FIELD);
    return MPS_LOGIN_REJECTED_MSG_SIZE;
}

unsigned MpSystemMsgWrite(const BWsListRequestMsg& msg, EngUInt8* out, unsigned size)
{
    if (!Start(out, size, MPS_LIST_REQUEST_MSG_SIZE, MPS_MSG_LIST_V6)) return 0;
    // The first text starts at byte 1, right after the id.
    PutText(out, 1, msg.loginProgramName, MPS_PROGRAM_NAME_SIZE);
    PutText(out, 33, msg.extraInfo, MPS_EXTRA_INFO_SIZE);
    out[97] = msg.gameType;
    return MPS_LIST_REQUEST_MSG_SIZE;
}

unsigned MpSystemMsgWrite(const BWsListResponseMsg& msg, EngUInt8* out, unsigned size)
{
    // The size follows the players really held in the vector and not msg.count.
    const unsigned need = MPS_LIST_RESPONSE_HEAD_SIZE + MPS_PLAYER_MSG_SIZE * (unsigned)msg.players.size();
    if (!Start(out, size, need, MPS_MSG_LIST_RESPONSE)) return 0;
    // Goes out as the caller set it. It should equal the number of players, because the reader
    // takes the smaller of this count and the records it finds.
    EngBytesPutUInt32BE(out, 4, msg.count);
    for (size_t i = 0; i < msg.players.size(); i++)
    {
        EngUInt8* record = out + MPS_LIST_RESPONSE_HEAD_SIZE + MPS_PLAYER_MSG_SIZE * i;
        // With this id in front, each record has the same form as a PLAYER_JOINED message sent
        // alone.
        record[0] = MPS_MSG_PLAYER_JOINED;
        WritePlayer(msg.players[i], record);
    }
    return need;
}

unsigned MpSystemMsgWrite(const BWsPlayerMsg& msg, EngUInt8* out, unsigned size)
{
    if (!Start(out, size, MPS_PLAYER_MSG_SIZE, MPS_MSG_PLAYER_JOINED)) return 0;
    WritePlayer(msg, out);
    return MPS_PLAYER_MSG_SIZE;
}

unsigned MpSystemMsgWrite(const BWsPlayerLeftMsg& msg, EngUInt8* out, unsigned size)
{
    // The table id goes first, at byte 2, and ReadTwo fills the members in the same order.
    return WriteTwo(MPS_MSG_PLAYER_LEFT, msg.tableId, msg.userId, out, size);
}

unsigned MpSystemMsgWrite(const BWsLogoutMsg& msg, EngUInt8* out, unsigned size)
{
    return WriteTwo(MPS_MSG_LOGOUT, msg.tableId, msg.userId, out, size);
}

unsigned MpSystemMsgWrite(const BWsKeepAliveMsg& msg, EngUInt8* out, unsigned size)
{
    return WriteTwo(MPS_MSG_KEEP_ALIVE, msg.tableId, msg.userId, out, size);
}

unsigned MpSystemMsgWrite(const BWsChatTextMsg& msg, EngUInt8* out, unsigned size)
{
    if (!Start(out, size, MPS_CHAT_TEXT_MSG_SIZE, MPS_MSG_CHAT_TEXT)) return 0;
    Put16(out, 2, msg.tableId);
    Put16(out, 4, msg.userId);
    PutText(out, 6, msg.text, MPS_CHAT_TEXT_SIZE);
    return MPS_CHAT_TEXT_MSG_SIZE;
}

unsigned MpSystemMsgWrite(const BWsGetPlayerDetailsMsg& msg, EngUInt8* out, unsigned size)
{
    if (!Start(out, size, MPS_GET_PLAYER_DETAILS_MSG_SIZE, MPS_MSG_GET_PLAYER_DETAILS)) return 0;
    Put16(out, 2, msg.tableId);
    Put16(out, 4, msg.userId);
    Put16(out, 6, msg.targetTableId);
    Put16(out, 8, msg.targetUserId);
    return MPS_GET_PLAYER_DETAILS_MSG_SIZE;
}

unsigned MpSystemMsgWrite(const BWsPlayerDetailsMsg& msg, EngUInt8* out, unsigned size)
{
    // The payload goes out with one zero byte after it.
    const unsigned need = MPS_PLAYER_DETAILS_HEAD_SIZE + MPS_PLAYER_DETAILS_PAYLOAD_SIZE + 1;
    if (!Start(out, size, need, MPS_MSG_PLAYER_DETAILS)) return 0;
    Put16(out, 2, msg.tableId);
    Put16(out, 4, msg.userId);
    Put16(out, 6, msg.describedTableId);
    Put16(out, 8, msg.describedUserId);
    // The reader refuses a message whose size field differs from this constant, so changing the
    // payload size breaks exchange with a peer that still has the old one.
    Put16(out, 10, MPS_PLAYER_DETAILS_PAYLOAD_SIZE);
    // Copies the full payload size whatever it contains. The byte behind it is already zero from
    // Start, as need counts one more.
    memcpy(out + MPS_PLAYER_DETAILS_HEAD_SIZE, msg.payload, MPS_PLAYER_DETAILS_PAYLOAD_SIZE);
    return need;
}

unsigned MpSystemMsgWrite(const BWsLobbyGetGamesListMsg& msg, EngUInt8* out, unsigned size)
{
    return WriteTwo(MPS_MSG_LOBBY_GET_GAMES_LIST, msg.tableId, msg.userId, out, size);
}

// Writes one entry for both the games list and the update message. Byte 0 belongs to the caller
// and is left alone: in an update it holds the message id, in a list it stays zero.
unsigned MpSystemMsgWriteGameEntry(const BWsLobbyGameEntry& entry, EngUInt8* out, unsigned size)
{
    const unsigned need = MpSystemMsgSize(entry);
    if (!out || size < need) return 0;
    memset(out + 1, 0, need - 1);
    PutText(out, 1, entry.name, MPS_GAME_NAME_SIZE);
    out[33] = (EngUInt8)entry.type;
    // The count is sent as it stands, even above 11. An entry with 14 players says 14 and is
    // followed by 11 records.
    Put16(out, 34, entry.numPlayers);
    // Turns the size back into the number of records, so the cap applied in MpSystemMsgSize also
    // limits this loop.
    const int n = (int)(need - MPS_GAME_ENTRY_HEAD_SIZE) / MPS_GAME_ENTRY_PLAYER_SIZE;
    for (int k = 0; k < n; k++)
    {
        const int at = MPS_GAME_ENTRY_HEAD_SIZE + MPS_GAME_ENTRY_PLAYER_SIZE * k;
        Put16(out, at, entry.players[k].tableId);
        Put16(out, at + 2, entry.players[k].userId);
        out[at + 4] = entry.players[k].status;
    }
    return need;
}

// The offset is passed by value and next is written last, so a caller may hand in the address of
// its own offset variable as next.
bool MpSystemMsgReadGameEntry(const EngUInt8* data, unsigned length, unsigned offset, BWsLobbyGameEntry* out,
                              unsigned* next)
{
    // The offset is compared with the length first, because length - offset is unsigned and would
    // wrap to a huge value if the offset were larger.
    if (!data || !out || offset > length || length - offset < MPS_GAME_ENTRY_HEAD_SIZE) return false;
    const EngUInt8* e = data + offset;
    const EngUInt16 count = Get16(e, 34);
    const int stepped = EntryPlayersStepped(count);
    const unsigned need = MPS_GAME_ENTRY_HEAD_SIZE + MPS_GAME_ENTRY_PLAYER_SIZE * (unsigned)stepped;
    // The count can be read once the head is known to be there, but the player records need this
    // second check before the loop touches them.
    if (length - offset < need) return false;
    // Slots past the received players end up zero.
    memset(out, 0, sizeof(*out));
    GetText(e, 1, MPS_GAME_NAME_SIZE, out->name, MPS_GAME_NAME_SIZE);
    out->type = (char)e[33];
    // Keeps the count as received, which can be above the 11 slots filled here, so it must not be
    // used unchecked as a bound for players.
    out->numPlayers = count;
    for (int k = 0; k < stepped; k++)
    {
        const int at = MPS_GAME_ENTRY_HEAD_SIZE + MPS_GAME_ENTRY_PLAYER_SIZE * k;
        out->players[k].tableId = Get16(e, at);
        out->players[k].userId = Get16(e, at + 2);
        out->players[k].status = e[at + 4];
    }
    // Set only on success, so after a failed read the caller's position is unchanged.
    if (next) *next = offset + need;
    return true;
}

unsigned MpSystemMsgWrite(const BWsLobbyGamesListMsg& msg, EngUInt8* out, unsigned size)
{
    // The total is added up before anything is written, so a buffer that is too small is refused
    // whole and not left with half a list.
    unsigned need = MPS_GAMES_LIST_HEAD_SIZE;
    for (const BWsLobbyGameEntry& game : msg.games)
        need += MpSystemMsgSize(game);
    if (!Start(out, size, need, MPS_MSG_LOBBY_GAMES_LIST)) return 0;
    // This must match the number of entries in msg.games: the reader takes exactly this many and
    // refuses the message unless they end at its last byte.
    Put16(out, 2, msg.count);
    unsigned at = MPS_GAMES_LIST_HEAD_SIZE;
    // The entry writer returns the size that was counted for the same entry above, so the position
    // ends exactly at need.
    for (const BWsLobbyGameEntry& game : msg.games)
        at += MpSystemMsgWriteGameEntry(game, out + at, need - at);
    return need;
}

unsigned MpSystemMsgWrite(const BWsLobbyCreateGameMsg& msg, EngUInt8* out, unsigned size)
{
    return WriteNamed(MPS_MSG_LOBBY_CREATE_GAME, msg.userId, msg.tableId, msg.name, out, size);
}

unsigned MpSystemMsgWrite(const BwsLobbyCreateGameResultMsg& msg, EngUInt8* out, unsigned size)
{
    if (!Start(out, size, MPS_CREATE_GAME_RESULT_MSG_SIZE, MPS_MSG_LOBBY_CREATE_GAME_RESULT)) return 0;
    out[1] = msg.result;
    return MPS_CREATE_GAME_RESULT_MSG_SIZE;
}

unsigned MpSystemMsgWrite(const BWsLobbyUpdateGameMsg& msg, EngUInt8* out, unsigned size)
{
    // Start must come first. It zeroes the record and sets the id, and the entry writer then
    // clears from byte 1 on, so the id survives; the other way round, Start would wipe the entry.
    if (!Start(out, size, MpSystemMsgSize(msg.game), MPS_MSG_LOBBY_UPDATE_GAME)) return 0;
    return MpSystemMsgWriteGameEntry(msg.game, out, size);
}

unsigned MpSystemMsgWrite(const BWsLobbyGamesUpdatedMsg&, EngUInt8* out, unsigned size)
{
    // The message has no fields, so the size from Start, or its 0, is already the result.
    return Start(out, size, MPS_GAMES_UPDATED_MSG_SIZE, MPS_MSG_LOBBY_GAMES_UPDATED);
}

unsigned MpSystemMsgWrite(const BWsLobbyEndGameMsg& msg, EngUInt8* out, unsigned size)
{
    return WriteNamed(MPS_MSG_LOBBY_END_GAME, msg.userId, msg.tableId, msg.name, out, size);
}

unsigned MpSystemMsgWrite(const BWsLobbyJoinRequestMsg& msg, EngUInt8* out, unsigned size)
{
    if (!Start(out, size, MPS_JOIN_REQUEST_MSG_SIZE, MPS_MSG_LOBBY_JOIN_REQUEST)) return 0;
    WriteJoinIds(msg, out);
    return MPS_JOIN_REQUEST_MSG_SIZE;
}

unsigned MpSystemMsgWrite(const BWsLobbyJoinResultMsg& msg, EngUInt8* out, unsigned size)
{
    if (!Start(out, size, MPS_JOIN_RESULT_MSG_SIZE, MPS_MSG_LOBBY_JOIN_RESULT)) return 0;
    // The result repeats the request's bytes 1 to 9 and adds its own value at byte 10.
    WriteJoinIds(msg.request, out);
    out[10] = msg.result;
    return MPS_JOIN_RESULT_MSG_SIZE;
}

unsigned MpSystemMsgWrite(const BWsLobbyJoinForwardMsg& msg, EngUInt8* out, unsigned size)
{
    if (!Start(out, size, MPS_JOIN_FORWARD_MSG_SIZE, MPS_MSG_LOBBY_JOIN_FORWARD_V6)) return 0;
    // Here the table ids come before the user ids, the reverse of the join request, so
    // WriteJoinIds cannot be used for this message.
    Put16(out, 2, msg.tableId);
    Put16(out, 4, msg.userId);
    Put16(out, 6, msg.targetTableId);
    Put16(out, 8, msg.targetUserId);
    return MPS_JOIN_FORWARD_MSG_SIZE;
}

unsigned MpSystemMsgWrite(const BWsPeerJoinMsg& msg, EngUInt8* out, unsigned size)
{
    if (!Start(out, size, MPS_PEER_JOIN_MSG_SIZE, MPS_MSG_PEER_JOIN_V6)) return 0;
    Put16(out, 2, msg.tableId);
    Put16(out, 4, msg.userId);
    // Bytes 6 to 9 stay zero; the first address text starts at 10.
    PutText(out, 10, msg.netIp, MPS_IP_SIZE);
    Put16(out, 26, msg.netPort);
    PutText(out, 28, msg.externalIp, MPS_IP_SIZE);
    PutText(out, 44, msg.localPublicIp, MPS_IP_SIZE);
    PutText(out, 60, msg.lanIp, MPS_IP_SIZE);
    Put16(out, 76, msg.lanPort);
    PutText(out, 78, msg.stunIp, MPS_IP_SIZE);
    Put16(out, 94, msg.stunPort);
    return MPS_PEER_JOIN_MSG_SIZE;
}

unsigned MpSystemMsgWrite(const BWsExternalMsg& msg, EngUInt8* out, unsigned size)
{
    // Only the head is checked, cleared and counted in the result. A caller that adds a payload
    // must clear and fill the bytes behind it, as MpSystemMsgWriteGameDetails does.
    if (!Start(out, size, MPS_EXTERNAL_HEAD_SIZE, MPS_MSG_EXTERNAL_MESSAGE)) return 0;
    out[1] = msg.subtype;
    Put16(out, 2, msg.tableId);
    Put16(out, 4, msg.userId);
    return MPS_EXTERNAL_HEAD_SIZE;
}

unsigned MpSystemMsgWriteGameDetails(const BWsExternalMsg& head, const _MpSystemLobbyGameCompact& game, EngUInt8* out,
                                     unsigned size)
{
    if (!out || size < MPS_GAME_DETAILS_MSG_SIZE) return 0;
    // The head writer clears no more than its own bytes, so the whole message is zeroed here for
    // the unused slots and gaps.
    memset(out, 0, MPS_GAME_DETAILS_MSG_SIZE);
    // Works on a copy, so the subtype can be replaced whatever the caller put there, while the
    // caller's head stays unchanged.
    BWsExternalMsg details = head;
    details.subtype = MPS_EXT_GAME_DETAILS;
    MpSystemMsgWrite(details, out, size);
    // From here on, offsets count from the end of the head. The layout is not that of a game
    // entry: the name starts at 0 instead of 1, the type is at 32, byte 33 stays zero and the
    // count is at 34.
    EngUInt8* p = out + MPS_EXTERNAL_HEAD_SIZE;
    PutText(p, 0, game.name, MPS_GAME_NAME_SIZE);
    p[32] = (EngUInt8)game.type;
    Put16(p, 34, game.numPlayers);
    // Slots past the count stay zero.
    const int n = game.numPlayers < MPS_LOBBY_MAX_GAME_PLAYERS ? game.numPlayers : MPS_LOBBY_MAX_GAME_PLAYERS;
    for (int k = 0; k < n; k++)
    {
        // A slot takes six bytes: two ids of two bytes, the status and the join result. Slot 2
        // starts at 48 and ends with byte 53.
        const int at = 36 + 6 * k;
        Put16(p, at, game.players[k].tableId);
        Put16(p, at + 2, game.players[k].userId);
        p[at + 4] = game.players[k].status;
        p[at + 5] = game.players[k].joinResult;
    }
    return MPS_GAME_DETAILS_MSG_SIZE;
}

// Readers.

bool MpSystemMsgRead(const EngUInt8* data, unsigned length, BWsInitMsg* out)
{
    if (!data || !out || length != MPS_INIT_MSG_SIZE) return false;
    out->userId = Get16(data, 2);
    return true;
}

bool MpSystemMsgRead(const EngUInt8* data, unsigned length, BWsLoginMsg* out)
{
    // A longer message is accepted, and bytes past the known layout are ignored.
    if (!data || !out || length < MPS_LOGIN_MSG_SIZE) return false;
    out->gameType = data[1];
    GetText(data, 2, MPS_PROGRAM_NAME_SIZE, out->loginProgramName, MPS_PROGRAM_NAME_SIZE);
    GetText(data, 34, MPS_PROGRAM_NAME_SIZE, out->netProgramName, MPS_PROGRAM_NAME_SIZE);
    out->platform = (char)data[66];
    out->version = Get16(data, 68);
    out->userId = Get16(data, 70);
    GetText(data, 72, MPS_USER_NAME_SIZE, out->userName, MPS_USER_NAME_SIZE);
    out->rated = data[136];
    GetText(data, 137, MPS_EXTRA_INFO_SIZE, out->extraInfo, MPS_EXTRA_INFO_SIZE);
    GetText(data, 201, MPS_COUNTRY_SIZE, out->country, MPS_COUNTRY_SIZE);
    out->loginPort = Get16(data, 204);
    GetText(data, 206, MPS_IP_SIZE, out->externalIp, MPS_IP_SIZE);
    GetText(data, 222, MPS_IP_SIZE, out->localPublicIp, MPS_IP_SIZE);
    GetText(data, 238, MPS_IP_SIZE, out->lanIp, MPS_IP_SIZE);
    GetText(data, 254, MPS_IP_SIZE, out->stunIp, MPS_IP_SIZE);
    out->stunPort = Get16(data, 270);
    GetText(data, 272, MPS_GAME_EXTRA_SIZE, out->gameExtra, MPS_GAME_EXTRA_SIZE);
    out->extraFlag = data[336];
    GetText(data, 337, MPS_EXTRA_TEXT_SIZE, out->extraText, MPS_EXTRA_TEXT_SIZE);
    GetText(data, 353, MPS_GUID_TEXT_SIZE, out->guidText, MPS_GUID_TEXT_SIZE);
    GetText(data, 385, MPS_SYSTEM_ADDRESS_SIZE, out->ownAddress, MPS_SYSTEM_ADDRESS_SIZE);
    out->ownPort = Get16(data, 430);
    out->loadCount = Get16(data, 432);
    return true;
}

bool MpSystemMsgRead(const EngUInt8* data, unsigned length, BWsLoginAcceptedMsg* out)
{
    if (!data || !out || length < MPS_LOGIN_ACCEPTED_HEAD_SIZE) return false;
    // Filled as a local first, so a message that is refused leaves *out untouched.
    BWsLoginAcceptedMsg msg;
    msg.tableId = Get16(data, 2);
    msg.userId = Get16(data, 4);
    msg.newsLength = Get16(data, 70);
    msg.customKind = (EngInt8)data[72];
    for (int i = 0; i < 3; i++)
        msg.customLength[i] = Get16(data, 74 + 2 * i);
    // The lengths must add up before any text is looked at.
    if (MpSystemMsgSize(msg) != length) return false;
    unsigned at = MPS_LOGIN_ACCEPTED_HEAD_SIZE;
    // The text pointers refer into data and nothing is copied, so the buffer must outlive the use
    // of out. The texts carry no terminator and must be read by their lengths; a length of zero
    // gives null.
    msg.news = msg.newsLength ? data + at : nullptr;
    at += msg.newsLength;
    for (int i = 0; i < 3; i++)
    {
        msg.custom[i] = msg.customLength[i] ? data + at : nullptr;
        at += msg.customLength[i];
    }
    *out = msg;
    return true;
}

bool MpSystemMsgRead(const EngUInt8* data, unsigned length, BWsLoginRejectedMsg* out)
{
    if (!data || !out || length != MPS_LOGIN_REJECTED_MSG_SIZE) return false;
    out->userId = Get16(data, 2);
    out->reason = data[4];
    // The text buffer's own size is passed, because it need not equal the size of the field;
    // GetText cuts to the smaller one.
    GetText(data, 5, MPS_REJECTED_TEXT_FIELD, out->text, sizeof(out->text));
    return true;
}

bool MpSystemMsgRead(const EngUInt8* data, unsigned length, BWsListRequestMsg* out)
{
    if (!data || !out || length < MPS_LIST_REQUEST_MSG_SIZE) return false;
    GetText(data, 1, MPS_PROGRAM_NAME_SIZE, out->loginProgramName, MPS_PROGRAM_NAME_SIZE);
    GetText(data, 33, MPS_EXTRA_INFO_SIZE, out->extraInfo, MPS_EXTRA_INFO_SIZE);
    out->gameType = data[97];
    return true;
}

bool MpSystemMsgRead(const EngUInt8* data, unsigned length, BWsListResponseMsg* out)
{
    if (!data || !out || length < MPS_LIST_RESPONSE_HEAD_SIZE) return false;
    out->count = EngBytesGetUInt32BE(data, 4);
    // Counts whole records only, so a cut-off record at the end is dropped by the division.
    const unsigned present = (length - MPS_LIST_RESPONSE_HEAD_SIZE) / MPS_PLAYER_MSG_SIZE;
    unsigned n = out->count;
    if (n > present)
    {
        DebugError(ENG_FN, "List announces %u players but holds %u.", out->count, present);
        // With a count of 5 and 3 records present, three players are read while out->count stays
        // 5. Loop over players and not over count.
        n = present;
    }
    // The clamp comes before the resize, so a huge announced count cannot ask for more players
    // than the received bytes hold.
    out->players.resize(n);
    for (unsigned i = 0; i < n; i++)
        ReadPlayer(data + MPS_LIST_RESPONSE_HEAD_SIZE + MPS_PLAYER_MSG_SIZE * i, &out->players[i]);
    return true;
}

bool MpSystemMsgRead(const EngUInt8* data, unsigned length, BWsPlayerMsg* out)
{
    if (!data || !out || length != MPS_PLAYER_MSG_SIZE) return false;
    ReadPlayer(data, out);
    return true;
}

bool MpSystemMsgRead(const EngUInt8* data, unsigned length, BWsPlayerLeftMsg* out)
{
    // The test of out has to come first, since the call takes the addresses of its members.
    return out && ReadTwo(data, length, &out->tableId, &out->userId);
}

bool MpSystemMsgRead(const EngUInt8* data, unsigned length, BWsLogoutMsg* out)
{
    return out && ReadTwo(data, length, &out->tableId, &out->userId);
}

bool MpSystemMsgRead(const EngUInt8* data, unsigned length, BWsKeepAliveMsg* out)
{
    return out && ReadTwo(data, length, &out->tableId, &out->userId);
}

bool MpSystemMsgRead(const EngUInt8* data, unsigned length, BWsChatTextMsg* out)
{
    if (!data || !out || length != MPS_CHAT_TEXT_MSG_SIZE) return false;
    out->tableId = Get16(data, 2);
    out->userId = Get16(data, 4);
    GetText(data, 6, MPS_CHAT_TEXT_SIZE, out->text, MPS_CHAT_TEXT_SIZE);
    return true;
}

bool MpSystemMsgRead(const EngUInt8* data, unsigned length, BWsGetPlayerDetailsMsg* out)
{
    if (!data || !out || length != MPS_GET_PLAYER_DETAILS_MSG_SIZE) return false;
    out->tableId = Get16(data, 2);
    out->userId = Get16(data, 4);
    out->targetTableId = Get16(data, 6);
    out->targetUserId = Get16(data, 8);
    return true;
}

// The name is used only in the log line, and null is allowed for it.
bool MpSystemMsgRead(const EngUInt8* data, unsigned length, BWsPlayerDetailsMsg* out, const char* name)
{
    if (!data || !out || length < MPS_PLAYER_DETAILS_HEAD_SIZE) return false;
    const unsigned payload = Get16(data, 10);
    // An announced size of zero is refused without a log line; other wrong sizes are logged.
    if (payload == 0) return false;
    if (payload != MPS_PLAYER_DETAILS_PAYLOAD_SIZE)
    {
        DebugError(ENG_FN, "(%s) Invalid size in PLAYER_DETAILS message (%lu not %lu)", name ? name : "",
                   (unsigned long)payload, (unsigned long)MPS_PLAYER_DETAILS_PAYLOAD_SIZE);
        return false;
    }
    // The zero byte that the writer adds after the payload is not required here, so a message
    // without it is accepted as well.
    if (length < MPS_PLAYER_DETAILS_HEAD_SIZE + payload) return false;
    out->tableId = Get16(data, 2);
    out->userId = Get16(data, 4);
    out->describedTableId = Get16(data, 6);
    out->describedUserId = Get16(data, 8);
    memcpy(out->payload, data + MPS_PLAYER_DETAILS_HEAD_SIZE, MPS_PLAYER_DETAILS_PAYLOAD_SIZE);
    return true;
}

bool MpSystemMsgRead(const EngUInt8* data, unsigned length, BWsLobbyGetGamesListMsg* out)
{
    return out && ReadTwo(data, length, &out->tableId, &out->userId);
}

bool MpSystemMsgRead(const EngUInt8* data, unsigned length, BWsLobbyGamesListMsg* out)
{
    if (!data || !out || length < MPS_GAMES_LIST_HEAD_SIZE) return false;
    // Entries are collected in a local, so a list that fails halfway leaves *out as it was.
    BWsLobbyGamesListMsg msg;
    msg.count = Get16(data, 2);
    unsigned at = MPS_GAMES_LIST_HEAD_SIZE;
    for (unsigned i = 0; i < msg.count; i++)
    {
        BWsLobbyGameEntry entry;
        // The variable at is both the start of this entry and the place where the start of the
        // next one is stored.
        if (!MpSystemMsgReadGameEntry(data, length, at, &entry, &at)) return false;
        msg.games.push_back(entry);
    }
    // Bytes left over after the last announced entry mean that the count and the content disagree,
    // so the whole list is refused.
    if (at != length) return false;
    *out = std::move(msg);
    return true;
}

bool MpSystemMsgRead(const EngUInt8* data, unsigned length, BWsLobbyCreateGameMsg* out)
{
    return out && ReadNamed(data, length, &out->userId, &out->tableId, out->name);
}

bool MpSystemMsgRead(const EngUInt8* data, unsigned length, BwsLobbyCreateGameResultMsg* out)
{
    if (!data || !out || length != MPS_CREATE_GAME_RESULT_MSG_SIZE) return false;
    out->result = data[1];
    return true;
}

bool MpSystemMsgRead(const EngUInt8* data, unsigned length, BWsLobbyUpdateGameMsg* out)
{
    unsigned next = 0;
    // The entry is read from offset 0, with the message id standing in its byte 0. It goes
    // straight into out->game, so out may already be changed when this function returns false.
    if (!out || !MpSystemMsgReadGameEntry(data, length, 0, &out->game, &next)) return false;
    // A table being updated has 1 to 11 players, all of them in the message.
    const unsigned n = out->game.numPlayers;
    // The entry reader lets a count of 0 or 12 pass, and this stricter test refuses both. The
    // length must also end exactly where the entry ends.
    return n >= 1 && n <= MPS_LOBBY_MAX_GAME_PLAYERS && length == next;
}

bool MpSystemMsgRead(const EngUInt8* data, unsigned length, BWsLobbyGamesUpdatedMsg* out)
{
    // There are no fields to fill, so the length is all there is to check.
    return data && out && length == MPS_GAMES_UPDATED_MSG_SIZE;
}

bool MpSystemMsgRead(const EngUInt8* data, unsigned length, BWsLobbyEndGameMsg* out)
{
    return out && ReadNamed(data, length, &out->userId, &out->tableId, out->name);
}

bool MpSystemMsgRead(const EngUInt8* data, unsigned length, BWsLobbyJoinRequestMsg* out)
{
    if (!data || !out || length < MPS_JOIN_REQUEST_MSG_SIZE) return false;
    ReadJoinIds(data, out);
    return true;
}

bool MpSystemMsgRead(const EngUInt8* data, unsigned length, BWsLobbyJoinResultMsg* out)
{
    // A longer message passes, and the bytes after the result are ignored.
    if (!data || !out || length < MPS_JOIN_RESULT_MSG_SIZE) return false;
    ReadJoinIds(data, &out->request);
    out->result = data[10];
    return true;
}

bool MpSystemMsgRead(const EngUInt8* data, unsigned length, BWsLobbyJoinForwardMsg* out)
{
    if (!data || !out || length < MPS_JOIN_FORWARD_MSG_SIZE) return false;
    out->tableId = Get16(data, 2);
    out->userId = Get16(data, 4);
    out->targetTableId = Get16(data, 6);
    out->targetUserId = Get16(data, 8);
    return true;
}

bool MpSystemMsgRead(const EngUInt8* data, unsigned length, BWsPeerJoinMsg* out)
{
    // The length must match exactly. Bytes 6 to 9 are not looked at.
    if (!data || !out || length != MPS_PEER_JOIN_MSG_SIZE) return false;
    out->tableId = Get16(data, 2);
    out->userId = Get16(data, 4);
    GetText(data, 10, MPS_IP_SIZE, out->netIp, MPS_IP_SIZE);
    out->netPort = Get16(data, 26);
    GetText(data, 28, MPS_IP_SIZE, out->externalIp, MPS_IP_SIZE);
    GetText(data, 44, MPS_IP_SIZE, out->localPublicIp, MPS_IP_SIZE);
    GetText(data, 60, MPS_IP_SIZE, out->lanIp, MPS_IP_SIZE);
    out->lanPort = Get16(data, 76);
    GetText(data, 78, MPS_IP_SIZE, out->stunIp, MPS_IP_SIZE);
    out->stunPort = Get16(data, 94);
    return true;
}

bool MpSystemMsgRead(const EngUInt8* data, unsigned length, BWsExternalMsg* out)
{
    // A minimum and not an exact length, because a payload may follow the head;
    // MpSystemMsgReadGameDetails calls this with the length of its whole message.
    if (!data || !out || length < MPS_EXTERNAL_HEAD_SIZE) return false;
    out->subtype = data[1];
    out->tableId = Get16(data, 2);
    out->userId = Get16(data, 4);
    return true;
}

bool MpSystemMsgReadGameDetails(const EngUInt8* data, unsigned length, BWsExternalMsg* head,
                                _MpSystemLobbyGameCompact* game)
{
    if (!data || !head || !game || length != MPS_GAME_DETAILS_MSG_SIZE) return false;
    // The pointers and the length were tested just above, so the result is not needed. The subtype
    // is handed back in head and is not compared here.
    MpSystemMsgRead(data, length, head);
    const EngUInt8* p = data + MPS_EXTERNAL_HEAD_SIZE;
    memset(game, 0, sizeof(*game));
    GetText(p, 0, MPS_GAME_NAME_SIZE, game->name, MPS_GAME_NAME_SIZE);
    game->type = (char)p[32];
    game->numPlayers = Get16(p, 34);
    // Every slot is read; whether the count fits is the receiver's check.
    for (int k = 0; k < MPS_LOBBY_MAX_GAME_PLAYERS; k++)
    {
        // The last slot, k = 10, starts at 96 and ends with its join result at 101.
        const int at = 36 + 6 * k;
        game->players[k].tableId = Get16(p, at);
        game->players[k].userId = Get16(p, at + 2);
        game->players[k].status = p[at + 4];
        game->players[k].joinResult = p[at + 5];
    }
    return true;
}
