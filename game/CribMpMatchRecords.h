#pragma once
// What a network match asks of the screen that keeps its records: the saved
// match file of the two players, the match record (names, first cutter, last
// loser, tallies), and bringing the table up. The game lies below that
// screen, so the screen installs itself here (Cribbage::MpSetMatchRecords).
#include "CribMpMessages.h"
#include "EngTypes.h"

class CribMpMatchRecords
{
  public:
    virtual ~CribMpMatchRecords() {}
    // Replaces the pair's file with the bytes; false leaves the old file whole.
    virtual bool SaveCurrentGame(const void* data, EngUInt32 size) = 0;
    // The file's bytes (released with EngFree) when it holds exactly size
    // bytes; null otherwise.
    virtual void* LoadLastSavedGame(EngUInt32 size) = 0;
    // The match record as the screen keeps it (machine order).
    virtual const _MpGameVars* GetMatchRecord() = 0;
    virtual void SetMatchRecord(const _MpGameVars* vars) = 0;
    // The record seen from the other player's side.
    virtual void SwapPlayersAroundInGameVars() = 0;
    // Popups and menu screens close and the table is shown with the game running.
    virtual void ShowTable() = 0;
};
