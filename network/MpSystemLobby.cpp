// The lobby's tables and joins. The player list's dispatcher already routes
// their messages here; until tables exist they are answered as unexpected.
#include "MpSystem.h"

void MpSystem::LobbyResetVars()
{
    m_lobbyStarting = 0;
    m_lobbyJoining = 0;
    m_lobbyHosting = 0;
    m_lobbyRequestPending = 0;
    m_lobbyReadyToStart = 0;
    m_lobbyRequestDeadline = 0;
}

void MpSystem::LobbyExit(int result)
{
    LobbyDisconnectAll(result);
    LobbyResetVars();
}

void MpSystem::LobbyDisconnectAll(int result) { (void)result; }

void MpSystem::LobbyTick() {}

int MpSystem::LobbyProcessIncomingMessage(const MpBasePeerID* from, int id, const EngUInt8* data, unsigned length)
{
    (void)from, (void)id, (void)data, (void)length;
    return MPS_TICK_UNEXPECTED;
}

void MpSystem::LobbyJoinProcessNatPTMessage(NetPacket* packet) { (void)packet; }

bool MpSystem::LobbyPeerDisconnected(const MpBasePeerID* peer)
{
    (void)peer;
    return false;
}

void MpSystem::LobbyRequestAcceptOrReject(bool accept, bool timedOut)
{
    (void)accept, (void)timedOut;
    m_lobbyRequestPending = 0;
    if (m_lobbyStatus == MPS_LOBBY_STATUS_BUSY) m_lobbyStatus = MPS_LOBBY_STATUS_FREE;
}

bool MpSystem::LobbyGetGamesListFromBwServer() { return true; }
