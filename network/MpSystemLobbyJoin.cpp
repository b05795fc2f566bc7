// Joining a lobby table: the join itself, the external messages between the
// players' programs, and the table's connections.
#include <cstdio>
#include <cstring>

#include "EngDebug.h"
#include "EngMemory.h"
#include "MpSystem.h"

// The do/while wrapper makes the macro a single statement, so it can stand before an else. Its
// arguments are evaluated only when one of the verbose flags is on, so they must not carry needed
// side effects.
#define MPS_LOBBY_NOTE(...)                                                                                            \
    do                                                                                                                 \
    {                                                                                                                  \
        if (m_verbose || m_lobbyVerbose) DebugNote(__VA_ARGS__);                                                       \
    } while (0)
// Unlike the note macro, this one does not depend on the verbose flags.
#define MPS_LOBBY_WARN(...) DebugNoteTyped(DEBUG_NOTE_TYPE_2, __VA_ARGS__)

bool MpSystem::LobbyIsFreeToJoin(bool log)
{
    const bool say = log && (m_verbose || m_lobbyVerbose);
    // The first matching reason wins, so the order decides what gets logged: a host with a request
    // pending is reported as having created a game. Null means that nothing stands in the way, and
    // a status other than FREE is reported by its number.
    const char* reason = !LobbyIsLoggedIn()                           ? "not logged in"
                         : m_lobbyHosting                             ? "has created a game"
                         : m_lobbyJoining                             ? "already joining a game"
                         : m_lobbyStarting                            ? "already starting a game"
                         : m_lobbyRequestPending                      ? "a request is on"
                         : m_lobbyStatus != MPS_LOBBY_STATUS_FREE     ? ""
                                                                      : nullptr;
    if (!reason) return true;
    if (say)
    {
        if (reason[0])
            DebugNote("%s:Lobby > Not free to join as %s.", m_name, reason);
        else
            DebugNote("%s:Lobby > Not free to join as user state is %d.", m_name, m_lobbyStatus);
    }
    return false;
}

bool MpSystem::LobbyCanAcceptJoin()
{
    // The counterpart for the hosting side: here m_lobbyHosting is required, where
    // LobbyIsFreeToJoin refuses it. The player count is compared before the newcomer is added, so
    // with maxPlayers 4 a table of 3 still takes one and a table of 4 none.
    return LobbyIsLoggedIn() && m_lobbyHosting && !m_lobbyJoining && !m_lobbyStarting && !m_lobbyRequestPending &&
           m_lobbyStatus == MPS_LOBBY_STATUS_FREE && m_lobbyGame.numPlayers < m_userInfo->maxPlayers;
}

// Takes a seat in a local copy of the listed table and announces it through the player details; no
// connection to the host is opened here. True does not prove that a seat was taken, because a full
// table also returns true once the user has been told.
bool MpSystem::LobbyJoinGame(int gameIndex)
{
    if (!LobbyIsFreeToJoin(true))
    {
        // A pending request is an ordinary state, so it refuses the join without an error.
        if (!m_lobbyRequestPending) DebugError(ENG_FN, "Not available to join");
        return false;
    }
    if (gameIndex < 0 || gameIndex >= (int)m_lobbyGames.size())
    {
        DebugError(ENG_FN, "Invalid game num %d (%d)", gameIndex, (int)m_lobbyGames.size());
        return false;
    }
    const _MpSystemLobbyGame& listed = m_lobbyGames[(size_t)gameIndex];
    if (listed.numPlayers < 1)
    {
        DebugError(ENG_FN, "Game has no players");
        return false;
    }
    // Both limits are checked before the append below, which writes at index numPlayers.
    if (listed.numPlayers >= m_userInfo->maxPlayers || listed.numPlayers >= MPS_LOBBY_MAX_GAME_PLAYERS)
    {
        LobbyUserMessage("No more players can join this game.");
        return true;
    }
    // Entry 0 is taken as the host. It must also be found in the player list, so a listed table
    // whose host is no longer known there is refused before any state changes.
    const _MpSystemLobbyGamePlayer& host = listed.players[0];
    if (!host.userId || !GetPlayerFromIDs(host.tableId, host.userId, 1, false))
    {
        DebugError(ENG_FN, "Cannot find host %u>%u in player list", (unsigned)host.tableId, (unsigned)host.userId);
        return false;
    }
    m_lobbyJoining = 1;
    // From here on the copy is edited, so the added player and the cleared hosting flag do not
    // show up in m_lobbyGames.
    memcpy(&m_lobbyGame, &listed, sizeof(m_lobbyGame));
    m_lobbyGame.hosting = 0;
    // The old count is the new index: with 2 players listed, we are written to players[2] and the
    // count becomes 3.
    _MpSystemLobbyGamePlayer& us = m_lobbyGame.players[m_lobbyGame.numPlayers++];
    memset(&us, 0, sizeof(us));
    us.tableId = m_tableId;
    us.userId = m_userInfo->userId;
    // Without a working peer there is no GUID to read, so the id is reset instead.
    if (IsPeerOk())
        MpBaseSetPeerIDFromGuid(&us.peerId, m_peer.peer->GetMyGUID());
    else
        MpBaseResetPeerID(&us.peerId);
    us.status = MPS_GP_PREPARING;
    // Sent only after our entry is complete and m_lobbyJoining is set, so the details and the
    // refreshed buttons are based on the new state.
    SendPlayersDetails();
    InterfaceUpdateButtons(0);
    LobbyTableChanged();
    return true;
}

bool MpSystem::LobbyJoinTick1(int* tickValue)
{
    (void)tickValue;
    return false;
}

bool MpSystem::LobbyJoinTick2(int* tickValue)
{
    (void)tickValue;
    return false;
}

bool MpSystem::LobbyJoinProcessIncomingMessage(const MpBasePeerID* from, int id, const EngUInt8* data,
                                               unsigned length, int* tickValue)
{
    (void)from, (void)id, (void)data, (void)length, (void)tickValue;
    return false;
}

// True means the message was dealt with, which includes a details request that was ignored; false
// means an unreadable header or an unexpected subtype. Only the header is decoded here, and the
// handler for game details receives the whole message again.
bool MpSystem::LobbyProcessIncomingExternalMessage(const MpBasePeerID* from, const EngUInt8* data, unsigned length)
{
    BWsExternalMsg head;
    if (!MpSystemMsgRead(data, length, &head)) return false;
    switch (head.subtype)
    {
    case MPS_EXT_WANT_GAME_DETAILS:
    {
        // This index refers to the general player list and serves the log and the reply. Whether
        // the player sits at our table is a separate lookup below.
        const int index = head.userId ? GetPlayerNumberFromIDs(head.tableId, head.userId, 1, false) : -1;
        MPS_LOBBY_NOTE("%s:Lobby > Received WANT_GAME_DETAILS for %s", m_name, GetPlayerName(index, 1));
        // The table's details go only to a player at the table, asking from its own program.
        const _MpSystemLobbyGamePlayer* gp =
            head.userId && head.tableId ? LobbyGetCurrentGamePlayerFromIDs(head.tableId, head.userId, false) : nullptr;
        // The ids in the message are only what the sender states, so the peer it came from must
        // also match the peer id stored for that player at the table.
        if (!gp || !from || !MpBaseArePeerIDsTheSame(from, &gp->peerId))
        {
            MPS_LOBBY_WARN("%s:Lobby > Ignoring WANT_GAME_DETAILS from a peer not at the table.", m_name);
            return true;
        }
        LobbySendGameDetailsToClient(index);
        return true;
    }
    case MPS_EXT_GAME_DETAILS: LobbyProcessIncomingGameDetails(from, data, length); return true;
    default:
        // While a game is starting, a stray message earns only a warning; otherwise it is an
        // error, but only as long as the peer is working.
        if (m_lobbyStarting)
            MPS_LOBBY_WARN("%s:Lobby > Ignoring unexpected external message %d as starting.", m_name,
                           (int)head.subtype);
        else if (IsPeerOk())
            DebugError(ENG_FN, "(%s) Unexpected message type %s", m_name, LobbyGetStringForExtMsgType(head.subtype));
        return false;
    }
}

void MpSystem::LobbyJoinProcessNatPTMessage(NetPacket* packet) { (void)packet; }

bool MpSystem::LobbyPeerDisconnected(const MpBasePeerID* peer)
{
    (void)peer;
    return false;
}

// Returns true only if a request was still pending, and that request is then cleared. One that has
// already gone is a warning, not an error.
bool MpSystem::LobbyDoAcceptOrRejectCurrentConnectionRequest()
{
    if (!m_userInfo)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return false;
    }
    if (!m_lobbyRequestPending)
    {
        MPS_LOBBY_WARN("%s:Lobby > Request is not on anymore.", m_name);
        return false;
    }
    LobbyClearConnectionRequest();
    return true;
}

void MpSystem::LobbyClearConnectionRequest()
{
    m_lobbyRequestPending = 0;
    m_lobbyRequestDeadline = 0;
    // Only BUSY goes back to FREE; another status is left alone. The details are sent just when
    // the status changed, so calling this with no request on normally sends nothing.
    if (m_lobbyStatus == MPS_LOBBY_STATUS_BUSY)
    {
        m_lobbyStatus = MPS_LOBBY_STATUS_FREE;
        if (IsLoggedIn()) SendPlayersDetails();
    }
}

void MpSystem::LobbyRemoveAllJoinClients(int result) { (void)result; }

void MpSystem::LobbyDisconnectAll(int result)
{
    LobbyClearConnectionRequest();
    LobbyRemoveAllJoinClients(result);
    // The request and the join clients are dealt with before the lock is taken, so that part
    // happens even if locking fails. A return added below this line would have to unlock first.
    if (!m_mutex.Lock()) return;
    if (m_lobbyGame.numPlayers > 0 && IsPeerOk())
    {
        if (m_lobbyHosting)
        {
            for (int k = 0; k < m_lobbyGame.numPlayers; k++)
            {
                _MpSystemLobbyGamePlayer& gp = m_lobbyGame.players[k];
                // Entry 0 is the host, here ourselves, so it is skipped together with entries that
                // have no usable peer id.
                if (!MpBaseIsPeerIDOk(&gp.peerId) || k == 0) continue;
                MPS_LOBBY_NOTE("%s:Lobby > Disconnecting peer for player %d", m_name, k);
                MpBaseDisconnectPeerFromPeer(&m_peer, &gp.peerId, 0);
                // Resetting the id makes a repeated call pass over this player instead of
                // disconnecting the same peer twice.
                MpBaseResetPeerID(&gp.peerId);
            }
        }
        else if (m_lobbyJoining)
        {
            _MpSystemLobbyGamePlayer& host = m_lobbyGame.players[0];
            // A joining player closes only the link to the host, and only if entry 0 is marked as
            // hosting and has a usable peer id; the other players' entries are not touched.
            if (host.status == MPS_GP_HOSTING && MpBaseIsPeerIDOk(&host.peerId))
            {
                MPS_LOBBY_NOTE("%s:Lobby > Disconnecting host peer", m_name);
                MpBaseDisconnectPeerFromPeer(&m_peer, &host.peerId, 0);
            }
        }
    }
    m_mutex.Unlock();
}
