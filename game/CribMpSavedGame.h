#pragma once
// The saved network match: the compact game record, what the two programs
// have told each other and the match record, in one record of 264,144 bytes.
// A file keeps the last one of each pair of players (little-endian, as the
// writer has it); the host sends it, in network order, to bring the other
// program back in step. Every part is written and read field by field.
#include "EngTypes.h"

struct _CribbageMpVars;
struct _MpGameVars;

#define CRIB_MP_SAVED_GAME_SIZE 264144
#define CRIB_MP_SAVED_GAME_VERSION 42100u
// The game record's version inside a saved match.
#define CRIB_MP_SAVED_GEN_VERSION 4.21f

enum _CribMpSavedGameOffset
{
    CRIB_MP_SAVED_GAME_RECORD_VERSION = 0,
    CRIB_MP_SAVED_GAME_GEN = 4,          // the compact game record, 256,312 bytes
    CRIB_MP_SAVED_GAME_MP_VARS = 256316, // _CribbageMpVars, 7,740 bytes
    CRIB_MP_SAVED_GAME_MATCH = 264056,   // _MpGameVars, 88 bytes
};

#define CRIB_MP_VARS_SIZE 7740

void CribbageMpVarsWrite(const _CribbageMpVars* vars, EngUInt8* out);
void CribbageMpVarsRead(const EngUInt8* in, _CribbageMpVars* out);
// The match record in the machine's order (16-bit values little-endian);
// reading terminates both names.
void MpGameVarsStore(const _MpGameVars* vars, EngUInt8* out);
void MpGameVarsLoad(const EngUInt8* in, _MpGameVars* out);
// The record seen from the other player's side: names and tallies of
// players 0 and 1 exchanged, a first cutter or last loser of 0 or 1 turned
// (254 and 255 stay).
void MpGameVarsSwapPlayers(_MpGameVars* vars);

// Every multi-byte field of a saved match turned to network order
// (to_network) or back, in place. Coming back, the run pile is mirrored
// across the table, since the receiver sits on the other side of it. False
// for any size but CRIB_MP_SAVED_GAME_SIZE.
bool CribMpSavedGameConvert(EngUInt8* record, EngUInt32 size, bool to_network);
