/*
 * Converts the match's messages and its record to fixed byte layouts and back, and gives message
 * ids names for the log. Each writer and its reader share the same offsets, so a layout change
 * must be made in both. Numbers of several bytes go high byte first, whatever the machine's own
 * order. The readers that take a size check it before decoding.
 */
#include "CribMpMessages.h"

#include <cstdio>
#include <cstring>

#include "EngBytes.h"

namespace
{
// Indexed by id minus CRIB_MP_FIRST_ID, so the order must follow the ids. A missing name would
// leave a null pointer at the end.
const char* const msg_id_names[CRIB_MP_LAST_ID - CRIB_MP_FIRST_ID + 1] = {
    "WANT_CUT_FOR_DEAL_DECK",
    "WANT_READY_TO_CUT_FOR_DEALER",
    "READY_TO_CUT_FOR_DEALER",
    "WANT_READY_TO_RESTART",
    "READY_TO_RESTART",
    "WANT_DEAL_DECK",
    "WANT_READY_TO_CUT_DECK",
    "READY_TO_CUT_DECK",
    "WANT_READY_TO_DEAL",
    "READY_TO_DEAL",
    "PLAY_WANT_READY_FOR_DISCARD",
    "PLAY_READY_TO_DISCARD",
    "WANT_READY_TO_CUT_FOR_STARTER",
    "READY_TO_CUT_FOR_STARTER",
    "COUNT_WANT_READY_TO_INIT",
    "COUNT_READY_TO_INIT",
    "COUNT_WANT_READY_TO_COUNT",
    "COUNT_READY_TO_COUNT",
    "COUNT_PLAYER_CALLING_MUGGINS",
    "COUNT_PLAYER_NOT_CALLING_MUGGINS",
    "COUNT_PLAYER_CALLING_MUGGINS_ACK",
    "COUNT_MUGGINS_DONE_REQ",
    "COUNT_MUGGINS_DONE_ACK",
    "COUNT_DONE_COUNTING",
    "DECK",
    "CUT_POS",
    "CUT_CARD",
    "HAND_CARD",
    "COUNT_LINE",
    "NEED_SYNC",
    "GAME_STATE",
    "GOT_GAME_STATE",
    "SYNC_DONE",
    "GAME_OVER",
};
} // namespace

const char* MpGetIdName(int id)
{
    if (id >= CRIB_MP_FIRST_ID && id <= CRIB_MP_LAST_ID) return msg_id_names[id - CRIB_MP_FIRST_ID];
    // The text lasts only until the next unknown id overwrites it.
    static char unknown[32];
    snprintf(unknown, sizeof(unknown), "? (ID: %d)", id);
    return unknown;
}

void MsgHeaderWrite(const _MsgHeader* header, EngUInt8 out[CRIB_MP_HEADER_SIZE])
{
    // Byte 3 carries no field and goes out as zero.
    memset(out, 0, CRIB_MP_HEADER_SIZE);
    out[0] = (EngUInt8)header->Sender;
    out[1] = (EngUInt8)header->Target;
    out[2] = (EngUInt8)header->Id;
    // A length of 300 becomes the bytes 0, 0, 1, 44.
    out[4] = (EngUInt8)(header->Length >> 24);
    out[5] = (EngUInt8)(header->Length >> 16);
    out[6] = (EngUInt8)(header->Length >> 8);
    out[7] = (EngUInt8)header->Length;
}

bool MsgHeaderRead(const void* data, unsigned size, _MsgHeader* out)
{
    if (!data || size < CRIB_MP_HEADER_SIZE) return false;
    const EngUInt8* in = (const EngUInt8*)data;
    out->Sender = (EngInt8)in[0];
    out->Target = (EngInt8)in[1];
    out->Id = (EngInt8)in[2];
    out->Length = ((EngUInt32)in[4] << 24) | ((EngUInt32)in[5] << 16) | ((EngUInt32)in[6] << 8) | in[7];
    // The size test above keeps this subtraction from wrapping. With 4 bytes after the header,
    // lengths 0 to 4 pass. The fields are filled in even when this returns false.
    return out->Length <= size - CRIB_MP_HEADER_SIZE;
}

void MsgCutPosWrite(float x, EngUInt8 out[MSG_CUT_POS_SIZE])
{
    // Hundredths counted from -100: x = 2.5 gives 10250, sent as the bytes 40 and 10. The range is
    // -100 to 555.35, and values outside it are clamped, because converting them to 16 bits would
    // be undefined.
    float scaled = (x + 100.0f) * 100.0f;
    if (!(scaled >= 0.0f)) scaled = 0.0f; // also NaN
    if (scaled > 65535.0f) scaled = 65535.0f;
    EngUInt16 value = (EngUInt16)scaled;
    out[0] = (EngUInt8)(value >> 8);
    out[1] = (EngUInt8)value;
}

float MsgCutPosRead(const EngUInt8 in[MSG_CUT_POS_SIZE])
{
    EngUInt16 value = (EngUInt16)((in[0] << 8) | in[1]);
    // Undoes the scaling: bytes 40 and 10 make 10250, which gives 2.5 again.
    return (float)value / 100.0f - 100.0f;
}

void MsgCountLineWrite(const _MsgCountLine* line, EngUInt8 out[MSG_COUNT_LINE_SIZE])
{
    out[0] = (EngUInt8)line->Crib;
    out[1] = (EngUInt8)line->LineNum;
    out[2] = (EngUInt8)line->Kind;
    out[3] = (EngUInt8)line->NumCards;
    // All five slots are sent whatever NumCards says, which keeps the message size fixed.
    for (int i = 0; i < 5; i++)
        out[4 + i] = (EngUInt8)line->CardNums[i];
    out[9] = (EngUInt8)line->Points;
    out[10] = (EngUInt8)line->Muggins;
}

bool MsgCountLineRead(const void* data, unsigned size, _MsgCountLine* out)
{
    if (!data || size != MSG_COUNT_LINE_SIZE) return false;
    const EngUInt8* in = (const EngUInt8*)data;
    out->Crib = (EngInt8)in[0];
    out->LineNum = (EngInt8)in[1];
    out->Kind = (EngInt8)in[2];
    out->NumCards = (EngInt8)in[3];
    for (int i = 0; i < 5; i++)
        out->CardNums[i] = (EngInt8)in[4 + i];
    out->Points = (EngInt8)in[9];
    out->Muggins = (EngInt8)in[10];
    return true;
}

void MpGameVarsWrite(const _MpGameVars* vars, EngUInt8 out[MP_GAME_VARS_SIZE])
{
    // Clearing first makes a null record go out as all zeros, with Set at 0, and zeroes the bytes
    // that no field covers.
    memset(out, 0, MP_GAME_VARS_SIZE);
    if (!vars) return;
    out[0] = vars->Set;
    // The offsets 1, 21 and 41 leave 20 bytes for each name; a larger name size would overlap the
    // next field.
    memcpy(out + 1, vars->ServerName, MP_GAME_VARS_NAME_SIZE);
    memcpy(out + 21, vars->ClientName, MP_GAME_VARS_NAME_SIZE);
    out[41] = vars->FirstCutter;
    out[42] = vars->LastLoser;
    out[43] = vars->Reserved43;
    for (int i = 0; i < CRIB_MP_MAX_PLAYERS; i++)
    {
        // Player 1's counts lie at 46 and 68. The space from 44 to 66 holds at most 11 players.
        EngBytesPutUInt16BE(out, 44 + 2 * i, (EngUInt16)vars->GamesWon[i]);
        EngBytesPutUInt16BE(out, 66 + 2 * i, (EngUInt16)vars->Skunks[i]);
    }
}

bool MpGameVarsRead(const void* data, unsigned size, _MpGameVars* out)
{
    if (!data || !out || size != MP_GAME_VARS_SIZE) return false;
    const EngUInt8* in = (const EngUInt8*)data;
    memset(out, 0, sizeof(*out));
    out->Set = in[0];
    memcpy(out->ServerName, in + 1, MP_GAME_VARS_NAME_SIZE);
    // The terminator is forced, so a name filling the whole field loses its last character.
    out->ServerName[MP_GAME_VARS_NAME_SIZE - 1] = 0;
    memcpy(out->ClientName, in + 21, MP_GAME_VARS_NAME_SIZE);
    out->ClientName[MP_GAME_VARS_NAME_SIZE - 1] = 0;
    out->FirstCutter = in[41];
    out->LastLoser = in[42];
    out->Reserved43 = in[43];
    for (int i = 0; i < CRIB_MP_MAX_PLAYERS; i++)
    {
        // The cast back to a signed type restores negative counts.
        out->GamesWon[i] = (EngInt16)EngBytesGetUInt16BE(in, 44 + 2 * i);
        out->Skunks[i] = (EngInt16)EngBytesGetUInt16BE(in, 66 + 2 * i);
    }
    return true;
}
