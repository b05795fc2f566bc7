/*
 * Brings the two programs of a network game back to one position by way of the host's last saved
 * record. MpDoSync is called again and again: state 1 prepares the table, state 2 lasts until the
 * exchange is over. The host sends the converted and compressed record, the other side rebuilds
 * its game from it and repeats GOT_GAME_STATE, and the host then sends SYNC_DONE and rebuilds from
 * its own record. The handlers for the short messages change only the shared m_mp_sync fields,
 * which MpDoSync acts on at its next call.
 */
#include <cstring>

#include "CribMpGame.h"
#include "CribMpMatchRecords.h"
#include "CribMpSavedGame.h"
#include "Cribbage.h"
#include "EngDebug.h"
#include "EngMain.h"
#include "EngMemory.h"
#include "EngZlib.h"
#include "GameRegistry.h"
#include "MWin.h"

namespace
{
// The host sends the game state again when the other program has not
// confirmed it by then.
const double sync_resend_interval = 40.0;
// The status line while the host brings the game in step.
const char* const k_sync_status = "Synchronizing ...";
} // namespace

// Outside a network game the answer is 0 even if a state was left over; otherwise 1 means a sync
// still to be set up and 2 one under way.
EngUInt8 Cribbage::MpIsSyncing()
{
    return IsNetworkGame() ? m_mp_sync_state : 0;
}

void Cribbage::MpResetSync()
{
    m_mp_sync_state = 0;
    m_mp_sync_needs_state[0] = m_mp_sync_needs_state[1] = 0;
    m_mp_sync_got_state = 0;
    m_mp_sync_resend_time[0] = m_mp_sync_resend_time[1] = 0.0;
}

void Cribbage::MpEndSync()
{
    m_mp_sync_state = 0;
}

// May be called during a running sync: the state drops back to 1, so the next MpDoSync sets
// everything up afresh. The zero resend times make the host's first send due at once.
void Cribbage::MpStartSync()
{
    m_mp_sync_resend_time[0] = m_mp_sync_resend_time[1] = 0.0;
    if (m_mp_sync_state) DebugNote("Cribbage::MpStartSync: Already syncing [%d]", m_mp_sync_state);
    m_mp_sync_state = 1;
}

void CribbageMpStartSync(GameRegistry* game)
{
    DebugAssert(game != nullptr, ENG_FN, "No game.");
    if (!game) return;
    if (Cribbage* cribbage = game->GetCribbage()) cribbage->MpStartSync();
}

// Returns true while the sync goes on. On the host the last call returns whether its own game
// could be rebuilt, and false also stands for a missing game or record.
bool Cribbage::MpDoSync()
{
    if (!m_mp_game)
    {
        DebugError(ENG_FN, "No mp game.");
        MpEndSync();
        return false;
    }
    const bool host = MpIsServer();
    // Two players: the host brings the other one in step.
    const int opp = 1 - m_mp_game->GetLocalPlayerNum();
    if (m_mp_sync_state == 1)
    {
        if (MWin* mwin = m_game ? m_game->GetMWin(1) : nullptr)
            if (mwin->IsPopupOn()) mwin->PopupTurnOff();
        if (m_mp_records) m_mp_records->ShowTable();
        SetStatusText(k_sync_status);
        if (host)
        {
            // Setting up again marks the state as unconfirmed, so an earlier GOT_GAME_STATE does
            // not count for the new round.
            m_mp_sync_needs_state[0] = m_mp_sync_needs_state[1] = 1;
            m_gen_class->StopAnims();
        }
        else
            m_mp_sync_got_state = 0;
        m_mp_sync_state = 2;
        return true;
    }
    if (!host)
    {
        // The same message is repeated, so a lost request or confirmation is made good by the next
        // one.
        MpSendIdMessageEverySecond(m_mp_sync_got_state ? GOT_GAME_STATE : NEED_SYNC);
        return true;
    }
    if (opp >= 0 && opp <= 1 && m_mp_sync_needs_state[opp])
    {
        if (EngDue(m_mp_sync_resend_time[opp]))
        {
            MpSendGameStateToOpp(opp);
            // The time moves on whether or not the send worked, which keeps a failing send from
            // being tried at every call.
            m_mp_sync_resend_time[opp] = eng_main_time + sync_resend_interval;
        }
        return true;
    }
    // Reached only when the opponent's flag has been cleared by its confirmation, so the other
    // side already holds the state when it is told to go on.
    MpSendIdMessage(SYNC_DONE);
    DebugNote("CribbageMP> Sent SYNC_DONE to all opponents");
    m_mp_sync_state = 0;
    SetStatusText("");
    m_gen_class->StopAnims();
    void* record = m_mp_records ? m_mp_records->LoadLastSavedGame(CRIB_MP_SAVED_GAME_SIZE) : nullptr;
    if (!record)
    {
        DebugError(ENG_FN, "Could not load last saved game");
        return false;
    }
    // The host goes through the same rebuild as the other side, so both continue from the saved
    // record and not from whatever the host's table showed.
    const bool ok = MpStartGameFromSavedGameCB(true, record, CRIB_MP_SAVED_GAME_SIZE, false);
    EngFree(record, 0, ENG_FN);
    return ok;
}

// Works on the record loaded from the match records, not on the live table. Each block is freed
// here on every path once it has been handed on; true means only that the message was sent, not
// that it arrived.
bool Cribbage::MpSendGameStateToOpp(int player)
{
    m_gen_class->StopAnims();
    EngUInt8* record = (EngUInt8*)(m_mp_records ? m_mp_records->LoadLastSavedGame(CRIB_MP_SAVED_GAME_SIZE) : nullptr);
    if (!record)
    {
        DebugError(ENG_FN, "Could not load last saved game");
        return false;
    }
    // The buffer keeps the record as saved; the copy goes out in network order.
    if (!m_mp_saved_game) m_mp_saved_game.reset(new (std::nothrow) EngUInt8[CRIB_MP_SAVED_GAME_SIZE]);
    // Must come before the conversion, which changes the record in place. If the buffer could not
    // be allocated, the copy is skipped and the send still goes ahead.
    if (m_mp_saved_game) memcpy(m_mp_saved_game.get(), record, CRIB_MP_SAVED_GAME_SIZE);
    if (!MpConvertSavedGameCB(nullptr, record, CRIB_MP_SAVED_GAME_SIZE, true))
    {
        DebugError(ENG_FN, "Could not convert saved game");
        EngFree(record, 0, ENG_FN);
        return false;
    }
    EngUInt32 length = 0;
    void* packed = EngZlibCompressData(record, CRIB_MP_SAVED_GAME_SIZE, &length);
    EngFree(record, 0, ENG_FN);
    if (!packed)
    {
        DebugError(ENG_FN, "Could not compress data.");
        return false;
    }
    const bool sent = MessagesSendMessage((char)player, GAME_STATE, packed, length);
    EngFree(packed, 0, ENG_FN);
    if (!sent)
    {
        DebugError(ENG_FN, "Could not send compressed message to player %d", player);
        return false;
    }
    DebugNote("CribbageMP> Sent game state to player %d", player);
    return true;
}

void Cribbage::MpSyncIncomingNeedSyncMessage(char sender)
{
    if (!MpIsServer())
    {
        DebugNoteWithCaller(ENG_FN, "We are not the server");
        return;
    }
    DebugNote("CribbageMP> Got need sync from player %d", sender);
    // Each request puts the host back to state 1 and clears the resend times, so the state goes
    // out again without waiting for the 40 seconds.
    MpStartSync();
}

void Cribbage::MpSyncIncomingGotGameStateMessage(char sender)
{
    if (!m_mp_sync_state)
    {
        DebugNote("CribbageMP> Warning - got <got game state> message when not syncing");
        return;
    }
    // The check keeps a sender number outside 0 and 1 from writing past the two flags.
    if (sender == 0 || sender == 1) m_mp_sync_needs_state[(int)sender] = 0;
    DebugNote("CribbageMP> Got <got game state> from player %d", sender);
}

void Cribbage::MpSyncIncomingSyncDoneMessage()
{
    if (!m_mp_sync_state)
    {
        DebugNote("CribbageMP> Warning - got <sync done> message when not syncing");
        return;
    }
    m_mp_sync_state = 0;
    // The game rebuilt from the host's record has put up the status of its
    // state (whose turn it is); only the synchronising note goes.
    if (strcmp(m_vars->StatusText, k_sync_status) == 0) SetStatusText("");
    DebugNote("CribbageMP> Got <sync done> from server");
}

// The result says whether the message was usable, not whether the game was rebuilt: a failed
// rebuild still returns true. Only a successful one sets m_mp_sync_got_state, which turns this
// side's repeated NEED_SYNC into GOT_GAME_STATE.
bool Cribbage::MpIncomingGameStateFromServer(const void* data, EngUInt32 length)
{
    if (!m_mp_game || MpIsServer() || !data || !length)
    {
        DebugError(ENG_FN, "Internal Error (%d)", (int)length);
        return false;
    }
    if (!m_mp_sync_state)
    {
        DebugNote("CribbageMP> Starting sync as got game state from server");
        MpStartSync();
    }
    else if (m_mp_sync_got_state)
        DebugNote("CribbageMpGotGameStateFromServer - already got state - updating anyway...");
    // A stream that would unpack past one record is refused unread.
    EngUInt32 size = 0;
    void* record = EngZlibInflateDataLimited(data, length, CRIB_MP_SAVED_GAME_SIZE, &size);
    if (!record)
    {
        DebugError(ENG_FN, "Could not uncompress data.");
        return false;
    }
    // A shorter record is refused too, because the conversion and the rebuild are given the block
    // as one full record.
    if (size != CRIB_MP_SAVED_GAME_SIZE)
    {
        DebugError(ENG_FN, "Bad uc data size.");
        EngFree(record, 0, ENG_FN);
        return false;
    }
    if (!MpConvertSavedGameCB(nullptr, record, size, false))
    {
        DebugError(ENG_FN, "Could not convert saved game");
        EngFree(record, 0, ENG_FN);
        return false;
    }
    const bool rebuilt = MpStartGameFromSavedGameCB(false, record, size, false);
    EngFree(record, 0, ENG_FN);
    if (!rebuilt)
    {
        // The host sends it again while this side keeps asking.
        DebugError(ENG_FN, "Could not start from saved game");
        return true;
    }
    DebugNote("CribbageMP> Got game state from server");
    m_mp_sync_got_state = 1;
    return true;
}
